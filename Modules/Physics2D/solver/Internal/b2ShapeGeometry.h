// Geometry shared by the shape types: cloning into the block allocator, segment and capsule
// tests, segment bounds and the area centroid of a vertex loop.
#pragma once
#include <new>

#include "Modules/Physics2D/solver/Internal/b2BlockAllocator.h"
#include "Modules/Physics2D/solver/b2Shape.h"

namespace physics2d
{
template <typename T>
b2Shape* Shapes_CloneInto(const T& shape, b2BlockAllocator* allocator)
{
    void* mem = allocator->Allocate(sizeof(T));
    T* clone = new (mem) T();
    // Copy the fields, not the object, so the chain's owned array is handled by its own Clone.
    clone->m_type = shape.m_type;
    clone->m_radius = shape.m_radius;
    return clone;
}

// Closest point of segment s1-s2 to p; the first vertex for a degenerate segment.
inline b2Vec2 Shapes_ClosestOnSegment(const b2Vec2& s1, const b2Vec2& s2, const b2Vec2& p)
{
    b2Vec2 e = s2 - s1;
    float ee = b2Dot(e, e);
    if (ee < b2_epsilon * b2_epsilon)
        return s1;
    float t = b2Clamp(b2Dot(p - s1, e) / ee, 0.0f, 1.0f);
    return s1 + t * e;
}

inline bool Shapes_CapsuleContains(const b2Vec2& s1, const b2Vec2& s2, float radius, const b2Vec2& p)
{
    b2Vec2 c = Shapes_ClosestOnSegment(s1, s2, p);
    return b2DistanceSquared(c, p) <= radius * radius;
}

// Ray p1-p2 against segment s1-s2 whose right-hand normal faces the ray's start (slop k = 100
// epsilon). With n the segment's right normal scaled by its length, a / denom is the fraction
// along the ray and mu2 / denom the position along the segment.
inline bool Shapes_TestSegment(float* lambda, const b2Vec2& p1, const b2Vec2& p2, float maxLambda,
                               const b2Vec2& s1, const b2Vec2& s2)
{
    const float kSlop = 100.0f * b2_epsilon;
    b2Vec2 d = s2 - s1;
    b2Vec2 r = p2 - p1;
    b2Vec2 n = b2Cross(d, 1.0f);
    float denom = -b2Dot(r, n);
    if (denom > kSlop)
    {
        b2Vec2 b = p1 - s1;
        float a = b2Dot(b, n);
        if (0.0f <= a && a <= maxLambda * denom)
        {
            float mu2 = -r.x * b.y + r.y * b.x;
            if (-kSlop * denom <= mu2 && mu2 <= (1.0f + kSlop) * denom)
            {
                *lambda = a / denom;
                return true;
            }
        }
    }
    return false;
}

inline bool Shapes_RayCastThinEdge(b2RayCastOutput* output, const b2RayCastInput& input,
                                   const b2Transform& xf, const b2Vec2& s1, const b2Vec2& s2)
{
    b2Vec2 p1 = b2MulT(xf, input.p1);
    b2Vec2 p2 = b2MulT(xf, input.p2);
    auto area = [](const b2Vec2& a, const b2Vec2& b, const b2Vec2& c)
    { return (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x); };
    float a1 = area(p1, p2, s2);
    float a2 = area(p1, p2, s1);
    if (a1 * a2 > 0.0f)
        return false;
    float a3 = area(s1, s2, p1);
    float a4 = a3 + a2 - a1;
    if (a3 * a4 >= 0.0f)
        return false;
    float t = a3 / (a3 - a4);
    // A hit beyond the ray's allowed fraction is no hit: queries clip the ray as they go.
    if (t > input.maxFraction)
        return false;
    b2Vec2 e = s2 - s1;
    b2Vec2 normal(e.y, -e.x);
    normal.Normalize();
    if (b2Dot(normal, p1 - s1) < 0.0f)
        normal = -normal;
    output->fraction = t;
    output->normal = b2Mul(xf.q, normal);
    return true;
}

inline bool Shapes_RayCastCapsuleWorld(b2RayCastOutput* output, const b2RayCastInput& input,
                                       const b2Transform& xf, const b2Vec2& s1, const b2Vec2& s2,
                                       float radius)
{
    b2RayCastInput local;
    local.p1 = b2MulT(xf, input.p1);
    local.p2 = b2MulT(xf, input.p2);
    local.maxFraction = input.maxFraction;
    if (!b2RayCastCapsule(output, local, s1, s2, radius))
        return false;
    output->normal = b2Mul(xf.q, output->normal);
    return true;
}

inline void Shapes_SegmentAABB(b2AABB* aabb, const b2Transform& xf, const b2Vec2& s1, const b2Vec2& s2,
                               float margin)
{
    b2Vec2 v1 = b2Mul(xf, s1);
    b2Vec2 v2 = b2Mul(xf, s2);
    b2Vec2 r(margin, margin);
    aabb->lowerBound = b2Min(v1, v2) - r;
    aabb->upperBound = b2Max(v1, v2) + r;
}

inline b2Vec2 Shapes_ComputeCentroid(const b2Vec2* vs, int count)
{
    b2Vec2 s(0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
        s += vs[i];
    s *= 1.0f / (float)count;
    b2Vec2 c(0.0f, 0.0f);
    float area = 0.0f;
    const float inv3 = 1.0f / 3.0f;
    for (int i = 0; i < count; ++i)
    {
        b2Vec2 p2 = vs[i];
        b2Vec2 p3 = i + 1 < count ? vs[i + 1] : vs[0];
        float triangleArea = 0.5f * b2Cross(p2 - s, p3 - s);
        area += triangleArea;
        c += triangleArea * inv3 * (s + p2 + p3);
    }
    float absArea = b2Abs(area);
    if (absArea < b2_epsilon)
        return s; // degenerate (a segment): the mean is the only meaningful centre
    return (1.0f / absArea) * c;
}
} // namespace physics2d
