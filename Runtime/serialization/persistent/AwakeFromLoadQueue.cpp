// AwakeFromLoadQueue (see AwakeFromLoadQueue.h).
#include "Runtime/serialization/persistent/AwakeFromLoadQueue.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/serialization/SerializableManagedRef.h"
#include "Runtime/serialization/persistent/ExecutionOrderTable.h"

namespace
{
// False once the object was destroyed (its ID no longer names this address).
bool AwakeFromLoadQueue_IsAlive(const AwakeFromLoadQueue::Item& item)
{
    return FindLoadedObject(item.instanceID) == item.object;
}
} // namespace

void RegisterAwakeFromLoadPriority(const TypeDescriptor* type, int bucket)
{
    if (type == nullptr || bucket < 0 || bucket >= AwakeFromLoadQueue::kBucketCount)
        return;
    // A class record is numbered when the registry is finalised; a lookup would finalise it too.
    TypeRegistry::Finalize();
    ExecutionOrderTable::Set(type, bucket, ExecutionOrderTable::GetOrder(type));
}

void RegisterDefaultAwakeFromLoadPriorities()
{
    // Classes of other subsystems take their numbers once they are part of the player.
    static const struct
    {
        const char* name;
        int bucket;
    } kPriorities[] = {
        {"GameObject", 1},      {"Shader", 4},     {"Material", 5},
        {"Canvas", 8},          {"Rigidbody", 11}, {"Rigidbody2D", 11},
        {"ParticleSystem", 15}, {"Animator", 17},  {"SortingGroup", 18},
    };
    for (const auto& priority : kPriorities)
        RegisterAwakeFromLoadPriority(FindNativeTypeByName(priority.name), priority.bucket);
}

void ClearAwakeFromLoadPriorities()
{
    const UInt32 count = TypeRegistry::GetTypeCount();
    for (UInt32 index = 0; index < count; ++index)
    {
        const TypeDescriptor* type = TypeRegistry::FindByRuntimeTypeIndex(index);
        if (ExecutionOrderTable::GetGroup(type) != ExecutionOrderTable::kNoGroup)
            ExecutionOrderTable::Set(type, ExecutionOrderTable::kNoGroup, ExecutionOrderTable::GetOrder(type));
    }
}

int AwakeFromLoadQueue::GetBucket(const TypeDescriptor* type)
{
    if (type == nullptr)
        return 7;
    const SInt32 group = ExecutionOrderTable::GetGroup(type);
    if (group >= 0 && group < kBucketCount)
        return group;
    if (type->IsRegistered())
    {
        if (type->IsDerivedFrom(Transform::GetTypeStatic()))
            return 2;
        if (TypeRegistry::IsScriptHoldingType(type->runtimeTypeIndex))
            return kScriptBucket;
        if (const TypeDescriptor* collider = FindNativeTypeByName("Collider2D"))
            if (type->IsDerivedFrom(collider))
                return 13;
    }
    return 7;
}

AwakeFromLoadQueue::AwakeFromLoadQueue()
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.set_memory_label(kMemDynamicArray);
}

void AwakeFromLoadQueue::Add(Object& object)
{
    const TypeDescriptor* type = object.GetRuntimeType();
    m_Buckets[GetBucket(type)].push_back(Item{&object, object.GetInstanceID(), type});
}

void AwakeFromLoadQueue::Reserve(size_t count)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.reserve(count);
}

bool AwakeFromLoadQueue::IsEmpty() const
{
    for (const dynamic_array<Item>& bucket : m_Buckets)
        if (!bucket.empty())
            return false;
    return true;
}

void AwakeFromLoadQueue::RegisterObjects()
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        for (Item& item : bucket)
            if (FindLoadedObject(item.instanceID) == nullptr)
                Object::RegisterInstanceID(item.object, item.instanceID);
}

void AwakeFromLoadQueue::BuildMissingTransformHierarchies()
{
    dynamic_array<Transform*> transforms(kMemTempAlloc);
    for (const dynamic_array<Item>& bucket : m_Buckets)
        for (const Item& item : bucket)
            if (item.object->Is<Transform>())
                transforms.push_back(static_cast<Transform*>(item.object));
    ::BuildMissingTransformHierarchies(transforms.data(), transforms.size());
}

void AwakeFromLoadQueue::AwakeBucket(int bucketIndex, int mode)
{
    // Game objects must not message scripts while they wake: their components are not awake yet.
    const UInt32 previous =
        bucketIndex == 1 ? SetExecutionRestrictions(GetExecutionRestrictions() | kDisallowMessagesToScripts)
                         : 0;
    for (Item& item : m_Buckets[bucketIndex])
    {
        // An earlier awake may have destroyed this object; the queue only holds its address.
        if (!AwakeFromLoadQueue_IsAlive(item))
            continue;
        ScriptingThreadStateScope threadState;
        item.object->AwakeWithMode(mode);
    }
    if (bucketIndex == 1)
        SetExecutionRestrictions(previous);
}

void AwakeFromLoadQueue::AwakeAll(int mode)
{
    for (int b = 0; b < kBucketCount; ++b)
    {
        dynamic_array<Item>& bucket = m_Buckets[b];
        std::sort(bucket.begin(), bucket.end(),
                  [](const Item& x, const Item& y) { return x.instanceID < y.instanceID; });
        if (mode == kAwakeFromLoadAfterLoading)
            for (Item& item : bucket)
                if (AwakeFromLoadQueue_IsAlive(item) && item.object->Is<GameObject>())
                    static_cast<GameObject*>(item.object)->ResetCachedActiveState();
        AwakeBucket(b, mode);
    }
}

void AwakeFromLoadQueue::AwakeAllInExecutionOrder(int mode)
{
    struct Keyed
    {
        SInt32 order;
        Item item;
    };
    dynamic_array<Keyed> keyed(kMemTempAlloc);
    for (int b = 0; b < kBucketCount; ++b)
    {
        // Sorted when the bucket's turn comes: earlier awakes may have destroyed some of its objects.
        // Each order is asked once, not per comparison (a script's goes through virtual calls).
        dynamic_array<Item>& bucket = m_Buckets[b];
        keyed.clear();
        keyed.reserve(bucket.size());
        for (const Item& item : bucket)
            if (AwakeFromLoadQueue_IsAlive(item))
                keyed.push_back(Keyed{ExecutionOrderTable::GetOrderOfInstanceAndType(item.instanceID, item.type), item});
        std::sort(keyed.begin(), keyed.end(),
                  [](const Keyed& x, const Keyed& y)
                  {
                      if (x.order != y.order)
                          return x.order < y.order;
                      return x.item.instanceID < y.item.instanceID;
                  });
        for (size_t i = 0; i < keyed.size(); ++i)
            bucket[i] = keyed[i].item;
        bucket.resize_uninitialized(keyed.size()); // destroyed entries were left out of the sort
        AwakeBucket(b, mode);
    }
}
