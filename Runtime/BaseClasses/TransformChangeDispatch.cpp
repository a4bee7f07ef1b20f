// Both transform dispatches: system slots, the queue of changed hierarchies, collection, and the
// structural-change callbacks.
#include "Runtime/BaseClasses/TransformChangeDispatch.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/Log.h"

TransformChangeDispatch& GetTransformChangeDispatch()
{
    static TransformChangeDispatch* s_dispatch = new TransformChangeDispatch();
    return *s_dispatch;
}

namespace
{
// Once no bit is left anywhere the changed range starts over (it only ever widens otherwise).
void TransformChangeDispatch_ResetRangeIfClean(TransformHierarchy& h)
{
    if (h.combinedChanged == 0)
    {
        h.changedBegin = ~0u;
        h.changedEnd = 0;
    }
}

// The system masks are read by jobs that mark changes: no job may be running while they change.
void TransformChangeDispatch_SyncAllJobs()
{
    ForEachTransformHierarchy([](TransformHierarchy* h) { SyncTransformHierarchyFence(*h); });
}
} // namespace

TransformChangeSystemHandle TransformChangeDispatch::RegisterSystem(const char* name, UInt32 interestKinds)
{
    TransformChangeDispatch_SyncAllJobs();
    for (int i = 0; i < kMaxSystems; ++i)
    {
        if ((m_UsedSystems & (UInt64(1) << i)) == 0)
        {
            m_UsedSystems |= UInt64(1) << i;
            m_SystemKinds[i] = interestKinds;
            m_SystemNames[i] = name;
            RebuildMasks();
            return i;
        }
    }
    LOG_ERROR("Only up to %d systems are supported in TransformChangeDispatch", kMaxSystems);
    return -1;
}

void TransformChangeDispatch::UnregisterSystem(TransformChangeSystemHandle& handle)
{
    if (handle < 0 || handle >= kMaxSystems)
    {
        handle = -1;
        return;
    }
    // A later system reusing the slot must start with no interest and no stale changes.
    const UInt64 keep = ~(UInt64(1) << handle);
    ForEachTransformHierarchy(
        [keep](TransformHierarchy* h)
        {
            SyncTransformHierarchyFence(*h);
            for (UInt32 i = 0; i < h->count; ++i)
            {
                h->interestedSystems[i] &= keep;
                h->changedSystems[i] &= keep;
            }
            h->combinedChanged &= keep;
            TransformChangeDispatch_ResetRangeIfClean(*h);
        });
    m_UsedSystems &= keep;
    m_SystemKinds[handle] = 0;
    m_SystemNames[handle] = nullptr;
    RebuildMasks();
    handle = -1;
}

void TransformChangeDispatch::RebuildMasks()
{
    m_PositionSystems = GetSystemsInterestedIn(kTransformChangePosition);
    m_RotationSystems = GetSystemsInterestedIn(kTransformChangeRotation);
    m_ScaleSystems = GetSystemsInterestedIn(kTransformChangeScale);
    m_AnySystems = GetSystemsInterestedIn(kTransformChangeAny);
}

UInt64 TransformChangeDispatch::GetSystemsInterestedIn(UInt32 kinds) const
{
    UInt64 mask = 0;
    for (int i = 0; i < kMaxSystems; ++i)
        if ((m_SystemKinds[i] & kinds) != 0)
            mask |= UInt64(1) << i;
    return mask;
}

void TransformChangeDispatch::SetSystemInterested(TransformAccess access, TransformChangeSystemHandle handle,
                                                  bool interested)
{
    if (access.hierarchy == nullptr || handle < 0 || handle >= kMaxSystems)
        return;
    SyncTransformHierarchyFence(*access.hierarchy);
    const UInt64 bit = UInt64(1) << handle;
    UInt64& word = access.hierarchy->interestedSystems[access.index];
    word = interested ? (word | bit) : (word & ~bit);
    if (!interested)
        access.hierarchy->changedSystems[access.index] &= ~bit;
}

void TransformChangeDispatch::SetSystemInterested(Transform& transform, TransformChangeSystemHandle handle,
                                                  bool interested)
{
    SetSystemInterested(transform.GetTransformAccess(), handle, interested);
}

void TransformChangeDispatch::QueueHierarchy(TransformHierarchy& h)
{
    if (h.dispatchQueueIndex >= 0 || (h.combinedChanged & m_UsedSystems) == 0)
        return;
    h.dispatchQueueIndex = static_cast<SInt32>(m_Queue.size());
    m_Queue.push_back(&h);
}

void TransformChangeDispatch::QueueHierarchyForJob(TransformHierarchy& h)
{
    if (h.dispatchQueueIndex >= 0)
        return;
    h.dispatchQueueIndex = static_cast<SInt32>(m_Queue.size());
    m_Queue.push_back(&h);
}

void TransformChangeDispatch::RemoveHierarchy(TransformHierarchy& h)
{
    if (h.dispatchQueueIndex < 0)
        return;
    TransformHierarchy* last = m_Queue.back();
    m_Queue[h.dispatchQueueIndex] = last;
    last->dispatchQueueIndex = h.dispatchQueueIndex;
    m_Queue.pop_back();
    h.dispatchQueueIndex = -1;
}

size_t TransformChangeDispatch::GetChangedTransforms(TransformChangeSystemHandle handle,
                                                     dynamic_array<Transform*>& out)
{
    if (handle < 0 || handle >= kMaxSystems)
        return 0;
    const UInt64 bit = UInt64(1) << handle;
    const size_t before = out.size();
    for (size_t q = m_Queue.size(); q-- > 0;)
    {
        TransformHierarchy* h = m_Queue[q];
        SyncTransformHierarchyFence(*h);
        if ((h->combinedChanged & bit) != 0)
        {
            const UInt32 end = h->changedEnd < h->count ? h->changedEnd : h->count;
            for (UInt32 i = h->changedBegin; i < end; ++i)
            {
                if ((h->changedSystems[i] & bit) != 0)
                {
                    h->changedSystems[i] &= ~bit;
                    out.push_back(h->mainTransforms[i]);
                }
            }
            h->combinedChanged &= ~bit;
            TransformChangeDispatch_ResetRangeIfClean(*h);
        }
        if ((h->combinedChanged & m_UsedSystems) == 0)
            RemoveHierarchy(*h);
    }
    return out.size() - before;
}

void TransformChangeDispatch::ClearSystemChanges(TransformChangeSystemHandle handle)
{
    if (handle < 0 || handle >= kMaxSystems)
        return;
    const UInt64 keep = ~(UInt64(1) << handle);
    for (size_t q = m_Queue.size(); q-- > 0;)
    {
        TransformHierarchy* h = m_Queue[q];
        SyncTransformHierarchyFence(*h);
        const UInt32 end = h->changedEnd < h->count ? h->changedEnd : h->count;
        for (UInt32 i = h->changedBegin; i < end; ++i)
            h->changedSystems[i] &= keep;
        h->combinedChanged &= keep;
        TransformChangeDispatch_ResetRangeIfClean(*h);
        if ((h->combinedChanged & m_UsedSystems) == 0)
            RemoveHierarchy(*h);
    }
}

void TransformChangeDispatch::DispatchChangedTransforms(UInt64 systemMask, ChangedTransformCallback callback,
                                                        void* user)
{
    struct Pending
    {
        SInt32 instanceID;
        UInt64 bits;
    };
    // Collect first, by instance ID: callbacks may re-parent (rebuilding hierarchies) or destroy.
    dynamic_array<Pending> pending(kMemTempAlloc);
    for (size_t q = m_Queue.size(); q-- > 0;)
    {
        TransformHierarchy* h = m_Queue[q];
        SyncTransformHierarchyFence(*h);
        if ((h->combinedChanged & systemMask) != 0)
        {
            const UInt32 end = h->changedEnd < h->count ? h->changedEnd : h->count;
            for (UInt32 i = h->changedBegin; i < end; ++i)
            {
                const UInt64 bits = h->changedSystems[i] & systemMask;
                if (bits != 0)
                {
                    h->changedSystems[i] &= ~systemMask;
                    pending.push_back(Pending{h->mainTransforms[i]->GetInstanceID(), bits});
                }
            }
            h->combinedChanged &= ~systemMask;
            TransformChangeDispatch_ResetRangeIfClean(*h);
        }
        if ((h->combinedChanged & m_UsedSystems) == 0)
            RemoveHierarchy(*h);
    }
    for (const Pending& p : pending)
    {
        Object* object = Object::IDToPointer(p.instanceID);
        if (object != nullptr)
            callback(user, *static_cast<Transform*>(object), p.bits);
    }
}

// --- hierarchy change dispatch -------------------------------------------------------------------

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch()
{
    static TransformHierarchyChangeDispatch* s_dispatch = new TransformHierarchyChangeDispatch();
    return *s_dispatch;
}

TransformHierarchyChangeDispatch::Handle
TransformHierarchyChangeDispatch::RegisterSystem(const char* name, UInt32 kinds, Callback callback)
{
    for (int i = 0; i < kMaxSystems; ++i)
    {
        if (m_Callbacks[i] == nullptr)
        {
            m_Callbacks[i] = callback;
            m_Kinds[i] = kinds;
            m_Names[i] = name;
            return i;
        }
    }
    LOG_ERROR("TransformHierarchyChangeDispatch only supports up to %d systems", kMaxSystems);
    return -1;
}

TransformHierarchyChangeDispatch::Handle
TransformHierarchyChangeDispatch::RegisterSystemForType(const char* name, const TypeDescriptor* type,
                                                        UInt32 kinds, Callback callback)
{
    const Handle handle = RegisterSystem(name, kinds, callback);
    if (handle < 0)
        return handle;
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(type, objects, false);
    for (Object* object : objects)
    {
        Kovra::Component* component = static_cast<Kovra::Component*>(object);
        if (!object->Is<Kovra::Component>())
            continue;
        if (Transform* t = component->GetTransformPtr())
            SetSystemInterested(t->GetTransformAccess(), handle, true);
    }
    return handle;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(Handle& handle)
{
    if (handle >= 0 && handle < kMaxSystems)
    {
        const UInt32 keep = ~(1u << handle);
        ForEachTransformHierarchy(
            [keep](TransformHierarchy* h)
            {
                SyncTransformHierarchyFence(*h);
                for (UInt32 i = 0; i < h->count; ++i)
                    h->hierarchyInterest[i] &= keep;
            });
        m_Callbacks[handle] = nullptr;
        m_Kinds[handle] = 0;
        m_Names[handle] = nullptr;
    }
    handle = -1;
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformAccess access, Handle handle,
                                                           bool interested)
{
    if (access.hierarchy == nullptr || handle < 0 || handle >= kMaxSystems)
        return;
    SyncTransformHierarchyFence(*access.hierarchy);
    UInt32& word = access.hierarchy->hierarchyInterest[access.index];
    word = interested ? (word | (1u << handle)) : (word & ~(1u << handle));
}

void TransformHierarchyChangeDispatch::DispatchSelf(Transform* const* transforms, size_t count, UInt32 kind)
{
    // Instance IDs first: a callback may destroy or re-parent transforms of later systems' lists.
    dynamic_array<SInt32> ids(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        ids.push_back(transforms[i]->GetInstanceID());
    dynamic_array<TransformAccess> accesses(kMemTempAlloc);
    for (int s = 0; s < kMaxSystems; ++s)
    {
        if (m_Callbacks[s] == nullptr || (m_Kinds[s] & kind) == 0)
            continue;
        accesses.clear();
        for (SInt32 id : ids)
        {
            Object* object = Object::IDToPointer(id);
            if (object == nullptr)
                continue;
            const TransformAccess access = static_cast<Transform*>(object)->GetTransformAccess();
            if (access.hierarchy != nullptr &&
                (access.hierarchy->hierarchyInterest[access.index] & (1u << s)) != 0)
                accesses.push_back(access);
        }
        if (!accesses.empty())
            m_Callbacks[s](accesses.data(), static_cast<UInt32>(accesses.size()));
    }
}
