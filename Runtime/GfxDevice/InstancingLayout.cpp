#include "Runtime/GfxDevice/InstancingLayout.h"

#include <algorithm>

#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
UInt32 s_instancingFlags = 0;
UInt32 s_instancingMaxConstantBufferSize = 0;
UInt32 s_instancingMaxDynamicInstances = 0xFFFFFFFFu;

bool NameOrder(const InstancingProperty& a, const InstancingProperty& b)
{
    return a.name < b.name;
}

UInt32 RecordEnd(const InstancedPropertyRecord& record)
{
    return record.offset + record.GetElementBytes();
}

UInt64 InstancingBufferKey(FastPropertyName name, UInt32 size)
{
    return static_cast<UInt32>(name.index) | (static_cast<UInt64>(size) << 32);
}
} // namespace

UInt32 GetInstancingSupportFlags() { return s_instancingFlags; }
UInt32 GetInstancingMaxConstantBufferSize() { return s_instancingMaxConstantBufferSize; }
UInt32 GetInstancingMaxDynamicInstances() { return s_instancingMaxDynamicInstances; }

void ComputeInstancingSupport(const GraphicsCaps& caps, SInt32 renderer)
{
    s_instancingFlags = 0;
    // Each device starts unlimited: a limit of an earlier device does not carry over.
    s_instancingMaxDynamicInstances = 0xFFFFFFFFu;
    if (!caps.hasInstancing)
        return;
    s_instancingFlags = kInstancingSupported;
    s_instancingMaxConstantBufferSize = std::min<UInt32>(caps.maxConstantBufferSize, 65536u);
    static constexpr SInt32 kDynamicCountRenderers[] = {2, 11, 13, 14, 16, 17, 18, 21, 22, 23};
    const bool dynamicRenderer = std::find(std::begin(kDynamicCountRenderers), std::end(kDynamicCountRenderers),
                                           renderer) != std::end(kDynamicCountRenderers);
    if (s_instancingMaxConstantBufferSize == 0 || !dynamicRenderer)
        return;
    s_instancingFlags |= kInstancingDynamicCount;
    if (renderer == 16 || renderer == 21 || renderer == 22)
        s_instancingFlags |= kInstancingExactSize;
    else if (renderer == 11 || renderer == 17)
    {
        s_instancingFlags |= kInstancingRoundedCount;
        s_instancingMaxDynamicInstances = caps.maxInstancesDynamic;
    }
}

void OnGraphicsCapsReadyForInstancing()
{
    ComputeInstancingSupport(GetGraphicsCaps(), IsGfxDevice() ? GetGfxDevice().GetRenderer() : 4);
}

void RegisterInstancingCallbacks()
{
    GetEngineCallbacks().graphicsCapabilitiesReady.Register(&OnGraphicsCapsReadyForInstancing);
}

void UnregisterInstancingCallbacks()
{
    GetEngineCallbacks().graphicsCapabilitiesReady.Unregister(&OnGraphicsCapsReadyForInstancing);
}

bool IsInstancingSupported()
{
    return (s_instancingFlags & kInstancingSupported) != 0;
}

bool IsInstanceCountRoundedTo32()
{
    const UInt32 bits = kInstancingDynamicCount | kInstancingRoundedCount;
    return (s_instancingFlags & bits) == bits;
}

bool IsInstancedShaderVariantSupported()
{
    return true;
}

void SetInstancingKeywords(UInt64& builtinKeywords, int mode)
{
    const UInt64 instancing = 1ull << kKeywordInstancingOn;
    const UInt64 procedural = 1ull << kKeywordProceduralInstancingOn;
    builtinKeywords &= ~(instancing | procedural);
    if (mode == 1)
        builtinKeywords |= instancing;
    else if (mode == 2)
        builtinKeywords |= procedural;
}

void InstancingOwner::Release() const
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

FastPropertyName GetBaseInstanceIDName()
{
    static const FastPropertyName name("kovra_BaseInstanceID");
    return name;
}

void SetupInstancingLayout(InstancingLayout& layout, const GpuProgramParameters* const* stages, int stageCount)
{
    layout.dynamicCount = (s_instancingFlags & kInstancingDynamicCount) != 0 ? 1 : 0;
    layout.maxInstances = -1;
    layout.builtinMask = 0;
    layout.owner = nullptr;
    layout.propertyKinds.clear();
    layout.buffers.clear();
    layout.lastPropertyOfBuffer.clear();
    layout.properties.records.clear();
    layout.properties.mergedGroups = 0;

    UInt32 maxInstances = 0xFFFFFFFFu;
    bool anyArray = false;
    for (int s = 0; s < stageCount; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuConstantBuffer& cb : stages[s]->constantBuffers)
        {
            if (cb.cbMode != kInstancedConstantBufferMode)
                continue;
            if (!cb.values.empty())
            {
                LOG_WARNING("Instancing: CB '%s' has non-struct arrays. Ignoring.", cb.name.GetName());
                continue;
            }
            if (cb.structs.empty())
                continue;
            if (cb.structs.size() != 1 || cb.structs[0].arraySize != 2)
                layout.dynamicCount = 0;
            const UInt64 key = InstancingBufferKey(cb.name, static_cast<UInt32>(cb.size));
            size_t bufferIndex = 0;
            while (bufferIndex < layout.buffers.size() && layout.buffers[bufferIndex] != key)
                ++bufferIndex;
            if (bufferIndex == layout.buffers.size())
            {
                // Records keep the buffer index in 8 bits.
                if (bufferIndex > 0xFF)
                {
                    LOG_ERROR("Instancing: CB '%s' is one instanced buffer too many. Ignoring.", cb.name.GetName());
                    continue;
                }
                layout.buffers.push_back(key);
            }
            for (const GpuStructParameter& array : cb.structs)
            {
                if (array.arraySize <= 0)
                {
                    LOG_WARNING("Instancing: Ignore non-array property '%s' declared in CB '%s'.",
                                array.name.GetName(), cb.name.GetName());
                    continue;
                }
                anyArray = true;
                maxInstances = std::min(maxInstances, static_cast<UInt32>(array.arraySize));
                for (const GpuStructMember& member : array.members)
                {
                    const InstancedPropertyRecord* record = AddInstancedProperty(
                        layout.properties, member.name, static_cast<UInt8>(bufferIndex), static_cast<UInt32>(member.type),
                        member.rows, member.columns, static_cast<UInt32>(array.structSize),
                        static_cast<UInt32>(array.index + member.index));
                    if (record == nullptr)
                        continue;
                    if (record->builtin != kNotBuiltinInstanced)
                        layout.builtinMask |= 1u << record->builtin;
                    else
                        layout.propertyKinds.push_back({record->name, record->GetKind()});
                }
            }
        }
    }
    if (!anyArray)
        return;
    layout.maxInstances = static_cast<SInt32>(std::min<UInt32>(maxInstances, 0x7FFFFFFF));
    if (layout.builtinMask != 0)
        MarkMergedBuiltinGroups(layout.properties);

    const dynamic_array<InstancedPropertyRecord>& records = layout.properties.records;
    // A buffer can be listed without any record (its only array was not an array, or no member
    // could be recorded): it keeps kNoInstancedRecord, needs no upload and limits nothing.
    layout.lastPropertyOfBuffer.resize(layout.buffers.size(), kNoInstancedRecord);
    dynamic_array<UInt32> lastEnd(layout.buffers.size(), 0u, kMemTempAlloc);
    for (size_t i = 0; i < records.size(); ++i)
    {
        const UInt32 b = records[i].buffer;
        if (layout.lastPropertyOfBuffer[b] == kNoInstancedRecord || RecordEnd(records[i]) > lastEnd[b])
        {
            lastEnd[b] = RecordEnd(records[i]);
            layout.lastPropertyOfBuffer[b] = static_cast<UInt32>(i);
        }
    }

    if (layout.dynamicCount)
    {
        UInt32 dynamicMax = s_instancingMaxDynamicInstances;
        for (size_t b = 0; b < layout.buffers.size(); ++b)
        {
            if (layout.lastPropertyOfBuffer[b] == kNoInstancedRecord)
                continue;
            const InstancedPropertyRecord& last = records[layout.lastPropertyOfBuffer[b]];
            // A last member beyond the buffer limit leaves room for no instance (not a wrapped count).
            const UInt32 fits = last.stride == 0 || last.offset > s_instancingMaxConstantBufferSize
                                    ? 0
                                    : (s_instancingMaxConstantBufferSize - last.offset) / last.stride;
            dynamicMax = std::min(dynamicMax, fits);
        }
        layout.maxInstances = static_cast<SInt32>(std::min<UInt32>(dynamicMax, 0x7FFFFFFF));
    }

    for (int s = 0; s < stageCount; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuValueParameter& value : stages[s]->values)
            layout.propertyKinds.push_back({value.name, kInstancingPropertyShared});
        for (const GpuConstantBuffer& cb : stages[s]->constantBuffers)
            if (cb.cbMode != kInstancedConstantBufferMode)
                for (const GpuValueParameter& value : cb.values)
                    layout.propertyKinds.push_back({value.name, kInstancingPropertyShared});
    }
    // Stable: a name that is both instanced and shared keeps its instanced entry (added first).
    std::stable_sort(layout.propertyKinds.begin(), layout.propertyKinds.end(), NameOrder);
    InstancingProperty* last = std::unique(layout.propertyKinds.begin(), layout.propertyKinds.end(),
                                           [](const InstancingProperty& a, const InstancingProperty& b) {
                                               return a.name == b.name;
                                           });
    layout.propertyKinds.resize(static_cast<size_t>(last - layout.propertyKinds.begin()));
}

bool PrepareInstancingBuffers(const InstancingLayout& layout, GfxDevice& device, UInt32 count,
                              InstancingBuffers& out)
{
    if (count == 0 || layout.maxInstances < 0 || count > static_cast<UInt32>(layout.maxInstances))
    {
        LOG_ERROR("Instancing: %u instances do not fit one draw of this pass (at most %d).", count,
                  layout.maxInstances);
        return false;
    }
    const size_t bufferCount = layout.buffers.size();
    out.keys.assign(layout.buffers.begin(), layout.buffers.end());
    out.sizes.resize(bufferCount);
    out.data.resize(bufferCount, nullptr);
    const bool dynamic = layout.dynamicCount != 0;
    UInt32 c = count;
    if (dynamic && (s_instancingFlags & kInstancingRoundedCount) != 0)
        c = std::min(static_cast<UInt32>(layout.maxInstances), (count + 31u) & ~31u);
    // Each buffer covers the furthest element any of its records writes for count (and c)
    // instances. For a well-formed layout that is the last record's; records from data may have
    // strides that reach further.
    const dynamic_array<InstancedPropertyRecord>& records = layout.properties.records;
    for (size_t i = 0; i < bufferCount; ++i)
    {
        UInt64 size = 0, rounded = 0;
        if (layout.lastPropertyOfBuffer[i] != kNoInstancedRecord)
        {
            for (const InstancedPropertyRecord& record : records)
            {
                if (record.buffer != i)
                    continue;
                size = std::max<UInt64>(size, static_cast<UInt64>(count - 1) * record.stride + RecordEnd(record));
                rounded = std::max<UInt64>(rounded, static_cast<UInt64>(c - 1) * record.stride + RecordEnd(record));
            }
        }
        out.sizes[i] = static_cast<size_t>(size);
        if (dynamic)
        {
            const UInt64 declared =
                (s_instancingFlags & kInstancingExactSize) != 0 ? size : (rounded + 2047u) & ~UInt64(2047u);
            out.keys[i] = (out.keys[i] & 0xFFFFFFFFull) | (declared << 32);
        }
    }
    if (dynamic)
        device.SetConstantBuffers(out.keys.data(), nullptr, static_cast<int>(bufferCount), kShaderNone);
    device.AllocateConstantBufferUploads(out.data.data(), out.sizes.data(), static_cast<int>(bufferCount));
    return true;
}

bool CanInstanceSheet(const InstancingLayout& layout, const ShaderPropertySheet& sheet)
{
    if (sheet.GetKindBegin(kShaderPropertyTexture) != sheet.GetPropertyCount())
        return false;
    for (int i = 0; i < sheet.GetKindBegin(kShaderPropertyTexture); ++i)
    {
        if (ShaderPropertyArraySize(sheet.GetDescriptor(i)) != 1)
            return false;
        const InstancingProperty key{sheet.GetName(i), 0};
        const InstancingProperty* found =
            std::lower_bound(layout.propertyKinds.begin(), layout.propertyKinds.end(), key, NameOrder);
        if (found != layout.propertyKinds.end() && found->name == key.name &&
            (found->kind == kInstancingPropertyShared || found->kind != static_cast<UInt32>(sheet.GetKindOf(i))))
            return false;
    }
    return true;
}
