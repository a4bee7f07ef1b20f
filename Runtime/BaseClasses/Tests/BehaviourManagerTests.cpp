// Behaviour update managers: ordering, deferred additions, and removal during a pass.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/BaseClasses/Tests/TestClasses.h"

namespace
{
struct ManagerFixture
{
    std::vector<GameObject*> gameObjects;
    std::vector<SInt32> gameObjectIDs; // the fixture may outlive game objects a test destroyed
    std::vector<TestBehaviour*> behaviours;
    std::vector<SInt32> order; // instance IDs in update order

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
} // namespace

TEST(BehaviourManager, AscendingOrdersAndFifoWithinOne)
{
    ManagerFixture f;
    TestBehaviour* a = f.Add(10);
    TestBehaviour* b = f.Add(-5);
    TestBehaviour* c = f.Add(10);
    TestBehaviour* d = f.Add(0);
    f.Run();
    EXPECT_EQ(f.order, std::vector<SInt32>(
                           {b->GetInstanceID(), d->GetInstanceID(), a->GetInstanceID(), c->GetInstanceID()}));
}

TEST(BehaviourManager, AdditionsDuringAPassRunFromTheNextPass)
{
    ManagerFixture f;
    TestBehaviour* a = f.Add(0);
    TestBehaviour* added = nullptr;
    a->onUpdate = [&](TestBehaviour& self)
    {
        f.order.push_back(self.GetInstanceID());
        if (added == nullptr)
        {
            added = f.Add(0);
            f.Add(-100); // a new, earlier bucket created mid-pass must not rerun this one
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
    struct Case
    {
        int actor;
        std::vector<int> destroyed;
        bool disableInstead;
    };
    const Case cases[] = {
        {1, {1}, false},       // itself
        {1, {2}, false},       // the next one
        {1, {1, 2, 0}, false}, // itself, the next and an already-run one
        {3, {0, 4}, false},    // the first and the last
        {2, {2, 3}, true},     // disabling instead of destroying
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
        f.behaviours[c.actor]->onUpdate = [&](TestBehaviour& self)
        {
            // The closure lives inside the behaviour, which may destroy itself below: copy first.
            ManagerFixture& fixture = f;
            const Case& k = c;
            std::vector<SInt32>& gameObjectIDs = f.gameObjectIDs; // by ID: the second pass repeats the act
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

TEST(BehaviourManager, PassesStayExactAcrossHolesCompactionAndReAdds)
{
    // Many leave between passes (holes, then compaction), others leave, come back or move to another
    // order during a pass; every pass must run exactly the listed behaviours, once each, in order.
    ManagerFixture f;
    for (int i = 0; i < 24; ++i)
        f.Add(0);
    auto listedInOrder = [&]()
    {
        std::vector<SInt32> ids;
        for (int order : {-1, 0})
            for (TestBehaviour* b : f.behaviours)
                if (b->IsListed() && b->executionOrder == order)
                    ids.push_back(b->GetInstanceID());
        return ids;
    };
    for (int i = 0; i < 24; i += 2)
        f.behaviours[i]->SetEnabled(false);
    f.Run();
    EXPECT_EQ(f.order, listedInOrder());

    TestBehaviour* runner = f.behaviours[1];
    TestBehaviour* later = f.behaviours[21];
    TestBehaviour* readded = f.behaviours[3];
    TestBehaviour* moved = f.behaviours[17];
    runner->onUpdate = [&](TestBehaviour& self)
    {
        f.order.push_back(self.GetInstanceID());
        later->SetEnabled(false);   // not run yet: must not run
        readded->SetEnabled(false); // back on the pending list: next pass only
        readded->SetEnabled(true);
        moved->SetEnabled(false); // to another order: next pass, before the others
        moved->executionOrder = -1;
        moved->SetEnabled(true);
        f.behaviours[0]->SetEnabled(true); // was disabled: joins next pass
    };
    f.Run();
    std::vector<SInt32> expected;
    for (int i = 1; i < 24; i += 2)
        if (f.behaviours[i] != later && f.behaviours[i] != readded && f.behaviours[i] != moved)
            expected.push_back(f.behaviours[i]->GetInstanceID());
    EXPECT_EQ(f.order, expected);

    runner->onUpdate = [&](TestBehaviour& self) { f.order.push_back(self.GetInstanceID()); };
    f.Run();
    std::vector<SInt32> next = listedInOrder();
    // Pending nodes join the end of their order's list.
    EXPECT_EQ(f.order.size(), next.size());
    EXPECT_EQ(f.order.front(), moved->GetInstanceID());
    EXPECT_EQ(f.order[f.order.size() - 2], readded->GetInstanceID());
    EXPECT_EQ(f.order.back(), f.behaviours[0]->GetInstanceID());
    for (TestBehaviour* b : f.behaviours)
        EXPECT_EQ(std::count(f.order.begin(), f.order.end(), b->GetInstanceID()), b->IsListed() ? 1 : 0);
}
