// Building transform trees from the links loaded data names: agreeing links are made in the stored
// child order; disagreeing, dangling and cycle-closing links are logged and left out; every pending
// link is consumed.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
void TransformLoadingTest_SetLinks(Transform& t, Transform* father, std::initializer_list<SInt32> childIDs)
{
    dynamic_array<PPtr<Transform>> children(kMemTempAlloc);
    for (SInt32 id : childIDs)
        children.push_back(PPtr<Transform>(id));
    t.SetPendingHierarchyLinksInternal(father != nullptr ? father->GetInstanceID() : 0, children);
}
} // namespace

TEST(TransformLoading, AgreeingLinksBuildTheTreeAndTheRestIsRefused)
{
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G"};
    GameObject* go[7];
    Transform* t[7];
    for (int i = 0; i < 7; ++i)
    {
        go[i] = CreateGameObject(names[i]);
        t[i] = go[i]->GetTransformPtr();
    }
    auto id = [&](int i) { return t[i]->GetInstanceID(); };
    t[0]->SetLocalPosition(Vector3f(1, 0, 0));
    t[1]->SetLocalPosition(Vector3f(0, 1, 0));
    t[6]->SetLocalPosition(Vector3f(0, 0, 1));
    // A lists G, B, C and a dead ID; G and B name A; C names D; D lists A, which names no parent;
    // E and F list each other and name each other (the second link would close a cycle).
    TransformLoadingTest_SetLinks(*t[0], nullptr, {id(6), id(1), id(2), 999998});
    TransformLoadingTest_SetLinks(*t[1], t[0], {});
    TransformLoadingTest_SetLinks(*t[2], t[3], {});
    TransformLoadingTest_SetLinks(*t[3], nullptr, {id(0)});
    TransformLoadingTest_SetLinks(*t[4], t[5], {id(5)});
    TransformLoadingTest_SetLinks(*t[5], t[4], {id(4)});
    TransformLoadingTest_SetLinks(*t[6], t[0], {});

    ScopedLogCapture log;
    BuildMissingTransformHierarchies(t, 7);

    ASSERT_EQ(t[0]->GetChildrenCount(), 2);
    EXPECT_EQ(t[0]->GetChild(0), t[6]); // stored order, not creation order
    EXPECT_EQ(t[0]->GetChild(1), t[1]);
    EXPECT_EQ(t[1]->GetParent(), t[0]);
    EXPECT_EQ(t[2]->GetParent(), nullptr);
    EXPECT_EQ(t[3]->GetChildrenCount(), 0);
    EXPECT_EQ(t[0]->GetParent(), nullptr);
    EXPECT_EQ(t[5]->GetParent(), t[4]);
    EXPECT_EQ(t[4]->GetParent(), nullptr);
    // One hierarchy for the built tree: world poses compose through it.
    EXPECT_EQ(t[1]->GetTransformAccess().hierarchy, t[0]->GetTransformAccess().hierarchy);
    EXPECT_EQ(t[1]->GetPosition().x, 1.0f);
    EXPECT_EQ(t[1]->GetPosition().y, 1.0f);
    EXPECT_EQ(t[6]->GetPosition().z, 1.0f);

    EXPECT_EQ(log.Count(), 4u); // A: C and 999998; D: A; F: E
    EXPECT_TRUE(log.Contains("Transform 'A' lists child 999998, which is not a loaded transform naming it as "
                             "its parent; the child is left out."));
    EXPECT_TRUE(log.Contains("Transform 'F' lists child"));
    for (Transform* each : t)
        EXPECT_FALSE(each->HasPendingHierarchyLinks());

    for (int root : {0, 2, 3, 4})
        DestroyObjectImmediate(go[root]);
}

// The loading thread produces transforms (each with a hierarchy of its own) while the main thread
// creates and destroys game objects: the list of live hierarchies stays whole (ThreadSanitizer
// builds check the sharing itself).
TEST(TransformLoading, TransformsProducedOnAnotherThreadKeepTheHierarchyListWhole)
{
    const size_t before = GetTransformHierarchyCount();
    constexpr int kProduced = 300;
    std::vector<Object*> produced;
    std::thread loader([&produced] {
        for (int i = 0; i < kProduced; ++i)
            produced.push_back(Object::CreateInstanceOfType(Transform::GetTypeStatic(), 0, kMemBaseObject,
                                                            kCreateObjectFromNonMainThread));
    });
    for (int i = 0; i < kProduced; ++i)
        DestroyObjectImmediate(CreateGameObject("churn"));
    loader.join();
    EXPECT_EQ(GetTransformHierarchyCount(), before + kProduced);
    for (Object* transform : produced)
        DeleteObject(transform);
    EXPECT_EQ(GetTransformHierarchyCount(), before);
}
