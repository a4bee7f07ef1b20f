// GfxDeviceClient: the device the main thread talks to when rendering goes through a client. Each
// operation is forwarded to the real device at once, written as a command into the command stream
// for the render-thread worker, or answered from state the client mirrors, so getters never wait
// for the render thread.
//
// The client has four states, from two flags: direct pass-through (neither), threaded (both),
// main-thread ownership (threaded, not serialising: the main thread holds the real device), and
// render thread stopped (neither, for good).
//
// Operations whose command has no encoding here go to the real device under thread ownership:
// correct in every state, but each such call waits for the render thread twice.
#pragma once
#include <memory>

#include "Runtime/GfxDevice/GfxDevice.h"

class ThreadedStreamBuffer;

// The client's read-back record: the worker fills realData and reports each request's outcome.
class ThreadedAsyncReadbackData : public GfxAsyncReadbackData
{
public:
    GfxAsyncReadbackData* realData = nullptr;
    UInt32 requestNumber = 0;
    std::atomic<SInt32> completedRequest{-1};
    std::atomic<SInt32> completedStatus{kGfxAsyncReadbackError};
};
// The render surface the client hands out: the caller's handle, the description the caller
// reads and writes, and the real device's surface behind it (made and filled in on the render
// thread while the client serialises, so the caller never waits for it).
struct ClientDeviceRenderSurface : RenderSurfaceBase
{
    RenderSurfaceHandle realSurface = nullptr;
    UInt32 proxyValue = 0; // whatever the proxy's owner stored; only kept and copied
    UInt32 loadState = 0;  // ClientSurfaceLoadState
};

// What happened to a bound surface while the statistics timer was open.
enum ClientSurfaceLoadState : UInt32
{
    kClientSurfaceNothingRecorded = 0,
    kClientSurfaceCleared = 1,
    kClientSurfaceDrawn = 2,
    kClientSurfaceUnbound = 3, // unbound after it had been cleared or drawn into
};

// The real device's surface behind a handle: a client record's real surface, any other record
// itself; null stays null.
RenderSurfaceHandle GetRealRenderSurface(RenderSurfaceHandle surface);

class GfxDeviceWorker;
enum GfxCommand : UInt32;
struct GfxTextureCopyPayload;
struct GfxSurfaceHintPayload;
struct GfxSurfacePairPayload;
struct GfxDeviceClientCaches;
struct ClientRecordingContext;
class GfxDisplayList;
class ThreadedDisplayList;

// Every operation as a call on the real device made under thread ownership. The client overrides
// the operations it streams or answers itself; any operation added to the interface later is
// correct through the client from the start. Local slots keep the base behaviour on the client.
class GfxDeviceClientSlots : public GfxDevice
{
public:
#define KOVRA_GFX_LOCAL_SLOT(slot, returnType, name, parameters, arguments)
#define KOVRA_GFX_SLOT(slot, kind, returnType, name, parameters, arguments) returnType name parameters override;
#include "Runtime/GfxDevice/GfxDeviceSlots.def"
#undef KOVRA_GFX_SLOT
#undef KOVRA_GFX_LOCAL_SLOT

    // Brackets a call made straight on the real device: takes ownership when the render thread
    // holds it (answers whether it did) and gives it back afterwards.
    virtual bool BeginDirectCall() = 0;
    virtual void EndDirectCall(bool acquired) = 0;
    virtual GfxDevice& RealDevice() = 0;
};

class GfxDeviceClient : public GfxDeviceClientSlots
{
public:
    static constexpr UInt32 kDefaultRingSize = 0x800000;

    // Wraps realDevice (owned from here on; destroyed with the worker). threaded starts the render
    // thread "KovraGfxDeviceWorker" with a main stream of ringSize bytes; otherwise every call goes
    // straight to the real device.
    GfxDeviceClient(GfxDevice* realDevice, bool threaded, UInt32 ringSize = kDefaultRingSize);
    ~GfxDeviceClient() override;

    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialize; }
    // Ends the render thread for good: the calling thread takes the real device and the client
    // forwards every later call to it.
    void StopRenderThread();
    // The stream commands are written into now (null when the client has no render thread).
    ThreadedStreamBuffer* GetCurrentStream() const { return m_CurrentStream; }

    // ---- display lists
    // Calls made until EndRecording are recorded instead of executed (with or without a render
    // thread). One recording at a time: false, and nothing changes, while one is open.
    bool BeginRecording();
    // Closes the recording and executes it once. A recording that cannot be replayed (it
    // contained a call that took effect at once, or waited for the render thread) gives false and
    // a null list; otherwise the caller owns the list's one reference.
    // Shader values the recording could not take from the draws' own sheets are taken from
    // properties for this first execution (and from each later call's sheet).
    bool EndRecording(GfxDisplayList*& outList, const ShaderPropertySheet* properties = nullptr);
    bool IsRecording() const { return m_RecordingDepth != 0; }
    // Executes a list of this client in order with the calls around it.
    void CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* properties);

    // ---- operations the client streams, answers or keeps from its own state
    void InvalidateState() override;
    int GetGpuType() override;
    void SetActiveTier(int tier) override;
    void SetDeviceHint(int value) override;
    void Clear(UInt32 clearFlags, const float* colour, float depth, int stencil) override;
    void SetFlipProjectionY(bool flip) override;
    void BlendBarrier() override;
    int GetParallelJobCount(int itemCount) override;
    int GetMinItemsPerJob() override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetDefaultStencilRef(int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetReverseCulling(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() override;
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, UInt32 transformType) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void UpdateStereoViewProjection(int eye) override;
    void SetStereoMatrix(int eye, int matrixType, const Matrix4x4f& matrix) override;
    void GetStereoMatrix(int eye, int matrixType, Matrix4x4f& out) override;
    void SetStereoViewport(int eye, const RectInt& rect) override;
    void SetStereoScissorRects(const RectInt* rects) override;
    void SetStereoActiveEyeMask(UInt32 mask) override;
    void SaveStereoState() override;
    void SetStereoConstantBufferBinding(UInt32 a, UInt32 b, UInt32 c, int set) override;
    void SetStereoTarget(int eye) override;
    // Written only when the mode changes; the client's own stereo state follows at once.
    void SetSinglePassStereo(int mode) override;
    void RestoreStereoState() override;
    const Matrix4x4f& GetWorldViewMatrix() override;
    const Matrix4x4f& GetWorldMatrix() override;
    const Matrix4x4f& GetViewMatrix() override;
    const Matrix4x4f& GetProjectionMatrix() override;
    const Matrix4x4f& GetDeviceProjectionMatrix() override;
    void AdjustProjectionMatrixForDevice(Matrix4x4f& matrix, bool keepDepthRange, bool flipY) override;
    void SetNegativeScaleWinding(bool negative) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override;
    RectInt GetStereoEyeViewport() override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override;
    RectInt GetScissorRect() override;
    void SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings) override;
    void SetTextureSamplerBindings(ShaderType stage, int count, const GfxSamplerBinding* bindings) override;
    // Streams the programs with their parameter buffers written here, from the pass's own sheet and
    // the global sheet; a recording notes where the values from elsewhere lie, to refresh them on
    // every call of the list.
    void SetShadersMainThread(const ShaderPassData* pass, const ShaderPropertySheet* sheet,
                              const GpuProgramParameters* parameters) override;
    // The sheet travels by content (the caller may change it at once); an empty sheet is not sent.
    void SetShaderProperties(const ShaderPropertySheet* sheet) override;
    // Answered from the stages the last pass bound (in the open recording, while there is one).
    bool IsShaderActive(ShaderType stage) override;
    // Any thread may create programs; they are made on the thread that holds the real device. Only
    // the client's own thread writes into the stream: other threads queue their request and wait.
    GpuProgram* CreateGpuProgram(int programType, const char* source, void* output) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void DestroyGpuProgramObject(GfxDeletable* object) override;
    void UpdateConstantBuffer(UInt64 bufferKey, const void* data, size_t size) override;
    void SetConstantBuffers(const UInt64* keys, const int* bindPoints, int count, ShaderType stage) override;
    void ReserveSharedGeometry(int kind, UInt64 count, UInt64 stride) override;
    void CompleteAllGeometryJobs() override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void InitializeBuffer(GfxBuffer* buffer, const void* initialData, UInt32 flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferData(GfxBuffer* buffer, const void* data, UInt32 flags) override;
    // Bit 0 of flags sends the range array by reference (caller keeps it and its data alive until
    // the render thread ran the call); otherwise the ranges are packed into the stream.
    void UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int count, UInt64 windowStart,
                            UInt64 windowEnd, UInt32 flags) override;
    void SetBufferCounterValue(GfxBuffer* buffer, UInt32 value) override;
    void CopyBufferCounterValue(GfxBuffer* source, GfxBuffer* destination, UInt32 destinationOffsetBytes) override;
    void CopyBuffer(GfxBuffer* source, GfxBuffer* destination) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data, int size, int width,
                         int height, int format, int mipCount, UInt32 uploadFlags, int usage) override;
    void UploadTextureSubData2D(TextureID texture, const UInt8* data, int size, int mip, int x, int y, int width,
                                int height, int format, UInt32 uploadFlags) override;
    void UploadTextureCube(TextureID texture, const UInt8* data, int dataSize, int faceDataSize, int width, int format,
                           int mipCount, UInt32 uploadFlags) override;
    void UploadTexture3D(TextureID texture, const UInt8* data, int size, int width, int height, int depth, int format,
                         int mipCount, UInt32 uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const UInt8* data, int elementSize, int width, int height, int depth,
                              int format, int mipCount, UInt32 uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const UInt8* data, int faceDataSize, int width, int cubeCount,
                                int format, int mipCount, UInt32 uploadFlags) override;
    // The tile's bytes travel with the command; a tile the stream cannot carry (data missing or a
    // negative size) runs on the real device under thread ownership.
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const UInt8* data, int dataSize,
                                 int extra) override;
    // The bytes travel with the command (a recording replays them); more than one stream block
    // can carry is refused with an error.
    void UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void SetTextureParams(TextureID texture, const GfxSamplerSettings* settings) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                            int destinationElement, int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                           int height, TextureID destination, int destinationElement, int destinationMip,
                           int destinationX, int destinationY) override;
    void IssuePluginEvent(PluginEventFunc callback, int eventId) override;
    // The plug-ins run where the real device runs (on the render thread when threaded).
    void IssuePluginEventToAllPlugins(int eventId) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, UInt32 bufferID) override;
    void ClearRandomWriteTargets() override;
    // Compute programs are the client's own records, handed out at once; the real program is
    // stored in the record by whoever creates it. Operations on a null program do nothing.
    ComputeProgramHandle CreateComputeProgram(const UInt8* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, const ComputeKernelDesc* kernel,
                                        const ComputeBufferLayoutList* constantBuffers,
                                        const ComputeResourceList* resources, bool preResolved) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeParameterDesc* parameter, UInt32 size,
                           const void* data) override;
    // Constant buffers likewise, at most 16 per call; larger calls are refused with an error.
    void CreateComputeConstantBuffers(UInt32 count, const UInt32* sizes, ComputeBufferHandle* buffersOut) override;
    void DestroyComputeConstantBuffers(UInt32 count, ComputeBufferHandle* buffers) override;
    void UpdateComputeConstantBuffers(UInt32 count, ComputeBufferHandle* buffers, UInt32 dirtyMask, const UInt8* data,
                                      const UInt32* sizes, const UInt32* offsets, const int* bindPoints) override;
    // The lists travel by content; constant buffers given as this client's records reach the real
    // device as its own buffers. Lists the stream cannot carry are refused with an error.
    void UpdateComputeResources(const ComputeResourceBindings* bindings) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, UInt32 x, UInt32 y, UInt32 z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, UInt32 argsBufferID, UInt32 argsOffset) override;
    // Names take effect on the device at once when replayed: a recording holding one is not kept.
    void SetTextureName(TextureID texture, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetColorSurfaceKeepHint(RenderSurfaceHandle surface, bool keep) override;
    void SetDepthSurfaceKeepHint(RenderSurfaceHandle surface, bool keep) override;
    void SetColorSurfaceLoadHint(RenderSurfaceHandle surface, UInt32 firstHint, UInt32 secondHint, bool enable,
                                 float value) override;
    void SetDepthSurfaceLoadHint(RenderSurfaceHandle surface, bool stencil, UInt32 firstHint, UInt32 secondHint,
                                 bool enable, float value) override;
    void SetSurfaceResolveFlags(RenderSurfaceBase* surface, UInt32 flags) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle colour, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    // Surfaces are the client's own records (ClientDeviceRenderSurface), handed out at once; the
    // real surface behind each is made, described and destroyed by the real device only.
    size_t GetRenderSurfaceRecordSize(bool colour) override;
    RenderSurfaceBase* AllocRenderSurface(bool colour) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    // Copies the description, proxy value and load state (never the real surface).
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* alias, TextureID source) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void ScaleRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void IssuePluginCustomBlit(PluginEventAndDataFunc callback, const void* parameters) override;
    // Render targets: the bound surfaces are the client's own; the real device gets their real
    // surfaces, or its back buffer for a surface that is not created yet.
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    void BeforeDrawCall() override;
    void NotifyRenderTargetSet() override;
    void NotifyDepthSurfaceDiscard(RenderSurfaceHandle depth) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    int GetActiveRenderTargets(RenderSurfaceHandle* colour, RenderSurfaceHandle& depth) override;
    int GetActiveRenderTargetWidth() override;
    int GetActiveRenderTargetHeight() override;
    bool IsActiveRenderTargetBackBuffer() override;
    // The back buffer as two client records whose real surfaces follow the real device's.
    RenderSurfaceHandle GetBackBufferColorSurface() override;
    RenderSurfaceHandle GetBackBufferDepthSurface() override;
    void SetBackBufferSurfaces(const RenderSurfaceBase& colour, const RenderSurfaceBase& depth) override;
    void ResetContextState(bool reapplyAll) override;
    int SetDisplayTarget(int displayIndex) override;
    // Proxies for surfaces made elsewhere: client bookkeeping only.
    void* AllocSurfaceProxy() override;
    void InitSurfaceProxy(void** proxy, RenderSurfaceBase* surface, int value) override;
    void FreeSurfaceProxy(void** proxy) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DrawBuffers(GfxBuffer* indexBuffer, UInt32 indexStride, const VertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    // Geometry jobs, dynamic batches and their draws travel as commands; records whose reference
    // the caller hands over are released by whoever executes the command.
    void DrawBuffersWithFence(DynamicVBOChunkRef* vertices, UInt32 vertexStride, DynamicVBOChunkRef* indices,
                              UInt32 indexStride, GeometryJobFence fence, const DrawBuffersRange* ranges,
                              int rangeCount, VertexDeclaration* declaration) override;
    void ScheduleGeometryJobs(GeometryJobFunc* function, const GeometryJobRequest* requests, int count) override;
    int ScheduleDynamicVBOGeometryJob(GeometryJobFence fence, DynamicVBOItemFunc* itemFn,
                                      DynamicVBOCombineFunc* combineFn, DynamicVBOBeforeFunc* beforeFn,
                                      DynamicVBOJobItem* items, int itemCount, DynamicVBOChunkRef* vertices,
                                      DynamicVBOChunkRef* indices) override;
    void WaitOnGeometryJobFence(GeometryJobFence& fence) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount,
                             VertexDeclaration* declaration, GfxPrimitiveType topology, UInt32 argsBufferID,
                             UInt32 argsOffset) override;
    void BeginDynamicBatch(UInt32 channels, UInt32 secondValue, UInt32 stride, VertexDeclaration* declaration,
                           UInt32 vertexCount, UInt32 indexCount, UInt32 topology) override;
    // The mesh's vertices and indices are read where they lie when the render thread gets to the
    // call: the caller keeps them unchanged until then (releasing its shared mesh data through
    // ReleaseSharedMeshData after the batch keeps that order).
    void DynamicBatchMesh(const Matrix4x4f& world, const void* vertices, UInt32 firstVertex, UInt32 vertexCount,
                          const UInt16* indices, UInt32 indexCount, UInt64 channelLayout,
                          UInt64 sourceLayout) override;
    void EndDynamicBatch(UInt32 transformType) override;
    void DrawBatchedItems(const GfxBatchedItems* batch) override;
    void CountSetPassCall(const void* passArguments) override;
    void ReleaseSharedMeshData(GfxSharedMeshData* data) override;
    void ReleaseSharedTextureData(GfxSharedTextureData* data) override;
    void ReleaseAsyncCommandArg(GfxDeviceAsyncCommandArg* arg) override;
    void ResetDrawBuffers(UInt32 value) override;
    void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawProceduralIndirect(GfxPrimitiveType topology, UInt32 argsBufferID, UInt32 argsOffset) override;
    void DrawProceduralIndexed(GfxPrimitiveType topology, GfxBuffer* indices, int indexCount, int instanceCount,
                               UInt32 startIndex) override;
    void DrawProceduralIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indices, UInt32 argsBufferID,
                                       UInt32 argsOffset) override;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, UInt16 width, UInt16 height, int samples,
                                                 int depth, TextureDimension dimension, int format,
                                                 UInt32 flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, UInt16 width, UInt16 height, int samples,
                                                 int depth, TextureDimension dimension, int format,
                                                 UInt32 flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    TextureID CreateTextureID() override;
    void ReleaseTextureID(TextureID texture) override;
    bool PresentsAfterDraw() override;
    void SubmitFrame() override;
    void BeginFrame() override;
    void EndFrame() override;
    void InvokeOnBothThreads(GfxBothThreadsCallback callback) override;
    void PresentFrame() override;
    void PresentFrameEx(int index) override;
    bool IsValidState() override;
    // A lost device is handed to the calling thread to recover; an open frame is ended first and
    // begun again when the device recovered.
    bool HandleInvalidState() override;
    // Threaded: the callbacks run with (client, 0) here and with (real device, 1) on the render thread.
    void RunEndOfFrameCallbacks() override;
    void FinishRendering() override;
    void SyncWithGPU() override;
    UInt32 InsertCPUFence() override;
    bool HasCPUFencePassed(UInt32 fence) override;
    void WaitOnCPUFence(UInt32 fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType primitive, UInt32 channelMask) override;
    void ImmediateEnd() override;
    void ResetFrameStats() override;
    void StartStatsTimer() override;
    GfxStatsTimerResult StopStatsTimer() override;
    void SaveFrameStats() override;
    void RestoreFrameStats() override;
    void StatsHook() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void GetGlobalDepthBias(float& bias, float& slopeBias) override;
    // Read-back records are client proxies: the status is answered from what the worker last
    // completed, without waiting, unless a wait is asked for.
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest* request) override;
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override;
    void BeginRenderPassImpl(const RenderPassSetup& setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl() override;
    // ---- skinning, GPU fences, constant-buffer uploads and shared property sheets
    // Pose buffers are made by the real device on the calling thread; everything else that names
    // them runs where the real device runs. Calls that hand over a pose reference, create or
    // delete a pose buffer make a recording unreplayable.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    GPUSkinPoseBuffer* CreateAndInitializeGPUSkinPoseBuffer() override;
    void InitializeGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, SkinPoseData* pose) override;
    void SkinOnGPUTransformFeedback(GfxBuffer* destination, int bonesPerVertex, const SkinSourceBuffers& source,
                                    GPUSkinPoseBuffer* poseBuffer, int vertexCount, UInt32 flags) override;
    void UpdateSkinBoneBuffer(GfxBuffer* bones, SkinPoseData* pose) override;
    // The fence travels with a reference of its own, given back once the render thread used it.
    void InsertGPUFence(GPUFence* fence, int stage) override;
    void WaitOnGPUFence(GPUFence* fence, int stage) override;
    void SetActiveComputeQueue(int queue) override;
    // The blocks are always the client's own, freed after the upload by the thread that makes it.
    void AllocateConstantBufferUploads(void** out, const size_t* sizes, int count) override;
    void UpdateConstantBuffers(JobFence& fence, void* const* blocks, const UInt64* keys, const size_t* sizes,
                               int count) override;
    // The sheet travels by address with a reference of its own; an empty sheet is not sent.
    void SetShaderPropertiesShared(const ShaderPropertySheet* sheet) override;
    UInt32 CreateComputeBufferID() override;
    void FreeComputeBufferID(UInt32 id) override;
    // The base copy plus the other device's sRGB-write value, kept here without a command: the
    // state is copied onto this client, not onto the real device.
    void CopyStateFrom(GfxDevice& other) override;
    // ---- textures, read-backs, plug-in calls and the upload queue
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, void* native, TextureDimension dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    // The answering calls wait for the render thread; while recording they run on the real device
    // at once (the recording then cannot be replayed), as their answer is needed now.
    SparseTextureTileSize CreateSparseTexture(TextureID texture, int width, int height, int format,
                                              int mipCount) override;
    bool ReadbackImageRGBA32(int x0, int y0, int x1, int y1, UInt8* rgba) override;
    bool ReadbackImage(ImageReference* image, int x, int y, int width, int height, int destX, int destY) override;
    void GetBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) override;
    // The parameter block (48 bytes) travels copied; without one the call runs on the real device
    // under thread ownership.
    void IssuePluginCustomTextureUpdate(PluginEventAndDataFunc callback, const void* parameters) override;
    // The data travels by address: the caller keeps it alive until the callback ran.
    void InvokeOnRenderThread(PluginEventAndDataFunc callback, int eventId, void* data) override;
    void NotifyVRDevice(UInt32 eventType, UInt64 data) override;
    // By address: the record must stay valid (and unchanged) until the render thread has used it.
    void SetFrameScaleInfo(const GfxFrameScaleInfo* info) override;
    // The settings travel copied; without them the call runs on the real device under thread
    // ownership.
    void ProcessAsyncUploads(int timeSliceMs, const GfxAsyncUploadSettings* settings) override;
    void WaitForAsyncUpload(const AsyncUploadCommandHandle& command, const GfxAsyncUploadSettings* settings) override;
    // ---- straight to the real device on the calling thread (made for callers off the render thread)
    GfxBuffer* CreateDynamicVBOChunkBuffer(DynamicVBOScratch** scratchOut, UInt64 size, UInt32 target,
                                           UInt32 usage) override;
    void* BeginDynamicVBOScratchWrite(DynamicVBOScratch* scratch, size_t offset, size_t size) override;
    void* BeginDynamicVBOWrite(GfxBuffer* buffer) override;
    bool IsRenderTargetSizeSupported(int width, int height) override;
    int GetDefaultColorFormat(int unused) override;
    int GetDefaultHDRColorFormat(int unused) override;
    bool IsSupportedFrameFeature() override;
    int GetGfxJobsSyncPoint() override;
    // Whether targets are bound (as set through this client) on a device that has them.
    bool HasRandomWriteTargets() override;
    // The real device's value, taken at creation and at every BeginFrame.
    UInt32 GetCacheGeneration() override;
    // Null for no buffer, without taking the device.
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;

protected:
    friend class ThreadedDynamicVBO; // forwards to the real device's buffer while not serialising
    bool BeginDirectCall() override;
    void EndDirectCall(bool acquired) override;
    GfxDevice& RealDevice() override { return *m_RealDevice; }

private:
    // Publishes what was written and waits until the worker has executed it.
    void SubmitAndWait();
    void SubmitMainAndWait();
    // The recorded calls can no longer be replayed faithfully.
    void MarkRecordingNotCacheable(const char* reason);
    // A random-write target bound through the client at index (indexes the devices accept only).
    static const int kMaxRandomWriteTargets = 8;
    void NoteRandomWriteTarget(int index);
    // Whether a call whose caller waits for the answer must be made on the real device now: when
    // not serialising, and while recording.
    bool AnswersOnCallingThread();
    void WaitForPresent();
    // Whole-buffer data (InitializeBuffer, SetBufferData): refuses what the stream cannot frame and
    // marks a recording that would replay data sent by reference; then writes the data (if any)
    // and publishes.
    bool CanStreamWholeBuffer(const GfxBuffer* buffer, bool hasData, UInt32 flags, const char* operation);
    void WriteWholeBuffer(const GfxBuffer* buffer, const void* data, UInt32 flags);
    // Texture uploads the stream can carry (with data, within a block's size); marks a recording
    // that would replay data sent by reference. The others run under thread ownership.
    bool CanStreamUpload(const UInt8* data, UInt64 bytes, UInt32 uploadFlags);
    void WriteUpload(GfxCommand command, const void* payload, UInt32 payloadSize, UInt32 alignment,
                     const UInt8* data, UInt64 bytes, UInt32 uploadFlags);
    // One texture copy command: the record's first bytes, zero-filled up to the command's size.
    void WriteTextureCopy(GfxCommand command, const GfxTextureCopyPayload& copy, UInt32 bytes);
    // One surface command with its record (one surface, or two).
    void WriteSurfaceCommand(GfxCommand command, const GfxSurfaceHintPayload& payload);
    void WriteSurfacePairCommand(GfxCommand command, const GfxSurfacePairPayload& payload);
    // The platform creation and aliasing of a surface (a description snapshot travels with it).
    bool WriteSurfaceCreation(GfxCommand command, RenderSurfaceBase* surface, UInt32 value);
    bool CreateSurfacePlatform(RenderSurfaceBase* surface, int format, bool colour);
    // The operations written only while a render thread runs them: false (the caller calls the
    // real device) without one, or while this thread holds the device, so that the call keeps its
    // place among the direct calls around it.
    bool WritesThreadedCommand() const { return m_Threaded && m_Serialize; }
    // A command that carries one client surface record.
    void WriteSurfaceRecordCommand(GfxCommand command, const RenderSurfaceBase* surface);
    // Points the back-buffer records at the real device's back buffer (direct path).
    void TakeRealBackBuffer();
    // While the statistics timer is open, Clear, draws and target changes mark bound surfaces.
    bool TracksSurfaceStates() { return GetFrameStats().timing; }
    void SetBoundLoadStates(bool colour, bool depth, UInt32 state);
    // A command that carries one record whose reference the caller hands over.
    void WriteReleaseCommand(GfxCommand command, const void* record, const char* operation);
    // The stage flags of the context calls go to: the recording's while one is open.
    bool* CurrentStageHasProgram();

    GfxDevice* m_RealDevice = nullptr;
    std::unique_ptr<GfxDeviceWorker> m_Worker;
    std::unique_ptr<ThreadedStreamBuffer> m_MainStream;
    ThreadedStreamBuffer* m_CurrentStream = nullptr;
    std::unique_ptr<GfxDeviceClientCaches> m_Caches;
    std::unique_ptr<ClientRecordingContext> m_Recording;
    int m_RecordingDepth = 0;
    uintptr_t m_WriterThread = 0; // the thread that writes the stream (the creating thread)
    bool m_Threaded = false;
    bool m_Serialize = false;
    RectInt m_Viewport;
    RectInt m_ScissorRect;
    int m_ScissorEnabled = -1; // -1 until the first scissor call
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    int m_ThreadOwnershipCount = 0;
    UInt32 m_LastCpuFence = 0;
    int m_PresentCount = 0;
    bool m_PresentPending = false;
    bool m_RandomWriteTargetsBound = false;
    UInt32 m_CacheGeneration = 0;
    bool m_StageHasProgram[6] = {}; // outside recordings, indexed by ShaderType
    RenderSurfaceHandle m_ActiveColor[8] = {}; // client records, as last bound through the client
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 1;
    ClientDeviceRenderSurface* m_BackBufferRecords[2] = {nullptr, nullptr}; // colour, depth
    dynamic_array<UInt8> m_ParameterScratch{kMemGfxDevice};
};

// CPU fences are u32 sequence numbers that skip 0; a fence has passed once the completed counter
// has reached it, compared by signed difference so the test holds across wrap-around.
inline UInt32 NextCPUFence(UInt32 fence)
{
    return fence + 1 != 0 ? fence + 1 : 1;
}
inline bool HasCPUFencePassedCounter(UInt32 fence, UInt32 completed)
{
    return SInt32(fence - completed) < 1;
}

// The thread that issues real device commands (the render thread, or the thread that took the
// device); the client calls the real device directly when asked on that thread.
void SetGfxRenderThread(uintptr_t thread);
bool IsRealGfxDeviceThread();
