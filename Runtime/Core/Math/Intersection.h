// Intersection and containment tests between boxes, spheres, planes, rays and triangles, as the
// culling, light and physics code call them. Comparisons are written so a NaN input answers the
// conservative way documented on each function.
#pragma once
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Plane.h"

class Matrix4x4f;

struct Sphere
{
    Vector3f center;
    float radius = 0.0f;
};

struct Ray
{
    Vector3f origin;
    Vector3f direction; // unit length
};

// False as soon as the box lies fully behind one plane (n.c + d + |n|.e < 0); true for count <= 0.
bool AABBIntersectsPlanes(const AABB& box, const Plane* planes, int count);
// Rearranges `count` planes into groups of four (x components, then y, z, distances); the last group
// is padded with copies of the last plane. `outGroups` holds (count + 3) / 4 groups. Returns the
// count rounded up to a multiple of 4 (0 for count <= 0).
int PreparePlaneGroups(const Plane* planes, int count, PlaneGroup* outGroups);
// `count` is the value PreparePlaneGroups returned.
bool AABBIntersectsPlaneGroups(const AABB& box, const PlaneGroup* groups, int count);
// False when for some plane n.c + d < -radius.
bool SphereIntersectsPlaneGroups(const Sphere& sphere, const PlaneGroup* groups, int count);

// Strict: sum over axes of max(|cs - cb| - e, 0)^2 < r^2. Two names for one test.
bool IntersectSphereAABB(const Sphere& sphere, const AABB& box);
bool SphereIntersectsBox(const AABB& box, const Sphere& sphere);
// Transform flag bit 1 (kNonUniformScaleTransform) marks a non-uniformly scaled matrix: the box is
// tested as an oriented box. Otherwise the sphere is brought into the box's space using the
// matrix's uniform scale.
bool SphereIntersectsTransformedBox(const Matrix4x4f& localToWorld, const AABB& localBox,
                                    UInt32 transformFlags, const Sphere& sphere);

// No hit when |direction . normal| <= 1e-6; t = -(n.o + d) / (direction . n); a hit when t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* outT);
// Two-sided ray-triangle test; a hit needs t >= 0. Degenerate triangles never hit.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c,
                          float* outT = nullptr);

// Minus the most negative n.p + d over the planes; 0 when the point is in front of or on all.
float CalculatePointOutsidePlanesDistance(const Vector3f& point, const Plane* planes, int count);
