#include "Runtime/GfxDevice/GfxDeviceUtilities.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
bool UtilitiesHasAll(UInt32 bits, UInt32 mask)
{
    return (bits & mask) == mask;
}
} // namespace

int ShaderCapsToLevelIndex(UInt32 bits)
{
    int level = (bits & 0x1) ? 0 : -1;
    if (UtilitiesHasAll(bits, 0x21))
        level = 1;
    if (UtilitiesHasAll(bits, 0xE3))
        level = 2;
    if (UtilitiesHasAll(bits, 0xFEB))
        level = 3;
    if (UtilitiesHasAll(bits, 0x1FEB))
        level = 4;
    if (UtilitiesHasAll(bits, 0x13DFEB))
        level = 7;
    if (UtilitiesHasAll(bits, 0x10CFEB) && level <= 3)
        level = 5;
    if (level == 7)
        return level;
    if (UtilitiesHasAll(bits, 0x131FEB))
        level = 6;
    if (UtilitiesHasAll(bits, 0x24000))
        return 7;
    if (level < 2 && (bits & 0x8))
        level = 2;
    if (level < 3 && (bits & 0xC00))
        level = 3;
    if (level < 4 && (bits & 0x1000))
        level = 4;
    if (level < 5 && (bits & (0x4000 | 0x100000)))
        level = 5;
    if (level < 6 && (bits & 0x20000))
        level = 6;
    if (level <= 6 && (bits & 0x40000))
        level = 7;
    return level == -1 ? 2 : level;
}

int ShaderLevelFromCaps(UInt32 bits)
{
    static const int kLevels[8] = {20, 25, 30, 35, 40, 45, 46, 50};
    return kLevels[ShaderCapsToLevelIndex(bits)];
}

int GetGraphicsShaderLevel()
{
    return ShaderLevelFromCaps(GetGraphicsCaps().shaderCaps);
}

RectInt FitRectKeepingAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    RectInt rect;
    if (sourceWidth == 0 || sourceHeight == 0)
        return rect;
    if (sourceWidth * targetHeight < targetWidth * sourceHeight)
    {
        rect.width = sourceWidth * targetHeight / sourceHeight;
        rect.height = targetHeight;
    }
    else
    {
        rect.width = targetWidth;
        rect.height = targetWidth * sourceHeight / sourceWidth;
    }
    rect.x = (targetWidth - rect.width) / 2;
    rect.y = (targetHeight - rect.height) / 2;
    return rect;
}

bool IsStereoEyeEnabled(const GfxDevice& device, bool secondEye, UInt32 eyeMask, bool swapEyes)
{
    if (device.GetStateValues().stereoMode != 1)
        return true;
    const UInt32 eyeBit = secondEye != swapEyes ? 2u : 1u;
    return (eyeMask & eyeBit) != 0;
}

int ComputeMipSkip(int requestedSkip, int mipCount, int width, int height, bool keepOneMoreLevel)
{
    int s = requestedSkip;
    bool found = false;
    // Shifts of 31 or more would be undefined; such skips never leave 8 pixels anyway.
    while (s >= 1)
    {
        if (s < 31 && (width >> s) >= 8 && (height >> s) >= 8)
        {
            found = true;
            break;
        }
        --s;
    }
    int level = found && keepOneMoreLevel ? s - 1 : s;
    if (level > mipCount - 1)
        level = mipCount - 1;
    if (level >= mipCount - 1)
        return level;
    const int shift = s > 0 ? s : 0;
    int w = shift < 31 ? width >> shift : 0;
    int h = shift < 31 ? height >> shift : 0;
    w = w > 1 ? w : 1;
    h = h > 1 ? h : 1;
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    while (level < mipCount - 1)
    {
        if (w <= maxSize && h <= maxSize)
            break;
        w = w / 2 > 1 ? w / 2 : 1;
        h = h / 2 > 1 ? h / 2 : 1;
        ++level;
    }
    return level;
}

int GetDecompressedFormat(int textureFormat)
{
    return textureFormat == 24 && GetGraphicsCaps().supportsDecompressedFormat48 ? 17 : 4;
}
