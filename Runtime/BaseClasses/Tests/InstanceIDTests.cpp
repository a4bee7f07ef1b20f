// Instance-ID allocation: the first IDs of a process and unique IDs under concurrent creation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Tests/FreshProcessCheck.h"

TEST(InstanceID, FirstRuntimeIDsAreMinus12ThenMinus14)
{
    // The counter never goes back (an ID is never handed out twice), so the first IDs show only in
    // a process that has taken none yet.
    ExpectInFreshProcess(
        [] {
            const SInt32 first = Object::TakeNextRuntimeInstanceID();
            const SInt32 second = Object::TakeNextRuntimeInstanceID();
            GameObject* go = CreateGameObject("first");
            std::fprintf(stderr, "ids %d %d game object %d transform %d\n", first, second, go->GetInstanceID(),
                         go->GetTransformPtr()->GetInstanceID());
            DestroyObjectImmediate(go);
        },
        "ids -12 -14 game object -16 transform -18\n");
}

TEST(InstanceID, ConcurrentCreationGivesUniqueEvenNegativeIDs)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    std::vector<std::vector<SInt32>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t, &ids] {
            // Half plain IDs, half objects registered in the shared map (exercising its lock).
            for (int i = 0; i < kPerThread; ++i)
            {
                if (i % 2 == 0)
                    ids[t].push_back(Object::TakeNextRuntimeInstanceID());
                else
                {
                    Object* o = Object::CreateInstanceOfType(Kovra::Component::GetTypeStatic() /* abstract: null */, kMemBaseObject);
                    EXPECT_EQ(o, nullptr);
                    GameObject* go = static_cast<GameObject*>(Object::CreateInstanceOfType(GameObject::GetTypeStatic(), kMemBaseObject));
                    ids[t].push_back(go->GetInstanceID());
                    EXPECT_EQ(Object::IDToPointer(go->GetInstanceID()), go);
                }
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    std::vector<SInt32> all;
    for (const auto& v : ids)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    for (SInt32 id : all)
    {
        ASSERT_LT(id, 0);
        ASSERT_EQ(id % 2, 0);
    }
    // Every registered object is still found, then destroyed.
    for (const auto& v : ids)
        for (size_t i = 1; i < v.size(); i += 2)
        {
            Object* o = Object::IDToPointer(v[i]);
            ASSERT_NE(o, nullptr);
            DestroyObjectImmediate(o);
        }
}
