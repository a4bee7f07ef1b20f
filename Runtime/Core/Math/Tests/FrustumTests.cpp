// Frustum corners and slices, projected bounds and spot light corners.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/Frustum.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
// View space looking down -z from the origin; 90 degree field of view, aspect 1, near 1, far 10.
Matrix4x4f MakeProjection()
{
    Matrix4x4f p;
    p.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    return p;
}
} // namespace

TEST(FrustumCorners, NearFaceFirstInFixedOrder)
{
    Matrix4x4f clipToWorld;
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(MakeProjection(), &clipToWorld));
    Vector3f corners[8];
    ExtractFrustumCorners(clipToWorld, corners);
    const Vector3f expected[8] = {Vector3f(-1, -1, -1),  Vector3f(1, -1, -1),     Vector3f(1, 1, -1),
                                  Vector3f(-1, 1, -1),   Vector3f(-10, -10, -10), Vector3f(10, -10, -10),
                                  Vector3f(10, 10, -10), Vector3f(-10, 10, -10)};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(CompareApproximately(corners[i], expected[i], 1e-4f)) << i;
    Vector3f same[8];
    GetFrustumCorners(clipToWorld, same);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(same[i], corners[i]);

    // A matrix whose w vanishes on the near face gives zero vectors there.
    Matrix4x4f degenerate = Matrix4x4f::kIdentity;
    degenerate(3, 2) = 1.0f; // w = z + 1: zero at z = -1
    ExtractFrustumCorners(degenerate, corners);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(corners[i], Vector3f::kZero);
    EXPECT_TRUE(CompareApproximately(corners[4], Vector3f(-0.5f, -0.5f, 0.5f), 1e-6f));
}

TEST(FrustumSlices, CornersSphereAndClipToBounds)
{
    Matrix4x4f clipToWorld;
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(MakeProjection(), &clipToWorld));
    Vector3f corners[8], slice[8];
    GetFrustumCorners(clipToWorld, corners);
    GetFrustumSliceCorners(corners, 0.0f, 1.0f, slice);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(CompareApproximately(slice[i], corners[i], 1e-5f));
    GetFrustumSliceCorners(corners, 0.5f, 1.0f, slice);
    EXPECT_TRUE(CompareApproximately(slice[0], Vector3f(-5.5f, -5.5f, -5.5f), 1e-4f));
    EXPECT_TRUE(CompareApproximately(slice[6], corners[6], 1e-4f));

    const Sphere sphere = GetFrustumSliceSphere(slice);
    for (int i = 0; i < 8; ++i)
        EXPECT_LE(Magnitude(slice[i] - sphere.center), sphere.radius * 1.00001f);

    // A box that cuts the slice: every returned point lies in both.
    const MinMaxAABB bounds(Vector3f(-2, -20, -8), Vector3f(20, 20, 0));
    Vector3f points[kMaxFrustumSliceClipPoints];
    const int count = ClipFrustumSliceToBounds(slice, bounds, points);
    ASSERT_GT(count, 0);
    MinMaxAABB hull;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& p = points[i];
        hull.Encapsulate(p);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(p[k], bounds.m_Min[k] - 1e-4f);
            EXPECT_LE(p[k], bounds.m_Max[k] + 1e-4f);
        }
        // Inside the slice: depth between 5.5 and 10, |x|, |y| <= depth.
        const float depth = -p.z;
        EXPECT_GE(depth, 5.5f - 1e-3f);
        EXPECT_LE(depth, 8.0f + 1e-3f);
        EXPECT_LE(std::fabs(p.x), depth + 1e-3f);
        EXPECT_LE(std::fabs(p.y), depth + 1e-3f);
    }
    // The intersection spans x from -2 to the frustum side at depth 8, z from -8 to -5.5.
    EXPECT_NEAR(hull.m_Min.x, -2.0f, 1e-3f);
    EXPECT_NEAR(hull.m_Max.x, 8.0f, 1e-3f);
    EXPECT_NEAR(hull.m_Min.z, -8.0f, 1e-3f);
    EXPECT_NEAR(hull.m_Max.z, -5.5f, 1e-3f);

    // A box inside the slice returns its own corners; a disjoint box nothing.
    const MinMaxAABB inner(Vector3f(-1, -1, -7), Vector3f(1, 1, -6));
    const int innerCount = ClipFrustumSliceToBounds(slice, inner, points);
    EXPECT_EQ(innerCount, 8);
    EXPECT_EQ(ClipFrustumSliceToBounds(slice, MinMaxAABB(Vector3f(50, 50, 50), Vector3f(60, 60, 60)), points),
              0);
}

TEST(CalculateProjectedConvexBounds, ClipsAgainstNearPlaneAndReportsEmpty)
{
    const Matrix4x4f proj = MakeProjection();
    // A square facing the camera at depth 5, and the same square crossing the near plane.
    const Vector3f square[4] = {Vector3f(-1, -1, -5), Vector3f(1, -1, -5), Vector3f(1, 1, -5),
                                Vector3f(-1, 1, -5)};
    const int counts[1] = {4};
    MinMaxAABB bounds;
    CalculateProjectedConvexBounds(square, counts, 1, proj, &bounds);
    EXPECT_NEAR(bounds.m_Min.x, -0.2f, 1e-5f);
    EXPECT_NEAR(bounds.m_Max.y, 0.2f, 1e-5f);
    Vector3f expectedZ;
    ASSERT_TRUE(proj.PerspectiveMultiplyPoint3(square[0], &expectedZ));
    EXPECT_NEAR(bounds.m_Min.z, expectedZ.z, 1e-5f);

    const Vector3f crossing[4] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, -4),
                                  Vector3f(-1, 0, -4)};
    CalculateProjectedConvexBounds(crossing, counts, 1, proj, &bounds);
    EXPECT_NEAR(bounds.m_Min.z, -1.0f, 1e-5f); // clipped exactly at the near plane
    EXPECT_NEAR(bounds.m_Max.x, 1.0f, 1e-5f);  // x = 1 at depth 1

    // A face with many vertices (a 100-gon disk of radius 1 at depth 5) keeps all of them.
    Vector3f disk[100];
    for (int i = 0; i < 100; ++i)
    {
        const float angle = 2.0f * 3.14159265f * i / 100.0f;
        disk[i] = Vector3f(std::cos(angle), std::sin(angle), -5.0f);
    }
    const int diskCount[1] = {100};
    CalculateProjectedConvexBounds(disk, diskCount, 1, proj, &bounds);
    EXPECT_NEAR(bounds.m_Min.x, -0.2f, 1e-5f);
    EXPECT_NEAR(bounds.m_Max.x, 0.2f, 1e-5f);
    EXPECT_NEAR(bounds.m_Min.y, -0.2f, 1e-5f);
    EXPECT_NEAR(bounds.m_Max.y, 0.2f, 1e-5f);

    // Entirely behind the camera: nothing left.
    const Vector3f behind[4] = {Vector3f(-1, -1, 5), Vector3f(1, -1, 5), Vector3f(1, 1, 5),
                                Vector3f(-1, 1, 5)};
    CalculateProjectedConvexBounds(behind, counts, 1, proj, &bounds);
    EXPECT_EQ(bounds.m_Min, Vector3f::kInfinity);
    EXPECT_EQ(bounds.m_Max, -Vector3f::kInfinity);
}

TEST(CalculateSpotLightCorners, ApexThenFarCornersInOrder)
{
    Matrix4x4f light;
    light.SetTR(Vector3f(1, 2, 3), Quaternionf::Identity());
    Vector3f corners[5];
    CalculateSpotLightCorners(light, corners, 10.0f, 2.0f); // half size 10 / 2 = 5
    const Vector3f expected[5] = {Vector3f(1, 2, 3), Vector3f(-4, -3, 13), Vector3f(6, -3, 13),
                                  Vector3f(6, 7, 13), Vector3f(-4, 7, 13)};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(CompareApproximately(corners[i], expected[i], 1e-5f)) << i;
}
