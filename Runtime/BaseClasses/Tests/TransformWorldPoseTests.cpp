// World poses: the per-transform cache against a fresh matrix product after random edits, and the
// world-pose writers (keeping the world pose through re-parenting, the inverse conversions).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
// Fixed LCG so a failure reproduces.
struct WorldPoseTestRandom
{
    UInt32 state = 987654321u;
    UInt32 Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * float(Next() % 10001) / 10000.0f; }
    Quaternionf Rotation()
    {
        return NormalizeSafe(Quaternionf(Range(-1, 1), Range(-1, 1), Range(-1, 1), Range(-1, 1)));
    }
    Vector3f Scale()
    {
        // Mostly positive, sometimes a mirrored axis, never near zero (the reference inverts nothing,
        // but world-pose-keeping re-parents divide by parent scales).
        auto axis = [this]()
        {
            const float v = Range(0.5f, 2.0f);
            return Next() % 8 == 0 ? -v : v;
        };
        return Vector3f(axis(), axis(), axis());
    }
};

// The world matrix recomputed from the local poses through the Transform objects, independent of the
// hierarchy arrays' parent indices and of the cache.
Matrix4x4f ReferenceLocalToWorld(const Transform* t)
{
    Matrix4x4f m;
    m.SetTRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
    for (const Transform* p = t->GetParent(); p != nullptr; p = p->GetParent())
    {
        Matrix4x4f pm;
        pm.SetTRS(p->GetLocalPosition(), p->GetLocalRotation(), p->GetLocalScale());
        m = pm * m;
    }
    return m;
}

// World rotation: each parent applies its rotation to the child's, seen through the parent's mirror
// (a parent scale with s.y * s.z < 0 negates x, s.x * s.z < 0 negates y, s.x * s.y < 0 negates z).
Quaternionf ReferenceRotation(const Transform* t)
{
    Quaternionf q = t->GetLocalRotation();
    for (const Transform* p = t->GetParent(); p != nullptr; p = p->GetParent())
    {
        const Vector3f s = p->GetLocalScale();
        const Quaternionf seen(s.y * s.z < 0 ? -q.x : q.x, s.x * s.z < 0 ? -q.y : q.y,
                               s.x * s.y < 0 ? -q.z : q.z, q.w);
        q = p->GetLocalRotation() * seen;
    }
    return q;
}

Vector3f ReferenceLossyScale(const Transform* t)
{
    Vector3f s = t->GetLocalScale();
    for (const Transform* p = t->GetParent(); p != nullptr; p = p->GetParent())
        s = Scale(s, p->GetLocalScale());
    return s;
}

bool NearRelative(const Vector3f& a, const Vector3f& b, float relative = 1e-4f)
{
    const float scale = 1.0f + Magnitude(b);
    return Magnitude(a - b) <= relative * scale;
}

bool SameRotation(const Quaternionf& a, const Quaternionf& b, float eps = 1e-4f)
{
    return std::fabs(std::fabs(Dot(a, b)) - 1.0f) < eps;
}

Quaternionf AxisAngleN(float x, float y, float z, float radians)
{
    return AxisAngleToQuaternion(Normalize(Vector3f(x, y, z)), radians);
}
} // namespace

TEST(TransformWorldPoseCache, CachedReadsEqualRecomputedPosesAfterRandomEditsAndReparenting)
{
    WorldPoseTestRandom rng;
    std::vector<GameObject*> gos;
    std::vector<Transform*> ts;
    for (int i = 0; i < 40; ++i)
    {
        gos.push_back(CreateGameObject("n"));
        ts.push_back(gos.back()->GetTransformPtr());
        if (i > 0 && i % 5 != 0) // a few separate trees
            ts.back()->SetParent(ts[rng.Next() % i], false);
    }
    for (int step = 0; step < 600; ++step)
    {
        Transform* t = ts[rng.Next() % ts.size()];
        switch (rng.Next() % 6)
        {
        case 0:
            t->SetLocalTRS(Vector3f(rng.Range(-5, 5), rng.Range(-5, 5), rng.Range(-5, 5)), rng.Rotation(),
                           rng.Scale());
            break;
        case 1:
            t->SetLocalPosition(Vector3f(rng.Range(-5, 5), 0, rng.Range(-5, 5)));
            break;
        case 2:
            t->SetPosition(Vector3f(rng.Range(-5, 5), rng.Range(-5, 5), 1));
            break;
        case 3:
        {
            Transform* target = rng.Next() % 6 == 0 ? nullptr : ts[rng.Next() % ts.size()];
            if (target == nullptr || !target->IsChildOf(*t))
            {
                EXPECT_TRUE(t->SetParent(target, rng.Next() % 2 == 0));
            }
            break;
        }
        case 4:
            t->SetSiblingIndex(static_cast<int>(rng.Next() % 4));
            break;
        default:
            break; // read only
        }
        // Read a random subset so that edits meet a partly clean cache, the case the invariant guards.
        for (int r = 0; r < 8; ++r)
        {
            const Transform* q = ts[rng.Next() % ts.size()];
            SCOPED_TRACE(step);
            const Matrix4x4f ref = ReferenceLocalToWorld(q);
            ASSERT_TRUE(NearRelative(q->GetPosition(), ref.GetPosition()));
            const Vector3f p(1.5f, -2.0f, 0.25f);
            ASSERT_TRUE(NearRelative(q->TransformPoint(p), ref.MultiplyPoint3(p)));
            ASSERT_TRUE(NearRelative(q->TransformVector(p), ref.MultiplyVector3(p)));
            ASSERT_TRUE(SameRotation(q->GetRotation(), ReferenceRotation(q)));
            ASSERT_TRUE(NearRelative(q->GetLossyScale(), ReferenceLossyScale(q)));
            ASSERT_TRUE(Matrix4x4f::CompareApproximately(q->GetLocalToWorldMatrix(), ref, 1e-3f));
        }
    }
    // Finally every transform, with a whole-hierarchy refresh in between for half of them.
    for (size_t i = 0; i < ts.size(); ++i)
    {
        if (i % 2 == 0)
            RefreshWorldPoseCache(*ts[i]->GetTransformAccess().hierarchy);
        EXPECT_TRUE(NearRelative(ts[i]->GetPosition(), ReferenceLocalToWorld(ts[i]).GetPosition()));
    }
    std::vector<GameObject*> roots;
    for (Transform* t : ts)
        if (t->GetParent() == nullptr)
            roots.push_back(t->GetGameObjectPtr());
    for (GameObject* root : roots)
        DestroyObjectImmediate(root);
}

namespace
{
// The cache bookkeeping of one hierarchy, per world-pose part: the clean count matches the stale bits,
// and a transform whose part is stale has it stale in every child.
void ExpectWorldPoseCacheBookkeeping(const TransformHierarchy& h)
{
    for (int part = 0; part < kTransformWorldPartCount; ++part)
    {
        SCOPED_TRACE(part);
        const UInt8 bit = static_cast<UInt8>(1u << part);
        UInt32 clean = 0;
        for (UInt32 i = 0; i < h.count; ++i)
        {
            clean += (h.worldPoseDirty[i] & bit) == 0 ? 1u : 0u;
            const SInt32 parent = h.parentIndices[i];
            if (parent >= 0 && (h.worldPoseDirty[parent] & bit) != 0)
            {
                EXPECT_NE(h.worldPoseDirty[i] & bit, 0) << "transform " << i << " clean under a stale parent";
            }
        }
        EXPECT_EQ(h.cleanWorldPoses[part], clean);
    }
}
} // namespace

// Positions and rotations are cached separately: readers of only one of them leave the other stale,
// and edits then meet transforms with one part clean and the other stale.
TEST(TransformWorldPoseCache, PositionAndRotationReadsAloneStayConsistent)
{
    WorldPoseTestRandom rng;
    std::vector<GameObject*> gos;
    std::vector<Transform*> ts;
    for (int i = 0; i < 30; ++i)
    {
        gos.push_back(CreateGameObject("n"));
        ts.push_back(gos.back()->GetTransformPtr());
        if (i > 0 && i % 10 != 0)
            ts.back()->SetParent(ts[rng.Next() % i], false);
        ts.back()->SetLocalTRS(Vector3f(rng.Range(-3, 3), rng.Range(-3, 3), 0), rng.Rotation(), rng.Scale());
    }
    for (int step = 0; step < 400; ++step)
    {
        SCOPED_TRACE(step);
        Transform* t = ts[rng.Next() % ts.size()];
        switch (rng.Next() % 4)
        {
        case 0:
            t->SetLocalRotation(rng.Rotation());
            break;
        case 1:
            t->SetLocalScale(rng.Scale());
            break;
        case 2:
            t->SetLocalPosition(Vector3f(rng.Range(-5, 5), 0, rng.Range(-5, 5)));
            break;
        default:
            break; // read only
        }
        const bool positions = rng.Next() % 2 == 0;
        for (int r = 0; r < 6; ++r)
        {
            const Transform* q = ts[rng.Next() % ts.size()];
            if (positions)
            {
                ASSERT_TRUE(NearRelative(q->GetPosition(), ReferenceLocalToWorld(q).GetPosition()));
            }
            else
            {
                ASSERT_TRUE(SameRotation(q->GetRotation(), ReferenceRotation(q)));
                ASSERT_TRUE(NearRelative(q->GetLossyScale(), ReferenceLossyScale(q)));
            }
        }
        for (int k = 0; k < 3; ++k)
            ExpectWorldPoseCacheBookkeeping(*ts[k * 10]->GetTransformAccess().hierarchy);
    }
    for (int k = 0; k < 3; ++k)
        DestroyObjectImmediate(gos[k * 10]);
}

TEST(TransformWorldPoseCache, DeepChainBeyondTheReadBufferResolves)
{
    // 300 levels: a read of the leaf walks more stale ancestors than the read path buffers at once.
    std::vector<Transform*> chain;
    GameObject* root = CreateGameObject("root");
    chain.push_back(root->GetTransformPtr());
    for (int i = 1; i < 300; ++i)
    {
        GameObject* go = CreateGameObject("c");
        go->GetTransformPtr()->SetParent(chain.back(), false);
        go->GetTransformPtr()->SetLocalTRS(Vector3f(0.1f, 0, 0), AxisAngleN(0, 0, 1, 0.01f), Vector3f::kOne);
        chain.push_back(go->GetTransformPtr());
    }
    for (float x : {0.0f, 3.0f})
    {
        chain[0]->SetLocalPosition(Vector3f(x, 0, 0));
        EXPECT_TRUE(NearRelative(chain.back()->GetPosition(),
                                 ReferenceLocalToWorld(chain.back()).GetPosition(), 1e-3f));
        EXPECT_TRUE(
            NearRelative(chain[150]->GetPosition(), ReferenceLocalToWorld(chain[150]).GetPosition(), 1e-3f));
    }
    DestroyObjectImmediate(root);
}

TEST(TransformWorldPose, InverseConversionsRemoveEachFrameFromTheRoot)
{
    GameObject* root = CreateGameObject("root");
    Transform* t = root->GetTransformPtr();
    t->SetLocalTRS(Vector3f(1, 2, 3), Quaternionf::Identity(), Vector3f(2, 2, 2));
    const TransformAccess access = t->GetTransformAccess();
    EXPECT_TRUE(
        NearRelative(InverseTransformPointInHierarchy(*access.hierarchy, access.index, Vector3f(3, 2, 3)),
                     Vector3f(1, 0, 0)));

    // Rotation mirror flips follow the signs of the scale products only.
    struct Case
    {
        Vector3f scale;
        Quaternionf expected;
    };
    const Quaternionf r(0.1f, 0.2f, 0.3f, 0.9f);
    const Case cases[] = {
        {{-1, 1, 1}, Quaternionf(0.1f, -0.2f, -0.3f, 0.9f)},
        {{1, -3, 1}, Quaternionf(-0.1f, 0.2f, -0.3f, 0.9f)},
        {{-1, -1, 1}, Quaternionf(-0.1f, -0.2f, 0.3f, 0.9f)},
        {{-2, -2, -2}, r},
        {{0, 1, 1}, r}, // a zero axis is not negative
    };
    for (const Case& c : cases)
    {
        t->SetLocalTRS(Vector3f::kZero, Quaternionf::Identity(), c.scale);
        Quaternionf q = r;
        InverseTransformRotationInHierarchy(t->GetTransformAccess(), q);
        EXPECT_TRUE(q == c.expected) << c.scale.x << "," << c.scale.y << "," << c.scale.z;
    }
    // A zero scale axis gives 0 in that component, not an infinity.
    t->SetLocalTRS(Vector3f::kZero, Quaternionf::Identity(), Vector3f(0, 1, 1));
    Vector3f p(5, 5, 5);
    Quaternionf q = Quaternionf::Identity();
    InverseTransformPositionAndRotationInHierarchy(t->GetTransformAccess(), p, q);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 5.0f);
    DestroyObjectImmediate(root);
}

TEST(TransformWorldPose, RootWithIdentityScaleMatrixKeepsUnitScale)
{
    GameObject* go = CreateGameObject("g");
    Transform* t = go->GetTransformPtr();
    const Vector4f identity[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    EXPECT_TRUE(SetWorldPoseInHierarchy(t->GetTransformAccess(), Vector3f(1, 2, 3), AxisAngleN(1, 2, 3, 0.8f),
                                        identity));
    const Vector3f s = t->GetLocalScale();
    EXPECT_NEAR(s.x, 1.0f, 1e-5f);
    EXPECT_NEAR(s.y, 1.0f, 1e-5f);
    EXPECT_NEAR(s.z, 1.0f, 1e-5f);
    EXPECT_TRUE(NearRelative(t->GetPosition(), Vector3f(1, 2, 3)));
    DestroyObjectImmediate(go);
}

TEST(TransformWorldPose, WorldPoseWriteMarksPerComponent)
{
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    TransformChangeSystemHandle handles[4] = {
        d.RegisterSystem("p", kTransformChangePosition), d.RegisterSystem("r", kTransformChangeRotation),
        d.RegisterSystem("s", kTransformChangeScale), d.RegisterSystem("a", kTransformChangeAny)};
    auto bits = [&](bool p, bool r, bool s, bool a)
    {
        return (p ? 1ull << handles[0] : 0) | (r ? 1ull << handles[1] : 0) | (s ? 1ull << handles[2] : 0) |
               (a ? 1ull << handles[3] : 0);
    };
    struct Case
    {
        const char* name;
        Vector3f p;
        Quaternionf r;
        float scale;
        bool changed;
        UInt64 self;
        UInt64 child;
    };
    const Quaternionf turn = AxisAngleN(0, 1, 0, 0.5f);
    const Case cases[] = {
        {"same pose", Vector3f::kZero, Quaternionf::Identity(), 1.0f, false, 0, 0},
        {"position", Vector3f(1, 0, 0), Quaternionf::Identity(), 1.0f, true, bits(1, 0, 0, 1),
         bits(1, 0, 0, 0)},
        {"rotation", Vector3f::kZero, turn, 1.0f, true, bits(0, 1, 0, 1), bits(1, 1, 0, 0)},
        {"scale", Vector3f::kZero, Quaternionf::Identity(), 2.0f, true, bits(0, 0, 1, 1), bits(1, 1, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* root = CreateGameObject("root");
        GameObject* child = CreateGameObject("child");
        child->GetTransformPtr()->SetParent(root->GetTransformPtr(), false);
        for (TransformChangeSystemHandle h : handles)
        {
            d.SetSystemInterested(*root->GetTransformPtr(), h, true);
            d.SetSystemInterested(*child->GetTransformPtr(), h, true);
            d.ClearSystemChanges(h);
        }
        const Vector4f m[3] = {{c.scale, 0, 0, 0}, {0, c.scale, 0, 0}, {0, 0, c.scale, 0}};
        const TransformAccess a = root->GetTransformPtr()->GetTransformAccess();
        EXPECT_EQ(SetWorldPoseInHierarchy(a, c.p, c.r, m), c.changed);
        EXPECT_EQ(a.hierarchy->changedSystems[a.index], c.self);
        const TransformAccess ca = child->GetTransformPtr()->GetTransformAccess();
        EXPECT_EQ(ca.hierarchy->changedSystems[ca.index], c.child);
        DestroyObjectImmediate(root);
    }
    for (TransformChangeSystemHandle& h : handles)
        d.UnregisterSystem(h);
}

TEST(TransformWorldPose, ReparentKeepsTheWholeWorldMatrixUnderMirroredParents)
{
    // New parents whose frames a rotated, scaled child can be expressed in exactly (uniform magnitude,
    // any signs), so the world matrix must survive the move, not only the position.
    struct Case
    {
        const char* name;
        Vector3f scale;
        Quaternionf rotation;
    };
    const Case cases[] = {
        {"plain", {1, 1, 1}, Quaternionf::Identity()},
        {"rotated uniform", {2, 2, 2}, AxisAngleN(1, 0, 1, 0.9f)},
        {"one mirror", {-1, 1, 1}, Quaternionf::Identity()},
        {"one mirror rotated", {-2, 2, 2}, AxisAngleN(0, 1, 1, 1.3f)},
        {"two mirrors rotated", {-1, -1, 1}, AxisAngleN(1, 1, 0, -0.4f)},
        {"three mirrors", {-1, -1, -1}, AxisAngleN(0, 0, 1, 2.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* oldParent = CreateGameObject("old");
        GameObject* newParent = CreateGameObject("new");
        GameObject* moved = CreateGameObject("moved");
        Transform* t = moved->GetTransformPtr();
        t->SetParent(oldParent->GetTransformPtr(), false);
        oldParent->GetTransformPtr()->SetLocalTRS(Vector3f(1, -2, 0.5f), AxisAngleN(0, 1, 0, 0.3f),
                                                  Vector3f(1, -1, 1));
        newParent->GetTransformPtr()->SetLocalTRS(Vector3f(4, 0, -1), c.rotation, c.scale);
        t->SetLocalTRS(Vector3f(0.5f, 1, 2), AxisAngleN(1, 0, 0, 0.7f), Vector3f(1, 2, 3));
        const Matrix4x4f before = t->GetLocalToWorldMatrix();
        const Quaternionf rotationBefore = t->GetRotation();
        ASSERT_TRUE(t->SetParent(newParent->GetTransformPtr(), true));
        EXPECT_TRUE(Matrix4x4f::CompareApproximately(t->GetLocalToWorldMatrix(), before, 1e-4f));
        EXPECT_TRUE(SameRotation(t->GetRotation(), rotationBefore));
        // World rotation writes and reads round-trip under the mirrored parent.
        const Quaternionf target = AxisAngleN(2, -1, 1, 0.6f);
        t->SetRotation(target);
        EXPECT_TRUE(SameRotation(t->GetRotation(), target));
        t->SetPositionAndRotation(Vector3f(7, 8, 9), target);
        EXPECT_TRUE(NearRelative(t->GetPosition(), Vector3f(7, 8, 9)));
        EXPECT_TRUE(SameRotation(t->GetRotation(), target));
        DestroyObjectImmediate(oldParent);
        DestroyObjectImmediate(newParent);
    }
}

// World writes at every depth of a scaled, mirrored chain land where asked, and move nothing above the
// written transform (its ancestors, and a sibling branch, keep their world poses).
TEST(TransformWorldPose, WorldWritesAtEveryDepthLeaveAncestorsAndSiblingsInPlace)
{
    std::vector<Transform*> chain;
    GameObject* root = CreateGameObject("root");
    chain.push_back(root->GetTransformPtr());
    const Vector3f scales[] = {{1, 1, 1}, {2, -1, 1}, {0.5f, 0.5f, 0.5f}, {1, 3, -2}, {-1, -1, 1}};
    for (int i = 0; i < 5; ++i)
    {
        if (i > 0)
        {
            GameObject* go = CreateGameObject("c");
            go->GetTransformPtr()->SetParent(chain.back(), false);
            chain.push_back(go->GetTransformPtr());
        }
        chain.back()->SetLocalTRS(Vector3f(1, float(i), -0.5f), AxisAngleN(1, float(i), 1, 0.3f * float(i + 1)),
                                  scales[i]);
    }
    GameObject* siblingGo = CreateGameObject("sibling");
    Transform* sibling = siblingGo->GetTransformPtr();
    sibling->SetParent(chain[2], false);
    sibling->SetLocalPosition(Vector3f(0, 2, 0));
    for (size_t depth = 0; depth < chain.size(); ++depth)
    {
        SCOPED_TRACE(depth);
        std::vector<Vector3f> above;
        for (size_t k = 0; k < depth; ++k)
            above.push_back(chain[k]->GetPosition());
        const Vector3f siblingBefore = sibling->GetPosition();
        const Vector3f target(3.0f - float(depth), 1.5f, float(depth));
        const Quaternionf rotation = AxisAngleN(0, 1, float(depth), 0.2f + 0.1f * float(depth));
        chain[depth]->SetPositionAndRotation(target, rotation);
        EXPECT_TRUE(NearRelative(chain[depth]->GetPosition(), target, 1e-4f));
        EXPECT_TRUE(SameRotation(chain[depth]->GetRotation(), rotation));
        EXPECT_TRUE(NearRelative(chain[depth]->GetPosition(), ReferenceLocalToWorld(chain[depth]).GetPosition()));
        for (size_t k = 0; k < depth; ++k)
            EXPECT_EQ(chain[k]->GetPosition(), above[k]);
        if (depth > 2)
        {
            EXPECT_EQ(sibling->GetPosition(), siblingBefore);
        }
        // Position and rotation alone as well.
        chain[depth]->SetPosition(target + Vector3f(0, 1, 0));
        EXPECT_TRUE(NearRelative(chain[depth]->GetPosition(), target + Vector3f(0, 1, 0), 1e-4f));
        chain[depth]->SetRotation(Conjugate(rotation));
        EXPECT_TRUE(SameRotation(chain[depth]->GetRotation(), Conjugate(rotation)));
    }
    DestroyObjectImmediate(root);
}

TEST(TransformWorldPose, NoScaleMatricesAreRigidInversesAndRotateAroundKeepsPosition)
{
    GameObject* parent = CreateGameObject("p");
    GameObject* child = CreateGameObject("c");
    Transform* t = child->GetTransformPtr();
    t->SetParent(parent->GetTransformPtr(), false);
    parent->GetTransformPtr()->SetLocalTRS(Vector3f(1, 2, 3), AxisAngleN(0, 0, 1, 0.5f), Vector3f(3, -3, 3));
    t->SetLocalTRS(Vector3f(-1, 0, 2), AxisAngleN(1, 1, 1, 1.1f), Vector3f(2, 2, 2));
    const Matrix4x4f toWorld = t->GetLocalToWorldMatrixNoScale();
    const Matrix4x4f toLocal = t->GetWorldToLocalMatrixNoScale();
    Matrix4x4f identity;
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(toLocal * toWorld, identity, 1e-4f));
    for (const Vector3f& axis : {toWorld.GetAxisX(), toWorld.GetAxisY(), toWorld.GetAxisZ()})
        EXPECT_NEAR(Magnitude(axis), 1.0f, 1e-5f);
    EXPECT_TRUE(NearRelative(toLocal.MultiplyPoint3(t->GetPosition()), Vector3f::kZero));
    EXPECT_TRUE(NearRelative(toWorld.GetPosition(), t->GetPosition()));
    // The rotation-and-scale block is the local-to-world matrix's.
    const Matrix3x3f block = t->GetWorldRotationAndScale();
    const Matrix4x4f full = t->GetLocalToWorldMatrix();
    EXPECT_TRUE(NearRelative(block.GetColumn(1), full.GetAxisY()));

    const Vector3f position = t->GetPosition();
    const Quaternionf rotation = t->GetRotation();
    t->RotateAround(Vector3f(0, 0, 2), 0.8f);
    EXPECT_TRUE(NearRelative(t->GetPosition(), position));
    EXPECT_TRUE(SameRotation(t->GetRotation(), AxisAngleN(0, 0, 1, 0.8f) * rotation));
    t->RotateAround(Vector3f::kZero, 1.0f);
    EXPECT_TRUE(SameRotation(t->GetRotation(), AxisAngleN(0, 0, 1, 0.8f) * rotation));
    DestroyObjectImmediate(parent);
}
