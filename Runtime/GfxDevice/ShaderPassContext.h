// The context passed to shader pass application: the global keywords, the global property sheet and
// the byte that marks a command buffer or a clear fallback in progress. The shaders-and-materials
// subsystem owns the sheet; the device layer only passes it through and flips the keyword bits.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class ShaderPropertySheet;

// 256 shader keywords; the first word holds the built-in keywords 0 to 63.
struct ShaderKeywordSet
{
    UInt64 bits[4] = {0, 0, 0, 0};

    bool IsEnabled(int index) const
    {
        return index >= 0 && index < 256 && (bits[index >> 6] >> (index & 63) & 1u) != 0;
    }
    void Enable(int index)
    {
        if (index >= 0 && index < 256)
            bits[index >> 6] |= UInt64(1) << (index & 63);
    }
    void Disable(int index)
    {
        if (index >= 0 && index < 256)
            bits[index >> 6] &= ~(UInt64(1) << (index & 63));
    }
    void Union(const ShaderKeywordSet& other)
    {
        for (int i = 0; i < 4; ++i)
            bits[i] |= other.bits[i];
    }
    friend bool operator==(const ShaderKeywordSet& a, const ShaderKeywordSet& b)
    {
        return a.bits[0] == b.bits[0] && a.bits[1] == b.bits[1] && a.bits[2] == b.bits[2] && a.bits[3] == b.bits[3];
    }
};

// Built-in keyword indices the device layer sets for instanced draws.
inline constexpr int kKeywordInstancingOn = 25;
inline constexpr int kKeywordProceduralInstancingOn = 26;

struct ShaderPassContext
{
    ShaderKeywordSet keywords;
    ShaderPropertySheet* globalProperties = nullptr;
    UInt8 insideCommandBuffer = 0; // 1 while a command buffer or a clear fallback runs
};
