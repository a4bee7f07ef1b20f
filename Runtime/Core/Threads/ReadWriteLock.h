// Reader/writer lock over one atomic 64-bit word and two semaphores. Bits 0-20 count active
// readers, bits 21-41 readers waiting, bits 42 and up writers (waiting or active). A reader that
// finds any writer waits, so a stream of readers cannot starve a writer; a releasing writer admits
// every waiting reader at once, so writers cannot starve readers either. Not recursive.
#pragma once
#include <atomic>

#include "Runtime/Core/Threads/Semaphore.h"

class ReadWriteLock
{
public:
    static constexpr UInt64 kReaderShift = 0;
    static constexpr UInt64 kWaitingReaderShift = 21;
    static constexpr UInt64 kWriterShift = 42;
    static constexpr UInt64 kFieldMask = (UInt64(1) << 21) - 1;

    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // Snapshot of the word, for tests and diagnostics.
    UInt64 GetState() const { return m_State.load(std::memory_order_relaxed); }
    static UInt32 ActiveReaders(UInt64 state) { return UInt32((state >> kReaderShift) & kFieldMask); }
    static UInt32 WaitingReaders(UInt64 state) { return UInt32((state >> kWaitingReaderShift) & kFieldMask); }
    static UInt32 Writers(UInt64 state) { return UInt32(state >> kWriterShift); }

    class ReadLockGuard
    {
    public:
        explicit ReadLockGuard(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~ReadLockGuard() { m_Lock.ReadUnlock(); }
        ReadLockGuard(const ReadLockGuard&) = delete;
        ReadLockGuard& operator=(const ReadLockGuard&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

    class WriteLockGuard
    {
    public:
        explicit WriteLockGuard(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~WriteLockGuard() { m_Lock.WriteUnlock(); }
        WriteLockGuard(const WriteLockGuard&) = delete;
        WriteLockGuard& operator=(const WriteLockGuard&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

private:
    std::atomic<UInt64> m_State{0};
    PlatformSemaphore m_ReaderSemaphore;
    PlatformSemaphore m_WriterSemaphore;
};
