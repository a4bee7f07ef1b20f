// Vector2, Vector3, Vector4: the tolerance of ==, exact Equals and hashes, the guarded divisions,
// the indexers and the two operations that are internal calls.
#include "script-api/core/math/Vector.h"
#include "script-api/core/math/Tests/ScriptMathTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using kovraengine::Vector2;
using kovraengine::Vector3;
using kovraengine::Vector4;

namespace
{
void VectorTests_ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
} // namespace

TEST(ScriptVectors, EqualityOperatorUsesTheSquaredDistanceTolerance)
{
    struct Case
    {
        Vector2 a, b;
        bool equal;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{0, 0}, {5e-6f, 5e-6f}, true},   // squared distance 5e-11
        {{0, 0}, {1e-5f, 0}, false},      // 1e-10 is not below 9.9999994e-11
        {{1, 2}, {1, 2}, true},
        {{nan, 0}, {nan, 0}, false},      // NaN is never ==
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Vector2::op_Equality(c.a, c.b), c.equal) << c.a.x << "," << c.a.y;
        EXPECT_EQ(Vector2::op_Inequality(c.a, c.b), !c.equal);
    }
    EXPECT_TRUE(Vector3::op_Equality(Vector3(0, 0, 0), Vector3(5e-6f, 5e-6f, 0)));
    EXPECT_FALSE(Vector3::op_Equality(Vector3(0, 0, 0), Vector3(0, 0, 1e-5f)));
    EXPECT_TRUE(Vector4::op_Equality(Vector4(0, 0, 0, 0), Vector4(0, 0, 5e-6f, 5e-6f)));
    EXPECT_FALSE(Vector4::op_Equality(Vector4(0, 0, 0, 0), Vector4(0, 0, 0, 1e-5f)));
}

TEST(ScriptVectors, EqualsIsExactWithNaNEqualAndZerosHashAlike)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector2 withNaN(nan, 1.0f);
    EXPECT_TRUE(withNaN.Equals(withNaN));
    EXPECT_FALSE(Vector2::op_Equality(withNaN, withNaN));
    EXPECT_FALSE(Vector2(0, 0).Equals(Vector2(5e-6f, 5e-6f)));
    EXPECT_EQ(Vector2(0.0f, -0.0f).GetHashCode(), Vector2(0.0f, 0.0f).GetHashCode());
    EXPECT_EQ(Vector3(-0.0f, 0.0f, -0.0f).GetHashCode(), Vector3(0.0f, 0.0f, 0.0f).GetHashCode());
    // The hash mixes components at different shifts: swapping them changes it.
    EXPECT_NE(Vector3(1, 2, 3).GetHashCode(), Vector3(3, 2, 1).GetHashCode());
    EXPECT_NE(Vector4(1, 2, 3, 4).GetHashCode(), Vector4(1, 2, 4, 3).GetHashCode());
    // Equals with an object: only a boxed vector of exactly this type.
    EXPECT_TRUE(Vector3(1, 2, 3).EqualsObject(aotrun::BoxOf(Vector3(1, 2, 3))));
    EXPECT_FALSE(Vector3(1, 2, 3).EqualsObject(aotrun::BoxOf(Vector4(1, 2, 3, 0))));
    EXPECT_FALSE(Vector3(1, 2, 3).EqualsObject(nullptr));
}

TEST(ScriptVectors, HashFollowsTheFloatBitPatterns)
{
    const Vector3 v(1.0f, -2.0f, 3.5f);
    const int32_t hx = std::bit_cast<int32_t>(1.0f);
    const int32_t hy = std::bit_cast<int32_t>(-2.0f);
    const int32_t hz = std::bit_cast<int32_t>(3.5f);
    EXPECT_EQ(v.GetHashCode(), hx ^ int32_t(uint32_t(hy) << 2) ^ (hz >> 2));
}

TEST(ScriptVectors, NormalizeGuardsSmallMagnitudes)
{
    struct Case
    {
        Vector2 v;
        float expectedMagnitude;
    };
    const Case cases[] = {
        {{0, 0}, 0.0f},
        {{1e-6f, 0}, 0.0f},
        {{2e-5f, 0}, 1.0f},
        {{3, 4}, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.v.get_normalized().get_magnitude(), c.expectedMagnitude, 1e-6f) << c.v.x;
    EXPECT_TRUE(Vector3(0, 1e-6f, 0).get_normalized().Equals(Vector3(0, 0, 0)));
    EXPECT_TRUE(Vector3(0, 0, 2).get_normalized().Equals(Vector3(0, 0, 1)));
}

TEST(ScriptVectors, AnglesMovesAndProjections)
{
    EXPECT_EQ(Vector2::Angle(Vector2(0, 0), Vector2(1, 0)), 0.0f);
    EXPECT_NEAR(Vector2::Angle(Vector2(1, 0), Vector2(-1, 0)), 180.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Angle(Vector3(1, 0, 0), Vector3(0, 5, 0)), 90.0f, 1e-4f);
    EXPECT_TRUE(Vector3::MoveTowards(Vector3(0, 0, 0), Vector3(10, 0, 0), 3).Equals(Vector3(3, 0, 0)));
    EXPECT_TRUE(Vector3::MoveTowards(Vector3(0, 0, 0), Vector3(10, 0, 0), 20).Equals(Vector3(10, 0, 0)));
    EXPECT_TRUE(Vector3::MoveTowards(Vector3(0, 0, 0), Vector3(10, 0, 0), -2).Equals(Vector3(-2, 0, 0)));
    EXPECT_TRUE(Vector2::MoveTowards(Vector2(1, 1), Vector2(1, 1), 0).Equals(Vector2(1, 1)));
    EXPECT_TRUE(Vector3::Project(Vector3(1, 2, 3), Vector3(0, 0, 0)).Equals(Vector3(0, 0, 0)));
    EXPECT_TRUE(Vector3::Project(Vector3(1, 2, 3), Vector3(0, 2, 0)).Equals(Vector3(0, 2, 0)));
    EXPECT_TRUE(Vector2::Reflect(Vector2(1, -1), Vector2(0, 1)).Equals(Vector2(1, 1)));
    EXPECT_TRUE(Vector3::ClampLength(Vector3(0, 0, 10), 2).Equals(Vector3(0, 0, 2)));
    EXPECT_TRUE(Vector2::ClampLength(Vector2(0.5f, 0), 2).Equals(Vector2(0.5f, 0)));
    EXPECT_TRUE(Vector3::Lerp(Vector3(0, 0, 0), Vector3(2, 4, 6), 2).Equals(Vector3(2, 4, 6)));
}

TEST(ScriptVectors, DampTowardsStopsExactlyAtTheTargetWhenItWouldOvershoot)
{
    // smoothTime 0 behaves as 0.0001.
    Vector3 velocityA(0, 0, 0);
    Vector3 velocityB(0, 0, 0);
    const Vector3 a = Vector3::DampTowards(Vector3(0, 0, 0), Vector3(1, 0, 0), velocityA, 0.0f, 100.0f, 0.02f);
    const Vector3 b = Vector3::DampTowards(Vector3(0, 0, 0), Vector3(1, 0, 0), velocityB, 0.0001f, 100.0f, 0.02f);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(velocityA.Equals(velocityB));
    // Close to the target and fast, one step would carry past it: the result is the target, at rest.
    Vector3 fast(10, 0, 0);
    EXPECT_TRUE(Vector3::DampTowards(Vector3(0.99f, 0, 0), Vector3(1, 0, 0), fast, 0.3f, 100.0f, 0.02f)
                    .Equals(Vector3(1, 0, 0)));
    EXPECT_TRUE(fast.Equals(Vector3(0, 0, 0)));
    // At the target in a zero-length step the velocity stays finite.
    Vector3 velocity(0, 0, 0);
    EXPECT_TRUE(Vector3::DampTowards(Vector3(1, 1, 1), Vector3(1, 1, 1), velocity, 0.3f, 10.0f, 0.0f)
                    .Equals(Vector3(1, 1, 1)));
    EXPECT_TRUE(velocity.Equals(Vector3(0, 0, 0)));
    // A slow spring moves part of the way and keeps a velocity towards the target.
    velocity = Vector3(0, 0, 0);
    const Vector3 partway = Vector3::DampTowards(Vector3(0, 0, 0), Vector3(0, 0, 1), velocity, 0.3f, 100.0f, 0.02f);
    EXPECT_GT(partway.z, 0.0f);
    EXPECT_LT(partway.z, 1.0f);
    EXPECT_GT(velocity.z, 0.0f);
}

TEST(ScriptVectors, IndexersRaiseOutsideTheirComponents)
{
    Vector3 v(1, 2, 3);
    EXPECT_EQ(ScriptMathTests_RaisedName([&] { v.get_Item(3); }), "IndexOutOfRangeException");
    EXPECT_EQ(ScriptMathTests_RaisedName([&] { v.set_Item(-1, 5.0f); }), "IndexOutOfRangeException");
    EXPECT_TRUE(v.Equals(Vector3(1, 2, 3)));
    Vector4 w(1, 2, 3, 4);
    EXPECT_EQ(w.get_Item(3), 4.0f);
    w.set_Item(0, 9.0f);
    EXPECT_EQ(w.x, 9.0f);
    Vector2 u(1, 2);
    EXPECT_EQ(ScriptMathTests_RaisedName([&] { u.get_Item(2); }), "IndexOutOfRangeException");
}

TEST(ScriptVectors, ConversionsAndConstants)
{
    EXPECT_TRUE(Vector2::FromVector3(Vector3(1, 2, 3)).Equals(Vector2(1, 2)));
    EXPECT_TRUE(Vector2::ToVector3(Vector2(1, 2)).Equals(Vector3(1, 2, 0)));
    EXPECT_TRUE(Vector4::ToVector3(Vector4(1, 2, 3, 4)).Equals(Vector3(1, 2, 3)));
    EXPECT_TRUE(Vector3::get_forward().Equals(Vector3(0, 0, 1)));
    EXPECT_TRUE(Vector3::get_left().Equals(Vector3(-1, 0, 0)));
    EXPECT_TRUE(Vector2::get_down().Equals(Vector2(0, -1)));
    EXPECT_TRUE(Vector4::get_one().Equals(Vector4(1, 1, 1, 1)));
    EXPECT_EQ(Vector3::s_Constants[8].x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(Vector2::s_Constants[7].y, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(aotrun::StringToUtf8(Vector3(1, 2.5f, -3).ToString()), "(1.00, 2.50, -3.00)");
}

TEST(ScriptVectors, OrthoNormalizeThroughItsInternalCall)
{
    struct Case
    {
        Vector3 normal, tangent, expectedNormal, expectedTangent;
    };
    const Case cases[] = {
        {{0, 0, 5}, {1, 0, 1}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},                  // zero normal becomes x
        {{0, 0, 2}, {0, 0, 3}, {0, 0, 1}, {0, -1, 0}},                 // parallel tangent: (0, -n.z, n.y)
        {{2, 0, 0}, {4, 0, 0}, {1, 0, 0}, {0, 1, 0}},                  // parallel, |n.z| small: (-n.y, n.x, 0)
    };
    for (const Case& c : cases)
    {
        Vector3 normal = c.normal;
        Vector3 tangent = c.tangent;
        Vector3::OrthoNormalize(normal, tangent);
        VectorTests_ExpectNear(normal, c.expectedNormal, 1e-6f, "normal");
        VectorTests_ExpectNear(tangent, c.expectedTangent, 1e-6f, "tangent");
    }
}

TEST(ScriptVectors, RotateTowardsThroughItsInternalCall)
{
    const float quarter = 1.5707964f;
    struct Case
    {
        Vector3 current, target;
        float maxRadians, maxMagnitude;
        Vector3 expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, quarter * 0.5f, 0, {0.70710677f, 0.70710677f, 0}},
        {{1, 0, 0}, {0, 3, 0}, 10.0f, 1.0f, {0, 2, 0}},                   // full turn, length 1 -> 2
        {{0, 0, 0}, {0, 0, 4}, 1.0f, 1.0f, {0, 0, 1}},                   // zero vector: straight line
        {{2, 0, 0}, {5, 0, 0}, 1.0f, 10.0f, {5, 0, 0}},                  // same direction, within reach
    };
    for (const Case& c : cases)
        VectorTests_ExpectNear(Vector3::RotateTowards(c.current, c.target, c.maxRadians, c.maxMagnitude), c.expected,
                               1e-5f, "rotate towards");
    // Opposite directions turn about a perpendicular axis by the allowed angle.
    const Vector3 opposite = Vector3::RotateTowards(Vector3(1, 0, 0), Vector3(-1, 0, 0), quarter, 0);
    EXPECT_NEAR(Vector3::Dot(opposite, Vector3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(opposite.get_magnitude(), 1.0f, 1e-5f);
}

TEST(ScriptVectors, DampTowardsThisFrameResolvesTheFrameTimeLate)
{
    // Until the time call is registered the lookup fails with MissingMethodException each time;
    // once it is, the same wrapper binds to it.
    Vector3 velocity(0, 0, 0);
    EXPECT_EQ(ScriptMathTests_RaisedName(
                  [&] { Vector3::DampTowardsThisFrame(Vector3(0, 0, 0), Vector3(1, 0, 0), velocity, 0.3f); }),
              "MissingMethodException");
    aotrun::RegisterInternalCall("KovraEngine.Time::get_deltaTime",
                                 reinterpret_cast<const void*>(+[]() -> float { return 0.02f; }));
    const Vector3 viaFrame = Vector3::DampTowardsThisFrame(Vector3(0, 0, 0), Vector3(1, 0, 0), velocity, 0.3f);
    Vector3 expectedVelocity(0, 0, 0);
    const Vector3 expected = Vector3::DampTowards(Vector3(0, 0, 0), Vector3(1, 0, 0), expectedVelocity, 0.3f,
                                                  std::numeric_limits<float>::infinity(), 0.02f);
    EXPECT_TRUE(viaFrame.Equals(expected));
    EXPECT_TRUE(velocity.Equals(expectedVelocity));
}
