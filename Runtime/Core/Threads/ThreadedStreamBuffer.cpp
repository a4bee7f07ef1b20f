// ThreadedStreamBuffer: reservations, wrap-around, the spin-then-block waits and the streaming of
// large blocks in pieces. Shared positions are absolute byte counts modulo 2^32 (lap base plus
// local position), compared by signed difference, which is exact while the ring is below 2 GB.
// Each side blocks only after announcing it in its waiting flag and re-checking, and each waker
// clears the flag by compare-and-swap before it signals, so every signal meets exactly one wait.
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/SpinLock.h"

namespace
{
UInt32 StreamBuffer_AlignUp(UInt32 value, UInt32 alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

UInt32 StreamBuffer_StreamingAlignment(UInt32 alignment)
{
    return alignment < 5 ? 4 : alignment;
}

// A side that waits for the other polls the other side's published line. Pausing longer and longer
// between polls (up to kMaxPausesPerPoll) leaves that line with its writer while the writer is
// busy, so a burst of publishes does not pay one cache-line transfer each; the pauses, not the
// polls, count against the spin budget before the side blocks.
struct StreamBuffer_Backoff
{
    static const int kFirstPausesPerPoll = 4;
    static const int kMaxPausesPerPoll = 32;
    int pauses = kFirstPausesPerPoll;
    int spent = 0;

    // Pauses before the next poll; false once the budget is spent (and starts a new one).
    bool Pause(int budget)
    {
        if (spent >= budget)
        {
            spent = 0;
            pauses = kFirstPausesPerPoll;
            return false;
        }
        for (int i = 0; i < pauses; ++i)
            SpinLock_Pause();
        spent += pauses;
        if (pauses < kMaxPausesPerPoll)
            pauses *= 2;
        return true;
    }
};
} // namespace

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, UInt32 size, MemLabelId label)
    : m_Mode(mode), m_Label(label)
{
    ENGINE_ASSERT(mode == kModeRing || mode == kModeGrowable);
    ENGINE_ASSERT(size <= (UInt32(1) << 30));
    if (mode != kModeGrowable)
        m_Mode = kModeRing;
    size = StreamBuffer_AlignUp(size < kMaxAlignment ? kMaxAlignment : size, kMaxAlignment);
    if (m_Mode == kModeGrowable && size < kMinGrowableSize)
        size = kMinGrowableSize;
    SetBuffer(static_cast<char*>(AllocateMemory(size, kMaxAlignment, m_Label)), size);
    m_OwnsBuffer = true;
    // A ring's first reservation takes the checked path, which starts fetching ahead.
    m_Write = {0, m_Mode == kModeRing ? 0u : size};
    m_WriteLimit = size;
    m_WriteItemLimit = m_Mode == kModeRing ? size / 2 : 0xFFFFFFFFu;
    m_ReadItemLimit = m_WriteItemLimit;
}

ThreadedStreamBuffer::ThreadedStreamBuffer(const void* buffer, UInt32 size)
    : m_Mode(kModeReadOnly), m_Label(kMemThread)
{
    ENGINE_ASSERT(buffer != nullptr || size == 0);
    SetBuffer(static_cast<char*>(const_cast<void*>(buffer)), size);
    // A write limit of 0 and no in-place items: every reservation takes the checked path, which
    // refuses it.
    m_Write = {size, 0};
    m_WriteItemLimit = 0;
    m_ReadItemLimit = 0xFFFFFFFFu;
    m_PublishedWritePos.store(size, std::memory_order_relaxed);
    m_ReadEnd = size;
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    if (m_OwnsBuffer)
        FreeMemory(m_Buffer, m_Label);
}

void ThreadedStreamBuffer::SetBuffer(char* buffer, UInt32 size)
{
    m_Buffer = buffer;
    m_WriteBuffer = buffer;
    m_ReadBuffer = buffer;
    m_BufferSize = size;
}

// ---------------------------------------------------------------- producer

void* ThreadedStreamBuffer::GetWriteDataPointerChecked(UInt32 size, UInt32 alignment)
{
    ENGINE_ASSERT(IsValidAlignment(alignment));
    ENGINE_ASSERT(m_Mode != kModeReadOnly);
    if (!IsValidAlignment(alignment) || m_Mode == kModeReadOnly)
        return nullptr;
    if (m_Mode == kModeRing && size > m_BufferSize / 2)
    {
        ENGINE_ASSERT(size <= m_BufferSize / 2);
        return nullptr;
    }
    UInt32 start = StreamBuffer_AlignUp(m_Write.pos, alignment);
    UInt32 end = start + size;
    if (end > m_WriteLimit || end < start)
        GetWriteSpace(start, end);
    else if (m_Mode == kModeRing)
        PrefetchWriteSpace(end); // only the fetch-ahead mark was passed
    m_Write.pos = end;
    return m_WriteBuffer + start;
}

// Each ring line the producer starts was last held by the consumer. Fetched by the first write to
// it, its transfer would hold up the producer at the next publish (which waits for every earlier
// byte to be visible) or as soon as the processor's store queue fills. So the producer asks for
// the lines ahead (only those below the write limit, which the consumer has handed back) and the
// fast path's check stops halfway through them, where this runs again for the next ones.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("prfchw")))
#endif
void ThreadedStreamBuffer::PrefetchWriteSpace(UInt32 end)
{
    UInt32 from = m_PrefetchedTo;
    if (from < end || from - end > kPrefetchAhead) // behind, or a wrap moved the position back
        from = end & ~(kCacheLineSize - 1);
    UInt32 to = (end & ~(kCacheLineSize - 1)) + kPrefetchAhead;
    if (to > m_WriteLimit)
        to = m_WriteLimit;
    for (UInt32 line = from; line < to; line += kCacheLineSize)
        __builtin_prefetch(m_WriteBuffer + line, 1, 3);
    if (to > from)
        m_PrefetchedTo = to;
    const UInt32 mark = to - kPrefetchAhead / 2;
    m_Write.end = to <= end + kPrefetchAhead / 2 ? to : mark;
}

UInt32 ThreadedStreamBuffer::WriteLimitNow() const
{
    const UInt32 consumed = m_PublishedReadPos.load(std::memory_order_seq_cst);
    const SInt32 limit = SInt32(consumed + m_BufferSize - m_WriteBase);
    if (limit < 0)
        return 0;
    return UInt32(limit) < m_BufferSize ? UInt32(limit) : m_BufferSize;
}

void ThreadedStreamBuffer::Grow(UInt32 requiredEnd)
{
    UInt64 newSize = UInt64(m_BufferSize) * 2;
    if (newSize < requiredEnd)
        newSize = requiredEnd;
    if (newSize < kMinGrowableSize)
        newSize = kMinGrowableSize;
    newSize = (newSize + kMaxAlignment - 1) & ~UInt64(kMaxAlignment - 1);
    if (newSize > 0xFFFFFFC0u)
        newSize = 0xFFFFFFC0u;
    SetBuffer(static_cast<char*>(ReallocateMemory(m_Buffer, size_t(newSize), kMaxAlignment, m_Label)),
              UInt32(newSize));
}

void ThreadedStreamBuffer::GetWriteSpace(UInt32& start, UInt32& end)
{
    if (m_Mode == kModeGrowable)
    {
        ENGINE_ASSERT(end >= start);
        if (end > m_BufferSize)
            Grow(end);
        m_Write.end = m_WriteLimit = m_BufferSize;
        return;
    }
    ENGINE_ASSERT(m_Mode == kModeRing);

    // Items up to the current position are complete; they are what a blocked consumer waits for.
    const UInt32 completed = m_WriteBase + m_Write.pos;
    const UInt32 size = end - start;
    if (end > m_BufferSize)
    {
        m_WriteBase += m_BufferSize;
        start = 0;
        end = size;
    }

    StreamBuffer_Backoff backoff;
    bool submitted = false;
    for (;;)
    {
        UInt32 limit = WriteLimitNow();
        if (end <= limit)
        {
            m_WriteLimit = limit;
            PrefetchWriteSpace(end);
            return;
        }
        // The consumer may be waiting for exactly these items: hand them over before spinning,
        // or both sides spin out their budgets.
        if (!submitted && m_PublishedWritePos.load(std::memory_order_relaxed) != completed)
        {
            m_PublishedWritePos.store(completed, std::memory_order_seq_cst);
            WakeConsumer();
        }
        submitted = true;
        if (backoff.Pause(kWriterSpinCount))
            continue;

        m_ProducerWaiting.store(1, std::memory_order_seq_cst);
        limit = WriteLimitNow();
        if (end <= limit)
        {
            // Space appeared after all. If the consumer already took the flag its signal is
            // on the way: absorb it so the next wait does not return early.
            if (m_ProducerWaiting.exchange(0, std::memory_order_seq_cst) == 0)
                m_ProducerSemaphore.Wait();
            continue;
        }
        WakeConsumer();
        if (m_ProducerWaitHook != nullptr)
            m_ProducerWaitHook(true);
        m_ProducerSemaphore.Wait();
        if (m_ProducerWaitHook != nullptr)
            m_ProducerWaitHook(false);
    }
}

void ThreadedStreamBuffer::WriteSubmitData()
{
    if (m_Mode == kModeReadOnly)
        return;
    m_PublishedWritePos.store(m_WriteBase + m_Write.pos, std::memory_order_seq_cst);
    WakeConsumer();
}

void ThreadedStreamBuffer::WakeConsumer()
{
    UInt32 expected = 1;
    if (m_ConsumerWaiting.load(std::memory_order_seq_cst) != 0 &&
        m_ConsumerWaiting.compare_exchange_strong(expected, 0, std::memory_order_seq_cst))
        m_ConsumerSemaphore.Signal();
}

UInt32 ThreadedStreamBuffer::StreamingPieceSize(UInt32 pieceSize, UInt32 alignment) const
{
    const UInt32 limit =
        m_Mode == kModeRing ? (m_BufferSize / 2) & ~(alignment - 1) : 0xFFFFFFFFu & ~(alignment - 1);
    if (pieceSize == 0 || pieceSize > limit)
        pieceSize = limit;
    return pieceSize;
}

void ThreadedStreamBuffer::WriteStreamingData(const void* source, UInt32 size, bool forceWake,
                                              UInt32 alignment, UInt32 pieceSize)
{
    ENGINE_ASSERT(source != nullptr || size == 0);
    alignment = StreamBuffer_StreamingAlignment(alignment);
    ENGINE_ASSERT(IsValidAlignment(alignment));
    if (!IsValidAlignment(alignment) || m_Mode == kModeReadOnly)
        return;
    WriteValueType<UInt32>(size, 4);
    const UInt32 piece = StreamingPieceSize(pieceSize, alignment);
    const char* bytes = static_cast<const char*>(source);
    for (UInt32 offset = 0; offset < size;)
    {
        const UInt32 chunk = size - offset < piece ? size - offset : piece;
        const UInt32 padded = StreamBuffer_AlignUp(chunk, alignment);
        char* dst = static_cast<char*>(GetWriteDataPointer(padded, alignment));
        std::memcpy(dst, bytes + offset, chunk);
        std::memset(dst + chunk, 0, padded - chunk);
        offset += chunk;
        WriteSubmitData();
    }
    WriteSubmitData();
    if (forceWake)
    {
        m_ConsumerWaiting.store(0, std::memory_order_seq_cst);
        m_ConsumerSemaphore.Signal();
    }
}

// ---------------------------------------------------------------- consumer

const void* ThreadedStreamBuffer::GetReadDataPointerChecked(UInt32 size, UInt32 alignment)
{
    ENGINE_ASSERT(IsValidAlignment(alignment));
    if (!IsValidAlignment(alignment))
        return nullptr;
    if (m_Mode == kModeRing && size > m_BufferSize / 2)
    {
        ENGINE_ASSERT(size <= m_BufferSize / 2);
        return nullptr;
    }
    UInt32 position = StreamBuffer_AlignUp(m_ReadPos, alignment);
    UInt32 end = position + size;
    if (end > m_ReadEnd || end < position)
    {
        if (!GetReadSpace(position, end))
            return nullptr;
    }
    m_ReadPos = end;
    return m_ReadBuffer + position;
}

bool ThreadedStreamBuffer::GetReadSpace(UInt32& position, UInt32& end)
{
    if (m_Mode != kModeRing)
    {
        const UInt32 available = m_PublishedWritePos.load(std::memory_order_acquire);
        m_ReadEnd = available;
        if (end >= position && end <= available)
            return true;
        if (!m_LoggedReadPastEnd)
        {
            m_LoggedReadPastEnd = true;
            LOG_ERROR("Stream read of bytes %u..%u passes the %u bytes of data; nothing read", position, end,
                      available);
        }
        return false;
    }

    // Everything before the requested item has been read; captured before a wrap moves the base.
    const UInt32 consumedBefore = m_ReadBase + m_ReadPos;
    const UInt32 size = end - position;
    if (end > m_BufferSize)
    {
        m_ReadBase += m_BufferSize;
        position = 0;
        end = size;
    }

    StreamBuffer_Backoff backoff;
    bool released = false;
    for (;;)
    {
        SInt32 available = SInt32(m_PublishedWritePos.load(std::memory_order_seq_cst) - m_ReadBase);
        if (available >= SInt32(end))
        {
            m_ReadEnd = UInt32(available) < m_BufferSize ? UInt32(available) : m_BufferSize;
            return true;
        }
        if (m_ReleaseBeforeWait && !released)
        {
            m_PublishedReadPos.store(consumedBefore, std::memory_order_seq_cst);
            WakeProducer();
            released = true;
        }
        if (backoff.Pause(kReaderSpinCount))
            continue;

        m_ConsumerWaiting.store(1, std::memory_order_seq_cst);
        available = SInt32(m_PublishedWritePos.load(std::memory_order_seq_cst) - m_ReadBase);
        if (available >= SInt32(end))
        {
            if (m_ConsumerWaiting.exchange(0, std::memory_order_seq_cst) == 0)
                m_ConsumerSemaphore.Wait();
            continue;
        }
        WakeProducer();
        if (m_ConsumerWaitHook != nullptr)
            m_ConsumerWaitHook(true);
        m_ConsumerSemaphore.Wait();
        if (m_ConsumerWaitHook != nullptr)
            m_ConsumerWaitHook(false);
    }
}

void ThreadedStreamBuffer::ReadReleaseData()
{
    if (m_Mode == kModeReadOnly)
        return;
    m_PublishedReadPos.store(m_ReadBase + m_ReadPos, std::memory_order_seq_cst);
    WakeProducer();
}

void ThreadedStreamBuffer::WakeProducer()
{
    UInt32 expected = 1;
    if (m_ProducerWaiting.load(std::memory_order_seq_cst) != 0 &&
        m_ProducerWaiting.compare_exchange_strong(expected, 0, std::memory_order_seq_cst))
        m_ProducerSemaphore.Signal();
}

UInt32 ThreadedStreamBuffer::ReadStreamingData(void* destination, UInt32 size, bool forceWake,
                                               UInt32 alignment, UInt32 pieceSize)
{
    alignment = StreamBuffer_StreamingAlignment(alignment);
    ENGINE_ASSERT(IsValidAlignment(alignment));
    if (!IsValidAlignment(alignment))
        return 0;
    const UInt32* recordedPointer = ReadValueType<UInt32>(4);
    if (recordedPointer == nullptr)
        return 0;
    const UInt32 recorded = *recordedPointer;
    ENGINE_ASSERT(destination == nullptr || recorded == size);
    const UInt32 piece = StreamingPieceSize(pieceSize, alignment);
    char* bytes = static_cast<char*>(destination);
    for (UInt32 offset = 0; offset < recorded;)
    {
        const UInt32 chunk = recorded - offset < piece ? recorded - offset : piece;
        const char* src =
            static_cast<const char*>(GetReadDataPointer(StreamBuffer_AlignUp(chunk, alignment), alignment));
        if (src == nullptr)
            return offset;
        // Never past the caller's buffer, whatever the stream says.
        if (bytes != nullptr && offset < size)
            std::memcpy(bytes + offset, src, size - offset < chunk ? size - offset : chunk);
        offset += chunk;
        ReadReleaseData();
    }
    ReadReleaseData();
    if (forceWake && m_Mode == kModeRing)
    {
        m_ProducerWaiting.store(0, std::memory_order_seq_cst);
        m_ProducerSemaphore.Signal();
    }
    return recorded;
}

void ThreadedStreamBuffer::ReadSkipPublishedData()
{
    const UInt32 published = m_PublishedWritePos.load(std::memory_order_seq_cst);
    if (m_Mode != kModeRing)
    {
        m_ReadPos = m_ReadEnd = published;
        return;
    }
    // The producer is at most one lap ahead of the consumer's base; an offset of exactly one ring
    // means the end of this lap, which the next read wraps from.
    UInt32 ahead = published - m_ReadBase;
    if (ahead > m_BufferSize)
    {
        m_ReadBase += m_BufferSize;
        ahead -= m_BufferSize;
    }
    m_ReadPos = m_ReadEnd = ahead;
    ReadReleaseData();
}

// ---------------------------------------------------------------- growable

void ThreadedStreamBuffer::Rewind()
{
    ENGINE_ASSERT(m_Mode == kModeGrowable);
    if (m_Mode != kModeGrowable)
        return;
    m_Write = {0, m_BufferSize};
    m_WriteLimit = m_BufferSize;
    m_PublishedWritePos.store(0, std::memory_order_seq_cst);
    m_ReadPos = 0;
    m_ReadEnd = 0;
    m_PublishedReadPos.store(0, std::memory_order_seq_cst);
}
