#include "Runtime/GfxDevice/InstancedPropertyFill.h"

#include <climits>
#include <cstring>

#include "Runtime/Core/Math/Half.h"
#include "Runtime/GfxDevice/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
constexpr const char* kInstancingIgnoreWarning =
    "Instancing: Ignore property '%s' because the data type is not supported. Values are undefined.";
constexpr const char* kInstancingUnhandledWarning = "Instancing: Unhandled property '%s'. Values are undefined.";
constexpr const char* kInstancingSpriteWarning =
    "Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.";

constexpr int kMaxUnitComponents = 32;
constexpr float kInstancedZeros[kMaxUnitComponents] = {};
constexpr float kInstancedOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};

RenderNodeDrawCallback* s_spriteDrawCallback = nullptr;

// Truncation toward zero that saturates out-of-range values and maps NaN to 0 (a plain cast of
// those is undefined).
inline SInt32 InstancedFloatToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<SInt32>(value);
}

template <int N>
struct StoreFloat32
{
    static void One(UInt8* dst, const float* src) { std::memcpy(dst, src, N * sizeof(float)); }
};
template <int N>
struct StoreFloat16
{
    static void One(UInt8* dst, const float* src)
    {
        UInt16 halves[N];
        for (int k = 0; k < N; ++k)
            halves[k] = FloatToHalf(src[k]);
        std::memcpy(dst, halves, sizeof(halves));
    }
};
template <int N>
struct StoreInt32
{
    static void One(UInt8* dst, const float* src)
    {
        SInt32 values[N];
        for (int k = 0; k < N; ++k)
            values[k] = InstancedFloatToInt(src[k]);
        std::memcpy(dst, values, sizeof(values));
    }
};

typedef void StoreOneFn(UInt8* dst, const float* src);
// count elements, dstStride bytes apart, from source elements srcStride floats apart (0: one value
// for all of them).
typedef void StoreRunFn(UInt8* dst, UInt32 dstStride, const float* src, UInt32 srcStride, UInt32 count);

template <class Store>
void StoreRun(UInt8* dst, UInt32 dstStride, const float* src, UInt32 srcStride, UInt32 count)
{
    for (UInt32 j = 0; j < count; ++j)
        Store::One(dst + static_cast<size_t>(j) * dstStride, src + static_cast<size_t>(j) * srcStride);
}

struct StoreFns
{
    StoreOneFn* one = nullptr;
    StoreRunFn* run = nullptr;
};

template <template <int> class Store, int N>
StoreFns MakeStore()
{
    return {&Store<N>::One, &StoreRun<Store<N>>};
}

// The copy routine of each shape the engine writes; empty for the others.
StoreFns ResolveStore(InstancedStorage storage, UInt32 components)
{
    if (storage == kInstancedStorageInt32)
    {
        switch (components)
        {
            case 1: return MakeStore<StoreInt32, 1>();
            case 2: return MakeStore<StoreInt32, 2>();
            case 3: return MakeStore<StoreInt32, 3>();
            case 4: return MakeStore<StoreInt32, 4>();
            default: return {};
        }
    }
    if (storage == kInstancedStorageFloat16)
    {
        switch (components)
        {
            case 1: return MakeStore<StoreFloat16, 1>();
            case 2: return MakeStore<StoreFloat16, 2>();
            case 3: return MakeStore<StoreFloat16, 3>();
            case 4: return MakeStore<StoreFloat16, 4>();
            case 6: return MakeStore<StoreFloat16, 6>();
            case 8: return MakeStore<StoreFloat16, 8>();
            case 12: return MakeStore<StoreFloat16, 12>();
            case 16: return MakeStore<StoreFloat16, 16>();
            default: return {};
        }
    }
    switch (components)
    {
        case 1: return MakeStore<StoreFloat32, 1>();
        case 2: return MakeStore<StoreFloat32, 2>();
        case 3: return MakeStore<StoreFloat32, 3>();
        case 4: return MakeStore<StoreFloat32, 4>();
        case 6: return MakeStore<StoreFloat32, 6>();
        case 8: return MakeStore<StoreFloat32, 8>();
        case 12: return MakeStore<StoreFloat32, 12>();
        case 16: return MakeStore<StoreFloat32, 16>();
        case 32: return MakeStore<StoreFloat32, 32>();
        default: return {};
    }
}

// One write unit: a record, or a merged built-in group written as one block at its first record.
struct InstancedFillUnit
{
    const InstancedPropertyRecord* record = nullptr;
    UInt32 components = 0;
    bool merged = false;
    UInt8* dst = nullptr;
    UInt32 stride = 0;
    StoreFns store;

    InstancedStorage Storage() const { return record->GetStorage(); }
    int Builtin() const { return record->builtin == kNotBuiltinInstanced ? -1 : record->builtin; }
};

void LogInstancingWarning(const char* format, FastPropertyName name)
{
    LogMessageFormat(kLogModeScriptingWarning, __FILE__, __LINE__, 0, format, name.GetName());
}

// Walks the records, forms the write units and rejects the shapes nobody writes. Variant decides
// which merged groups it writes as one block (AcceptsMergedGroup) and writes a unit (Write).
template <class Variant>
void WalkInstancedRecords(const InstancedPropertyLayout& layout, UInt8* const* buffers, UInt32 mergeSuppress,
                          Variant& variant)
{
    const dynamic_array<InstancedPropertyRecord>& records = layout.records;
    const BuiltinInstancedProperty* builtins = GetBuiltinInstancedProperties();
    size_t i = 0;
    while (i < records.size())
    {
        const InstancedPropertyRecord& record = records[i];
        InstancedFillUnit unit;
        unit.record = &record;
        unit.components = record.components;
        size_t consumed = 1;
        if (record.builtin != kNotBuiltinInstanced)
        {
            const UInt32 bit = 1u << record.builtin;
            const UInt32 groupSize = builtins[record.builtin].groupSize;
            if ((layout.mergedGroups & bit) != 0 && (mergeSuppress & bit) == 0 && groupSize >= 2 &&
                i + groupSize <= records.size() && variant.AcceptsMergedGroup(record.builtin))
            {
                for (UInt32 g = 1; g < groupSize; ++g)
                    unit.components += records[i + g].components;
                unit.merged = true;
                consumed = groupSize;
            }
        }
        i += consumed;
        unit.dst = buffers[record.buffer] + record.offset;
        unit.stride = record.stride;
        const bool isMergedMatrices = unit.merged && record.builtin == 14;
        if (unit.components == kMaxUnitComponents && !(isMergedMatrices && record.GetStorage() == kInstancedStorageFloat32))
        {
            // 32 components is only ever the object-to-world and world-to-object pair.
            if (record.GetStorage() == kInstancedStorageInt32)
                LogInstancingWarning(kInstancingIgnoreWarning, record.name);
            else
                LogInstancingWarning(kInstancingUnhandledWarning, record.name);
            continue;
        }
        unit.store = ResolveStore(record.GetStorage(), unit.components);
        if (unit.store.one == nullptr)
        {
            LogInstancingWarning(kInstancingIgnoreWarning, record.name);
            continue;
        }
        variant.Write(unit);
    }
}

inline UInt32 ElementFloatsOfKind(UInt32 kind)
{
    return kind == kInstancedMatrix ? 16u : (kind == kInstancedVector ? 4u : 1u);
}

// A sheet element holds elementFloats floats; a unit may ask for more (a vector declared with more
// than four columns). The extra components are written as zeros instead of reading past the value.
struct PaddedValue
{
    float values[kMaxUnitComponents];
    const float* Make(const float* src, UInt32 elementFloats, UInt32 components)
    {
        if (components <= elementFloats)
            return src;
        std::memcpy(values, src, elementFloats * sizeof(float));
        std::memset(values + elementFloats, 0, (components - elementFloats) * sizeof(float));
        return values;
    }
};

void StoreConstant(const InstancedFillUnit& unit, UInt32 firstElement, UInt32 count, const float* value)
{
    if (count != 0)
        unit.store.run(unit.dst + static_cast<size_t>(firstElement) * unit.stride, unit.stride, value, 0, count);
}

void WriteMatrixPair(const Matrix4x4f& matrix, float* out)
{
    std::memcpy(out, matrix.GetPtr(), 64);
    Matrix4x4f inverse;
    InvertAffineMatrix(matrix, &inverse);
    std::memcpy(out + 16, inverse.GetPtr(), 64);
}

// ---- Renderer batches ------------------------------------------------------------------------

bool RendererHandlesBuiltin(InstancedStorage storage, UInt32 components, int row, bool merged)
{
    if (storage == kInstancedStorageInt32)
        return false;
    const bool isHalf = storage == kInstancedStorageFloat16;
    if (merged)
        return (row == 2 && components == 6) || (row == 4 && components == 12) || (row == 7 && components == 16) ||
               (!isHalf && row == 12 && components == 8) || (!isHalf && row == 14 && components == 32);
    switch (components)
    {
        case 1: return row == 0 && !isHalf;
        case 2: return (row == 1 && !isHalf) || row == 2;
        case 4: return (row >= 3 && row <= 11) || (!isHalf && (row == 12 || row == 13));
        case 16: return !isHalf && (row == 14 || row == 15);
        default: return false;
    }
}

// How a planned unit's element is stored: the common float shapes are copied inline, the rest go
// through the unit's store routine.
enum RendererStoreShape : UInt8
{
    kRendererStoreFloat4,
    kRendererStoreFloat16,
    kRendererStoreOther,
};

// Where a planned unit's value comes from, decided once per fill so the pass over the instances
// only branches on this.
enum RendererValueSource : UInt8
{
    kRendererFromBlock,  // an ordinary property: the instance's property block or the fallback
    kRendererFromMatrix, // the node's local-to-world matrix as it is stored
    kRendererFromSlots,  // the instance's prepared slots (probe coefficients, occlusion, lightmap)
    kRendererFromNode,   // computed from the node or its sprite data
};

// A unit planned once per fill, with everything that does not depend on the instance worked out
// (and its warnings logged) before the pass over the instances.
struct RendererUnit
{
    InstancedFillUnit unit;
    UInt8* element = nullptr; // the current instance's element
    int row = -1;             // -1: an ordinary property looked up in the property blocks
    RendererValueSource from = kRendererFromBlock;
    RendererStoreShape shape = kRendererStoreOther;
    UInt32 firstSlot = 0;
    UInt32 kind = 0;
    UInt32 elementFloats = 0;
    size_t readBytes = 0;

    // The lookup of the current run of instances (ordinary properties only).
    InstancedValueSource source = kInstancedValueNone;
    UInt32 offset = 0;
    const float* shared = nullptr;
    PaddedValue sharedPadded;
};

// Instances read ahead of their writes: their records stay in the first-level cache while each
// unit copies its values for all of them.
constexpr UInt32 kRendererTileInstances = 64;

// The property block an instance's ordinary properties read, from the node's reference or from
// the record gathered when the node was queued.
struct RendererBlock
{
    const ShaderPropertySheet* sheet = nullptr;
    UInt32 hash = 0;
    UInt32 layoutHash = 0;
    const UInt8* values = nullptr;
    size_t valueBytes = 0;
};

// One instance of a tile: its node (null when the slot names no node of the batch), its gathered
// record when the batch has them, and its block's values.
struct RendererInstance
{
    const RenderNode* node;
    const RenderNodeInstanceInput* input;
    const UInt8* values;
};

// The node's own values, from the gathered record or from the node.
template <bool kGathered>
inline const Matrix4x4f& InstanceLocalToWorld(const RendererInstance& instance)
{
    return kGathered ? instance.input->localToWorld : instance.node->localToWorld;
}
template <bool kGathered>
inline UInt32 InstanceRenderingLayerMask(const RendererInstance& instance)
{
    return kGathered ? instance.input->renderingLayerMask : instance.node->renderingLayerMask;
}
template <bool kGathered>
inline float InstanceLodFade(const RendererInstance& instance)
{
    return kGathered ? instance.input->lodFade : instance.node->lodFade;
}

struct RendererFill
{
    const InstancedRendererBatch& batch;
    const ShaderPropertySheet& fallback;
    UInt32 start;
    UInt32 count;
    dynamic_array<RendererUnit> units{kMemTempAlloc};
    bool anyOrdinary = false;

    // The current run of instances whose property blocks share a layout: one lookup per ordinary
    // unit serves all of them.
    bool runOpen = false;
    UInt32 runHash = 0;
    const ShaderPropertySheet* runSheet = nullptr;
    UInt32 runLayoutHash = 0;

    bool AcceptsMergedGroup(int) const { return true; }

    const Vector4f* Slots(UInt32 element) const
    {
        return batch.slots + static_cast<size_t>(start + element) * batch.slotsPerInstance;
    }
    const RenderNode* NodeOfSlots(const Vector4f* slots) const
    {
        UInt32 nodeIndex;
        std::memcpy(&nodeIndex, &slots->x, sizeof(nodeIndex));
        return nodeIndex < batch.nodeCount ? &batch.nodes[nodeIndex] : nullptr;
    }
    const RenderNode* Node(UInt32 element) const { return NodeOfSlots(Slots(element)); }
    static CustomPropertyReference Reference(const RenderNode* node, const Vector4f* slots)
    {
        if (node == nullptr)
            return {};
        if ((node->customProperties.flags & kCustomPropertiesPerMaterial) == 0)
            return node->customProperties;
        UInt32 material;
        std::memcpy(&material, &slots->y, sizeof(material));
        const UInt32 entry = material - node->firstMaterialIndex;
        if (material < node->firstMaterialIndex || entry >= node->perMaterialPropertyCount ||
            node->perMaterialProperties == nullptr)
            return {};
        return node->perMaterialProperties[entry];
    }
    static RendererBlock BlockOfReference(const CustomPropertyReference& reference)
    {
        RendererBlock block;
        block.sheet = reference.sheet;
        block.hash = reference.hash;
        if (reference.sheet != nullptr)
        {
            block.layoutHash = reference.sheet->GetLayoutHash();
            block.values = reference.sheet->GetValueBuffer();
            block.valueBytes = reference.sheet->GetValueBufferSize();
        }
        return block;
    }

    // The common case, decided from the record (or the node and its block) alone: instances whose
    // single block continues the open run and holds every value the run reads. Reads up to limit
    // such instances into the tile and returns how many; the general reading takes the first other.
    template <bool kGathered>
    UInt32 ReadInRun(const Vector4f* slots, UInt32 limit, UInt32 ownEnd, RendererInstance* tile) const
    {
        if (runSheet == nullptr)
            return 0;
        // Locals, so the stores into the tile do not make the compiler read these again.
        const RenderNode* const nodes = batch.nodes;
        const RenderNodeInstanceInput* const inputs = batch.inputs;
        const UInt8* const pool = batch.inputValues;
        const UInt32 nodeCount = batch.nodeCount;
        const UInt32 slotsPerInstance = batch.slotsPerInstance;
        const ShaderPropertySheet* const sheet = runSheet;
        const UInt32 hash = runHash;
        const UInt32 layoutHash = runLayoutHash;
        UInt32 n = 0;
        for (; n < limit; ++n, slots += slotsPerInstance)
        {
            UInt32 nodeIndex;
            std::memcpy(&nodeIndex, &slots->x, sizeof(nodeIndex));
            if (nodeIndex >= nodeCount)
                break;
            if constexpr (kGathered)
            {
                const RenderNodeInstanceInput& input = inputs[nodeIndex];
                if (input.valueOffset == kRenderNodeInputReadsNode || input.properties == nullptr ||
                    input.propertiesHash != hash || input.propertiesLayoutHash != layoutHash ||
                    input.valueBytes < ownEnd)
                    break;
                tile[n].input = &input;
                tile[n].values = pool + input.valueOffset;
            }
            else
            {
                const CustomPropertyReference& reference = nodes[nodeIndex].customProperties;
                const ShaderPropertySheet* block = reference.sheet;
                if ((reference.flags & kCustomPropertiesPerMaterial) != 0 || block == nullptr ||
                    reference.hash != hash || (block != sheet && block->GetLayoutHash() != layoutHash) ||
                    block->GetValueBufferSize() < ownEnd)
                    break;
                tile[n].input = nullptr;
                tile[n].values = block->GetValueBuffer();
            }
            tile[n].node = nodes + nodeIndex;
        }
        return n;
    }

    template <bool kGathered>
    void ReadInstance(const Vector4f* slots, RendererInstance& instance) const
    {
        UInt32 nodeIndex;
        std::memcpy(&nodeIndex, &slots->x, sizeof(nodeIndex));
        const bool valid = nodeIndex < batch.nodeCount;
        instance.node = valid ? batch.nodes + nodeIndex : nullptr;
        instance.input = kGathered && valid ? batch.inputs + nodeIndex : nullptr;
        instance.values = nullptr;
    }

    template <bool kGathered>
    RendererBlock BlockOf(const RendererInstance& instance, const Vector4f* slots) const
    {
        if (!kGathered || instance.input == nullptr || instance.input->valueOffset == kRenderNodeInputReadsNode)
            return BlockOfReference(Reference(instance.node, slots));
        const RenderNodeInstanceInput& input = *instance.input;
        RendererBlock block;
        block.sheet = input.properties;
        block.hash = input.propertiesHash;
        if (input.properties != nullptr)
        {
            block.layoutHash = input.propertiesLayoutHash;
            block.values = batch.inputValues + input.valueOffset;
            block.valueBytes = input.valueBytes;
        }
        return block;
    }

    // Plans a unit; the instances are written by Finish in one pass.
    void Write(const InstancedFillUnit& unit)
    {
        RendererUnit planned;
        planned.unit = unit;
        if (unit.Builtin() < 0)
        {
            planned.kind = unit.record->GetKind();
            planned.elementFloats = ElementFloatsOfKind(planned.kind);
            planned.readBytes =
                (unit.components < planned.elementFloats ? unit.components : planned.elementFloats) * sizeof(float);
            anyOrdinary = true;
        }
        else if (!RendererHandlesBuiltin(unit.Storage(), unit.components, unit.Builtin(), unit.merged))
        {
            LogInstancingWarning(kInstancingUnhandledWarning, unit.record->name);
            return;
        }
        else if (!PlanBuiltin(unit, planned))
            return;
        if (unit.Storage() == kInstancedStorageFloat32 && unit.components == 4)
            planned.shape = kRendererStoreFloat4;
        else if (unit.Storage() == kInstancedStorageFloat32 && unit.components == 16)
            planned.shape = kRendererStoreFloat16;
        units.push_back(planned);
    }

    bool SlotsCover(UInt32 firstSlot, UInt32 slotCount, const InstancedFillUnit& unit) const
    {
        if (firstSlot + slotCount <= batch.slotsPerInstance)
            return true;
        LOG_ERROR("Instancing: per-instance data of property '%s' lies outside the instance's slots.",
                  unit.record->name.GetName());
        return false;
    }

    bool PlanBuiltin(const InstancedFillUnit& unit, RendererUnit& planned) const
    {
        const int row = unit.Builtin();
        const bool isSprite = row == 2 || row == 3;
        if (isSprite && (Node(0) == nullptr || !CheckSpriteRendererInstance(*Slots(0), batch.nodes)))
            return false;
        UInt32 firstSlot = 0;
        if (row >= 4 && row <= 10)
            firstSlot = batch.shSlot + static_cast<UInt32>(row - 4);
        else if (row == 11)
            firstSlot = batch.occlusionSlot;
        else if (row == 12 || row == 13)
            firstSlot = batch.lightmapSlot + static_cast<UInt32>(row - 12);
        if (row >= 4 && row <= 13 && !SlotsCover(firstSlot, unit.components / 4, unit))
            return false;
        planned.row = row;
        planned.firstSlot = firstSlot;
        if (row >= 4 && row <= 13)
            planned.from = kRendererFromSlots;
        else if (row == 14 && !unit.merged)
            planned.from = kRendererFromMatrix;
        else
            planned.from = kRendererFromNode;
        return true;
    }

    static void Store(const RendererUnit& planned, UInt8* dst, const float* src)
    {
        switch (planned.shape)
        {
            case kRendererStoreFloat4: std::memcpy(dst, src, 4 * sizeof(float)); break;
            case kRendererStoreFloat16: std::memcpy(dst, src, 16 * sizeof(float)); break;
            default: planned.unit.store.one(dst, src); break;
        }
    }

    // Looks one ordinary unit up in the instance's property block and the fallback.
    void LookUp(RendererUnit& planned, const RendererBlock& block) const
    {
        SInt32 index = -1;
        planned.source = FindInstancedPropertyValue(planned.unit.record->name, planned.kind, block.sheet, fallback,
                                                    &index, &planned.offset);
        planned.shared = nullptr;
        if (planned.source != kInstancedValueOwn)
        {
            // Shared by the whole run: kept apart from the per-element scratch value.
            const float* value =
                planned.source == kInstancedValueFallback ? fallback.GetValueAt(planned.offset) : kInstancedZeros;
            planned.shared = planned.sharedPadded.Make(value, planned.elementFloats, planned.unit.components);
        }
    }

    // One lookup per run of instances whose property blocks carry the same hash. The renderer's
    // hash promises the same layout, but it is only 32 bits: the run also requires equal layout
    // hashes, so a colliding hash costs a new lookup instead of a read at another sheet's offset,
    // and every read is bounded by the block's values whatever the hashes say.
    bool InRun(const RendererBlock& block) const
    {
        return runOpen && block.hash == runHash &&
               (block.sheet == runSheet ||
                (block.sheet != nullptr && runSheet != nullptr && block.layoutHash == runLayoutHash));
    }

    void OpenRun(RendererBlock block)
    {
        runOpen = true;
        runHash = block.hash;
        runSheet = block.sheet;
        runLayoutHash = block.layoutHash;
        for (RendererUnit& planned : units)
            if (planned.from == kRendererFromBlock)
                LookUp(planned, block);
    }

    // The block bytes every instance of a tile must hold: the end of the furthest own-block read.
    UInt32 OwnReadEnd() const
    {
        size_t end = 0;
        for (const RendererUnit& planned : units)
            if (planned.from == kRendererFromBlock && planned.source == kInstancedValueOwn &&
                planned.offset + planned.readBytes > end)
                end = planned.offset + planned.readBytes;
        return static_cast<UInt32>(end);
    }

    void WriteOrdinary(RendererUnit& planned, UInt8* dst, const RendererBlock& block, PaddedValue& padded) const
    {
        if (planned.source != kInstancedValueOwn)
        {
            Store(planned, dst, planned.shared);
            return;
        }
        // A block whose layout hash collides with the run's: its own lookup, for this unit only.
        if (planned.offset + planned.readBytes > block.valueBytes)
        {
            LookUp(planned, block);
            if (planned.source != kInstancedValueOwn)
            {
                Store(planned, dst, planned.shared);
                return;
            }
        }
        // The lookup reads the block as it is now; a gathered copy taken before the block grew
        // does not reach that far, the block itself does.
        const UInt8* values = block.values;
        if (planned.offset + planned.readBytes > block.valueBytes)
            values = block.sheet->GetValueBuffer();
        const float* value = reinterpret_cast<const float*>(values + planned.offset);
        Store(planned, dst, padded.Make(value, planned.elementFloats, planned.unit.components));
    }

    template <bool kGathered>
    void WriteFromNode(const RendererUnit& planned, UInt8* dst, const RendererInstance& instance) const
    {
        const InstancedFillUnit& unit = planned.unit;
        float values[kMaxUnitComponents];
        switch (planned.row)
        {
            case 0:
            {
                const UInt32 mask = InstanceRenderingLayerMask<kGathered>(instance);
                std::memcpy(values, &mask, 4);
                break;
            }
            case 1:
            {
                const float lodFade = InstanceLodFade<kGathered>(instance);
                const float fade = lodFade < 0.0f ? -lodFade : lodFade;
                const float steps = static_cast<float>(static_cast<int>(16.0f * fade));
                values[0] = fade;
                values[1] = (steps < 15.0f ? steps : 15.0f) * 0.0625f;
                break;
            }
            case 2:
            case 3:
            {
                // Every node is checked, not just the first: data of another renderer is not
                // sprite data and is never read as such.
                const RenderNode& node = *instance.node;
                if (node.drawCallback != s_spriteDrawCallback || node.customData == nullptr)
                    return;
                const SpriteRenderData& sprite = *static_cast<const SpriteRenderData*>(node.customData);
                float* out = values;
                if (planned.row == 2)
                {
                    out[0] = 1.0f - 2.0f * sprite.flipX;
                    out[1] = 1.0f - 2.0f * sprite.flipY;
                    out += 2;
                }
                if (planned.row == 3 || unit.merged)
                    std::memcpy(out, sprite.color, 16);
                break;
            }
            case 14: WriteMatrixPair(InstanceLocalToWorld<kGathered>(instance), values); break;
            default:
            {
                Matrix4x4f inverse;
                InvertAffineMatrix(InstanceLocalToWorld<kGathered>(instance), &inverse);
                std::memcpy(values, inverse.GetPtr(), 64);
                break;
            }
        }
        Store(planned, dst, values);
    }

    // Writes every unit of one instance in unit order, each ordinary unit checked on its own.
    template <bool kGathered>
    void WriteInstance(const RendererInstance& instance, const RendererBlock& block, const Vector4f* slots,
                       PaddedValue& padded)
    {
        for (RendererUnit& planned : units)
        {
            if (planned.from == kRendererFromBlock)
                WriteOrdinary(planned, planned.element, block, padded);
            else if (instance.node != nullptr)
            {
                if (planned.from == kRendererFromMatrix)
                    Store(planned, planned.element, InstanceLocalToWorld<kGathered>(instance).GetPtr());
                else if (planned.from == kRendererFromSlots)
                    Store(planned, planned.element, &slots[planned.firstSlot].x);
                else
                    WriteFromNode<kGathered>(planned, planned.element, instance);
            }
            planned.element += planned.unit.stride;
        }
    }

    // Writes one unit for a tile of instances that share the run and whose blocks hold every value
    // the run reads, so the unit's copy loop runs without per-instance decisions.
    template <bool kGathered>
    void WriteTile(RendererUnit& planned, const RendererInstance* tile, const Vector4f* slots, UInt32 n,
                   PaddedValue& padded) const
    {
        const UInt32 stride = planned.unit.stride;
        const UInt32 slotsPerInstance = batch.slotsPerInstance;
        UInt8* dst = planned.element;
        switch (planned.from)
        {
            case kRendererFromBlock:
                if (planned.source != kInstancedValueOwn)
                    planned.unit.store.run(dst, stride, planned.shared, 0, n);
                else if (planned.shape == kRendererStoreFloat4 && planned.readBytes == 16)
                {
                    for (UInt32 j = 0; j < n; ++j, dst += stride)
                        std::memcpy(dst, tile[j].values + planned.offset, 16);
                }
                else
                {
                    for (UInt32 j = 0; j < n; ++j, dst += stride)
                        Store(planned, dst,
                              padded.Make(reinterpret_cast<const float*>(tile[j].values + planned.offset),
                                          planned.elementFloats, planned.unit.components));
                }
                break;
            case kRendererFromMatrix:
                if (planned.shape == kRendererStoreFloat16)
                {
                    for (UInt32 j = 0; j < n; ++j, dst += stride)
                        if (tile[j].node != nullptr)
                            std::memcpy(dst, InstanceLocalToWorld<kGathered>(tile[j]).GetPtr(), 64);
                }
                else
                {
                    for (UInt32 j = 0; j < n; ++j, dst += stride)
                        if (tile[j].node != nullptr)
                            Store(planned, dst, InstanceLocalToWorld<kGathered>(tile[j]).GetPtr());
                }
                break;
            case kRendererFromSlots:
                for (UInt32 j = 0; j < n; ++j, dst += stride, slots += slotsPerInstance)
                    if (tile[j].node != nullptr)
                        Store(planned, dst, &slots[planned.firstSlot].x);
                break;
            default:
                for (UInt32 j = 0; j < n; ++j, dst += stride)
                    if (tile[j].node != nullptr)
                        WriteFromNode<kGathered>(planned, dst, tile[j]);
                break;
        }
        planned.element += static_cast<size_t>(n) * stride;
    }

    // Units may be written a tile at a time (unit by unit) only when no two writes of the fill
    // touch the same bytes; otherwise the order of writes is instance by instance, unit by unit.
    bool UnitsNeverOverlap() const
    {
        for (size_t a = 0; a < units.size(); ++a)
        {
            const InstancedFillUnit& ua = units[a].unit;
            const UInt32 bytesA = kInstancedStorageBytes[ua.Storage()] * ua.components;
            if (bytesA > ua.stride)
                return false;
            for (size_t b = a + 1; b < units.size(); ++b)
            {
                const InstancedFillUnit& ub = units[b].unit;
                if (ub.record->buffer != ua.record->buffer)
                    continue;
                const UInt32 bytesB = kInstancedStorageBytes[ub.Storage()] * ub.components;
                const UInt32 low = ua.record->offset < ub.record->offset ? ua.record->offset : ub.record->offset;
                const UInt32 endA = ua.record->offset + bytesA;
                const UInt32 endB = ub.record->offset + bytesB;
                const UInt32 high = endA > endB ? endA : endB;
                const bool disjoint = endA <= ub.record->offset || endB <= ua.record->offset;
                if (ub.stride != ua.stride || !disjoint || high - low > ua.stride)
                    return false;
            }
        }
        return true;
    }

    // One pass over the instances, a tile at a time: each instance's node (or gathered record) and
    // property block are read once for all the planned units, then each unit copies its values for
    // the whole tile.
    template <bool kGathered>
    void Pass()
    {
        PaddedValue padded;
        for (RendererUnit& planned : units)
            planned.element = planned.unit.dst;
        const UInt32 tileLimit = UnitsNeverOverlap() ? kRendererTileInstances : 1;
        const UInt32 slotsPerInstance = batch.slotsPerInstance;
        RendererInstance tile[kRendererTileInstances];
        UInt32 ownEnd = 0;
        const Vector4f* slots = Slots(0);
        UInt32 j = 0;
        while (j < count)
        {
            const UInt32 limit = count - j < tileLimit ? count - j : tileLimit;
            UInt32 n = 0;
            bool alone = false;
            while (n < limit)
            {
                const Vector4f* instanceSlots = slots + static_cast<size_t>(n) * slotsPerInstance;
                if (anyOrdinary)
                {
                    n += ReadInRun<kGathered>(instanceSlots, limit - n, ownEnd, tile + n);
                    if (n == limit)
                        break;
                    instanceSlots = slots + static_cast<size_t>(n) * slotsPerInstance;
                }
                RendererInstance& instance = tile[n];
                ReadInstance<kGathered>(instanceSlots, instance);
                if (anyOrdinary)
                {
                    const RendererBlock block = BlockOf<kGathered>(instance, instanceSlots);
                    if (!InRun(block))
                    {
                        if (n != 0)
                            break;
                        OpenRun(BlockOf<kGathered>(instance, instanceSlots));
                        ownEnd = OwnReadEnd();
                    }
                    if (block.valueBytes < ownEnd)
                    {
                        // A block that lacks a value where the run expects one: on its own.
                        alone = n == 0;
                        break;
                    }
                    instance.values = block.values;
                }
                ++n;
            }
            if (alone)
            {
                WriteInstance<kGathered>(tile[0], BlockOf<kGathered>(tile[0], slots), slots, padded);
                ownEnd = OwnReadEnd();
                n = 1;
            }
            else
            {
                for (RendererUnit& planned : units)
                    WriteTile<kGathered>(planned, tile, slots, n, padded);
            }
            j += n;
            slots += static_cast<size_t>(n) * slotsPerInstance;
        }
    }

    void Finish()
    {
        if (units.empty())
            return;
        if (batch.inputs != nullptr)
            Pass<true>();
        else
            Pass<false>();
    }
};

// ---- Explicit per-instance arrays --------------------------------------------------------------

bool IsFloatStorage(InstancedStorage storage)
{
    return storage == kInstancedStorageFloat32 || storage == kInstancedStorageFloat16;
}

struct ArrayFill
{
    const InstancedDrawArgs& args;
    const ShaderPropertySheet& fallback;
    UInt32 start;
    UInt32 count;
    FastPropertyName objectToWorldName;
    FastPropertyName probesOcclusionName;

    // Sheet values feed one member at a time: a group is one block only where the draw arguments
    // supply the whole group, or for the matrix pair.
    bool AcceptsMergedGroup(int row) const
    {
        return (row == 4 && (args.supplied & kInstancedSuppliedFirstOrderSH) != 0) ||
               (row == 7 && (args.supplied & kInstancedSuppliedSecondOrderSH) != 0) || row == 14;
    }

    void Write(const InstancedFillUnit& unit)
    {
        const int row = unit.Builtin();
        const InstancedStorage storage = unit.Storage();
        const bool floatStorage = IsFloatStorage(storage);
        const bool firstOrder = (args.supplied & kInstancedSuppliedFirstOrderSH) != 0;
        const bool secondOrder = (args.supplied & kInstancedSuppliedSecondOrderSH) != 0;
        if (unit.merged)
        {
            if (row == 4)
                StoreConstant(unit, 0, count, &args.sh[0].x);
            else if (row == 7)
                StoreConstant(unit, 0, count, &args.sh[3].x);
            else if (row == 14)
                WriteMatrices(unit, true, false);
            return;
        }
        if (unit.components == 4 && floatStorage)
        {
            if ((row >= 4 && row <= 6 && firstOrder) || (row >= 7 && row <= 10 && secondOrder))
            {
                StoreConstant(unit, 0, count, &args.sh[row - 4].x);
                return;
            }
            if (row == 11 && (args.supplied & kInstancedSuppliedProbeOcclusion) != 0)
            {
                StoreConstant(unit, 0, count, &args.probeOcclusion.x);
                return;
            }
        }
        if ((row == 14 || row == 15) && unit.components == 16 && storage == kInstancedStorageFloat32)
        {
            WriteMatrices(unit, false, row == 15);
            return;
        }
        const UInt32 covered = WriteOrdinary(unit);
        if (row == 10 && args.occlusionChannel >= 0 && args.occlusionChannel <= 3 && unit.components >= 4)
            PatchOcclusionChannel(unit, covered);
    }

    // Element of instance start + j of the draw sheet's matrix array, its inverse, or both; zeros
    // for instances beyond the array.
    void WriteMatrices(const InstancedFillUnit& unit, bool both, bool inverse)
    {
        UInt32 available = 0;
        const float* matrices = nullptr;
        if (args.sheet != nullptr)
        {
            const int index = args.sheet->Find(objectToWorldName, kShaderPropertyMatrix);
            if (index >= 0)
            {
                const UInt32 descriptor = args.sheet->GetDescriptor(index);
                const UInt32 length = static_cast<UInt32>(ShaderPropertyArraySize(descriptor));
                available = length > start ? length - start : 0;
                matrices = args.sheet->GetValueAt(ShaderPropertyValueOffset(descriptor));
            }
        }
        if (available > count)
            available = count;
        if (!both && !inverse && available != 0)
            unit.store.run(unit.dst, unit.stride, matrices + static_cast<size_t>(start) * 16, 16, available);
        else
        {
            float values[kMaxUnitComponents];
            for (UInt32 j = 0; j < available; ++j)
            {
                Matrix4x4f matrix;
                std::memcpy(matrix.GetPtr(), matrices + static_cast<size_t>(start + j) * 16, 64);
                if (both)
                    WriteMatrixPair(matrix, values);
                else
                {
                    Matrix4x4f inverted;
                    InvertAffineMatrix(matrix, &inverted);
                    std::memcpy(values, inverted.GetPtr(), 64);
                }
                unit.store.one(unit.dst + static_cast<size_t>(j) * unit.stride, values);
            }
        }
        StoreConstant(unit, available, count - available, kInstancedZeros);
    }

    // Returns how many leading instances got their own array element.
    UInt32 WriteOrdinary(const InstancedFillUnit& unit)
    {
        const UInt32 kind = unit.record->GetKind();
        const UInt32 elementFloats = ElementFloatsOfKind(kind);
        SInt32 index = -1;
        UInt32 offset = 0;
        const InstancedValueSource source =
            FindInstancedPropertyValue(unit.record->name, kind, args.sheet, fallback, &index, &offset);
        UInt32 covered = 0;
        if (source == kInstancedValueOwn)
        {
            const UInt32 length = static_cast<UInt32>(ShaderPropertyArraySize(args.sheet->GetDescriptor(index)));
            covered = length > start ? length - start : 0;
            if (covered > count)
                covered = count;
            const float* elements = args.sheet->GetValueAt(offset) + static_cast<size_t>(start) * elementFloats;
            if (unit.components <= elementFloats)
                unit.store.run(unit.dst, unit.stride, elements, elementFloats, covered);
            else
            {
                PaddedValue padded;
                for (UInt32 j = 0; j < covered; ++j)
                    unit.store.one(unit.dst + static_cast<size_t>(j) * unit.stride,
                                   padded.Make(elements + static_cast<size_t>(j) * elementFloats, elementFloats,
                                               unit.components));
            }
        }
        if (covered == count)
            return covered;
        const float* rest = unit.Builtin() == 11 ? kInstancedOnes : kInstancedZeros;
        SInt32 fallbackIndex = -1;
        UInt32 fallbackOffset = 0;
        UInt32 restFloats = unit.Builtin() == 11 ? 4u : static_cast<UInt32>(kMaxUnitComponents);
        if (FindInstancedPropertyValue(unit.record->name, kind, nullptr, fallback, &fallbackIndex, &fallbackOffset) ==
            kInstancedValueFallback)
        {
            rest = fallback.GetValueAt(fallbackOffset);
            restFloats = elementFloats;
        }
        PaddedValue padded;
        StoreConstant(unit, covered, count - covered, padded.Make(rest, restFloats, unit.components));
        return covered;
    }

    void PatchOcclusionChannel(const InstancedFillUnit& unit, UInt32 covered)
    {
        if (args.sheet == nullptr || covered == 0)
            return;
        const int index = args.sheet->Find(probesOcclusionName, kShaderPropertyVector);
        if (index < 0)
            return;
        const UInt32 descriptor = args.sheet->GetDescriptor(index);
        const UInt32 length = static_cast<UInt32>(ShaderPropertyArraySize(descriptor));
        UInt32 patched = length > start ? length - start : 0;
        if (patched > covered)
            patched = covered;
        const float* occlusion = args.sheet->GetValueAt(ShaderPropertyValueOffset(descriptor));
        const StoreFns single = ResolveStore(unit.Storage(), 1);
        const UInt32 componentOffset = 3u * kInstancedStorageBytes[unit.Storage()];
        for (UInt32 j = 0; j < patched; ++j)
            single.one(unit.dst + static_cast<size_t>(j) * unit.stride + componentOffset,
                       occlusion + static_cast<size_t>(start + j) * 4 + args.occlusionChannel);
    }
};
} // namespace

// Blocks larger than this stay where they are: the copy would cost more than the fill saves.
constexpr size_t kMaxGatheredBlockBytes = 4096;

RenderNodeInstanceInputs::RenderNodeInstanceInputs(MemLabelId label) : m_Records(label), m_Values(label)
{
}

void RenderNodeInstanceInputs::Add(const RenderNode& node)
{
    // Built from the node in place: no default matrix or zeroed record to overwrite.
    RenderNodeInstanceInput& input = m_Records.emplace_back(node);
    const CustomPropertyReference& reference = node.customProperties;
    if ((reference.flags & kCustomPropertiesPerMaterial) != 0)
    {
        input.valueOffset = kRenderNodeInputReadsNode;
        return;
    }
    const ShaderPropertySheet* sheet = reference.sheet;
    input.properties = sheet;
    if (sheet == nullptr)
        return;
    const size_t bytes = sheet->GetValueBufferSize();
    const size_t offset = m_Values.size();
    if (bytes > kMaxGatheredBlockBytes || offset + bytes >= kRenderNodeInputReadsNode)
    {
        input.valueOffset = kRenderNodeInputReadsNode;
        return;
    }
    input.propertiesLayoutHash = sheet->GetLayoutHash();
    input.valueOffset = static_cast<UInt32>(offset);
    input.valueBytes = static_cast<UInt32>(bytes);
    m_Values.resize_uninitialized(offset + bytes);
    if (bytes != 0)
        std::memcpy(m_Values.data() + offset, sheet->GetValueBuffer(), bytes);
}

void RenderNodeInstanceInputs::Clear()
{
    m_Records.clear();
    m_Values.clear();
}

void SetSpriteRendererDrawCallback(RenderNodeDrawCallback* callback)
{
    s_spriteDrawCallback = callback;
}

RenderNodeDrawCallback* GetSpriteRendererDrawCallback()
{
    return s_spriteDrawCallback;
}

InstancedValueSource FindInstancedPropertyValue(FastPropertyName name, UInt32 kind, const ShaderPropertySheet* own,
                                                const ShaderPropertySheet& fallback, SInt32* outIndex,
                                                UInt32* outOffset)
{
    const ShaderPropertyKind sheetKind = static_cast<ShaderPropertyKind>(kind);
    if (own != nullptr)
    {
        const int index = own->Find(name, sheetKind);
        if (index >= 0)
        {
            *outIndex = index;
            *outOffset = ShaderPropertyValueOffset(own->GetDescriptor(index));
            return kInstancedValueOwn;
        }
    }
    const int index = fallback.Find(name, sheetKind);
    *outIndex = index;
    *outOffset = index >= 0 ? ShaderPropertyValueOffset(fallback.GetDescriptor(index)) : 0;
    return index >= 0 ? kInstancedValueFallback : kInstancedValueNone;
}

bool CheckSpriteRendererInstance(const Vector4f& firstSlot, const RenderNode* nodes)
{
    UInt32 nodeIndex;
    std::memcpy(&nodeIndex, &firstSlot.x, sizeof(nodeIndex));
    const RenderNode& node = nodes[nodeIndex];
    if (s_spriteDrawCallback != nullptr && node.drawCallback == s_spriteDrawCallback)
        return true;
    LogMessageFormat(kLogModeScriptingWarning, __FILE__, __LINE__, node.rendererInstanceID, "%s",
                     kInstancingSpriteWarning);
    return false;
}

void FillInstancedPropertiesFromRenderers(const InstancedPropertyLayout& layout, UInt8* const* buffers, UInt32 start,
                                          UInt32 count, const ShaderPropertySheet& fallback,
                                          const InstancedRendererBatch& batch)
{
    if (layout.records.empty() || count == 0)
        return;
    const UInt64 slotsNeeded = (static_cast<UInt64>(start) + count) * batch.slotsPerInstance;
    if (batch.slotsPerInstance == 0 || batch.slots == nullptr || slotsNeeded > batch.slotCount)
    {
        LOG_ERROR("Instancing: the batch holds %u slots, fewer than instances %u to %u need.", batch.slotCount, start,
                  start + count - 1);
        return;
    }
    RendererFill fill{batch, fallback, start, count};
    WalkInstancedRecords(layout, buffers, batch.mergeSuppress, fill);
    fill.Finish();
}

void FillInstancedPropertiesFromArrays(const InstancedPropertyLayout& layout, UInt8* const* buffers, UInt32 start,
                                       UInt32 count, const ShaderPropertySheet& fallback,
                                       const InstancedDrawArgs& args)
{
    if (layout.records.empty() || count == 0)
        return;
    const BuiltinInstancedProperty* builtins = GetBuiltinInstancedProperties();
    ArrayFill fill{args, fallback, start, count, builtins[14].name, builtins[11].name};
    WalkInstancedRecords(layout, buffers, args.mergeSuppress, fill);
}
