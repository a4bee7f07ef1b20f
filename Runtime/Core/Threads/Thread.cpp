// Thread: start, naming, priority, join, and the main-thread record.
// The running flag is cleared by the thread itself when its entry returns, so owners polling
// IsRunning see the end without joining; Join still reaps the platform thread.
#include "Runtime/Core/Threads/Thread.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Internal/PlatformThread.h"
#include "Runtime/Core/Threads/ThreadRegistry.h"

namespace
{
// Recorded by static initialisation, which runs on the process's main thread; engine start-up
// records its thread again explicitly.
std::atomic<PlatformThreadHandle> s_mainThreadHandle{PlatformThread_Current()};
} // namespace

int ThreadPriorityToSchedulerValue(int priorityClass, int minValue, int defaultValue, int maxValue)
{
    if (priorityClass <= kLowPriority)
        return minValue;
    if (priorityClass >= kHighPriority)
        return maxValue;
    switch (priorityClass)
    {
    case kBelowNormalPriority:
        return minValue + (defaultValue - minValue) / 2;
    case kAboveNormalPriority:
        return defaultValue + (maxValue - defaultValue) / 2;
    default:
        return defaultValue;
    }
}

Thread::Thread() : m_Name(kMemThread) {}

Thread::~Thread()
{
    if (m_HasHandle)
        Join(true);
}

bool Thread::Run(EntryFunction entry, void* userData, UInt32 stackSize, int processor)
{
    ENGINE_ASSERT(entry != nullptr);
    ENGINE_ASSERT(!IsRunning());
    if (entry == nullptr || IsRunning())
        return false;
    // The previous run ended on its own; reap it before starting a new one.
    if (m_HasHandle)
        Join(false);

    m_QuitRequested.store(false, std::memory_order_seq_cst);
    m_Entry = entry;
    m_UserData = userData;
    m_Processor = processor;
    m_Running.store(true, std::memory_order_seq_cst);
    if (!PlatformThread_Create(&m_Handle, &Thread::ThreadStart, this, stackSize))
    {
        m_Running.store(false, std::memory_order_seq_cst);
        LOG_ERROR("Thread '%s' could not be started (stack size %u)", m_Name.c_str(), stackSize);
        return false;
    }
    m_HasHandle = true;
    return true;
}

void* Thread::ThreadStart(void* selfPointer)
{
    Thread* self = static_cast<Thread*>(selfPointer);
    if (!self->m_Name.empty())
        PlatformThread_SetCurrentName(self->m_Name.c_str());
    if (self->GetPriority() != kNormalPriority)
        PlatformThread_SetPriority(PlatformThread_Current(), self->GetPriority());
    PlatformThread_SetCurrentProcessor(self->m_Processor);
    GetMemoryManager().ThreadInitialize(self->m_TempAllocatorSize);
    if (ThreadRegistry* registry = GetThreadRegistry())
        registry->InvokeThreadCreated(self->m_Name.c_str());

    void* result = self->m_Entry(self->m_UserData);
    GetMemoryManager().ThreadCleanup();
    self->m_Running.store(false, std::memory_order_release);
    return result;
}

void Thread::Join(bool requestQuit)
{
    if (!m_HasHandle)
        return;
    ENGINE_ASSERT(m_Handle != CurrentThreadHandle());
    if (requestQuit && IsRunning())
        RequestQuit();
    PlatformThread_Join(m_Handle);
    m_HasHandle = false;
    m_Handle = 0;
    m_Running.store(false, std::memory_order_release);
}

void Thread::RequestQuit()
{
    // seq_cst store: the full barrier the thread loop's poll pairs with.
    m_QuitRequested.store(true, std::memory_order_seq_cst);
}

void Thread::SetPriority(ThreadPriority priority)
{
    m_Priority.store(priority, std::memory_order_relaxed);
    if (m_HasHandle && IsRunning())
        PlatformThread_SetPriority(m_Handle, priority);
}

void Thread::SetName(const char* name)
{
    // The running thread may be reading the name; a rename only applies to the next Run.
    ENGINE_ASSERT(!IsRunning());
    if (IsRunning())
        return;
    m_Name.assign(name != nullptr ? name : "");
}

void Thread::Sleep(double seconds)
{
    if (!(seconds > 0.0))
        return;
    timespec request;
    request.tv_sec = time_t(seconds);
    request.tv_nsec = long((seconds - double(request.tv_sec)) * 1e9);
    // Restart after signals until the whole interval has passed.
    while (nanosleep(&request, &request) != 0 && errno == EINTR)
    {
    }
}

void Thread::Yield()
{
    sched_yield();
}

PlatformThreadHandle Thread::CurrentThreadHandle()
{
    return PlatformThread_Current();
}

bool IsMainThread()
{
    return PlatformThread_Current() == s_mainThreadHandle.load(std::memory_order_relaxed);
}

void SetCurrentThreadAsMainThread()
{
    s_mainThreadHandle.store(PlatformThread_Current(), std::memory_order_relaxed);
}
