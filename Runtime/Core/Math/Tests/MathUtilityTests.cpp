// SinCos, guarded normalisations, bases, areas and powers of two.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Core/Math/Matrix3x3.h"

TEST(SinCos, MatchesLibraryOverSeveralTurns)
{
    float maxError = 0.0f;
    for (float a = -40.0f; a <= 40.0f; a += 0.00731f)
    {
        float s, c;
        SinCos(a, &s, &c);
        maxError = std::fmax(maxError, std::fabs(s - std::sin(a)));
        maxError = std::fmax(maxError, std::fabs(c - std::cos(a)));
    }
    EXPECT_LT(maxError, 1e-4f);
    const Vector4f angles(0.0f, 1.5707964f, -3.1415927f, 100.0f);
    Vector4f s, c;
    SinCos(angles, &s, &c);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(s[i], std::sin(angles[i]), 1e-4f) << i;
        EXPECT_NEAR(c[i], std::cos(angles[i]), 1e-4f) << i;
    }
}

TEST(NormalizeRobust, TinyHugeAndZeroVectors)
{
    struct Case
    {
        Vector3f v;
        float epsilon;
        Vector3f unit;
        float factor;
    };
    const Case cases[] = {
        {Vector3f(3, 0, 4), 1e-5f, Vector3f(0.6f, 0, 0.8f), 0.2f},
        {Vector3f(3e30f, 0, 4e30f), 1e-5f, Vector3f(0.6f, 0, 0.8f), 0.2e-30f}, // squares would overflow
        {Vector3f(3e-20f, 4e-20f, 0), 0.0f, Vector3f(0.6f, 0.8f, 0), 0.2e20f}, // squares would underflow
        {Vector3f(1e-6f, 2, 1e-6f), 1e-5f, Vector3f(0, 1, 0), 0.5f},           // components <= eps dropped
        {Vector3f(1e-6f, -1e-6f, 0), 1e-5f, Vector3f(0, 1, 0), 0.0f},          // zero after dropping
        {Vector3f(0, 0, 0), 0.0f, Vector3f(0, 1, 0), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.v.x << "," << c.v.y << "," << c.v.z);
        float factor = -1.0f;
        const Vector3f unit = NormalizeRobust(c.v, c.epsilon, &factor);
        EXPECT_TRUE(CompareApproximately(unit, c.unit, 1e-6f));
        EXPECT_NEAR(factor, c.factor, std::fabs(c.factor) * 1e-6f);
    }
}

TEST(SafeNormalizeWithInverseLength, GuardsZero)
{
    float inverse = -1.0f;
    EXPECT_TRUE(CompareApproximately(SafeNormalizeWithInverseLength(Vector3f(0, -2, 0), &inverse),
                                     Vector3f(0, -1, 0), 0.0f));
    EXPECT_EQ(inverse, 0.5f);
    EXPECT_EQ(SafeNormalizeWithInverseLength(Vector3f(1e-16f, 0, 0), &inverse), Vector3f::kZero);
    EXPECT_EQ(inverse, 0.0f);
}

TEST(BasisFromDirection, OrthonormalOrRefused)
{
    Matrix3x3f basis;
    ASSERT_TRUE(BasisFromDirection(Vector3f(0, 0, 5), Vector3f(0, 1, 0), &basis));
    EXPECT_TRUE(CompareApproximately(basis.GetColumn(0), Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(CompareApproximately(basis.GetColumn(1), Vector3f(0, 1, 0), 1e-6f));
    EXPECT_TRUE(CompareApproximately(basis.GetColumn(2), Vector3f(0, 0, 1), 1e-6f));
    ASSERT_TRUE(BasisFromDirection(Vector3f(1, 2, 3), Vector3f(0, 1, 0), &basis));
    EXPECT_NEAR(basis.GetDeterminant(), 1.0f, 1e-5f);
    EXPECT_NEAR(Dot(basis.GetColumn(0), basis.GetColumn(1)), 0.0f, 1e-6f);

    Matrix3x3f untouched;
    untouched.SetZero();
    EXPECT_FALSE(BasisFromDirection(Vector3f(0, 5e-6f, 0), Vector3f(1, 0, 0), &untouched));
    EXPECT_FALSE(BasisFromDirection(Vector3f(0, -3, 0), Vector3f(0, 1, 0), &untouched));
    for (float e : untouched.m_Data)
        EXPECT_EQ(e, 0.0f);
}

TEST(TriangleArea, HalfCrossLength)
{
    EXPECT_FLOAT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 3, 0)), 6.0f);
    EXPECT_FLOAT_EQ(TriangleArea(Vector3f(1, 1, 1), Vector3f(1, 1, 3), Vector3f(1, 4, 1)), 3.0f);
    EXPECT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(2, 2, 2)), 0.0f);
}

TEST(NextPowerOfTwo, Table)
{
    struct Case
    {
        UInt32 v;
        UInt32 expected;
    };
    const Case cases[] = {{0, 0},
                          {1, 1},
                          {2, 2},
                          {3, 4},
                          {4, 4},
                          {5, 8},
                          {1023, 1024},
                          {1024, 1024},
                          {1025, 2048},
                          {0x40000001u, 0x80000000u},
                          {0x80000000u, 0x80000000u},
                          {0x80000001u, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(NextPowerOfTwo(c.v), c.expected) << c.v;
}
