// Per-draw shader property values: scalars, vectors, matrices (each possibly an array), textures and
// buffers, grouped by kind. The layout is what writers of constant buffers and parameter buffers
// read directly: kind ranges over one name list, a descriptor per property (bits 0-19 the byte
// offset of its value, bits 20-29 its element count) and one value buffer of 32-bit floats. Two
// hashes summarise the sheet: one over everything, one over names and descriptors only, so sheets
// with equal layout hashes can share one lookup.
#pragma once
#include <atomic>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

class Matrix4x4f;

enum ShaderPropertyKind : int
{
    kShaderPropertyFloat = 0,
    kShaderPropertyVector = 1,
    kShaderPropertyMatrix = 2,
    kShaderPropertyTexture = 3,
    kShaderPropertyBuffer = 4,
    kShaderPropertyKindCount = 5,
};

inline constexpr UInt32 kShaderPropertyOffsetMask = 0xFFFFFu;
inline constexpr int kShaderPropertyArraySizeShift = 20;
inline constexpr UInt32 kShaderPropertyArraySizeMask = 0x3FFu;
inline constexpr int kMaxShaderPropertyArraySize = 1023;

inline UInt32 ShaderPropertyValueOffset(UInt32 descriptor) { return descriptor & kShaderPropertyOffsetMask; }
inline int ShaderPropertyArraySize(UInt32 descriptor)
{
    return static_cast<int>((descriptor >> kShaderPropertyArraySizeShift) & kShaderPropertyArraySizeMask);
}

// A texture property's value as it sits in the value buffer (four words).
struct ShaderPropertyTexture
{
    UInt32 texture = 0; // TextureID
    SInt32 dimension = 0;
    UInt32 multisampled = 0;
    UInt32 pad = 0;
};

class ShaderPropertySheet
{
public:
    explicit ShaderPropertySheet(MemLabelId label = kMemGfxDevice);
    virtual ~ShaderPropertySheet();
    ShaderPropertySheet(const ShaderPropertySheet&) = delete;
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;

    // A sheet shared between threads: starts with one reference; the holder that drops the last
    // one destroys it under the label it was created with. Sheets built any other way are never
    // released.
    static ShaderPropertySheet* CreateShared(MemLabelId label = kMemGfxDevice);
    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const;
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    int GetPropertyCount() const { return m_KindBounds[kShaderPropertyKindCount]; }
    bool IsEmpty() const { return GetPropertyCount() == 0; }
    int GetKindBegin(ShaderPropertyKind kind) const { return m_KindBounds[kind]; }
    int GetKindEnd(ShaderPropertyKind kind) const { return m_KindBounds[kind + 1]; }
    // The kind whose range holds property index i.
    ShaderPropertyKind GetKindOf(int index) const;
    FastPropertyName GetName(int index) const { return m_Names[index]; }
    UInt32 GetDescriptor(int index) const { return m_Descriptors[index]; }
    const UInt8* GetValueBuffer() const { return m_Values.data(); }
    size_t GetValueBufferSize() const { return m_Values.size(); }
    const float* GetValueAt(UInt32 byteOffset) const
    {
        return reinterpret_cast<const float*>(m_Values.data() + byteOffset);
    }

    // Index of the name within the kind's range, -1 when absent.
    int Find(FastPropertyName name, ShaderPropertyKind kind) const;
    bool HasProperty(FastPropertyName name) const;

    void SetFloat(FastPropertyName name, float value);
    void SetVector(FastPropertyName name, const float* xyzw);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    // count elements of a float, vector or matrix array; more than 1023 are cut to 1023 with a
    // warning.
    void SetArray(FastPropertyName name, ShaderPropertyKind kind, const float* values, int count);
    void SetTexture(FastPropertyName name, UInt32 texture, int dimension, bool multisampled = false);
    void SetBuffer(FastPropertyName name, UInt32 buffer);
    void Clear();

    UInt32 GetHash() const { return m_Hash; }
    UInt32 GetLayoutHash() const { return m_LayoutHash; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    // False (with an error logged) when the value buffer cannot address the new value.
    bool SetValue(FastPropertyName name, ShaderPropertyKind kind, const void* data, int elementBytes, int count);
    void UpdateHashes();

    int m_KindBounds[kShaderPropertyKindCount + 1] = {};
    dynamic_array<FastPropertyName> m_Names;
    dynamic_array<UInt32> m_Descriptors;
    dynamic_array<UInt8> m_Values;
    UInt32 m_Hash = 0;
    UInt32 m_LayoutHash = 0;
    MemLabelId m_Label;
    mutable std::atomic<int> m_RefCount{1};
};

// Bytes one element of a value kind takes: 4 scalars, 16 vectors, 64 matrices; 16 textures, 4
// buffers.
int ShaderPropertyElementBytes(ShaderPropertyKind kind);
