// Lays several arrays out in one allocation: each AddArray reserves count x elementSize bytes at
// the next offset aligned to its alignment and records where the array's address must be stored;
// Commit allocates the block once and stores every address. An array may hang off an earlier
// array (its parent entry): its address is then stored inside the parent's first element, at a
// byte offset given in place of the target, so a header and its arrays form one block.
#pragma once
#include "Runtime/Core/Memory/MemoryLabels.h"

class MultiArrayAllocator
{
public:
    static const int kNoParent = -1;
    static const int kMaxEntries = 32;

    // An array whose address goes to *target. Returns its entry index (the parent handle for
    // later arrays), or -1 when the entry table is full.
    int AddArray(void** target, size_t elementSize, size_t count, size_t alignment);
    // The same with a parent entry: kNoParent behaves as above; an earlier entry index makes
    // target the byte offset of the address field inside the parent array's first element (see
    // SlotOffset). A parent that is not an earlier entry is refused (-1).
    int AddArray(void** target, int parentEntry, size_t elementSize, size_t count, size_t alignment);

    // Spells a field offset as the target of an array that hangs off a parent entry:
    // AddArray(MultiArrayAllocator::SlotOffset(offsetof(Header, lights)), headerEntry, ...).
    static void** SlotOffset(size_t byteOffset) { return reinterpret_cast<void**>(byteOffset); }

    // Bytes the block needs so far.
    size_t GetSize() const { return m_Size; }
    // Allocates the block under label (alignment: the largest of the arrays', at least 16), stores
    // every address and returns the block, to be freed with FreeMemory(block, label). Arrays of
    // count 0 get a valid address inside the block. The allocator is empty afterwards.
    void* Commit(MemLabelId label);

private:
    struct Entry
    {
        void** target;
        int parent;
        size_t offset;
    };
    Entry m_Entries[kMaxEntries];
    int m_Count = 0;
    size_t m_Size = 0;
    size_t m_Alignment = 16;
};
