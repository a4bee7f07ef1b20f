// Both transform dispatches: registration, collection of the queued changes, and the structural-change
// callbacks. The registrations and the queue themselves live in TransformChangeSystems.
#include "Runtime/BaseClasses/TransformChangeDispatch.h"

#include "Runtime/BaseClasses/Internal/TransformChangeSystems.h"
#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/Log.h"

static_assert(TransformChangeDispatch::kMaxSystems == TransformChangeSystems::kMaxSystems,
              "a handle is a bit of the interest and changed words");

TransformChangeDispatch& GetTransformChangeDispatch()
{
    static TransformChangeDispatch s_dispatch;
    return s_dispatch;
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

void TransformChangeDispatch_RebuildMasks(TransformChangeSystems& systems)
{
    systems.positionSystems = systems.GetSystemsInterestedIn(kTransformChangePosition);
    systems.rotationSystems = systems.GetSystemsInterestedIn(kTransformChangeRotation);
    systems.scaleSystems = systems.GetSystemsInterestedIn(kTransformChangeScale);
    systems.anySystems = systems.GetSystemsInterestedIn(kTransformChangeAny);
}
} // namespace

TransformChangeSystemHandle TransformChangeDispatch::RegisterSystem(const char* name, UInt32 interestKinds)
{
    TransformChangeDispatch_SyncAllJobs();
    TransformChangeSystems& systems = GetTransformChangeSystems();
    for (int i = 0; i < kMaxSystems; ++i)
    {
        if ((systems.usedSystems & (UInt64(1) << i)) == 0)
        {
            systems.usedSystems |= UInt64(1) << i;
            systems.kinds[i] = interestKinds;
            systems.names[i] = name;
            TransformChangeDispatch_RebuildMasks(systems);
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
    TransformChangeSystems& systems = GetTransformChangeSystems();
    systems.usedSystems &= keep;
    systems.kinds[handle] = 0;
    systems.names[handle] = nullptr;
    TransformChangeDispatch_RebuildMasks(systems);
    handle = -1;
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

namespace
{
// The one collection walk behind every collecting call: visits (hierarchy, index, bits of the mask)
// for each transform with a pending change of a system in the mask, clearing those bits, and drops
// drained hierarchies from the queue.
template <class Visit>
void TransformChangeDispatch_CollectChanges(UInt64 systemMask, Visit&& visit)
{
    TransformChangeSystems& systems = GetTransformChangeSystems();
    // Backwards: RemoveHierarchy moves the last entry (already visited) into the freed place.
    for (size_t q = systems.queue.size(); q-- > 0;)
    {
        TransformHierarchy* h = systems.queue[q];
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
                    visit(*h, i, bits);
                }
            }
            h->combinedChanged &= ~systemMask;
            TransformChangeDispatch_ResetRangeIfClean(*h);
        }
        if ((h->combinedChanged & systems.usedSystems) == 0)
            systems.RemoveHierarchy(*h);
    }
}

UInt64 TransformChangeDispatch_HandleBit(TransformChangeSystemHandle handle)
{
    return handle >= 0 && handle < TransformChangeDispatch::kMaxSystems ? UInt64(1) << handle : 0;
}
} // namespace

size_t TransformChangeDispatch::GetChangedTransforms(TransformChangeSystemHandle handle,
                                                     dynamic_array<Transform*>& out)
{
    const size_t before = out.size();
    TransformChangeDispatch_CollectChanges(TransformChangeDispatch_HandleBit(handle),
                                           [&out](TransformHierarchy& h, UInt32 i, UInt64)
                                           { out.push_back(h.mainTransforms[i]); });
    return out.size() - before;
}

size_t TransformChangeDispatch::GetChangedTransforms(TransformChangeSystemHandle handle,
                                                     dynamic_array<TransformAccess>& out)
{
    const size_t before = out.size();
    TransformChangeDispatch_CollectChanges(TransformChangeDispatch_HandleBit(handle),
                                           [&out](TransformHierarchy& h, UInt32 i, UInt64) {
                                               out.push_back(TransformAccess{&h, i});
                                           });
    return out.size() - before;
}

size_t TransformChangeDispatch::GetChangedTransformsForSystems(UInt64 systemMask,
                                                               dynamic_array<Transform*>& outTransforms,
                                                               dynamic_array<UInt64>& outChangedSystems)
{
    const size_t before = outTransforms.size();
    TransformChangeDispatch_CollectChanges(systemMask,
                                           [&](TransformHierarchy& h, UInt32 i, UInt64 bits)
                                           {
                                               outTransforms.push_back(h.mainTransforms[i]);
                                               outChangedSystems.push_back(bits);
                                           });
    return outTransforms.size() - before;
}

size_t TransformChangeDispatch::TakeChangedTransformsForSystems(UInt64 systemMask,
                                                                dynamic_array<TransformAccess>& outAccesses,
                                                                dynamic_array<UInt64>& outChangedSystems)
{
    const size_t before = outAccesses.size();
    TransformChangeDispatch_CollectChanges(systemMask,
                                           [&](TransformHierarchy& h, UInt32 i, UInt64 bits)
                                           {
                                               outAccesses.push_back(TransformAccess{&h, i});
                                               outChangedSystems.push_back(bits);
                                           });
    return outAccesses.size() - before;
}

void TransformChangeDispatch::ClearSystemChanges(TransformChangeSystemHandle handle)
{
    ClearChangesForSystems(TransformChangeDispatch_HandleBit(handle));
}

void TransformChangeDispatch::ClearChangesForSystems(UInt64 systemMask)
{
    // Every hierarchy holding a bit of a registered system is queued, so the queue covers all transforms.
    TransformChangeDispatch_CollectChanges(systemMask, [](TransformHierarchy&, UInt32, UInt64) {});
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
    TransformChangeDispatch_CollectChanges(
        systemMask,
        [&pending](TransformHierarchy& h, UInt32 i, UInt64 bits) {
            pending.push_back(Pending{h.mainTransforms[i]->GetInstanceID(), bits});
        });
    for (const Pending& p : pending)
    {
        Object* object = Object::IDToPointer(p.instanceID);
        if (object != nullptr)
            callback(user, *static_cast<Transform*>(object), p.bits);
    }
}

namespace
{
struct TransformChangeDispatch_RangeJob
{
    const TransformAccess* changed;
    size_t count;
    TransformChangeDispatch::ChangedTransformRangeCallback callback;
    void* user;

    static void Run(void* data, unsigned index)
    {
        const TransformChangeDispatch_RangeJob& job =
            *static_cast<const TransformChangeDispatch_RangeJob*>(data);
        const size_t begin = size_t(index) * TransformChangeDispatch::kChangedTransformsPerJob;
        const size_t remaining = job.count - begin;
        const size_t n = remaining < TransformChangeDispatch::kChangedTransformsPerJob
                             ? remaining
                             : TransformChangeDispatch::kChangedTransformsPerJob;
        job.callback(job.user, job.changed + begin, n);
    }
};
} // namespace

void TransformChangeDispatch::DispatchChangedTransformsForSystem(TransformChangeSystemHandle handle,
                                                                 ChangedTransformRangeCallback callback,
                                                                 void* user)
{
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    GetChangedTransforms(handle, changed);
    if (changed.empty())
        return;
    if (changed.size() <= kChangedTransformsPerJob)
    {
        callback(user, changed.data(), changed.size());
        return;
    }
    // The pairs stay valid while the jobs run: the main thread waits here, so nothing rebuilds a tree.
    TransformChangeDispatch_RangeJob job{changed.data(), changed.size(), callback, user};
    const UInt32 runs =
        static_cast<UInt32>((changed.size() + kChangedTransformsPerJob - 1) / kChangedTransformsPerJob);
    JobFence fence;
    ScheduleParallelJob(fence, &TransformChangeDispatch_RangeJob::Run, &job, runs);
    WaitForFence(fence);
}

// --- hierarchy change dispatch -------------------------------------------------------------------

namespace
{
// The structural systems' registrations (a free entry has no callback).
struct TransformHierarchyChangeSystems
{
    TransformHierarchyChangeDispatch::Callback callbacks[TransformHierarchyChangeDispatch::kMaxSystems] = {};
    UInt32 kinds[TransformHierarchyChangeDispatch::kMaxSystems] = {};
    const char* names[TransformHierarchyChangeDispatch::kMaxSystems] = {};
};

TransformHierarchyChangeSystems& GetTransformHierarchyChangeSystems()
{
    static TransformHierarchyChangeSystems* s_systems = new TransformHierarchyChangeSystems();
    return *s_systems;
}
} // namespace

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch()
{
    static TransformHierarchyChangeDispatch s_dispatch;
    return s_dispatch;
}

TransformHierarchyChangeDispatch::Handle
TransformHierarchyChangeDispatch::RegisterSystem(const char* name, UInt32 kinds, Callback callback)
{
    TransformHierarchyChangeSystems& systems = GetTransformHierarchyChangeSystems();
    for (int i = 0; i < kMaxSystems; ++i)
    {
        if (systems.callbacks[i] == nullptr)
        {
            systems.callbacks[i] = callback;
            systems.kinds[i] = kinds;
            systems.names[i] = name;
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
        TransformHierarchyChangeSystems& systems = GetTransformHierarchyChangeSystems();
        systems.callbacks[handle] = nullptr;
        systems.kinds[handle] = 0;
        systems.names[handle] = nullptr;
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

void DispatchHierarchyChange(Transform* const* transforms, size_t count, UInt32 kind)
{
    const TransformHierarchyChangeSystems& systems = GetTransformHierarchyChangeSystems();
    // Instance IDs first: a callback may destroy or re-parent transforms of later systems' lists.
    dynamic_array<SInt32> ids(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        ids.push_back(transforms[i]->GetInstanceID());
    dynamic_array<TransformAccess> accesses(kMemTempAlloc);
    for (int s = 0; s < TransformHierarchyChangeDispatch::kMaxSystems; ++s)
    {
        if (systems.callbacks[s] == nullptr || (systems.kinds[s] & kind) == 0)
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
            systems.callbacks[s](accesses.data(), static_cast<UInt32>(accesses.size()));
    }
}

void DispatchHierarchyReleased(TransformHierarchy& h)
{
    const TransformHierarchyChangeSystems& registered = GetTransformHierarchyChangeSystems();
    constexpr int kMaxSystems = TransformHierarchyChangeDispatch::kMaxSystems;
    UInt32 systems = 0;
    for (int s = 0; s < kMaxSystems; ++s)
        if (registered.callbacks[s] != nullptr && (registered.kinds[s] & kHierarchyReleased) != 0)
            systems |= 1u << s;
    if (systems == 0)
        return; // nobody listens: a rebuild costs no scan
    SyncTransformHierarchyFence(h);
    struct Slot
    {
        UInt32 index;
        SInt32 instanceID;
    };
    // Instance IDs first: a callback may destroy transforms another system still has to hear about.
    dynamic_array<Slot> slots(kMemTempAlloc);
    for (UInt32 i = 0; i < h.count; ++i)
        if ((h.hierarchyInterest[i] & systems) != 0)
            slots.push_back(Slot{i, h.mainTransforms[i]->GetInstanceID()});
    dynamic_array<TransformAccess> accesses(kMemTempAlloc);
    for (int s = 0; s < kMaxSystems && !slots.empty(); ++s)
    {
        if ((systems & (1u << s)) == 0)
            continue;
        accesses.clear();
        for (const Slot& slot : slots)
            if ((h.hierarchyInterest[slot.index] & (1u << s)) != 0 &&
                Object::IDToPointer(slot.instanceID) != nullptr)
                accesses.push_back(TransformAccess{&h, slot.index});
        // Checked again: an earlier callback may have unregistered this system.
        if (!accesses.empty() && registered.callbacks[s] != nullptr &&
            (registered.kinds[s] & kHierarchyReleased) != 0)
            registered.callbacks[s](accesses.data(), static_cast<UInt32>(accesses.size()));
    }
}
