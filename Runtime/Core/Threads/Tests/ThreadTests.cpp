// Thread, the main-thread record and the thread registry.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/Tests/ThreadTestUtils.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadRegistry.h"

namespace
{
struct ProbeData
{
    std::string nameSeen;
    bool wasMainThread = true;
    PlatformThreadHandle handleSeen = 0;
    std::atomic<int> loops{0};
    Thread* thread = nullptr;
};

void* ProbeEntry(void* userData)
{
    ProbeData* data = static_cast<ProbeData*>(userData);
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    data->nameSeen = name;
    data->wasMainThread = IsMainThread();
    data->handleSeen = Thread::CurrentThreadHandle();
    return nullptr;
}

void* LoopUntilQuit(void* userData)
{
    ProbeData* data = static_cast<ProbeData*>(userData);
    while (!data->thread->IsQuitRequested())
    {
        data->loops.fetch_add(1);
        Thread::Yield();
    }
    return nullptr;
}
} // namespace

TEST(Thread, NewThreadHasDefaultPriorityAndTempAllocatorSize)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    EXPECT_EQ(thread.GetTempAllocatorSize(), 0x10000u);
    EXPECT_TRUE(thread.GetName().empty());
}

TEST(Thread, TempAllocatorSizeIsGivenToTheNewThread)
{
    const UInt32 sizes[] = {0x10000, 0x8000};
    for (UInt32 size : sizes)
    {
        SCOPED_TRACE(size);
        Thread thread;
        if (size != 0x10000)
            thread.SetTempAllocatorSize(size);
        size_t seen = 0;
        thread.Run(
            [](void* ud) -> void*
            {
                *static_cast<size_t*>(ud) = GetMemoryManager().GetThreadTempAllocatorSize();
                return nullptr;
            },
            &seen);
        thread.Join();
        EXPECT_EQ(seen, size);
    }
}

TEST(Thread, NamedBeforeEntryRunsAndNotMain)
{
    ProbeData data;
    Thread thread;
    // Longer than the 15 characters the platform keeps: the name is cut, not refused.
    thread.SetName("KovraGfxDeviceWorker");
    ASSERT_TRUE(thread.Run(&ProbeEntry, &data));
    const PlatformThreadHandle handle = thread.GetHandle();
    thread.Join(false);
    EXPECT_EQ(data.nameSeen, "KovraGfxDeviceW");
    EXPECT_FALSE(data.wasMainThread);
    EXPECT_EQ(data.handleSeen, handle);
    EXPECT_NE(data.handleSeen, Thread::CurrentThreadHandle());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(IsMainThread());
}

TEST(Thread, RunningClearsWhenEntryReturnsAndThreadCanRunAgain)
{
    ProbeData data;
    Thread thread;
    thread.SetName("Worker");
    ASSERT_TRUE(thread.Run(&ProbeEntry, &data));
    ASSERT_TRUE(ThreadTests_WaitUntil([&] { return !thread.IsRunning(); }));
    EXPECT_EQ(data.nameSeen, "Worker");
    data.nameSeen.clear();
    ASSERT_TRUE(thread.Run(&ProbeEntry, &data, 256 * 1024, 0)); // reaps the first run itself
    thread.Join();
    EXPECT_EQ(data.nameSeen, "Worker");
}

TEST(Thread, JoinWithQuitRequestEndsPollingLoop)
{
    ProbeData data;
    Thread thread;
    data.thread = &thread;
    ASSERT_TRUE(thread.Run(&LoopUntilQuit, &data));
    ASSERT_TRUE(ThreadTests_WaitUntil([&] { return data.loops.load() > 0; }));
    EXPECT_TRUE(thread.IsRunning());
    thread.Join(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitRequested());
    // Run clears the old request, or the new loop would end at once.
    data.loops = 0;
    ASSERT_TRUE(thread.Run(&LoopUntilQuit, &data));
    EXPECT_FALSE(thread.IsQuitRequested());
    ASSERT_TRUE(ThreadTests_WaitUntil([&] { return data.loops.load() > 0; }));
    // The destructor path: request and join.
}

TEST(Thread, RunWhileRunningIsRefused)
{
    ProbeData data;
    Thread thread;
    data.thread = &thread;
    ASSERT_TRUE(thread.Run(&LoopUntilQuit, &data));
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(thread.Run(&ProbeEntry, &data));
        EXPECT_TRUE(capture.Contains("IsRunning"));
    }
    thread.Join(true);
    EXPECT_TRUE(data.nameSeen.empty()); // the refused entry never ran
}

TEST(Thread, PriorityClassMapping)
{
    struct Case
    {
        int priorityClass, minValue, defaultValue, maxValue, expected;
    };
    const Case cases[] = {
        {0, 1, 50, 99, 1},    {1, 1, 50, 99, 25}, {2, 1, 50, 99, 50}, {3, 1, 50, 99, 74},
        {4, 1, 50, 99, 99},   {5, 1, 50, 99, 99}, {-3, 1, 50, 99, 1}, {9, 1, 50, 99, 99},
        {1, -20, 0, 19, -10}, {0, 0, 0, 0, 0},    {5, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.priorityClass);
        EXPECT_EQ(ThreadPriorityToSchedulerValue(c.priorityClass, c.minValue, c.defaultValue, c.maxValue),
                  c.expected);
    }
}

namespace
{
// Puts the calling thread under the round-robin real-time policy for the scope. Under the default
// time-sharing policy the scheduler has a single level, so a priority class has nothing to change
// there; a real-time policy is where the classes become visible. Restores the previous policy.
struct ScopedRoundRobinPolicy
{
    explicit ScopedRoundRobinPolicy(int priority)
    {
        pthread_getschedparam(pthread_self(), &m_Policy, &m_Param);
        sched_param param = {};
        param.sched_priority = priority;
        m_Applied = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
    }
    ~ScopedRoundRobinPolicy()
    {
        if (m_Applied)
            pthread_setschedparam(pthread_self(), m_Policy, &m_Param);
    }
    int m_Policy = 0;
    sched_param m_Param = {};
    bool m_Applied = false;
};

struct SchedulingProbe
{
    Thread* thread = nullptr;
    pthread_t self = {};
    int policyAtEntry = -1;
    int priorityAtEntry = -1;
    std::atomic<bool> entered{false};
};

// Reads the scheduling the thread runs at before anything else, then idles until asked to quit
// (sleeping, not spinning: a real-time thread that spins keeps its processor from everyone else).
void* ReportSchedulingThenIdle(void* userData)
{
    SchedulingProbe* probe = static_cast<SchedulingProbe*>(userData);
    probe->self = pthread_self();
    sched_param param = {};
    pthread_getschedparam(probe->self, &probe->policyAtEntry, &param);
    probe->priorityAtEntry = param.sched_priority;
    probe->entered = true;
    while (!probe->thread->IsQuitRequested())
        Thread::Sleep(0.001);
    return nullptr;
}
} // namespace

TEST(Thread, PriorityClassIsTheSchedulerPriorityAtEntryAndAfterAChange)
{
    const int lowest = sched_get_priority_min(SCHED_RR);
    const int highest = sched_get_priority_max(SCHED_RR);
    ASSERT_LT(lowest, highest);
    // The creator sits strictly between the ends, so an inherited value differs from both.
    const int creatorPriority = lowest + 1;
    ScopedRoundRobinPolicy creatorPolicy(creatorPriority);
    if (!creatorPolicy.m_Applied)
        GTEST_SKIP() << "this process may not use a real-time scheduling policy";

    struct Case
    {
        const char* name;
        ThreadPriority atStart;
        int expectedAtEntry;
        ThreadPriority whileRunning;
        int expectedAfterChange;
    };
    const Case cases[] = {
        {"low, then high", kLowPriority, lowest, kHighPriority, highest},
        {"realtime, then low", kRealtimePriority, highest, kLowPriority, lowest},
        {"normal keeps the creator's, then high", kNormalPriority, creatorPriority, kHighPriority, highest},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SchedulingProbe probe;
        Thread thread;
        probe.thread = &thread;
        thread.SetPriority(c.atStart);
        ASSERT_TRUE(thread.Run(&ReportSchedulingThenIdle, &probe));
        ASSERT_TRUE(ThreadTests_WaitUntil([&] { return probe.entered.load(); }));
        EXPECT_EQ(probe.policyAtEntry, SCHED_RR);
        EXPECT_EQ(probe.priorityAtEntry, c.expectedAtEntry);

        thread.SetPriority(c.whileRunning);
        int policy = -1;
        sched_param param = {};
        ASSERT_EQ(pthread_getschedparam(probe.self, &policy, &param), 0);
        EXPECT_EQ(policy, SCHED_RR);
        EXPECT_EQ(param.sched_priority, c.expectedAfterChange);
        thread.Join(true);
    }
}

TEST(Thread, MainThreadRecordMoves)
{
    ASSERT_TRUE(IsMainThread());
    struct Flags
    {
        bool before = true, after = false;
    } flags;
    Thread thread;
    thread.Run(
        [](void* ud) -> void*
        {
            Flags* f = static_cast<Flags*>(ud);
            f->before = IsMainThread();
            SetCurrentThreadAsMainThread();
            f->after = IsMainThread();
            return nullptr;
        },
        &flags);
    thread.Join();
    EXPECT_FALSE(flags.before);
    EXPECT_TRUE(flags.after);
    EXPECT_FALSE(IsMainThread());
    SetCurrentThreadAsMainThread();
    EXPECT_TRUE(IsMainThread());
}

namespace
{
struct RegistryLog
{
    std::atomic<int> calls{0};
    char lastName[32] = {};
};

void RegistryCallback(void* userData, const char* threadName)
{
    RegistryLog* log = static_cast<RegistryLog*>(userData);
    std::strncpy(log->lastName, threadName, sizeof(log->lastName) - 1);
    log->calls.fetch_add(1);
}

void OtherRegistryCallback(void*, const char*) {}
} // namespace

TEST(ThreadRegistry, CallbackRunsForEachStartedThreadUntilRemoved)
{
    ThreadRegistry* registry = GetThreadRegistry();
    ASSERT_NE(registry, nullptr);
    RegistryLog log;
    ASSERT_TRUE(registry->AddThreadCreatedCallback(&RegistryCallback, &log));
    ASSERT_TRUE(registry->AddThreadCreatedCallback(&RegistryCallback, &log)); // not twice
    ProbeData data;
    {
        Thread thread;
        thread.SetName("Background Job");
        thread.Run(&ProbeEntry, &data);
        thread.Join();
    }
    EXPECT_EQ(log.calls.load(), 1);
    EXPECT_STREQ(log.lastName, "Background Job");
    EXPECT_TRUE(registry->RemoveThreadCreatedCallback(&RegistryCallback, &log));
    EXPECT_FALSE(registry->RemoveThreadCreatedCallback(&RegistryCallback, &log));
    {
        Thread thread;
        thread.Run(&ProbeEntry, &data);
        thread.Join();
    }
    EXPECT_EQ(log.calls.load(), 1);
}

TEST(ThreadRegistry, FullTableRefusesWithError)
{
    ThreadRegistry* registry = GetThreadRegistry();
    int keys[ThreadRegistry::kMaxCallbacks + 1];
    int added = 0;
    for (; added < ThreadRegistry::kMaxCallbacks; ++added)
        ASSERT_TRUE(registry->AddThreadCreatedCallback(&OtherRegistryCallback, &keys[added]));
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(registry->AddThreadCreatedCallback(&OtherRegistryCallback, &keys[added]));
        EXPECT_TRUE(capture.Contains("Thread-created callback registration failed"));
    }
    for (int i = 0; i < added; ++i)
        EXPECT_TRUE(registry->RemoveThreadCreatedCallback(&OtherRegistryCallback, &keys[i]));
}
