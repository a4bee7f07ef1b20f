// SphericalHarmonicsL2: order-2 (nine-coefficient) spherical harmonics per colour channel, stored as
// nine red, nine green, then nine blue coefficients. Coefficient order within a channel:
// Y00; Y1-1 (y), Y10 (z), Y11 (x); Y2-2 (xy), Y2-1 (yz), Y20 (3z^2 - 1), Y21 (xz), Y22 (x^2 - y^2).
// Light probes and ambient lighting accumulate into it.
#pragma once
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"

class SphericalHarmonicsL2
{
public:
    static constexpr int kCoefficientCount = 9;
    static constexpr int kFloatCount = 27;

    float sh[kFloatCount];

    SphericalHarmonicsL2() { SetZero(); }

    float& GetCoefficient(int channel, int index) { return sh[channel * kCoefficientCount + index]; }
    float GetCoefficient(int channel, int index) const { return sh[channel * kCoefficientCount + index]; }

    void SetZero();
    void Clear() { SetZero(); }
    // Adds r, g, b to the constant coefficient of each channel.
    void AddAmbient(const ColorRGBAf& color);
    // this += other * weight over all 27 floats.
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // The irradiance of a directional light of that colour arriving from `direction` (unit vector
    // pointing towards the light): colour scaled by 16pi/17 = 2.956793 times the basis at the
    // direction, each band weighted by the clamped-cosine convolution (pi, 2pi/3, pi/4 for bands
    // 0, 1, 2) divided by pi. With these weights the result evaluated in the light's direction
    // equals the light colour.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
};

// The shader vectors of "no spherical harmonics lighting": seven float4 of zero, except the
// seventh, (0, 0, 0, 1).
inline constexpr Vector4f DefaultSphericalHarmonics[7] = {
    Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0),
    Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 1)};
