// Lock-free LIFO of caller-owned records whose first word is the link, used as the free list of
// record pools. Push and Pop are safe from any number of threads at once. The head carries a tag
// that changes on every update, so a record popped and pushed back between another thread's read
// and its compare-and-swap cannot be mistaken for the head it read (the ABA problem).
// Records must stay mapped while the stack is in use (pool memory): a racing Pop may still read
// the link of a record another thread has just taken.
#pragma once
#include <atomic>

#include "Runtime/Core/Memory/MemoryLabels.h"

struct LockFreeStackNode
{
    LockFreeStackNode* next; // the record's first word; owned by the stack while the record is on it
};

class LockFreeStack
{
public:
    LockFreeStack() = default;
    LockFreeStack(const LockFreeStack&) = delete;
    LockFreeStack& operator=(const LockFreeStack&) = delete;

    // The record must be at least pointer-aligned (8 bytes) and not already on a stack.
    void Push(void* record);
    // The most recently pushed record, or null when empty.
    void* Pop();
    // Takes the whole chain at once (linked through the first words, newest first); null when empty.
    void* PopAll();
    bool IsEmpty() const;

private:
    // Pointer (bits 3-47 shifted down by 3) and a 19-bit tag, in one word the hardware swaps atomically.
    std::atomic<UInt64> m_Head{0};
};

// The stack object itself lives under label Thread; records stay the caller's.
LockFreeStack* CreateLockFreeStack();
void DestroyLockFreeStack(LockFreeStack* stack);
