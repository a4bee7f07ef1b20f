// RectTransform: layout against the parent rectangle, the setters' tolerance, propagation with the
// dimensions message, pending layout after outside moves and re-parents, and the field order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Tests/RecordingTransfer.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"

namespace
{
GameObject* MakeRectObject(const char* name, Transform* parent, bool withListener = false)
{
    GameObject* go =
        withListener ? CreateGameObjectWithHideFlags(name, true, 0, "RectTransform", "TestComponent", nullptr)
                     : CreateGameObjectWithHideFlags(name, true, 0, "RectTransform", nullptr);
    if (parent != nullptr)
        go->GetTransformPtr()->SetParent(parent, false);
    return go;
}

RectTransform* Rect(GameObject* go)
{
    return static_cast<RectTransform*>(go->GetTransformPtr());
}

bool SameRect(const Rectf& a, const Rectf& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f &&
           std::fabs(a.width - b.width) < 1e-4f && std::fabs(a.height - b.height) < 1e-4f;
}

float FloatPlusUlps(float f, int ulps)
{
    UInt32 bits;
    std::memcpy(&bits, &f, 4);
    bits += static_cast<UInt32>(ulps);
    std::memcpy(&f, &bits, 4);
    return f;
}

// Records the game objects that heard the dimensions message (handler installed once).
std::vector<SInt32>& DimensionsLog()
{
    static std::vector<SInt32> s_log;
    return s_log;
}

void RectTransformTests_OnDimensions(void* receiver, const EngineMessage&, MessageData&)
{
    DimensionsLog().push_back(static_cast<Kovra::Component*>(receiver)->GetGameObjectPtr()->GetInstanceID());
}

void InstallDimensionsListener()
{
    static bool s_installed = false;
    if (!s_installed)
        GetMessageHandlerTable().RegisterHandler(
            TestComponent::GetTypeStatic(), kRectTransformDimensionsChange, RectTransformTests_OnDimensions);
    s_installed = true;
    DimensionsLog().clear();
}
} // namespace

TEST(RectTransform, CreatedInPlaceOfTheTransform)
{
    GameObject* go = MakeRectObject("ui", nullptr);
    ASSERT_NE(go->GetTransformPtr(), nullptr);
    EXPECT_TRUE(go->GetTransformPtr()->Is<RectTransform>());
    EXPECT_EQ(go->GetComponentCount(), 1);
    DestroyObjectImmediate(go);
}

TEST(RectTransform, LaysOutAgainstTheParentRectangle)
{
    struct Case
    {
        const char* name;
        Vector2f anchorMin, anchorMax, sizeDelta, pivot, anchored;
        Rectf rect;
        Vector2f localPosition;
    };
    // Parent: 200 x 100 centred on its origin, so its rectangle is (-100, -50, 200, 100).
    const Case cases[] = {
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {-20, -10},
         {0.5f, 0.5f},
         {0, 0},
         {-90, -45, 180, 90},
         {0, 0}},
        {"top-right corner", {1, 1}, {1, 1}, {30, 20}, {0, 0}, {-5, -5}, {0, 0, 30, 20}, {95, 45}},
        {"left half, pivot right",
         {0, 0},
         {0.5f, 1},
         {0, 0},
         {1, 0.5f},
         {2, 3},
         {-100, -50, 100, 100},
         {2, 3}},
        {"bottom edge, centred",
         {0.5f, 0},
         {0.5f, 0},
         {40, 10},
         {0.5f, 0},
         {0, 4},
         {-20, 0, 40, 10},
         {0, -46}},
    };
    GameObject* parent = MakeRectObject("parent", nullptr);
    Rect(parent)->SetSizeDelta(Vector2f(200, 100));
    ASSERT_TRUE(SameRect(Rect(parent)->GetRect(), Rectf(-100, -50, 200, 100)));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* child = MakeRectObject("child", parent->GetTransformPtr());
        RectTransform* rt = Rect(child);
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetPivot(c.pivot);
        rt->SetAnchoredPosition(c.anchored);
        EXPECT_TRUE(SameRect(rt->GetRect(), c.rect));
        EXPECT_NEAR(rt->GetLocalPosition().x, c.localPosition.x, 1e-4f);
        EXPECT_NEAR(rt->GetLocalPosition().y, c.localPosition.y, 1e-4f);
        DestroyObjectImmediate(child);
    }
    DestroyObjectImmediate(parent);
}

TEST(RectTransform, SettersIgnoreChangesWithinTenUnitsInTheLastPlace)
{
    struct Case
    {
        const char* name;
        float stored;
        float written;
        bool changes;
    };
    const Case cases[] = {
        {"same", 5.0f, 5.0f, false},
        {"10 ulps", 5.0f, FloatPlusUlps(5.0f, 10), false},
        {"11 ulps", 5.0f, FloatPlusUlps(5.0f, 11), true},
        {"+0 and -0", 0.0f, -0.0f, false},
        {"tiny values of opposite sign", 1e-45f, -1e-45f, true},
        {"large step", 5.0f, 6.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = MakeRectObject("ui", nullptr);
        RectTransform* rt = Rect(go);
        rt->SetSizeDelta(Vector2f(c.stored, 7.0f));
        const Vector2f before = rt->GetSizeDelta();
        EXPECT_EQ(rt->SetSizeDelta(Vector2f(c.written, 7.0f)), c.changes);
        EXPECT_EQ(rt->GetSizeDelta().x, c.changes ? c.written : before.x);
        DestroyObjectImmediate(go);
    }
}

TEST(RectTransform, ParentResizePropagatesAndTellsOnlyChangedRectangles)
{
    InstallDimensionsListener();
    GameObject* parent = MakeRectObject("parent", nullptr, true);
    GameObject* stretched = MakeRectObject("stretched", parent->GetTransformPtr(), true);
    GameObject* grandchild = MakeRectObject("grandchild", stretched->GetTransformPtr(), true);
    GameObject* pinned = MakeRectObject("pinned", parent->GetTransformPtr(), true);
    Rect(stretched)->SetAnchorMin(Vector2f(0, 0));
    Rect(stretched)->SetAnchorMax(Vector2f(1, 1));
    Rect(stretched)->SetSizeDelta(Vector2f(0, 0));
    Rect(grandchild)->SetAnchorMin(Vector2f(0, 0));
    Rect(grandchild)->SetAnchorMax(Vector2f(1, 0));
    Rect(grandchild)->SetSizeDelta(Vector2f(0, 100));
    Rect(pinned)->SetAnchorMin(Vector2f(1, 1));
    Rect(pinned)->SetAnchorMax(Vector2f(1, 1));
    DimensionsLog().clear();

    EXPECT_TRUE(Rect(parent)->SetSizeDelta(Vector2f(300, 50)));
    // The pinned child keeps its size (anchors collapsed) but follows the parent's corner.
    const std::vector<SInt32> expected = {parent->GetInstanceID(), stretched->GetInstanceID(),
                                          grandchild->GetInstanceID()};
    EXPECT_EQ(DimensionsLog(), expected);
    EXPECT_TRUE(SameRect(Rect(stretched)->GetRect(), Rectf(-150, -25, 300, 50)));
    EXPECT_TRUE(SameRect(Rect(grandchild)->GetRect(), Rectf(-150, -50, 300, 100)));
    EXPECT_NEAR(Rect(pinned)->GetLocalPosition().x, 150.0f, 1e-4f);
    EXPECT_NEAR(Rect(pinned)->GetLocalPosition().y, 25.0f, 1e-4f);
    DestroyObjectImmediate(parent);
}

TEST(RectTransform, OutsideMovesAndReparentsArePendingLayout)
{
    GameObject* a = MakeRectObject("a", nullptr);
    GameObject* b = MakeRectObject("b", nullptr);
    GameObject* child = MakeRectObject("child", a->GetTransformPtr());
    Rect(a)->SetSizeDelta(Vector2f(100, 100));
    Rect(b)->SetSizeDelta(Vector2f(40, 20));
    RectTransform* rt = Rect(child);
    rt->SetAnchorMin(Vector2f(0, 0));
    rt->SetAnchorMax(Vector2f(1, 1));
    rt->SetSizeDelta(Vector2f(0, 0));
    // A plain transform move: the anchored position follows the new local position.
    rt->SetLocalPosition(Vector3f(7, -3, 2));
    EXPECT_EQ(rt->GetAnchoredPosition(), Vector2f(7, -3));
    EXPECT_EQ(rt->GetLocalPosition().z, 2.0f);
    // Re-parented without keeping the world pose: the stretched rectangle takes the new parent's size.
    ASSERT_TRUE(rt->SetParent(b->GetTransformPtr(), false));
    EXPECT_TRUE(SameRect(rt->GetRect(), Rectf(-20, -10, 40, 20)));
    EXPECT_EQ(rt->GetAnchoredPosition(), Vector2f(7, -3));
    DestroyObjectImmediate(a);
    DestroyObjectImmediate(b);
}

TEST(RectTransform, TransfersTheTransformThenTheLayoutValues)
{
    GameObject* go = MakeRectObject("ui", nullptr);
    RecordingTransfer writer(0x4000);
    Rect(go)->Transfer(writer);
    const std::vector<std::string> tail(writer.names.end() - 15, writer.names.end());
    const std::vector<std::string> expected = {
        "m_AnchorMin", "x", "y", "m_AnchorMax", "x", "y", "m_AnchoredPosition", "x", "y",
        "m_SizeDelta", "x", "y", "m_Pivot",     "x", "y"};
    EXPECT_EQ(tail, expected);
    EXPECT_NE(std::find(writer.names.begin(), writer.names.end(), "m_LocalPosition"), writer.names.end());
    DestroyObjectImmediate(go);
}
