// Box, sphere, plane, ray and triangle tests.
#include "Runtime/Core/Math/Intersection.h"

#include <cmath>

#include "Runtime/Core/Math/Matrix4x4.h"

bool AABBIntersectsPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Plane& p = planes[i];
        const float reach = std::fabs(p.normal.x) * box.m_Extent.x + std::fabs(p.normal.y) * box.m_Extent.y +
                            std::fabs(p.normal.z) * box.m_Extent.z;
        if (Dot(p.normal, box.m_Center) + p.distance + reach < 0.0f)
            return false;
    }
    return true;
}

int PreparePlaneGroups(const Plane* planes, int count, PlaneGroup* outGroups)
{
    if (count <= 0)
        return 0;
    const int rounded = (count + 3) & ~3;
    for (int i = 0; i < rounded; ++i)
    {
        const Plane& p = planes[i < count ? i : count - 1];
        PlaneGroup& g = outGroups[i / 4];
        g.nx[i % 4] = p.normal.x;
        g.ny[i % 4] = p.normal.y;
        g.nz[i % 4] = p.normal.z;
        g.d[i % 4] = p.distance;
    }
    return rounded;
}

bool AABBIntersectsPlaneGroups(const AABB& box, const PlaneGroup* groups, int count)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int gi = 0; gi < count / 4; ++gi)
    {
        const PlaneGroup& g = groups[gi];
        bool outside = false;
        for (int k = 0; k < 4; ++k)
        {
            const float dist = g.nx[k] * c.x + g.ny[k] * c.y + g.nz[k] * c.z + g.d[k];
            const float reach =
                std::fabs(g.nx[k]) * e.x + std::fabs(g.ny[k]) * e.y + std::fabs(g.nz[k]) * e.z;
            outside |= dist + reach < 0.0f;
        }
        if (outside)
            return false;
    }
    return true;
}

bool SphereIntersectsPlaneGroups(const Sphere& sphere, const PlaneGroup* groups, int count)
{
    const Vector3f& c = sphere.center;
    for (int gi = 0; gi < count / 4; ++gi)
    {
        const PlaneGroup& g = groups[gi];
        bool outside = false;
        for (int k = 0; k < 4; ++k)
            outside |= g.nx[k] * c.x + g.ny[k] * c.y + g.nz[k] * c.z + g.d[k] < -sphere.radius;
        if (outside)
            return false;
    }
    return true;
}

bool IntersectSphereAABB(const Sphere& sphere, const AABB& box)
{
    return SqrDistanceToAABB(sphere.center, box.m_Center, box.m_Extent) < sphere.radius * sphere.radius;
}

bool SphereIntersectsBox(const AABB& box, const Sphere& sphere)
{
    return IntersectSphereAABB(sphere, box);
}

bool SphereIntersectsTransformedBox(const Matrix4x4f& localToWorld, const AABB& localBox,
                                    UInt32 transformFlags, const Sphere& sphere)
{
    const Vector3f boxCenter = localToWorld.MultiplyPoint3(localBox.m_Center);
    const Vector3f axes[3] = {localToWorld.GetAxisX(), localToWorld.GetAxisY(), localToWorld.GetAxisZ()};
    if (transformFlags & kNonUniformScaleTransform)
    {
        // Oriented box: each axis normalised, its half extent scaled by the axis length.
        const Vector3f offset = sphere.center - boxCenter;
        float sqrDistance = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const float length = Magnitude(axes[i]);
            const float along = length > 0.0f ? std::fabs(Dot(offset, axes[i])) / length : 0.0f;
            const float d = along - localBox.m_Extent[i] * length;
            if (d > 0.0f)
                sqrDistance += d * d;
        }
        return sqrDistance < sphere.radius * sphere.radius;
    }
    const float scale = Magnitude(axes[0]);
    if (!(scale > 0.0f))
        return SqrMagnitude(sphere.center - boxCenter) < sphere.radius * sphere.radius;
    // Uniform scale: the inverse is R^T / scale with R = axes / scale.
    const Vector3f offset = sphere.center - boxCenter;
    const float invSqrScale = 1.0f / (scale * scale);
    Sphere local;
    local.center = localBox.m_Center +
                   Vector3f(Dot(offset, axes[0]), Dot(offset, axes[1]), Dot(offset, axes[2])) * invSqrScale;
    local.radius = sphere.radius / scale;
    return IntersectSphereAABB(local, localBox);
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* outT)
{
    const float denominator = Dot(ray.direction, plane.normal);
    if (!(std::fabs(denominator) > 1e-6f))
        return false;
    const float t = -(Dot(plane.normal, ray.origin) + plane.distance) / denominator;
    *outT = t;
    return t > 0.0f;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c,
                          float* outT)
{
    // Moller-Trumbore.
    const Vector3f edge1 = b - a;
    const Vector3f edge2 = c - a;
    const Vector3f p = Cross(ray.direction, edge2);
    const float det = Dot(edge1, p);
    if (std::fabs(det) < 1e-12f)
        return false;
    const float invDet = 1.0f / det;
    const Vector3f s = ray.origin - a;
    const float u = Dot(s, p) * invDet;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, edge1);
    const float v = Dot(ray.direction, q) * invDet;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = Dot(edge2, q) * invDet;
    if (!(t >= 0.0f))
        return false;
    if (outT != nullptr)
        *outT = t;
    return true;
}

float CalculatePointOutsidePlanesDistance(const Vector3f& point, const Plane* planes, int count)
{
    float mostNegative = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(point);
        if (d < mostNegative)
            mostNegative = d;
    }
    return -mostNegative;
}
