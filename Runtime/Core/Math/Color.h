// Colour value types. ColorRGBAf holds four float channels (linear or gamma is the caller's
// business); ColorRGBA32 holds four bytes in memory order r, g, b, a, so its packed 32-bit value has
// red in the lowest byte on little-endian machines.
#pragma once
#include <cstring>

#include "Runtime/Core/Math/TransferFlags.h"

struct ColorRGBAf
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA)
    {
    }

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kTransferFlowStyle);
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};
static_assert(sizeof(ColorRGBAf) == 16);

constexpr bool operator==(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

struct ColorRGBA32
{
    UInt8 r = 0;
    UInt8 g = 0;
    UInt8 b = 0;
    UInt8 a = 0;

    constexpr ColorRGBA32() = default;
    constexpr ColorRGBA32(UInt8 inR, UInt8 inG, UInt8 inB, UInt8 inA) : r(inR), g(inG), b(inB), a(inA) {}

    // The four bytes as one value in memory order.
    UInt32 GetPacked() const
    {
        UInt32 packed;
        std::memcpy(&packed, &r, sizeof(packed));
        return packed;
    }
    void SetPacked(UInt32 packed) { std::memcpy(&r, &packed, sizeof(packed)); }

    // Per channel: the integer part of clamp(c, 0, 1) * 255 + 0.5.
    static ColorRGBA32 FromColorRGBAf(const ColorRGBAf& c);
    ColorRGBAf ToColorRGBAf() const { return ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        UInt32 packed = GetPacked();
        transfer.Transfer(packed, "rgba");
        if constexpr (TransferFunction::IsReading())
            SetPacked(packed);
    }
};
static_assert(sizeof(ColorRGBA32) == 4);

constexpr bool operator==(const ColorRGBA32& x, const ColorRGBA32& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

inline ColorRGBA32 ColorRGBA32::FromColorRGBAf(const ColorRGBAf& c)
{
    auto toByte = [](float v)
    {
        v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // also maps NaN to 0
        return static_cast<UInt8>(v * 255.0f + 0.5f);
    };
    return ColorRGBA32(toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
}
