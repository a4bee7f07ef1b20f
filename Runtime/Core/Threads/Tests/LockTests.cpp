// Mutex, semaphores, SimpleLock and the two reader/writer locks: exclusion under contention, and
// the hand-over rules of ReadWriteLock checked step by step through its state word.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/SimpleLock.h"
#include "Runtime/Core/Threads/SpinLock.h"
#include "Runtime/Core/Threads/Tests/ThreadTestUtils.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
const int kLockTestThreads = 6;
const int kLockTestIterations = 20000;

// Runs body(threadIndex) on kLockTestThreads threads at once.
template <class Body>
void LockTests_RunConcurrently(Body body, int threadCount = kLockTestThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&body, t] { body(t); });
    for (std::thread& thread : threads)
        thread.join();
}
} // namespace

TEST(Mutex, RecursiveOwnerAndTryLockFromOtherThread)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock(); // recursive: must not deadlock
    EXPECT_TRUE(mutex.TryLock());
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    mutex.Unlock();
    mutex.Unlock();
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt); // still held once
    mutex.Unlock();
    std::thread(
        [&]
        {
            otherGotIt = mutex.TryLock();
            if (otherGotIt)
                mutex.Unlock();
        })
        .join();
    EXPECT_TRUE(otherGotIt);
}

TEST(Locks, ExclusionUnderContention)
{
    // A plain counter is only exact (and race-free under the thread sanitizer) if the lock excludes.
    {
        Mutex mutex;
        long counter = 0;
        LockTests_RunConcurrently(
            [&](int)
            {
                for (int i = 0; i < kLockTestIterations; ++i)
                {
                    MutexLockGuard guard(mutex);
                    ++counter;
                }
            });
        EXPECT_EQ(counter, long(kLockTestThreads) * kLockTestIterations);
    }
    {
        SimpleLock lock;
        long counter = 0;
        LockTests_RunConcurrently(
            [&](int)
            {
                for (int i = 0; i < kLockTestIterations; ++i)
                {
                    SimpleLock::AutoLock guard(lock);
                    ++counter;
                }
            });
        EXPECT_EQ(counter, long(kLockTestThreads) * kLockTestIterations);
    }
    {
        SpinLock lock;
        long counter = 0;
        LockTests_RunConcurrently(
            [&](int)
            {
                for (int i = 0; i < kLockTestIterations; ++i)
                {
                    SpinLockGuard guard(lock);
                    ++counter;
                }
            });
        EXPECT_EQ(counter, long(kLockTestThreads) * kLockTestIterations);
    }
}

TEST(PlatformSemaphore, CountsSignalsAndResetDropsThem)
{
    PlatformSemaphore semaphore;
    std::atomic<int> passed{0};
    std::thread waiter(
        [&]
        {
            for (int i = 0; i < 3; ++i)
            {
                semaphore.Wait();
                passed.fetch_add(1);
            }
        });
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Signal();
    waiter.join();
    EXPECT_EQ(passed.load(), 3);

    semaphore.Signal();
    semaphore.Reset(); // back to 0: the pending signal is gone
    std::thread late(
        [&]
        {
            semaphore.Wait();
            passed.fetch_add(1);
        });
    Thread::Sleep(0.02);
    EXPECT_EQ(passed.load(), 3); // still blocked: the reset dropped the old count
    semaphore.Signal();
    late.join();
    EXPECT_EQ(passed.load(), 4);
}

TEST(CappedSemaphore, CountNeverPassesMaximum)
{
    CappedSemaphore semaphore(1);
    for (int i = 0; i < 5; ++i)
        semaphore.Signal(); // capped at 1
    std::atomic<int> passed{0};
    std::thread waiter(
        [&]
        {
            semaphore.Wait();
            passed.fetch_add(1);
            semaphore.Wait(); // five signals earlier bought only one pass
            passed.fetch_add(1);
        });
    ASSERT_TRUE(ThreadTests_WaitUntil([&] { return passed.load() == 1; }));
    Thread::Sleep(0.02);
    EXPECT_EQ(passed.load(), 1);
    semaphore.Signal();
    waiter.join();
    EXPECT_EQ(passed.load(), 2);
}

TEST(ReadWriteLock, WritersExcludeEveryoneReadersShare)
{
    ReadWriteLock lock;
    std::atomic<int> readers{0}, writers{0}, maxReaders{0};
    std::atomic<bool> violated{false};
    long a = 0, b = 0; // written together under the write lock, read under the read lock
    LockTests_RunConcurrently(
        [&](int t)
        {
            for (int i = 0; i < kLockTestIterations / 4; ++i)
            {
                if (t < 2)
                {
                    ReadWriteLock::WriteLockGuard guard(lock);
                    if (writers.fetch_add(1) != 0 || readers.load() != 0)
                        violated = true;
                    ++a;
                    ++b;
                    writers.fetch_sub(1);
                }
                else
                {
                    ReadWriteLock::ReadLockGuard guard(lock);
                    const int now = readers.fetch_add(1) + 1;
                    int seen = maxReaders.load();
                    while (now > seen && !maxReaders.compare_exchange_weak(seen, now))
                    {
                    }
                    if (writers.load() != 0 || a != b)
                        violated = true;
                    readers.fetch_sub(1);
                }
            }
        });
    EXPECT_FALSE(violated.load());
    EXPECT_EQ(a, 2L * (kLockTestIterations / 4));
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLock, WaitingWriterBlocksNewReadersThenReleaseAdmitsAllReaders)
{
    ReadWriteLock lock;
    std::atomic<int> order{0};
    int writerTurn = -1;
    std::atomic<int> readersIn{0};
    std::atomic<bool> allReadersTogether{true};

    lock.ReadLock(); // a reader holds the lock
    std::thread writer(
        [&]
        {
            lock.WriteLock();
            writerTurn = order.fetch_add(1);
            lock.WriteUnlock();
        });
    ASSERT_TRUE(ThreadTests_WaitUntil([&] { return ReadWriteLock::Writers(lock.GetState()) == 1; }));

    // New readers must queue behind the waiting writer instead of joining the active reader.
    std::vector<std::thread> lateReaders;
    int readerTurns[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i)
    {
        lateReaders.emplace_back(
            [&, i]
            {
                lock.ReadLock();
                readerTurns[i] = order.fetch_add(1);
                readersIn.fetch_add(1);
                // Hold until all three are in: only possible if the writer's release woke them all.
                if (!ThreadTests_WaitUntil([&] { return readersIn.load() >= 3; }))
                    allReadersTogether = false;
                lock.ReadUnlock();
            });
    }
    ASSERT_TRUE(ThreadTests_WaitUntil([&] { return ReadWriteLock::WaitingReaders(lock.GetState()) == 3; }));
    EXPECT_EQ(ReadWriteLock::ActiveReaders(lock.GetState()), 1u);

    lock.ReadUnlock(); // the last active reader hands over to the writer
    writer.join();
    for (std::thread& t : lateReaders)
        t.join();
    EXPECT_EQ(writerTurn, 0);
    EXPECT_TRUE(allReadersTogether.load());
    for (int turn : readerTurns)
        EXPECT_GT(turn, 0);
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLock, WriterReleaseWithoutReadersWakesNextWriter)
{
    ReadWriteLock lock;
    lock.WriteLock();
    std::atomic<bool> secondIn{false};
    std::thread second(
        [&]
        {
            lock.WriteLock();
            secondIn = true;
            lock.WriteUnlock();
        });
    ASSERT_TRUE(ThreadTests_WaitUntil([&] { return ReadWriteLock::Writers(lock.GetState()) == 2; }));
    EXPECT_FALSE(secondIn.load());
    lock.WriteUnlock();
    second.join();
    EXPECT_TRUE(secondIn.load());
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteSpinLock, WritersExcludeEveryoneReadersShare)
{
    ReadWriteSpinLock lock;
    std::atomic<int> readers{0}, writers{0};
    std::atomic<bool> violated{false};
    long a = 0, b = 0;
    LockTests_RunConcurrently(
        [&](int t)
        {
            for (int i = 0; i < kLockTestIterations / 4; ++i)
            {
                if (t % 3 == 0)
                {
                    lock.WriteLock();
                    if (writers.fetch_add(1) != 0 || readers.load() != 0)
                        violated = true;
                    ++a;
                    ++b;
                    writers.fetch_sub(1);
                    lock.WriteUnlock();
                }
                else
                {
                    lock.ReadLock();
                    readers.fetch_add(1);
                    if (writers.load() != 0 || a != b)
                        violated = true;
                    readers.fetch_sub(1);
                    lock.ReadUnlock();
                }
            }
        });
    EXPECT_FALSE(violated.load());
    EXPECT_EQ(a, 2L * (kLockTestIterations / 4));
}
