// TransformHierarchy: the pose data of one whole transform tree, stored as arrays indexed by the
// transform's position in the tree (the root is 0, subtrees follow their root in depth-first order
// through the next-index chain). Every array lives in one allocation. The per-transform changed and
// interest words hold one bit per TransformChangeDispatch system; the marking rules below decide which
// systems hear of a change. A Transform names its slot through TransformAccess {hierarchy, index};
// structural edits (re-parenting, sibling moves) rebuild the affected hierarchies, so an access is
// a loan valid until the next structural edit. World poses are cached per transform and refreshed on
// read; a local write dirties the transform's subtree, which is the index range [i, i + subtree size).
// A job working on the arrays leaves its fence on the hierarchy; main-thread access syncs it first.
// Private to the object model: code elsewhere holds TransformAccess and reads through TransformAccess.h.
#pragma once
#include "Runtime/BaseClasses/TransformAccess.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

// Scale classification of one transform: the matrix module's TransformType values (0 no scale,
// 1 uniform, 2 non-uniform) plus this bit for an odd number of negative axes.
inline constexpr UInt8 kOddNegativeScaleTransform = 4;

// The cached world pose of one transform, in two parts refreshed independently, each in an array of
// its own: what position reads need (the matrix) and what rotation reads need (the rotation part). A
// reader of positions never computes or touches rotations, and the reverse.
//
// The matrix: the world rotation-scale block (three columns, so that world = block * local point +
// position) and the world position, four floats wide (w = 0) and 16-byte aligned: a child's refresh
// reads its parent's entry, often written just before, and whole 16-byte stores forward to whole
// 16-byte loads where 12-byte pieces would stall every child on its parent.
struct alignas(16) TransformWorldMatrix
{
    Vector4f axes[3];
    Vector4f position;

    Vector3f Axis(int k) const { return axes[k].xyz(); }
    Vector3f Position() const { return position.xyz(); }
};
static_assert(sizeof(TransformWorldMatrix) == 64);

// The rotation part: the product of the local rotations from the root and the product of the local
// scales from the root.
struct alignas(16) TransformWorldRotation
{
    Quaternionf rotation;
    Vector3f lossyScale;
    // Rotation sign flips accumulated from the root down to this transform, one bit per axis (see
    // GetMirrorFlipsForScale); the children's rotations are seen through them.
    UInt32 mirrorFlips;
};
static_assert(sizeof(TransformWorldRotation) == 32);

// The stale bits of one transform's cached world pose, one per part.
enum TransformWorldPart : UInt8
{
    kTransformWorldMatrix = 0,
    kTransformWorldRotation = 1,
    kTransformWorldPartCount = 2,
};
inline constexpr UInt8 kWorldMatrixStale = 1u << kTransformWorldMatrix;
inline constexpr UInt8 kWorldRotationStale = 1u << kTransformWorldRotation;
inline constexpr UInt8 kWorldPoseStale = kWorldMatrixStale | kWorldRotationStale;

struct TransformHierarchy
{
    UInt32 capacity;
    UInt32 count;
    // Per world-pose part (TransformWorldPart): the transforms whose cached part is valid. Kept beside
    // the arrays' pointers, which every write reads anyway: while both are 0 a write skips the dirty
    // array (a write-only workload never touches it).
    mutable UInt32 cleanWorldPoses[kTransformWorldPartCount];
    // Per part: reads that found it stale since the last whole-hierarchy refresh of it (see
    // RefreshStaleWorldMatrix).
    mutable UInt32 staleReads[kTransformWorldPartCount];
    // The pending work of the jobs that read or write these arrays (empty: none). Written and cleared
    // on the main thread only; in the header's first cache line so the check costs no extra miss.
    JobFence fence;
    Vector3f* localPositions;
    Quaternionf* localRotations;
    Vector3f* localScales;
    SInt32* parentIndices; // -1 for the root
    UInt32* subtreeSizes;  // the transform itself included
    SInt32* nextIndices;   // depth-first successor, -1 at the end
    UInt64* changedSystems;
    UInt64* interestedSystems;
    UInt32* hierarchyInterest; // one bit per hierarchy-change system
    UInt8* transformTypes;
    Transform** mainTransforms;
    // World-pose cache, the two parts and their stale bits. Invariant, per part: a transform with the
    // part stale has only descendants with it stale (a read cleans a transform's part only once its
    // ancestors' are clean), so dirtying a subtree whose root is already stale costs nothing. Every
    // write of a local pose must go through the writers below or call InvalidateWorldPoseCache.
    TransformWorldMatrix* worldMatrices;
    TransformWorldRotation* worldRotations;
    UInt8* worldPoseDirty; // kWorldMatrixStale | kWorldRotationStale
    UInt64 combinedChanged; // OR of every changed word
    // Every transform with a changed bit lies in [changedBegin, changedEnd) (the range may be wider;
    // empty when begin >= end). Collecting scans this range, not the whole hierarchy: a hierarchy
    // with one moved leaf costs one word, not one per transform.
    UInt32 changedBegin;
    UInt32 changedEnd;
    SInt32 dispatchQueueIndex; // position in the change dispatch's queue, -1 when not queued
    SInt32 registryIndex;      // position in the list of live hierarchies
};

TransformHierarchy* CreateTransformHierarchy(UInt32 capacity);
// Syncs the hierarchy's job fence first: the arrays must outlive the jobs working on them.
void DestroyTransformHierarchy(TransformHierarchy* hierarchy);
// Visits every live hierarchy (the change dispatch clears a freed system slot through it), holding
// the list's lock: the loading thread registers the hierarchies of the transforms it produces.
template <class F>
void ForEachTransformHierarchy(F&& f);
size_t GetTransformHierarchyCount();
TransformHierarchy* GetTransformHierarchyAt(size_t i);
void LockTransformHierarchyList();
void UnlockTransformHierarchyList();

template <class F>
void ForEachTransformHierarchy(F&& f)
{
    LockTransformHierarchyList();
    const size_t n = GetTransformHierarchyCount();
    for (size_t i = 0; i < n; ++i)
        f(GetTransformHierarchyAt(i));
    UnlockTransformHierarchyList();
}

// Jobs on a hierarchy. The main thread schedules a job that reads or writes the arrays (through the
// functions below, which never sync) and then leaves its fence here; a fence already set is kept as
// well (the new fence covers both). Until the fence is synced the job owns the arrays: every
// main-thread access through Transform (GetTransformAccess and the pose getters and setters), the
// change dispatch and structural edits sync it first. A job may mark changes: the hierarchy is queued
// with the change dispatch when the fence is set, so the marks are collected once the job is done.
// A job must not use the Transform API (it would wait for its own fence), and change systems are
// registered and unregistered on the main thread only (which syncs every hierarchy first).
void SetTransformHierarchyFence(TransformHierarchy& h, const JobFence& fence);
void SyncTransformHierarchyFenceSlow(TransformHierarchy& h);
// One load and a branch when no job is pending.
inline void SyncTransformHierarchyFence(TransformHierarchy& h)
{
    if (h.fence.IsSet())
        SyncTransformHierarchyFenceSlow(h);
}

// The scale classification of one local scale (no ancestors).
UInt8 ComputeTransformTypeFromScale(const Vector3f& scale);
// Re-evaluates the stored scale classification of transform index from its local scale; every write
// of a local scale calls it.
void UpdateScaleState(TransformHierarchy& h, UInt32 index);
// Normalised, or the identity when |q|^2 <= 1e-30.
Quaternionf NormalizeRotationForHierarchy(const Quaternionf& q);

// Marks transform i with m and, when descendantMask is non-zero, its descendants with that mask. The
// systems of unmarkedSystems are marked on none of them (a writer leaving out its own systems).
void MarkTransformChanged(TransformHierarchy& h, UInt32 index, UInt64 mask, UInt64 descendantMask,
                          UInt64 unmarkedSystems = 0);

// Writes a local pose; true when anything changed. extraChangeBits are added to the transform's mark;
// the systems of unmarkedSystems see no change, on this transform or its descendants.
bool SetLocalTRSInHierarchy(TransformHierarchy& h, UInt32 index, const Vector3f& position,
                            const Quaternionf& rotation, const Vector3f& scale, UInt64 extraChangeBits,
                            UInt64 unmarkedSystems = 0);
// One component only, marked as SetLocalTRSInHierarchy marks a write that changes just that component.
// The other components are neither read nor renormalised (a stored rotation is normalised already).
bool SetLocalPositionInHierarchy(TransformHierarchy& h, UInt32 index, const Vector3f& position);
bool SetLocalRotationInHierarchy(TransformHierarchy& h, UInt32 index, const Quaternionf& rotation);
bool SetLocalScaleInHierarchy(TransformHierarchy& h, UInt32 index, const Vector3f& scale);

// Marks the cached world pose of transform index and its descendants stale.
void InvalidateWorldPoseCache(TransformHierarchy& h, UInt32 index);
// The world matrix / rotation part of transform index, recomputing only the transforms on its path to
// the root whose part is stale; once the reads that found a part stale reach a sixteenth of the
// hierarchy's transforms with it stale, a read refreshes all of them in one pass instead (a reader
// walking the whole tree). Reads write the cache: see RefreshWorldPoseCache (TransformAccess.h) before
// reading one hierarchy from several threads. The slow parts of the getters below.
void RefreshStaleWorldMatrix(const TransformHierarchy& h, UInt32 index);
void RefreshStaleWorldRotation(const TransformHierarchy& h, UInt32 index);
inline const TransformWorldMatrix& GetWorldMatrixInHierarchy(const TransformHierarchy& h, UInt32 index)
{
    if ((h.worldPoseDirty[index] & kWorldMatrixStale) != 0)
        RefreshStaleWorldMatrix(h, index);
    return h.worldMatrices[index];
}
inline const TransformWorldRotation& GetWorldRotationPartInHierarchy(const TransformHierarchy& h, UInt32 index)
{
    if ((h.worldPoseDirty[index] & kWorldRotationStale) != 0)
        RefreshStaleWorldRotation(h, index);
    return h.worldRotations[index];
}

// A frame mirrored by a negative scale sees rotations mirrored too: x changes sign when s.y * s.z < 0
// (bit 0), y when s.x * s.z < 0 (bit 1), z when s.x * s.y < 0 (bit 2). Only the signs matter.
UInt32 GetMirrorFlipsForScale(const Vector3f& scale);
Quaternionf ApplyMirrorFlips(const Quaternionf& q, UInt32 flips);

// Converts a world point / rotation / both into the local frame of transform index: each transform
// from the root down to index is removed in turn (inverse scale 0 for |s| < 1e-9; rotations get the
// mirror flips of each removed scale). No allocation for depths up to 64.
Vector3f InverseTransformPointInHierarchy(const TransformHierarchy& h, UInt32 index, const Vector3f& p);
void InverseTransformRotationInHierarchy(TransformAccess access, Quaternionf& rotation);
void InverseTransformPositionAndRotationInHierarchy(TransformAccess access, Vector3f& position,
                                                    Quaternionf& rotation);

// Writes a world pose: position and rotation are converted through the parent, and the local scale is
// solved so that the world rotation-scale block becomes R(rotation) * worldScale, worldScale being
// three columns (w ignored). Marks like SetLocalTRSInHierarchy, per component that changed; true when
// anything changed.
bool SetWorldPoseInHierarchy(TransformAccess access, const Vector3f& position, const Quaternionf& rotation,
                             const Vector4f* worldScaleColumns);

// The classification of the world matrix: the transform's and its ancestors' stored types combined,
// the odd-negative bit by exclusive or, the others by or; non-uniform then drops uniform.
UInt8 GetWorldTransformType(const TransformHierarchy& h, UInt32 index);
// The same combination under the name the renderers use.
inline UInt8 ComputeTransformType(const TransformHierarchy& h, UInt32 index)
{
    return GetWorldTransformType(h, index);
}
