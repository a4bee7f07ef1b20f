// TransformChangeDispatch: up to 64 systems (renderers, physics, audio...) register interest in kinds
// of transform change and later collect the transforms that changed for them. Each transform carries
// an interest word and a changed word with one bit per system; writes mark only interested systems,
// and a hierarchy with new changes queues itself once, so collecting costs the changed hierarchies,
// not the whole scene. Collecting consumes: the system's bits are cleared as they are reported.
// Both dispatch classes here are front ends without state of their own: the registrations, the masks
// the marking rules read and the queue of changed hierarchies are private to the object model.
#pragma once
#include "Runtime/BaseClasses/TransformAccess.h"
#include "Runtime/Core/Containers/dynamic_array.h"

struct TypeDescriptor;

// Interest kinds (bit values).
enum TransformChangeKind : UInt32
{
    kTransformChangePosition = 1,
    kTransformChangeRotation = 2,
    kTransformChangeScale = 4,
    kTransformChangeAny = 8, // any change of the transform itself, re-parenting included
    kTransformChangeSiblingOrder = 32,
    kTransformChangeAnimated = 64,
};

typedef SInt32 TransformChangeSystemHandle; // bit index 0..63, -1 = none

class TransformChangeDispatch
{
public:
    static constexpr int kMaxSystems = 64;

    // -1 with a message when every slot is taken.
    TransformChangeSystemHandle RegisterSystem(const char* name, UInt32 interestKinds);
    // Frees the slot (its interest and change bits are cleared everywhere) and sets the handle to -1.
    void UnregisterSystem(TransformChangeSystemHandle& handle);

    void SetSystemInterested(TransformAccess access, TransformChangeSystemHandle handle, bool interested);
    void SetSystemInterested(Transform& transform, TransformChangeSystemHandle handle, bool interested);

    // Every collecting call below consumes: the reported bits are cleared. A system set is a mask with
    // bit h for handle h. Each call appends to its output arrays and answers how many it appended.
    // Pairs stay valid until the next structural edit of their tree (see TransformAccess).
    // The transforms with a pending change for the system.
    size_t GetChangedTransforms(TransformChangeSystemHandle handle, dynamic_array<Transform*>& outTransforms);
    size_t GetChangedTransforms(TransformChangeSystemHandle handle,
                                dynamic_array<TransformAccess>& outAccesses);
    // Each transform changed for any system of the set, with the systems of the set that saw a change.
    size_t GetChangedTransformsForSystems(UInt64 systemMask, dynamic_array<Transform*>& outTransforms,
                                          dynamic_array<UInt64>& outChangedSystems);
    size_t TakeChangedTransformsForSystems(UInt64 systemMask, dynamic_array<TransformAccess>& outAccesses,
                                           dynamic_array<UInt64>& outChangedSystems);
    void ClearSystemChanges(TransformChangeSystemHandle handle);
    // Drops the pending changes of every system of the set on all transforms.
    void ClearChangesForSystems(UInt64 systemMask);
    // Calls callback(user, pairs, count) over the transforms changed for the system, consuming the
    // changes. Many changes are split into runs of kChangedTransformsPerJob run as parallel jobs (the
    // callback then runs on worker threads, once per run, and must not use the Transform API, which
    // is main-thread only); few run inline in one call. Returns once every run is done.
    static constexpr UInt32 kChangedTransformsPerJob = 256;
    typedef void (*ChangedTransformRangeCallback)(void* user, const TransformAccess* changed, size_t count);
    void DispatchChangedTransformsForSystem(TransformChangeSystemHandle handle,
                                            ChangedTransformRangeCallback callback, void* user);
    // Calls callback(user, transform, changed bits of the requested systems) for every transform with a
    // pending change of any system in the mask, clearing those bits first. Transforms destroyed or
    // moved by an earlier callback of the same dispatch are handled: destroyed ones are skipped.
    typedef void (*ChangedTransformCallback)(void* user, Transform& transform, UInt64 changedSystems);
    void DispatchChangedTransforms(UInt64 systemMask, ChangedTransformCallback callback, void* user);
};

TransformChangeDispatch& GetTransformChangeDispatch();

// TransformHierarchyChangeDispatch: up to 31 systems hear about structural changes of transforms
// they marked: children changed (2), new parent (4), hierarchy being destroyed (8), the transform
// object in a slot replaced by another (16; the access names the new one), hierarchy released (32).
// Callbacks get the accesses of the interested transforms, valid for the duration of the call.
enum TransformHierarchyChangeKind : UInt32
{
    kHierarchyChildrenChanged = 2,
    kHierarchyParentChanged = 4,
    kHierarchyWillBeDestroyed = 8,
    // Systems that keep pointers to transforms re-point them to the transform now in the slot.
    kHierarchyTransformReplaced = 16,
    // The hierarchy object is freed while its transforms live on in rebuilt ones (re-parenting, sibling
    // moves, detaching, tree builds): the accesses name the old slots, still readable during the call.
    // Systems that keep accesses of a tree look them up again from its transforms. Distinct from 8,
    // where the transforms go too.
    kHierarchyReleased = 32,
};

class TransformHierarchyChangeDispatch
{
public:
    static constexpr int kMaxSystems = 31;
    typedef void (*Callback)(const TransformAccess* accesses, UInt32 count);
    typedef SInt32 Handle;

    Handle RegisterSystem(const char* name, UInt32 kinds, Callback callback);
    // Registers and marks every transform whose game object has a component of the class or a subclass.
    Handle RegisterSystemForType(const char* name, const TypeDescriptor* type, UInt32 kinds,
                                 Callback callback);
    void UnregisterSystem(Handle& handle);
    void SetSystemInterested(TransformAccess access, Handle handle, bool interested);
};

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch();
