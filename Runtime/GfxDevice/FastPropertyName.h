// Shader property names as small IDs. Names of the built-in vector, matrix and texture parameters
// become their table index tagged in the top two bits (01 vectors, 10 matrices, 11 textures), so a
// writer can tell a built-in value from a sheet value without a lookup; every other name gets the
// next ID of the process-wide name table. IDs never change for the life of the process.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

inline constexpr UInt32 kPropertyNameBuiltinVector = 0x40000000u;
inline constexpr UInt32 kPropertyNameBuiltinMatrix = 0x80000000u;
inline constexpr UInt32 kPropertyNameBuiltinTexture = 0xC0000000u;
inline constexpr UInt32 kPropertyNameTagMask = 0xC0000000u;

struct FastPropertyName
{
    SInt32 index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }
    static FastPropertyName FromIndex(SInt32 value)
    {
        FastPropertyName name;
        name.index = value;
        return name;
    }

    // Thread-safe; the first call also builds the built-in name tables.
    void Init(const char* name);
    // "<noninit>" for -1 and for IDs nobody handed out.
    const char* GetName() const;
    bool IsValid() const { return index != -1; }
    // True for names of the built-in vector, matrix and texture tables.
    bool IsBuiltin() const { return index != -1 && (static_cast<UInt32>(index) & kPropertyNameTagMask) != 0; }

    friend bool operator==(FastPropertyName a, FastPropertyName b) { return a.index == b.index; }
    friend bool operator!=(FastPropertyName a, FastPropertyName b) { return a.index != b.index; }
    friend bool operator<(FastPropertyName a, FastPropertyName b) { return a.index < b.index; }
};
