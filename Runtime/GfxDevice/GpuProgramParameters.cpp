#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
constexpr UInt32 kValueSectionEnd = 0xFFFF;
constexpr UInt32 kBufferSectionEnd = 0xFFFFFFFF;
constexpr int kTransformSlotObjectToWorld = 0;
constexpr int kTransformSlotWorldToObject = 1;

// The 16-byte texture entry of a parameter buffer.
struct ParamTextureBinding
{
    UInt32 unit;
    UInt32 samplerIndex;
    UInt32 multisampled;
    UInt32 texture;
};
static_assert(sizeof(ParamTextureBinding) == 16);

void InsertName(PropertyNameSet* names, FastPropertyName name)
{
    if (names == nullptr || name.IsBuiltin())
        return;
    FastPropertyName* position = std::lower_bound(names->begin(), names->end(), name);
    if (position == names->end() || *position != name)
        names->insert(position, name);
}

// Binds the texture unless its multisampling differs from the sampler's: then the default texture
// of the dimension (0) is bound instead.
ParamTextureBinding MakeTextureBinding(const ShaderPropertyTexture& value, UInt32 unit, UInt32 samplerIndex,
                                       bool samplerMultisampled)
{
    ParamTextureBinding binding{unit, samplerIndex, 0, value.texture};
    const bool textureMultisampled = value.multisampled != 0;
    if (textureMultisampled != samplerMultisampled)
    {
        if (textureMultisampled)
            LOG_ERROR("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid "
                      "undefined behavior. Please use Texture2DMS in the shader.");
        else
            LOG_ERROR("A non-multisampled texture being bound to a multisampled sampler. Disabling in order to "
                      "avoid undefined behavior. Please enable the bindMS flag on the texture.");
        binding.texture = 0;
        return binding;
    }
    binding.multisampled = textureMultisampled ? 1u : 0u;
    return binding;
}

bool ValueOrder(const GpuValueParameter& a, const GpuValueParameter& b)
{
    if (a.rows != b.rows)
        return a.rows < b.rows;
    if (a.columns != b.columns)
        return a.columns < b.columns;
    return a.isMatrix < b.isMatrix;
}

void SortAndCount(dynamic_array<GpuValueParameter>& values, UInt32* scalars, UInt32* vectors, UInt32* matrices)
{
    std::stable_sort(values.begin(), values.end(), ValueOrder);
    size_t i = 0;
    while (i < values.size() && values[i].columns == 1)
        ++i;
    *scalars = static_cast<UInt32>(i);
    while (i < values.size() && values[i].isMatrix == 0)
        ++i;
    *vectors = static_cast<UInt32>(i) - *scalars;
    *matrices = static_cast<UInt32>(values.size() - i);
}

UInt32 ElementCount(const GpuValueParameter& p)
{
    return p.arraySize > 1 ? static_cast<UInt32>(p.arraySize) : 1u;
}

UInt32 ValueSectionSize(const dynamic_array<GpuValueParameter>& values, UInt32 scalars, UInt32 vectors)
{
    UInt32 size = 4;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const UInt32 elementBytes = i < scalars ? 4 : (i < scalars + vectors ? 16 : 64);
        size += 4 + ElementCount(values[i]) * elementBytes;
    }
    return size;
}

void AppendBytes(dynamic_array<UInt8>& out, const void* data, size_t size)
{
    const size_t at = out.size();
    out.resize_uninitialized(at + size);
    std::memcpy(out.data() + at, data, size);
}

void AppendWord(dynamic_array<UInt8>& out, UInt32 word)
{
    AppendBytes(out, &word, 4);
}

void AppendZeros(dynamic_array<UInt8>& out, size_t size)
{
    const size_t at = out.size();
    out.resize_uninitialized(at + size);
    std::memset(out.data() + at, 0, size);
}

struct FoundValue
{
    const float* value = nullptr;
    UInt32 available = 0;
    PropertySourceKind source = kPropertySourceMissing;
    UInt32 sourceOffset = 0; // byte offset of the value in the sheet that holds it
};

FoundValue FindSheetValue(const ShaderPropertySheet* sheet, FastPropertyName name, ShaderPropertyKind kind)
{
    FoundValue found;
    if (sheet == nullptr)
        return found;
    const int index = sheet->Find(name, kind);
    if (index < 0)
        return found;
    const UInt32 descriptor = sheet->GetDescriptor(index);
    found.sourceOffset = ShaderPropertyValueOffset(descriptor);
    found.value = sheet->GetValueAt(found.sourceOffset);
    found.available = static_cast<UInt32>(ShaderPropertyArraySize(descriptor));
    found.source = kPropertySourceOwn;
    return found;
}

// A built-in name's current value in the device's tables: vector names feed floats and vectors,
// matrix names matrices. Null without a device or for a name of another table.
const float* DeviceBuiltinValue(FastPropertyName name, ShaderPropertyKind kind)
{
    if (!IsGfxDevice())
        return nullptr;
    const UInt32 tag = static_cast<UInt32>(name.index) & kPropertyNameTagMask;
    const int index = static_cast<int>(static_cast<UInt32>(name.index) & ~kPropertyNameTagMask);
    const GfxDevice& device = GetGfxDevice();
    if (tag == kPropertyNameBuiltinVector && (kind == kShaderPropertyFloat || kind == kShaderPropertyVector))
        return device.GetBuiltinVectorValue(index);
    if (tag == kPropertyNameBuiltinMatrix && kind == kShaderPropertyMatrix)
    {
        const Matrix4x4f* matrix = device.GetBuiltinMatrixValue(index);
        return matrix != nullptr ? matrix->m_Data : nullptr;
    }
    return nullptr;
}

FoundValue FindSourceValue(const ShaderPropertySource& source, FastPropertyName name, ShaderPropertyKind kind)
{
    FoundValue found = FindSheetValue(source.own, name, kind);
    if (found.value != nullptr)
        return found;
    found = FindSheetValue(source.fallback, name, kind);
    if (found.value != nullptr)
        found.source = kPropertySourceFallback;
    else if (!name.IsValid())
        found.source = kPropertySourceUnnamed;
    else if (name.IsBuiltin())
    {
        found.source = kPropertySourceBuiltin;
        found.value = DeviceBuiltinValue(name, kind);
        found.available = found.value != nullptr ? 1 : 0;
    }
    return found;
}

// Records where the full writer put a value that does not come from the draw's own sheet, so a
// recorded buffer can be refreshed later.
struct PatchSink
{
    GpuParamPatchCollector* collector;

    void Add(int group, const FoundValue& found, FastPropertyName name, size_t position, UInt32 index,
             UInt32 samplerIndex, UInt16 available, UInt16 count, UInt32 samplerMultisampled = 0) const
    {
        if (collector == nullptr || (found.source != kPropertySourceFallback && found.source != kPropertySourceBuiltin &&
                                     found.source != kPropertySourceMissing))
            return;
        GpuParamPatch patch;
        patch.offset = collector->baseOffset + position;
        patch.name = static_cast<UInt32>(name.index);
        if (found.source == kPropertySourceFallback)
            patch.source = found.sourceOffset;
        else if (found.source == kPropertySourceBuiltin)
            patch.source = static_cast<UInt32>(name.index) & ~kPropertyNameTagMask;
        else
            patch.source = 0xFFFFFFFFu;
        patch.index = index;
        patch.samplerIndex = samplerIndex;
        patch.available = available;
        patch.count = count;
        patch.samplerMultisampled = samplerMultisampled;
        collector->patches[group].push_back(patch);
        collector->totals[group] += count;
    }
};

// One value section. Sheet lookups go through find, which returns no value for what is not held;
// writeMissing chooses between zero-filled elements (full writer) and leaving the value out.
template <class Find>
void WriteValueSection(const dynamic_array<GpuValueParameter>& values, UInt32 scalars, UInt32 vectors, Find&& find,
                       bool writeMissing, dynamic_array<UInt8>& out, const PatchSink& sink)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        const bool isScalar = i < scalars;
        const bool isVector = !isScalar && i < scalars + vectors;
        const ShaderPropertyKind kind =
            isScalar ? kShaderPropertyFloat : (isVector ? kShaderPropertyVector : kShaderPropertyMatrix);
        const UInt32 elementBytes = static_cast<UInt32>(ShaderPropertyElementBytes(kind));
        const FoundValue found = find(values[i].name, kind);
        if (found.value == nullptr && !writeMissing)
            continue;
        const UInt32 count = ElementCount(values[i]);
        const UInt32 copied = found.available < count ? found.available : count;
        AppendWord(out, (count << 16) | (static_cast<UInt32>(i) & 0xFFFFu));
        sink.Add(kind, found, values[i].name, out.size(), 0, 0, static_cast<UInt16>(copied),
                 static_cast<UInt16>(count));
        if (copied != 0)
            AppendBytes(out, found.value, static_cast<size_t>(copied) * elementBytes);
        AppendZeros(out, static_cast<size_t>(count - copied) * elementBytes);
    }
    AppendWord(out, kValueSectionEnd);
}

// Both writers reserve the estimate first, so appending never reallocates mid-section.
bool ReserveParameterWrite(const GpuProgramParameters& params, dynamic_array<UInt8>& out)
{
    if (!params.isReady)
    {
        LOG_ERROR("GPU program parameters are written before they were made ready.");
        return false;
    }
    out.reserve(out.size() + params.bufferSize);
    return true;
}

ShaderPropertyTexture TextureValueAt(const float* value)
{
    ShaderPropertyTexture texture;
    std::memcpy(static_cast<void*>(&texture), value, sizeof(texture));
    return texture;
}
} // namespace

int AddConstantBuffer(GpuProgramParameters& params, const char* name, int bindIndex, int size, int cbMode)
{
    GpuConstantBuffer& buffer = params.constantBuffers.emplace_back();
    buffer.name.Init(name);
    buffer.bindIndex = bindIndex;
    buffer.size = size;
    buffer.cbMode = cbMode;
    params.isReady = false;
    return static_cast<int>(params.constantBuffers.size() - 1);
}

int AddStructParam(GpuProgramParameters& params, int cbIndex, const char* name, int index, int arraySize,
                   int structSize)
{
    if (cbIndex < 0 || static_cast<size_t>(cbIndex) >= params.constantBuffers.size())
    {
        LOG_ERROR("Shader parameter '%s' names constant buffer %d of %zu.", name, cbIndex,
                  params.constantBuffers.size());
        return -1;
    }
    dynamic_array<GpuStructParameter>& structs = params.constantBuffers[cbIndex].structs;
    GpuStructParameter& param = structs.emplace_back();
    param.name.Init(name);
    param.index = index;
    param.arraySize = arraySize;
    param.structSize = structSize;
    return static_cast<int>(structs.size() - 1);
}

static GpuParamResult AddValueOrMatrix(GpuProgramParameters& params, const char* name, int index, int arraySize,
                                       int type, int rows, int columns, bool isMatrix, int cbIndex, int structIndex,
                                       bool builtinFlag, PropertyNameSet* names)
{
    const bool hasBuffer = cbIndex >= 0;
    if (hasBuffer && static_cast<size_t>(cbIndex) >= params.constantBuffers.size())
    {
        LOG_ERROR("Shader parameter '%s' names constant buffer %d of %zu.", name, cbIndex,
                  params.constantBuffers.size());
        return GpuParamResult::BadBufferIndex;
    }
    const FastPropertyName propertyName(name);
    params.isReady = false;
    if (structIndex >= 0)
    {
        if (!hasBuffer || static_cast<size_t>(structIndex) >= params.constantBuffers[cbIndex].structs.size())
        {
            LOG_ERROR("Shader parameter '%s' names struct %d that its constant buffer does not hold.", name,
                      structIndex);
            return GpuParamResult::BadStructIndex;
        }
        GpuStructMember& member = params.constantBuffers[cbIndex].structs[structIndex].members.emplace_back();
        member.name = propertyName;
        member.index = index;
        member.type = type;
        member.rows = static_cast<UInt8>(rows);
        member.columns = static_cast<UInt8>(columns);
        InsertName(names, propertyName);
        return GpuParamResult::Added;
    }
    if (isMatrix)
    {
        int slot = -1;
        if (FindBuiltinTransformParam(name, &slot) && slot >= 0 && slot < kGpuBuiltinMatrixSlotCount)
        {
            GpuBuiltinMatrixSlot& builtin = params.builtinMatrices[slot];
            builtin.index = index;
            builtin.rows = static_cast<UInt16>(rows);
            builtin.columns = static_cast<UInt16>(columns);
            builtin.flag = builtinFlag ? 1 : 0;
            if (hasBuffer)
            {
                const GpuConstantBuffer& buffer = params.constantBuffers[cbIndex];
                builtin.constantBuffer = static_cast<UInt32>(buffer.name.index) |
                                         (static_cast<UInt64>(static_cast<UInt32>(buffer.bindIndex)) << 32);
            }
            // The device sets these two itself; the others are also written like any value.
            if (slot == kTransformSlotObjectToWorld || slot == kTransformSlotWorldToObject)
                return GpuParamResult::BuiltinOnly;
        }
    }
    GpuValueParameter& value =
        (hasBuffer ? params.constantBuffers[cbIndex].values : params.values).emplace_back();
    value.name = propertyName;
    value.index = index;
    value.arraySize = arraySize;
    value.type = type;
    value.rows = static_cast<UInt8>(rows);
    value.columns = static_cast<UInt8>(columns);
    value.isMatrix = isMatrix ? 1 : 0;
    InsertName(names, propertyName);
    return GpuParamResult::Added;
}

GpuParamResult AddValueParam(GpuProgramParameters& params, const char* name, int index, int arraySize, int type,
                             int columns, int cbIndex, int structIndex, PropertyNameSet* names)
{
    return AddValueOrMatrix(params, name, index, arraySize, type, 1, columns, false, cbIndex, structIndex, false,
                            names);
}

GpuParamResult AddMatrixParam(GpuProgramParameters& params, const char* name, int index, int arraySize, int type,
                              int rows, int columns, int cbIndex, int structIndex, bool builtinFlag,
                              PropertyNameSet* names)
{
    return AddValueOrMatrix(params, name, index, arraySize, type, rows, columns, true, cbIndex, structIndex,
                            builtinFlag, names);
}

void AddTextureParam(GpuProgramParameters& params, const char* name, int index, int samplerIndex, int dimension,
                     bool multisampled, PropertyNameSet* names)
{
    GpuTextureParameter& texture = params.textures.emplace_back();
    texture.name.Init(name);
    texture.index = index;
    texture.samplerIndex = samplerIndex;
    texture.dimension = static_cast<UInt8>(dimension);
    texture.multisampled = multisampled ? 1 : 0;
    params.isReady = false;
    InsertName(names, texture.name);
}

void AddRandomWriteParam(GpuProgramParameters& params, const char* name, int index, int originalIndex,
                         PropertyNameSet* names)
{
    GpuRandomWriteParameter& param = params.randomWrites.emplace_back();
    param.name.Init(name);
    param.index = index;
    param.originalIndex = originalIndex;
    InsertName(names, param.name);
}

void AddBufferParam(GpuProgramParameters& params, const char* name, int index, int value1, int value2,
                    PropertyNameSet* names)
{
    GpuBufferParameter& param = params.buffers.emplace_back();
    param.name.Init(name);
    param.index = index;
    param.value1 = value1;
    param.value2 = value2;
    params.isReady = false;
    InsertName(names, param.name);
}

void AddSamplerParam(GpuProgramParameters& params, UInt32 first, UInt32 second)
{
    params.samplers.push_back({first, second});
    params.isReady = false;
}

void MakeReady(GpuProgramParameters& params)
{
    SortAndCount(params.values, &params.scalarCount, &params.vectorCount, &params.matrixCount);
    UInt32 size = ValueSectionSize(params.values, params.scalarCount, params.vectorCount);
    for (GpuConstantBuffer& buffer : params.constantBuffers)
    {
        SortAndCount(buffer.values, &buffer.scalarCount, &buffer.vectorCount, &buffer.matrixCount);
        // The full writer skips every buffer with a mode, the property writer only mode 2: size for
        // the larger of the two.
        size += buffer.cbMode == 2 ? 4 : ValueSectionSize(buffer.values, buffer.scalarCount, buffer.vectorCount);
    }
    size += 16 * static_cast<UInt32>(params.textures.size()) + 20 * static_cast<UInt32>(params.buffers.size()) +
            8 * static_cast<UInt32>(params.samplers.size()) + 12;
    params.bufferSize = size;
    params.isReady = true;
}

bool WriteAllParameters(const GpuProgramParameters& params, const ShaderPropertySource& source,
                        dynamic_array<UInt8>& out, GpuParamPatchCollector* patches, bool* outTextureUnresolved)
{
    if (!ReserveParameterWrite(params, out))
        return false;
    const PatchSink sink{patches};
    auto find = [&source](FastPropertyName name, ShaderPropertyKind kind) {
        return FindSourceValue(source, name, kind);
    };
    WriteValueSection(params.values, params.scalarCount, params.vectorCount, find, true, out, sink);
    for (const GpuConstantBuffer& buffer : params.constantBuffers)
    {
        if (buffer.cbMode != 0)
            AppendWord(out, kValueSectionEnd);
        else
            WriteValueSection(buffer.values, buffer.scalarCount, buffer.vectorCount, find, true, out, sink);
    }
    AppendWord(out, static_cast<UInt32>(params.textures.size()));
    for (const GpuTextureParameter& texture : params.textures)
    {
        const FoundValue found = FindSourceValue(source, texture.name, kShaderPropertyTexture);
        const ShaderPropertyTexture value = found.value != nullptr ? TextureValueAt(found.value) : ShaderPropertyTexture();
        const ParamTextureBinding binding = MakeTextureBinding(value, static_cast<UInt32>(texture.index),
                                                               static_cast<UInt32>(texture.samplerIndex),
                                                               texture.multisampled != 0);
        // A texture nobody holds is not patched: the caller learns that the buffer needs one.
        if (found.source == kPropertySourceMissing)
        {
            if (outTextureUnresolved != nullptr)
                *outTextureUnresolved = true;
        }
        else
            sink.Add(kShaderPropertyTexture, found, texture.name, out.size(), static_cast<UInt32>(texture.index),
                     static_cast<UInt32>(texture.samplerIndex), 1, 1, texture.multisampled);
        AppendBytes(out, &binding, sizeof(binding));
    }
    for (size_t i = 0; i < params.buffers.size(); ++i)
    {
        const FoundValue found = FindSourceValue(source, params.buffers[i].name, kShaderPropertyBuffer);
        UInt32 handle = 0;
        if (found.value != nullptr)
            std::memcpy(&handle, found.value, 4);
        AppendWord(out, static_cast<UInt32>(i));
        sink.Add(kShaderPropertyBuffer, found, params.buffers[i].name, out.size(), static_cast<UInt32>(i), 0, 1, 1);
        AppendWord(out, handle);
    }
    AppendWord(out, kBufferSectionEnd);
    AppendWord(out, static_cast<UInt32>(params.samplers.size()));
    if (!params.samplers.empty())
        AppendBytes(out, params.samplers.data(), params.samplers.size() * sizeof(GpuSamplerParameter));
    return true;
}

bool WritePropertyParameters(const GpuProgramParameters& params, const ShaderPropertySheet& sheet,
                             dynamic_array<UInt8>& out)
{
    if (!ReserveParameterWrite(params, out))
        return false;
    auto find = [&sheet](FastPropertyName name, ShaderPropertyKind kind) { return FindSheetValue(&sheet, name, kind); };
    const PatchSink noPatches{nullptr};
    WriteValueSection(params.values, params.scalarCount, params.vectorCount, find, false, out, noPatches);
    for (const GpuConstantBuffer& buffer : params.constantBuffers)
    {
        if (buffer.cbMode == 2)
            AppendWord(out, kValueSectionEnd);
        else
            WriteValueSection(buffer.values, buffer.scalarCount, buffer.vectorCount, find, false, out, noPatches);
    }
    const size_t countAt = out.size();
    AppendWord(out, 0);
    UInt32 textureCount = 0;
    for (const GpuTextureParameter& texture : params.textures)
    {
        const FoundValue found = FindSheetValue(&sheet, texture.name, kShaderPropertyTexture);
        if (found.value == nullptr)
            continue;
        const ShaderPropertyTexture value = TextureValueAt(found.value);
        if (value.texture == 0 || (texture.dimension != 1 && value.dimension != texture.dimension))
            continue;
        const ParamTextureBinding binding = MakeTextureBinding(value, static_cast<UInt32>(texture.index),
                                                               static_cast<UInt32>(texture.samplerIndex),
                                                               texture.multisampled != 0);
        AppendBytes(out, &binding, sizeof(binding));
        ++textureCount;
    }
    std::memcpy(out.data() + countAt, &textureCount, 4);
    for (size_t i = 0; i < params.buffers.size(); ++i)
    {
        const FoundValue found = FindSheetValue(&sheet, params.buffers[i].name, kShaderPropertyBuffer);
        if (found.value == nullptr)
            continue;
        UInt32 handle;
        std::memcpy(&handle, found.value, 4);
        AppendWord(out, static_cast<UInt32>(i));
        AppendWord(out, handle);
    }
    AppendWord(out, kBufferSectionEnd);
    AppendWord(out, 0);
    return true;
}

static const UInt8* ReadSectionCount(const UInt8* section, const UInt8* end, size_t entryBytes, UInt32* outCount)
{
    if (section == nullptr || end < section || static_cast<size_t>(end - section) < 4)
        return nullptr;
    std::memcpy(outCount, section, 4);
    const UInt8* entries = section + 4;
    if (static_cast<UInt64>(*outCount) * entryBytes > static_cast<UInt64>(end - entries))
    {
        LOG_ERROR("Parameter buffer section of %u entries runs past the buffer.", *outCount);
        return nullptr;
    }
    return entries;
}

const UInt8* ReadTextureBindings(const UInt8* section, const UInt8* end, GfxDevice& device, ShaderType stage)
{
    UInt32 count = 0;
    const UInt8* entries = ReadSectionCount(section, end, sizeof(ParamTextureBinding), &count);
    if (entries == nullptr)
        return nullptr;
    if (count != 0)
    {
        dynamic_array<GfxTextureBinding> bindings(count, kMemTempAlloc);
        for (UInt32 i = 0; i < count; ++i)
        {
            ParamTextureBinding entry;
            std::memcpy(&entry, entries + i * sizeof(entry), sizeof(entry));
            bindings[i].texture = entry.texture;
            bindings[i].bindPoint = static_cast<SInt32>(entry.unit);
            bindings[i].samplerSettings = entry.samplerIndex;
            bindings[i].pad = entry.multisampled;
        }
        device.SetTextures(stage, static_cast<int>(count), bindings.data());
    }
    return entries + static_cast<size_t>(count) * sizeof(ParamTextureBinding);
}

const UInt8* ReadSamplerBindings(const UInt8* section, const UInt8* end, GfxDevice& device, ShaderType stage)
{
    UInt32 count = 0;
    const UInt8* entries = ReadSectionCount(section, end, sizeof(GfxSamplerBinding), &count);
    if (entries == nullptr)
        return nullptr;
    if (count != 0)
    {
        dynamic_array<GfxSamplerBinding> bindings(count, kMemTempAlloc);
        std::memcpy(bindings.data(), entries, count * sizeof(GfxSamplerBinding));
        device.SetTextureSamplerBindings(stage, static_cast<int>(count), bindings.data());
    }
    return entries + static_cast<size_t>(count) * sizeof(GfxSamplerBinding);
}

UInt32 GetGpuParamPatchValueSize(int group, const GpuParamPatch& patch)
{
    if (group == kShaderPropertyTexture)
        return sizeof(ParamTextureBinding);
    if (group == kShaderPropertyBuffer)
        return 4;
    return static_cast<UInt32>(patch.count) * static_cast<UInt32>(ShaderPropertyElementBytes(ShaderPropertyKind(group)));
}

void ResolveGpuParamPatch(int group, const GpuParamPatch& patch, const ShaderPropertySheet* sheet, UInt8* destination)
{
    const ShaderPropertyKind kind = ShaderPropertyKind(group);
    const FastPropertyName name = FastPropertyName::FromIndex(static_cast<SInt32>(patch.name));
    const UInt32 elementBytes = static_cast<UInt32>(ShaderPropertyElementBytes(kind));
    FoundValue found;
    if (name.IsBuiltin())
    {
        found.value = DeviceBuiltinValue(name, kind);
        found.available = found.value != nullptr ? 1 : 0;
    }
    else if (patch.source == 0xFFFFFFFFu)
        found = FindSheetValue(sheet, name, kind);
    else if (sheet != nullptr)
    {
        // The offset is the recording's: a sheet of another layout must not be read past its end.
        const UInt32 wanted = kind >= kShaderPropertyTexture ? 1u : patch.available;
        if (static_cast<UInt64>(patch.source) + static_cast<UInt64>(wanted) * elementBytes <= sheet->GetValueBufferSize())
        {
            found.value = sheet->GetValueAt(patch.source);
            found.available = wanted;
        }
    }
    if (kind == kShaderPropertyTexture)
    {
        const ShaderPropertyTexture value = found.value != nullptr ? TextureValueAt(found.value) : ShaderPropertyTexture();
        const ParamTextureBinding binding =
            MakeTextureBinding(value, patch.index, patch.samplerIndex, patch.samplerMultisampled != 0);
        std::memcpy(destination, &binding, sizeof(binding));
        return;
    }
    if (kind == kShaderPropertyBuffer)
    {
        UInt32 handle = 0;
        if (found.value != nullptr)
            std::memcpy(&handle, found.value, 4);
        std::memcpy(destination, &handle, 4);
        return;
    }
    const UInt32 count = patch.count;
    const UInt32 copied = found.available < count ? found.available : count;
    if (copied != 0)
        std::memcpy(destination, found.value, static_cast<size_t>(copied) * elementBytes);
    std::memset(destination + static_cast<size_t>(copied) * elementBytes, 0,
                static_cast<size_t>(count - copied) * elementBytes);
}
