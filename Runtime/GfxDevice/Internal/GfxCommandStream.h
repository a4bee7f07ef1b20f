// The device command stream: command identifiers and the item rules both sides share. The client
// writes and the worker reads with these same routines, so item boundaries, alignment and the
// choice of bulk-data form can never differ between the two sides.
#pragma once
#include <cstddef>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxRenderPass.h"
#include "Runtime/GfxDevice/GeometryJobs.h"

enum GfxCommand : UInt32
{
    kGfxCmdFirst = 10001,
    kGfxCmdInvalidateState = 10001,
    kGfxCmdSetDeviceHint = 10002,
    kGfxCmdClear = 10003,
    kGfxCmdSetReverseCulling = 10004,
    kGfxCmdSetForceCullMode = 10005,
    kGfxCmdSetFlipProjectionY = 10006,
    kGfxCmdBlendBarrier = 10007,
    kGfxCmdCreateBlendState = 10008,
    kGfxCmdCreateDepthState = 10009,
    kGfxCmdCreateStencilState = 10010,
    kGfxCmdCreateRasterState = 10011,
    kGfxCmdSetBlendState = 10012,
    kGfxCmdSetDepthState = 10013,
    kGfxCmdSetStencilState = 10014,
    kGfxCmdSetRasterState = 10015,
    kGfxCmdSetSRGBWrite = 10016,
    kGfxCmdSetWorldMatrix = 10017,
    kGfxCmdSetViewMatrix = 10018,
    kGfxCmdSetProjectionMatrix = 10019,
    kGfxCmdUpdateViewProjectionMatrix = 10020,
    kGfxCmdSetStereoMatrix = 10021,
    kGfxCmdUpdateStereoViewProjection = 10022,
    kGfxCmdSetStereoActiveEyeMask = 10023,
    kGfxCmdSaveStereoState = 10024,
    kGfxCmdRestoreStereoState = 10025,
    kGfxCmdSetNegativeScaleWinding = 10026,
    kGfxCmdSetViewport = 10027,
    kGfxCmdSetStereoViewport = 10028,
    kGfxCmdSetStereoScissorRects = 10029,
    kGfxCmdSetScissorRect = 10030,
    kGfxCmdDisableScissor = 10031,
    kGfxCmdSetTextures = 10032,
    kGfxCmdSetTextureSamplerBindings = 10033,
    kGfxCmdSetTextureParams = 10034,
    kGfxCmdSetShaderProperties = 10035,
    kGfxCmdSetShaderPropertiesShared = 10036,
    kGfxCmdSetShadersMainThread = 10037,
    kGfxCmdDestroyGpuProgram = 10038,
    kGfxCmdUpdateConstantBuffer = 10039,
    kGfxCmdSetConstantBuffers = 10040,
    kGfxCmdUpdateConstantBuffers = 10041,
    kGfxCmdSetStereoConstantBufferBinding = 10042,
    kGfxCmdCompleteAllGeometryJobs = 10043,
    kGfxCmdWaitOnGeometryJobFence = 10045,
    kGfxCmdReserveSharedGeometry = 10046,
    kGfxCmdDrawBuffersWithFence = 10047,
    kGfxCmdScheduleGeometryJobs = 10048,
    kGfxCmdScheduleDynamicVBOGeometryJob = 10049,
    kGfxCmdBeginDynamicBatch = 10051,
    kGfxCmdDynamicBatchMesh = 10052,
    kGfxCmdEndDynamicBatch = 10053,
    kGfxCmdCountSetPassCall = 10054,
    kGfxCmdReleaseSharedMeshData = 10055,
    kGfxCmdReleaseSharedTextureData = 10056,
    kGfxCmdReleaseAsyncCommandArg = 10057,
    kGfxCmdInitializeGPUSkinPoseBuffer = 10058,
    kGfxCmdDeleteGPUSkinPoseBuffer = 10059,
    kGfxCmdUpdateSkinPoseBuffer = 10060,
    kGfxCmdSkinOnGPUTransformFeedback = 10061,
    kGfxCmdUpdateSkinBoneBuffer = 10062,
    kGfxCmdCreateColorSurfacePlatform = 10063,
    kGfxCmdCreateDepthSurfacePlatform = 10064,
    kGfxCmdSetColorSurfaceKeepHint = 10065,
    kGfxCmdSetDepthSurfaceKeepHint = 10066,
    kGfxCmdSetColorSurfaceLoadHint = 10067,
    kGfxCmdSetDepthSurfaceLoadHint = 10068,
    kGfxCmdScaleRenderSurface = 10069,
    kGfxCmdAliasRenderSurfacePlatform = 10070,
    kGfxCmdDestroyRenderSurfacePlatform = 10071,
    kGfxCmdSetFrameScaleInfo = 10072,
    kGfxCmdDiscardContents = 10073,
    kGfxCmdSetRenderTargets = 10074,
    kGfxCmdResolveColorSurface = 10075,
    kGfxCmdResolveDepthSurface = 10076,
    kGfxCmdSetBackBufferSurfaces = 10077,
    kGfxCmdSetSurfaceResolveFlags = 10078,
    kGfxCmdGenerateMips = 10079,
    kGfxCmdRegisterNativeTexture = 10080,
    kGfxCmdUnregisterNativeTexture = 10081,
    kGfxCmdUploadTexture2D = 10082,
    kGfxCmdUploadTextureSubData2D = 10083,
    kGfxCmdUploadTextureCube = 10084,
    kGfxCmdUploadTexture3D = 10085,
    kGfxCmdUploadTexture2DArray = 10086,
    kGfxCmdUploadTextureCubeArray = 10087,
    kGfxCmdDeleteTexture = 10088,
    kGfxCmdCreateSparseTexture = 10089,
    kGfxCmdUploadSparseTextureTile = 10090,
    kGfxCmdCopyTexture = 10091,
    kGfxCmdCopyTextureElement = 10092,
    kGfxCmdCopyTextureRegion = 10093,
    kGfxCmdSubmitFrame = 10094,
    kGfxCmdBeginFrame = 10095,
    kGfxCmdInvokeOnBothThreads = 10097,
    kGfxCmdEndFrame = 10096,
    kGfxCmdPresentFrameEx = 10098,
    kGfxCmdRunEndOfFrameCallbacks = 10099,
    kGfxCmdFinishRendering = 10101,
    kGfxCmdSyncWithGPU = 10102,
    kGfxCmdInsertCPUFence = 10103,
    kGfxCmdImmediateVertex = 10104,
    kGfxCmdImmediateNormal = 10105,
    kGfxCmdImmediateColor = 10106,
    kGfxCmdImmediateTexCoordAll = 10107,
    kGfxCmdImmediateTexCoord = 10108,
    kGfxCmdImmediateBegin = 10109,
    kGfxCmdImmediateEnd = 10110,
    kGfxCmdReadbackImageRGBA32 = 10111,
    kGfxCmdReadbackImage = 10112,
    kGfxCmdGrabIntoRenderTexture = 10113,
    kGfxCmdResetContextState = 10114,
    kGfxCmdResetFrameStats = 10115,
    kGfxCmdStartStatsTimer = 10116,
    kGfxCmdStopStatsTimer = 10117,
    kGfxCmdSaveFrameStats = 10118,
    kGfxCmdRestoreFrameStats = 10119,
    kGfxCmdStatsHook = 10120,
    kGfxCmdSetGlobalDepthBias = 10121,
    kGfxCmdSetWireframe = 10122,
    kGfxCmdQuit = 10123,
    kGfxCmdInitializeBuffer = 10124,
    kGfxCmdDeleteBuffer = 10125,
    kGfxCmdSetBufferData = 10126,
    kGfxCmdEndBufferWrite = 10127,
    kGfxCmdUpdateBufferRanges = 10128,
    kGfxCmdDrawBatchedItems = 10129,
    kGfxCmdDrawBuffers = 10131,
    kGfxCmdDrawBuffersIndirect = 10132,
    kGfxCmdDynamicVBOChunk = 10133,
    kGfxCmdDynamicVBODraw = 10134,
    kGfxCmdDynamicVBORelease = 10135,
    kGfxCmdCallDisplayList = 10136,
    kGfxCmdEndDisplayList = 10137,
    kGfxCmdAllocRenderSurface = 10147,
    kGfxCmdCopyRenderSurfaceDesc = 10148,
    kGfxCmdDeallocRenderSurface = 10149,
    kGfxCmdReleaseThreadOwnership = 10150,
    kGfxCmdIssuePluginEventToAllPlugins = 10162,
    kGfxCmdIssuePluginCustomTextureUpdate = 10163,
    kGfxCmdIssuePluginCustomBlit = 10164,
    kGfxCmdInvokeOnRenderThread = 10165,
    kGfxCmdIssuePluginEvent = 10166,
    kGfxCmdUpdateBuffer = 10167,
    kGfxCmdGetBufferData = 10168,
    kGfxCmdSetBufferCounterValue = 10169,
    kGfxCmdCopyBufferCounterValue = 10170,
    kGfxCmdCopyBuffer = 10171,
    kGfxCmdSetRandomWriteTargetTexture = 10176,
    kGfxCmdSetRandomWriteTargetBuffer = 10177,
    kGfxCmdClearRandomWriteTargets = 10178,
    kGfxCmdCreateComputeProgram = 10179,
    kGfxCmdDestroyComputeProgram = 10180,
    kGfxCmdResolveComputeProgramResources = 10181,
    kGfxCmdCreateComputeConstantBuffers = 10182,
    kGfxCmdDestroyComputeConstantBuffers = 10183,
    kGfxCmdUpdateComputeConstantBuffers = 10184,
    kGfxCmdSetComputeProgram = 10185,
    kGfxCmdUpdateComputeResources = 10186,
    kGfxCmdDispatchComputeProgram = 10187,
    kGfxCmdDispatchComputeProgramIndirect = 10188,
    kGfxCmdSetTextureName = 10206,
    kGfxCmdSetRenderSurfaceName = 10207,
    kGfxCmdSetBufferName = 10208,
    kGfxCmdSetGpuProgramName = 10209,
    kGfxCmdSetDisplayTarget = 10210,
    kGfxCmdProcessAsyncUploads = 10211,
    kGfxCmdWaitForAsyncUpload = 10212,
    kGfxCmdSetActiveComputeQueue = 10213,
    kGfxCmdInsertGPUFence = 10214,
    kGfxCmdWaitOnGPUFence = 10215,
    kGfxCmdCreateAsyncReadbackData = 10172,
    kGfxCmdDeleteAsyncReadbackData = 10173,
    kGfxCmdRequestAsyncReadback = 10174,
    kGfxCmdUpdateAsyncReadbackData = 10175,
    kGfxCmdAcquireThreadOwnership = 10151,
    kGfxCmdDrawProcedural = 10189,
    kGfxCmdDrawProceduralIndirect = 10190,
    kGfxCmdDrawProceduralIndexed = 10191,
    kGfxCmdDrawProceduralIndexedIndirect = 10192,
    kGfxCmdSetStereoTarget = 10195,
    kGfxCmdResetDrawBuffers = 10196,
    kGfxCmdSetSinglePassStereo = 10197,
    kGfxCmdNotifyVRDevice = 10198,
    kGfxCmdBeginRenderPass = 10199,
    kGfxCmdNextSubPass = 10200,
    kGfxCmdEndRenderPass = 10201,
    kGfxCmdDestroyGpuProgramObject = 10194,
    kGfxCmdEndNestedStream = 10204,
    kGfxCmdCreateGpuProgram = 10205,
    kGfxCmdLast = 10215,
};

struct GfxBuffer;
class VertexDeclaration;

// Payload items written as one bracketed item; both sides use these records, so the layout
// exists once.
struct GfxClearPayload // 10003, 28 bytes
{
    UInt32 flags;
    float colour[4];
    float depth;
    SInt32 stencil;
};
static_assert(sizeof(GfxClearPayload) == 28);

struct GfxPresentPayload // 10098, 12 bytes
{
    UInt8 signal; // 1 when no present was pending: the worker signals the present semaphore
    UInt8 zero[3];
    SInt32 index;
    SInt32 presentNumber;
};
static_assert(sizeof(GfxPresentPayload) == 12);

struct GfxDrawBuffersHeader // 10131, 8-aligned, 32 bytes
{
    GfxBuffer* indexBuffer;
    UInt32 indexStride;
    SInt32 streamCount;
    SInt32 rangeCount;
    UInt32 pad;
    VertexDeclaration* declaration;
};
static_assert(sizeof(GfxDrawBuffersHeader) == 32 || sizeof(void*) != 8);

// A committed dynamic-geometry chunk: the client's chunk state at the commit. The render thread
// uses the strides, counts and topology; the chunk references travel empty.
struct GfxDynamicVBOChunkPayload // 10133, 8-aligned, 88 bytes
{
    DynamicVBOChunkRef vertexChunk;
    DynamicVBOChunkRef indexChunk;
    UInt32 vertexStride;
    UInt32 indexStride;
    UInt32 vertexCount;
    UInt32 indexCount;
    SInt32 topology;
    UInt8 hasIndices;
};
static_assert(sizeof(GfxDynamicVBOChunkPayload) == 88 || sizeof(void*) != 8);

struct GfxSetBufferDataHeader // 10126, 8-aligned; the buffer's whole size follows when hasData is 1
{
    GfxBuffer* buffer;
    UInt32 flags; // bit 0: the data travels by reference
    UInt32 hasData;
};

struct GfxBufferWriteHeader // 10127, 8-aligned
{
    GfxBuffer* buffer;
    UInt64 offset;
    UInt64 length;
};

// Bit 0 of flags: the caller's range array travels by reference (its data must outlive the
// command); otherwise a packed block of count {offset, size} pairs and then every range's bytes
// follows, behind its u64 size.
struct GfxBufferRangesHeader // 10128, 8-aligned, 32 bytes
{
    GfxBuffer* buffer;
    UInt32 flags;
    SInt32 count;
    UInt64 windowStart;
    UInt64 windowEnd;
};
static_assert(sizeof(GfxBufferRangesHeader) == 32 || sizeof(void*) != 8);
inline constexpr UInt32 kGfxBufferRangesByReference = 1u;
// Bit 0 of the flags of InitializeBuffer and SetBufferData: the data travels by reference.
inline constexpr UInt32 kGfxBufferDataByReference = 1u;

// Texture uploads: the image data follows the record (by reference when bit 0 of the upload flags
// is set).
inline constexpr UInt32 kGfxUploadDataByReference = 1u;
struct GfxUpload2DPayload // 10082, 36 bytes
{
    UInt32 texture, dimension, size, width, height, format, mipCount, uploadFlags, usage;
};
struct GfxUploadSubData2DPayload // 10083, 36 bytes
{
    UInt32 texture, size, mip, x, y, width, height, format, uploadFlags;
};
struct GfxUploadCubePayload // 10084, 28 bytes; dataSize bytes follow
{
    UInt32 texture, dataSize, faceDataSize, width, format, mipCount, uploadFlags;
};
struct GfxUpload3DPayload // 10085, 32 bytes
{
    UInt32 texture, size, width, height, depth, format, mipCount, uploadFlags;
};
struct GfxUpload2DArrayPayload // 10086, 8-aligned, 40 bytes; elementSize x depth bytes follow
{
    UInt32 texture, pad;
    UInt64 elementSize;
    UInt32 width, height, depth, format, mipCount, uploadFlags;
};
struct GfxUploadCubeArrayPayload // 10087, 8-aligned, 40 bytes; faceDataSize x cubeCount x 6 bytes follow
{
    UInt32 texture, pad;
    UInt64 faceDataSize;
    UInt32 width, cubeCount, format, mipCount, uploadFlags, pad2;
};
struct GfxUploadSparseTilePayload // 10090, 24 bytes; dataSize bytes follow (never by reference)
{
    UInt32 texture, tileX, tileY, mip, dataSize, extra;
};
static_assert(sizeof(GfxUploadSparseTilePayload) == 24);
static_assert(sizeof(GfxUpload2DPayload) == 36 && sizeof(GfxUploadSubData2DPayload) == 36 &&
              sizeof(GfxUploadCubePayload) == 28 && sizeof(GfxUpload3DPayload) == 32 &&
              sizeof(GfxUpload2DArrayPayload) == 40 && sizeof(GfxUploadCubeArrayPayload) == 40);

// Texture copies: 10091 uses the first two fields, 10092 the first six (32 bytes with two reserved
// zeros), 10093 all twelve (68 bytes with five reserved zeros).
struct GfxTextureCopyPayload
{
    UInt32 source;
    UInt32 destination;
    SInt32 sourceElement;
    SInt32 sourceMip;
    SInt32 destinationElement;
    SInt32 destinationMip;
    SInt32 sourceX;
    SInt32 sourceY;
    SInt32 width;
    SInt32 height;
    SInt32 destinationX;
    SInt32 destinationY;
};
inline constexpr UInt32 kGfxTextureElementCopyBytes = 32;
// Every surface command carries this one record: the surface, then what the hint commands add
// (the keep flag in enable, resolve flags in firstHint); fields a command has no use for stay zero.
struct GfxSurfaceHintPayload
{
    RenderSurfaceBase* surface;
    UInt32 firstHint;
    UInt32 secondHint;
    float value;
    UInt8 enable;
    UInt8 stencil;
    UInt8 reserved[2];
};
// Resolves and grabs: the two surfaces (source and destination, or colour and depth), then the
// grabbed rectangle, zero for the resolves.
struct GfxSurfacePairPayload
{
    RenderSurfaceBase* first;
    RenderSurfaceBase* second;
    SInt32 x;
    SInt32 y;
    SInt32 width;
    SInt32 height;
};
inline constexpr UInt32 kGfxTextureRegionCopyBytes = 68;

// 10063 and 10064: the format and the client record; the record's description follows as a
// snapshot taken when the call was made (also after 10070's record and texture ID), so the render
// thread never reads a description the main thread may be changing.
struct GfxSurfaceCreatePayload
{
    UInt32 format;
    UInt32 pad;
    RenderSurfaceBase* surface;
};
static_assert(sizeof(GfxSurfaceCreatePayload) == 16 || sizeof(void*) != 8);
static_assert(sizeof(RenderTargetSetup) == 112 || sizeof(void*) != 8); // 10074 copies it as is

// 10164: the plug-in's parameter block travels copied; its second field (at this offset) is the
// destination surface.
inline constexpr UInt32 kGfxCustomBlitParamsSize = 32;
inline constexpr UInt32 kGfxCustomBlitSurfaceOffset = 8;

// ---- textures, read-backs and plug-in calls

struct GfxRegisterNativeTexturePayload // 10080, 8-aligned, 24 bytes
{
    UInt32 texture;
    UInt32 pad;
    void* native;
    UInt32 dimension;
    UInt32 pad2;
};
static_assert(sizeof(GfxRegisterNativeTexturePayload) == 24 || sizeof(void*) != 8);

// The worker stores the tile size through result; the caller presets it to {1, 1}.
struct GfxCreateSparseTexturePayload // 10089, 8-aligned, 32 bytes
{
    UInt32 texture, width, height, format, mipCount, pad;
    SparseTextureTileSize* result;
};
static_assert(sizeof(GfxCreateSparseTexturePayload) == 32 || sizeof(void*) != 8);

// The read-backs write into the caller's memory and store their answer through result; the caller
// waits for both.
struct GfxReadbackRGBA32Payload // 10111, 8-aligned, 32 bytes
{
    SInt32 x0, y0, x1, y1;
    UInt8* rgba;
    bool* result;
};
static_assert(sizeof(GfxReadbackRGBA32Payload) == 32 || sizeof(void*) != 8);

struct GfxReadbackImagePayload // 10112, 8-aligned, 40 bytes
{
    ImageReference* image;
    SInt32 x, y, width, height, destX, destY;
    bool* result;
};
static_assert(sizeof(GfxReadbackImagePayload) == 40 || sizeof(void*) != 8);

// 10163: the plug-in's parameter block travels copied, 8-aligned.
inline constexpr UInt32 kGfxCustomTextureUpdateParamsSize = 48;

// The event's 64-bit data travels whole (a 32-bit field would cut it).
struct GfxNotifyVRDevicePayload // 10198, 8-aligned, 16 bytes
{
    UInt32 eventType;
    UInt32 pad;
    UInt64 data;
};
static_assert(sizeof(GfxNotifyVRDevicePayload) == 16);

struct GfxAsyncUploadCommandPayload // 10212, 8-aligned, 16 bytes; the upload settings follow
{
    void* command;
    UInt64 version;
};
static_assert(sizeof(GfxAsyncUploadCommandPayload) == 16 || sizeof(void*) != 8);

struct GfxIndexValuePayload // 10176, 10177
{
    UInt32 index;
    UInt32 value;
};

// A name follows with its terminator (length 0: no name).
struct GfxNamedObjectHeader // 10208, 10209, 8-aligned, 16 bytes
{
    const void* object;
    UInt32 length;
    UInt32 pad;
};
static_assert(sizeof(GfxNamedObjectHeader) == 16 || sizeof(void*) != 8);

struct GfxDispatchPayload // 10187
{
    UInt32 x, y, z;
};

struct GfxDispatchIndirectPayload // 10188
{
    UInt32 argsBufferID, argsOffset;
};

// 10181, 8-aligned: the caller's records travel by address; the client waits for the call.
struct GfxResolveComputePayload
{
    void* program; // the client's program record
    const void* kernel;
    const void* constantBuffers;
    const void* resources;
    UInt8 preResolved;
    UInt8 zero[7];
};
static_assert(sizeof(GfxResolveComputePayload) == 40 || sizeof(void*) != 8);

// 10041, 8-aligned: the caller's job fence as it was when the call was made, then count entries of
// blocks, keys and sizes (three 8-aligned arrays).
struct GfxConstantBuffersHeader
{
    JobFence fence;
    UInt64 count;
};
static_assert(sizeof(GfxConstantBuffersHeader) == 24 || sizeof(void*) != 8);
// The client's upload blocks: any thread may free them (the render thread does, after the upload).
inline constexpr MemLabelId kGfxConstantBufferUploadLabel = kMemTempJobAlloc;
inline constexpr size_t kGfxConstantBufferUploadAlignment = 16;

// 10061, 8-aligned, 48 bytes; the skin description follows copied as is (8-aligned), because the
// caller passes it by reference and may pass a temporary.
struct GfxSkinFeedbackPayload
{
    SInt32 bonesPerVertex;
    UInt32 pad;
    void* destination;
    void* poseBuffer;
    SInt32 vertexCount;
    SInt32 reserved;
    void* reservedPointer;
    UInt32 flags;
    UInt8 zero[4];
};
static_assert(sizeof(GfxSkinFeedbackPayload) == 48 || sizeof(void*) != 8);

// 10179, 8-aligned; the name bytes (when nameLength is not 0) and then the code follow.
struct GfxCreateComputeProgramPayload
{
    void* program;
    UInt64 nameLength;
    UInt64 codeLength;
};

// What the client hands out for a compute program: its address is known at once, so commands
// naming the program can be written before the render thread has created the real one.
struct ClientComputeProgram
{
    ComputeProgramHandle real = nullptr;
};

// The client's stand-in for a compute constant buffer, with the size it is created with.
struct ClientComputeBuffer
{
    ComputeBufferHandle real = nullptr;
    UInt32 size = 0;
};

// At most this many constant buffers are created, destroyed or updated in one call.
static const UInt32 kMaxComputeConstantBuffers = 16;

// One entry of 10184, 8-aligned.
struct GfxComputeBufferUpdateEntry
{
    void* buffer;
    UInt32 size, offset, bindPoint;
    UInt32 padding;
};

// 10186: the four lists of a ComputeResourceBindings record. Each list is its u32 count, then one
// 4-aligned item per array in the order below (count elements each; an empty array writes nothing).
inline constexpr UInt32 kGfxBindingListCount = 4;
inline constexpr UInt32 kGfxBindingArrayCount = 15;
inline constexpr UInt8 kGfxBindingArraysPerList[kGfxBindingListCount] = {4, 2, 3, 6};
inline constexpr UInt8 kGfxBindingElementBytes[kGfxBindingArrayCount] = {4, 4, 4, 4, 4, 4, 4, 4, 8,
                                                                        4, 4, 4, 1, 4, 8};
// Where the constant-buffer handles lie among the arrays: the client's records, translated by the
// side that calls the real device.
inline constexpr UInt32 kGfxBindingConstantBufferArray = 8;
struct ComputeResourceBindings;
// The record's counts and arrays in stream order, and back.
void GetComputeBindingArrays(const ComputeResourceBindings& bindings, UInt32 counts[kGfxBindingListCount],
                             const void* arrays[kGfxBindingArrayCount]);
void SetComputeBindingArrays(ComputeResourceBindings& bindings, const UInt32 counts[kGfxBindingListCount],
                             const void* const arrays[kGfxBindingArrayCount]);

struct GfxReserveGeometryPayload // 10046, 8-aligned
{
    SInt32 kind;
    UInt32 pad;
    UInt64 count;
    UInt64 stride;
};

// Geometry and draws. Chunk references travel copied (a missing one as all zeros) and are
// resolved on the thread that draws from them.
struct GfxDrawBuffersWithFencePayload // 10047, 8-aligned, 104 bytes; rangeCount ranges follow
{
    DynamicVBOChunkRef vertexChunk;
    UInt64 vertexStride;
    DynamicVBOChunkRef indexChunk;
    UInt64 indexStride;
    SInt32 fence;
    UInt32 pad;
    UInt64 rangeCount;
    VertexDeclaration* declaration;
};
static_assert(sizeof(DynamicVBOChunkRef) == 32 || sizeof(void*) != 8);
static_assert(sizeof(GfxDrawBuffersWithFencePayload) == 104 || sizeof(void*) != 8);

struct GfxScheduleGeometryJobsHeader // 10048, 8-aligned; count 48-byte requests follow (8-aligned)
{
    GeometryJobFunc* function;
    SInt32 count;
    UInt32 pad;
};

struct GfxDynamicVBOJobPayload // 10049, 8-aligned, 112 bytes
{
    SInt32 fence;
    UInt32 pad;
    DynamicVBOItemFunc* itemFunction;
    DynamicVBOCombineFunc* combineFunction;
    DynamicVBOBeforeFunc* beforeFunction;
    DynamicVBOJobItem* items;
    SInt32 itemCount;
    UInt32 pad2;
    DynamicVBOChunkRef vertexChunk;
    DynamicVBOChunkRef indexChunk;
};
static_assert(sizeof(GfxDynamicVBOJobPayload) == 112 || sizeof(void*) != 8);

struct GfxBeginDynamicBatchPayload // 10051, 8-aligned, 48 bytes
{
    UInt32 channels;
    UInt32 secondValue;
    UInt32 stride;
    UInt32 pad;
    VertexDeclaration* declaration;
    UInt64 vertexCount;
    UInt64 indexCount;
    UInt32 topology;
    UInt32 pad2;
};
static_assert(sizeof(GfxBeginDynamicBatchPayload) == 48 || sizeof(void*) != 8);

// The two layouts sit unaligned at bytes 92 and 100; the mesh's vertices and indices stay in the
// caller's memory.
struct GfxDynamicBatchMeshPayload // 10052, 8-aligned, 112 bytes
{
    float world[16];
    const void* vertices;
    UInt32 firstVertex;
    UInt32 vertexCount;
    const UInt16* indices;
    UInt32 indexCount;
    UInt8 channelLayout[8];
    UInt8 sourceLayout[8];
    UInt8 unused[4];
};
static_assert(sizeof(GfxDynamicBatchMeshPayload) == 112 || sizeof(void*) != 8);
static_assert(offsetof(GfxDynamicBatchMeshPayload, channelLayout) == 92 || sizeof(void*) != 8);

struct GfxDrawBuffersIndirectHeader // 10132, 8-aligned, 40 bytes; streamCount streams follow (8-aligned)
{
    GfxBuffer* indexBuffer;
    SInt32 streamCount;
    UInt32 pad;
    VertexDeclaration* declaration;
    UInt32 topology;
    UInt32 argsBufferID;
    UInt32 argsOffset;
    UInt32 pad2;
};
static_assert(sizeof(GfxDrawBuffersIndirectHeader) == 40 || sizeof(void*) != 8);

// 10129: the batch record belongs to the platform device; it travels copied as is.
struct GfxBatchedItemsPayload
{
    alignas(8) UInt8 bytes[64];
};

struct GfxListHeader // 10032 and 10033: stage and count
{
    SInt32 stage;
    SInt32 count;
};

struct GfxVector3Payload // 10104, 10105, 10107
{
    float v[3];
};

struct GfxTexCoordPayload // 10108
{
    UInt32 unit;
    float v[3];
};

struct GfxStereoBindingPayload // 10042, 8-aligned
{
    UInt32 names[3];
    UInt32 pad;
    UInt64 size;
};
static_assert(sizeof(GfxStereoBindingPayload) == 24);

struct GfxStereoScissorPayload // 10029
{
    RectInt rects[2];
};

// A read-back request record travels copied as is; its contents belong to the platform devices.
static const UInt32 kGfxAsyncReadbackRequestSize = 56;

namespace GfxStream
{
// Bulk data is pipelined in pieces of this size when it is larger than the in-place limit.
static const UInt32 kStreamedChunkSize = 4096;

inline UInt32 AlignUp4(UInt32 size)
{
    return (size + 3u) & ~3u;
}

// The largest block that travels inline: half of a ring, unlimited in a growable stream.
inline UInt32 InlineLimit(const ThreadedStreamBuffer& stream)
{
    return stream.GetMode() == ThreadedStreamBuffer::kModeRing ? stream.GetBufferSize() / 2 : 0xFFFFFFFFu;
}

// One item: size rounded up to 4, started at the alignment; the pad bytes are zeroed so that
// recorded streams are reproducible byte for byte.
inline void WriteBytes(ThreadedStreamBuffer& stream, const void* data, UInt32 size, UInt32 alignment = 4)
{
    const UInt32 padded = AlignUp4(size);
    char* p = static_cast<char*>(stream.GetWriteDataPointer(padded, alignment));
    if (p == nullptr)
        return;
    if (size != 0)
        std::memcpy(p, data, size);
    if (padded != size)
        std::memset(p + size, 0, padded - size);
}

template <class T>
inline void Write(ThreadedStreamBuffer& stream, const T& value, UInt32 alignment = 4)
{
    WriteBytes(stream, &value, sizeof(T), alignment);
}

inline void WriteCommand(ThreadedStreamBuffer& stream, GfxCommand command)
{
    Write<UInt32>(stream, command);
}

// A command and its first payload item: the bytes of WriteCommand followed by Write, reserved in
// one step when both fit before the write limit (the per-call path of small state changes).
template <class T>
inline void WriteCommandWith(ThreadedStreamBuffer& stream, GfxCommand command, const T& payload, UInt32 alignment = 4)
{
    constexpr UInt32 padded = (UInt32(sizeof(T)) + 3u) & ~3u;
    char* p = static_cast<char*>(stream.WriteUInt32AndGetDataPointer(command, padded, alignment));
    if (p == nullptr)
        return;
    std::memcpy(p, &payload, sizeof(T));
    if constexpr (padded != sizeof(T))
        std::memset(p + sizeof(T), 0, padded - sizeof(T));
}

inline void WriteBool(ThreadedStreamBuffer& stream, bool value)
{
    const UInt32 word = value ? 1u : 0u;
    Write(stream, word);
}

inline void WritePointer(ThreadedStreamBuffer& stream, const void* pointer)
{
    Write(stream, pointer, 8);
}

// A list item that could never be placed in the stream is refused (logged) before anything is
// written, so a command is either complete or absent.
bool ListItemFits(ThreadedStreamBuffer& stream, size_t bytes, const char* operation);

// Bulk data in one of three forms, chosen from the by-reference flag and the in-place limit
// exactly as ReadBulkData chooses.
void WriteBulkData(ThreadedStreamBuffer& stream, const void* data, UInt32 length, bool byReference);

// ---- reader side: every fixed item is copied out at once, so a reader never holds a pointer
// into ring space that it has already handed back.

inline const void* ReadBytes(ThreadedStreamBuffer& stream, UInt32 size, UInt32 alignment = 4)
{
    return stream.GetReadDataPointer(AlignUp4(size), alignment);
}

template <class T>
inline T Read(ThreadedStreamBuffer& stream, UInt32 alignment = 4)
{
    T value{};
    const void* p = ReadBytes(stream, sizeof(T), alignment);
    if (p != nullptr)
        std::memcpy(static_cast<void*>(&value), p, sizeof(T));
    return value;
}

inline bool ReadBool(ThreadedStreamBuffer& stream)
{
    const UInt8* p = static_cast<const UInt8*>(ReadBytes(stream, 4));
    return p != nullptr && p[0] != 0; // the other three bytes carry no meaning
}

template <class T>
inline T* ReadPointer(ThreadedStreamBuffer& stream)
{
    return static_cast<T*>(Read<void*>(stream, 8));
}

// The mirror of WriteBulkData: the address of `length` readable bytes (in the stream, in the
// caller's memory, or in scratch). Hands the consumed space back first, so the writer may go on.
const void* ReadBulkData(ThreadedStreamBuffer& stream, UInt32 length, bool byReference, dynamic_array<UInt8>& scratch);
// After the device call that used ReadBulkData: hands the space back and frees scratch storage.
void ReleaseBulkData(ThreadedStreamBuffer& stream, dynamic_array<UInt8>& scratch);
} // namespace GfxStream
