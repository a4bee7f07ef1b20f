// LockFreeStack: the tagged head word. User-space addresses use 48 bits on the supported 64-bit
// platforms and records are 8-byte aligned, which leaves 19 bits for the tag: a stalled thread
// would have to sleep through 524288 updates that end on the same record for its CAS to pass
// wrongly. Links are read and written through atomic_ref so concurrent readers of a link being
// rewritten are well defined.
#include "Runtime/Core/Threads/LockFreeStack.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

namespace
{
const UInt64 kStackTagBits = 19;
const UInt64 kStackTagMask = (UInt64(1) << kStackTagBits) - 1;

UInt64 LockFreeStack_Pack(LockFreeStackNode* node, UInt64 tag)
{
    return (UInt64(reinterpret_cast<uintptr_t>(node)) >> 3) << kStackTagBits | (tag & kStackTagMask);
}

LockFreeStackNode* LockFreeStack_Node(UInt64 word)
{
    return reinterpret_cast<LockFreeStackNode*>(uintptr_t((word >> kStackTagBits) << 3));
}

LockFreeStackNode* LockFreeStack_LoadLink(LockFreeStackNode* node)
{
    return std::atomic_ref<LockFreeStackNode*>(node->next).load(std::memory_order_relaxed);
}

void LockFreeStack_StoreLink(LockFreeStackNode* node, LockFreeStackNode* next)
{
    std::atomic_ref<LockFreeStackNode*>(node->next).store(next, std::memory_order_relaxed);
}
} // namespace

void LockFreeStack::Push(void* record)
{
    ENGINE_ASSERT(record != nullptr);
    ENGINE_ASSERT((reinterpret_cast<uintptr_t>(record) & 7) == 0);
    ENGINE_ASSERT((UInt64(reinterpret_cast<uintptr_t>(record)) >> 48) == 0);
    LockFreeStackNode* node = static_cast<LockFreeStackNode*>(record);
    UInt64 head = m_Head.load(std::memory_order_relaxed);
    UInt64 next;
    do
    {
        LockFreeStack_StoreLink(node, LockFreeStack_Node(head));
        next = LockFreeStack_Pack(node, head + 1);
    } while (!m_Head.compare_exchange_weak(head, next, std::memory_order_release, std::memory_order_relaxed));
}

void* LockFreeStack::Pop()
{
    UInt64 head = m_Head.load(std::memory_order_acquire);
    for (;;)
    {
        LockFreeStackNode* node = LockFreeStack_Node(head);
        if (node == nullptr)
            return nullptr;
        // May read a link another thread is rewriting; the tag check below throws that value away.
        const UInt64 next = LockFreeStack_Pack(LockFreeStack_LoadLink(node), head + 1);
        if (m_Head.compare_exchange_weak(head, next, std::memory_order_acquire, std::memory_order_acquire))
            return node;
    }
}

void* LockFreeStack::PopAll()
{
    UInt64 head = m_Head.load(std::memory_order_relaxed);
    while (!m_Head.compare_exchange_weak(head, LockFreeStack_Pack(nullptr, head + 1),
                                         std::memory_order_acquire, std::memory_order_relaxed))
    {
    }
    return LockFreeStack_Node(head);
}

bool LockFreeStack::IsEmpty() const
{
    return LockFreeStack_Node(m_Head.load(std::memory_order_acquire)) == nullptr;
}

LockFreeStack* CreateLockFreeStack()
{
    return KOVRA_NEW(LockFreeStack, kMemThread)();
}

void DestroyLockFreeStack(LockFreeStack* stack)
{
    KOVRA_DELETE(stack, kMemThread);
}
