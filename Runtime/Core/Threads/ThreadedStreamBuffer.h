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
    // The common case (the item fits below the write limit) is inline: command writers reserve
    // several items per call.
    void* GetWriteDataPointer(UInt32 size, UInt32 alignment)
    {
        const UInt32 start = (m_Write.pos + alignment - 1) & ~(alignment - 1);
        const UInt32 end = start + size;
        if (end <= m_Write.end && end >= start && m_Mode != kModeReadOnly && (alignment & (alignment - 1)) == 0 &&
            alignment - 1 < kMaxAlignment && (m_Mode != kModeRing || size <= m_BufferSize / 2))
        {
            m_Write.pos = end;
            return m_Buffer + start;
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
    // null (logged once) when the item passes the submitted data.
    const void* GetReadDataPointer(UInt32 size, UInt32 alignment);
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
    // blocks for data it hands back everything read so far. Without it a consumer that releases
    // only now and then can sit on ring space that a waiting producer needs, and both wait.
    void SetConsumerReleasesBeforeWait(bool enable) { m_ReleaseBeforeWait = enable; }
    void SetProducerWaitHook(WaitHook hook) { m_ProducerWaitHook = hook; }

private:
    void* GetWriteDataPointerChecked(UInt32 size, UInt32 alignment);
    UInt32 StreamingPieceSize(UInt32 pieceSize, UInt32 alignment) const;
    UInt32 WriteLimitNow() const;
    void Grow(UInt32 requiredEnd);

    // Producer side. pos and end are read and written together as one 64-bit pair.
    struct WritePair
    {
        UInt32 pos;
        UInt32 end; // the write limit: reservations below it need no check
    };
    alignas(64) WritePair m_Write = {0, 0};
    UInt32 m_WriteBase = 0;                     // bytes of completed laps (mod 2^32)
    std::atomic<UInt32> m_PublishedWritePos{0}; // base + pos of submitted data (mod 2^32)
    std::atomic<UInt32> m_ConsumerWaiting{0};
    WaitHook m_ProducerWaitHook = nullptr;

    // Consumer side.
    alignas(64) UInt32 m_ReadPos = 0;
    UInt32 m_ReadEnd = 0;
    UInt32 m_ReadBase = 0;
    std::atomic<UInt32> m_PublishedReadPos{0}; // base + pos of released data (mod 2^32)
    std::atomic<UInt32> m_ProducerWaiting{0};
    WaitHook m_ConsumerWaitHook = nullptr;
    bool m_LoggedReadPastEnd = false;
    bool m_ReleaseBeforeWait = false;

    alignas(64) char* m_Buffer = nullptr;
    UInt32 m_BufferSize = 0;
    Mode m_Mode;
    MemLabelId m_Label;
    bool m_OwnsBuffer = false;
    PlatformSemaphore m_ConsumerSemaphore;
    PlatformSemaphore m_ProducerSemaphore;
};
