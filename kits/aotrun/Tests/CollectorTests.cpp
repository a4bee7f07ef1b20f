// The collector: weak and strong handles, what keeps objects alive (static fields, script arrays,
// suspended coroutine frames, attached threads' stacks), finalizers calling native code, the
// liveness walk, and a lifecycle run with a collection at every safe point. Garbage is churned
// after each collection so that a wrongly freed object would be overwritten and fail its checksum.
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "kits/aotrun/Tests/TestClasses.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace testgame
{
namespace
{
__attribute__((noinline)) void ScrubStack()
{
    // Old frames may still hold copies of pointers; a conservative scan would see them.
    volatile char buffer[32768];
    std::memset(const_cast<char*>(buffer), 0, sizeof(buffer));
}

__attribute__((noinline)) void Churn(int count)
{
    for (int i = 0; i < count; ++i)
        aotrun::New<Payload>(-i - 1000);
}

void CollectAndChurn()
{
    ScrubStack();
    aotrun::GCCollect();
    Churn(20000);
    aotrun::GCCollect();
}

__attribute__((noinline)) void MakeHandles(std::vector<aotrun::GCHandle>& out, int count, bool weak)
{
    for (int i = 0; i < count; ++i)
    {
        Payload* payload = aotrun::New<Payload>(i);
        out.push_back(weak ? aotrun::GCHandleNewWeak(payload) : aotrun::GCHandleNew(payload, true));
    }
}

__attribute__((noinline)) void BuildStaticChain(int count)
{
    Payload* head = nullptr;
    for (int i = count - 1; i >= 0; --i)
    {
        Payload* node = aotrun::New<Payload>(i);
        node->m_Next = head;
        head = node;
    }
    Payload::s_StaticRoot = head;
}

__attribute__((noinline)) aotrun::GCHandle MakeArrayOfPayloads(int count)
{
    auto* array = Array<Payload*>::New(count);
    for (int i = 0; i < count; ++i)
        (*array)[i] = aotrun::New<Payload>(i);
    return aotrun::GCHandle(aotrun::GCHandleNew(array, true));
}

__attribute__((noinline)) aotrun::GCHandle StartCountTo(int limit)
{
    return aotrun::GCHandleNew(CountTo(limit, aotrun::New<Payload>(7)).ToEnumerator(), true);
}

std::mutex s_releaseMutex;
std::set<int32_t> s_released;
std::set<std::thread::id> s_releaseThreads;

void ReleaseNative(int32_t id)
{
    std::lock_guard<std::mutex> lock(s_releaseMutex);
    s_released.insert(id);
    s_releaseThreads.insert(std::this_thread::get_id());
}

__attribute__((noinline)) void MakeNativeHandles(int first, int count, bool suppress)
{
    for (int i = 0; i < count; ++i)
    {
        NativeHandle* handle = aotrun::New<NativeHandle>();
        handle->m_NativeId = first + i;
        if (suppress)
            aotrun::GCSuppressFinalize(handle);
    }
}
} // namespace

TEST(AotrunCollector, WeakHandlesReadNullAfterCollectionStrongHandlesKeepObjectAndAddress)
{
    std::vector<aotrun::GCHandle> weak, strong;
    MakeHandles(weak, 200, true);
    MakeHandles(strong, 200, false);
    std::vector<uintptr_t> addresses;
    for (aotrun::GCHandle h : strong)
    {
        ASSERT_NE(h, aotrun::kNoGCHandle);
        addresses.push_back(reinterpret_cast<uintptr_t>(aotrun::GCHandleGetTarget(h)));
    }
    CollectAndChurn();
    int cleared = 0;
    for (aotrun::GCHandle h : weak)
        cleared += aotrun::GCHandleGetTarget(h) == nullptr ? 1 : 0;
    // The stack scan is conservative, so a stray word may keep a few alive; most must go.
    EXPECT_GE(cleared, 180);
    for (size_t i = 0; i < strong.size(); ++i)
    {
        auto* payload = static_cast<Payload*>(aotrun::GCHandleGetTarget(strong[i]));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(payload), addresses[i]);
        ASSERT_TRUE(payload->Intact(int32_t(i)));
    }
    for (aotrun::GCHandle h : strong)
        aotrun::GCHandleFree(h);
    aotrun::GCHandleFree(strong[0]); // a second free is ignored
    for (aotrun::GCHandle h : weak)
        aotrun::GCHandleFree(h);
    EXPECT_EQ(aotrun::GCHandleGetTarget(strong[0]), nullptr);
    EXPECT_EQ(aotrun::GCHandleNew(nullptr, true), aotrun::kNoGCHandle);
    EXPECT_EQ(aotrun::GCHandleGetTarget(aotrun::kNoGCHandle), nullptr);
}

TEST(AotrunCollector, ObjectsReachableOnlyFromStaticsArraysAndCoroutineFramesSurvive)
{
    BuildStaticChain(500);
    aotrun::GCHandle array = MakeArrayOfPayloads(500);
    aotrun::GCHandle routine = StartCountTo(5);
    aotrun::Method* moveNext = aotrun::FindMethod(aotrun::IEnumerator::StaticClass(), "MoveNext", 0, 0);
    for (int step = 1; step <= 6; ++step)
    {
        CollectAndChurn();
        aotrun::Object* enumerator = aotrun::GCHandleGetTarget(routine);
        aotrun::Exception* error = nullptr;
        aotrun::Object* more =
            aotrun::Invoke(aotrun::ObjectGetVirtualMethod(enumerator, moveNext), enumerator, nullptr, &error);
        ASSERT_EQ(error, nullptr) << aotrun::StringToUtf8(error ? error->m_Message : nullptr);
        EXPECT_EQ(aotrun::Unbox<bool>(more), step <= 5);
        if (step <= 5)
        {
            auto* current =
                static_cast<Payload*>(dynamic_cast<aotrun::IEnumerator*>(enumerator)->get_Current());
            ASSERT_NE(current, nullptr);
            EXPECT_TRUE(current->Intact(step));
        }
    }
    int index = 0;
    for (Payload* node = Payload::s_StaticRoot; node; node = node->m_Next, ++index)
        ASSERT_TRUE(node->Intact(index)) << index;
    EXPECT_EQ(index, 500);
    auto* items = static_cast<Array<Payload*>*>(aotrun::GCHandleGetTarget(array));
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE((*items)[i]->Intact(i)) << i;
    Payload::s_StaticRoot = nullptr;
    aotrun::GCHandleFree(array);
    aotrun::GCHandleFree(routine);
}

TEST(AotrunCollector, FinalizersCallNativeCodeOnTheFinalizerThread)
{
    aotrun::RegisterInternalCall("TestGame.NativeHandle::Internal_Release",
                                 reinterpret_cast<const void*>(&ReleaseNative));
    MakeNativeHandles(0, 200, false);
    MakeNativeHandles(1000, 50, true);
    for (int round = 0; round < 3; ++round)
    {
        CollectAndChurn();
        aotrun::GCWaitForPendingFinalizers();
    }
    std::lock_guard<std::mutex> lock(s_releaseMutex);
    int ordinary = 0, suppressed = 0;
    for (int32_t id : s_released)
    {
        ordinary += id < 200 ? 1 : 0;
        suppressed += (id >= 1000 && id < 1050) ? 1 : 0;
    }
    EXPECT_GE(ordinary, 180);
    EXPECT_EQ(suppressed, 0);
    ASSERT_FALSE(s_releaseThreads.empty());
    EXPECT_EQ(s_releaseThreads.count(std::this_thread::get_id()), 0u);
}

namespace
{
std::atomic<int> s_unhandledCount{0};

__attribute__((noinline)) void MakeFaultyHandles(int count)
{
    for (int i = 0; i < count; ++i)
        aotrun::New<FaultyHandle>();
}
} // namespace

TEST(AotrunCollector, ExceptionInAFinalizerIsReportedAndFinalizationGoesOn)
{
    aotrun::SetUnhandledExceptionHandler(
        [](aotrun::Exception* e)
        {
            if (aotrun::StringToUtf8(e->m_Message) == "release failed")
                ++s_unhandledCount;
        });
    aotrun::RegisterInternalCall("TestGame.NativeHandle::Internal_Release",
                                 reinterpret_cast<const void*>(&ReleaseNative));
    MakeFaultyHandles(50);
    MakeNativeHandles(2000, 50, false);
    for (int round = 0; round < 3; ++round)
    {
        CollectAndChurn();
        aotrun::GCWaitForPendingFinalizers();
    }
    aotrun::SetUnhandledExceptionHandler(nullptr);
    EXPECT_GE(s_unhandledCount.load(), 45);
    std::lock_guard<std::mutex> lock(s_releaseMutex);
    int released = 0;
    for (int32_t id : s_released)
        released += (id >= 2000 && id < 2050) ? 1 : 0;
    EXPECT_GE(released, 45); // finalizers queued after the faulty ones still ran
}

TEST(AotrunCollector, LivenessWalkReportsReachableObjectsOfTheFilterClass)
{
    struct Report
    {
        std::set<aotrun::Object*> objects;
        int batches = 0;
        int stops = 0;
        int starts = 0;
    };
    static Report* s_report = nullptr;
    Report report;
    s_report = &report;

    Player* root = aotrun::New<Player>();
    root->m_Friends = aotrun::New<List<Actor*>>();
    std::set<aotrun::Object*> expected = {root};
    for (int i = 0; i < 5; ++i)
    {
        Actor* actor = aotrun::New<Actor>();
        actor->m_Name = aotrun::StringNew("friend");
        root->m_Friends->Add(actor);
        expected.insert(actor);
    }
    Actor* stranger = aotrun::New<Actor>();
    auto state = aotrun::LivenessBegin(
        Actor::StaticClass(), 2,
        [](aotrun::Object** objects, uint32_t count, void*)
        {
            EXPECT_LE(count, 2u);
            s_report->batches += 1;
            s_report->objects.insert(objects, objects + count);
        },
        nullptr, [] { s_report->stops += 1; }, [] { s_report->starts += 1; });
    ASSERT_NE(state, nullptr);
    aotrun::LivenessFromRoot(root, state);
    aotrun::LivenessEnd(state);
    EXPECT_EQ(report.objects, expected);
    EXPECT_EQ(report.objects.count(stranger), 0u);
    EXPECT_EQ(report.batches, 3);
    EXPECT_EQ(report.stops, 1);
    EXPECT_EQ(report.starts, 1);

    BuildStaticChain(10);
    report = Report();
    state = aotrun::LivenessBegin(
        Payload::StaticClass(), 100,
        [](aotrun::Object** objects, uint32_t count, void*)
        { s_report->objects.insert(objects, objects + count); },
        nullptr, nullptr, nullptr);
    aotrun::LivenessFromStatics(state);
    aotrun::LivenessEnd(state);
    std::set<aotrun::Object*> chain;
    for (Payload* node = Payload::s_StaticRoot; node; node = node->m_Next)
        chain.insert(node);
    EXPECT_EQ(report.objects, chain);
    Payload::s_StaticRoot = nullptr;
}

TEST(AotrunCollector, AttachedThreadStacksAreScanned)
{
    std::mutex mutex;
    std::condition_variable cv;
    int phase = 0;
    bool intact = false;
    bool attachedBefore = true;
    int32_t workerId = 0;
    std::thread worker(
        [&]
        {
            attachedBefore = aotrun::ThreadIsAttached();
            aotrun::ThreadAttach(aotrun::GetDomain());
            workerId = aotrun::ThreadGetManagedId();
            Payload* head = nullptr;
            for (int i = 0; i < 300; ++i)
            {
                Payload* node = aotrun::New<Payload>(i);
                node->m_Next = head;
                head = node;
            }
            {
                std::unique_lock<std::mutex> lock(mutex);
                phase = 1;
                cv.notify_all();
                cv.wait(lock, [&] { return phase == 2; });
            }
            bool ok = true;
            int expectedValue = 299;
            for (Payload* node = head; node; node = node->m_Next)
                ok = ok && node->Intact(expectedValue--);
            std::lock_guard<std::mutex> lock(mutex);
            intact = ok && expectedValue == -1;
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return phase == 1; });
    }
    CollectAndChurn();
    {
        std::lock_guard<std::mutex> lock(mutex);
        phase = 2;
        cv.notify_all();
    }
    worker.join();
    EXPECT_FALSE(attachedBefore);
    EXPECT_TRUE(intact);
    EXPECT_NE(workerId, aotrun::ThreadGetManagedId());
    CollectAndChurn(); // the exited thread left the collector's list
}

namespace
{
struct CollectOnUnwind
{
    ~CollectOnUnwind() { CollectAndChurn(); }
};

__attribute__((noinline)) void RaiseWhileCollecting()
{
    CollectOnUnwind guard;
    aotrun::RaiseByName("System", "InvalidOperationException", "still in flight");
}
} // namespace

TEST(AotrunCollector, ExceptionInFlightSurvivesCollections)
{
    try
    {
        RaiseWhileCollecting();
        ADD_FAILURE() << "expected a script exception";
    }
    catch (const aotrun::ScriptException& e)
    {
        CollectAndChurn();
        ASSERT_NE(e.As<aotrun::InvalidOperationException>(), nullptr);
        EXPECT_EQ(aotrun::StringToUtf8(e.Get()->m_Message), "still in flight");
    }
}

// One script lifecycle: creation, collections, a coroutine, delegates, an exception through an
// invoke. Run once plainly and once with a full collection at every safe point; the outcomes
// must be identical.
namespace
{
std::string RunLifecycle(bool stress)
{
    auto safePoint = [stress]
    {
        if (stress)
            CollectAndChurn();
    };
    std::string log;
    aotrun::Exception* error = nullptr;
    auto* player = static_cast<Player*>(aotrun::ObjectNewWithCtor(Player::StaticClass(), &error));
    aotrun::GCHandle playerHandle = aotrun::GCHandleNew(player, true);
    safePoint();
    player->m_Friends = aotrun::New<List<Actor*>>();
    for (int i = 0; i < 20; ++i)
    {
        Actor* actor = aotrun::New<Actor>();
        actor->m_Health = i;
        actor->m_Name = aotrun::StringNew(("a" + std::to_string(i)).c_str());
        player->m_Friends->Add(actor);
        if (i % 5 == 0)
            safePoint();
    }
    auto* scores = aotrun::New<aotrun::Dictionary<String*, Payload*>>();
    for (Actor* actor : *player->m_Friends)
        scores->Add(actor->m_Name, aotrun::New<Payload>(actor->m_Health));
    safePoint();
    int sum = 0;
    for (int i = 0; i < 20; ++i)
    {
        Payload* payload = scores->get_Item(aotrun::StringNew(("a" + std::to_string(i)).c_str()));
        sum += payload->Intact(i) ? payload->m_Value : -100000;
    }
    log += "sum=" + std::to_string(sum) + ";";

    int32_t steps = 4;
    void* patrolArgs[] = {&steps};
    aotrun::Object* routine =
        aotrun::Invoke(aotrun::FindMethod(Player::StaticClass(), "Patrol", 1, 0), player, patrolArgs, &error);
    aotrun::GCHandle routineHandle = aotrun::GCHandleNew(routine, true);
    aotrun::Method* moveNext = aotrun::ObjectGetVirtualMethod(
        routine, aotrun::FindMethod(aotrun::IEnumerator::StaticClass(), "MoveNext", 0, 0));
    routine = nullptr;
    for (;;)
    {
        safePoint();
        aotrun::Object* enumerator = aotrun::GCHandleGetTarget(routineHandle);
        if (!aotrun::Unbox<bool>(aotrun::Invoke(moveNext, enumerator, nullptr, &error)))
            break;
        log +=
            aotrun::StringToUtf8(dynamic_cast<aotrun::IEnumerator*>(enumerator)->get_Current()->ToString()) +
            ",";
    }
    log += "health=" + std::to_string(player->m_Health) + ";";

    Counter* counter = aotrun::New<Counter>();
    aotrun::Event<OnValue> changed;
    changed.Add(aotrun::MakeDelegate<OnValue, &Counter::Add>(counter));
    safePoint();
    changed.Add(aotrun::MakeDelegate<OnValue, &Counter::Add>(counter));
    log += "event=" + std::to_string(changed.Get()->Invoke(5)) + ";";
    safePoint();

    void* args[] = {aotrun::Str("boom")};
    aotrun::Invoke(aotrun::FindMethod(Player::StaticClass(), "Explode", 1, 0), player, args, &error);
    safePoint();
    log +=
        std::string(aotrun::ClassGetName(error->GetClass())) + ":" + aotrun::StringToUtf8(error->m_Message);
    aotrun::GCHandleFree(routineHandle);
    aotrun::GCHandleFree(playerHandle);
    return log;
}
} // namespace

TEST(AotrunCollector, LifecycleIsUnchangedByACollectionAtEverySafePoint)
{
    std::string plain = RunLifecycle(false);
    std::string stressed = RunLifecycle(true);
    EXPECT_EQ(plain, "sum=190;0,1,2,3,health=496;event=10;ArgumentException:boom");
    EXPECT_EQ(stressed, plain);
}
} // namespace testgame
