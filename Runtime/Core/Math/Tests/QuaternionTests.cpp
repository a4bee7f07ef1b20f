// Quaternion conversions, look rotations, slerp and the Euler-angle forms.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
const float kPi = 3.14159265f;

Quaternionf AxisQuat(int axis, float angle)
{
    Quaternionf q(0, 0, 0, std::cos(angle * 0.5f));
    q[axis] = std::sin(angle * 0.5f);
    return q;
}

// Compose Euler angles (component i = angle about axis i) in the application order of `order`.
Quaternionf ComposeEuler(const Vector3f& e, int order)
{
    static const int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const int* axes = kAxes[order];
    return AxisQuat(axes[2], e[axes[2]]) * AxisQuat(axes[1], e[axes[1]]) * AxisQuat(axes[0], e[axes[0]]);
}

// Both rotate each axis to the same place (q and -q are the same rotation).
bool SameRotation(const Quaternionf& a, const Quaternionf& b, float epsilon)
{
    for (const Vector3f& axis : {Vector3f::kXAxis, Vector3f::kYAxis, Vector3f::kZAxis})
        if (!CompareApproximately(RotateVectorByQuat(a, axis), RotateVectorByQuat(b, axis), epsilon))
            return false;
    return true;
}
} // namespace

TEST(Quaternion, MatrixAndVectorRotationAgree)
{
    const Quaternionf q = NormalizeSafe(Quaternionf(0.1f, 0.7f, -0.2f, 0.6f));
    Matrix3x3f m;
    QuaternionToMatrix(q, &m);
    const Vector3f v(1.5f, -2.0f, 0.25f);
    EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(v), RotateVectorByQuat(q, v), 1e-5f));
    EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-5f);
    Quaternionf back;
    MatrixToQuaternion(m, &back);
    EXPECT_TRUE(SameRotation(back, q, 1e-5f));
    // Inverse undoes, and products compose right to left.
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(Inverse(q), RotateVectorByQuat(q, v)), v, 1e-5f));
    const Quaternionf r = AxisQuat(1, 0.7f);
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q * r, v),
                                     RotateVectorByQuat(q, RotateVectorByQuat(r, v)), 1e-5f));
    // Inverse of a non-unit quaternion.
    const Quaternionf s = q * 3.0f;
    EXPECT_TRUE(CompareApproximately(s * Inverse(s), Quaternionf::Identity(), 1e-5f));
}

TEST(Quaternion, NormalizeSafeFallsBackToIdentity)
{
    EXPECT_EQ(NormalizeSafe(Quaternionf(0, 0, 0, 0)), Quaternionf::Identity());
    EXPECT_EQ(NormalizeSafe(Quaternionf(1e-16f, 0, 0, 0)), Quaternionf::Identity()); // |q|^2 = 1e-32
    const Quaternionf small = NormalizeSafe(Quaternionf(1e-14f, 0, 0, 0));           // |q|^2 = 1e-28
    EXPECT_NEAR(small.x, 1.0f, 1e-6f);
    EXPECT_NEAR(SqrMagnitude(NormalizeSafe(Quaternionf(1, 2, 3, 4))), 1.0f, 1e-6f);
}

TEST(Quaternion, LookRotationBuildsFrameOrFailsWithOutputUnchanged)
{
    struct Case
    {
        Vector3f forward;
        Vector3f up;
        bool ok;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 1), Vector3f(0, 1, 0), true},      {Vector3f(3, 0, 0), Vector3f(0, 1, 0), true},
        {Vector3f(1, 1, 1), Vector3f(0, 0, 1), true},      {Vector3f(0, 0, 0), Vector3f(0, 1, 0), false},
        {Vector3f(0, 9e-6f, 0), Vector3f(1, 0, 0), false}, // |forward| < 1e-5
        {Vector3f(0, 2, 0), Vector3f(0, 1, 0), false},     // parallel to up
        {Vector3f(0, 1, 0), Vector3f(5e-6f, 1, 0), false}, // |up x forward| < 1e-5
        {Vector3f(0, 1, 0), Vector3f(2e-5f, 1, 0), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.forward.x << "," << c.forward.y << "," << c.forward.z);
        const Quaternionf sentinel(0.5f, 0.5f, 0.5f, 0.5f);
        Quaternionf q = sentinel;
        EXPECT_EQ(LookRotationToQuaternion(c.forward, c.up, &q), c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(q, sentinel);
            continue;
        }
        EXPECT_TRUE(
            CompareApproximately(RotateVectorByQuat(q, Vector3f(0, 0, 1)), Normalize(c.forward), 1e-5f));
        // The rotated y axis lies in the plane of up and forward, on up's side.
        const Vector3f y = RotateVectorByQuat(q, Vector3f(0, 1, 0));
        EXPECT_NEAR(Dot(y, Normalize(Cross(c.up, c.forward))), 0.0f, 1e-5f);
        EXPECT_GT(Dot(y, c.up), 0.0f);
    }
}

TEST(Quaternion, SlerpSwitchesToNormalisedLerpAtDot095)
{
    const Quaternionf a = Quaternionf::Identity();
    // Angle between a and b is 2 * half; dot = cos(half).
    for (float dot : {0.949f, 0.951f, 0.5f, 0.99f})
    {
        SCOPED_TRACE(dot);
        const float half = std::acos(dot);
        const Quaternionf b = AxisQuat(2, 2.0f * half);
        const float t = 0.3f;
        const Quaternionf result = Quaternionf::Slerp(a, b, t);
        const Quaternionf exact = AxisQuat(2, 2.0f * half * t);
        Quaternionf nlerp = NormalizeSafe(a + (b - a) * t);
        if (dot >= 0.95f)
        {
            EXPECT_TRUE(CompareApproximately(result, nlerp, 1e-6f));
        }
        else
        {
            EXPECT_TRUE(CompareApproximately(result, exact, 1e-5f));
            // Far enough apart that the two methods differ measurably.
            EXPECT_FALSE(CompareApproximately(nlerp, exact, 1e-5f));
        }
    }
    // Shortest arc: b and -b give the same rotation.
    const Quaternionf b = AxisQuat(0, 2.0f);
    EXPECT_TRUE(CompareApproximately(Quaternionf::Slerp(a, -b, 0.4f), Quaternionf::Slerp(a, b, 0.4f), 1e-5f));
    EXPECT_TRUE(CompareApproximately(Quaternionf::Slerp(a, b, 1.0f), b, 1e-5f));
}

TEST(QuaternionEuler, EveryOrderRecoversItsAngles)
{
    const Vector3f angleSets[] = {Vector3f(0.3f, -0.6f, 1.2f), Vector3f(-2.5f, 0.2f, 0.1f),
                                  Vector3f(1.0f, 1.4f, -3.0f), Vector3f(0, 0, 0)};
    for (int order = 0; order < kRotationOrderCount; ++order)
        for (const Vector3f& e : angleSets)
        {
            SCOPED_TRACE(testing::Message()
                         << "order " << order << " angles " << e.x << "," << e.y << "," << e.z);
            const Quaternionf q = ComposeEuler(e, order);
            const Vector3f exact = QuaternionToEuler(q, order);
            EXPECT_TRUE(SameRotation(ComposeEuler(exact, order), q, 1e-5f));
            EXPECT_EQ(EulerAnglesFromQuaternion(q, order), exact);
            const Vector4f poly = QuatToEuler(&q, order);
            EXPECT_TRUE(CompareApproximately(poly.xyz(), exact, 2e-5f));
            EXPECT_EQ(poly.w, 0.0f);
        }
}

TEST(QuaternionEuler, OrderConventionsAndGimbalLock)
{
    // Order 0: q = Rz(az) Ry(ay) Rx(ax); order 4 inverts q = qY qX qZ.
    const Vector3f e(0.4f, -0.3f, 0.9f);
    const Quaternionf q0 = AxisQuat(2, e.z) * AxisQuat(1, e.y) * AxisQuat(0, e.x);
    EXPECT_TRUE(CompareApproximately(QuaternionToEuler(q0, kOrderXYZ), e, 1e-5f));
    const Quaternionf q4 = AxisQuat(1, e.y) * AxisQuat(0, e.x) * AxisQuat(2, e.z);
    EXPECT_TRUE(CompareApproximately(QuaternionToEuler(q4, kOrderZXY), e, 1e-5f));
    EXPECT_TRUE(CompareApproximately(QuatToEuler(&q4, 4).xyz(), e, 2e-5f));

    // Middle angle at +-90 degrees: the decomposition is not unique but must reproduce q.
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        Vector3f g(0.7f, 0.7f, 0.7f);
        static const int kMiddle[6] = {1, 2, 2, 0, 0, 1};
        g[kMiddle[order]] = kPi * 0.5f;
        const Quaternionf q = ComposeEuler(g, order);
        EXPECT_TRUE(SameRotation(ComposeEuler(QuaternionToEuler(q, order), order), q, 1e-5f)) << order;
        EXPECT_TRUE(SameRotation(ComposeEuler(QuatToEuler(&q, order).xyz(), order), q, 1e-4f)) << order;
    }

    // Orders outside 0..5 give zero.
    EXPECT_EQ(QuatToEuler(&q0, 6), Vector4f());
    EXPECT_EQ(QuaternionToEuler(q0, -1), Vector3f::kZero);
}
