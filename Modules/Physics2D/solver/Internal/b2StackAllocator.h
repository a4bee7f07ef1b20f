// Last-in-first-out scratch for the per-island and per-solver arrays of one step. A 100 KB buffer
// lives inside the object; requests that do not fit spill to the memory manager under TempAlloc
// one at a time, so a huge island is slower but never fails. Frees come in reverse order.
#pragma once
#include "Modules/Physics2D/solver/b2Settings.h"

namespace physics2d
{
inline constexpr int b2_stackSize = 100 * 1024;
inline constexpr int b2_maxStackEntries = 32;

struct b2StackEntry
{
    char* data;
    int size;
    bool usedMalloc;
};

class b2StackAllocator
{
public:
    explicit b2StackAllocator(MemLabelId spillLabel = kMemTempAlloc);
    ~b2StackAllocator();
    b2StackAllocator(const b2StackAllocator&) = delete;
    b2StackAllocator& operator=(const b2StackAllocator&) = delete;

    void* Allocate(int size);
    void Free(void* p);

    int GetMaxAllocation() const { return m_maxAllocation; }
    int GetEntryCount() const { return m_entryCount; }

private:
    alignas(16) char m_data[b2_stackSize];
    int m_index;
    int m_allocation;
    int m_maxAllocation;
    MemLabelId m_spillLabel;
    b2StackEntry m_entries[b2_maxStackEntries];
    int m_entryCount;
};
} // namespace physics2d
