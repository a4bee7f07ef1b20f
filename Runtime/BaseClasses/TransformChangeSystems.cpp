// The change dispatch's registrations and its queue of changed hierarchies (see
// Internal/TransformChangeSystems.h). Needs the hierarchy layout only, not Transform.
#include "Runtime/BaseClasses/Internal/TransformChangeSystems.h"

#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"

TransformChangeSystems& GetTransformChangeSystems()
{
    static TransformChangeSystems* s_systems = new TransformChangeSystems();
    return *s_systems;
}

UInt64 TransformChangeSystems::GetSystemsInterestedIn(UInt32 interestKinds) const
{
    UInt64 mask = 0;
    for (int i = 0; i < kMaxSystems; ++i)
        if ((kinds[i] & interestKinds) != 0)
            mask |= UInt64(1) << i;
    return mask;
}

void TransformChangeSystems::QueueHierarchy(TransformHierarchy& h)
{
    if (h.dispatchQueueIndex >= 0 || (h.combinedChanged & usedSystems) == 0)
        return;
    h.dispatchQueueIndex = static_cast<SInt32>(queue.size());
    queue.push_back(&h);
}

void TransformChangeSystems::QueueHierarchyForJob(TransformHierarchy& h)
{
    if (h.dispatchQueueIndex >= 0)
        return;
    h.dispatchQueueIndex = static_cast<SInt32>(queue.size());
    queue.push_back(&h);
}

void TransformChangeSystems::RemoveHierarchy(TransformHierarchy& h)
{
    if (h.dispatchQueueIndex < 0)
        return;
    TransformHierarchy* last = queue.back();
    queue[h.dispatchQueueIndex] = last;
    last->dispatchQueueIndex = h.dispatchQueueIndex;
    queue.pop_back();
    h.dispatchQueueIndex = -1;
}
