// SphericalHarmonicsL2 accumulation.
#include "Runtime/Core/Math/SphericalHarmonics.h"

namespace
{
constexpr float kShDirectionalNormalization = 2.956793f; // 16 pi / 17
constexpr float kShBand0 = 0.2820948f;
constexpr float kShBand1 = 0.48860252f;
constexpr float kShBand2 = 1.0925485f;
constexpr float kShBand20 = 0.9461747f; // Y20 = 0.9461747 (z^2 - 1/3)
constexpr float kShBand22 = 0.54627424f;
constexpr float kShConvolution[3] = {1.0f, 2.0f / 3.0f, 0.25f};
} // namespace

void SphericalHarmonicsL2::SetZero()
{
    for (float& c : sh)
        c = 0.0f;
}

void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color)
{
    sh[0] += color.r;
    sh[kCoefficientCount] += color.g;
    sh[2 * kCoefficientCount] += color.b;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    const float x = direction.x, y = direction.y, z = direction.z;
    const float basis[kCoefficientCount] = {
        kShBand0 * kShConvolution[0],
        kShBand1 * y * kShConvolution[1],
        kShBand1 * z * kShConvolution[1],
        kShBand1 * x * kShConvolution[1],
        kShBand2 * x * y * kShConvolution[2],
        kShBand2 * y * z * kShConvolution[2],
        kShBand20 * (z * z - 1.0f / 3.0f) * kShConvolution[2],
        kShBand2 * x * z * kShConvolution[2],
        kShBand22 * (x * x - y * y) * kShConvolution[2],
    };
    const float channel[3] = {color.r * kShDirectionalNormalization, color.g * kShDirectionalNormalization,
                              color.b * kShDirectionalNormalization};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kCoefficientCount; ++i)
            sh[c * kCoefficientCount + i] += channel[c] * basis[i];
}
