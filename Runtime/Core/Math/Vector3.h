// Vector3f: three 32-bit floats, the position, direction and extent type of the engine. The shared
// constants (zero, one, the axes, infinity) are constant-initialised, so they hold their values
// before any static constructor runs. Serialized as "x", "y", "z" in flow style.
#pragma once
#include <cmath>

#include "Runtime/Core/Math/TransferFlags.h"

struct Vector3f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    constexpr Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    constexpr Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferFlowStyle);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }

    static const Vector3f kZero;
    static const Vector3f kOne;
    static const Vector3f kXAxis;
    static const Vector3f kYAxis;
    static const Vector3f kZAxis;
    static const Vector3f kInfinity; // (+inf, +inf, +inf): the minimum of an empty min/max box
};
static_assert(sizeof(Vector3f) == 12);

inline constexpr Vector3f Vector3f::kZero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::kOne{1.0f, 1.0f, 1.0f};
inline constexpr Vector3f Vector3f::kXAxis{1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::kYAxis{0.0f, 1.0f, 0.0f};
inline constexpr Vector3f Vector3f::kZAxis{0.0f, 0.0f, 1.0f};
inline constexpr Vector3f Vector3f::kInfinity{__builtin_inff(), __builtin_inff(), __builtin_inff()};

constexpr Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
constexpr Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
constexpr Vector3f operator-(const Vector3f& a)
{
    return Vector3f(-a.x, -a.y, -a.z);
}
constexpr Vector3f operator*(const Vector3f& a, float s)
{
    return Vector3f(a.x * s, a.y * s, a.z * s);
}
constexpr Vector3f operator*(float s, const Vector3f& a)
{
    return Vector3f(a.x * s, a.y * s, a.z * s);
}
constexpr Vector3f operator/(const Vector3f& a, float s)
{
    return Vector3f(a.x / s, a.y / s, a.z / s);
}
constexpr bool operator==(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr bool operator!=(const Vector3f& a, const Vector3f& b)
{
    return !(a == b);
}

constexpr float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Component-wise product.
constexpr Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
constexpr float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
constexpr Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return a + (b - a) * t;
}
inline bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon)
{
    return std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon &&
           std::fabs(a.z - b.z) <= epsilon;
}
