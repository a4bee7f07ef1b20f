// Behaviour update managers: ordering, deferred additions, and removal during a pass.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/TestClasses.h"

namespace
{
struct ManagerFixture
{
    std::vector<GameObject*> gameObjects;
    std::vector<SInt32> gameObjectIDs;   // the fixture may outlive game objects a test destroyed
    std::vector<TestBehaviour*> behaviours;
    std::vector<SInt32> order;   // instance IDs in update order

    TestBehaviour* Add(int executionOrder)
    {
        GameObject* go = CreateGameObject("m");
        go->SetActive(false);
        TestBehaviour* b = static_cast<TestBehaviour*>(AddComponent(*go, TestBehaviour::GetTypeStatic()));
        b->executionOrder = executionOrder;
        b->onUpdate = [this](TestBehaviour& self) { order.push_back(self.GetInstanceID()); };
        go->SetActive(true);
        gameObjects.push_back(go);
        gameObjectIDs.push_back(go->GetInstanceID());
        behaviours.push_back(b);
        return b;
    }
    void Run()
    {
        order.clear();
        GetBehaviourManager().Update();
    }
    ~ManagerFixture()
    {
        for (SInt32 id : gameObjectIDs)
            DestroyObjectImmediate(Object::IDToPointer(id));
    }
};
}

TEST(BehaviourManager, AscendingOrdersAndFifoWithinOne)
{
    ManagerFixture f;
    TestBehaviour* a = f.Add(10);
    TestBehaviour* b = f.Add(-5);
    TestBehaviour* c = f.Add(10);
    TestBehaviour* d = f.Add(0);
    f.Run();
    EXPECT_EQ(f.order, std::vector<SInt32>({b->GetInstanceID(), d->GetInstanceID(), a->GetInstanceID(), c->GetInstanceID()}));
}

TEST(BehaviourManager, AdditionsDuringAPassRunFromTheNextPass)
{
    ManagerFixture f;
    TestBehaviour* a = f.Add(0);
    TestBehaviour* added = nullptr;
    a->onUpdate = [&](TestBehaviour& self) {
        f.order.push_back(self.GetInstanceID());
        if (added == nullptr)
        {
            added = f.Add(0);
            f.Add(-100);   // a new, earlier bucket created mid-pass must not rerun this one
        }
    };
    f.Run();
    EXPECT_EQ(f.order, std::vector<SInt32>({a->GetInstanceID()}));
    f.Run();
    EXPECT_EQ(f.order.size(), 3u);
    EXPECT_EQ(f.order[1], a->GetInstanceID());
    EXPECT_EQ(f.order[2], added->GetInstanceID());
}

TEST(BehaviourManager, RemovingCurrentAndOthersDuringAPassSkipsNoLiveBehaviour)
{
    // Each case: which behaviour (by position) acts, and what it destroys or disables.
    struct Case { int actor; std::vector<int> destroyed; bool disableInstead; };
    const Case cases[] = {
        {1, {1}, false},        // itself
        {1, {2}, false},        // the next one
        {1, {1, 2, 0}, false},  // itself, the next and an already-run one
        {3, {0, 4}, false},     // the first and the last
        {2, {2, 3}, true},      // disabling instead of destroying
    };
    for (const Case& c : cases)
    {
        ManagerFixture f;
        for (int i = 0; i < 5; ++i)
            f.Add(0);
        std::vector<SInt32> ids;
        for (TestBehaviour* b : f.behaviours)
            ids.push_back(b->GetInstanceID());
        std::vector<TestBehaviour*> bs = f.behaviours;
        f.behaviours[c.actor]->onUpdate = [&](TestBehaviour& self) {
            // The closure lives inside the behaviour, which may destroy itself below: copy first.
            ManagerFixture& fixture = f;
            const Case& k = c;
            std::vector<SInt32>& gameObjectIDs = f.gameObjectIDs;   // by ID: the second pass repeats the act
            std::vector<TestBehaviour*>& behaviours = bs;
            fixture.order.push_back(self.GetInstanceID());
            for (int victim : k.destroyed)
            {
                if (k.disableInstead)
                    behaviours[victim]->SetEnabled(false);
                else
                    DestroyObjectImmediate(Object::IDToPointer(gameObjectIDs[victim]));
            }
        };
        f.Run();
        // Everyone before the actor ran, the actor ran, and every survivor after it ran exactly once.
        std::vector<SInt32> expected;
        for (int i = 0; i < 5; ++i)
        {
            bool removed = false;
            for (int v : c.destroyed)
                removed = removed || v == i;
            if (i <= c.actor || !removed)
                expected.push_back(ids[i]);
        }
        EXPECT_EQ(f.order, expected);
        f.Run();
        std::vector<SInt32> second;
        for (int i = 0; i < 5; ++i)
        {
            bool removed = false;
            for (int v : c.destroyed)
                removed = removed || v == i;
            if (!removed)
                second.push_back(ids[i]);
        }
        EXPECT_EQ(f.order, second);
    }
}
