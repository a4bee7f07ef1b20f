// Moving a transform by one of its local points, reading the world position and rotation together,
// and a rect transform's pending layout left alone while a layout update runs further up the stack.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"

namespace
{
bool MoveTests_Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
} // namespace

TEST(Transform, MoveLocalPointToLandsThePointAndKeepsOrientation)
{
    // Parents that rotate, scale unevenly and mirror: the point must land exactly, in world space.
    struct Case
    {
        Vector3f parentScale;
        Vector3f childScale;
        float parentTurn;
        float childTurn;
    };
    const Case cases[] = {
        {{1, 1, 1}, {1, 1, 1}, 0.0f, 0.0f},
        {{2, 2, 2}, {1, 1, 1}, 0.7f, -1.2f},
        {{1, 3, 0.5f}, {2, 1, 1}, 1.1f, 0.4f},
        {{-1, 1, 1}, {1, 2, -3}, -0.5f, 2.0f},
    };
    for (const Case& c : cases)
    {
        GameObject* parent = CreateGameObject("p");
        GameObject* child = CreateGameObject("c");
        Transform& p = *parent->GetTransformPtr();
        Transform& t = *child->GetTransformPtr();
        t.SetParent(&p, false);
        p.SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 0)), c.parentTurn),
                      c.parentScale);
        t.SetLocalTRS(Vector3f(-2, 0.5f, 4), AxisAngleToQuaternion(Vector3f::kZAxis, c.childTurn),
                      c.childScale);
        const Vector3f localPoint(0.5f, -1.5f, 2.0f);
        const Vector3f target(10, -20, 5);
        const Quaternionf rotationBefore = t.GetRotation();
        const Vector3f scaleBefore = t.GetLocalScale();
        t.MoveLocalPointTo(localPoint, target);
        EXPECT_TRUE(MoveTests_Near(t.TransformPoint(localPoint), target));
        EXPECT_EQ(t.GetLocalScale(), scaleBefore);
        const Quaternionf rotationAfter = t.GetRotation();
        EXPECT_NEAR(std::fabs(Dot(rotationBefore, rotationAfter)), 1.0f, 1e-5f);

        // Both at once agree with the separate reads.
        Vector3f position;
        Quaternionf rotation;
        t.GetPositionAndRotation(&position, &rotation);
        EXPECT_EQ(position, t.GetPosition());
        EXPECT_TRUE(rotation == t.GetRotation());
        EXPECT_TRUE(MoveTests_Near(position, t.TransformPoint(Vector3f::kZero)));
        DestroyObjectImmediate(parent);
    }
}

namespace
{
RectTransform* s_NestingProbe = nullptr;
Vector2f s_NestedRead;
int s_NestedReads = 0;

// Runs inside a layout setter of another rect transform (nesting 1), so its own read is nested.
void MoveTests_ReadProbeWhileNested(void*, const EngineMessage&, MessageData&)
{
    if (s_NestingProbe == nullptr)
        return;
    s_NestedRead = s_NestingProbe->GetAnchoredPosition();
    ++s_NestedReads;
}
} // namespace

TEST(RectTransform, PendingLayoutIsNotAppliedFromANestedUpdate)
{
    static bool s_installed = false;
    if (!s_installed)
        GetMessageHandlerTable().RegisterHandler(NeedsTestComponent::GetTypeStatic(),
                                                 kRectTransformDimensionsChange,
                                                 MoveTests_ReadProbeWhileNested);
    s_installed = true;
    GameObject* owner =
        CreateGameObjectWithHideFlags("owner", true, 0, "RectTransform", "NeedsTestComponent", nullptr);
    GameObject* probeGo = CreateGameObjectWithHideFlags("probe", true, 0, "RectTransform", nullptr);
    RectTransform* probe = static_cast<RectTransform*>(probeGo->GetTransformPtr());
    ASSERT_TRUE(probe->SetAnchoredPosition(Vector2f(1, 1)));
    // Moved from outside: pending until a read at the outermost level applies it.
    probe->SetLocalPosition(Vector3f(7, -3, 0));
    s_NestingProbe = probe;
    s_NestedReads = 0;
    RectTransform* ownerRect = static_cast<RectTransform*>(owner->GetTransformPtr());
    ASSERT_TRUE(ownerRect->SetSizeDelta(Vector2f(31, 17)));
    s_NestingProbe = nullptr;
    ASSERT_EQ(s_NestedReads, 1);
    EXPECT_EQ(s_NestedRead, Vector2f(1, 1));
    EXPECT_EQ(probe->GetAnchoredPosition(), Vector2f(7, -3));
    DestroyObjectImmediate(owner);
    DestroyObjectImmediate(probeGo);
}
