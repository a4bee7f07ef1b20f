// The private half of the transform change dispatches. TransformChangeSystems holds what
// TransformChangeDispatch registered (each system's interest kinds, the masks by kind that the
// marking rules read on every write) and the queue of hierarchies holding changes some system wants;
// the hierarchy storage uses it without the public dispatch, which reports Transform objects. The
// structural notices are how tree edits reach the systems of TransformHierarchyChangeDispatch.
// Main thread only, except the masks: jobs that mark changes read them, so registration syncs
// every hierarchy's jobs before it changes them.
#pragma once
#include "Runtime/BaseClasses/TransformAccess.h"
#include "Runtime/Core/Containers/dynamic_array.h"

struct TransformChangeSystems
{
    static constexpr int kMaxSystems = 64; // one bit of the interest and changed words each

    UInt32 kinds[kMaxSystems] = {};      // TransformChangeKind bits per system, 0 for a free slot
    const char* names[kMaxSystems] = {}; // as registered; null for a free slot
    UInt64 usedSystems = 0;
    // The systems interested in each kind; rebuilt on every registration change.
    UInt64 positionSystems = 0;
    UInt64 rotationSystems = 0;
    UInt64 scaleSystems = 0;
    UInt64 anySystems = 0;
    // Hierarchies with pending changes, each once (its dispatchQueueIndex is its position here).
    dynamic_array<TransformHierarchy*> queue{kMemTransform};

    // The mask of the systems registered for any of the kinds.
    UInt64 GetSystemsInterestedIn(UInt32 interestKinds) const;
    // A hierarchy with changes some system wants; appended once until it is drained.
    void QueueHierarchy(TransformHierarchy& hierarchy);
    // Appended (once) whatever its changes: a job on it may mark some. Collecting syncs the job first
    // and drops the hierarchy when it holds nothing a system wants.
    void QueueHierarchyForJob(TransformHierarchy& hierarchy);
    void RemoveHierarchy(TransformHierarchy& hierarchy);
};

TransformChangeSystems& GetTransformChangeSystems();

// Structural notices (TransformHierarchyChangeKind). Tells every system registered for the kind about
// the interested transforms among these.
void DispatchHierarchyChange(Transform* const* transforms, size_t count, UInt32 kind);
// kHierarchyReleased for the interested slots of a hierarchy about to be freed (call it before
// freeing). Slots whose transform was destroyed by an earlier callback are left out.
void DispatchHierarchyReleased(TransformHierarchy& hierarchy);
