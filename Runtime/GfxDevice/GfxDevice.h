// GfxDevice: the one interface through which the engine talks to the GPU. Its virtual operations
// come from GfxDeviceSlots.def in slot order; this header adds the base state every device shares
// and the process-wide accessors through which code reaches the device.
#pragma once
#include <atomic>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDrawTypes.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceUtilities.h"
#include "Runtime/GfxDevice/GfxRenderPass.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

class GfxDevice;
class DynamicVBO;
class VertexDeclaration;
class ImmediateModeState;
class SinglePassStereoSupport;
struct DynamicVBOChunkRef;
struct GfxSharedMeshData;
struct SkinSourceBuffers;
struct SkinPoseData;

// The dynamic batch the base device fills one mesh at a time (BeginDynamicBatch to EndDynamicBatch):
// an acquired chunk of the dynamic vertex buffer and how much of it has been written.
struct GfxDynamicBatchState
{
    bool active = false;
    UInt64 startTicks = 0;
    UInt32 channels = 0;
    UInt32 secondValue = 0; // kept for the platform devices; the base does not read it
    UInt64 vertexCapacity = 0;
    UInt32 indexCapacity = 0;
    UInt64 verticesWritten = 0;
    UInt64 indicesWritten = 0;
    UInt32 meshCount = 0;
    UInt32 topology = 0;
    UInt32 stride = 0;
    UInt8* vertexWrite = nullptr;
    UInt16* indexWrite = nullptr;
    VertexDeclaration* declaration = nullptr;
    bool overflowLogged = false;
};

// A device buffer: an element of its device's buffer list.
struct GfxBuffer
{
    GfxBufferDesc desc;
    GfxBuffer* listPrev = nullptr; // null while not in a list
    GfxBuffer* listNext = nullptr;

    bool IsLinked() const { return listNext != nullptr; }
};

// Called at the end of every frame with phase 0, then phase 1.
typedef void (*GfxEndOfFrameCallback)(GfxDevice& device, int phase);
// Called on the calling thread and on the device's thread (onDeviceThread 1 there).
typedef void (*GfxBothThreadsCallback)(GfxDevice& device, int onDeviceThread);

// Bits of GfxDevice::GetBuiltinMatricesChanged.
enum GfxBuiltinMatrixBits : UInt32
{
    kGfxBuiltinViewChanged = 1 << 0,
    kGfxBuiltinProjectionChanged = 1 << 1,
};

// The matrices of the built-in value block, in block order.
struct GfxBuiltinMatrices
{
    bool transformChanged = false; // set by the matrix slots, cleared by the uploading device
    Matrix4x4f deviceProjectionMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f inverseViewMatrix;
    Matrix4x4f viewProjectionMatrix;
    float projectionSign = 1.0f;
};

// The render state values the base keeps, in the order a saved state copies them.
struct GfxDeviceStateValues
{
    bool insideFrame = false;
    SInt32 cubeFace = -1;
    SInt32 mipLevel = 0;
    SInt32 depthSlice = 0;
    SInt32 stereoMode = 0;
    SInt32 stereoEyeMask = 3;
    bool flipProjectionY = false;
    bool reverseCulling = false;
    SInt32 forcedCullMode = kCullUnknown;
    float globalDepthBias = 0.0f;
    float globalSlopeDepthBias = 0.0f;
    bool stateDirty = true;
};

// Everything SaveState copies out and RestoreState copies back.
struct GfxDeviceState
{
    GfxBuiltinMatrices builtins;
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f worldViewMatrix;
    bool worldViewStale = true;
    GfxDeviceStateValues values;
};

struct GfxShaderStageSet;

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

#define KOVRA_GFX_SLOT_PURE(returnType, name, parameters) virtual returnType name parameters = 0;
#define KOVRA_GFX_SLOT_BASE(returnType, name, parameters) virtual returnType name parameters;
#define KOVRA_GFX_SLOT(slot, kind, returnType, name, parameters, arguments)                                  \
    KOVRA_GFX_SLOT_##kind(returnType, name, parameters)
#include "Runtime/GfxDevice/GfxDeviceSlots.def"
#undef KOVRA_GFX_SLOT
#undef KOVRA_GFX_SLOT_BASE
#undef KOVRA_GFX_SLOT_PURE

    // Transform state (saved and restored by the SaveState and RestoreState operations).
    const GfxBuiltinMatrices& GetBuiltinMatrices() const { return m_Builtins; }
    void ClearTransformChanged() { m_Builtins.transformChanged = false; }
    UInt32 GetBuiltinMatricesChanged() const { return m_BuiltinMatricesChanged; }
    void ClearBuiltinMatricesChanged() { m_BuiltinMatricesChanged = 0; }
    const GfxDeviceStateValues& GetStateValues() const { return m_State; }
    bool IsStateDirty() const { return m_State.stateDirty; }
    void ClearStateDirty() { m_State.stateDirty = false; }
    int GetDefaultStencilRef() const { return m_DefaultStencilRef; }
    int GetDeviceHint() const { return m_DeviceHint; }
    bool IsThreadable() const { return m_IsThreadable; }

    // Buffer list: platform devices link a buffer when they initialise it and unlink it on delete.
    void LinkBuffer(GfxBuffer* buffer);
    void UnlinkBuffer(GfxBuffer* buffer);
    // The first buffer of the list, then each next one until null; the newest comes first.
    GfxBuffer* GetFirstBuffer() const;
    GfxBuffer* GetNextBuffer(const GfxBuffer* buffer) const;

    // End-of-frame callbacks run in registration order, phase 0 for all, then phase 1 for all
    // (slot RunEndOfFrameCallbacks).
    void RegisterEndOfFrameCallback(GfxEndOfFrameCallback callback);
    const dynamic_array<GfxEndOfFrameCallback>& GetEndOfFrameCallbacks() const { return m_EndOfFrameCallbacks; }

    // The device's dynamic vertex buffer, created on first use; any thread may ask first.
    DynamicVBO& GetDynamicVBO();

    // Shared geometry: default vertex streams, quad index buffers and the threads' dynamic geometry
    // chunks (released by ReleaseDeviceResources, which platform devices call from their
    // destructors).
    void CreateDefaultVertexBuffers();
    // Indices v, v+1, v+2, v, v+2, v+3 per quad: 16-bit up to 16384 quads, 32-bit beyond when
    // the device supports it (else null).
    GfxBuffer* GetQuadIndexBuffer(int quadCount);
    void ReleaseDeviceResources();
    static constexpr int kQuadIndexBuffer16Quads = 16384;

    // Render-target sub-resource and render-pass bookkeeping (see GfxRenderPass.h).
    void SetRenderTargetSubResource(int cubeFace, int mipLevel, int depthSlice);
    RenderPassState& GetRenderPassState() { return m_RenderPass; }
    const RenderPassState& GetRenderPassState() const { return m_RenderPass; }

    // A texture ID the device owns for itself; released when the device is destroyed.
    TextureID CreateTrackedTextureID();
    size_t GetTrackedTextureIDCount() const { return m_TrackedTextureIDs.size(); }

    GfxDeviceStats& GetFrameStats() { return m_FrameStats; }
    // The device's single-pass stereo state (per-eye matrices, viewports, constant sets).
    SinglePassStereoSupport& GetSinglePassStereo() { return *m_Stereo; }
    const GfxDeviceStats& GetSavedFrameStats() const { return m_SavedFrameStats; }

    // The frame position (GfxJobsSyncPoint) at which pending graphics jobs are completed: the
    // device's own default (GetGfxJobsSyncPoint) unless start-up options chose another.
    int GetActiveGfxJobsSyncPoint() const { return m_GfxJobsSyncPoint; }
    void SetActiveGfxJobsSyncPoint(int point) { m_GfxJobsSyncPoint = point; }
    // A job whose results the device must not outlive unsynchronised; SyncGfxJobs waits for it.
    void AddPendingJobFence(const JobFence& fence);
    size_t GetPendingJobFenceCount() const { return m_PendingJobFences.size(); }

    // Built-in vector and matrix values by built-in ID (globals set from command buffers land here).
    // Setting one raises the built-in-values-changed flag; an ID outside its table is refused (false).
    bool SetBuiltinVectorValue(int index, const float* value);
    bool SetBuiltinMatrixValue(int index, const Matrix4x4f& value);
    const float* GetBuiltinVectorValue(int index) const; // null outside the table
    const Matrix4x4f* GetBuiltinMatrixValue(int index) const;
    bool GetBuiltinValuesChanged() const { return m_BuiltinValuesChanged; }
    void ClearBuiltinValuesChanged() { m_BuiltinValuesChanged = false; }
    // The renderer number (GfxRendererKind) the device was created for; 4 (none) until set.
    SInt32 GetRenderer() const { return m_Renderer; }
    void SetRenderer(SInt32 renderer) { m_Renderer = renderer; }
    // DrawBuffers with the index buffer's stride (2 without an index buffer).
    void DrawBuffersWithIndexBuffer(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount,
                                    const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration);
    // The declaration of a layout through the most-recently-used cache of a caller kind (0 to 3).
    VertexDeclaration* GetCachedVertexDeclaration(const VertexChannelsInfo& layout, int kind);
    static constexpr int kVertexDeclarationCacheKinds = 4;
    const GfxDynamicBatchState& GetDynamicBatchState() const { return m_Batch; }

    // The largest index count of one static-batch run.
    static constexpr UInt32 GetMaxStaticBatchIndexCount() { return 0x60000; }

protected:
    // Threadable devices set this in their constructor.
    void SetThreadable() { m_IsThreadable = true; }
    void MarkStateDirty() { m_State.stateDirty = true; }
    // Platform devices hand over their back-buffer records (they keep owning them).
    void SetBackBufferRecords(RenderSurfaceHandle colour, RenderSurfaceHandle depth)
    {
        m_BackBufferColor = colour;
        m_BackBufferDepth = depth;
    }
    // Frame bracketing that every device's BeginFrame and EndFrame share.
    void SetInsideFrame(bool inside) { m_State.insideFrame = inside; }
    // A device that routes its dynamic geometry elsewhere supplies its own dynamic vertex buffer
    // before first use; the device owns it from here on.
    void InstallDynamicVBO(DynamicVBO* vbo) { m_DynamicVBO.store(vbo, std::memory_order_release); }

private:
    RenderSurfaceHandle CreateRenderSurfaceRecord(bool colour, TextureID texture, UInt16 width, UInt16 height,
                                                  int samples, int depth, TextureDimension dimension, int format,
                                                  UInt32 flags);

private:
    GfxBuiltinMatrices m_Builtins;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldViewMatrix;
    bool m_WorldViewStale = true;
    GfxDeviceStateValues m_State;
    UInt32 m_BuiltinMatricesChanged = 0;
    int m_DefaultStencilRef = 0;
    int m_DeviceHint = 0;
    bool m_IsThreadable = false;
    int m_GfxJobsSyncPoint = 0;
    SInt32 m_Renderer = 4;

    GfxBuffer* CreateFilledBuffer(const void* pattern, UInt32 patternSize, UInt32 count, UInt32 target,
                                  UInt32 stride, UInt32 internalUse);

    GfxBuffer* m_DefaultVertexBuffers[2] = {nullptr, nullptr};
    UInt32 m_DefaultVertexBufferCounts[2] = {0, 0};
    GfxBuffer* m_QuadIndexBuffers[2] = {nullptr, nullptr};
    int m_QuadIndexBuffer32Quads = 0;
    GfxDeviceStats m_FrameStats;
    GfxDeviceStats m_SavedFrameStats;
    RenderPassState m_RenderPass;
    GfxBuffer m_BufferListHead; // sentinel of the circular list
    dynamic_array<GfxEndOfFrameCallback> m_EndOfFrameCallbacks{kMemGfxDevice};
    dynamic_array<JobFence> m_PendingJobFences{kMemGfxDevice};
    dynamic_array<TextureID> m_TrackedTextureIDs{kMemGfxDevice};
    std::atomic<DynamicVBO*> m_DynamicVBO{nullptr};
    ImmediateModeState* m_Immediate = nullptr; // released with the device's resources
    SinglePassStereoSupport* m_Stereo = nullptr;
    RenderSurfaceHandle m_BackBufferColor = nullptr; // null until the platform device creates them
    RenderSurfaceHandle m_BackBufferDepth = nullptr;
    float m_BuiltinVectors[kBuiltinVectorParamCount][4] = {};
    Matrix4x4f m_BuiltinMatrixValues[kBuiltinMatrixParamCount];
    bool m_BuiltinValuesChanged = false;
    GfxDynamicBatchState m_Batch;
    VertexDeclarationMRU m_VertexDeclarationCaches[kVertexDeclarationCacheKinds] = {};
};

// A device that can execute on a render thread. It refuses main-thread shader binding.
class GfxThreadableDevice : public GfxDevice
{
public:
    GfxThreadableDevice() { SetThreadable(); }
    void SetShadersMainThread(const ShaderPassData* pass, const ShaderPropertySheet* sheet,
                              const GpuProgramParameters* parameters) override;
    // Binds the programs of a pass with their parameter buffers: values[stage] holds sizes[stage]
    // bytes for each stage that has a program (null otherwise). The interface base has no
    // programs to bind; platform devices do.
    virtual void SetShadersThreadable(const GfxShaderStageSet& stages, const UInt8* const* values,
                                      const UInt32* sizes);
};

// Process-wide accessors. They do not check: callers test IsGfxDevice where no device may exist.
bool IsGfxDevice();
GfxDevice& GetGfxDevice();
void SetGfxDevice(GfxDevice* device);
bool IsRealGfxDevice();
GfxDevice& GetRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
// Destroys the device the main thread talks to (if any) and clears the accessor.
void DestroyGfxDevice();
// The depth-stencil graphics format for a depth kind (0 none, 1 and 2 the two depth precisions):
// the first of the kind's three candidates the device renders to, else the last. Another kind is
// refused: an error and format 0 (none).
int GetDepthStencilFormatForKind(UInt32 depthKind);

enum GfxRecreateFlags : UInt32
{
    kGfxRecreateRenderTextures = 0x1,
    kGfxRecreateShaders = 0x2,
    kGfxRecreateTextures = 0x4,
};
// After a lost context: textures are reloaded first, then shader reloading is refused (it is not
// possible here), then render textures are released.
void RecreateGraphicsResources(UInt32 flags);

// SyncGfxJobs on the main-thread device.
void SyncDeviceGfxJobs();
// Synchronises the main-thread device's graphics jobs when point is 4 (always) or the device's
// active sync point; nothing without a device.
void SyncGfxJobsAtPoint(int point);
