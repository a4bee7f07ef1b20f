// Collision records shared by shapes, contacts and the broad-phase: boxes, ray-cast input and
// output, contact manifolds in local form (kept across steps for warm starting) and their world
// form, plus the manifold functions of every shape pair and the overlap test.
#pragma once
#include "Modules/Physics2D/solver/b2Math.h"

namespace physics2d
{
class b2Shape;
class b2CircleShape;
class b2EdgeShape;
class b2PolygonShape;

inline constexpr unsigned char b2_nullFeature = 0xFF;

struct b2ContactFeature
{
    enum Type
    {
        e_vertex = 0,
        e_face = 1
    };
    unsigned char indexA;
    unsigned char indexB;
    unsigned char typeA;
    unsigned char typeB;
};

union b2ContactID
{
    b2ContactFeature cf;
    unsigned int key;
};

struct b2ManifoldPoint
{
    b2Vec2 localPoint;
    float normalImpulse;
    float tangentImpulse;
    b2ContactID id;
};

struct b2Manifold
{
    enum Type
    {
        e_circles = 0,
        e_faceA = 1,
        e_faceB = 2
    };
    b2ManifoldPoint points[b2_maxManifoldPoints];
    b2Vec2 localNormal;
    b2Vec2 localPoint;
    Type type;
    int pointCount;
};

struct b2WorldManifold
{
    void Initialize(const b2Manifold* manifold, const b2Transform& xfA, float radiusA, const b2Transform& xfB,
                    float radiusB);
    b2Vec2 normal;
    b2Vec2 points[b2_maxManifoldPoints];
    float separations[b2_maxManifoldPoints];
};

struct b2ClipVertex
{
    b2Vec2 v;
    b2ContactID id;
};

struct b2RayCastInput
{
    b2Vec2 p1, p2;
    float maxFraction;
};

struct b2RayCastOutput
{
    b2Vec2 normal;
    float fraction;
};

struct b2AABB
{
    b2Vec2 lowerBound;
    b2Vec2 upperBound;

    bool IsValid() const
    {
        b2Vec2 d = upperBound - lowerBound;
        return d.x >= 0.0f && d.y >= 0.0f && lowerBound.IsValid() && upperBound.IsValid();
    }
    b2Vec2 GetCenter() const { return 0.5f * (lowerBound + upperBound); }
    b2Vec2 GetExtents() const { return 0.5f * (upperBound - lowerBound); }
    float GetPerimeter() const
    {
        return 2.0f * ((upperBound.x - lowerBound.x) + (upperBound.y - lowerBound.y));
    }
    void Combine(const b2AABB& aabb)
    {
        lowerBound = b2Min(lowerBound, aabb.lowerBound);
        upperBound = b2Max(upperBound, aabb.upperBound);
    }
    void Combine(const b2AABB& a, const b2AABB& b)
    {
        lowerBound = b2Min(a.lowerBound, b.lowerBound);
        upperBound = b2Max(a.upperBound, b.upperBound);
    }
    bool Contains(const b2AABB& aabb) const
    {
        return lowerBound.x <= aabb.lowerBound.x && lowerBound.y <= aabb.lowerBound.y &&
               aabb.upperBound.x <= upperBound.x && aabb.upperBound.y <= upperBound.y;
    }
};

// Boxes that only touch count as overlapping.
inline bool b2TestOverlap(const b2AABB& a, const b2AABB& b)
{
    if (b.lowerBound.x - a.upperBound.x > 0.0f || b.lowerBound.y - a.upperBound.y > 0.0f)
        return false;
    if (a.lowerBound.x - b.upperBound.x > 0.0f || a.lowerBound.y - b.upperBound.y > 0.0f)
        return false;
    return true;
}

void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA,
                      const b2CircleShape* circleB, const b2Transform& xfB);
void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                               const b2CircleShape* circleB, const b2Transform& xfB);
void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                       const b2PolygonShape* polygonB, const b2Transform& xfB);
void b2CollideRoundedPolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA,
                              const b2PolygonShape* polygonB, const b2Transform& xfB);
void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                            const b2CircleShape* circleB, const b2Transform& xfB);
void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA,
                             const b2PolygonShape* polygonB, const b2Transform& xfB);

int b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset,
                        int vertexIndexA);

bool b2TestOverlap(const b2Shape* shapeA, int indexA, const b2Shape* shapeB, int indexB,
                   const b2Transform& xfA, const b2Transform& xfB);
} // namespace physics2d
