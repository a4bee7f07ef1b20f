// Tests of the profiler callback registry: absent profiler, the 29 categories on add, marker-created
// callbacks, event chains (order, unlinking from inside an event, unlink vs. another thread's
// events) and frame callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Profiler/ProfilerCallbackRegistry.h"

namespace
{
std::vector<std::string> s_events;

void OnCategory(const ProfilerCategoryDesc* category, void* userData)
{
    static_cast<std::vector<const ProfilerCategoryDesc*>*>(userData)->push_back(category);
}
void OnMarker(const ProfilerMarkerDesc* marker, void*)
{
    s_events.push_back(std::string("marker ") + marker->name);
}
void OnEvent(const ProfilerMarkerDesc* marker, UInt16 eventType, UInt16 count, const void* data,
             void* userData)
{
    s_events.push_back(std::string(static_cast<const char*>(userData)) + " " + marker->name + " " +
                       std::to_string(eventType) + " " + std::to_string(count) + " " +
                       std::to_string(*static_cast<const int*>(data)));
}
const ProfilerMarkerDesc* s_unlinkMarker = nullptr;
char s_firstName[] = "first";
char s_secondName[] = "second";
void UnlinkEveryone(const ProfilerMarkerDesc* marker, UInt16 eventType, UInt16 count, const void* data,
                    void* userData)
{
    OnEvent(marker, eventType, count, data, userData);
    ProfilerCallbackRegistry::UnlinkMarkerEventCallback(s_unlinkMarker, &UnlinkEveryone, s_secondName);
    ProfilerCallbackRegistry::UnlinkMarkerEventCallback(s_unlinkMarker, &OnEvent, s_firstName);
}
void OnFrame(void* userData)
{
    s_events.push_back(std::string("frame ") + static_cast<const char*>(userData));
}
void OnFrameRemovesItself(void* userData)
{
    OnFrame(userData);
    ProfilerCallbackRegistry::RemoveFrameCallback(&OnFrameRemovesItself, userData);
}
void CountEvent(const ProfilerMarkerDesc*, UInt16, UInt16, const void*, void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

class ProfilerTest : public ::testing::Test
{
protected:
    void SetUp() override { s_events.clear(); }
    void TearDown() override { DestroyProfiler(); }
};
} // namespace

TEST_F(ProfilerTest, EverythingIsANoOpWithoutAProfiler)
{
    std::vector<const ProfilerCategoryDesc*> categories;
    ASSERT_FALSE(IsProfilerAvailable());
    ProfilerCallbackRegistry::AddCategoryCreatedCallback(&OnCategory, &categories);
    ProfilerCallbackRegistry::AddMarkerCreatedCallback(&OnMarker, nullptr);
    ProfilerCallbackRegistry::AddFrameCallback(&OnFrame, s_firstName);
    EXPECT_EQ(ProfilerCreateMarker("Update", 1, 0), nullptr);
    EXPECT_EQ(ProfilerGetCategory(0), nullptr);
    ProfilerCallbackRegistry::PushMarkerEventCallback(nullptr, &OnEvent, s_firstName);
    ProfilerCallbackRegistry::UnlinkMarkerEventCallback(nullptr, &OnEvent, s_firstName);
    ProfilerEmitMarkerEvent(nullptr, 0, 0, nullptr);
    ProfilerFrameBoundary();
    ProfilerCallbackRegistry::RemoveFrameCallback(&OnFrame, s_firstName);
    EXPECT_TRUE(categories.empty());
    EXPECT_TRUE(s_events.empty());

    // Registrations made while absent are not remembered by a profiler created later.
    CreateProfiler();
    ProfilerCreateMarker("Update", 1, 0);
    ProfilerFrameBoundary();
    EXPECT_TRUE(s_events.empty());
}

TEST_F(ProfilerTest, CategoryCallbackSeesAll29CategoriesOnAdd)
{
    CreateProfiler();
    std::vector<const ProfilerCategoryDesc*> categories;
    ProfilerCallbackRegistry::AddCategoryCreatedCallback(&OnCategory, &categories);
    ASSERT_EQ(categories.size(), static_cast<size_t>(kProfilerCategoryCount));
    std::set<std::string> names;
    for (UInt16 i = 0; i < kProfilerCategoryCount; ++i)
    {
        EXPECT_EQ(categories[i]->id, i);
        EXPECT_EQ(categories[i], ProfilerGetCategory(i));
        names.insert(categories[i]->name);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kProfilerCategoryCount));
    EXPECT_EQ(ProfilerGetCategory(kProfilerCategoryCount), nullptr);

    // Adding the same pair again does not replay; another user data does.
    ProfilerCallbackRegistry::AddCategoryCreatedCallback(&OnCategory, &categories);
    EXPECT_EQ(categories.size(), static_cast<size_t>(kProfilerCategoryCount));
    std::vector<const ProfilerCategoryDesc*> other;
    ProfilerCallbackRegistry::AddCategoryCreatedCallback(&OnCategory, &other);
    EXPECT_EQ(other.size(), static_cast<size_t>(kProfilerCategoryCount));
}

TEST_F(ProfilerTest, MarkerCreatedCallbacksSeeNewMarkersOnce)
{
    CreateProfiler();
    const ProfilerMarkerDesc* early = ProfilerCreateMarker("Early", 0, 0);
    ProfilerCallbackRegistry::AddMarkerCreatedCallback(&OnMarker, nullptr);
    const ProfilerMarkerDesc* physics = ProfilerCreateMarker("Physics.Step", 3, 7);
    EXPECT_EQ(ProfilerCreateMarker("Physics.Step", 3, 7), physics); // same marker, no second call
    EXPECT_EQ(ProfilerCreateMarker("Early", 0, 0), early);
    const ProfilerMarkerDesc* odd = ProfilerCreateMarker("Odd", 500, 0);
    ProfilerCallbackRegistry::RemoveMarkerCreatedCallback(&OnMarker, nullptr);
    ProfilerCreateMarker("Late", 0, 0);

    EXPECT_EQ(s_events, (std::vector<std::string>{"marker Physics.Step", "marker Odd"}));
    EXPECT_EQ(physics->categoryId, 3);
    EXPECT_EQ(physics->flags, 7);
    EXPECT_EQ(odd->categoryId, kProfilerCategoryCount - 1);
    EXPECT_EQ(ProfilerCreateMarker(nullptr, 0, 0), nullptr);
}

TEST_F(ProfilerTest, EventChainRunsNewestFirstAndSurvivesUnlinkFromInside)
{
    CreateProfiler();
    const ProfilerMarkerDesc* marker = ProfilerCreateMarker("Render", 0, 0);
    const ProfilerMarkerDesc* other = ProfilerCreateMarker("Other", 0, 0);
    const int payload = 42;
    ProfilerCallbackRegistry::PushMarkerEventCallback(marker, &OnEvent, s_firstName);
    ProfilerCallbackRegistry::PushMarkerEventCallback(marker, &OnEvent, s_secondName);
    ProfilerEmitMarkerEvent(marker, 0, 1, &payload);
    ProfilerEmitMarkerEvent(other, 1, 1, &payload); // other marker: empty chain
    EXPECT_EQ(s_events, (std::vector<std::string>{"second Render 0 1 42", "first Render 0 1 42"}));

    s_events.clear();
    ProfilerCallbackRegistry::UnlinkMarkerEventCallback(marker, &OnEvent, s_firstName);
    ProfilerCallbackRegistry::UnlinkMarkerEventCallback(marker, &OnEvent, s_firstName); // already gone
    ProfilerEmitMarkerEvent(marker, 1, 1, &payload);
    EXPECT_EQ(s_events, (std::vector<std::string>{"second Render 1 1 42"}));

    // A callback that unlinks itself and the next node: the next is skipped at once, nothing
    // dangles (ASan), and later events call nobody.
    ProfilerCallbackRegistry::UnlinkMarkerEventCallback(marker, &OnEvent, s_secondName);
    ProfilerCallbackRegistry::PushMarkerEventCallback(marker, &OnEvent, s_firstName);
    ProfilerCallbackRegistry::PushMarkerEventCallback(marker, &UnlinkEveryone, s_secondName);
    s_unlinkMarker = marker;
    s_events.clear();
    ProfilerEmitMarkerEvent(marker, 2, 1, &payload);
    ProfilerEmitMarkerEvent(marker, 3, 1, &payload);
    EXPECT_EQ(s_events, (std::vector<std::string>{"second Render 2 1 42"}));
}

TEST_F(ProfilerTest, UnlinkedCallbackIsNeverCalledAfterUnlinkReturns)
{
    CreateProfiler();
    const ProfilerMarkerDesc* marker = ProfilerCreateMarker("Busy", 0, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> emitted{0};
    std::thread emitter(
        [&]
        {
            while (!stop.load())
            {
                ProfilerEmitMarkerEvent(marker, 0, 0, nullptr);
                emitted.fetch_add(1);
            }
        });
    for (int round = 0; round < 50; ++round)
    {
        std::atomic<int> calls{0};
        ProfilerCallbackRegistry::PushMarkerEventCallback(marker, &CountEvent, &calls);
        while (calls.load() == 0)
            std::this_thread::yield();
        ProfilerCallbackRegistry::UnlinkMarkerEventCallback(marker, &CountEvent, &calls);
        const int afterUnlink = calls.load();
        const int emittedAtUnlink = emitted.load();
        while (emitted.load() < emittedAtUnlink + 3)
            std::this_thread::yield();
        EXPECT_EQ(calls.load(), afterUnlink);
    }
    stop = true;
    emitter.join();
}

TEST_F(ProfilerTest, FrameCallbacksRunEachBoundary)
{
    CreateProfiler();
    ProfilerCallbackRegistry::AddFrameCallback(&OnFrame, s_firstName);
    ProfilerCallbackRegistry::AddFrameCallback(&OnFrame, s_firstName);
    ProfilerCallbackRegistry::AddFrameCallback(&OnFrameRemovesItself, s_secondName);
    ProfilerFrameBoundary();
    ProfilerFrameBoundary();
    EXPECT_EQ(s_events, (std::vector<std::string>{"frame first", "frame second", "frame first"}));
    ProfilerCallbackRegistry::RemoveFrameCallback(&OnFrame, s_firstName);
    s_events.clear();
    ProfilerFrameBoundary();
    EXPECT_TRUE(s_events.empty());
}
