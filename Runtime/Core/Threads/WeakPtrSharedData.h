// Control block of the engine's weak pointers: shared by the object and every weak pointer to it.
// The owning object stores itself after construction and clears the pointer when it dies; weak
// pointers read it through Get and see null from then on. The block outlives the object for as
// long as any weak pointer holds a reference.
#pragma once
#include "Runtime/Core/Threads/ThreadSharedObject.h"

class WeakPtrSharedData
    : public ThreadSharedObject<WeakPtrSharedData, SharedObjectDeleteReleaseOp<WeakPtrSharedData>>
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : ThreadSharedObject(label) {}

    virtual void* Get() const { return m_Object.load(std::memory_order_acquire); }
    void SetObject(void* object) { m_Object.store(object, std::memory_order_release); }

private:
    std::atomic<void*> m_Object{nullptr};
};

// vtable pointer, label, count, object: the layout weak-pointer code relies on.
static_assert(sizeof(WeakPtrSharedData) == 24, "WeakPtrSharedData layout changed");
