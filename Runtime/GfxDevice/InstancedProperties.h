// Layout of the per-instance values of an instanced draw: each member of the shader's instanced
// constant buffers (arrays of one struct per instance) becomes one record, kept sorted by buffer
// and offset so the fill walks the buffers front to back. Sixteen members are the engine's own
// (matrices, probe coefficients, lightmap and sprite values); a group of them laid out as one
// contiguous block is written as one unit.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

class ShaderPropertySheet;
struct RenderNode;
struct RenderNodeInstanceInput;

enum InstancedStorage : UInt8
{
    kInstancedStorageFloat32 = 0,
    kInstancedStorageFloat16 = 1,
    kInstancedStorageInt32 = 2,
    kInstancedStorageCount = 3,
};

enum InstancedKind : UInt8
{
    kInstancedScalar = 0,
    kInstancedVector = 1,
    kInstancedMatrix = 2,
};

// Bytes per component, indexed by InstancedStorage.
inline constexpr UInt8 kInstancedStorageBytes[kInstancedStorageCount] = {4, 2, 4};

inline constexpr UInt8 kNotBuiltinInstanced = 255;
inline constexpr int kBuiltinInstancedPropertyCount = 16;

struct InstancedPropertyRecord
{
    FastPropertyName name;  // for a built-in member the built-in's name, not the declared array name
    UInt8 buffer = 0;       // index of the instanced constant buffer
    UInt8 builtin = kNotBuiltinInstanced;
    UInt8 storageAndKind = 0; // low 4 bits InstancedStorage, high 4 bits InstancedKind
    UInt8 components = 0;     // rows x columns
    UInt16 offset = 0;        // bytes from the buffer start to instance 0's element
    UInt16 stride = 0;        // bytes from one instance's element to the next

    InstancedStorage GetStorage() const { return static_cast<InstancedStorage>(storageAndKind & 0x0F); }
    InstancedKind GetKind() const { return static_cast<InstancedKind>(storageAndKind >> 4); }
    UInt32 GetElementBytes() const { return kInstancedStorageBytes[GetStorage()] * static_cast<UInt32>(components); }
};
static_assert(sizeof(InstancedPropertyRecord) == 12);

struct InstancedPropertyLayout
{
    dynamic_array<InstancedPropertyRecord> records;
    // Bit i: the built-in group starting at table row i is one contiguous block.
    UInt32 mergedGroups = 0;
};

struct BuiltinInstancedProperty
{
    FastPropertyName name;
    FastPropertyName arrayName; // the member name a shader declares
    UInt8 components;
    UInt8 halfAllowed;          // the engine also writes it as 16-bit floats
    UInt8 groupSize;            // on a group's first row: rows in the group; 0 elsewhere
    const char* typeName;
};

// The sixteen rows, built on first use and read-only afterwards.
const BuiltinInstancedProperty* GetBuiltinInstancedProperties();

// Adds one struct member (typeCode 0 float, 3 half, 1 and 5 int; stride 0 for a packed member).
// Null when nothing was added: a position already taken, an unknown type code, or a shape, offset
// or stride the record cannot hold.
InstancedPropertyRecord* AddInstancedProperty(InstancedPropertyLayout& layout, FastPropertyName name, UInt8 buffer,
                                              UInt32 typeCode, UInt32 rows, UInt32 columns, UInt32 stride,
                                              UInt32 offset);
// Marks every built-in group whose members are declared contiguously, in table order.
void MarkMergedBuiltinGroups(InstancedPropertyLayout& layout);
// Inserts count copies of record before position; returns the first inserted record.
InstancedPropertyRecord* InsertInstancedPropertyRecords(dynamic_array<InstancedPropertyRecord>& records,
                                                        size_t position, size_t count,
                                                        const InstancedPropertyRecord& record);

// Bits of a merge-suppress mask: groups written member by member even when merged.
inline constexpr UInt32 kSuppressSpriteAndLightmapGroups = 0x1004;
inline constexpr UInt32 kSuppressFirstOrderSH = 0x10;
inline constexpr UInt32 kSuppressSecondOrderSH = 0x80;

// Per-batch source of a fill from scene renderers. Instance k of the batch (counted from the
// window's first instance) owns slots [k * slotsPerInstance, (k + 1) * slotsPerInstance); its first
// slot holds the render node index and the material index as two u32.
struct InstancedRendererBatch
{
    UInt32 mergeSuppress = 0;
    const Vector4f* slots = nullptr;
    UInt32 slotCount = 0;
    UInt32 slotsPerInstance = 1;
    UInt32 shSlot = 0;
    UInt32 occlusionSlot = 0;
    UInt32 lightmapSlot = 0;
    const RenderNode* nodes = nullptr;
    UInt32 nodeCount = 0;
    // Optional, one record per node (nodeCount of them) with the pool of gathered block values:
    // the fill then reads these instead of the nodes wherever they hold what it needs.
    const RenderNodeInstanceInput* inputs = nullptr;
    const UInt8* inputValues = nullptr;
};

// Supplied-bit values of InstancedDrawArgs::supplied.
inline constexpr UInt8 kInstancedSuppliedFirstOrderSH = 0x1;
inline constexpr UInt8 kInstancedSuppliedSecondOrderSH = 0x2;
inline constexpr UInt8 kInstancedSuppliedProbeOcclusion = 0x4;

// Arguments of an instanced draw that brings its own per-instance arrays. Copies share the sheet by
// reference count, so a job may outlive the caller's copy.
struct InstancedDrawArgs
{
    UInt32 mergeSuppress = kSuppressSpriteAndLightmapGroups;
    const ShaderPropertySheet* sheet = nullptr;
    Vector4f sh[7];          // SHAr, SHAg, SHAb, SHBr, SHBg, SHBb, SHC
    Vector4f probeOcclusion; // for every instance
    SInt32 occlusionChannel = 0; // component of the sheet's probe-occlusion array copied into SHC.w; -1 none
    UInt8 supplied = 0;

    InstancedDrawArgs();
    InstancedDrawArgs(const InstancedDrawArgs& other);
    InstancedDrawArgs& operator=(const InstancedDrawArgs& other);
    ~InstancedDrawArgs();

    // shL1: three vectors or null; shL2: four vectors or null; probeOcclusion: one vector or null.
    void Init(const ShaderPropertySheet* drawSheet, const Vector4f* shL1, const Vector4f* shL2,
              const Vector4f* occlusion, int channel);
};
