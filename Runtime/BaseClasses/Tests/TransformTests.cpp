// Transform hierarchy: marking rules, world-space math, re-parenting, siblings and both dispatches.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/Internal/TransformChangeSystems.h"
#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
// Four systems, one per kind, registered for the duration of a test.
struct Systems
{
    TransformChangeSystemHandle pos, rot, scale, any;
    Systems()
    {
        TransformChangeDispatch& d = GetTransformChangeDispatch();
        pos = d.RegisterSystem("pos", kTransformChangePosition);
        rot = d.RegisterSystem("rot", kTransformChangeRotation);
        scale = d.RegisterSystem("scale", kTransformChangeScale);
        any = d.RegisterSystem("any", kTransformChangeAny);
    }
    ~Systems()
    {
        TransformChangeDispatch& d = GetTransformChangeDispatch();
        d.UnregisterSystem(pos);
        d.UnregisterSystem(rot);
        d.UnregisterSystem(scale);
        d.UnregisterSystem(any);
    }
    UInt64 Bits(bool p, bool r, bool s, bool a) const
    {
        return (p ? 1ull << pos : 0) | (r ? 1ull << rot : 0) | (s ? 1ull << scale : 0) |
               (a ? 1ull << any : 0);
    }
    void InterestAll(Transform& t)
    {
        for (TransformChangeSystemHandle h : {pos, rot, scale, any})
            GetTransformChangeDispatch().SetSystemInterested(t, h, true);
    }
};

UInt64 ChangedBits(Transform& t)
{
    TransformAccess a = t.GetTransformAccess();
    return a.hierarchy->changedSystems[a.index];
}

void ClearAll(Systems& s)
{
    for (TransformChangeSystemHandle h : {s.pos, s.rot, s.scale, s.any})
        GetTransformChangeDispatch().ClearSystemChanges(h);
}

GameObject* MakeChild(GameObject* parent, const char* name)
{
    GameObject* go = CreateGameObject(name);
    go->GetTransformPtr()->SetParent(parent != nullptr ? parent->GetTransformPtr() : nullptr, false);
    return go;
}

bool Near(const Vector3f& a, const Vector3f& b, float eps = 1e-4f)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

Quaternionf AxisAngle(float x, float y, float z, float radians)
{
    return AxisAngleToQuaternion(Normalize(Vector3f(x, y, z)), radians);
}
} // namespace

TEST(TransformHierarchy, MarkingFollowsWhatChanged)
{
    struct Case
    {
        const char* name;
        Vector3f p;
        Quaternionf r;
        Vector3f s;
        bool changed;
        UInt64 self;
        UInt64 children;
    };
    Systems sys;
    const Quaternionf turn = AxisAngle(0, 1, 0, 0.5f);
    const Case cases[] = {
        {"same values", Vector3f::kZero, Quaternionf::Identity(), Vector3f::kOne, false, 0, 0},
        {"position", Vector3f(1, 0, 0), Quaternionf::Identity(), Vector3f::kOne, true, sys.Bits(1, 0, 0, 1),
         sys.Bits(1, 0, 0, 0)},
        {"rotation", Vector3f::kZero, turn, Vector3f::kOne, true, sys.Bits(0, 1, 0, 1), sys.Bits(1, 1, 0, 0)},
        {"scale", Vector3f::kZero, Quaternionf::Identity(), Vector3f(2, 2, 2), true, sys.Bits(0, 0, 1, 1),
         sys.Bits(1, 1, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* parent = CreateGameObject("parent");
        GameObject* a = MakeChild(parent, "a");
        GameObject* b = MakeChild(parent, "b");
        for (GameObject* go : {parent, a, b})
            sys.InterestAll(*go->GetTransformPtr());
        ClearAll(sys);
        Transform* t = parent->GetTransformPtr();
        TransformAccess access = t->GetTransformAccess();
        EXPECT_EQ(SetLocalTRSInHierarchy(*access.hierarchy, access.index, c.p, c.r, c.s, 0), c.changed);
        EXPECT_EQ(ChangedBits(*t), c.self);
        EXPECT_EQ(ChangedBits(*a->GetTransformPtr()), c.children);
        EXPECT_EQ(ChangedBits(*b->GetTransformPtr()), c.children);
        EXPECT_EQ(access.hierarchy->transformTypes[access.index],
                  c.s == Vector3f::kOne ? 0 : static_cast<int>(kUniformScaleTransform));
        DestroyObjectImmediate(parent);
    }
}

TEST(TransformHierarchy, ZeroRotationBecomesIdentity)
{
    GameObject* go = CreateGameObject("q");
    go->GetTransformPtr()->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_TRUE(go->GetTransformPtr()->GetLocalRotation() == Quaternionf::Identity());
    go->GetTransformPtr()->SetLocalRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_TRUE(go->GetTransformPtr()->GetLocalRotation() == Quaternionf::Identity());
    DestroyObjectImmediate(go);
}

TEST(Transform, WorldMathAgreesWithMatricesAndInverts)
{
    GameObject* root = CreateGameObject("root");
    GameObject* mid = MakeChild(root, "mid");
    GameObject* leaf = MakeChild(mid, "leaf");
    root->GetTransformPtr()->SetLocalTRS(Vector3f(1, 2, 3), AxisAngle(0, 0, 1, 0.7f), Vector3f(2, -1, 0.5f));
    mid->GetTransformPtr()->SetLocalTRS(Vector3f(-4, 0.5f, 2), AxisAngle(1, 1, 0, -1.1f), Vector3f(1, 3, -2));
    leaf->GetTransformPtr()->SetLocalTRS(Vector3f(0.25f, -1, 7), AxisAngle(0, 1, 0, 2.0f), Vector3f(1, 1, 1));
    Transform* t = leaf->GetTransformPtr();
    const Matrix4x4f m = t->GetLocalToWorldMatrix();
    EXPECT_TRUE(Near(t->GetPosition(), m.MultiplyPoint3(Vector3f::kZero)));
    const Vector3f p(3, -2, 5);
    EXPECT_TRUE(Near(t->TransformPoint(p), m.MultiplyPoint3(p)));
    EXPECT_TRUE(Near(t->InverseTransformPoint(t->TransformPoint(p)), p, 1e-3f));
    EXPECT_TRUE(Near(t->GetWorldToLocalMatrix().MultiplyPoint3(t->TransformPoint(p)), p, 1e-3f));
    // Setting the world position lands there.
    t->SetPosition(Vector3f(10, 20, 30));
    EXPECT_TRUE(Near(t->GetPosition(), Vector3f(10, 20, 30), 1e-3f));
    // Directions ignore scale and invert with DirectionToLocal.
    const Vector3f d(0, 0, 1);
    EXPECT_NEAR(Magnitude(t->TransformDirection(d)), 1.0f, 1e-5f);
    EXPECT_TRUE(Near(t->DirectionToLocal(t->TransformDirection(d)), d));
    // A zero scale axis in a parent gives 0 in the inverse, not infinity.
    mid->GetTransformPtr()->SetLocalScale(Vector3f(1, 0, 1));
    const Vector3f local = t->InverseTransformPoint(Vector3f(1, 1, 1));
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z));
    DestroyObjectImmediate(root);
}

TEST(Transform, WorldTransformTypeCombinesAlongTheChain)
{
    struct Case
    {
        Vector3f parent;
        Vector3f child;
        int expected;
    };
    const Case cases[] = {
        {{1, 1, 1}, {1, 1, 1}, 0},        {{2, 2, 2}, {1, 1, 1}, 1},
        {{2, 2, 2}, {1, 3, 1}, 2},      // non-uniform wins over uniform
        {{-1, 1, 1}, {1, 1, 1}, 1 | 4}, // one negative axis: odd
        {{-1, 1, 1}, {1, -1, 1}, 1},    // two negatives cancel
        {{-1, -1, -1}, {2, 1, 1}, 2 | 4},
    };
    for (const Case& c : cases)
    {
        GameObject* parent = CreateGameObject("p");
        GameObject* child = MakeChild(parent, "c");
        parent->GetTransformPtr()->SetLocalScale(c.parent);
        child->GetTransformPtr()->SetLocalScale(c.child);
        EXPECT_EQ(child->GetTransformPtr()->GetTransformType(), c.expected);
        DestroyObjectImmediate(parent);
    }
}

TEST(Transform, ReparentKeepsWorldPoseAndRefusesCycles)
{
    GameObject* a = CreateGameObject("a");
    GameObject* b = MakeChild(a, "b");
    GameObject* c = MakeChild(b, "c");
    GameObject* other = CreateGameObject("other");
    a->GetTransformPtr()->SetLocalTRS(Vector3f(1, 2, 3), AxisAngle(0, 1, 0, 0.3f), Vector3f(2, 2, 2));
    b->GetTransformPtr()->SetLocalTRS(Vector3f(0, 1, 0), AxisAngle(1, 0, 0, 0.4f), Vector3f(1, 1, 1));
    other->GetTransformPtr()->SetLocalTRS(Vector3f(-5, 0, 0), AxisAngle(0, 0, 1, 1.0f),
                                          Vector3f(0.5f, 0.5f, 0.5f));
    Transform* tb = b->GetTransformPtr();
    const Vector3f worldB = tb->GetPosition();
    const Vector3f worldC = c->GetTransformPtr()->GetPosition();
    ASSERT_TRUE(tb->SetParent(other->GetTransformPtr(), true));
    EXPECT_TRUE(Near(tb->GetPosition(), worldB, 1e-3f));
    EXPECT_TRUE(Near(c->GetTransformPtr()->GetPosition(), worldC, 1e-3f));
    EXPECT_EQ(tb->GetParent(), other->GetTransformPtr());
    EXPECT_EQ(a->GetTransformPtr()->GetChildrenCount(), 0);
    EXPECT_EQ(other->GetTransformPtr()->GetTransformAccess().hierarchy->count, 3u);
    EXPECT_EQ(a->GetTransformPtr()->GetTransformAccess().hierarchy->count, 1u);

    // Cycles: onto itself or below itself; the scene stays as it was.
    struct Case
    {
        Transform* moved;
        Transform* target;
    };
    const Case cases[] = {
        {tb, tb}, {tb, c->GetTransformPtr()}, {other->GetTransformPtr(), c->GetTransformPtr()}};
    for (const Case& k : cases)
    {
        const Transform* parentBefore = k.moved->GetParent();
        const Vector3f posBefore = k.moved->GetPosition();
        ScopedLogCapture capture;
        EXPECT_FALSE(k.moved->SetParent(k.target));
        EXPECT_TRUE(capture.Contains("the new parent is the transform itself or one of its children"));
        EXPECT_EQ(k.moved->GetParent(), parentBefore);
        EXPECT_TRUE(Near(k.moved->GetPosition(), posBefore));
    }
    EXPECT_EQ(other->GetTransformPtr()->GetTransformAccess().hierarchy->count, 3u);
    DestroyObjectImmediate(a);
    DestroyObjectImmediate(other);
}

TEST(Transform, SiblingsChildrenAndPaths)
{
    GameObject* root = CreateGameObject("root");
    GameObject* a = MakeChild(root, "a");
    GameObject* b = MakeChild(root, "b");
    GameObject* c = MakeChild(root, "c");
    GameObject* deep = MakeChild(b, "deep");
    Transform* r = root->GetTransformPtr();
    c->GetTransformPtr()->SetAsFirstSibling();
    EXPECT_EQ(r->GetChild(0), c->GetTransformPtr());
    c->GetTransformPtr()->SetSiblingIndex(99);
    EXPECT_EQ(r->GetChild(2), c->GetTransformPtr());
    a->GetTransformPtr()->SetAsLastSibling();
    EXPECT_EQ(r->GetChild(0), b->GetTransformPtr());
    EXPECT_EQ(a->GetTransformPtr()->GetSiblingIndex(), 2);
    // The hierarchy's depth-first layout follows the new child order.
    const TransformAccess access = deep->GetTransformPtr()->GetTransformAccess();
    EXPECT_EQ(access.index, 2u); // root, b, deep, c, a
    {
        ScopedLogCapture capture;
        EXPECT_EQ(r->GetChild(3), nullptr);
        EXPECT_TRUE(capture.Contains("Transform child out of bounds"));
    }
    EXPECT_EQ(r->FindRelativeTransformWithPath("b/deep"), deep->GetTransformPtr());
    EXPECT_EQ(deep->GetTransformPtr()->FindRelativeTransformWithPath("../../c"), c->GetTransformPtr());
    EXPECT_EQ(deep->GetTransformPtr()->FindRelativeTransformWithPath("/a"), a->GetTransformPtr());
    EXPECT_EQ(r->FindRelativeTransformWithPath("b/missing"), nullptr);
    EXPECT_EQ(r->FindRelativeTransformWithPath(".."), nullptr);
    EXPECT_TRUE(deep->GetTransformPtr()->IsChildOf(*r));
    EXPECT_TRUE(r->IsChildOf(*r));
    EXPECT_FALSE(r->IsChildOf(*deep->GetTransformPtr()));
    EXPECT_EQ(deep->GetTransformPtr()->GetDepth(), 2);
    DestroyObjectImmediate(root);
}

TEST(TransformChangeDispatch, SlotsAreLimitedAndReusedClean)
{
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    // Fill every free slot. The module may hold one itself (rect transforms register on first use),
    // so at least 63 and at most 64 registrations succeed, each with a distinct slot.
    std::vector<TransformChangeSystemHandle> handles;
    UInt64 seen = 0;
    for (;;)
    {
        ScopedLogCapture capture;
        const TransformChangeSystemHandle h = d.RegisterSystem("s", kTransformChangePosition);
        if (h < 0)
        {
            EXPECT_TRUE(capture.Contains("Only up to 64 systems are supported in TransformChangeDispatch"));
            break;
        }
        EXPECT_LT(h, 64);
        EXPECT_EQ(seen & (1ull << h), 0u);
        seen |= 1ull << h;
        handles.push_back(h);
        if (handles.size() > 64)
            break;
    }
    EXPECT_GE(handles.size(), 63u);
    EXPECT_LE(handles.size(), 64u);
    GameObject* go = CreateGameObject("slot");
    TransformChangeSystemHandle reused = handles[10];
    d.SetSystemInterested(*go->GetTransformPtr(), reused, true);
    d.UnregisterSystem(handles[10]);
    EXPECT_EQ(handles[10], -1);
    handles[10] = d.RegisterSystem("again", kTransformChangePosition);
    EXPECT_EQ(handles[10], reused);
    // The new owner of the slot inherits no interest from the old one.
    go->GetTransformPtr()->SetLocalPosition(Vector3f(1, 0, 0));
    dynamic_array<Transform*> changed;
    EXPECT_EQ(d.GetChangedTransforms(handles[10], changed), 0u);
    for (TransformChangeSystemHandle& h : handles)
        d.UnregisterSystem(h);
    DestroyObjectImmediate(go);
}

TEST(TransformChangeDispatch, CollectingConsumesAndReportsOnlyInterestedTransforms)
{
    Systems sys;
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    const dynamic_array<TransformHierarchy*>& queue = GetTransformChangeSystems().queue;
    GameObject* watched = CreateGameObject("watched");
    GameObject* child = MakeChild(watched, "child");
    GameObject* ignored = CreateGameObject("ignored");
    d.SetSystemInterested(*watched->GetTransformPtr(), sys.pos, true);
    d.SetSystemInterested(*child->GetTransformPtr(), sys.pos, true);
    ClearAll(sys);
    EXPECT_EQ(queue.size(), 0u);
    watched->GetTransformPtr()->SetLocalPosition(Vector3f(1, 0, 0));
    watched->GetTransformPtr()->SetLocalPosition(Vector3f(2, 0, 0));
    ignored->GetTransformPtr()->SetLocalPosition(Vector3f(3, 0, 0));
    EXPECT_EQ(queue.size(), 1u); // queued once, and only with interested changes
    dynamic_array<Transform*> changed;
    EXPECT_EQ(d.GetChangedTransforms(sys.pos, changed), 2u);
    EXPECT_EQ(changed[0], watched->GetTransformPtr());
    EXPECT_EQ(changed[1], child->GetTransformPtr());
    changed.clear();
    EXPECT_EQ(d.GetChangedTransforms(sys.pos, changed), 0u);
    EXPECT_EQ(d.GetChangedTransforms(sys.rot, changed), 0u);
    EXPECT_EQ(queue.size(), 0u);
    DestroyObjectImmediate(watched);
    DestroyObjectImmediate(ignored);
}

TEST(TransformChangeDispatch, ReparentingAndDestroyingDuringDispatchIsSafe)
{
    Systems sys;
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    std::vector<GameObject*> gos;
    GameObject* newParent = CreateGameObject("newParent");
    for (int i = 0; i < 6; ++i)
    {
        gos.push_back(CreateGameObject("g"));
        d.SetSystemInterested(*gos.back()->GetTransformPtr(), sys.pos, true);
        gos.back()->GetTransformPtr()->SetLocalPosition(Vector3f(float(i + 1), 0, 0));
    }
    struct Context
    {
        std::vector<SInt32> seen;
        std::vector<GameObject*>* gos;
        GameObject* newParent;
        bool acted = false;
    } ctx{{}, &gos, newParent};
    // The first callback moves every other transform under a new parent (rebuilding their
    // hierarchies) and destroys one.
    d.DispatchChangedTransforms(
        1ull << sys.pos,
        [](void* user, Transform& t, UInt64)
        {
            Context& c = *static_cast<Context*>(user);
            c.seen.push_back(t.GetInstanceID());
            if (c.acted)
                return;
            c.acted = true;
            for (GameObject* g : *c.gos)
                if (g->GetTransformPtr() != &t && g != (*c.gos)[3])
                    g->GetTransformPtr()->SetParent(c.newParent->GetTransformPtr());
            DestroyObjectImmediate((*c.gos)[3]);
        },
        &ctx);
    EXPECT_EQ(ctx.seen.size(), 5u); // six changed, one destroyed before its turn
    std::sort(ctx.seen.begin(), ctx.seen.end());
    EXPECT_EQ(std::adjacent_find(ctx.seen.begin(), ctx.seen.end()), ctx.seen.end());
    std::vector<SInt32> ids;
    for (GameObject* g : gos)
        if (g != gos[3])
            ids.push_back(g->GetInstanceID());
    DestroyObjectImmediate(newParent);
    for (SInt32 id : ids)
        DestroyObjectImmediate(Object::IDToPointer(id));
}

namespace
{
std::vector<std::pair<int, Transform*>>& HierarchyEvents()
{
    static std::vector<std::pair<int, Transform*>> s_events;
    return s_events;
}
template <int Kind>
void RecordHierarchyEvent(const TransformAccess* accesses, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i)
        HierarchyEvents().push_back({Kind, accesses[i].hierarchy->mainTransforms[accesses[i].index]});
}
} // namespace

TEST(TransformHierarchyChangeDispatch, ReportsParentAndChildrenChangesToMarkedTransforms)
{
    TransformHierarchyChangeDispatch& hd = GetTransformHierarchyChangeDispatch();
    GameObject* oldParent = CreateGameObject("old");
    GameObject* moved = MakeChild(oldParent, "moved");
    GameObject* newParent = CreateGameObject("new");
    AddComponent(*moved, TestComponent::GetTypeStatic());
    AddComponent(*newParent, DerivedTestComponent::GetTypeStatic());
    auto parentHandle = hd.RegisterSystemForType("parent", TestComponent::GetTypeStatic(),
                                                 kHierarchyParentChanged, &RecordHierarchyEvent<4>);
    auto childrenHandle = hd.RegisterSystem("children", kHierarchyChildrenChanged, &RecordHierarchyEvent<2>);
    hd.SetSystemInterested(oldParent->GetTransformPtr()->GetTransformAccess(), childrenHandle, true);
    hd.SetSystemInterested(newParent->GetTransformPtr()->GetTransformAccess(), childrenHandle, true);
    HierarchyEvents().clear();
    moved->GetTransformPtr()->SetParent(newParent->GetTransformPtr());
    const std::vector<std::pair<int, Transform*>> expected = {
        {4, moved->GetTransformPtr()}, {2, oldParent->GetTransformPtr()}, {2, newParent->GetTransformPtr()}};
    EXPECT_EQ(HierarchyEvents(), expected);
    // Only transforms of game objects with the class (or a subclass) were marked.
    EXPECT_NE(newParent->GetTransformPtr()->GetTransformAccess().hierarchy->hierarchyInterest[0] &
                  (1u << parentHandle),
              0u);
    EXPECT_EQ(oldParent->GetTransformPtr()->GetTransformAccess().hierarchy->hierarchyInterest[0] &
                  (1u << parentHandle),
              0u);
    hd.UnregisterSystem(parentHandle);
    hd.UnregisterSystem(childrenHandle);
    EXPECT_EQ(parentHandle, -1);

    std::vector<TransformHierarchyChangeDispatch::Handle> handles;
    for (int i = 0; i < 31; ++i)
        handles.push_back(hd.RegisterSystem("s", kHierarchyParentChanged, &RecordHierarchyEvent<0>));
    {
        ScopedLogCapture capture;
        EXPECT_EQ(hd.RegisterSystem("full", kHierarchyParentChanged, &RecordHierarchyEvent<0>), -1);
        EXPECT_TRUE(capture.Contains("TransformHierarchyChangeDispatch only supports up to 31 systems"));
    }
    for (auto& h : handles)
        hd.UnregisterSystem(h);
    DestroyObjectImmediate(oldParent);
    DestroyObjectImmediate(newParent);
}

EngineMessage kHierarchyWalkMessage("OnTestHierarchyWalk", kMessageOptionNone);

TEST(Transform, DestroyingDuringAHierarchyWalkSkipsNoLiveObject)
{
    // root -> a -> a1, root -> b, root -> c; a's receiver destroys b (a later sibling) and a1 (its child).
    GameObject* root = CreateGameObject("root");
    GameObject* a = MakeChild(root, "a");
    GameObject* a1 = MakeChild(a, "a1");
    GameObject* b = MakeChild(root, "b");
    GameObject* c = MakeChild(root, "c");
    for (GameObject* go : {root, a, a1, b, c})
        AddComponent(*go, TestComponent::GetTypeStatic());
    static SInt32 s_trigger, s_victims[2];
    s_trigger = a->GetInstanceID();
    s_victims[0] = b->GetInstanceID();
    s_victims[1] = a1->GetInstanceID();
    static std::vector<std::string>* s_names;
    std::vector<std::string> names;
    s_names = &names;
    GetMessageHandlerTable().RegisterHandler(
        TestComponent::GetTypeStatic(), kHierarchyWalkMessage,
        [](void* receiver, const EngineMessage&, MessageData&)
        {
            GameObject* go = static_cast<Kovra::Component*>(receiver)->GetGameObjectPtr();
            s_names->push_back(go->GetName());
            if (go->GetInstanceID() == s_trigger)
                for (SInt32 id : s_victims)
                    DestroyObjectImmediate(Object::IDToPointer(id));
        });
    MessageData none;
    root->GetTransformPtr()->SendMessageToHierarchy(kHierarchyWalkMessage, none);
    EXPECT_EQ(names, std::vector<std::string>({"root", "a", "c"}));
    EXPECT_EQ(root->GetTransformPtr()->GetChildrenCount(), 2);
    EXPECT_EQ(root->GetTransformPtr()->GetTransformAccess().hierarchy->count, 3u); // root, a, c
    DestroyObjectImmediate(root);
}

TEST(Activation, AwakeThatDestroysALaterGameObjectDuringActivation)
{
    GameObject* root = CreateGameObject("root");
    GameObject* first = MakeChild(root, "first");
    GameObject* second = MakeChild(root, "second");
    root->SetActive(false);
    TestBehaviour* killer = static_cast<TestBehaviour*>(AddComponent(*first, TestBehaviour::GetTypeStatic()));
    TestBehaviour* victim =
        static_cast<TestBehaviour*>(AddComponent(*second, TestBehaviour::GetTypeStatic()));
    static SInt32 s_victimGO;
    s_victimGO = second->GetInstanceID();
    killer->onAdd = [](TestBehaviour&) { DestroyObjectImmediate(Object::IDToPointer(s_victimGO)); };
    const SInt32 victimID = victim->GetInstanceID();
    root->SetActive(true);
    EXPECT_EQ(killer->addCount, 1);
    EXPECT_EQ(Object::IDToPointer(victimID), nullptr);
    EXPECT_EQ(root->GetTransformPtr()->GetChildrenCount(), 1);
    DestroyObjectImmediate(root);
}
