// The byte format of recorded rendering commands and the run's shared record. Each command is a u32
// type at the next multiple of 4, then its payload at the next multiple of the payload's alignment
// (1, 4 or 8), little-endian. Types 0 to 49 exist; a larger type ends the run. Command bytes come
// from data: every payload is checked against the end of the buffer and every table index against
// its table before it is used.
#pragma once
#include <cstring>

#include "Runtime/GfxDevice/RenderingCommandBuffer.h"

class GfxDevice;

enum CommandBufferCommand : UInt32
{
    kCmdDrawRenderer = 0,
    kCmdDrawMesh = 1,
    kCmdDrawProcedural = 2,
    kCmdDrawProceduralIndirect = 3,
    kCmdDrawMeshInstanced = 4,
    kCmdDrawMeshInstancedIndirect = 5,
    kCmdSetComputeValueParam = 6,
    kCmdSetComputeTextureParam = 7,
    kCmdSetComputeBufferParam = 8,
    kCmdDispatchCompute = 9,
    kCmdCopyCounterValue = 10,
    kCmdSetRenderTarget = 11,
    kCmdSetRenderTargetMulti = 12,
    kCmdSetRandomWriteTarget = 13,
    kCmdSetRandomWriteTargetBuffer = 14,
    kCmdClearRandomWriteTargets = 15,
    kCmdSetViewport = 16,
    kCmdEnableScissorRect = 17,
    kCmdDisableScissorRect = 18,
    kCmdCopyTexture = 19,
    kCmdConvertTexture = 20,
    kCmdBlit = 21,
    kCmdClearRenderTarget = 22,
    kCmdGetTemporaryRT = 23,
    kCmdReleaseTemporaryRT = 24,
    kCmdSetGlobalFloat = 25,
    kCmdSetGlobalVector = 26,
    kCmdSetGlobalMatrix = 27,
    kCmdSetGlobalTexture = 28,
    kCmdSetGlobalBuffer = 29,
    kCmdSetGlobalFloatArray = 30,
    kCmdSetGlobalVectorArray = 31,
    kCmdSetGlobalMatrixArray = 32,
    kCmdSetShaderKeyword = 33,
    kCmdSetViewProjectionMatrices = 34,
    kCmdSetGlobalDepthBias = 35,
    kCmdSetShadowSamplingMode = 36,
    kCmdIssuePluginEvent = 37,
    kCmdInert38 = 38,
    kCmdInert39 = 39,
    kCmdInsertGPUFence = 40,
    kCmdWaitOnGPUFence = 41,
    kCmdGenerateMips = 42,
    kCmdResolveAntiAliasedSurface = 43,
    kCmdIssuePluginEventAndData = 44,
    kCmdIssuePluginCustomBlit = 45,
    kCmdIssuePluginCustomTextureUpdate = 46,
    kCmdSetInvertCulling = 47,
    kCmdRequestAsyncReadbackBuffer = 48,
    kCmdRequestAsyncReadbackTexture = 49,
    kCmdCount = 50,
};

// Payload shape of one command type. Variable payloads have a fixed head followed by a count
// (at countOffset) of elements of elementSize bytes.
struct CommandPayloadLayout
{
    UInt8 alignment;   // 0: no payload
    UInt16 size;       // fixed part in bytes
    UInt8 elementSize; // 0: fixed size
    UInt8 countOffset;
    bool async;        // may run in an async-compute buffer
};
extern const CommandPayloadLayout kCommandPayloadLayouts[kCmdCount];

// A matrix in a payload: 16 floats, column-major.
inline constexpr size_t kPayloadMatrixSize = 64;

// Shared by the run and the command handlers.
struct CommandBufferRun
{
    RenderingCommandBuffer& buffer;
    CommandBufferState& state;
    ShaderPassContext& context;
    RenderNodeQueue& queue;
    GfxDevice& device;
    RenderingServices& services;
    bool scissorTouched = false;
    bool targetsChanged = false;
    // Textures whose shadow sampling a command changed, with their filter mode before the first
    // change; all of them are put back after the run.
    dynamic_array<TempRTPair> shadowTextures{kMemTempAlloc}; // nameID holds the previous filter mode
    UInt32 type = kCmdCount; // the command being run (for messages)
};

// Payload readers: the run has checked that the payload holds `offset + sizeof(T)` bytes. Payloads
// are only 4-aligned, so values are copied out rather than read in place.
template <class T>
T CommandPayloadRead(const UInt8* payload, size_t offset)
{
    T value;
    std::memcpy(&value, payload + offset, sizeof(T));
    return value;
}
inline SInt32 CommandPayloadI32(const UInt8* p, size_t offset) { return CommandPayloadRead<SInt32>(p, offset); }
inline UInt32 CommandPayloadU32(const UInt8* p, size_t offset) { return CommandPayloadRead<UInt32>(p, offset); }
inline SInt16 CommandPayloadI16(const UInt8* p, size_t offset) { return CommandPayloadRead<SInt16>(p, offset); }
inline UInt64 CommandPayloadU64(const UInt8* p, size_t offset) { return CommandPayloadRead<UInt64>(p, offset); }
inline float CommandPayloadF32(const UInt8* p, size_t offset) { return CommandPayloadRead<float>(p, offset); }
void CommandPayloadMatrix(const UInt8* payload, size_t offset, Matrix4x4f* out);

// Table lookups. -1 means "none" (null, true); another index outside the table is refused (logged
// once per buffer and table, false) and the command is skipped.
bool CommandTableRenderTexture(CommandBufferRun& run, SInt32 index, Texture** out);
bool CommandTableTexture(CommandBufferRun& run, SInt32 index, Texture** out);
bool CommandTableSheet(CommandBufferRun& run, SInt32 index, ShaderPropertySheet** out);
bool CommandTableMaterial(CommandBufferRun& run, SInt32 index, SInt32* outChecked);
// printf-style LogMessageOnce with context 0.
void CommandBufferLogOnce(int mode, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Runs one command of types 6 to 49 other than the draws; `size` is the payload's byte count.
void RunCommandBufferHandler(CommandBufferRun& run, UInt32 type, const UInt8* payload, size_t size);
void RunCommandBufferDraw(CommandBufferRun& run, UInt32 type, const UInt8* payload);
void RunCommandBufferCompute(CommandBufferRun& run, UInt32 type, const UInt8* payload, size_t size);
