// TransformHierarchy storage, the marking rules and the world-space reads over the arrays.
#include "Runtime/BaseClasses/Internal/TransformHierarchy.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/Internal/TransformChangeSystems.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
dynamic_array<TransformHierarchy*>& TransformHierarchy_Live()
{
    static dynamic_array<TransformHierarchy*>* s_live = new dynamic_array<TransformHierarchy*>(kMemTransform);
    return *s_live;
}

// Transforms are produced on the loading thread too (each with a hierarchy of its own) while the
// main thread creates, releases and visits hierarchies: the list of live ones is shared. Recursive:
// a visit may release hierarchies.
Mutex& TransformHierarchy_LiveMutex()
{
    static Mutex* s_mutex = new Mutex();
    return *s_mutex;
}

size_t TransformHierarchy_AlignUp(size_t v)
{
    return (v + 15) & ~size_t(15);
}

float TransformHierarchy_SafeInverse(float s)
{
    return std::fabs(s) < 1e-9f ? 0.0f : 1.0f / s;
}
} // namespace

TransformHierarchy* CreateTransformHierarchy(UInt32 capacity)
{
    // One block: header, then each array 16-byte aligned.
    size_t offset = TransformHierarchy_AlignUp(sizeof(TransformHierarchy));
    const size_t n = capacity;
    const size_t sizes[] = {n * sizeof(Vector3f), n * sizeof(Quaternionf), n * sizeof(Vector3f),
                            n * sizeof(SInt32),   n * sizeof(UInt32),      n * sizeof(SInt32),
                            n * sizeof(UInt64),   n * sizeof(UInt64),      n * sizeof(UInt32),
                            n * sizeof(UInt8),    n * sizeof(Transform*),  n * sizeof(TransformWorldMatrix),
                            n * sizeof(TransformWorldRotation),        n * sizeof(UInt8)};
    constexpr int kArrayCount = sizeof(sizes) / sizeof(sizes[0]);
    size_t offsets[kArrayCount];
    for (int i = 0; i < kArrayCount; ++i)
    {
        offsets[i] = offset;
        offset = TransformHierarchy_AlignUp(offset + sizes[i]);
    }
    char* block = static_cast<char*>(AllocateMemory(offset, 16, kMemTransform));
    TransformHierarchy* h = reinterpret_cast<TransformHierarchy*>(block);
    h->capacity = capacity;
    h->count = 0;
    h->localPositions = reinterpret_cast<Vector3f*>(block + offsets[0]);
    h->localRotations = reinterpret_cast<Quaternionf*>(block + offsets[1]);
    h->localScales = reinterpret_cast<Vector3f*>(block + offsets[2]);
    h->parentIndices = reinterpret_cast<SInt32*>(block + offsets[3]);
    h->subtreeSizes = reinterpret_cast<UInt32*>(block + offsets[4]);
    h->nextIndices = reinterpret_cast<SInt32*>(block + offsets[5]);
    h->changedSystems = reinterpret_cast<UInt64*>(block + offsets[6]);
    h->interestedSystems = reinterpret_cast<UInt64*>(block + offsets[7]);
    h->hierarchyInterest = reinterpret_cast<UInt32*>(block + offsets[8]);
    h->transformTypes = reinterpret_cast<UInt8*>(block + offsets[9]);
    h->mainTransforms = reinterpret_cast<Transform**>(block + offsets[10]);
    h->worldMatrices = reinterpret_cast<TransformWorldMatrix*>(block + offsets[11]);
    h->worldRotations = reinterpret_cast<TransformWorldRotation*>(block + offsets[12]);
    h->worldPoseDirty = reinterpret_cast<UInt8*>(block + offsets[13]);
    // Everything starts stale: the first read of each transform computes it.
    std::memset(h->worldPoseDirty, kWorldPoseStale, n);
    for (int part = 0; part < kTransformWorldPartCount; ++part)
    {
        h->cleanWorldPoses[part] = 0;
        h->staleReads[part] = 0;
    }
    h->fence = JobFence();
    h->combinedChanged = 0;
    h->changedBegin = ~0u;
    h->changedEnd = 0;
    h->dispatchQueueIndex = -1;
    MutexLockGuard lock(TransformHierarchy_LiveMutex());
    dynamic_array<TransformHierarchy*>& live = TransformHierarchy_Live();
    h->registryIndex = static_cast<SInt32>(live.size());
    live.push_back(h);
    return h;
}

void DestroyTransformHierarchy(TransformHierarchy* h)
{
    if (h == nullptr)
        return;
    SyncTransformHierarchyFence(*h);
    GetTransformChangeSystems().RemoveHierarchy(*h);
    {
        MutexLockGuard lock(TransformHierarchy_LiveMutex());
        dynamic_array<TransformHierarchy*>& live = TransformHierarchy_Live();
        TransformHierarchy* last = live.back();
        live[h->registryIndex] = last;
        last->registryIndex = h->registryIndex;
        live.pop_back();
    }
    FreeMemory(h, kMemTransform);
}

void LockTransformHierarchyList()
{
    TransformHierarchy_LiveMutex().Lock();
}

void UnlockTransformHierarchyList()
{
    TransformHierarchy_LiveMutex().Unlock();
}

size_t GetTransformHierarchyCount()
{
    MutexLockGuard lock(TransformHierarchy_LiveMutex());
    return TransformHierarchy_Live().size();
}

TransformHierarchy* GetTransformHierarchyAt(size_t i)
{
    MutexLockGuard lock(TransformHierarchy_LiveMutex());
    return TransformHierarchy_Live()[i];
}

void SetTransformHierarchyFence(TransformHierarchy& h, const JobFence& fence)
{
    ENGINE_ASSERT(IsMainThread());
    if (!fence.IsSet())
        return;
    if (h.fence.IsSet() && !IsJobFenceDone(h.fence))
    {
        // Two unrelated jobs may both still be running: an empty group after both is done only
        // when they are, so one fence still covers every job on the arrays.
        const JobFence both[2] = {h.fence, fence};
        h.fence = GetJobQueue().ScheduleGroup(JobGroupDesc(), both, 2, false);
    }
    else
        h.fence = fence;
    // Queued now, from the main thread: a job's marks cannot queue the hierarchy from a worker.
    GetTransformChangeSystems().QueueHierarchyForJob(h);
}

void SyncTransformHierarchyFenceSlow(TransformHierarchy& h)
{
    ENGINE_ASSERT(IsMainThread());
    WaitForFence(h.fence);
}

UInt8 ComputeTransformTypeFromScale(const Vector3f& s)
{
    UInt8 type = kNoScaleTransform;
    const bool isOne = s.x == 1.0f && s.y == 1.0f && s.z == 1.0f;
    if (!isOne)
    {
        const float ax = std::fabs(s.x), ay = std::fabs(s.y), az = std::fabs(s.z);
        type = (ax == ay && ay == az) ? kUniformScaleTransform : kNonUniformScaleTransform;
    }
    int negatives = (s.x < 0.0f) + (s.y < 0.0f) + (s.z < 0.0f);
    if ((negatives & 1) != 0)
        type |= kOddNegativeScaleTransform;
    return type;
}

void UpdateScaleState(TransformHierarchy& h, UInt32 index)
{
    h.transformTypes[index] = ComputeTransformTypeFromScale(h.localScales[index]);
}

Quaternionf NormalizeRotationForHierarchy(const Quaternionf& q)
{
    const float sq = SqrMagnitude(q);
    if (sq <= 1e-30f)
        return Quaternionf::Identity();
    return q * (1.0f / std::sqrt(sq));
}

void MarkTransformChanged(TransformHierarchy& h, UInt32 index, UInt64 mask, UInt64 descendantMask,
                          UInt64 unmarkedSystems)
{
    TransformChangeSystems& systems = GetTransformChangeSystems();
    const UInt64 self = h.interestedSystems[index] & (systems.anySystems | mask) & ~unmarkedSystems;
    descendantMask &= ~unmarkedSystems;
    h.changedSystems[index] |= self;
    UInt64 combined = self;
    UInt32 markedEnd = index + 1;
    if (descendantMask != 0)
    {
        // The next-index chain of a hierarchy built depth-first is index + 1, so the descendants are
        // the index range after the transform: walked as a range, with no dependent loads.
        const UInt32 end = index + h.subtreeSizes[index];
        for (UInt32 j = index + 1; j < end; ++j)
        {
            const UInt64 bits = h.interestedSystems[j] & descendantMask;
            h.changedSystems[j] |= bits;
            combined |= bits;
        }
        markedEnd = end;
    }
    if (combined != 0)
    {
        h.combinedChanged |= combined;
        h.changedBegin = index < h.changedBegin ? index : h.changedBegin;
        h.changedEnd = markedEnd > h.changedEnd ? markedEnd : h.changedEnd;
        // A job marking from a worker leaves the dispatch alone: the hierarchy was queued when the
        // job's fence was set (the queue is main-thread state).
        if (h.dispatchQueueIndex < 0 && IsMainThread())
            systems.QueueHierarchy(h);
    }
}

namespace
{
// The marking of a local write (the values are stored already).
void TransformHierarchy_MarkLocalWrite(TransformHierarchy& h, UInt32 i, bool positionChanged,
                                       bool rotationChanged, bool scaleChanged, UInt64 extraChangeBits,
                                       UInt64 unmarkedSystems = 0)
{
    InvalidateWorldPoseCache(h, i);
    if (scaleChanged)
        UpdateScaleState(h, i);
    TransformChangeSystems& systems = GetTransformChangeSystems();
    UInt64 m = extraChangeBits;
    if (positionChanged)
        m |= systems.positionSystems;
    if (rotationChanged)
        m |= systems.rotationSystems;
    if (scaleChanged)
        m |= systems.scaleSystems;
    UInt64 d = 0;
    if (h.subtreeSizes[i] > 1)
    {
        d = m;
        if (rotationChanged || scaleChanged)
            d |= systems.positionSystems;
        if (scaleChanged)
            d |= systems.rotationSystems;
    }
    MarkTransformChanged(h, i, m, d, unmarkedSystems);
}
} // namespace

bool SetLocalTRSInHierarchy(TransformHierarchy& h, UInt32 i, const Vector3f& position,
                            const Quaternionf& rotation, const Vector3f& scale, UInt64 extraChangeBits,
                            UInt64 unmarkedSystems)
{
    const Quaternionf q = NormalizeRotationForHierarchy(rotation);
    const bool positionChanged = h.localPositions[i] != position;
    const bool rotationChanged = !(h.localRotations[i] == q);
    const bool scaleChanged = h.localScales[i] != scale;
    if (!positionChanged && !rotationChanged && !scaleChanged)
        return false;
    h.localPositions[i] = position;
    h.localRotations[i] = q;
    h.localScales[i] = scale;
    TransformHierarchy_MarkLocalWrite(h, i, positionChanged, rotationChanged, scaleChanged, extraChangeBits,
                                      unmarkedSystems);
    return true;
}

bool SetLocalPositionInHierarchy(TransformHierarchy& h, UInt32 i, const Vector3f& position)
{
    if (h.localPositions[i] == position)
        return false;
    h.localPositions[i] = position;
    TransformHierarchy_MarkLocalWrite(h, i, true, false, false, 0);
    return true;
}

bool SetLocalRotationInHierarchy(TransformHierarchy& h, UInt32 i, const Quaternionf& rotation)
{
    const Quaternionf q = NormalizeRotationForHierarchy(rotation);
    if (h.localRotations[i] == q)
        return false;
    h.localRotations[i] = q;
    TransformHierarchy_MarkLocalWrite(h, i, false, true, false, 0);
    return true;
}

bool SetLocalScaleInHierarchy(TransformHierarchy& h, UInt32 i, const Vector3f& scale)
{
    if (h.localScales[i] == scale)
        return false;
    h.localScales[i] = scale;
    TransformHierarchy_MarkLocalWrite(h, i, false, false, true, 0);
    return true;
}

void InvalidateWorldPoseCache(TransformHierarchy& h, UInt32 index)
{
    // A stale part already has a stale subtree (see the invariant on worldPoseDirty).
    if ((h.cleanWorldPoses[kTransformWorldMatrix] | h.cleanWorldPoses[kTransformWorldRotation]) == 0 ||
        h.worldPoseDirty[index] == kWorldPoseStale)
        return;
    UInt8* dirty = h.worldPoseDirty + index;
    const UInt32 n = h.subtreeSizes[index];
    UInt32 matricesCleaned = 0, rotationsCleaned = 0;
    for (UInt32 k = 0; k < n; ++k)
    {
        matricesCleaned += (dirty[k] & kWorldMatrixStale) == 0 ? 1u : 0u;
        rotationsCleaned += (dirty[k] & kWorldRotationStale) == 0 ? 1u : 0u;
        dirty[k] = kWorldPoseStale;
    }
    h.cleanWorldPoses[kTransformWorldMatrix] -= matricesCleaned;
    h.cleanWorldPoses[kTransformWorldRotation] -= rotationsCleaned;
}

namespace
{
// The arrays a world-pose refresh reads and writes, as separate non-aliasing pointers: stores into
// the byte-wide dirty array would otherwise make the compiler reload every array pointer (and the
// parent's pose) after each write.
struct TransformHierarchy_PoseArrays
{
    const Vector3f* __restrict positions;
    const Quaternionf* __restrict rotations;
    const Vector3f* __restrict scales;
    const SInt32* __restrict parents;
    TransformWorldMatrix* __restrict matrices;
    TransformWorldRotation* __restrict worldRotations;

    explicit TransformHierarchy_PoseArrays(const TransformHierarchy& h)
        : positions(h.localPositions), rotations(h.localRotations), scales(h.localScales),
          parents(h.parentIndices), matrices(h.worldMatrices), worldRotations(h.worldRotations)
    {
    }
};

// out = a * x + b * y + c * z, lane by lane in that order: loops over four plain floats, which the
// compiler turns into whole-vector arithmetic on its own.
inline void TransformHierarchy_Combine(float* __restrict out, const float* a, const float* b, const float* c,
                                       float x, float y, float z)
{
    for (int k = 0; k < 4; ++k)
        out[k] = a[k] * x + b[k] * y + c[k] * z;
}

// Recomputes the world matrix of transform i from its local pose and its parent's world matrix, which
// must be clean. Leaves the stale bit and the clean count to the caller.
inline void TransformHierarchy_ComputeWorldMatrix(const TransformHierarchy_PoseArrays& a, UInt32 i)
{
    const Quaternionf q = a.rotations[i];
    const Vector3f s = a.scales[i];
    const Vector3f t = a.positions[i];
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    // The local rotation-scale block, column by column.
    const float m00 = (1.0f - (yy + zz)) * s.x, m10 = (xy + wz) * s.x, m20 = (xz - wy) * s.x;
    const float m01 = (xy - wz) * s.y, m11 = (1.0f - (xx + zz)) * s.y, m21 = (yz + wx) * s.y;
    const float m02 = (xz + wy) * s.z, m12 = (yz - wx) * s.z, m22 = (1.0f - (xx + yy)) * s.z;
    TransformWorldMatrix& w = a.matrices[i];
    const SInt32 parent = a.parents[i];
    if (parent < 0)
    {
        w.axes[0] = Vector4f(m00, m10, m20, 0.0f);
        w.axes[1] = Vector4f(m01, m11, m21, 0.0f);
        w.axes[2] = Vector4f(m02, m12, m22, 0.0f);
        w.position = Vector4f(t, 0.0f);
        return;
    }
    // The parent's entry is copied out whole before anything is stored: the stores into this entry
    // could otherwise alias it, which splits the arithmetic into single floats.
    const TransformWorldMatrix p = a.matrices[parent];
    const float* p0 = &p.axes[0].x;
    const float* p1 = &p.axes[1].x;
    const float* p2 = &p.axes[2].x;
    TransformWorldMatrix result;
    TransformHierarchy_Combine(&result.axes[0].x, p0, p1, p2, m00, m10, m20);
    TransformHierarchy_Combine(&result.axes[1].x, p0, p1, p2, m01, m11, m21);
    TransformHierarchy_Combine(&result.axes[2].x, p0, p1, p2, m02, m12, m22);
    TransformHierarchy_Combine(&result.position.x, p0, p1, p2, t.x, t.y, t.z);
    for (int k = 0; k < 4; ++k)
        (&result.position.x)[k] += (&p.position.x)[k];
    w = result;
}

// Recomputes the world rotation part of transform i from its parent's, which must be clean.
inline void TransformHierarchy_ComputeWorldRotation(const TransformHierarchy_PoseArrays& a, UInt32 i)
{
    const Quaternionf q = a.rotations[i];
    const Vector3f s = a.scales[i];
    TransformWorldRotation& w = a.worldRotations[i];
    const SInt32 parent = a.parents[i];
    if (parent < 0)
    {
        w.rotation = q;
        w.lossyScale = s;
        w.mirrorFlips = GetMirrorFlipsForScale(s);
        return;
    }
    const TransformWorldRotation& p = a.worldRotations[parent];
    const UInt32 parentFlips = p.mirrorFlips;
    w.rotation = parentFlips == 0 ? p.rotation * q : p.rotation * ApplyMirrorFlips(q, parentFlips);
    w.lossyScale = Scale(p.lossyScale, s);
    w.mirrorFlips = parentFlips ^ GetMirrorFlipsForScale(s);
}

template <TransformWorldPart kPart>
inline void TransformHierarchy_ComputePart(const TransformHierarchy_PoseArrays& a, UInt32 i)
{
    if constexpr (kPart == kTransformWorldMatrix)
        TransformHierarchy_ComputeWorldMatrix(a, i);
    else
        TransformHierarchy_ComputeWorldRotation(a, i);
}

// Refreshes the stale parts in mask of every transform in one forward pass: depth-first order puts
// every parent before its children.
template <UInt8 kMask>
void TransformHierarchy_RefreshAll(const TransformHierarchy& h)
{
    const TransformHierarchy_PoseArrays arrays(h);
    UInt8* __restrict dirty = h.worldPoseDirty;
    const UInt32 n = h.count;
    UInt32 matricesCleaned = 0, rotationsCleaned = 0;
    for (UInt32 i = 0; i < n; ++i)
    {
        const UInt8 d = dirty[i] & kMask;
        if (d == 0)
            continue;
        if ((d & kWorldMatrixStale) != 0)
        {
            TransformHierarchy_ComputeWorldMatrix(arrays, i);
            ++matricesCleaned;
        }
        if ((d & kWorldRotationStale) != 0)
        {
            TransformHierarchy_ComputeWorldRotation(arrays, i);
            ++rotationsCleaned;
        }
        dirty[i] &= static_cast<UInt8>(~kMask);
    }
    h.cleanWorldPoses[kTransformWorldMatrix] += matricesCleaned;
    h.cleanWorldPoses[kTransformWorldRotation] += rotationsCleaned;
    for (int part = 0; part < kTransformWorldPartCount; ++part)
        if ((kMask & (1u << part)) != 0)
            h.staleReads[part] = 0;
}

template <TransformWorldPart kPart>
void TransformHierarchy_RefreshStalePart(const TransformHierarchy& h, UInt32 index)
{
    constexpr UInt8 kBit = static_cast<UInt8>(1u << kPart);
    // Collect the stale path up to the first clean ancestor (the top of the stale subtree).
    constexpr UInt32 kChain = 64;
    UInt32 chain[kChain];
    UInt32 n = 0;
    SInt32 j = static_cast<SInt32>(index);
    for (; j >= 0 && (h.worldPoseDirty[j] & kBit) != 0; j = h.parentIndices[j])
    {
        if (n == kChain)
            break;
        chain[n++] = static_cast<UInt32>(j);
    }
    // Once the reads that found stale parts reach a sixteenth of the stale transforms, the reader is
    // walking the tree: refresh every stale part in one forward pass over the arrays (parents first,
    // each child reusing its parent's fresh pose) instead of one scattered path per read. The pass
    // computes at most 16 parts per stale read made before it, so a reader of a few transforms stays
    // cheap.
    if (++h.staleReads[kPart] * 16 >= h.count - h.cleanWorldPoses[kPart])
    {
        TransformHierarchy_RefreshAll<kBit>(h);
        return;
    }
    // A path longer than the buffer refreshes its upper part first, one recursion per kChain levels.
    if (n == kChain && j >= 0 && (h.worldPoseDirty[j] & kBit) != 0)
        TransformHierarchy_RefreshStalePart<kPart>(h, static_cast<UInt32>(j));
    // (That recursion may have refreshed a whole subtree, this path included.)
    const TransformHierarchy_PoseArrays arrays(h);
    UInt32 cleaned = 0;
    while (n > 0)
    {
        const UInt32 k = chain[--n];
        if ((h.worldPoseDirty[k] & kBit) != 0)
        {
            TransformHierarchy_ComputePart<kPart>(arrays, k);
            h.worldPoseDirty[k] &= static_cast<UInt8>(~kBit);
            ++cleaned;
        }
    }
    h.cleanWorldPoses[kPart] += cleaned;
}
} // namespace

void RefreshStaleWorldMatrix(const TransformHierarchy& h, UInt32 index)
{
    TransformHierarchy_RefreshStalePart<kTransformWorldMatrix>(h, index);
}

void RefreshStaleWorldRotation(const TransformHierarchy& h, UInt32 index)
{
    TransformHierarchy_RefreshStalePart<kTransformWorldRotation>(h, index);
}

void RefreshWorldPoseCache(const TransformHierarchy& h)
{
    TransformHierarchy_RefreshAll<kWorldPoseStale>(h);
}

Vector3f GetWorldPositionInHierarchy(const TransformHierarchy& h, UInt32 index)
{
    return GetWorldMatrixInHierarchy(h, index).Position();
}

Quaternionf GetWorldRotationInHierarchy(const TransformHierarchy& h, UInt32 index)
{
    return GetWorldRotationPartInHierarchy(h, index).rotation;
}

UInt32 GetMirrorFlipsForScale(const Vector3f& s)
{
    return (s.y * s.z < 0.0f ? 1u : 0u) | (s.x * s.z < 0.0f ? 2u : 0u) | (s.x * s.y < 0.0f ? 4u : 0u);
}

Quaternionf ApplyMirrorFlips(const Quaternionf& q, UInt32 flips)
{
    return Quaternionf((flips & 1) != 0 ? -q.x : q.x, (flips & 2) != 0 ? -q.y : q.y,
                       (flips & 4) != 0 ? -q.z : q.z, q.w);
}

namespace
{
// The indices from the root down to index, for the inverse conversions (which remove the root's
// frame first). Paths up to 64 stay on the stack; deeper ones spill to a temporary array.
class TransformHierarchy_RootPath
{
public:
    TransformHierarchy_RootPath(const TransformHierarchy& h, UInt32 index) : m_Spill(kMemTempAlloc)
    {
        for (SInt32 j = static_cast<SInt32>(index); j >= 0; j = h.parentIndices[j])
        {
            if (m_Count == kInline && m_Spill.empty())
                m_Spill.assign(m_Inline, m_Inline + kInline);
            if (m_Spill.empty())
                m_Inline[m_Count] = static_cast<UInt32>(j);
            else
                m_Spill.push_back(static_cast<UInt32>(j));
            ++m_Count;
        }
    }
    UInt32 Count() const { return m_Count; }
    // k = 0 is the root.
    UInt32 FromRoot(UInt32 k) const
    {
        return m_Spill.empty() ? m_Inline[m_Count - 1 - k] : m_Spill[m_Count - 1 - k];
    }

private:
    static constexpr UInt32 kInline = 64;
    UInt32 m_Inline[kInline];
    UInt32 m_Count = 0;
    dynamic_array<UInt32> m_Spill;
};

Vector3f TransformHierarchy_InversePointStep(const TransformHierarchy& h, UInt32 j, const Vector3f& p)
{
    const Vector3f local = RotateVectorByQuat(Conjugate(h.localRotations[j]), p - h.localPositions[j]);
    const Vector3f& s = h.localScales[j];
    return Vector3f(local.x * TransformHierarchy_SafeInverse(s.x),
                    local.y * TransformHierarchy_SafeInverse(s.y),
                    local.z * TransformHierarchy_SafeInverse(s.z));
}

Quaternionf TransformHierarchy_InverseRotationStep(const TransformHierarchy& h, UInt32 j,
                                                   const Quaternionf& q)
{
    return ApplyMirrorFlips(Conjugate(h.localRotations[j]) * q, GetMirrorFlipsForScale(h.localScales[j]));
}
} // namespace

Vector3f InverseTransformPointInHierarchy(const TransformHierarchy& h, UInt32 index, const Vector3f& p)
{
    const TransformHierarchy_RootPath path(h, index);
    Vector3f local = p;
    for (UInt32 k = 0; k < path.Count(); ++k)
        local = TransformHierarchy_InversePointStep(h, path.FromRoot(k), local);
    return local;
}

void InverseTransformRotationInHierarchy(TransformAccess access, Quaternionf& rotation)
{
    const TransformHierarchy& h = *access.hierarchy;
    const TransformHierarchy_RootPath path(h, access.index);
    for (UInt32 k = 0; k < path.Count(); ++k)
        rotation = TransformHierarchy_InverseRotationStep(h, path.FromRoot(k), rotation);
}

void InverseTransformPositionAndRotationInHierarchy(TransformAccess access, Vector3f& position,
                                                    Quaternionf& rotation)
{
    const TransformHierarchy& h = *access.hierarchy;
    const TransformHierarchy_RootPath path(h, access.index);
    for (UInt32 k = 0; k < path.Count(); ++k)
    {
        const UInt32 j = path.FromRoot(k);
        position = TransformHierarchy_InversePointStep(h, j, position);
        rotation = TransformHierarchy_InverseRotationStep(h, j, rotation);
    }
}

namespace
{
// Column-major 3x3 helpers for the scale solve (columns as Vector3f).
struct TransformHierarchy_Block
{
    Vector3f c[3];
    Vector3f Apply(const Vector3f& v) const { return c[0] * v.x + c[1] * v.y + c[2] * v.z; }
};

TransformHierarchy_Block TransformHierarchy_RotationBlock(const Quaternionf& q)
{
    TransformHierarchy_Block b;
    b.c[0] = RotateVectorByQuat(q, Vector3f::kXAxis);
    b.c[1] = RotateVectorByQuat(q, Vector3f::kYAxis);
    b.c[2] = RotateVectorByQuat(q, Vector3f::kZAxis);
    return b;
}

TransformHierarchy_Block TransformHierarchy_Multiply(const TransformHierarchy_Block& a,
                                                     const TransformHierarchy_Block& b)
{
    TransformHierarchy_Block r;
    for (int k = 0; k < 3; ++k)
        r.c[k] = a.Apply(b.c[k]);
    return r;
}
} // namespace

bool SetWorldPoseInHierarchy(TransformAccess access, const Vector3f& position, const Quaternionf& rotation,
                             const Vector4f* worldScaleColumns)
{
    ENGINE_ASSERT(worldScaleColumns != nullptr);
    TransformHierarchy& h = *access.hierarchy;
    const UInt32 i = access.index;
    const SInt32 parent = h.parentIndices[i];
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    if (parent >= 0)
        InverseTransformPositionAndRotationInHierarchy(TransformAccess{&h, static_cast<UInt32>(parent)},
                                                       localPosition, localRotation);
    localRotation = NormalizeRotationForHierarchy(localRotation);

    // Scale: W = R(rotation) * M, brought into the parent's frame by the inverse of the parent's
    // world rotation-scale, (S_p^-1 R_p^T)(S_pp^-1 R_pp^T)...(S_root^-1 R_root^T); the local scale is
    // the diagonal of R(local rotation)^T * W.
    TransformHierarchy_Block m;
    for (int k = 0; k < 3; ++k)
        m.c[k] = Vector3f(worldScaleColumns[k].x, worldScaleColumns[k].y, worldScaleColumns[k].z);
    TransformHierarchy_Block w = TransformHierarchy_Multiply(TransformHierarchy_RotationBlock(rotation), m);
    for (SInt32 j = parent; j >= 0; j = h.parentIndices[j])
    {
        // Left-multiplying by each ancestor's S^-1 R^T, parent first, builds the product above with
        // each further ancestor on the right.
        const Vector3f& s = h.localScales[j];
        const Vector3f inv(TransformHierarchy_SafeInverse(s.x), TransformHierarchy_SafeInverse(s.y),
                           TransformHierarchy_SafeInverse(s.z));
        for (int k = 0; k < 3; ++k)
            w.c[k] = Scale(inv, RotateVectorByQuat(Conjugate(h.localRotations[j]), w.c[k]));
    }
    const TransformHierarchy_Block r = TransformHierarchy_RotationBlock(localRotation);
    const Vector3f localScale(Dot(r.c[0], w.c[0]), Dot(r.c[1], w.c[1]), Dot(r.c[2], w.c[2]));

    TransformChangeSystems& systems = GetTransformChangeSystems();
    const bool positionChanged = h.localPositions[i] != localPosition;
    const bool rotationChanged = !(h.localRotations[i] == localRotation);
    const bool scaleChanged = h.localScales[i] != localScale;
    if (!positionChanged && !rotationChanged && !scaleChanged)
        return false;
    h.localPositions[i] = localPosition;
    h.localRotations[i] = localRotation;
    h.localScales[i] = localScale;
    InvalidateWorldPoseCache(h, i);
    const bool hasDescendants = h.subtreeSizes[i] > 1;
    if (positionChanged || rotationChanged)
    {
        const UInt64 m =
            (positionChanged ? systems.positionSystems : 0) | (rotationChanged ? systems.rotationSystems : 0);
        const UInt64 d = hasDescendants ? m | (rotationChanged ? systems.positionSystems : 0) : 0;
        MarkTransformChanged(h, i, m, d);
    }
    if (scaleChanged)
    {
        UpdateScaleState(h, i);
        const UInt64 d =
            hasDescendants ? systems.scaleSystems | systems.positionSystems | systems.rotationSystems : 0;
        MarkTransformChanged(h, i, systems.scaleSystems, d);
    }
    return true;
}

UInt8 GetWorldTransformType(const TransformHierarchy& h, UInt32 index)
{
    UInt8 type = 0;
    for (SInt32 j = static_cast<SInt32>(index); j >= 0; j = h.parentIndices[j])
    {
        const UInt8 t = h.transformTypes[j];
        type = static_cast<UInt8>(((type ^ t) & kOddNegativeScaleTransform) | ((type | t) & 3));
    }
    if ((type & kNonUniformScaleTransform) != 0)
        type &= static_cast<UInt8>(~kUniformScaleTransform);
    return type;
}
