// SinCos, guarded normalisations, BasisFromDirection, TriangleArea and NextPowerOfTwo.
#include "Runtime/Core/Math/MathUtility.h"

#include <cmath>

#include "Runtime/Core/Math/Matrix3x3.h"

namespace
{
// sin(2 pi x) for x in [-0.25, 0.25].
float MathUtility_SinTurn(float x)
{
    const float x2 = x * x;
    const float x4 = x2 * x2;
    const float x8 = x4 * x4;
    return x * (6.2831855f - 41.341660f * x2 + x4 * (81.601822f - 76.568619f * x2) + 39.657032f * x8);
}

// Nearest integer by the 2^23 trick: adding 2^23 drops the fraction bits (IEEE rounding, so this
// must not be built with fast-math, which would fold (t + k) - k to t).
float MathUtility_RoundTurn(float t)
{
    const float magic = t >= 0.0f ? 8388608.0f : -8388608.0f;
    return (t + magic) - magic;
}

float MathUtility_CosTurn(float t)
{
    return MathUtility_SinTurn(0.25f - std::fabs(t - MathUtility_RoundTurn(t)));
}
} // namespace

void SinCos(float angle, float* outSin, float* outCos)
{
    const float t = angle * 0.15915494f; // 1 / (2 pi)
    *outCos = MathUtility_CosTurn(t);
    *outSin = MathUtility_CosTurn(t - 0.25f);
}

void SinCos(const Vector4f& angles, Vector4f* outSin, Vector4f* outCos)
{
    for (int i = 0; i < 4; ++i)
        SinCos(angles[i], &(*outSin)[i], &(*outCos)[i]);
}

Vector3f NormalizeRobust(const Vector3f& v, float epsilon, float* outFactor)
{
    Vector3f w = v;
    float largest = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        if (std::fabs(w[i]) <= epsilon)
            w[i] = 0.0f;
        largest = std::fabs(w[i]) > largest ? std::fabs(w[i]) : largest;
    }
    if (!(largest > 0.0f))
    {
        *outFactor = 0.0f;
        return Vector3f::kYAxis;
    }
    // Dividing by the largest component first keeps the squared length in [1, 3].
    w /= largest;
    const float length = Magnitude(w);
    *outFactor = 1.0f / (length * largest);
    return w / length;
}

Vector3f SafeNormalizeWithInverseLength(const Vector3f& v, float* outInverseLength)
{
    const float sqrLength = SqrMagnitude(v);
    if (!(sqrLength > 1e-30f))
    {
        *outInverseLength = 0.0f;
        return Vector3f::kZero;
    }
    const float inverseLength = 1.0f / std::sqrt(sqrLength);
    *outInverseLength = inverseLength;
    return v * inverseLength;
}

bool BasisFromDirection(const Vector3f& direction, const Vector3f& up, Matrix3x3f* outBasis)
{
    const float length = Magnitude(direction);
    if (!(length >= 1e-5f))
        return false;
    const Vector3f z = direction / length;
    const Vector3f upCross = Cross(up, z);
    const float crossLength = Magnitude(upCross);
    if (!(crossLength >= 1e-5f))
        return false;
    const Vector3f x = upCross / crossLength;
    *outBasis = Matrix3x3f(x, Cross(z, x), z);
    return true;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

UInt32 NextPowerOfTwo(UInt32 v)
{
    v -= 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}
