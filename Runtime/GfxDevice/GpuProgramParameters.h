// What one GPU program stage reads: loose values, constant buffers (with their values and their
// arrays of structs), textures, buffers, random-write buffers and samplers, plus the six transform
// matrices the device sets itself. Filled once per program by the shader code or a device's program
// reflection, made ready (sorted and counted), then read by every draw: the writers turn property
// values into the compact parameter buffer the device applies (and that crosses to the render
// thread in threaded rendering, so its bytes are fixed).
//
// Parameter buffer (little-endian 32-bit words, in this order):
//   loose values:    per value {count << 16 | position, count elements of 4, 16 or 64 bytes}, 0xFFFF
//   per constant buffer the same section (only 0xFFFF for buffers the writer skips)
//   textures:        count, count x {unit, sampler index, multisampled, texture ID}
//   buffers:         per buffer {position, handle}, 0xFFFFFFFF
//   samplers:        count, count x 8 bytes as stored
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

enum ShaderType : SInt32;

class GfxDevice;
class ShaderPropertySheet;

struct GpuValueParameter
{
    FastPropertyName name;
    SInt32 index = 0;     // register or byte offset in its buffer
    SInt32 arraySize = 0; // 0 or 1 for a single value
    SInt32 type = 0;      // parameter type code
    UInt8 rows = 1;
    UInt8 columns = 1;
    UInt8 isMatrix = 0;
};

struct GpuStructMember
{
    FastPropertyName name;
    SInt32 index = 0; // offset in the struct
    SInt32 type = 0;
    UInt8 rows = 1;
    UInt8 columns = 1;
};

struct GpuStructParameter
{
    FastPropertyName name;
    SInt32 index = 0; // byte offset of the array in its buffer
    SInt32 arraySize = 0;
    SInt32 structSize = 0;
    dynamic_array<GpuStructMember> members;
};

struct GpuTextureParameter
{
    FastPropertyName name;
    SInt32 index = 0; // texture unit
    SInt32 samplerIndex = 0;
    UInt8 dimension = 0;
    UInt8 multisampled = 0;
};

struct GpuBufferParameter
{
    FastPropertyName name;
    SInt32 index = 0;
    SInt32 value1 = 0;
    SInt32 value2 = 0;
};

struct GpuRandomWriteParameter
{
    FastPropertyName name;
    SInt32 index = 0;
    SInt32 originalIndex = 0;
};

struct GpuSamplerParameter
{
    UInt32 first = 0;
    UInt32 second = 0;
};

struct GpuConstantBuffer
{
    FastPropertyName name;
    SInt32 bindIndex = 0;
    SInt32 size = 0; // declared size in bytes
    SInt32 cbMode = 0;
    dynamic_array<GpuValueParameter> values;
    dynamic_array<GpuStructParameter> structs;
    UInt32 scalarCount = 0, vectorCount = 0, matrixCount = 0; // valid after MakeReady
};

// One of the six matrices the device supplies: index -1 when the program does not read it.
struct GpuBuiltinMatrixSlot
{
    SInt32 index = -1;
    UInt16 rows = 0;
    UInt16 columns = 0;
    UInt64 constantBuffer = 0; // low 32 bits the buffer's name, high 32 bits its bind index
    UInt8 flag = 0;
};

inline constexpr int kGpuBuiltinMatrixSlotCount = 6;

// Names collected while adding parameters: sorted, one entry per name.
typedef dynamic_array<FastPropertyName> PropertyNameSet;

class GpuProgramParameters
{
public:
    UInt32 scalarCount = 0, vectorCount = 0, matrixCount = 0; // loose values, valid after MakeReady
    UInt32 bufferSize = 0; // bytes a writer may append, valid after MakeReady
    bool isReady = false;
    dynamic_array<GpuValueParameter> values;
    dynamic_array<GpuTextureParameter> textures;
    dynamic_array<GpuRandomWriteParameter> randomWrites;
    dynamic_array<GpuBufferParameter> buffers;
    dynamic_array<GpuSamplerParameter> samplers;
    dynamic_array<GpuConstantBuffer> constantBuffers;
    GpuBuiltinMatrixSlot builtinMatrices[kGpuBuiltinMatrixSlotCount];
};

// Result of the add operations: parameters from data that name no buffer or struct are refused.
enum class GpuParamResult
{
    Added,
    BuiltinOnly,   // a transform matrix the device sets itself: recorded in its slot only
    BadBufferIndex,
    BadStructIndex,
};

int AddConstantBuffer(GpuProgramParameters& params, const char* name, int bindIndex, int size, int cbMode);
int AddStructParam(GpuProgramParameters& params, int cbIndex, const char* name, int index, int arraySize,
                   int structSize);
GpuParamResult AddValueParam(GpuProgramParameters& params, const char* name, int index, int arraySize, int type,
                             int columns, int cbIndex, int structIndex, PropertyNameSet* names = nullptr);
GpuParamResult AddMatrixParam(GpuProgramParameters& params, const char* name, int index, int arraySize, int type,
                              int rows, int columns, int cbIndex, int structIndex, bool builtinFlag = false,
                              PropertyNameSet* names = nullptr);
void AddTextureParam(GpuProgramParameters& params, const char* name, int index, int samplerIndex, int dimension,
                     bool multisampled, PropertyNameSet* names = nullptr);
void AddRandomWriteParam(GpuProgramParameters& params, const char* name, int index, int originalIndex,
                         PropertyNameSet* names = nullptr);
void AddBufferParam(GpuProgramParameters& params, const char* name, int index, int value1, int value2,
                    PropertyNameSet* names = nullptr);
void AddSamplerParam(GpuProgramParameters& params, UInt32 first, UInt32 second);

// Sorts and counts the values of the loose list and of each constant buffer, and sizes the buffer.
void MakeReady(GpuProgramParameters& params);

// Where a value came from, as the full writer sees it.
enum PropertySourceKind : int
{
    kPropertySourceOwn = 0,
    kPropertySourceFallback = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceUnnamed = 3,
    kPropertySourceMissing = 4,
};

// Values for the full writer: a property's own sheet, then the fallback (global) sheet; built-in
// names and names nobody holds give defaults (zeros).
struct ShaderPropertySource
{
    const ShaderPropertySheet* own = nullptr;
    const ShaderPropertySheet* fallback = nullptr;
};

// Where the full writer put a value that came from the fallback sheet, a built-in or nowhere, so a
// recorded parameter buffer can be refreshed with later values (32 bytes).
struct GpuParamPatch
{
    UInt64 offset = 0;   // collector base + position of the value (texture: of its binding)
    UInt32 name = 0;     // property name ID (built-ins keep their tag bits)
    UInt32 source = 0;   // fallback: byte offset in its value buffer; built-in: table index; else 0xFFFFFFFF
    UInt32 index = 0;    // texture unit or buffer position; 0 for values
    UInt16 available = 0; // elements present at the source
    UInt16 count = 0;     // elements the value holds
    UInt32 samplerIndex = 0;
    UInt32 samplerMultisampled = 0; // textures: what the binding is checked against
};
static_assert(sizeof(GpuParamPatch) == 32);

// Patches per group (scalars, vectors, matrices, textures, buffers) and elements per group.
struct GpuParamPatchCollector
{
    UInt64 baseOffset = 0;
    dynamic_array<GpuParamPatch> patches[5];
    UInt64 totals[5] = {};
};

// The full writer: every parameter, defaults (zeros) for what no sheet holds. With a collector it
// records a patch per value not taken from the own sheet; a texture nobody holds sets
// *outTextureUnresolved instead. False (nothing appended) when the parameters were not made ready.
bool WriteAllParameters(const GpuProgramParameters& params, const ShaderPropertySource& source,
                        dynamic_array<UInt8>& out, GpuParamPatchCollector* patches = nullptr,
                        bool* outTextureUnresolved = nullptr);
// A recorded patch's value now: scalars, vectors and matrices (groups 0 to 2) as the full writer
// would write them (count elements, zeros after what the source holds), textures (group 3) as a
// 16-byte binding, buffers (group 4) as a u32 handle. Built-in names read the current device's
// values, patches that were missing at recording look the name up in sheet, the others read
// sheet's value buffer at the recorded offset (nothing when it lies outside the buffer).
UInt32 GetGpuParamPatchValueSize(int group, const GpuParamPatch& patch);
void ResolveGpuParamPatch(int group, const GpuParamPatch& patch, const ShaderPropertySheet* sheet, UInt8* destination);

// The property writer: only what the sheet holds.
bool WritePropertyParameters(const GpuProgramParameters& params, const ShaderPropertySheet& sheet,
                             dynamic_array<UInt8>& out);

// Device-side readers. A section starts with its count; the device gets the whole list in one call
// (none for count 0). Return the address behind the section, or null when the section would run
// past end.
const UInt8* ReadTextureBindings(const UInt8* section, const UInt8* end, GfxDevice& device, ShaderType stage);
const UInt8* ReadSamplerBindings(const UInt8* section, const UInt8* end, GfxDevice& device, ShaderType stage);
