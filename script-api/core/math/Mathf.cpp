#include "script-api/core/math/Mathf.h"

#include <limits>

namespace kovraengine
{
volatile float FloatLimits::s_MinNormal = 0.0f;
volatile float FloatLimits::s_MinDenormal = 0.0f;
bool FloatLimits::s_FlushToZero = false;
float Mathf::s_Epsilon = 0.0f;

void FloatLimits::Describe(aotrun::ClassBuilder<FloatLimits>& builder)
{
    builder.Sealed();
    builder.StaticField("MinNormal", const_cast<float*>(&s_MinNormal));
    builder.StaticField("MinDenormal", const_cast<float*>(&s_MinDenormal));
    builder.StaticField("FlushToZero", &s_FlushToZero);
    builder.StaticConstructor(&FloatLimits::StaticCtor);
}

// The two float limits are volatile fields: each write is preceded by a full barrier.
void FloatLimits::StaticCtor()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    s_MinNormal = 1.17549435e-38f;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    s_MinDenormal = 1.401298e-45f;
    s_FlushToZero = true;
}

void Mathf::Describe(aotrun::ClassBuilder<Mathf>& builder)
{
    builder.Sealed();
    builder.StaticField("Epsilon", &s_Epsilon);
    builder.StaticConstructor(&Mathf::StaticCtor);
    builder.Method<&Mathf::Sin>("Sin");
    builder.Method<&Mathf::Cos>("Cos");
    builder.Method<&Mathf::Tan>("Tan");
    builder.Method<&Mathf::Asin>("Asin");
    builder.Method<&Mathf::Acos>("Acos");
    builder.Method<&Mathf::Atan2>("Atan2");
    builder.Method<&Mathf::Sqrt>("Sqrt");
    builder.Method<&Mathf::Abs>("Abs");
    builder.Method<&Mathf::AbsInt>("Abs");
    builder.Method<&Mathf::Min>("Min");
    builder.Method<&Mathf::MinArray>("Min");
    builder.Method<&Mathf::MinInt>("Min");
    builder.Method<&Mathf::MinIntArray>("Min");
    builder.Method<&Mathf::Max>("Max");
    builder.Method<&Mathf::MaxArray>("Max");
    builder.Method<&Mathf::MaxInt>("Max");
    builder.Method<&Mathf::Pow>("Pow");
    builder.Method<&Mathf::Log>("Log");
    builder.Method<&Mathf::LogBase>("Log");
    builder.Method<&Mathf::Log10>("Log10");
    builder.Method<&Mathf::Ceil>("Ceil");
    builder.Method<&Mathf::Floor>("Floor");
    builder.Method<&Mathf::Round>("Round");
    builder.Method<&Mathf::CeilToInt>("CeilToInt");
    builder.Method<&Mathf::FloorToInt>("FloorToInt");
    builder.Method<&Mathf::RoundToInt>("RoundToInt");
    builder.Method<&Mathf::Sign>("Sign");
    builder.Method<&Mathf::Clamp>("Clamp");
    builder.Method<&Mathf::ClampInt>("Clamp");
    builder.Method<&Mathf::Clamp01>("Clamp01");
    builder.Method<&Mathf::Lerp>("Lerp");
    builder.Method<&Mathf::MoveTowards>("MoveTowards");
    builder.Method<&Mathf::StepAngleTowards>("StepAngleTowards");
    builder.Method<&Mathf::SmoothStep>("SmoothStep");
    builder.Method<&Mathf::DampTowards>("DampTowards");
    builder.Method<&Mathf::Approximately>("Approximately");
    builder.Method<&Mathf::Repeat>("Repeat");
    builder.Method<&Mathf::InverseLerp>("InverseLerp");
    builder.Method<&Mathf::DeltaAngle>("DeltaAngle");
    builder.Method<&Mathf::NextPowerOfTwo>("NextPowerOfTwo");
}

void Mathf::StaticCtor()
{
    aotrun::EnsureClassConstructed<FloatLimits>();
    s_Epsilon = FloatLimits::s_FlushToZero ? FloatLimits::s_MinNormal : FloatLimits::s_MinDenormal;
}

float Mathf::LogBase(float f, float p)
{
    // The class library's two-argument logarithm: its special cases, then ln(a) / ln(base).
    const double a = double(f);
    const double newBase = double(p);
    if (a != a)
        return float(a);
    if (newBase != newBase)
        return float(newBase);
    if (newBase == 1.0)
        return std::numeric_limits<float>::quiet_NaN();
    if (a != 1.0 && (newBase == 0.0 || newBase == std::numeric_limits<double>::infinity()))
        return std::numeric_limits<float>::quiet_NaN();
    return float(std::log(a) / std::log(newBase));
}

float Mathf::Round(float f)
{
    // nearbyint rounds in the default mode: to nearest, exact halves to the even neighbour.
    return float(std::nearbyint(double(f)));
}

namespace
{
// Out-of-range conversions saturate (NaN gives 0) instead of being undefined.
int32_t Mathf_SaturatingToInt(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

template <class T>
T Mathf_ArrayExtreme(aotrun::Array<T>* values, bool wantSmallest)
{
    if (values == nullptr)
        aotrun::detail::RaiseNullReference();
    const uint32_t count = values->Length();
    if (count == 0)
        return T(0);
    T best = (*values)[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        const T candidate = (*values)[i];
        if (wantSmallest ? candidate < best : candidate > best)
            best = candidate;
    }
    return best;
}
} // namespace

int32_t Mathf::CeilToInt(float f)
{
    return Mathf_SaturatingToInt(std::ceil(f));
}
int32_t Mathf::FloorToInt(float f)
{
    return Mathf_SaturatingToInt(std::floor(f));
}
int32_t Mathf::RoundToInt(float f)
{
    return Mathf_SaturatingToInt(std::nearbyint(double(f)));
}

float Mathf::MinArray(aotrun::Array<float>* values)
{
    return Mathf_ArrayExtreme(values, true);
}
float Mathf::MaxArray(aotrun::Array<float>* values)
{
    return Mathf_ArrayExtreme(values, false);
}
int32_t Mathf::MinIntArray(aotrun::Array<int32_t>* values)
{
    return Mathf_ArrayExtreme(values, true);
}

float Mathf::InverseLerp(float a, float b, float value)
{
    if (a == b)
        return 0.0f;
    return Clamp01((value - a) / (b - a));
}

float Mathf::SmoothStep(float from, float to, float t)
{
    t = Clamp01(t);
    const float s = 3.0f * t * t - 2.0f * t * t * t;
    return s * to + (1.0f - s) * from;
}

float Mathf::Repeat(float t, float length)
{
    const float r = t - std::floor(t / length) * length;
    if (r < 0.0f)
        return 0.0f;
    if (r > length)
        return length;
    return r;
}

float Mathf::DeltaAngle(float current, float target)
{
    const float d = Repeat(target - current, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}

float Mathf::MoveTowards(float current, float target, float maxDelta)
{
    const float difference = target - current;
    if (std::fabs(difference) <= maxDelta)
        return target;
    return difference >= 0.0f ? current + maxDelta : current - maxDelta;
}

float Mathf::StepAngleTowards(float current, float target, float maxDelta)
{
    const float d = DeltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta)
        return target;
    return MoveTowards(current, current + d, maxDelta);
}

float Mathf::DampTowards(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                         float deltaTime)
{
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    const float movedTarget = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    float newVelocity = (velocity - omega * temp) * e;
    float output = movedTarget + (change + temp) * e;
    if ((target - current > 0.0f) == (output > target))
    {
        // The spring reached or passed the target: it stops there. The velocity is written as 0
        // rather than (output - target) / deltaTime, which is 0 for every step but a zero-length
        // one, where it would be 0 / 0 and poison every later step with NaN.
        output = target;
        newVelocity = 0.0f;
    }
    velocity = newVelocity;
    return output;
}

bool Mathf::Approximately(float a, float b)
{
    return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), GetEpsilon() * 8.0f);
}

int32_t Mathf::NextPowerOfTwo(int32_t value)
{
    using Fn = int32_t (*)(int32_t);
    static std::atomic<const void*> s_slot{nullptr};
    return aotrun::ResolveInternalCallCached<Fn>(s_slot, "KovraEngine.Mathf::NextPowerOfTwo(System.Int32)")(value);
}
} // namespace kovraengine
