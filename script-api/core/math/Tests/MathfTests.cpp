// Mathf: the edge cases scripts rely on, one table per function family.
#include "script-api/core/math/Mathf.h"
#include "script-api/core/math/Tests/ScriptMathTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

using kovraengine::Mathf;

TEST(ScriptMathf, EpsilonIsTheSmallestNormalFloatBecauseDenormalsFlush)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(Mathf::GetEpsilon()), 0x00800000u);
    aotrun::EnsureClassConstructed<kovraengine::FloatLimits>();
    EXPECT_TRUE(kovraengine::FloatLimits::s_FlushToZero);
    EXPECT_EQ(std::bit_cast<uint32_t>(float(kovraengine::FloatLimits::s_MinDenormal)), 1u);
}

TEST(ScriptMathf, Approximately)
{
    struct Case
    {
        float a, b;
        bool expected;
    };
    const Case cases[] = {
        {1.0f, 1.000001f, true}, {1.0f, 1.00001f, false}, {0.0f, 1e-38f, true},
        {0.0f, 1e-37f, false},   {-5.0f, -5.0f, true},    {1e6f, 1e6f + 0.5f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.expected) << c.a << " ~ " << c.b;
}

TEST(ScriptMathf, AnglesAndSteps)
{
    struct Case
    {
        const char* what;
        float result, expected;
    };
    const Case cases[] = {
        {"Repeat(-1, 360)", Mathf::Repeat(-1.0f, 360.0f), 359.0f},
        {"Repeat(720, 360)", Mathf::Repeat(720.0f, 360.0f), 0.0f},
        {"DeltaAngle(10, 350)", Mathf::DeltaAngle(10.0f, 350.0f), -20.0f},
        {"DeltaAngle(0, 180)", Mathf::DeltaAngle(0.0f, 180.0f), 180.0f},
        {"DeltaAngle(0, 181)", Mathf::DeltaAngle(0.0f, 181.0f), -179.0f},
        {"MoveTowards(0, 10, 3)", Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f},
        {"MoveTowards(0, 2, 3)", Mathf::MoveTowards(0.0f, 2.0f, 3.0f), 2.0f},
        {"MoveTowards(5, 5, 0)", Mathf::MoveTowards(5.0f, 5.0f, 0.0f), 5.0f},
        {"MoveTowards(0, -10, 3)", Mathf::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f},
        {"StepAngleTowards(350, 10, 30)", Mathf::StepAngleTowards(350.0f, 10.0f, 30.0f), 10.0f},
        {"StepAngleTowards(0, 90, 30)", Mathf::StepAngleTowards(0.0f, 90.0f, 30.0f), 30.0f},
        {"Round(2.5)", Mathf::Round(2.5f), 2.0f},
        {"Round(3.5)", Mathf::Round(3.5f), 4.0f},
        {"Round(-2.5)", Mathf::Round(-2.5f), -2.0f},
        {"Sign(0)", Mathf::Sign(0.0f), 1.0f},
        {"Sign(-0)", Mathf::Sign(-0.0f), 1.0f},
        {"Sign(-3)", Mathf::Sign(-3.0f), -1.0f},
        {"Clamp(5, 10, 0)", Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f},
        {"Lerp(0, 10, 2)", Mathf::Lerp(0.0f, 10.0f, 2.0f), 10.0f},
        {"Lerp(0, 10, -1)", Mathf::Lerp(0.0f, 10.0f, -1.0f), 0.0f},
        {"InverseLerp(3, 3, 7)", Mathf::InverseLerp(3.0f, 3.0f, 7.0f), 0.0f},
        {"InverseLerp(0, 10, 5)", Mathf::InverseLerp(0.0f, 10.0f, 5.0f), 0.5f},
        {"SmoothStep(0, 10, 0.5)", Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f},
        {"Log(8, 2)", Mathf::LogBase(8.0f, 2.0f), 3.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_TRUE(std::isnan(Mathf::Clamp01(std::numeric_limits<float>::quiet_NaN())));
}

TEST(ScriptMathf, IntegerConversionsRoundHalfToEvenAndSaturate)
{
    struct Case
    {
        const char* what;
        int32_t result, expected;
    };
    const Case cases[] = {
        {"RoundToInt(0.5)", Mathf::RoundToInt(0.5f), 0},
        {"RoundToInt(1.5)", Mathf::RoundToInt(1.5f), 2},
        {"CeilToInt(1.1)", Mathf::CeilToInt(1.1f), 2},
        {"FloorToInt(-1.1)", Mathf::FloorToInt(-1.1f), -2},
        {"FloorToInt(3e9)", Mathf::FloorToInt(3e9f), std::numeric_limits<int32_t>::max()},
        {"CeilToInt(-3e9)", Mathf::CeilToInt(-3e9f), std::numeric_limits<int32_t>::min()},
        {"RoundToInt(NaN)", Mathf::RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0},
        {"Abs(int min)", Mathf::AbsInt(std::numeric_limits<int32_t>::min()), std::numeric_limits<int32_t>::min()},
        {"Abs(-7)", Mathf::AbsInt(-7), 7},
        {"Clamp(5, 10, 0) int", Mathf::ClampInt(5, 10, 0), 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(ScriptMathf, ArrayMinimaAndMaxima)
{
    auto* empty = aotrun::Array<float>::New(0);
    EXPECT_EQ(Mathf::MinArray(empty), 0.0f);
    auto* values = aotrun::Array<float>::New(4);
    const float items[4] = {3.0f, -2.0f, 8.0f, -2.0f};
    for (uint32_t i = 0; i < 4; ++i)
        (*values)[i] = items[i];
    EXPECT_EQ(Mathf::MinArray(values), -2.0f);
    EXPECT_EQ(Mathf::MaxArray(values), 8.0f);
    auto* ints = aotrun::Array<int32_t>::New(3);
    (*ints)[0] = 4;
    (*ints)[1] = -9;
    (*ints)[2] = 1;
    EXPECT_EQ(Mathf::MinIntArray(ints), -9);
    EXPECT_EQ(ScriptMathTests_RaisedName([] { Mathf::MinArray(nullptr); }), "NullReferenceException");
}

TEST(ScriptMathf, NextPowerOfTwoThroughItsInternalCall)
{
    const int32_t cases[][2] = {{1, 1}, {5, 8}, {64, 64}, {0, 0}, {65, 128}, {1000, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(Mathf::NextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(ScriptMathf, DampTowardsApproachesWithoutPassing)
{
    float velocity = 0.0f;
    float value = 0.0f;
    for (int step = 0; step < 200; ++step)
    {
        const float next = Mathf::DampTowards(value, 1.0f, velocity, 0.3f, std::numeric_limits<float>::infinity(), 0.02f);
        ASSERT_GE(next, value);
        ASSERT_LE(next, 1.0f);
        if (step == 0)
        {
            EXPECT_GT(next, 0.0f);
            EXPECT_GT(velocity, 0.0f);
        }
        value = next;
    }
    EXPECT_NEAR(value, 1.0f, 1e-3f);
}

TEST(ScriptMathf, DampTowardsAtTheTargetWithAZeroStepKeepsAFiniteVelocity)
{
    // Already at the target in a paused frame: the overshoot guard fires with deltaTime 0, where
    // (output - target) / deltaTime would be 0 / 0.
    float velocity = 0.0f;
    EXPECT_EQ(Mathf::DampTowards(2.0f, 2.0f, velocity, 0.3f, 10.0f, 0.0f), 2.0f);
    EXPECT_EQ(velocity, 0.0f);
    // The maximum speed limits the change: at most maxSpeed * smoothTime away.
    velocity = 0.0f;
    const float limited = Mathf::DampTowards(0.0f, 100.0f, velocity, 1.0f, 1.0f, 0.02f);
    EXPECT_GT(limited, 0.0f);
    EXPECT_LT(limited, 0.05f);
}
