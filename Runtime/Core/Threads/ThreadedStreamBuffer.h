// A single-producer, single-consumer byte stream, read in place. The producer reserves items
// (size, alignment) and submits them; the consumer asks for items of the same sizes and
// alignments in the same order and releases what it has finished with. Because both sides make
// the same alignment and wrap decisions, no per-item framing is stored.
// Modes: kModeRing, a fixed ring where the producer blocks while it is full and the consumer while
// it is empty; kModeGrowable, a buffer that grows and never wraps (record now, replay later: not
// for concurrent use, growing moves the buffer); and a read-only stream over a caller's buffer.
// A reserved item must be filled before the next reservation: a producer that has to wait for
// space submits everything reserved so far first, or a ring filled by one unsubmitted burst
// could never drain.
#pragma once
#include <atomic>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Semaphore.h"

class ThreadedStreamBuffer
{
public:
    enum Mode
    {
        kModeRing = 0,
        kModeGrowable = 2,
        kModeReadOnly = 3, // set by the caller-buffer constructor
    };
    // Called with true just before the thread blocks and with false right after it resumes.
    typedef void (*WaitHook)(bool blocking);

    static const UInt32 kMaxAlignment = 64;
    static const UInt32 kMinGrowableSize = 4096;
    // How long a side spins before it blocks, in processor pauses between its polls.
    static const int kReaderSpinCount = 10000;
    static const int kWriterSpinCount = 10000;

    // size is rounded up to a multiple of 64; a growable stream starts with at least 4096 bytes.
    ThreadedStreamBuffer(Mode mode, UInt32 size, MemLabelId label);
    // Reads a caller's buffer in place; the buffer is never written and never freed.
    ThreadedStreamBuffer(const void* buffer, UInt32 size);
    ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    // ---- producer ----
    // Room for one item at the alignment (power of two, at most 64). In ring mode an item may be
    // at most half the ring (the in-place limit; larger data goes through WriteStreamingData):
    // a larger request asserts and answers null.
    // The common case (the item fits below the write limit) is inline and touches only the
    // producer's own cache line: command writers reserve several items per call.
    void* GetWriteDataPointer(UInt32 size, UInt32 alignment)
    {
        const UInt32 start = (m_Write.pos + alignment - 1) & ~(alignment - 1);
        const UInt32 end = start + size;
        // end - 1 < limit: an empty reservation at 0 takes the checked path, so a read-only
        // stream (limit 0) never passes here.
        if (IsValidAlignment(alignment) && size <= m_WriteItemLimit && end >= start && end - 1 < m_Write.end)
        {
            m_Write.pos = end;
            return m_WriteBuffer + start;
        }
        return GetWriteDataPointerChecked(size, alignment);
    }
    template <class T>
    void WriteValueType(const T& value, UInt32 alignment = alignof(T) < 4 ? 4 : alignof(T))
    {
        void* p = GetWriteDataPointer(sizeof(T), alignment);
        if (p != nullptr)
            *static_cast<T*>(p) = value;
    }
    // A u32 item holding value, then room for one more item: placed exactly as
    // WriteValueType<UInt32>(value, 4) followed by GetWriteDataPointer(size, alignment), with one
    // check when both fit below the write limit (a header and its payload, written per call).
    void* WriteUInt32AndGetDataPointer(UInt32 value, UInt32 size, UInt32 alignment)
    {
        const UInt32 start = (m_Write.pos + 3) & ~3u;
        const UInt32 second = (start + 4 + alignment - 1) & ~(alignment - 1);
        const UInt32 end = second + size;
        if (IsValidAlignment(alignment) && size <= m_WriteItemLimit && end >= start && end - 1 < m_Write.end)
        {
            m_Write.pos = end;
            *reinterpret_cast<UInt32*>(m_WriteBuffer + start) = value;
            return m_WriteBuffer + second;
        }
        WriteValueType<UInt32>(value, 4);
        return GetWriteDataPointer(size, alignment);
    }
    // Publishes every item reserved so far and wakes the consumer if it waits.
    void WriteSubmitData();
    // Called by the reservation when [start, end) passes the write limit; answers the range the
    // item really takes (moved to 0 when the ring wraps) once it is free.
    void GetWriteSpace(UInt32& start, UInt32& end);
    // A u32 size item, then the bytes in pieces of at most pieceSize (clamped to the in-place
    // limit), each its own item at the alignment (below 5 means 4) and padded to it. Publishes
    // after each piece and at the end; forceWake wakes the consumer at the end even if it is not
    // waiting.
    void WriteStreamingData(const void* source, UInt32 size, bool forceWake = false, UInt32 alignment = 4,
                            UInt32 pieceSize = 0);
    void WakeConsumer();

    // ---- consumer ----
    // The next item, in place. Ring mode waits for it and never answers null. Other modes answer
    // null (logged once) when the item passes the submitted data. Inline while the item lies in
    // data already known to be readable.
    const void* GetReadDataPointer(UInt32 size, UInt32 alignment)
    {
        const UInt32 position = (m_ReadPos + alignment - 1) & ~(alignment - 1);
        const UInt32 end = position + size;
        if (IsValidAlignment(alignment) && size <= m_ReadItemLimit && end >= position && end <= m_ReadEnd)
        {
            m_ReadPos = end;
            return m_ReadBuffer + position;
        }
        return GetReadDataPointerChecked(size, alignment);
    }
    template <class T>
    const T* ReadValueType(UInt32 alignment = alignof(T) < 4 ? 4 : alignof(T))
    {
        return static_cast<const T*>(GetReadDataPointer(sizeof(T), alignment));
    }
    // Makes [position, end) readable, wrapping to the start when it would pass the buffer end
    // (the skipped tail counts as consumed). False only outside ring mode, past the data.
    bool GetReadSpace(UInt32& position, UInt32& end);
    // Hands everything read so far back to the producer and wakes it if it waits for space.
    // Pointers to items read before become invalid.
    void ReadReleaseData();
    // Mirrors WriteStreamingData with the same alignment and piece size. Copies at most size bytes
    // into destination (null consumes without copying) and always consumes the recorded count,
    // which it returns. forceWake wakes the producer at the end even if it is not waiting.
    UInt32 ReadStreamingData(void* destination, UInt32 size, bool forceWake = false, UInt32 alignment = 4,
                             UInt32 pieceSize = 0);
    void WakeProducer();
    // Drops everything published so far unread and hands the space back: for a consumer that can
    // no longer tell where the next item starts and must keep the producer from waiting forever.
    void ReadSkipPublishedData();

    // ---- growable streams ----
    // Empties the stream for a new recording (both sides start again at 0).
    void Rewind();
    UInt32 GetRecordedSize() const { return m_Write.pos; }
    const void* GetBuffer() const { return m_Buffer; }
    UInt32 GetBufferSize() const { return m_BufferSize; }
    Mode GetMode() const { return m_Mode; }

    void SetConsumerWaitHook(WaitHook hook) { m_ConsumerWaitHook = hook; }
    // For consumers that copy every item out before asking for the next one: before the consumer
    // waits for data it hands back everything read so far. Without it a consumer that releases
    // only now and then can sit on ring space that a waiting producer needs, and both wait.
    void SetConsumerReleasesBeforeWait(bool enable) { m_ReleaseBeforeWait = enable; }
    void SetProducerWaitHook(WaitHook hook) { m_ProducerWaitHook = hook; }

private:
    static bool IsValidAlignment(UInt32 alignment)
    {
        return alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment <= kMaxAlignment;
    }
    void* GetWriteDataPointerChecked(UInt32 size, UInt32 alignment);
    const void* GetReadDataPointerChecked(UInt32 size, UInt32 alignment);
    UInt32 StreamingPieceSize(UInt32 pieceSize, UInt32 alignment) const;
    UInt32 WriteLimitNow() const;
    void PrefetchWriteSpace(UInt32 end);
    void Grow(UInt32 requiredEnd);
    void SetBuffer(char* buffer, UInt32 size);

    // Each group below has a cache line of its own, so that neither side's per-item work touches a
    // line the other side writes: the producer's own state, what the producer publishes, the
    // consumer's own state, what the consumer publishes, and what is set up once. The other side
    // reads a published line only at a publish point or while it waits, and each side keeps its
    // own copy of the buffer address and item limit next to its position.
    static const UInt32 kCacheLineSize = 64;
    static const UInt32 kPrefetchAhead = 1024;

    // Producer side. pos and end are read and written together as one 64-bit pair.
    struct WritePair
    {
        UInt32 pos;
        UInt32 end; // reservations below it need no check
    };
    alignas(kCacheLineSize) WritePair m_Write = {0, 0};
    UInt32 m_WriteBase = 0;      // bytes of completed laps (mod 2^32)
    UInt32 m_WriteItemLimit = 0; // the largest in-place item; 0 on a read-only stream
    UInt32 m_WriteLimit = 0;     // what the consumer has handed back; end stops short of it in a ring
    UInt32 m_PrefetchedTo = 0;   // ring lines below this were asked for ahead of the writes
    char* m_WriteBuffer = nullptr;
    WaitHook m_ProducerWaitHook = nullptr;

    alignas(kCacheLineSize) std::atomic<UInt32> m_PublishedWritePos{0}; // base + pos of submitted data (mod 2^32)
    std::atomic<UInt32> m_ConsumerWaiting{0};

    // Consumer side.
    alignas(kCacheLineSize) UInt32 m_ReadPos = 0;
    UInt32 m_ReadEnd = 0;
    UInt32 m_ReadBase = 0;
    UInt32 m_ReadItemLimit = 0;
    const char* m_ReadBuffer = nullptr;
    WaitHook m_ConsumerWaitHook = nullptr;
    bool m_LoggedReadPastEnd = false;
    bool m_ReleaseBeforeWait = false;

    alignas(kCacheLineSize) std::atomic<UInt32> m_PublishedReadPos{0}; // base + pos of released data (mod 2^32)
    std::atomic<UInt32> m_ProducerWaiting{0};

    // Set up once (a growable stream, used by one thread, also changes them when it grows).
    alignas(kCacheLineSize) char* m_Buffer = nullptr;
    UInt32 m_BufferSize = 0;
    Mode m_Mode;
    MemLabelId m_Label;
    bool m_OwnsBuffer = false;
    PlatformSemaphore m_ConsumerSemaphore;
    PlatformSemaphore m_ProducerSemaphore;
};
