// TransformAccess: how code outside the transform storage names one transform's pose, as
// {hierarchy, index}. The hierarchy's layout is private to the object model; holders of an access
// (a change-dispatch callback, a benchmark) read world-space values through the functions below.
// An access is a loan: valid until the next structural edit of its tree (re-parenting, sibling
// moves, destruction), which rebuilds the hierarchy.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class Transform;
struct TransformHierarchy;
struct Quaternionf;
struct Vector3f;

struct TransformAccess
{
    TransformHierarchy* hierarchy = nullptr;
    UInt32 index = 0;
};

// Brings every cached world pose of the hierarchy up to date. Reads refresh the cache, so two threads
// must not read one hierarchy while any of its transforms is stale; after this call (on the owning
// thread) reads write nothing and may run in parallel.
void RefreshWorldPoseCache(const TransformHierarchy& h);

// World-space reads, served by the cache.
Vector3f GetWorldPositionInHierarchy(const TransformHierarchy& h, UInt32 index);
Quaternionf GetWorldRotationInHierarchy(const TransformHierarchy& h, UInt32 index);
