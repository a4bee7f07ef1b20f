// Rectf: an axis-aligned rectangle as its minimum corner and size (pixel or normalised viewport
// rectangles). Serialized as "x", "y", "width", "height" at version 2.
#pragma once
#include "Runtime/Core/Math/Vector2.h"

struct Rectf
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }

    constexpr float GetXMax() const { return x + width; }
    constexpr float GetYMax() const { return y + height; }
    constexpr bool Contains(const Vector2f& p) const
    {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};
static_assert(sizeof(Rectf) == 16);

constexpr bool operator==(const Rectf& a, const Rectf& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
