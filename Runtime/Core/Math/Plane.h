// Plane: the points p with dot(normal, p) + distance = 0; positive values lie in front. Culling
// planes point inwards, so a box is outside once it lies fully behind one plane. PlaneGroup is the
// structure-of-arrays form of four planes that the culling loops test in one pass.
#pragma once
#include "Runtime/Core/Math/Vector3.h"

struct Plane
{
    Vector3f normal;
    float distance = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}

    constexpr float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
static_assert(sizeof(Plane) == 16);

struct PlaneGroup
{
    float nx[4];
    float ny[4];
    float nz[4];
    float d[4];
};
static_assert(sizeof(PlaneGroup) == 64);
