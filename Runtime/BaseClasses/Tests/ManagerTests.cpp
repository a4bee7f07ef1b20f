// The manager table, delayed calls, tags, layers and sorting layers.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/SceneServices.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/Core/Logging/LogCapture.h"

TEST(GameManager, DestroyedManagerLeavesItsSlot)
{
    DelayedCallManager* m = CreateObjectFromCode<DelayedCallManager>(kMemManager);
    Object* previous = GetManagerPtr(kDelayedCallManager);
    ASSERT_TRUE(SetManager(kDelayedCallManager, m));
    EXPECT_EQ(GetManagerPtr(kDelayedCallManager), m);
    DestroyObjectImmediate(m);
    EXPECT_EQ(GetManagerPtr(kDelayedCallManager), nullptr);
    SetManager(kDelayedCallManager, previous);
    ScopedLogCapture capture;
    // An index one past the table is refused with the offending index in the message.
    EXPECT_FALSE(SetManager(kManagerCount, nullptr));
    EXPECT_EQ(GetManagerPtr(-1), nullptr);
    const std::string expected = "Manager slot " + std::to_string(kManagerCount) + " is out of range";
    EXPECT_TRUE(capture.Contains(expected.c_str()));
}

namespace
{
struct CallLog
{
    std::vector<std::string> events;
    int answer = 1;
};
CallLog* s_log = nullptr;

int LoggingCallback(Object* object, void* userData)
{
    (void)object;
    s_log->events.push_back(std::string("call:") + static_cast<const char*>(userData));
    return s_log->answer;
}
void LoggingCleanup(void* userData)
{
    s_log->events.push_back(std::string("cleanup:") + static_cast<const char*>(userData));
}
bool MatchText(void* callUserData, void* value)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(value)) == 0;
}

struct DelayedFixture
{
    CallLog log;
    DelayedCallManager* manager;
    DelayedFixture()
    {
        s_log = &log;
        manager = CreateObjectFromCode<DelayedCallManager>(kMemManager);
    }
    ~DelayedFixture() { DestroyObjectImmediate(manager); }
    void Schedule(const char* text, int mode, float delay, float repeat = 0.0f, SInt32 id = 0)
    {
        manager->Schedule(&LoggingCallback, id, const_cast<char*>(text), &LoggingCleanup, mode, delay,
                          repeat);
    }
};
} // namespace

TEST(DelayedCallManager, RunsDueCallsSharingAMaskBitOnTheirClock)
{
    DelayedFixture f;
    f.Schedule("fixed", kRunFixedFrameRate, 1.0f);
    f.Schedule("frame", kRunDynamicFrameRate, 1.0f);
    f.Schedule("later", kRunDynamicFrameRate, 5.0f);
    f.manager->SetClockTime(DelayedCallManager::kFrameClock, 2.0);
    f.manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(f.log.events, std::vector<std::string>({"call:frame", "cleanup:frame"}));
    f.log.events.clear();
    f.manager->Update(kRunFixedFrameRate); // fixed clock still at 0
    EXPECT_TRUE(f.log.events.empty());
    f.manager->SetClockTime(DelayedCallManager::kFixedClock, 1.0);
    f.manager->Update(kRunFixedFrameRate);
    EXPECT_EQ(f.log.events, std::vector<std::string>({"call:fixed", "cleanup:fixed"}));
    EXPECT_EQ(f.manager->GetCallCount(), 1u);
}

TEST(DelayedCallManager, AnswerDecidesCleanupAndRepeatRearms)
{
    DelayedFixture f;
    f.log.answer = 0;
    f.Schedule("keep", kRunDynamicFrameRate, 0.0f);
    f.Schedule("repeat", kRunDynamicFrameRate, 0.0f, 1.0f);
    f.manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(f.log.events, std::vector<std::string>({"call:keep", "call:repeat"}));
    f.log.events.clear();
    f.manager->Update(kRunDynamicFrameRate); // repeat is due again only one second later
    EXPECT_TRUE(f.log.events.empty());
    f.manager->SetClockTime(DelayedCallManager::kFrameClock, 1.0);
    f.manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(f.log.events, std::vector<std::string>({"call:repeat"}));
}

TEST(DelayedCallManager, DestroyedObjectGetsOnlyItsCleanupOnce)
{
    DelayedFixture f;
    TestComponent* c = CreateObjectFromCode<TestComponent>();
    f.Schedule("gone", kRunDynamicFrameRate, 0.0f, 0.0f, c->GetInstanceID());
    DestroyObjectImmediate(c);
    f.manager->Update(kRunDynamicFrameRate);
    f.manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(f.log.events, std::vector<std::string>({"cleanup:gone"}));
}

TEST(DelayedCallManager, ScheduledDuringARunWaitsAndNextFrameDefers)
{
    DelayedFixture f;
    static DelayedFixture* s_f;
    s_f = &f;
    f.manager->Schedule(
        [](Object*, void*)
        {
            s_log->events.push_back("outer");
            s_f->Schedule("inner", kRunDynamicFrameRate, 0.0f);
            return 0;
        },
        0, nullptr, nullptr, kRunDynamicFrameRate, 0.0f, 0.0f);
    f.manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(f.log.events, std::vector<std::string>({"outer"}));
    f.manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(f.log.events, std::vector<std::string>({"outer", "call:inner", "cleanup:inner"}));
    f.log.events.clear();
    f.Schedule("nextframe", kRunDynamicFrameRate | kWaitForNextFrame, 0.0f);
    f.manager->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(f.log.events.empty());
    f.manager->NextFrame();
    f.manager->Update(kRunDynamicFrameRate);
    EXPECT_EQ(f.log.events, std::vector<std::string>({"call:nextframe", "cleanup:nextframe"}));
}

TEST(DelayedCallManager, CancelRemovesOnlyMatchesAndRunsTheirCleanup)
{
    DelayedFixture f;
    f.Schedule("a", kRunDynamicFrameRate, 10.0f, 0.0f, 0);
    f.Schedule("b", kRunDynamicFrameRate, 10.0f, 0.0f, 0);
    char bText[] = "b";
    EXPECT_TRUE(f.manager->HasCalls(0, &LoggingCallback, &MatchText, bText));
    f.manager->CancelCalls(0, &LoggingCallback, &MatchText, bText);
    EXPECT_EQ(f.log.events, std::vector<std::string>({"cleanup:b"}));
    EXPECT_FALSE(f.manager->HasCalls(0, &LoggingCallback, &MatchText, bText));
    char aText[] = "a";
    EXPECT_TRUE(f.manager->HasCalls(0, &LoggingCallback, &MatchText, aText));
    EXPECT_EQ(f.manager->GetCallCount(), 1u);
}

TEST(DelayedCallManager, CancellingLaterCallsFromACallbackSkipsThem)
{
    DelayedFixture f;
    static DelayedCallManager* s_manager;
    s_manager = f.manager;
    f.manager->Schedule(
        [](Object*, void*)
        {
            s_log->events.push_back("first");
            s_manager->CancelCalls(0, &LoggingCallback, nullptr, nullptr);
            return 0;
        },
        0, nullptr, nullptr, kRunDynamicFrameRate, 0.0f, 0.0f);
    f.Schedule("victim", kRunDynamicFrameRate, 0.0f);
    f.manager->Update(kRunDynamicFrameRate);
    // The victim was already taken out for this run; it is skipped, and cleaned up exactly once.
    EXPECT_EQ(f.log.events, std::vector<std::string>({"first", "cleanup:victim"}));
    EXPECT_EQ(f.manager->GetCallCount(), 0u);
}

TEST(DelayedCallManager, DestroyObjectDelayedDestroysAfterTheDelay)
{
    DelayedCallManager& m = GetDelayedCallManager();
    GameObject* go = CreateGameObject("delayed");
    const SInt32 id = go->GetInstanceID();
    m.SetClockTime(DelayedCallManager::kFrameClock, 0.0);
    DestroyObjectDelayed(go, 1.5f);
    m.Update(kRunDynamicFrameRate);
    EXPECT_EQ(Object::IDToPointer(id), go);
    m.SetClockTime(DelayedCallManager::kFrameClock, 1.5);
    m.Update(kRunDynamicFrameRate);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

TEST(TagManager, SortingLayersAreRelativeToDefault)
{
    TagManager* layers = CreateObjectFromCode<TagManager>(kMemManager);
    layers->AddSortingLayer("Front", 77);   // Default, Front
    layers->AddSortingLayer("Back", 55, 0); // Back, Default, Front
    struct Case
    {
        UInt32 id;
        int value;
        bool valid;
    };
    const Case cases[] = {{55, -1, true}, {0, 0, true}, {77, 1, true}, {999, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(layers->SortingLayerValueFromID(c.id), c.value);
        EXPECT_EQ(layers->IsSortingLayerIDValid(c.id), c.valid);
        if (c.valid)
        {
            EXPECT_EQ(layers->SortingLayerIDFromValue(c.value), c.id);
        }
    }
    EXPECT_EQ(layers->SortingLayerIDFromValue(2), 0u);
    EXPECT_EQ(layers->SortingLayerIDFromValue(-2), 0u);
    EXPECT_STREQ(layers->SortingLayerNameFromValue(-2), "<unknown layer>");
    EXPECT_STREQ(layers->SortingLayerNameFromValue(-1), "Back");
    EXPECT_STREQ(layers->SortingLayerNameFromValue(0), "Default");
    EXPECT_EQ(layers->SortingLayerIDFromName("Front"), 77u);
    EXPECT_EQ(layers->SortingLayerIDFromName(""), 0u);
    EXPECT_EQ(layers->SortingLayerIDFromName("Nope"), 0u);
    DestroyObjectImmediate(layers);
}

TEST(TagManager, TagsLayersAndTagSearch)
{
    TagManager& tags = GetTagManager();
    // The tag manager is process-wide: a fresh name per run keeps repeated runs independent.
    static int s_run = 0;
    const std::string enemyName = "Enemy" + std::to_string(s_run++);
    EXPECT_EQ(tags.StringToTag("MainCamera"), 5);
    EXPECT_EQ(tags.StringToTag("Untagged"), 0);
    EXPECT_EQ(tags.StringToTag(enemyName.c_str()), -1);
    const UInt16 enemy = tags.AddTag(enemyName.c_str());
    EXPECT_EQ(tags.AddTag(enemyName.c_str()), enemy);
    EXPECT_STREQ(tags.TagToString(enemy), enemyName.c_str());
    tags.SetLayerName(8, "Water");
    EXPECT_EQ(tags.NameToLayer("Water"), 8);
    EXPECT_EQ(tags.NameToLayer("Lava"), -1);
    EXPECT_STREQ(tags.LayerToName(40), "");

    GameObject* inactive = CreateGameObject("inactive");
    inactive->SetTag(enemy);
    inactive->SetActive(false);
    GameObject* active = CreateGameObject("active");
    active->SetTag(enemy);
    EXPECT_EQ(FindGameObjectWithTag(enemyName.c_str()), active);
    ScopedLogCapture capture;
    EXPECT_EQ(FindGameObjectWithTag("Ghost"), nullptr);
    EXPECT_TRUE(capture.Contains("Tag: Ghost is not defined."));
    EXPECT_EQ(FindGameObjectWithTag(""), nullptr);
    EXPECT_TRUE(capture.Contains("Tag: tag name is null or empty."));
    DestroyObjectImmediate(inactive);
    DestroyObjectImmediate(active);
}

TEST(SceneServices, SceneLoadDestroyKeepsPersistentAndFlaggedObjects)
{
    GameObject* root = CreateGameObject("root");
    GameObject* child = CreateGameObject("child");
    child->GetTransformPtr()->SetParent(root->GetTransformPtr());
    GameObject* kept = CreateGameObject("kept");
    kept->SetIsPersistent(true);
    GameObject* keptChildOwner = CreateGameObject("flagged");
    keptChildOwner->SetHideFlags(kDontSaveInEditor);
    GameObject* orphan = CreateGameObject("orphan"); // a scene object under a surviving parent
    orphan->GetTransformPtr()->SetParent(kept->GetTransformPtr());
    const SInt32 rootID = root->GetInstanceID(), childID = child->GetInstanceID(),
                 orphanID = orphan->GetInstanceID();
    static int s_finished;
    s_finished = 0;
    static const SceneHooks hooks = {
        nullptr, [] { ++s_finished; }, [] { s_finished += 10; }, nullptr, nullptr, nullptr, nullptr};
    SetSceneHooks(&hooks);
    {
        ScopedLogCapture capture;
        DestroySceneObjectsForLoad();
        EXPECT_TRUE(capture.Contains("UnloadTime: "));
    }
    SetSceneHooks(nullptr);
    EXPECT_EQ(s_finished, 11);
    EXPECT_EQ(Object::IDToPointer(rootID), nullptr);
    EXPECT_EQ(Object::IDToPointer(childID), nullptr);
    EXPECT_EQ(Object::IDToPointer(orphanID), nullptr);
    EXPECT_EQ(kept->GetTransformPtr()->GetChildrenCount(), 0);
    EXPECT_EQ(ResolveGameObject(keptChildOwner->GetInstanceID()), keptChildOwner);
    EXPECT_STREQ(GetSceneHierarchyPathText(kept->GetTransformPtr()).c_str(), "Scene hierarchy path \"kept\"");
    DestroyObjectImmediate(kept);
    DestroyObjectImmediate(keptChildOwner);
}

TEST(SceneServices, HierarchyPathAndBroadcastToActiveObjects)
{
    GameObject* a = CreateGameObject("a");
    GameObject* b = CreateGameObject("b");
    b->GetTransformPtr()->SetParent(a->GetTransformPtr());
    TestComponent* onB = static_cast<TestComponent*>(AddComponent(*b, TestComponent::GetTypeStatic()));
    GameObject* off = CreateGameObject("off");
    AddComponent(*off, TestComponent::GetTypeStatic());
    off->SetActive(false);
    EXPECT_STREQ(GetSceneHierarchyPathText(onB).c_str(), "Scene hierarchy path \"a/b\"");
    EXPECT_STREQ(GetSceneHierarchyPathText(nullptr).c_str(), "");
    TestMessageLog().clear();
    MessageData none;
    BroadcastMessageToActiveGameObjects(kTestMessage, none);
    EXPECT_EQ(TestMessageLog(),
              std::vector<std::string>({"TestComponent:" + std::to_string(onB->GetInstanceID())}));
    DestroyObjectImmediate(a);
    DestroyObjectImmediate(off);
}
