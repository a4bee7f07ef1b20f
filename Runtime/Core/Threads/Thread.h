// The engine's thread object and the thread queries every module uses. A Thread is created idle,
// takes its name, priority class and temporary-allocator size before Run, and names the platform
// thread before the entry function runs, so profilers and crash reports see the name from the start.
// One Thread runs at most one platform thread at a time; Join (or the destructor) reaps it.
#pragma once
#include <atomic>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Platform/PlatformTypes.h"
#include "Runtime/Core/Strings/String.h"

// Platform handle of a thread (the pthread id on this platform), comparable with ==.
typedef uintptr_t PlatformThreadHandle;

// Scheduling classes. The scheduler value for each is worked out from the platform's range:
// 0 the minimum, 1 halfway between minimum and default, 2 the default, 3 halfway between default
// and maximum, 4 and 5 the maximum.
enum ThreadPriority : int
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kAboveNormalPriority = 3,
    kHighPriority = 4,
    kRealtimePriority = 5,
};

// Scheduler value for a priority class within [minValue, maxValue] with the thread default
// defaultValue. Classes outside 0..5 are clamped. Pure, so the mapping is testable anywhere.
int ThreadPriorityToSchedulerValue(int priorityClass, int minValue, int defaultValue, int maxValue);

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    // A thread still running is asked to quit and joined: its entry may use this object.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the platform thread. stackSize 0 = platform default; processor -1 = any (other values
    // are a best-effort affinity hint). Asserts when already running; false when the platform
    // refuses to create the thread (logged).
    bool Run(EntryFunction entry, void* userData, UInt32 stackSize = 0, int processor = -1);
    // Waits for the thread to end; with requestQuit the quit flag is raised first. Harmless when
    // the thread never ran. The calling thread must not be this thread.
    void Join(bool requestQuit = true);
    void RequestQuit();
    bool IsQuitRequested() const { return m_QuitRequested.load(std::memory_order_acquire); }
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }

    // Stores the class; a running thread gets it at once. Best effort: a scheduler that refuses
    // (no privilege, or a policy with a single level) leaves the thread where it was.
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const
    {
        return static_cast<ThreadPriority>(m_Priority.load(std::memory_order_relaxed));
    }

    // The name given to the platform thread at start (the platform keeps its first 15 characters).
    void SetName(const char* name);
    const core::string& GetName() const { return m_Name; }

    // Size of the thread's temporary allocator (kDefaultThreadTempAllocatorSize, 64 KB, unless
    // set), given to the memory manager when the thread starts; 0 = heap only.
    void SetTempAllocatorSize(UInt32 bytes) { m_TempAllocatorSize = bytes; }
    UInt32 GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    // Handle of the running platform thread; 0 when not started.
    PlatformThreadHandle GetHandle() const { return m_Handle; }

    static void Sleep(double seconds);
    static void Yield();
    static PlatformThreadHandle CurrentThreadHandle();

private:
    static void* ThreadStart(void* self);

    PlatformThreadHandle m_Handle = 0; // valid while m_HasHandle
    bool m_HasHandle = false;          // a platform thread was started and not yet joined
    EntryFunction m_Entry = nullptr;
    void* m_UserData = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    std::atomic<int> m_Priority{kNormalPriority};
    int m_Processor = -1;
    UInt32 m_TempAllocatorSize = UInt32(kDefaultThreadTempAllocatorSize);
    core::string m_Name;
};

// True on the thread recorded as the main thread. The thread that runs static initialisation is
// recorded by default; engine start-up records its thread explicitly.
bool IsMainThread();
void SetCurrentThreadAsMainThread();
