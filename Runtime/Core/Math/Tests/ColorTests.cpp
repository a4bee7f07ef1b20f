// HTML colour parsing, black-body colours and spherical harmonics accumulation.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/ColorUtility.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"

TEST(ParseHtmlColor, NamesAndHexForms)
{
    struct Case
    {
        const char* text;
        bool ok;
        ColorRGBA32 color;
    };
    const ColorRGBA32 white(255, 255, 255, 255);
    const Case cases[] = {
        {"red", true, ColorRGBA32(255, 0, 0, 255)},
        {"darkblue", true, ColorRGBA32(0, 0, 0xa0, 255)},
        {"lightblue", true, ColorRGBA32(0xad, 0xd8, 0xe6, 255)},
        {"orange", true, ColorRGBA32(0xff, 0xa5, 0, 255)},
        {"grey", true, ColorRGBA32(0x80, 0x80, 0x80, 255)},
        {"transparent", true, ColorRGBA32(0, 0, 0, 0)}, // a name longer than 9 characters
        {"#abc", true, ColorRGBA32(0xaa, 0xbb, 0xcc, 255)},
        {"#abcd", true, ColorRGBA32(0xaa, 0xbb, 0xcc, 0xdd)},
        {"#12A4eF", true, ColorRGBA32(0x12, 0xa4, 0xef, 255)},
        {"#12345678", true, ColorRGBA32(0x12, 0x34, 0x56, 0x78)},
        {"#123456789", false, white}, // more than 9 characters
        {"#12345", false, white},     // 5 digits
        {"#", false, white},
        {"#12g", false, white}, // bad hex digit
        {"#1234567G", false, white},
        {"Red", false, white}, // names are lower case
        {"gray", false, white},
        {"", false, white},
        {"red ", false, white},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseHtmlColor(c.text, &out), c.ok);
        EXPECT_EQ(out, c.color);
    }
    ColorRGBA32 out(1, 2, 3, 4);
    EXPECT_FALSE(ParseHtmlColor(nullptr, &out));
    EXPECT_EQ(out, white);
}

TEST(ColorRGBA32, PackedValueIsMemoryOrderAndRoundsFromFloat)
{
    const ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    const UInt8* bytes = reinterpret_cast<const UInt8*>(&c);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
    ColorRGBA32 d;
    d.SetPacked(c.GetPacked());
    EXPECT_EQ(d, c);
    // 1.2 -> 255, -0.3 -> 0, 0.998 -> 254, 0.5 -> 128.
    EXPECT_EQ(ColorRGBA32::FromColorRGBAf(ColorRGBAf(1.2f, -0.3f, 0.998f, 0.5f)),
              ColorRGBA32(255, 0, 254, 128));
}

TEST(ColorFromTemperature, FollowsThePlanckianLocus)
{
    // CIE 1931 chromaticity of black bodies (published locus tables) recovered from the linear
    // sRGB result; the normalisation does not change chromaticity.
    struct Case
    {
        float kelvin;
        double x;
        double y;
    };
    const Case cases[] = {{3000.0f, 0.4369, 0.4041}, {6500.0f, 0.3135, 0.3236}, {10000.0f, 0.2807, 0.2884}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kelvin);
        const ColorRGBAf rgb = ColorFromTemperature(c.kelvin);
        EXPECT_EQ(rgb.a, 1.0f);
        EXPECT_NEAR(std::fmax(rgb.r, std::fmax(rgb.g, rgb.b)), 1.0f, 1e-6f);
        const double X = 0.4124564 * rgb.r + 0.3575761 * rgb.g + 0.1804375 * rgb.b;
        const double Y = 0.2126729 * rgb.r + 0.7151522 * rgb.g + 0.0721750 * rgb.b;
        const double Z = 0.0193339 * rgb.r + 0.1191920 * rgb.g + 0.9503041 * rgb.b;
        EXPECT_NEAR(X / (X + Y + Z), c.x, 2e-3);
        EXPECT_NEAR(Y / (X + Y + Z), c.y, 2e-3);
    }
    // Warm to cool: red leads at low temperatures, blue at high ones; out-of-range input is clamped.
    const ColorRGBAf warm = ColorFromTemperature(1500.0f);
    const ColorRGBAf cool = ColorFromTemperature(14000.0f);
    EXPECT_EQ(warm.r, 1.0f);
    EXPECT_LT(warm.b, 0.2f);
    EXPECT_EQ(cool.b, 1.0f);
    EXPECT_LT(cool.r, 0.8f);
    EXPECT_EQ(ColorFromTemperature(100.0f).g, ColorFromTemperature(1000.0f).g);
    EXPECT_EQ(ColorFromTemperature(NAN).g, ColorFromTemperature(1000.0f).g);
}

namespace
{
// Radiance of the nine-coefficient expansion in a direction, per channel.
float EvaluateSH(const SphericalHarmonicsL2& sh, int channel, const Vector3f& d)
{
    const float basis[9] = {0.2820948f,
                            0.48860252f * d.y,
                            0.48860252f * d.z,
                            0.48860252f * d.x,
                            1.0925485f * d.x * d.y,
                            1.0925485f * d.y * d.z,
                            0.31539157f * (3.0f * d.z * d.z - 1.0f),
                            1.0925485f * d.x * d.z,
                            0.54627424f * (d.x * d.x - d.y * d.y)};
    float sum = 0.0f;
    for (int i = 0; i < 9; ++i)
        sum += sh.GetCoefficient(channel, i) * basis[i];
    return sum;
}
} // namespace

TEST(SphericalHarmonicsL2, DirectionalLightEvaluatesToItsColourTowardsTheLight)
{
    for (const Vector3f& dir : {Vector3f(0, 1, 0), Normalize(Vector3f(1, -2, 0.5f)), Vector3f(0, 0, -1)})
    {
        SphericalHarmonicsL2 sh;
        sh.AddDirectionalLight(dir, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
        EXPECT_NEAR(EvaluateSH(sh, 0, dir), 1.0f, 1e-4f);
        EXPECT_NEAR(EvaluateSH(sh, 1, dir), 0.5f, 1e-4f);
        EXPECT_NEAR(EvaluateSH(sh, 2, dir), 0.25f, 1e-4f);
        // Dimmer away from the light, and the constant term is colour * 16pi/17 * Y00.
        EXPECT_LT(EvaluateSH(sh, 0, -dir), 0.1f);
        EXPECT_NEAR(sh.GetCoefficient(0, 0), 2.956793f * 0.2820948f, 1e-6f);
    }
}

TEST(SphericalHarmonicsL2, AmbientWeightedAndZero)
{
    SphericalHarmonicsL2 a;
    a.AddAmbient(ColorRGBAf(0.1f, 0.2f, 0.3f, 9.0f));
    EXPECT_FLOAT_EQ(a.sh[0], 0.1f);
    EXPECT_FLOAT_EQ(a.sh[9], 0.2f);
    EXPECT_FLOAT_EQ(a.sh[18], 0.3f);
    EXPECT_EQ(a.sh[1], 0.0f);
    SphericalHarmonicsL2 b;
    b.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(1, 1, 1, 1));
    SphericalHarmonicsL2 sum = a;
    sum.AddWeighted(b, 0.5f);
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_FLOAT_EQ(sum.sh[i], a.sh[i] + 0.5f * b.sh[i]) << i;
    sum.SetZero();
    for (float c : sum.sh)
        EXPECT_EQ(c, 0.0f);
}
