// The execution-order table: per-class groups and orders, the order of an object (its script's for
// script-backed objects), the comparator, and the awake pass that orders each bucket by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/serialization/Tests/ScriptingStandIn.h"
#include "Runtime/serialization/files/Tests/FileTestClasses.h"
#include "Runtime/serialization/persistent/AwakeFromLoadQueue.h"
#include "Runtime/serialization/persistent/ExecutionOrderTable.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
class ExecutionOrderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitPathNamePersistentManager();
        InstallStandInScripting();
        SerTestAwakeLog().clear();
    }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DeleteObject(object);
        UninstallStandInScripting();
        CleanupPersistentManager();
        // Drops every order stored here; the next persistent manager registers the loader's groups again.
        ExecutionOrderTable::Destroy();
    }
    template <class T>
    T* Make(T* object)
    {
        m_Made.push_back(object);
        return object;
    }
    // A script component stand-in running a script of that order (none: no script, so no cache).
    SerStandInHost* MakeHost(SerStandInScriptAsset* script)
    {
        SerStandInHost* host = Make(NewStandInHost());
        if (script != nullptr)
            host->m_ManagedRef.SetScript(*host, script->GetInstanceID(), nullptr);
        return host;
    }
    Object* MakeNative(const TypeDescriptor* type)
    {
        return Make(Object::CreateInstanceOfType(type, kMemBaseObject));
    }

    std::vector<Object*> m_Made;
};

constinit TypeDescriptor s_ExecutionOrderUnregistered = {
    &Object::s_Type, nullptr, "ExecutionOrderUnregistered", "", "Core", -1, 0, true, nullptr, 0, nullptr,
    nullptr,         nullptr, kUndefinedRuntimeTypeIndex,   0,  nullptr, nullptr};
} // namespace

TEST_F(ExecutionOrderTest, ClassesKeepGroupAndOrderAndUnstoredClassesReadNoGroup)
{
    const TypeDescriptor* asset = &SerTestAsset::s_Type;
    const TypeDescriptor* root = Object::GetTypeStatic();
    ASSERT_GT(asset->runtimeTypeIndex, root->runtimeTypeIndex);

    // Stored into an empty table: the classes below it must not read as group 0 (the managers').
    ExecutionOrderTable::Destroy();
    ExecutionOrderTable::Set(asset, 4, 40);
    EXPECT_EQ(ExecutionOrderTable::GetGroup(asset), 4);
    EXPECT_EQ(ExecutionOrderTable::GetOrder(asset), 40);
    EXPECT_EQ(ExecutionOrderTable::GetGroup(root), ExecutionOrderTable::kNoGroup);
    EXPECT_EQ(ExecutionOrderTable::GetOrder(root), 0);

    // Creation at start-up sizes the table for every class and keeps what was stored.
    ExecutionOrderTable::Create();
    EXPECT_EQ(ExecutionOrderTable::GetGroup(asset), 4);
    EXPECT_EQ(ExecutionOrderTable::GetOrder(asset), 40);
    const TypeDescriptor* last = TypeRegistry::FindByRuntimeTypeIndex(TypeRegistry::GetTypeCount() - 1);
    EXPECT_EQ(ExecutionOrderTable::GetGroup(last), ExecutionOrderTable::kNoGroup);

    // A class without a run-time type index is never stored; null is no class.
    ExecutionOrderTable::Set(&s_ExecutionOrderUnregistered, 3, 7);
    ExecutionOrderTable::Set(nullptr, 3, 7);
    EXPECT_EQ(ExecutionOrderTable::GetGroup(&s_ExecutionOrderUnregistered), ExecutionOrderTable::kNoGroup);
    EXPECT_EQ(ExecutionOrderTable::GetOrder(&s_ExecutionOrderUnregistered), 0);
    EXPECT_EQ(ExecutionOrderTable::GetGroup(nullptr), ExecutionOrderTable::kNoGroup);

    ExecutionOrderTable::Destroy();
    EXPECT_EQ(ExecutionOrderTable::GetGroup(asset), ExecutionOrderTable::kNoGroup);
    EXPECT_EQ(ExecutionOrderTable::GetOrder(asset), 0);
}

// A script-backed object takes its script's order whatever its class stores; a native object its
// class's; an object whose script has no cache, and an ID that resolves to nothing, sort as 0.
TEST_F(ExecutionOrderTest, ScriptObjectsTakeTheirScriptsOrderOthersTheirClasss)
{
    ExecutionOrderTable::Set(&SerTestAsset::s_Type, ExecutionOrderTable::kNoGroup, 40);
    ExecutionOrderTable::Set(&SerFormerHolder::s_Type, ExecutionOrderTable::kNoGroup, -7);
    ExecutionOrderTable::Set(&SerStandInHost::s_Type, ExecutionOrderTable::kNoGroup, 999);
    SerStandInScriptAsset* late = Make(NewStandInScriptAsset("Mover", "Game", 100));
    SerStandInScriptAsset* early = Make(NewStandInScriptAsset("Spinner", "", -5));

    const struct
    {
        const char* what;
        SInt32 instanceID;
        const TypeDescriptor* type; // as a caller that knows the class passes it
        SInt32 order;
        SInt32 orderWithType;
    } cases[] = {
        {"late script", MakeHost(late)->GetInstanceID(), &SerStandInHost::s_Type, 100, 100},
        {"early script", MakeHost(early)->GetInstanceID(), &SerStandInHost::s_Type, -5, -5},
        {"no script", MakeHost(nullptr)->GetInstanceID(), &SerStandInHost::s_Type, 0, 0},
        {"native", MakeNative(&SerTestAsset::s_Type)->GetInstanceID(), &SerTestAsset::s_Type, 40, 40},
        // The caller's class is taken as given: a native object is not resolved to find its own.
        {"native, other class", MakeNative(&SerTestAsset::s_Type)->GetInstanceID(), &SerFormerHolder::s_Type, 40, -7},
        {"ID 0", 0, &SerStandInHost::s_Type, 0, 0},
        {"destroyed", -2000000, &SerStandInHost::s_Type, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExecutionOrderTable::GetOrderOfInstance(c.instanceID), c.order);
        EXPECT_EQ(ExecutionOrderTable::GetOrderOfInstanceAndType(c.instanceID, c.type), c.orderWithType);
    }
}

TEST_F(ExecutionOrderTest, StableSortByTheComparatorKeepsEqualOrdersInTheirPlace)
{
    ExecutionOrderTable::Set(&SerTestAsset::s_Type, ExecutionOrderTable::kNoGroup, 40);
    SerStandInScriptAsset* late = Make(NewStandInScriptAsset("Mover", "Game", 100));
    SerStandInScriptAsset* early = Make(NewStandInScriptAsset("Spinner", "", -5));
    const SInt32 lateA = MakeHost(late)->GetInstanceID();
    const SInt32 assetA = MakeNative(&SerTestAsset::s_Type)->GetInstanceID();
    const SInt32 plain = MakeHost(nullptr)->GetInstanceID();
    const SInt32 assetB = MakeNative(&SerTestAsset::s_Type)->GetInstanceID();
    const SInt32 lateB = MakeHost(late)->GetInstanceID();
    const SInt32 earliest = MakeHost(early)->GetInstanceID();

    // Ties listed against instance-ID order, so only a stable sort keeps them.
    std::vector<SInt32> ids = {lateB, assetB, earliest, lateA, plain, assetA};
    std::stable_sort(ids.begin(), ids.end(), CompareExecutionOrder);
    EXPECT_EQ(ids, (std::vector<SInt32>{earliest, plain, assetB, assetA, lateB, lateA}));
    EXPECT_FALSE(CompareExecutionOrder(lateA, lateB));
    EXPECT_FALSE(CompareExecutionOrder(lateB, lateA));
}

// The loader's class groups are the table's: a group stored for a class picks its bucket, and a group
// outside the buckets falls back to the family rules.
TEST_F(ExecutionOrderTest, StoredGroupsPickTheAwakeBucket)
{
    EXPECT_EQ(AwakeFromLoadQueue::GetBucket(GameObject::GetTypeStatic()), 1); // the loader's own group
    EXPECT_EQ(AwakeFromLoadQueue::GetBucket(&SerTestAsset::s_Type), 7);
    ExecutionOrderTable::Set(&SerTestAsset::s_Type, 4, 0);
    EXPECT_EQ(AwakeFromLoadQueue::GetBucket(&SerTestAsset::s_Type), 4);
    ExecutionOrderTable::Set(&SerTestAsset::s_Type, 30, 0);
    EXPECT_EQ(AwakeFromLoadQueue::GetBucket(&SerTestAsset::s_Type), 7);
    ClearAwakeFromLoadPriorities();
    EXPECT_EQ(AwakeFromLoadQueue::GetBucket(GameObject::GetTypeStatic()), 7);
}

// Activation wakes each bucket in execution order, ties by instance ID; the load-time pass wakes in
// instance-ID order alone.
TEST_F(ExecutionOrderTest, ActivationAwakeOrdersEveryBucketByExecutionOrder)
{
    ExecutionOrderTable::Set(&SerFormerHolder::s_Type, ExecutionOrderTable::kNoGroup, -10);
    ASSERT_EQ(AwakeFromLoadQueue::GetBucket(&SerFormerHolder::s_Type), AwakeFromLoadQueue::GetBucket(&SerTestAsset::s_Type));
    std::vector<SInt32> assets, holders;
    for (int i = 0; i < 2; ++i)
    {
        assets.push_back(MakeNative(&SerTestAsset::s_Type)->GetInstanceID());
        holders.push_back(MakeNative(&SerFormerHolder::s_Type)->GetInstanceID());
    }
    std::vector<SInt32> byID = {assets[0], holders[0], assets[1], holders[1]};
    std::sort(byID.begin(), byID.end());
    std::vector<SInt32> byOrder = holders;
    std::sort(byOrder.begin(), byOrder.end());
    std::sort(assets.begin(), assets.end());
    byOrder.insert(byOrder.end(), assets.begin(), assets.end());

    for (bool inExecutionOrder : {true, false})
    {
        SCOPED_TRACE(inExecutionOrder ? "AwakeAllInExecutionOrder" : "AwakeAll");
        AwakeFromLoadQueue queue;
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            queue.Add(**it);
        SerTestAwakeLog().clear();
        if (inExecutionOrder)
            queue.AwakeAllInExecutionOrder(kDidLoadFromDisk);
        else
            queue.AwakeAll(kDidLoadFromDisk);
        EXPECT_EQ(SerTestAwakeLog(), inExecutionOrder ? byOrder : byID);
    }
}
