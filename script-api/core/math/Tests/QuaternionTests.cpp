// Quaternion: the managed arithmetic against its formulas, the internal calls against the
// results they promise, and a seeded Euler round trip.
#include "script-api/core/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using kovraengine::Quaternion;
using kovraengine::Vector3;

namespace
{
void QuaternionTests_ExpectSameRotation(Quaternion a, Quaternion b, float tolerance)
{
    EXPECT_NEAR(std::fabs(Quaternion::Dot(a, b)), 1.0f, tolerance)
        << "(" << a.x << "," << a.y << "," << a.z << "," << a.w << ") vs (" << b.x << "," << b.y << "," << b.z
        << "," << b.w << ")";
}

Quaternion QuaternionTests_AxisTurn(int axis, float degrees)
{
    const float half = degrees * 0.017453292f * 0.5f;
    Quaternion q(0, 0, 0, std::cos(half));
    (&q.x)[axis] = std::sin(half);
    return q;
}
} // namespace

TEST(ScriptQuaternion, EqualityIsByTheSignedDotAngleByItsMagnitude)
{
    const Quaternion q = Quaternion::AngleAxis(40.0f, Vector3(0, 1, 0));
    const Quaternion minusQ(-q.x, -q.y, -q.z, -q.w);
    EXPECT_FALSE(Quaternion::op_Equality(q, minusQ));
    EXPECT_EQ(Quaternion::Angle(q, minusQ), 0.0f);
    // A dot of 0.9999995 is above the threshold: equal, angle 0.
    EXPECT_TRUE(Quaternion::IsEqualByDot(0.9999995f));
    EXPECT_FALSE(Quaternion::IsEqualByDot(0.999999f));
    const Quaternion nearly(0, 0, std::sqrt(1.0f - 0.9999995f * 0.9999995f), 0.9999995f);
    EXPECT_TRUE(Quaternion::op_Equality(Quaternion::get_identity(), nearly));
    EXPECT_EQ(Quaternion::Angle(Quaternion::get_identity(), nearly), 0.0f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
    // Equals is exact and NaN-equal; == is false as soon as a NaN is involved.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Quaternion withNaN(nan, 0, 0, 1);
    EXPECT_TRUE(withNaN.Equals(withNaN));
    EXPECT_FALSE(Quaternion::op_Equality(withNaN, withNaN));
    EXPECT_EQ(Quaternion(-0.0f, 0, 0, 1).GetHashCode(), Quaternion(0, 0, 0, 1).GetHashCode());
    EXPECT_FALSE(Quaternion(0, 0, 0, 1).EqualsObject(aotrun::BoxOf(kovraengine::Vector4(0, 0, 0, 1))));
    EXPECT_TRUE(Quaternion(0, 0, 0, 1).EqualsObject(aotrun::BoxOf(Quaternion(0, 0, 0, 1))));
}

TEST(ScriptQuaternion, ProductAndVectorRotationFollowTheirFormulas)
{
    // A quarter turn about y twice is a half turn; applying it to x gives -x.
    const Quaternion quarterY = QuaternionTests_AxisTurn(1, 90.0f);
    const Quaternion half = Quaternion::op_Multiply(quarterY, quarterY);
    QuaternionTests_ExpectSameRotation(half, QuaternionTests_AxisTurn(1, 180.0f), 1e-6f);
    const Vector3 rotated = Quaternion::op_MultiplyVector(quarterY, Vector3(1, 0, 0));
    EXPECT_NEAR(rotated.x, 0.0f, 1e-6f);
    EXPECT_NEAR(rotated.z, -1.0f, 1e-6f);
    // lhs * rhs applies rhs first.
    const Quaternion quarterX = QuaternionTests_AxisTurn(0, 90.0f);
    const Vector3 composed = Quaternion::op_MultiplyVector(Quaternion::op_Multiply(quarterY, quarterX), Vector3(0, 1, 0));
    const Vector3 stepwise = Quaternion::op_MultiplyVector(quarterY, Quaternion::op_MultiplyVector(quarterX, Vector3(0, 1, 0)));
    EXPECT_NEAR(composed.x, stepwise.x, 1e-6f);
    EXPECT_NEAR(composed.y, stepwise.y, 1e-6f);
    EXPECT_NEAR(composed.z, stepwise.z, 1e-6f);
    // Not normalised first: a quaternion of length 2 scales the vector by 4 along the identity.
    const Vector3 scaled = Quaternion::op_MultiplyVector(Quaternion(0, 0, 0, 2), Vector3(1, 0, 0));
    EXPECT_EQ(scaled.x, 1.0f);
}

TEST(ScriptQuaternion, EulerUsesZThenXThenY)
{
    const Quaternion fromEuler = Quaternion::Euler(30, 50, 70);
    const Quaternion expected = Quaternion::op_Multiply(
        Quaternion::op_Multiply(QuaternionTests_AxisTurn(1, 50), QuaternionTests_AxisTurn(0, 30)),
        QuaternionTests_AxisTurn(2, 70));
    QuaternionTests_ExpectSameRotation(fromEuler, expected, 1e-6f);
    EXPECT_TRUE(Quaternion::Euler(0, 0, 0).Equals(Quaternion(0, 0, 0, 1)));
    EXPECT_TRUE(Quaternion::EulerVector(Vector3(30, 50, 70)).Equals(fromEuler));
}

TEST(ScriptQuaternion, EulerAnglesReadBackWrapped)
{
    struct Case
    {
        Vector3 degrees, expected;
        float tolerance;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0.0f},
        {{-0.001f, 0, 0}, {-0.001f, 0, 0}, 1e-4f}, // inside the wrap tolerance: stays negative
        {{-1, 0, 0}, {359, 0, 0}, 1e-3f},
        {{10, 200, 300}, {10, 200, 300}, 1e-3f},
        {{90, 0, 0}, {90, 0, 0}, 0.05f}, // the |J| >= 0.499999 branch: z is 0
        {{90, 40, 0}, {90, 40, 0}, 0.05f},
    };
    for (const Case& c : cases)
    {
        const Vector3 e = Quaternion::EulerVector(c.degrees).get_eulerAngles();
        EXPECT_NEAR(e.x, c.expected.x, c.tolerance) << c.degrees.x << "," << c.degrees.y << "," << c.degrees.z;
        EXPECT_NEAR(e.y, c.expected.y, c.tolerance) << c.degrees.x << "," << c.degrees.y << "," << c.degrees.z;
        EXPECT_NEAR(e.z, c.expected.z, c.tolerance) << c.degrees.x << "," << c.degrees.y << "," << c.degrees.z;
    }
    EXPECT_EQ(Quaternion::EulerVector(Vector3(90, 0, 0)).get_eulerAngles().z, 0.0f);
}

TEST(ScriptQuaternion, EulerRoundTripSeeded)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    std::uniform_real_distribution<float> pitch(-85.0f, 85.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const Quaternion q = Quaternion::Euler(pitch(random), angle(random), angle(random));
        const Vector3 e = q.get_eulerAngles();
        for (float component : {e.x, e.y, e.z})
        {
            ASSERT_GE(component, -0.005729578f);
            ASSERT_LT(component, 360.0f);
        }
        QuaternionTests_ExpectSameRotation(Quaternion::EulerVector(e), q, 2e-6f);
    }
}

TEST(ScriptQuaternion, AxisAngleInverseAndInterpolation)
{
    const Quaternion q = Quaternion::AngleAxis(90.0f, Vector3(0, 0, 2)); // axis need not be unit
    QuaternionTests_ExpectSameRotation(q, QuaternionTests_AxisTurn(2, 90.0f), 1e-6f);
    EXPECT_TRUE(Quaternion::AngleAxis(45.0f, Vector3(0, 0, 0)).Equals(Quaternion(0, 0, 0, 1)));
    float angle = 0.0f;
    Vector3 axis;
    q.ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 90.0f, 1e-3f);
    EXPECT_NEAR(axis.z, 1.0f, 1e-6f);
    Quaternion::get_identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_TRUE(axis.Equals(Vector3(1, 0, 0)));
    // The inverse is the conjugate, not divided by the length.
    EXPECT_TRUE(Quaternion::Inverse(Quaternion(1, 2, 3, 4)).Equals(Quaternion(-1, -2, -3, 4)));
    // Slerp clamps t, SlerpUnclamped does not.
    const Quaternion a = Quaternion::get_identity();
    const Quaternion b = QuaternionTests_AxisTurn(1, 90.0f);
    QuaternionTests_ExpectSameRotation(Quaternion::Slerp(a, b, 2.0f), b, 1e-6f);
    QuaternionTests_ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), QuaternionTests_AxisTurn(1, 180.0f), 1e-5f);
    QuaternionTests_ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), QuaternionTests_AxisTurn(1, 45.0f), 1e-6f);
    // Lerp takes the short way (b's sign flipped) and normalises.
    const Quaternion minusB(-b.x, -b.y, -b.z, -b.w);
    const Quaternion lerped = Quaternion::Lerp(a, minusB, 0.5f);
    EXPECT_NEAR(Quaternion::Dot(lerped, lerped), 1.0f, 1e-6f);
    QuaternionTests_ExpectSameRotation(lerped, QuaternionTests_AxisTurn(1, 45.0f), 1e-6f);
}

TEST(ScriptQuaternion, RotateTowards)
{
    const Quaternion a = Quaternion::get_identity();
    const Quaternion b = QuaternionTests_AxisTurn(1, 90.0f);
    EXPECT_TRUE(Quaternion::RotateTowards(b, b, 5.0f).Equals(b)); // angle 0: `to` itself
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::RotateTowards(a, b, 30.0f)), 30.0f, 1e-2f);
    QuaternionTests_ExpectSameRotation(Quaternion::RotateTowards(a, b, 200.0f), b, 1e-6f);
    // A negative step turns away.
    QuaternionTests_ExpectSameRotation(Quaternion::RotateTowards(a, b, -30.0f), QuaternionTests_AxisTurn(1, -30.0f), 1e-5f);
}

TEST(ScriptQuaternion, FromToAndLookRotations)
{
    struct Case
    {
        Vector3 from, to;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 3}, {0, 0, -2}}, {{1, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {-3, 0.5f, 2}},
    };
    for (const Case& c : cases)
    {
        const Vector3 turned = Quaternion::op_MultiplyVector(Quaternion::FromToRotation(c.from, c.to), c.from.get_normalized());
        const Vector3 target = c.to.get_normalized();
        EXPECT_NEAR(turned.x, target.x, 1e-5f);
        EXPECT_NEAR(turned.y, target.y, 1e-5f);
        EXPECT_NEAR(turned.z, target.z, 1e-5f);
    }
    EXPECT_TRUE(Quaternion::FromToRotation(Vector3(0, 0, 0), Vector3(1, 0, 0)).Equals(Quaternion(0, 0, 0, 1)));
    // Look rotation: forward maps to +z of the frame, up stays in the y-z plane.
    const Quaternion look = Quaternion::LookRotation(Vector3(1, 0, 0), Vector3(0, 1, 0));
    const Vector3 forward = Quaternion::op_MultiplyVector(look, Vector3(0, 0, 1));
    EXPECT_NEAR(forward.x, 1.0f, 1e-6f);
    // Forward parallel to up: the from-to rotation from +z to forward.
    const Quaternion parallel = Quaternion::LookRotation(Vector3(0, 1, 0), Vector3(0, 1, 0));
    QuaternionTests_ExpectSameRotation(parallel, Quaternion::FromToRotation(Vector3(0, 0, 1), Vector3(0, 1, 0)), 1e-6f);
    // A zero forward gives the identity.
    EXPECT_TRUE(Quaternion::LookRotation(Vector3(0, 0, 0), Vector3(0, 1, 0)).Equals(Quaternion(0, 0, 0, 1)));
}
