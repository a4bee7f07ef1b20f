// ColorFromTemperature and ParseHtmlColor.
#include "Runtime/Core/Math/ColorUtility.h"

#include "Runtime/Core/Strings/HexUtils.h"

#include <cstring>

namespace
{
struct HtmlColorName
{
    const char* name;
    UInt32 rgba; // 0xRRGGBBAA
};

const HtmlColorName kHtmlColorNames[] = {
    {"red", 0xff0000ff},       {"cyan", 0x00ffffff},    {"blue", 0x0000ffff},        {"darkblue", 0x0000a0ff},
    {"lightblue", 0xadd8e6ff}, {"purple", 0x800080ff},  {"yellow", 0xffff00ff},      {"lime", 0x00ff00ff},
    {"fuchsia", 0xff00ffff},   {"white", 0xffffffff},   {"silver", 0xc0c0c0ff},      {"grey", 0x808080ff},
    {"black", 0x000000ff},     {"orange", 0xffa500ff},  {"brown", 0xa52a2aff},       {"maroon", 0x800000ff},
    {"green", 0x008000ff},     {"olive", 0x808000ff},   {"navy", 0x000080ff},        {"teal", 0x008080ff},
    {"aqua", 0x00ffffff},      {"magenta", 0xff00ffff}, {"transparent", 0x00000000},
};

ColorRGBA32 ColorUtility_FromRGBA(UInt32 rgba)
{
    return ColorRGBA32(static_cast<UInt8>(rgba >> 24), static_cast<UInt8>(rgba >> 16),
                       static_cast<UInt8>(rgba >> 8), static_cast<UInt8>(rgba));
}
} // namespace

ColorRGBAf ColorFromTemperature(float kelvin)
{
    // Krystek's fit is stated for 1000 K to 15000 K; outside it the rational functions drift.
    double t = kelvin;
    if (!(t >= 1000.0))
        t = 1000.0;
    if (t > 15000.0)
        t = 15000.0;
    const double t2 = t * t;
    const double u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t2) /
                     (1.0 + 8.42420235e-4 * t + 7.08145163e-7 * t2);
    const double v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t2) /
                     (1.0 - 2.89741816e-5 * t + 1.61456053e-7 * t2);
    // CIE 1960 (u, v) to CIE 1931 (x, y), then XYZ with Y = 1.
    const double d = 2.0 * u - 8.0 * v + 4.0;
    const double x = 3.0 * u / d;
    const double y = 2.0 * v / d;
    const double bigX = x / y;
    const double bigZ = (1.0 - x - y) / y;
    // XYZ to linear sRGB (D65).
    double rgb[3] = {3.2404542 * bigX - 1.5371385 - 0.4985314 * bigZ,
                     -0.9692660 * bigX + 1.8760108 + 0.0415560 * bigZ,
                     0.0556434 * bigX - 0.2040259 + 1.0572252 * bigZ};
    double maxChannel = 0.0;
    for (double& c : rgb)
    {
        if (c < 0.0)
            c = 0.0;
        if (c > maxChannel)
            maxChannel = c;
    }
    return ColorRGBAf(static_cast<float>(rgb[0] / maxChannel), static_cast<float>(rgb[1] / maxChannel),
                      static_cast<float>(rgb[2] / maxChannel), 1.0f);
}

bool ParseHtmlColor(const char* text, ColorRGBA32* outColor)
{
    *outColor = ColorRGBA32(255, 255, 255, 255);
    if (text == nullptr)
        return false;
    // Names first: "transparent" is longer than the 9-character limit of the "#" form.
    for (const HtmlColorName& entry : kHtmlColorNames)
        if (std::strcmp(text, entry.name) == 0)
        {
            *outColor = ColorUtility_FromRGBA(entry.rgba);
            return true;
        }
    if (text[0] != '#')
        return false;
    const size_t length = std::strlen(text);
    if (length > 9)
        return false;
    const size_t digitCount = length - 1;
    if (digitCount != 3 && digitCount != 4 && digitCount != 6 && digitCount != 8)
        return false;
    int digits[8];
    for (size_t i = 0; i < digitCount; ++i)
    {
        digits[i] = HexDigitValue(text[1 + i]);
        if (digits[i] < 0)
            return false;
    }
    UInt8 channels[4] = {255, 255, 255, 255};
    const bool isShort = digitCount <= 4;
    const size_t channelCount = isShort ? digitCount : digitCount / 2;
    for (size_t c = 0; c < channelCount; ++c)
        channels[c] = isShort ? static_cast<UInt8>(digits[c] * 17)
                              : static_cast<UInt8>(digits[2 * c] * 16 + digits[2 * c + 1]);
    *outColor = ColorRGBA32(channels[0], channels[1], channels[2], channels[3]);
    return true;
}
