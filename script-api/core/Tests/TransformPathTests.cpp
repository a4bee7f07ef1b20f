// The path search behind Transform.Find: names matched byte for byte against direct children in
// sibling order, depth first with fall-through to the next child of the same name, ".." for the
// parent, a leading "/" from the hierarchy roots, only active children with isActiveOnly.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "script-api/core/Tests/CoreTestSupport.h"

namespace
{
using TransformPathFn = aotrun::Object* (*)(aotrun::Object*, aotrun::String*, bool);

Transform* TransformPath_Child(Transform* parent, const char* name)
{
    GameObject* go = CreateGameObject(name);
    go->GetTransformPtr()->SetParent(parent);
    return go->GetTransformPtr();
}
} // namespace

TEST(TransformPathSearch, FallsThroughSameNamedChildrenAndHonoursParentRootAndActivity)
{
    const auto find = reinterpret_cast<TransformPathFn>(const_cast<void*>(ResolveInternalCall(
        "KovraEngine.Transform::FindRelativeTransformWithPath(KovraEngine.Transform,System.String,System.Boolean)")));
    ASSERT_NE(find, nullptr);
    // PathRoot -> Arm (no Hand), Arm -> Hand, Hidden (inactive) -> Gem
    GameObject* rootGo = CreateGameObject("PathRoot");
    Transform* root = rootGo->GetTransformPtr();
    Transform* firstArm = TransformPath_Child(root, "Arm");
    Transform* secondArm = TransformPath_Child(root, "Arm");
    Transform* hand = TransformPath_Child(secondArm, "Hand");
    Transform* hidden = TransformPath_Child(root, "Hidden");
    Transform* gem = TransformPath_Child(hidden, "Gem");
    hidden->GetGameObjectPtr()->SetActive(false);
    (void)firstArm;

    struct Case
    {
        Transform* from;
        const char* path;
        bool activeOnly;
        Transform* expected;
    };
    const Case cases[] = {
        {root, "", false, root},
        {root, "Arm/Hand", false, hand}, // the first Arm has no Hand: the second one is tried
        {root, "Arm", false, firstArm},
        {hand, "..", false, secondArm},
        {hand, "../..", false, root},
        {root, "..", false, nullptr},
        {hand, "/PathRoot/Arm/Hand", false, hand},
        {hand, "/Arm", false, nullptr}, // not a root
        {root, "Hidden/Gem", false, gem},
        {root, "Hidden/Gem", true, nullptr},
        {root, "arm", false, nullptr}, // byte comparison
        {root, "Arm/Hand/Finger", false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        aotrun::Object* found = find(GetOrCreateScriptingWrapper(c.from), aotrun::Str(c.path), c.activeOnly);
        EXPECT_EQ(GetCachedPtrFromScriptingWrapper(found), c.expected);
    }
    DestroyObjectImmediate(rootGo);
}
