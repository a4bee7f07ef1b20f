// Vector2f: two 32-bit floats, the point and size type of 2D code (paths, rectangles, UVs).
// Plain data: copyable as bytes, serialized as "x", "y" in flow style.
#pragma once
#include <cmath>

#include "Runtime/Core/Math/TransferFlags.h"

struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    constexpr Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    constexpr Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    constexpr Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferFlowStyle);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};
static_assert(sizeof(Vector2f) == 8);

constexpr Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
constexpr Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
constexpr Vector2f operator-(const Vector2f& a)
{
    return Vector2f(-a.x, -a.y);
}
constexpr Vector2f operator*(const Vector2f& a, float s)
{
    return Vector2f(a.x * s, a.y * s);
}
constexpr Vector2f operator*(float s, const Vector2f& a)
{
    return Vector2f(a.x * s, a.y * s);
}
constexpr bool operator==(const Vector2f& a, const Vector2f& b)
{
    return a.x == b.x && a.y == b.y;
}
constexpr bool operator!=(const Vector2f& a, const Vector2f& b)
{
    return !(a == b);
}

constexpr float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(Dot(v, v));
}
inline bool IsFinite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
