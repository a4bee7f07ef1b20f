// Tests of the static registration list (order, ties by node address, run once, reverse clean-up,
// unlinking) and of LazyStatic (creation racing from many threads, names, destroy).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Callbacks/LazyStatic.h"
#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "Runtime/Core/Memory/Memory.h"

namespace
{
std::vector<std::string> s_staticEvents;

// User data of each test node: a printable name.
void RecordInit(void* userData)
{
    s_staticEvents.push_back(std::string("init ") + static_cast<const char*>(userData));
}
void RecordCleanup(void* userData)
{
    s_staticEvents.push_back(std::string("cleanup ") + static_cast<const char*>(userData));
}
} // namespace

TEST(StaticInitCallbacks, RunsByOrderThenAddressOnceAndCleansUpInReverse)
{
    // Six nodes in one array, so ascending index is ascending address.
    static StaticInitNode nodes[7];
    static const char* names[7] = {"n0", "n1", "n2", "n3", "n4", "n5", "late"};
    const int orders[7] = {0, -10, 0, 1, -9, 0, -20};
    const bool hasInit[7] = {true, true, true, true, false, true, true};
    const bool hasCleanup[7] = {true, true, false, true, true, true, true};
    // Linked in a shuffled order: the list order must not matter.
    const int registrationOrder[6] = {5, 2, 0, 3, 1, 4};
    for (int i : registrationOrder)
    {
        StaticInitNode* returned = RegisterStaticInitCallbacks(&nodes[i], hasInit[i] ? &RecordInit : nullptr,
                                                               hasCleanup[i] ? &RecordCleanup : nullptr,
                                                               orders[i], const_cast<char*>(names[i]));
        EXPECT_EQ(returned, &nodes[i]);
    }

    s_staticEvents.clear();
    RunStaticInitCallbacks();
    EXPECT_EQ(s_staticEvents,
              (std::vector<std::string>{"init n1", "init n0", "init n2", "init n5", "init n3"}));

    // A second run calls nothing; a node linked later is run by the next call only.
    s_staticEvents.clear();
    RunStaticInitCallbacks();
    EXPECT_TRUE(s_staticEvents.empty());
    RegisterStaticInitCallbacks(&nodes[6], &RecordInit, &RecordCleanup, orders[6],
                                const_cast<char*>(names[6]));
    RunStaticInitCallbacks();
    EXPECT_EQ(s_staticEvents, (std::vector<std::string>{"init late"}));

    // Clean-up: every node that ran (n4 has no init but was part of the run), reverse order.
    s_staticEvents.clear();
    RunStaticCleanupCallbacks();
    EXPECT_EQ(s_staticEvents, (std::vector<std::string>{"cleanup n3", "cleanup n5", "cleanup n0",
                                                        "cleanup n4", "cleanup n1", "cleanup late"}));
    s_staticEvents.clear();
    RunStaticCleanupCallbacks();
    EXPECT_TRUE(s_staticEvents.empty());

    // Unlinked nodes take part in nothing; linking a node twice does not duplicate it.
    for (int i = 0; i < 7; ++i)
        if (i != 3)
            UnregisterStaticInitCallbacks(&nodes[i]);
    RegisterStaticInitCallbacks(&nodes[3], &RecordInit, &RecordCleanup, 1, const_cast<char*>(names[3]));
    s_staticEvents.clear();
    RunStaticInitCallbacks();
    RunStaticCleanupCallbacks();
    EXPECT_EQ(s_staticEvents, (std::vector<std::string>{"init n3", "cleanup n3"}));
    UnregisterStaticInitCallbacks(&nodes[3], const_cast<char*>(names[3]));
    s_staticEvents.clear();
    RunStaticInitCallbacks();
    EXPECT_TRUE(s_staticEvents.empty());
}

TEST(StaticInitCallbacks, RegistrationObjectLinksForItsLifetime)
{
    s_staticEvents.clear();
    {
        StaticInitRegistration scoped(&RecordInit, &RecordCleanup, 3, const_cast<char*>("scoped"));
        RunStaticInitCallbacks();
        RunStaticCleanupCallbacks();
    }
    RunStaticInitCallbacks(); // unlinked with the object: nothing runs any more
    EXPECT_EQ(s_staticEvents, (std::vector<std::string>{"init scoped", "cleanup scoped"}));
}

namespace
{
std::atomic<int> s_raceConstructions{0};
std::atomic<int> s_raceDestructions{0};

struct RaceObject
{
    int value;
    UInt64 padding[6];
};

void ConstructRaceObject(void* memory)
{
    s_raceConstructions.fetch_add(1);
    // Give racing threads time to pile up on the lock while the object is half-built.
    for (int i = 0; i < 50; ++i)
        std::this_thread::yield();
    new (memory) RaceObject{1234, {}};
}

void DestructRaceObject(void* object)
{
    static_cast<RaceObject*>(object)->~RaceObject();
    s_raceDestructions.fetch_add(1);
}
} // namespace

TEST(LazyStatic, CreateRacingFromManyThreadsConstructsOnce)
{
    const int kThreads = 8;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        s_raceConstructions = 0;
        s_raceDestructions = 0;
        LazyStatic record(kMemDefault, 64);
        const SInt64 bytesBefore = GetMemoryLabelStats(kMemDefault).allocatedBytes;
        std::latch start(kThreads);
        void* seen[kThreads] = {};
        int valueSeen[kThreads] = {};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    start.arrive_and_wait();
                    seen[t] = LazyStatic::Create(&record, sizeof(RaceObject), &ConstructRaceObject);
                    valueSeen[t] = static_cast<RaceObject*>(seen[t])->value;
                });
        }
        for (std::thread& thread : threads)
            thread.join();

        EXPECT_EQ(s_raceConstructions.load(), 1);
        for (int t = 0; t < kThreads; ++t)
        {
            EXPECT_EQ(seen[t], seen[0]);
            EXPECT_EQ(valueSeen[t], 1234); // never a half-built object
        }
        EXPECT_EQ(record.GetObject(), seen[0]);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(seen[0]) % 64, 0u);
        EXPECT_EQ(GetAllocatedLabel(seen[0]), kMemDefault);
        EXPECT_EQ(GetMemoryLabelStats(kMemDefault).allocatedBytes,
                  bytesBefore + static_cast<SInt64>(sizeof(RaceObject)));

        LazyStatic::Destroy(&record, &DestructRaceObject);
        LazyStatic::Destroy(&record, &DestructRaceObject);
        EXPECT_EQ(s_raceDestructions.load(), 1);
        EXPECT_EQ(record.GetObject(), nullptr);
        EXPECT_EQ(GetMemoryLabelStats(kMemDefault).allocatedBytes, bytesBefore);
    }
}

TEST(LazyStatic, NamesAreCutTo31CharactersAndNullIsEmpty)
{
    struct NameCase
    {
        const char* area;
        const char* object;
        std::string expectedArea;
        std::string expectedObject;
    };
    const std::string name40(40, 'n');
    const std::string name32(32, 'n');
    const std::string name31(31, 'n');
    const NameCase cases[] = {
        {"Managers", "AllCameras", "Managers", "AllCameras"},
        {nullptr, "", "", ""},
        {name40.c_str(), name31.c_str(), name31, name31},
        {name32.c_str(), nullptr, name31, ""},
    };
    LazyStatic record(kMemDefault, 16);
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.expectedArea);
        LazyStatic::SetNames(&record, c.area, c.object);
        EXPECT_EQ(std::string(record.m_AreaName), c.expectedArea);
        EXPECT_EQ(std::string(record.m_ObjectName), c.expectedObject);
    }
}

namespace
{
int s_widgetConstructions = 0;
int s_widgetDestructions = 0;
struct Widget
{
    Widget() { ++s_widgetConstructions; }
    ~Widget() { ++s_widgetDestructions; }
    int payload = 5;
};
} // namespace

TEST(LazyStatic, TypedObjectFollowsTheStaticListAndUnlinksOnDestruction)
{
    s_widgetConstructions = 0;
    s_widgetDestructions = 0;
    {
        LazyStaticObject<Widget> widget(kMemManager, "Managers", "Widget");
        EXPECT_FALSE(widget.IsCreated());
        RunStaticInitCallbacks(); // the init callback creates it
        EXPECT_TRUE(widget.IsCreated());
        EXPECT_EQ(s_widgetConstructions, 1);
        EXPECT_EQ(widget->payload, 5);
        EXPECT_EQ(GetAllocatedLabel(&widget.Get()), kMemManager);
        EXPECT_EQ(s_widgetConstructions, 1);

        RunStaticCleanupCallbacks(); // destroyed and freed, pointer cleared
        EXPECT_EQ(s_widgetDestructions, 1);
        EXPECT_FALSE(widget.IsCreated());

        widget.Get(); // first use after clean-up creates it again
        EXPECT_EQ(s_widgetConstructions, 2);
        RunStaticInitCallbacks();
        EXPECT_EQ(s_widgetConstructions, 2);
        RunStaticCleanupCallbacks();
        EXPECT_EQ(s_widgetDestructions, 2);
    }
    // The record unlinked itself: a run touches nothing of it (ASan would flag a stale node).
    RunStaticInitCallbacks();
    RunStaticCleanupCallbacks();
    EXPECT_EQ(s_widgetConstructions, 2);
    EXPECT_EQ(s_widgetDestructions, 2);
}
