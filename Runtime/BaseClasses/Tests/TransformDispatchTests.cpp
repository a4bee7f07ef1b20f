// Change-dispatch collection forms (single system, system sets, pairs, clearing, the job-split
// dispatch), pose writes that leave out given systems, queueing a hierarchy from its transform, the
// release notice a system gets before a superseded hierarchy's arrays are freed, and the scale state
// kept per transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Core/Jobs/JobQueue.h"

namespace
{
typedef std::map<Transform*, UInt64> ChangedMap;

// --- hierarchy release --------------------------------------------------------------------------

struct ReleaseEvent
{
    int kind;
    TransformAccess access;
    Transform* transform;   // read from the slot during the callback
    Vector3f localPosition; // likewise: the arrays must still be there
};

std::vector<ReleaseEvent>& ReleaseEvents()
{
    static std::vector<ReleaseEvent> s_events;
    return s_events;
}

template <int Kind>
void RecordReleaseEvent(const TransformAccess* accesses, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        const TransformHierarchy& h = *accesses[i].hierarchy;
        ReleaseEvents().push_back(
            {Kind, accesses[i], h.mainTransforms[accesses[i].index], h.localPositions[accesses[i].index]});
    }
}

GameObject* DispatchTest_Child(GameObject* parent, const char* name)
{
    GameObject* go = CreateGameObject(name);
    go->GetTransformPtr()->SetParent(parent->GetTransformPtr(), false);
    return go;
}
} // namespace

TEST(TransformHierarchyChangeDispatch, ReleasedHierarchyIsReportedBeforeItIsFreed)
{
    TransformHierarchyChangeDispatch& hd = GetTransformHierarchyChangeDispatch();
    auto released = hd.RegisterSystem("released", kHierarchyReleased, &RecordReleaseEvent<32>);
    auto destroyed = hd.RegisterSystem("destroyed", kHierarchyWillBeDestroyed, &RecordReleaseEvent<8>);
    struct Case
    {
        const char* name;
        // Acts on the tree root {moved, kept}; kept is never moved itself.
        void (*act)(GameObject* root, GameObject* moved, GameObject* elsewhere);
        bool keptSurvives;
    };
    const Case cases[] = {
        {"re-parented away",
         [](GameObject*, GameObject* m, GameObject* e)
         { m->GetTransformPtr()->SetParent(e->GetTransformPtr()); },
         true},
        {"made a root",
         [](GameObject*, GameObject* m, GameObject*) { m->GetTransformPtr()->SetParent(nullptr); }, true},
        {"sibling order",
         [](GameObject*, GameObject* m, GameObject*) { m->GetTransformPtr()->SetAsLastSibling(); }, true},
        {"sibling destroyed", [](GameObject*, GameObject* m, GameObject*) { DestroyObjectImmediate(m); },
         true},
        {"tree destroyed", [](GameObject* r, GameObject*, GameObject*) { DestroyObjectImmediate(r); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* root = CreateGameObject("root");
        GameObject* moved = DispatchTest_Child(root, "moved");
        GameObject* kept = DispatchTest_Child(root, "kept");
        GameObject* elsewhere = CreateGameObject("elsewhere");
        Transform* keptTransform = kept->GetTransformPtr();
        keptTransform->SetLocalPosition(Vector3f(4, 5, 6));
        const TransformAccess before = keptTransform->GetTransformAccess();
        hd.SetSystemInterested(before, released, true);
        hd.SetSystemInterested(before, destroyed, true);
        const SInt32 keptID = keptTransform->GetInstanceID();
        const SInt32 movedID = moved->GetInstanceID();
        ReleaseEvents().clear();

        c.act(root, moved, elsewhere);

        ASSERT_EQ(ReleaseEvents().size(), 1u);
        const ReleaseEvent& e = ReleaseEvents()[0];
        EXPECT_EQ(e.kind, c.keptSurvives ? 32 : 8);
        EXPECT_EQ(e.transform, keptTransform);
        EXPECT_EQ(e.localPosition, Vector3f(4, 5, 6));
        if (c.keptSurvives)
        {
            // The old pair, not the one the transform has now.
            EXPECT_EQ(e.access.hierarchy, before.hierarchy);
            EXPECT_EQ(e.access.index, before.index);
            EXPECT_NE(keptTransform->GetTransformAccessNoSync().hierarchy, before.hierarchy);
            EXPECT_EQ(keptTransform->GetLocalPosition(), Vector3f(4, 5, 6));
            DestroyObjectImmediate(root);
        }
        else
        {
            EXPECT_EQ(Object::IDToPointer(keptID), nullptr);
        }
        if (Object::IDToPointer(movedID) != nullptr)
            DestroyObjectImmediate(moved);
        DestroyObjectImmediate(elsewhere);
    }
    hd.UnregisterSystem(released);
    hd.UnregisterSystem(destroyed);
}

namespace
{
GameObject* s_ReleaseVictim = nullptr;

void DestroyVictimOnRelease(const TransformAccess*, UInt32)
{
    GameObject* victim = s_ReleaseVictim;
    s_ReleaseVictim = nullptr;
    if (victim != nullptr)
        DestroyObjectImmediate(victim);
}
} // namespace

TEST(TransformHierarchyChangeDispatch, ReleaseNoticeMayDestroyTheTransformBeingMoved)
{
    TransformHierarchyChangeDispatch& hd = GetTransformHierarchyChangeDispatch();
    auto released = hd.RegisterSystem("destroyer", kHierarchyReleased, &DestroyVictimOnRelease);
    typedef void (*Move)(Transform & moved, Transform & elsewhere);
    const Move moves[] = {
        [](Transform& m, Transform& e) { m.SetParent(&e); },
        [](Transform& m, Transform&) { m.SetAsLastSibling(); },
    };
    for (Move move : moves)
    {
        GameObject* root = CreateGameObject("root");
        GameObject* moved = DispatchTest_Child(root, "moved");
        GameObject* kept = DispatchTest_Child(root, "kept");
        GameObject* elsewhere = CreateGameObject("elsewhere");
        hd.SetSystemInterested(kept->GetTransformPtr()->GetTransformAccess(), released, true);
        const SInt32 movedID = moved->GetInstanceID();
        s_ReleaseVictim = moved;
        move(*moved->GetTransformPtr(), *elsewhere->GetTransformPtr());
        EXPECT_EQ(Object::IDToPointer(movedID), nullptr);
        ASSERT_EQ(root->GetTransformPtr()->GetChildrenCount(), 1);
        EXPECT_EQ(root->GetTransformPtr()->GetChild(0), kept->GetTransformPtr());
        EXPECT_EQ(elsewhere->GetTransformPtr()->GetChildrenCount(), 0);
        DestroyObjectImmediate(root);
        DestroyObjectImmediate(elsewhere);
    }
    hd.UnregisterSystem(released);
}

// --- change collection ---------------------------------------------------------------------------

namespace
{
// Three systems: two for position (a and c), one for rotation (b). Three roots interested in all;
// t0 moves, t1 turns, t2 stays.
class TransformDispatchForms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TransformChangeDispatch& d = GetTransformChangeDispatch();
        m_A = d.RegisterSystem("a", kTransformChangePosition);
        m_B = d.RegisterSystem("b", kTransformChangeRotation);
        m_C = d.RegisterSystem("c", kTransformChangePosition);
        for (int i = 0; i < 3; ++i)
        {
            m_Objects[i] = CreateGameObject("t");
            for (TransformChangeSystemHandle s : {m_A, m_B, m_C})
                d.SetSystemInterested(*T(i), s, true);
        }
    }
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyObjectImmediate(go);
        TransformChangeDispatch& d = GetTransformChangeDispatch();
        d.UnregisterSystem(m_A);
        d.UnregisterSystem(m_B);
        d.UnregisterSystem(m_C);
    }
    Transform* T(int i) { return m_Objects[i]->GetTransformPtr(); }
    UInt64 Bit(TransformChangeSystemHandle s) const { return UInt64(1) << s; }
    void Change()
    {
        GetTransformChangeDispatch().ClearChangesForSystems(Bit(m_A) | Bit(m_B) | Bit(m_C));
        T(0)->SetLocalPosition(T(0)->GetLocalPosition() + Vector3f(1, 0, 0));
        m_Turn += 0.25f;
        T(1)->SetLocalRotation(AxisAngleToQuaternion(Vector3f::kYAxis, m_Turn));
    }
    ChangedMap FromPairs(const dynamic_array<TransformAccess>& pairs, const dynamic_array<UInt64>& bits)
    {
        ChangedMap m;
        for (size_t i = 0; i < pairs.size(); ++i)
            m[pairs[i].hierarchy->mainTransforms[pairs[i].index]] |= bits[i];
        return m;
    }

    TransformChangeSystemHandle m_A = -1, m_B = -1, m_C = -1;
    GameObject* m_Objects[3] = {};
    float m_Turn = 0.0f;
};
} // namespace

TEST_F(TransformDispatchForms, EveryFormReportsAndConsumesOnlyTheRequestedSystems)
{
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    struct Case
    {
        const char* name;
        UInt64 mask;
        // Collects for the mask; the count returned must match what was appended.
        std::function<ChangedMap()> collect;
        bool reports; // false: the form only clears
    };
    const UInt64 ab = Bit(m_A) | Bit(m_B);
    const Case cases[] = {
        {"GetChangedTransforms(Transform*)", Bit(m_A),
         [&]
         {
             dynamic_array<Transform*> out(kMemTempAlloc);
             out.push_back(nullptr); // appends after what is there
             const size_t n = d.GetChangedTransforms(m_A, out);
             EXPECT_EQ(n + 1, out.size());
             ChangedMap m;
             for (size_t i = 1; i < out.size(); ++i)
                 m[out[i]] |= Bit(m_A);
             return m;
         },
         true},
        {"GetChangedTransforms(pairs)", Bit(m_A),
         [&]
         {
             dynamic_array<TransformAccess> out(kMemTempAlloc);
             const size_t n = d.GetChangedTransforms(m_A, out);
             EXPECT_EQ(n, out.size());
             dynamic_array<UInt64> bits(out.size(), Bit(m_A), kMemTempAlloc);
             return FromPairs(out, bits);
         },
         true},
        {"GetChangedTransformsForSystems", ab,
         [&]
         {
             dynamic_array<Transform*> out(kMemTempAlloc);
             dynamic_array<UInt64> bits(kMemTempAlloc);
             const size_t n = d.GetChangedTransformsForSystems(ab, out, bits);
             EXPECT_EQ(n, out.size());
             EXPECT_EQ(bits.size(), out.size());
             ChangedMap m;
             for (size_t i = 0; i < out.size() && i < bits.size(); ++i)
                 m[out[i]] |= bits[i];
             return m;
         },
         true},
        {"TakeChangedTransformsForSystems", ab,
         [&]
         {
             dynamic_array<TransformAccess> out(kMemTempAlloc);
             dynamic_array<UInt64> bits(kMemTempAlloc);
             const size_t n = d.TakeChangedTransformsForSystems(ab, out, bits);
             EXPECT_EQ(n, out.size());
             EXPECT_EQ(bits.size(), out.size());
             return FromPairs(out, bits);
         },
         true},
        {"ClearChangesForSystems", ab,
         [&]
         {
             d.ClearChangesForSystems(ab);
             return ChangedMap();
         },
         false},
        {"ClearSystemChanges", Bit(m_B),
         [&]
         {
             d.ClearSystemChanges(m_B);
             return ChangedMap();
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Change();
        ChangedMap expected;
        if (c.reports)
        {
            if ((c.mask & Bit(m_A)) != 0)
                expected[T(0)] |= Bit(m_A);
            if ((c.mask & Bit(m_B)) != 0)
                expected[T(1)] |= Bit(m_B);
        }
        EXPECT_EQ(c.collect(), expected);
        // Consumed for the mask's systems (in every transform's word, not only in the hierarchy's
        // summary, or a later mark would bring them back), untouched for the others.
        for (int i = 0; i < 3; ++i)
        {
            const TransformAccess a = T(i)->GetTransformAccess();
            EXPECT_EQ(a.hierarchy->changedSystems[a.index] & c.mask, 0u) << i;
        }
        dynamic_array<Transform*> again(kMemTempAlloc);
        dynamic_array<UInt64> bits(kMemTempAlloc);
        EXPECT_EQ(d.GetChangedTransformsForSystems(c.mask, again, bits), 0u);
        const UInt64 rest = (Bit(m_A) | Bit(m_B) | Bit(m_C)) & ~c.mask;
        d.GetChangedTransformsForSystems(rest, again, bits);
        ChangedMap left;
        for (size_t i = 0; i < again.size(); ++i)
            left[again[i]] |= bits[i];
        ChangedMap expectedLeft;
        for (TransformChangeSystemHandle s : {m_A, m_C})
            if ((rest & Bit(s)) != 0)
                expectedLeft[T(0)] |= Bit(s);
        if ((rest & Bit(m_B)) != 0)
            expectedLeft[T(1)] |= Bit(m_B);
        EXPECT_EQ(left, expectedLeft);
    }
}

TEST_F(TransformDispatchForms, QueueChangesForDispatchMakesOffThreadMarksCollectable)
{
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    d.ClearChangesForSystems(Bit(m_A) | Bit(m_B) | Bit(m_C));
    const TransformAccess a = T(2)->GetTransformAccess();
    ASSERT_LT(a.hierarchy->dispatchQueueIndex, 0);
    // A write away from the main thread marks but cannot queue the hierarchy.
    std::thread writer([a] { SetLocalPositionInHierarchy(*a.hierarchy, a.index, Vector3f(9, 9, 9)); });
    writer.join();
    dynamic_array<Transform*> out(kMemTempAlloc);
    EXPECT_EQ(d.GetChangedTransforms(m_A, out), 0u);
    T(2)->QueueChangesForDispatch();
    ASSERT_EQ(d.GetChangedTransforms(m_A, out), 1u);
    EXPECT_EQ(out.back(), T(2));
}

TEST_F(TransformDispatchForms, WorldPoseWriteLeavesOutTheGivenSystemsOnly)
{
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    const UInt64 all = Bit(m_A) | Bit(m_B) | Bit(m_C);
    GameObject* root = CreateGameObject("root");
    GameObject* child = DispatchTest_Child(root, "child");
    Transform* r = root->GetTransformPtr();
    Transform* c = child->GetTransformPtr();
    for (Transform* t : {r, c})
        for (TransformChangeSystemHandle s : {m_A, m_B, m_C})
            d.SetSystemInterested(*t, s, true);
    // A move and a turn of the root: both transforms change position and rotation for every system,
    // the child through its parent.
    const ChangedMap everySystem = {{r, all}, {c, all}};
    float step = 0.0f;
    const UInt64 unmarkedCases[] = {0, Bit(m_A), Bit(m_A) | Bit(m_B), all};
    for (const UInt64 unmarked : unmarkedCases)
    {
        SCOPED_TRACE(unmarked);
        for (const bool pendingBefore : {false, true})
        {
            SCOPED_TRACE(pendingBefore);
            d.ClearChangesForSystems(all);
            if (pendingBefore)
                c->SetLocalPosition(c->GetLocalPosition() + Vector3f(0, 1, 0)); // A and C on the child
            step += 1.0f;
            r->SetPositionAndRotation(Vector3f(step, 2.0f, 0.0f),
                                      AxisAngleToQuaternion(Vector3f::kZAxis, step), unmarked);
            EXPECT_EQ(r->GetPosition(), Vector3f(step, 2.0f, 0.0f));
            const TransformAccess a = r->GetTransformAccess();
            // Nothing to report for anyone: the hierarchy is not even queued.
            if (unmarked == all && !pendingBefore)
            {
                EXPECT_LT(a.hierarchy->dispatchQueueIndex, 0);
            }
            ChangedMap expected;
            for (const auto& entry : everySystem)
                if ((entry.second & ~unmarked) != 0)
                    expected[entry.first] = entry.second & ~unmarked;
            // Marks made before the write stay for the systems it leaves out.
            if (pendingBefore)
                expected[c] |= Bit(m_A) | Bit(m_C);
            dynamic_array<Transform*> out(kMemTempAlloc);
            dynamic_array<UInt64> bits(kMemTempAlloc);
            d.GetChangedTransformsForSystems(all, out, bits);
            ChangedMap seen;
            for (size_t i = 0; i < out.size(); ++i)
                seen[out[i]] |= bits[i];
            EXPECT_EQ(seen, expected);
        }
    }
    DestroyObjectImmediate(root);
}

namespace
{
struct RangeRecorder
{
    std::mutex lock;
    std::vector<Transform*> seen;
    std::vector<size_t> runSizes;
    std::vector<std::thread::id> threads;

    static void Record(void* user, const TransformAccess* changed, size_t count)
    {
        RangeRecorder& r = *static_cast<RangeRecorder*>(user);
        std::lock_guard<std::mutex> guard(r.lock);
        r.runSizes.push_back(count);
        r.threads.push_back(std::this_thread::get_id());
        for (size_t i = 0; i < count; ++i)
            r.seen.push_back(changed[i].hierarchy->mainTransforms[changed[i].index]);
    }
};
} // namespace

TEST(TransformChangeDispatch, PerSystemDispatchSplitsLargeCountsIntoRuns)
{
    const bool ownsQueue = GetJobWorkerCount() == 0;
    if (ownsQueue)
        CreateJobQueue(2);
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    TransformChangeSystemHandle system = d.RegisterSystem("runs", kTransformChangePosition);
    const size_t per = TransformChangeDispatch::kChangedTransformsPerJob;
    struct Case
    {
        size_t count;
        size_t runs;
    };
    const Case cases[] = {{0, 0}, {5, 1}, {per, 1}, {2 * per + 3, 3}};
    GameObject* root = CreateGameObject("root");
    std::vector<Transform*> all;
    for (size_t i = 0; i < 2 * per + 3; ++i)
    {
        GameObject* go = CreateGameObject("t");
        go->GetTransformPtr()->SetParent(root->GetTransformPtr(), false);
        all.push_back(go->GetTransformPtr());
    }
    for (Transform* t : all)
        d.SetSystemInterested(*t, system, true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        d.ClearSystemChanges(system);
        std::vector<Transform*> expected(all.begin(), all.begin() + c.count);
        for (Transform* t : expected)
            t->SetLocalPosition(t->GetLocalPosition() + Vector3f(0, 1, 0));
        RangeRecorder r;
        d.DispatchChangedTransformsForSystem(system, &RangeRecorder::Record, &r);
        // Every changed transform exactly once, in runs no longer than the limit.
        std::sort(expected.begin(), expected.end());
        std::sort(r.seen.begin(), r.seen.end());
        EXPECT_EQ(r.seen, expected);
        EXPECT_EQ(r.runSizes.size(), c.runs);
        for (size_t n : r.runSizes)
            EXPECT_LE(n, per);
        if (c.runs == 1)
        {
            EXPECT_EQ(r.threads[0], std::this_thread::get_id());
        }
        dynamic_array<Transform*> left(kMemTempAlloc);
        EXPECT_EQ(d.GetChangedTransforms(system, left), 0u);
    }
    DestroyObjectImmediate(root);
    d.UnregisterSystem(system);
    if (ownsQueue)
        DestroyJobQueue();
}

TEST(TransformHierarchy, ScaleStateFollowsTheStoredScaleAndCombinesUpTheTree)
{
    struct Case
    {
        Vector3f parent;
        Vector3f child;
        UInt8 childOwn;
        UInt8 world;
    };
    const Case cases[] = {
        {{1, 1, 1}, {1, 1, 1}, 0, 0},       {{1, 1, 1}, {3, 3, 3}, 1, 1},
        {{2, 2, 2}, {1, 2, 1}, 2, 2},       {{1, 1, 1}, {-2, 2, 2}, 1 | 4, 1 | 4},
        {{-1, 1, 1}, {-1, 1, 1}, 1 | 4, 1}, // two odd frames cancel
        {{1, 1, 1}, {-1, -1, 1}, 1, 1},
    };
    GameObject* parent = CreateGameObject("p");
    GameObject* child = DispatchTest_Child(parent, "c");
    for (const Case& c : cases)
    {
        // Written straight into the arrays, as a job would: the state is whatever UpdateScaleState makes.
        const TransformAccess p = parent->GetTransformPtr()->GetTransformAccess();
        const TransformAccess a = child->GetTransformPtr()->GetTransformAccess();
        a.hierarchy->localScales[p.index] = c.parent;
        a.hierarchy->localScales[a.index] = c.child;
        UpdateScaleState(*a.hierarchy, p.index);
        UpdateScaleState(*a.hierarchy, a.index);
        EXPECT_EQ(a.hierarchy->transformTypes[a.index], c.childOwn);
        EXPECT_EQ(GetWorldTransformType(*a.hierarchy, a.index), c.world);
        EXPECT_EQ(ComputeTransformType(*a.hierarchy, a.index), c.world);
    }
    DestroyObjectImmediate(parent);
}
