// Box, sphere, plane, ray and triangle tests.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
// The six inward planes of the box [-1, 1]^3.
void UnitCubePlanes(Plane* planes)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        Vector3f n;
        n[axis] = 1.0f;
        planes[2 * axis] = Plane(n, 1.0f);      // x >= -1
        planes[2 * axis + 1] = Plane(-n, 1.0f); // x <= 1
    }
}
} // namespace

TEST(AABBIntersectsPlanes, BehindOnePlaneIsOutside)
{
    Plane planes[6];
    UnitCubePlanes(planes);
    struct Case
    {
        AABB box;
        bool inside;
    };
    const Case cases[] = {
        {AABB(Vector3f(0, 0, 0), Vector3f(0.1f, 0.1f, 0.1f)), true},
        {AABB(Vector3f(1.5f, 0, 0), Vector3f(0.6f, 0.1f, 0.1f)), true}, // straddles x = 1
        {AABB(Vector3f(1.5f, 0, 0), Vector3f(0.5f, 0.1f, 0.1f)), true}, // touches x = 1
        {AABB(Vector3f(1.5f, 0, 0), Vector3f(0.4f, 0.1f, 0.1f)), false},
        {AABB(Vector3f(0, -3, 0), Vector3f(1, 1, 1)), false},
    };
    PlaneGroup groups[2];
    const int groupCount = PreparePlaneGroups(planes, 6, groups);
    EXPECT_EQ(groupCount, 8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.box.m_Center.x);
        EXPECT_EQ(AABBIntersectsPlanes(c.box, planes, 6), c.inside);
        EXPECT_EQ(AABBIntersectsPlaneGroups(c.box, groups, groupCount), c.inside);
    }
    EXPECT_TRUE(AABBIntersectsPlanes(cases[4].box, planes, 0));
    EXPECT_TRUE(AABBIntersectsPlanes(cases[4].box, planes, -1));
}

TEST(PlaneGroups, PaddingAndAgreementWithPerPlaneTests)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Plane planes[5];
    for (Plane& p : planes)
        p = Plane(Normalize(Vector3f(u(rng), u(rng), u(rng))), u(rng) * 2.0f);
    PlaneGroup groups[2];
    ASSERT_EQ(PreparePlaneGroups(planes, 5, groups), 8);
    EXPECT_EQ(PreparePlaneGroups(planes, 0, groups), 0);
    // Group 1 lane 0 is plane 4; lanes 1..3 repeat it.
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(groups[1].nx[lane], planes[4].normal.x);
        EXPECT_EQ(groups[1].d[lane], planes[4].distance);
    }
    EXPECT_EQ(groups[0].nz[2], planes[2].normal.z);
    for (int i = 0; i < 500; ++i)
    {
        const AABB box(Vector3f(u(rng), u(rng), u(rng)) * 3.0f,
                       Vector3f(std::fabs(u(rng)), std::fabs(u(rng)), std::fabs(u(rng))));
        EXPECT_EQ(AABBIntersectsPlaneGroups(box, groups, 8), AABBIntersectsPlanes(box, planes, 5));
        Sphere sphere;
        sphere.center = box.m_Center;
        sphere.radius = box.m_Extent.x;
        bool expected = true;
        for (const Plane& p : planes)
            expected = expected && !(p.GetDistanceToPoint(sphere.center) < -sphere.radius);
        EXPECT_EQ(SphereIntersectsPlaneGroups(sphere, groups, 8), expected);
    }
}

TEST(AABBRelations, WithinOverlapAndIntersection)
{
    const AABB big(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    EXPECT_TRUE(AABBLiesWithin(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)), big)); // touching faces
    EXPECT_FALSE(AABBLiesWithin(AABB(Vector3f(1, 1, 1.01f), Vector3f(1, 1, 1)), big));
    EXPECT_FALSE(AABBLiesWithin(big, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1))));

    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    const AABB overlapping(Vector3f(1.9f, 0.5f, -0.5f), Vector3f(1, 1, 1));
    EXPECT_FALSE(AABBOverlaps(a, touching));
    EXPECT_TRUE(AABBOverlapsInclusive(a, touching));
    EXPECT_TRUE(AABBOverlaps(a, overlapping));
    EXPECT_FALSE(AABBOverlapsInclusive(a, AABB(Vector3f(0, 2.01f, 0), Vector3f(1, 1, 1))));

    MinMaxAABB out(Vector3f(7, 7, 7), Vector3f(8, 8, 8));
    ASSERT_TRUE(IntersectAABBs(MinMaxAABB(a), MinMaxAABB(overlapping), &out));
    EXPECT_TRUE(CompareApproximately(out.m_Min, Vector3f(0.9f, -0.5f, -1), 1e-6f));
    EXPECT_TRUE(CompareApproximately(out.m_Max, Vector3f(1, 1, 0.5f), 1e-6f));
    const MinMaxAABB before = out;
    EXPECT_FALSE(IntersectAABBs(MinMaxAABB(a), MinMaxAABB(AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1))), &out));
    EXPECT_EQ(out.m_Min, before.m_Min);
}

TEST(SphereBox, StrictDistanceTestAndSquaredDistance)
{
    const AABB box(Vector3f(1, 1, 1), Vector3f(1, 2, 3));
    EXPECT_EQ(SqrDistanceToAABB(Vector3f(1.5f, 0, 3), box.m_Center, box.m_Extent), 0.0f);
    EXPECT_FLOAT_EQ(SqrDistanceToAABB(Vector3f(4, 4, 1), box.m_Center, box.m_Extent), 4.0f + 1.0f + 0.0f);
    EXPECT_FLOAT_EQ(SqrDistanceToAABB(Vector3f(-2, 1, -4), box.m_Center, box.m_Extent), 4.0f + 0.0f + 4.0f);
    Sphere s;
    s.center = Vector3f(3, 1, 1); // distance 1 from the face x = 2
    s.radius = 1.0f;
    EXPECT_FALSE(IntersectSphereAABB(s, box)); // touching is not intersecting
    EXPECT_FALSE(SphereIntersectsBox(box, s));
    s.radius = 1.001f;
    EXPECT_TRUE(IntersectSphereAABB(s, box));
    EXPECT_TRUE(SphereIntersectsBox(box, s));
}

TEST(SphereIntersectsTransformedBox, MatchesLocalSpaceTest)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const AABB local(Vector3f(0.5f, 0, -0.5f), Vector3f(1, 2, 0.5f));
    const Quaternionf rotation = NormalizeSafe(Quaternionf(0.3f, 0.1f, -0.4f, 0.8f));
    for (const Vector3f& scale : {Vector3f(2, 2, 2), Vector3f(1, 3, 0.5f)})
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(3, -1, 2), rotation, scale);
        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4f::InvertGeneral(m, &inverse));
        const UInt32 flags = ComputeTransformType(m, 1e-5f);
        const bool uniform = scale.x == scale.y;
        EXPECT_EQ(flags, uniform ? kUniformScaleTransform : kNonUniformScaleTransform);
        int hits = 0;
        for (int i = 0; i < 400; ++i)
        {
            Sphere s;
            s.center = m.MultiplyPoint3(Vector3f(u(rng), u(rng), u(rng)) * 4.0f);
            s.radius = std::fabs(u(rng)) * 2.0f;
            const bool result = SphereIntersectsTransformedBox(m, local, flags, s);
            hits += result;
            if (uniform)
            {
                // Exact in the box's space: the sphere stays a sphere of radius r / scale.
                Sphere ls;
                ls.center = inverse.MultiplyPoint3(s.center);
                ls.radius = s.radius / scale.x;
                const float margin =
                    SqrDistanceToAABB(ls.center, local.m_Center, local.m_Extent) - ls.radius * ls.radius;
                if (std::fabs(margin) > 1e-4f)
                {
                    EXPECT_EQ(result, IntersectSphereAABB(ls, local));
                }
            }
            else
            {
                // The oriented box in world space: distance from the sphere centre to the box.
                const Vector3f offset = s.center - m.MultiplyPoint3(local.m_Center);
                float sqr = 0.0f;
                const Vector3f axes[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
                for (int k = 0; k < 3; ++k)
                {
                    const float len = Magnitude(axes[k]);
                    const float d = std::fabs(Dot(offset, axes[k] / len)) - local.m_Extent[k] * len;
                    sqr += d > 0 ? d * d : 0.0f;
                }
                if (std::fabs(sqr - s.radius * s.radius) > 1e-3f)
                {
                    EXPECT_EQ(result, sqr < s.radius * s.radius);
                }
            }
        }
        EXPECT_GT(hits, 20);
        EXPECT_LT(hits, 380);
    }
}

TEST(TransformAABB, CentreExtentAndCornerFormsAgree)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), NormalizeSafe(Quaternionf(0.2f, 0.4f, 0.1f, 0.9f)), Vector3f(2, -1, 0.5f));
    const AABB box(Vector3f(0.5f, -1, 2), Vector3f(1, 2, 3));
    AABB ce;
    TransformAABB(box, m, &ce);
    MinMaxAABB corners, other1, other2;
    TransformAABB(MinMaxAABB(box), m, &corners);
    TransformMinMaxAABB(MinMaxAABB(box), m, &other1);
    TransformAABBMinMax(MinMaxAABB(box), m, &other2);
    EXPECT_TRUE(CompareApproximately(ce.GetMin(), corners.m_Min, 1e-5f));
    EXPECT_TRUE(CompareApproximately(ce.GetMax(), corners.m_Max, 1e-5f));
    EXPECT_EQ(other1.m_Min, corners.m_Min);
    EXPECT_EQ(other2.m_Max, corners.m_Max);
    // The result contains every transformed corner and is tight on each axis.
    for (int c = 0; c < 8; ++c)
    {
        const Vector3f local((c & 1) ? box.GetMax().x : box.GetMin().x,
                             (c & 2) ? box.GetMax().y : box.GetMin().y,
                             (c & 4) ? box.GetMax().z : box.GetMin().z);
        const Vector3f p = m.MultiplyPoint3(local);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(p[k], corners.m_Min[k]);
            EXPECT_LE(p[k], corners.m_Max[k]);
        }
    }
}

TEST(IntersectRayPlane, ParallelBehindAndHit)
{
    const Plane ground(Vector3f(0, 1, 0), 2.0f); // y = -2
    struct Case
    {
        Ray ray;
        bool hit;
        float t;
    };
    const Case cases[] = {
        {{Vector3f(0, 3, 0), Vector3f(0, -1, 0)}, true, 5.0f},
        {{Vector3f(0, 3, 0), Vector3f(0, 1, 0)}, false, -5.0f},                // plane behind the origin
        {{Vector3f(0, 3, 0), Vector3f(1, 0, 0)}, false, 0.0f},                 // parallel
        {{Vector3f(0, 3, 0), Normalize(Vector3f(1, -1e-7f, 0))}, false, 0.0f}, // |d.n| <= 1e-6
        {{Vector3f(0, -2, 0), Vector3f(0, -1, 0)}, false, 0.0f},               // on the plane: t = 0
    };
    for (const Case& c : cases)
    {
        float t = 123.0f;
        EXPECT_EQ(IntersectRayPlane(c.ray, ground, &t), c.hit);
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(t, c.t);
        }
    }
}

TEST(IntersectRayTriangle, HitsInsideFromBothSides)
{
    const Vector3f a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    struct Case
    {
        Vector3f origin;
        Vector3f direction;
        bool hit;
    };
    const Case cases[] = {
        {Vector3f(0.5f, 0.5f, 3), Vector3f(0, 0, -1), true},
        {Vector3f(0.5f, 0.5f, -3), Vector3f(0, 0, 1), true},  // back face
        {Vector3f(1.5f, 1.5f, 3), Vector3f(0, 0, -1), false}, // outside the hypotenuse
        {Vector3f(0.5f, 0.5f, 3), Vector3f(0, 0, 1), false},  // pointing away
        {Vector3f(0.5f, 0.5f, 3), Vector3f(1, 0, 0), false},  // parallel
    };
    for (const Case& k : cases)
    {
        float t = -1.0f;
        EXPECT_EQ(IntersectRayTriangle(Ray{k.origin, k.direction}, a, b, c, &t), k.hit);
        if (k.hit)
        {
            EXPECT_FLOAT_EQ(t, 3.0f);
        }
    }
    EXPECT_FALSE(IntersectRayTriangle(Ray{Vector3f(0, 0, 3), Vector3f(0, 0, -1)}, a, a, b));
}

TEST(CalculatePointOutsidePlanesDistance, MostNegativeDistance)
{
    Plane planes[6];
    UnitCubePlanes(planes);
    EXPECT_EQ(CalculatePointOutsidePlanesDistance(Vector3f(0, 0.5f, 1), planes, 6), 0.0f);
    EXPECT_FLOAT_EQ(CalculatePointOutsidePlanesDistance(Vector3f(3, -1.5f, 0), planes, 6), 2.0f);
    EXPECT_EQ(CalculatePointOutsidePlanesDistance(Vector3f(3, 0, 0), planes, 0), 0.0f);
}
