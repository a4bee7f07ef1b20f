// Dense integer indices with a reuse delay: a released index waits in a first-in-first-out queue
// and is handed out again only once more than reuseDelay indices wait, so an index stays unused
// for a while after release (consumers one or more frames behind never see it reused early). A
// usage bit set refuses releasing an index that is not in use. Not thread-safe.
#pragma once
#include "Runtime/Core/Memory/MemoryLabels.h"

class IndexAllocator
{
public:
    IndexAllocator(UInt32 reuseDelay, MemLabelId label);
    ~IndexAllocator();
    IndexAllocator(const IndexAllocator&) = delete;
    IndexAllocator& operator=(const IndexAllocator&) = delete;

    // The oldest released index when more than reuseDelay wait; otherwise a new one (count + 1).
    UInt32 Allocate();
    // Puts index at the back of the queue. An index that is not in use is refused with an error.
    void Release(UInt32 index);
    // Empties the waiting queue; its indices are not handed out again.
    void ClearQueue();

    bool IsUsed(UInt32 index) const;
    UInt32 GetCount() const { return m_Count; } // indices ever handed out
    UInt32 GetQueuedCount() const { return m_QueueSize; }

private:
    void PushQueue(UInt32 index);

    UInt32 m_ReuseDelay;
    UInt32 m_Count = 0;
    UInt32* m_Queue = nullptr; // ring of m_QueueCapacity entries
    UInt32 m_QueueHead = 0;
    UInt32 m_QueueSize = 0;
    UInt32 m_QueueCapacity = 0;
    UInt32* m_UsedBits = nullptr;
    UInt32 m_UsedWords = 0;
    MemLabelId m_Label;
};
