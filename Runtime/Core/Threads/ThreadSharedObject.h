// Reference-counted objects shared between threads: a memory label and an atomic count that
// starts at 1 (the creator's reference). Whoever drops the count to 0 runs the release operation,
// which by default calls the virtual destructor and frees the object with its label.
// Create them with KOVRA_NEW(T, label)(label, ...) so the free matches the allocation.
#pragma once
#include <atomic>

#include "Runtime/Core/Memory/Memory.h"

template <class T>
struct SharedObjectDeleteReleaseOp
{
    static void Release(T* object)
    {
        const MemLabelId label = object->GetMemoryLabel();
        object->~T();
        FreeMemory(object, label);
    }
};

template <class T, class ReleaseOp = SharedObjectDeleteReleaseOp<T>>
class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemLabelId label) : m_Label(label) {}
    virtual ~ThreadSharedObject() = default;
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        // Each owner's drop publishes its writes and the last one acquires them all before the
        // object is destroyed. One acquire-release operation rather than a release plus a fence:
        // race detectors follow the operation but not a stand-alone fence.
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            ReleaseOp::Release(static_cast<T*>(this));
    }
    SInt32 GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
    std::atomic<SInt32> m_RefCount{1};
};
