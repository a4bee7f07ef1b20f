#include "Runtime/GfxDevice/InstancedProperties.h"

#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/GfxDevice/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
struct BuiltinInstancedRow
{
    const char* name;
    const char* arrayName;
    UInt8 components;
    UInt8 halfAllowed;
    UInt8 groupSize;
    const char* typeName;
};

constexpr BuiltinInstancedRow kBuiltinInstancedRows[kBuiltinInstancedPropertyCount] = {
    {"kovra_RenderingLayer", "kovra_RenderingLayerArray", 1, 0, 0, "float"},
    {"kovra_LODFade", "kovra_LODFadeArray", 2, 0, 0, "float2"},
    {"kovra_SpriteFlipArray", "kovra_SpriteFlipArray", 2, 1, 2, "float2"},
    {"kovra_SpriteRendererColorArray", "kovra_SpriteRendererColorArray", 4, 1, 0, "float4"},
    {"kovra_SHAr", "kovra_SHArArray", 4, 1, 3, "float4"},
    {"kovra_SHAg", "kovra_SHAgArray", 4, 1, 0, "float4"},
    {"kovra_SHAb", "kovra_SHAbArray", 4, 1, 0, "float4"},
    {"kovra_SHBr", "kovra_SHBrArray", 4, 1, 4, "float4"},
    {"kovra_SHBg", "kovra_SHBgArray", 4, 1, 0, "float4"},
    {"kovra_SHBb", "kovra_SHBbArray", 4, 1, 0, "float4"},
    {"kovra_SHC", "kovra_SHCArray", 4, 1, 0, "float4"},
    {"kovra_ProbesOcclusion", "kovra_ProbesOcclusionArray", 4, 1, 0, "float4"},
    {"kovra_LightmapST", "kovra_LightmapSTArray", 4, 0, 2, "float4"},
    {"kovra_DynamicLightmapST", "kovra_DynamicLightmapSTArray", 4, 0, 0, "float4"},
    {"kovra_ObjectToWorldArray", "kovra_ObjectToWorldArray", 16, 0, 2, "float4x4"},
    {"kovra_WorldToObjectArray", "kovra_WorldToObjectArray", 16, 0, 0, "float4x4"},
};

struct BuiltinInstancedTable
{
    BuiltinInstancedProperty rows[kBuiltinInstancedPropertyCount];
    BuiltinInstancedTable()
    {
        for (int i = 0; i < kBuiltinInstancedPropertyCount; ++i)
        {
            const BuiltinInstancedRow& row = kBuiltinInstancedRows[i];
            rows[i] = {FastPropertyName(row.name), FastPropertyName(row.arrayName), row.components, row.halfAllowed,
                       row.groupSize, row.typeName};
        }
    }
};

bool MapInstancedTypeCode(UInt32 typeCode, InstancedStorage* outStorage)
{
    switch (typeCode)
    {
        case 0: *outStorage = kInstancedStorageFloat32; return true;
        case 3: *outStorage = kInstancedStorageFloat16; return true;
        case 1:
        case 5: *outStorage = kInstancedStorageInt32; return true;
        default: return false;
    }
}
} // namespace

const BuiltinInstancedProperty* GetBuiltinInstancedProperties()
{
    // Built on first use (thread-safe), before any layout reads it, and never changed afterwards.
    static const BuiltinInstancedTable table;
    return table.rows;
}

InstancedPropertyRecord* InsertInstancedPropertyRecords(dynamic_array<InstancedPropertyRecord>& records,
                                                        size_t position, size_t count,
                                                        const InstancedPropertyRecord& record)
{
    // Copy first: the record may live in the array that is about to grow.
    const InstancedPropertyRecord value = record;
    records.reserve(records.size() + count);
    return records.insert(records.begin() + position, count, value);
}

InstancedPropertyRecord* AddInstancedProperty(InstancedPropertyLayout& layout, FastPropertyName name, UInt8 buffer,
                                              UInt32 typeCode, UInt32 rows, UInt32 columns, UInt32 stride,
                                              UInt32 offset)
{
    dynamic_array<InstancedPropertyRecord>& records = layout.records;
    size_t position = 0;
    while (position < records.size() &&
           (records[position].buffer < buffer ||
            (records[position].buffer == buffer && records[position].offset < offset)))
        ++position;

    InstancedPropertyRecord record;
    record.name = name;
    const BuiltinInstancedProperty* builtins = GetBuiltinInstancedProperties();
    for (int row = 0; row < kBuiltinInstancedPropertyCount; ++row)
    {
        if (builtins[row].arrayName == name)
        {
            record.builtin = static_cast<UInt8>(row);
            record.name = builtins[row].name;
            break;
        }
    }

    if (position < records.size() && records[position].buffer == buffer && records[position].offset == offset)
        return nullptr;
    InstancedStorage storage;
    if (!MapInstancedTypeCode(typeCode, &storage))
        return nullptr;
    // The record keeps 8-bit component counts and 16-bit offsets and strides; a shape that does not
    // fit would be written at a wrapped position.
    const UInt64 components = static_cast<UInt64>(rows) * columns;
    if (components == 0 || components > 0xFF || offset > 0xFFFF || stride > 0xFFFF)
    {
        LOG_ERROR("Instancing: property '%s' has a shape (%u x %u), offset (%u) or stride (%u) out of range. Ignoring.",
                  name.GetName(), rows, columns, offset, stride);
        return nullptr;
    }
    const InstancedKind kind = rows >= 2 ? kInstancedMatrix : (columns == 1 ? kInstancedScalar : kInstancedVector);
    record.buffer = buffer;
    record.storageAndKind = static_cast<UInt8>(storage | (kind << 4));
    record.components = static_cast<UInt8>(components);
    record.offset = static_cast<UInt16>(offset);
    const UInt32 packedStride = kInstancedStorageBytes[storage] * static_cast<UInt32>(components);
    if (stride == 0 && packedStride > 0xFFFF)
        return nullptr;
    record.stride = static_cast<UInt16>(stride != 0 ? stride : packedStride);
    return InsertInstancedPropertyRecords(records, position, 1, record);
}

void MarkMergedBuiltinGroups(InstancedPropertyLayout& layout)
{
    const dynamic_array<InstancedPropertyRecord>& records = layout.records;
    const BuiltinInstancedProperty* builtins = GetBuiltinInstancedProperties();
    size_t b = 0;
    while (b < records.size())
    {
        const InstancedPropertyRecord& first = records[b];
        const UInt32 groupSize = first.builtin == kNotBuiltinInstanced ? 0 : builtins[first.builtin].groupSize;
        if (groupSize == 0 || b + groupSize > records.size())
        {
            ++b;
            continue;
        }
        bool contiguous = true;
        for (UInt32 i = 1; i < groupSize && contiguous; ++i)
        {
            const InstancedPropertyRecord& prev = records[b + i - 1];
            const InstancedPropertyRecord& next = records[b + i];
            contiguous = next.builtin == first.builtin + i && next.buffer == prev.buffer &&
                         next.stride == prev.stride && next.GetStorage() == prev.GetStorage() &&
                         next.offset == prev.offset + prev.GetElementBytes();
        }
        if (contiguous)
        {
            layout.mergedGroups |= 1u << first.builtin;
            b += groupSize;
        }
        else
            ++b;
    }
}

InstancedDrawArgs::InstancedDrawArgs()
{
    for (int i = 0; i < 7; ++i)
        sh[i] = DefaultSphericalHarmonics[i];
}

InstancedDrawArgs::InstancedDrawArgs(const InstancedDrawArgs& other) : InstancedDrawArgs()
{
    *this = other;
}

InstancedDrawArgs& InstancedDrawArgs::operator=(const InstancedDrawArgs& other)
{
    if (this == &other)
        return *this;
    if (sheet != nullptr)
        sheet->Release();
    mergeSuppress = other.mergeSuppress;
    sheet = other.sheet;
    for (int i = 0; i < 7; ++i)
        sh[i] = other.sh[i];
    probeOcclusion = other.probeOcclusion;
    occlusionChannel = other.occlusionChannel;
    supplied = other.supplied;
    if (sheet != nullptr)
        sheet->AddRef();
    return *this;
}

InstancedDrawArgs::~InstancedDrawArgs()
{
    if (sheet != nullptr)
        sheet->Release();
    sheet = nullptr;
}

void InstancedDrawArgs::Init(const ShaderPropertySheet* drawSheet, const Vector4f* shL1, const Vector4f* shL2,
                             const Vector4f* occlusion, int channel)
{
    // Take the new reference before dropping the old one: the two may be the same sheet.
    if (drawSheet != nullptr)
        drawSheet->AddRef();
    if (sheet != nullptr)
        sheet->Release();
    sheet = drawSheet;
    mergeSuppress = kSuppressSpriteAndLightmapGroups;
    supplied = 0;
    const Vector4f* firstOrder = shL1 != nullptr ? shL1 : DefaultSphericalHarmonics;
    const Vector4f* secondOrder = shL2 != nullptr ? shL2 : DefaultSphericalHarmonics + 3;
    for (int i = 0; i < 3; ++i)
        sh[i] = firstOrder[i];
    for (int i = 0; i < 4; ++i)
        sh[3 + i] = secondOrder[i];
    if (shL1 != nullptr)
        supplied |= kInstancedSuppliedFirstOrderSH;
    else
        mergeSuppress |= kSuppressFirstOrderSH;
    if (shL2 != nullptr)
        supplied |= kInstancedSuppliedSecondOrderSH;
    else
        mergeSuppress |= kSuppressSecondOrderSH;
    if (occlusion != nullptr)
    {
        probeOcclusion = *occlusion;
        supplied |= kInstancedSuppliedProbeOcclusion;
        channel = -1;
    }
    else
        probeOcclusion = Vector4f();
    occlusionChannel = channel;
}
