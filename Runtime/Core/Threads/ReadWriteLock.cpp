// ReadWriteLock's state transitions. Every transition is one compare-and-swap or atomic add on the
// word, and the semaphores only carry the hand-overs the word already decided, so a wake-up can
// never be lost between a check and a wait.
#include "Runtime/Core/Threads/ReadWriteLock.h"

#include "Runtime/Core/Logging/Log.h"

static constexpr UInt64 kRwReaderOne = UInt64(1) << ReadWriteLock::kReaderShift;
static constexpr UInt64 kRwWaitingReaderOne = UInt64(1) << ReadWriteLock::kWaitingReaderShift;
static constexpr UInt64 kRwWriterOne = UInt64(1) << ReadWriteLock::kWriterShift;

void ReadWriteLock::ReadLock()
{
    UInt64 state = m_State.load(std::memory_order_relaxed);
    UInt64 next;
    do
    {
        next = state;
        if (Writers(state) != 0)
            next += kRwWaitingReaderOne;
        else
            next += kRwReaderOne;
        ENGINE_ASSERT(ActiveReaders(next) != 0 || WaitingReaders(next) != 0);
    } while (
        !m_State.compare_exchange_weak(state, next, std::memory_order_acquire, std::memory_order_relaxed));

    // The releasing writer moved us to the active readers before it signalled.
    if (Writers(state) != 0)
        m_ReaderSemaphore.Wait();
}

void ReadWriteLock::ReadUnlock()
{
    const UInt64 previous = m_State.fetch_sub(kRwReaderOne, std::memory_order_release);
    ENGINE_ASSERT(ActiveReaders(previous) > 0);
    // The last reader out hands the lock to a writer that arrived while it read.
    if (ActiveReaders(previous) == 1 && Writers(previous) > 0)
        m_WriterSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    const UInt64 previous = m_State.fetch_add(kRwWriterOne, std::memory_order_acquire);
    // Active readers or another writer: the last of them signals us.
    if (ActiveReaders(previous) > 0 || Writers(previous) > 0)
        m_WriterSemaphore.Wait();
}

void ReadWriteLock::WriteUnlock()
{
    UInt64 state = m_State.load(std::memory_order_relaxed);
    UInt64 next;
    UInt32 admitted;
    do
    {
        ENGINE_ASSERT(ActiveReaders(state) == 0);
        next = state - kRwWriterOne;
        admitted = WaitingReaders(state);
        if (admitted > 0)
        {
            // Waiting readers become the active readers in the same step.
            next &= ~(kFieldMask << kWaitingReaderShift);
            next += UInt64(admitted) * kRwReaderOne;
        }
    } while (
        !m_State.compare_exchange_weak(state, next, std::memory_order_release, std::memory_order_relaxed));

    if (admitted > 0)
    {
        for (UInt32 i = 0; i < admitted; ++i)
            m_ReaderSemaphore.Signal();
    }
    else if (Writers(state) > 1)
    {
        m_WriterSemaphore.Signal();
    }
}
