// KovraEngine.RectTransform through its native halves: layout values by address, corners, the two
// layout helpers, the parent size rule and the driven-properties event.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/RectTransform.h"
#include "script-api/core/Tests/CoreTestSupport.h"

namespace
{
namespace ke = kovraengine;

ke::RectTransform* RectTransformTests_New(const char* name, ke::Transform* parent = nullptr)
{
    GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, "RectTransform", nullptr);
    auto* wrapper = static_cast<ke::Transform*>(GetOrCreateScriptingWrapper(go->GetTransformPtr()));
    EXPECT_EQ(aotrun::ObjectGetClass(wrapper), ke::RectTransform::StaticClass());
    if (parent != nullptr)
        wrapper->SetParent(parent, false);
    return static_cast<ke::RectTransform*>(wrapper);
}

void RectTransformTests_Destroy(ke::Transform* transform)
{
    ke::Object::DestroyImmediate(transform->get_gameObject());
}

int s_rectTransformTestsReapplied = 0;
void RectTransformTests_OnReapply(ke::RectTransform*)
{
    ++s_rectTransformTestsReapplied;
}
} // namespace

TEST(ScriptRectTransform, LayoutValuesAndCorners)
{
    ke::RectTransform* rt = RectTransformTests_New("rect");
    rt->set_anchorMin(ke::Vector2(0.5f, 0.5f));
    rt->set_anchorMax(ke::Vector2(0.5f, 0.5f));
    rt->set_pivot(ke::Vector2(0.0f, 0.0f));
    rt->set_sizeDelta(ke::Vector2(40.0f, 20.0f));
    rt->set_anchoredPosition(ke::Vector2(3.0f, 4.0f));
    EXPECT_TRUE(rt->get_pivot().Equals(ke::Vector2(0.0f, 0.0f)));
    EXPECT_TRUE(rt->get_sizeDelta().Equals(ke::Vector2(40.0f, 20.0f)));
    EXPECT_TRUE(rt->get_anchoredPosition().Equals(ke::Vector2(3.0f, 4.0f)));
    EXPECT_TRUE(rt->get_rect().Equals(ke::Rect(0.0f, 0.0f, 40.0f, 20.0f)));

    auto* corners = aotrun::Array<ke::Vector3>::New(5);
    (*corners)[4] = ke::Vector3(9, 9, 9);
    rt->GetLocalCorners(corners);
    EXPECT_TRUE((*corners)[0].Equals(ke::Vector3(0, 0, 0)));
    EXPECT_TRUE((*corners)[1].Equals(ke::Vector3(0, 20, 0)));
    EXPECT_TRUE((*corners)[2].Equals(ke::Vector3(40, 20, 0)));
    EXPECT_TRUE((*corners)[3].Equals(ke::Vector3(40, 0, 0)));
    EXPECT_TRUE((*corners)[4].Equals(ke::Vector3(9, 9, 9))); // beyond the fourth: untouched
    rt->GetWorldCorners(corners);
    EXPECT_TRUE((*corners)[2].Equals(ke::Vector3(43, 24, 0))); // moved by the anchored position
    RectTransformTests_Destroy(rt);
}

TEST(ScriptRectTransform, PlaceAgainstParentEdge)
{
    struct Case
    {
        int32_t edge;
        float pivot;
        int axis;
        float anchor, position;
    };
    const Case cases[] = {
        {ke::RectTransform::kEdgeLeft, 0.5f, 0, 0.0f, 60.0f},
        {ke::RectTransform::kEdgeRight, 0.5f, 0, 1.0f, -60.0f},
        {ke::RectTransform::kEdgeTop, 0.25f, 1, 1.0f, -85.0f},
        {ke::RectTransform::kEdgeBottom, 0.25f, 1, 0.0f, 35.0f},
    };
    for (const Case& c : cases)
    {
        ke::RectTransform* rt = RectTransformTests_New("edge");
        rt->set_pivot(ke::Vector2(c.pivot, c.pivot));
        rt->PlaceAgainstParentEdge(c.edge, 10.0f, 100.0f);
        ke::Vector2 min = rt->get_anchorMin(), max = rt->get_anchorMax(), size = rt->get_sizeDelta(),
                    position = rt->get_anchoredPosition();
        EXPECT_EQ((&min.x)[c.axis], c.anchor) << c.edge;
        EXPECT_EQ((&max.x)[c.axis], c.anchor) << c.edge;
        EXPECT_EQ((&size.x)[c.axis], 100.0f) << c.edge;
        EXPECT_EQ((&position.x)[c.axis], c.position) << c.edge;
        RectTransformTests_Destroy(rt);
    }
}

TEST(ScriptRectTransform, SizeAlongAxisUsesTheParentRectOnlyForARectTransformParent)
{
    ke::RectTransform* parent = RectTransformTests_New("parent");
    parent->set_sizeDelta(ke::Vector2(200.0f, 100.0f));
    ke::RectTransform* child = RectTransformTests_New("child", parent);
    child->set_anchorMin(ke::Vector2(0.0f, 0.0f));
    child->set_anchorMax(ke::Vector2(0.5f, 1.0f));
    EXPECT_TRUE(child->ParentRectSize().Equals(ke::Vector2(200.0f, 100.0f)));
    child->SetSizeAlongAxis(0, 150.0f);
    EXPECT_EQ(child->get_sizeDelta().x, 50.0f); // 150 - 200 * 0.5
    EXPECT_EQ(child->get_rect().m_Width, 150.0f);

    auto* plainParent =
        static_cast<ke::GameObject*>(coretests::NewGameObjectWrapper("plain"))->get_transform();
    child->SetParent(plainParent, false);
    EXPECT_TRUE(child->ParentRectSize().Equals(ke::Vector2(0.0f, 0.0f)));
    RectTransformTests_Destroy(child);
    RectTransformTests_Destroy(plainParent);
    RectTransformTests_Destroy(parent);
}

TEST(ScriptRectTransform, DrivenPropertiesEventAndDestroyedReceivers)
{
    ke::RectTransform* rt = RectTransformTests_New("driven");
    s_rectTransformTestsReapplied = 0;
    ke::RectTransform::SendReapplyDrivenProperties(rt); // no handler: nothing happens
    auto* handler = aotrun::MakeDelegateStatic<ke::ReapplyDrivenProperties, &RectTransformTests_OnReapply>();
    ke::RectTransform::add_reapplyDrivenProperties(handler);
    ke::RectTransform::SendReapplyDrivenProperties(rt);
    EXPECT_EQ(s_rectTransformTestsReapplied, 1);
    // The engine raises it too, for a rect transform that has just awoken.
    ke::RectTransform* another = RectTransformTests_New("another");
    EXPECT_EQ(s_rectTransformTestsReapplied, 2);
    ke::RectTransform::remove_reapplyDrivenProperties(handler);
    ke::RectTransform::SendReapplyDrivenProperties(rt);
    EXPECT_EQ(s_rectTransformTestsReapplied, 2);
    RectTransformTests_Destroy(another);

    RectTransformTests_Destroy(rt);
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(coretests::Raised([&] { rt->get_rect(); })));
    EXPECT_TRUE(coretests::IsA<aotrun::NullReferenceException>(
        coretests::Raised([&] { rt->set_pivot(ke::Vector2(1, 1)); })));
}
