// AwakeFromLoadQueue: loaded objects waiting for their awake-from-load, in 21 buckets so that
// classes others depend on wake first (game objects before transforms before components, scripts
// last). Within a bucket objects wake in instance-ID order.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
struct TypeDescriptor;

class AwakeFromLoadQueue
{
public:
    static constexpr int kBucketCount = 21;
    static constexpr int kScriptBucket = 20; // script components: woken last
    struct Item
    {
        Object* object;
        SInt32 instanceID;
        const TypeDescriptor* type;
    };

    AwakeFromLoadQueue();
    void Add(Object& object);
    void Reserve(size_t count);
    // Registers every object in the instance-ID map (each takes its run-time type index first).
    void RegisterObjects();
    // Links the queued transforms to the parents and children their data names and builds their
    // hierarchies (the object model's BuildMissingTransformHierarchies). After RegisterObjects,
    // before AwakeAll.
    void BuildMissingTransformHierarchies();
    // Bucket by bucket; in mode 3 every queued game object's cached activity is reset first, since
    // it may have been computed before the hierarchy existed.
    void AwakeAll(int mode);
    // The same without the mode-3 reset of cached activity, each bucket ordered by execution order
    // (ExecutionOrderTable: a script's order for script-backed objects, else the class's), then
    // instance ID. Every awake runs without the caller's script context (ScriptingThreadStateScope),
    // in both forms.
    void AwakeAllInExecutionOrder(int mode);
    bool IsEmpty() const;
    const dynamic_array<Item>& GetBucket(int bucket) const { return m_Buckets[bucket]; }

    static int GetBucket(const TypeDescriptor* type);

private:
    void AwakeBucket(int bucketIndex, int mode);

    dynamic_array<Item> m_Buckets[kBucketCount];
};

// The class priorities, kept as the classes' groups in the ExecutionOrderTable. Registered once at
// start-up (before loading starts); exact classes win over the family rules (transforms 2,
// script-holding classes 20, 2D colliders 13, everything else 7).
void RegisterAwakeFromLoadPriority(const TypeDescriptor* type, int bucket);
void RegisterDefaultAwakeFromLoadPriorities();
void ClearAwakeFromLoadPriorities();
