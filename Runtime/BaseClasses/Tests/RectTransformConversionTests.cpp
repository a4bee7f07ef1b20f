// Turning a live game object's Transform into a RectTransform: the new transform must stand exactly
// where the old one stood (component slot, parent entry, children, pose, instance ID, change and
// hierarchy interests) and every request that cannot convert must leave the scene untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/Tests/TestClasses.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
std::vector<Transform*>& ConversionTests_Replaced()
{
    static std::vector<Transform*> s_replaced;
    return s_replaced;
}

void ConversionTests_OnReplaced(const TransformAccess* accesses, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i)
        ConversionTests_Replaced().push_back(accesses[i].hierarchy->mainTransforms[accesses[i].index]);
}

void ConversionTests_ExpectNear(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m_Data[i], b.m_Data[i], 1e-4f) << "element " << i;
}
} // namespace

TEST(RectTransformConversion, NewTransformTakesTheOldOnesPlace)
{
    GameObject* parentGo = CreateGameObject("parent");
    Transform* parent = parentGo->GetTransformPtr();
    parent->SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f), Vector3f(2, 2, 2));
    GameObject* before = CreateGameObject("before");
    GameObject* go = CreateGameObject("target");
    GameObject* after = CreateGameObject("after");
    GameObject* childGo = CreateGameObject("child");
    before->GetTransformPtr()->SetParent(parent, false);
    go->GetTransformPtr()->SetParent(parent, false);
    after->GetTransformPtr()->SetParent(parent, false);
    Transform* old = go->GetTransformPtr();
    old->SetLocalTRS(Vector3f(3, 4, 5), AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.25f), Vector3f(1, 3, 1));
    childGo->GetTransformPtr()->SetParent(old, false);
    childGo->GetTransformPtr()->SetLocalPosition(Vector3f(7, 0, -1));
    Kovra::Component* other = AddComponentByClassName(*go, "TestComponent");
    ASSERT_NE(other, nullptr);

    const SInt32 oldID = old->GetInstanceID();
    const PPtr<Transform> heldReference(old);
    const Matrix4x4f worldBefore = old->GetLocalToWorldMatrix();
    const Matrix4x4f childWorldBefore = childGo->GetTransformPtr()->GetLocalToWorldMatrix();
    const Vector3f localBefore = old->GetLocalPosition();

    TransformChangeSystemHandle watcher = GetTransformChangeDispatch().RegisterSystem("ConversionWatcher", 1);
    ASSERT_GE(watcher, 0);
    GetTransformChangeDispatch().SetSystemInterested(*old, watcher, true);
    GetTransformChangeDispatch().ClearSystemChanges(watcher);
    TransformHierarchyChangeDispatch::Handle replacedSystem =
        GetTransformHierarchyChangeDispatch().RegisterSystem(
            "ConversionReplaced", kHierarchyTransformReplaced, ConversionTests_OnReplaced);
    ASSERT_GE(replacedSystem, 0);
    GetTransformHierarchyChangeDispatch().SetSystemInterested(old->GetTransformAccess(), replacedSystem,
                                                              true);
    ConversionTests_Replaced().clear();

    Kovra::Component* added = AddComponentByClassName(*go, "RectTransform");
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(added->Is<RectTransform>());
    RectTransform* rt = static_cast<RectTransform*>(added);

    // Component slot and identity.
    EXPECT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentPtrAtIndex(0), rt);
    EXPECT_EQ(go->GetTransformPtr(), rt);
    EXPECT_EQ(other->GetTransformPtr(), rt);
    EXPECT_EQ(rt->GetGameObjectPtr(), go);
    EXPECT_EQ(rt->GetInstanceID(), oldID);
    EXPECT_EQ(Object::IDToPointer(oldID), rt);
    EXPECT_EQ(static_cast<Transform*>(heldReference), rt);
    // Hierarchy position.
    EXPECT_EQ(rt->GetParent(), parent);
    ASSERT_EQ(parent->GetChildrenCount(), 3);
    EXPECT_EQ(parent->GetChild(0), before->GetTransformPtr());
    EXPECT_EQ(parent->GetChild(1), rt);
    EXPECT_EQ(parent->GetChild(2), after->GetTransformPtr());
    ASSERT_EQ(rt->GetChildrenCount(), 1);
    EXPECT_EQ(rt->GetChild(0), childGo->GetTransformPtr());
    EXPECT_EQ(childGo->GetTransformPtr()->GetParent(), rt);
    // Pose: the local position is adopted as the anchored position, nothing moves.
    EXPECT_EQ(rt->GetLocalPosition().x, localBefore.x);
    EXPECT_EQ(rt->GetLocalPosition().y, localBefore.y);
    EXPECT_EQ(rt->GetLocalPosition().z, localBefore.z);
    ConversionTests_ExpectNear(rt->GetLocalToWorldMatrix(), worldBefore);
    ConversionTests_ExpectNear(childGo->GetTransformPtr()->GetLocalToWorldMatrix(), childWorldBefore);
    EXPECT_EQ(rt->GetAnchoredPosition().x, localBefore.x);
    EXPECT_EQ(rt->GetAnchoredPosition().y, localBefore.y);
    // Dispatch: the replacement is reported once, naming the new transform; other systems' interest
    // survives, and the rect transform's own pending-layout detection works on the taken slot.
    ASSERT_EQ(ConversionTests_Replaced().size(), 1u);
    EXPECT_EQ(ConversionTests_Replaced()[0], rt);
    GetTransformChangeDispatch().ClearSystemChanges(watcher);
    rt->SetLocalPosition(Vector3f(10, 20, 5));
    dynamic_array<Transform*> changed(kMemTempAlloc);
    GetTransformChangeDispatch().GetChangedTransforms(watcher, changed);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], rt);
    EXPECT_EQ(rt->GetAnchoredPosition().x, 10.0f);
    EXPECT_EQ(rt->GetAnchoredPosition().y, 20.0f);
    EXPECT_TRUE(rt->SetAnchoredPosition(Vector2f(-4, 6)));
    EXPECT_EQ(rt->GetLocalPosition().x, -4.0f);
    EXPECT_EQ(rt->GetLocalPosition().y, 6.0f);

    GetTransformHierarchyChangeDispatch().UnregisterSystem(replacedSystem);
    GetTransformChangeDispatch().UnregisterSystem(watcher);
    DestroyObjectImmediate(parentGo);
    EXPECT_EQ(Object::IDToPointer(oldID), nullptr);
}

TEST(RectTransformConversion, RequestsThatCannotConvertLeaveTheSceneUnchanged)
{
    struct Case
    {
        const char* start;
        const char* request;
        const char* message;
    };
    const Case cases[] = {
        {"Transform", "Transform",
         "Can't add component 'Transform' to target because such a component is already added to the game "
         "object!"},
        {"RectTransform", "RectTransform",
         "Can't add component 'RectTransform' to target because such a component is already added to the "
         "game object!"},
        // Turning a rect transform back into a plain one is not offered.
        {"RectTransform", "Transform",
         "Can't add component 'Transform' to target because such a component is already added to the game "
         "object!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.start) + " + " + c.request);
        GameObject* parentGo = CreateGameObject("parent");
        GameObject* go = CreateGameObjectWithHideFlags("target", true, 0, c.start, nullptr);
        go->GetTransformPtr()->SetParent(parentGo->GetTransformPtr(), false);
        go->GetTransformPtr()->SetLocalPosition(Vector3f(1, 2, 3));
        Transform* before = go->GetTransformPtr();
        const SInt32 id = before->GetInstanceID();

        ScopedLogCapture capture;
        core::string error;
        EXPECT_EQ(AddComponentByClassName(*go, c.request, &error), nullptr);
        EXPECT_STREQ(error.c_str(), c.message);
        EXPECT_TRUE(capture.Contains(c.message));
        EXPECT_EQ(go->GetComponentCount(), 1);
        EXPECT_EQ(go->GetTransformPtr(), before);
        EXPECT_EQ(Object::IDToPointer(id), before);
        EXPECT_EQ(before->GetParent(), parentGo->GetTransformPtr());
        EXPECT_EQ(before->GetLocalPosition().x, 1.0f);
        EXPECT_EQ(before->GetLocalPosition().y, 2.0f);
        DestroyObjectImmediate(parentGo);
    }
}
