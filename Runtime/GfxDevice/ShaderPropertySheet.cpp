#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include "Runtime/Core/Hash/XXHash.h"
#include "Runtime/Core/Math/Matrix4x4.h"

int ShaderPropertyElementBytes(ShaderPropertyKind kind)
{
    static constexpr int kBytes[kShaderPropertyKindCount] = {4, 16, 64, 16, 4};
    return kind >= 0 && kind < kShaderPropertyKindCount ? kBytes[kind] : 0;
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : m_Names(label), m_Descriptors(label), m_Values(label), m_Label(label)
{
    UpdateHashes();
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

ShaderPropertySheet* ShaderPropertySheet::CreateShared(MemLabelId label)
{
    return KOVRA_NEW(ShaderPropertySheet, label)(label);
}

void ShaderPropertySheet::Release() const
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ShaderPropertySheet* self = const_cast<ShaderPropertySheet*>(this);
        KOVRA_DELETE(self, m_Label);
    }
}

ShaderPropertyKind ShaderPropertySheet::GetKindOf(int index) const
{
    int kind = 0;
    while (kind < kShaderPropertyKindCount - 1 && index >= m_KindBounds[kind + 1])
        ++kind;
    return static_cast<ShaderPropertyKind>(kind);
}

int ShaderPropertySheet::Find(FastPropertyName name, ShaderPropertyKind kind) const
{
    if (kind < 0 || kind >= kShaderPropertyKindCount)
        return -1;
    for (int i = m_KindBounds[kind]; i < m_KindBounds[kind + 1]; ++i)
        if (m_Names[i] == name)
            return i;
    return -1;
}

bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    for (const FastPropertyName& n : m_Names)
        if (n == name)
            return true;
    return false;
}

bool ShaderPropertySheet::SetValue(FastPropertyName name, ShaderPropertyKind kind, const void* data, int elementBytes,
                                   int count)
{
    const size_t bytes = static_cast<size_t>(elementBytes) * count;
    int index = Find(name, kind);
    if (index >= 0 && ShaderPropertyArraySize(m_Descriptors[index]) == count)
    {
        std::memcpy(m_Values.data() + ShaderPropertyValueOffset(m_Descriptors[index]), data, bytes);
        UpdateHashes();
        return true;
    }
    // New values go behind the existing ones; a value that changed its element count moves there
    // too (the old bytes stay unused until Clear).
    const size_t offset = m_Values.size();
    if (offset + bytes > kShaderPropertyOffsetMask + 1)
    {
        LOG_ERROR("Shader property (%s) does not fit into its property sheet (%zu bytes in use).", name.GetName(),
                  offset);
        return false;
    }
    m_Values.resize_uninitialized(offset + bytes);
    std::memcpy(m_Values.data() + offset, data, bytes);
    const UInt32 descriptor = static_cast<UInt32>(offset) | (static_cast<UInt32>(count) << kShaderPropertyArraySizeShift);
    if (index >= 0)
        m_Descriptors[index] = descriptor;
    else
    {
        const int position = m_KindBounds[kind + 1];
        m_Names.insert(m_Names.begin() + position, name);
        m_Descriptors.insert(m_Descriptors.begin() + position, descriptor);
        for (int k = kind + 1; k <= kShaderPropertyKindCount; ++k)
            ++m_KindBounds[k];
    }
    UpdateHashes();
    return true;
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, float value)
{
    SetValue(name, kShaderPropertyFloat, &value, 4, 1);
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const float* xyzw)
{
    SetValue(name, kShaderPropertyVector, xyzw, 16, 1);
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    SetValue(name, kShaderPropertyMatrix, value.GetPtr(), 64, 1);
}

void ShaderPropertySheet::SetArray(FastPropertyName name, ShaderPropertyKind kind, const float* values, int count)
{
    if (kind > kShaderPropertyMatrix || count <= 0)
    {
        LOG_ERROR("Property (%s) arrays hold floats, vectors or matrices with at least one element.", name.GetName());
        return;
    }
    if (count > kMaxShaderPropertyArraySize)
    {
        LOG_WARNING("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", name.GetName(), count,
                    kMaxShaderPropertyArraySize);
        count = kMaxShaderPropertyArraySize;
    }
    SetValue(name, kind, values, ShaderPropertyElementBytes(kind), count);
}

void ShaderPropertySheet::SetTexture(FastPropertyName name, UInt32 texture, int dimension, bool multisampled)
{
    ShaderPropertyTexture value;
    value.texture = texture;
    value.dimension = dimension;
    value.multisampled = multisampled ? 1u : 0u;
    SetValue(name, kShaderPropertyTexture, &value, sizeof(value), 1);
}

void ShaderPropertySheet::SetBuffer(FastPropertyName name, UInt32 buffer)
{
    SetValue(name, kShaderPropertyBuffer, &buffer, 4, 1);
}

void ShaderPropertySheet::Clear()
{
    m_Names.clear();
    m_Descriptors.clear();
    m_Values.clear();
    for (int& bound : m_KindBounds)
        bound = 0;
    UpdateHashes();
}

void ShaderPropertySheet::UpdateHashes()
{
    const UInt32 namesHash = ComputeXXH32(m_Names.data(), m_Names.size() * sizeof(FastPropertyName));
    m_LayoutHash = ComputeXXH32(m_Descriptors.data(), m_Descriptors.size() * sizeof(UInt32), namesHash);
    m_Hash = ComputeXXH32(m_Values.data(), m_Values.size(), m_LayoutHash);
}
