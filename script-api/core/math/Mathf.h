// KovraEngine.Mathf: the single-precision scalar functions of the script API, and
// KovraEngineInternal.FloatLimits, whose flush-to-zero flag picks Mathf.Epsilon. Formulas and
// evaluation order are part of the contract: scripts compare results against thresholds frame
// after frame, so every function computes in 32-bit floats in the order written here (the
// library functions go through double, as the class library's math does).
#pragma once

#include "script-api/core/math/ScriptMathCommon.h"

#include <cmath>

namespace kovraengine
{
class FloatLimits : public aotrun::Object
{
    AOTRUN_CLASS(FloatLimits, aotrun::Object)
    static volatile float s_MinNormal;
    static volatile float s_MinDenormal;
    static bool s_FlushToZero;
    static void StaticCtor();
};

class Mathf : public aotrun::Object
{
    AOTRUN_CLASS(Mathf, aotrun::Object)
    static float s_Epsilon;
    static void StaticCtor();
    static float GetEpsilon()
    {
        aotrun::EnsureClassConstructed<Mathf>();
        return s_Epsilon;
    }

    static float Sin(float f) { return float(std::sin(double(f))); }
    static float Cos(float f) { return float(std::cos(double(f))); }
    static float Tan(float f) { return float(std::tan(double(f))); }
    static float Asin(float f) { return float(std::asin(double(f))); }
    static float Acos(float f) { return float(std::acos(double(f))); }
    static float Atan2(float y, float x) { return float(std::atan2(double(y), double(x))); }
    static float Sqrt(float f) { return float(std::sqrt(double(f))); }
    static float Pow(float f, float p) { return float(std::pow(double(f), double(p))); }
    static float Log(float f) { return float(std::log(double(f))); }
    static float LogBase(float f, float p);
    static float Log10(float f) { return float(std::log10(double(f))); }
    static float Ceil(float f) { return float(std::ceil(double(f))); }
    static float Floor(float f) { return float(std::floor(double(f))); }
    static float Round(float f);
    static int32_t CeilToInt(float f);
    static int32_t FloorToInt(float f);
    static int32_t RoundToInt(float f);
    static float Abs(float f) { return std::fabs(f); }
    static int32_t AbsInt(int32_t value) { return value < 0 ? int32_t(0u - uint32_t(value)) : value; }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
    static float MinArray(aotrun::Array<float>* values);
    static float MaxArray(aotrun::Array<float>* values);
    static int32_t MinIntArray(aotrun::Array<int32_t>* values);
    static float Sign(float f) { return f < 0.0f ? -1.0f : 1.0f; }
    static float Clamp(float value, float min, float max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    static int32_t ClampInt(int32_t value, int32_t min, int32_t max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    // A NaN passes both tests and stays NaN.
    static float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
    static float Lerp(float a, float b, float t) { return (b - a) * Clamp01(t) + a; }
    static float InverseLerp(float a, float b, float value);
    static float SmoothStep(float from, float to, float t);
    static float Repeat(float t, float length);
    static float DeltaAngle(float current, float target);
    static float MoveTowards(float current, float target, float maxDelta);
    static float StepAngleTowards(float current, float target, float maxDelta);
    static float DampTowards(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                             float deltaTime);
    static bool Approximately(float a, float b);
    static int32_t NextPowerOfTwo(int32_t value); // internal call
};
} // namespace kovraengine
