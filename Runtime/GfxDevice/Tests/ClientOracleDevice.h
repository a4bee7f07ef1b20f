// Test support for the device client: a device whose log can be compared between a direct run,
// a run through the client without a thread and a run through the client with its render thread.
// Unlike the plain recording device it is safe to call from two threads (the client calls a few
// operations on the real device from its own thread), and data handed in by pointer is logged by
// content, because through the stream it arrives at a different address.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/AsyncTextureRequests.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/Tests/TestDeviceStates.h"

class ClientOracleSlots : public GfxThreadableDevice
{
public:
#define KOVRA_ORACLE_RETURN_BASE(returnType, name, arguments) return GfxDevice::name arguments;
#define KOVRA_ORACLE_RETURN_PURE(returnType, name, arguments) return OracleNeutral<returnType>();
#define KOVRA_GFX_SLOT(slot, kind, returnType, name, parameters, arguments)                                  \
    returnType name parameters override                                                                      \
    {                                                                                                         \
        Log(#name, OracleArguments arguments);                                                                \
        KOVRA_ORACLE_RETURN_##kind(returnType, name, arguments)                                              \
    }
#include "Runtime/GfxDevice/GfxDeviceSlots.def"
#undef KOVRA_GFX_SLOT
#undef KOVRA_ORACLE_RETURN_PURE
#undef KOVRA_ORACLE_RETURN_BASE

    // Reads of state are not logged: through the client they are answered from its own copy.
    static constexpr bool kLogsStateReads = false;

    // The log without the thread hand-over records, which only a threaded client produces.
    std::vector<std::string> WorkLog() const;
    // Every record, hand-over records included.
    std::vector<std::string> FullLog() const;
    size_t CountNamed(const char* name) const;
    // Surfaces handed to this device that were a client's records, or linked to one: a real device
    // must only ever see the surfaces it made (each is also marked in its log record).
    int ClientRecordsSeen() const { return m_ClientRecordsSeen.load(); }

protected:
    template <class T>
    static T OracleNeutral()
    {
        if constexpr (!std::is_void_v<T>)
            return T{};
    }
    void Log(const char* name, const std::string& arguments);
    // Appends text to the newest record of the calling operation (the newest of the calling thread).
    void AppendToLast(const std::string& text);
    std::string OracleArguments() { return std::string(); }
    template <class... Rest>
    std::string OracleArguments(const Rest&... rest)
    {
        std::string text;
        (AppendOne(text, rest), ...);
        return text;
    }
    std::string Hex(const void* data, size_t size) const;
    int Ordinal(const void* pointer);

private:
    void AppendOne(std::string& text, bool value) { text += value ? "true," : "false,"; }
    void AppendOne(std::string& text, int value) { text += std::to_string(value) + ","; }
    void AppendOne(std::string& text, UInt32 value) { text += std::to_string(value) + ","; }
    void AppendOne(std::string& text, UInt64 value) { text += std::to_string(value) + ","; }
    void AppendOne(std::string& text, UInt16 value) { text += std::to_string(value) + ","; }
    void AppendOne(std::string& text, float value);
    void AppendOne(std::string& text, ShaderType value) { AppendOne(text, static_cast<int>(value)); }
    void AppendOne(std::string& text, GfxPrimitiveType value) { AppendOne(text, static_cast<int>(value)); }
    void AppendOne(std::string& text, TextureDimension value) { AppendOne(text, static_cast<int>(value)); }
    void AppendOne(std::string& text, const Matrix4x4f& matrix) { text += Hex(&matrix, sizeof(matrix)) + ","; }
    void AppendOne(std::string& text, const RectInt& rect) { text += Hex(&rect, sizeof(rect)) + ","; }
    void AppendOne(std::string& text, const char* value) { text += value != nullptr ? value : "null"; }
    template <class T>
    void AppendOne(std::string& text, T* pointer)
    {
        // Device objects by ordinal; data by content, logged by the operations that know the size.
        using Pointee = std::remove_cv_t<T>;
        if constexpr (std::is_function_v<T> || std::is_arithmetic_v<Pointee> || std::is_void_v<Pointee> ||
                      std::is_same_v<Pointee, RectInt> || std::is_same_v<Pointee, GfxTextureBinding> ||
                      std::is_same_v<Pointee, GfxSamplerBinding> || std::is_same_v<Pointee, VertexStream> ||
                      std::is_same_v<Pointee, DrawBuffersRange> || std::is_pointer_v<Pointee>)
            text += pointer != nullptr ? "data," : "null,";
        else
            text += "#" + std::to_string(Ordinal(pointer)) + ",";
        if constexpr (std::is_same_v<Pointee, RenderSurfaceBase>)
            CheckRealSurface(text, pointer);
    }

protected:
    void CheckRealSurface(std::string& text, const RenderSurfaceBase* surface)
    {
        if (surface == nullptr)
            return;
        if (surface->isClientProxy || (surface->resolveSurface != nullptr && surface->resolveSurface->isClientProxy))
        {
            ++m_ClientRecordsSeen;
            text += "CLIENT-RECORD,";
        }
    }

private:
    // By ordinal, with the description up to its link (the link's address differs from run to run).
    void AppendOne(std::string& text, const RenderSurfaceBase& surface)
    {
        text += "#" + std::to_string(Ordinal(&surface)) + " " +
                Hex(&surface, offsetof(RenderSurfaceBase, resolveSurface)) + ",";
        CheckRealSurface(text, &surface);
    }
    template <class T>
    void AppendOne(std::string& text, const T& record)
        requires std::is_trivially_copyable_v<T> && std::is_class_v<T>
    {
        text += Hex(&record, sizeof(T)) + ",";
    }
    void AppendOne(std::string& text, const JobFence&) { text += "fence,"; }
    // Sampler settings travel by value through the stream: logged by content.
    void AppendOne(std::string& text, const GfxSamplerSettings* settings)
    {
        text += settings != nullptr ? Hex(settings, sizeof(*settings)) + "," : "null,";
    }
    // Surfaces by ordinal, the rest of the record by content.
    void AppendOne(std::string& text, const RenderTargetSetup& setup)
    {
        for (RenderSurfaceHandle surface : setup.colour)
            text += "#" + std::to_string(Ordinal(surface)) + " ";
        text += "#" + std::to_string(Ordinal(setup.depth)) + " ";
        text += Hex(&setup.colourCount, offsetof(RenderTargetSetup, depthStoreAction) + 1 -
                                            offsetof(RenderTargetSetup, colourCount)) +
                ",";
        for (RenderSurfaceHandle surface : setup.colour)
            CheckRealSurface(text, surface);
        CheckRealSurface(text, setup.depth);
    }
    void AppendOne(std::string& text, const RenderPassSetup& setup)
    {
        text += "pass";
        for (const RenderPassAttachment& attachment : setup.attachments)
        {
            text += " #" + std::to_string(Ordinal(attachment.surface));
            CheckRealSurface(text, attachment.surface);
        }
        text += ",";
    }
    void AppendOne(std::string& text, const GfxDevice&) { text += "device,"; }

    mutable std::mutex m_Lock;
    std::vector<std::string> m_Log;
    std::unordered_map<std::thread::id, size_t> m_LastByThread;
    std::unordered_map<const void*, int> m_Ordinals;
    std::atomic<int> m_ClientRecordsSeen{0};
};

class ClientOracleDevice : public TestDeviceStates<ClientOracleSlots>
{
public:
    ClientOracleDevice();
    ~ClientOracleDevice() override;

    void Clear(UInt32 clearFlags, const float* colour, float depth, int stencil) override;
    void SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings) override;
    void SetTextureSamplerBindings(ShaderType stage, int count, const GfxSamplerBinding* bindings) override;
    void SetStereoScissorRects(const RectInt* rects) override;
    void UpdateConstantBuffer(UInt64 bufferKey, const void* data, size_t size) override;
    void SetConstantBuffers(const UInt64* keys, const int* bindPoints, int count, ShaderType stage) override;
    void DrawBuffers(GfxBuffer* indexBuffer, UInt32 indexStride, const VertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override;
    // Each property's kind, name, element count and value bytes.
    void SetShaderProperties(const ShaderPropertySheet* sheet) override;
    // Each range's offset, size and bytes.
    void UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int count, UInt64 windowStart,
                            UInt64 windowEnd, UInt32 flags) override;
    // Programs and parameter sets by ordinal, each stage's parameter buffer by content.
    void SetShadersThreadable(const GfxShaderStageSet& stages, const UInt8* const* values,
                              const UInt32* sizes) override;

    // Texture uploads with their image bytes.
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

    // Surface texture IDs are given on the caller's thread to the client's record itself (so that
    // the description it sends carries the ID): the one call that may see a client record.
    void AllocateSurfaceTextureID(RenderSurfaceBase* surface) override;
    // The plug-in's parameter block by content, its surface by ordinal.
    void IssuePluginCustomBlit(PluginEventAndDataFunc callback, const void* parameters) override;
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format) override;
    // Platform creation fails for this format (the surface gets the creation-failed flag).
    static constexpr int kFailingSurfaceFormat = 13;
    // The targets last set, as the device received them.
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    RenderTargetSetup LastTargets();
    // Display 1 has back-buffer records of its own; resetting the context state with reapplyAll
    // goes back to display 0's.
    int SetDisplayTarget(int displayIndex) override;
    void ResetContextState(bool reapplyAll) override;
    // A sparse tile with its bytes.
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const UInt8* data, int dataSize,
                                 int extra) override;
    // The bytes, also stored into the buffer's contents when they fit.
    void UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    // Each list by content, constant buffers by ordinal; a null record as an empty one.
    void UpdateComputeResources(const ComputeResourceBindings* bindings) override;

    // Geometry: chunk references and batch records by content (the stream carries copies), the
    // streams' buffers by ordinal, a batch mesh with the vertex and index bytes it points at.
    void DrawBuffersWithFence(DynamicVBOChunkRef* vertices, UInt32 vertexStride, DynamicVBOChunkRef* indices,
                              UInt32 indexStride, GeometryJobFence fence, const DrawBuffersRange* ranges,
                              int rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount,
                             VertexDeclaration* declaration, GfxPrimitiveType topology, UInt32 argsBufferID,
                             UInt32 argsOffset) override;
    void DynamicBatchMesh(const Matrix4x4f& world, const void* vertices, UInt32 firstVertex, UInt32 vertexCount,
                          const UInt16* indices, UInt32 indexCount, UInt64 channelLayout,
                          UInt64 sourceLayout) override;
    void DrawBatchedItems(const GfxBatchedItems* batch) override;
    // Job scheduling by its counts: requests and items are the caller's (their effects are logged).
    void ScheduleGeometryJobs(GeometryJobFunc* function, const GeometryJobRequest* requests, int count) override;
    int ScheduleDynamicVBOGeometryJob(GeometryJobFence fence, DynamicVBOItemFunc* itemFn,
                                      DynamicVBOCombineFunc* combineFn, DynamicVBOBeforeFunc* beforeFn,
                                      DynamicVBOJobItem* items, int itemCount, DynamicVBOChunkRef* vertices,
                                      DynamicVBOChunkRef* indices) override;
    // The pass arguments stay with the caller: only the count matters.
    void CountSetPassCall(const void* passArguments) override;

    bool PresentsAfterDraw() override;
    size_t GetRenderSurfaceRecordSize(bool colour) override;
    // Read-backs are pending (status 1) after a request and done (0) after a waiting update or
    // the third poll.
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest* request) override;
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override;
    // A distinct program object per call; the thread each was made on is kept.
    GpuProgram* CreateGpuProgram(int programType, const char* source, void* output) override;
    std::thread::id ProgramThread(const GpuProgram* program);
    void BeginFrame() override;
    void EndFrame() override;
    // A lost device: invalid until HandleInvalidState answers recovered (any thread may ask).
    bool IsValidState() override;
    bool HandleInvalidState() override;
    std::atomic<bool> valid{true};
    std::atomic<bool> recovers{true};

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    // The whole buffer's bytes as stored (none without data).
    void InitializeBuffer(GfxBuffer* buffer, const void* initialData, UInt32 flags) override;
    void SetBufferData(GfxBuffer* buffer, const void* data, UInt32 flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    // The buffer's contents as the device holds them.
    std::vector<UInt8> BufferContents(const GfxBuffer* buffer);
    // A distinct program per call (kept to the end, so no later one takes its address and its
    // ordinal), logged with its code by content.
    ComputeProgramHandle CreateComputeProgram(const UInt8* code, size_t size) override;
    // Constant buffers the same way; the arrays are logged entry by entry, buffers by ordinal.
    void CreateComputeConstantBuffers(UInt32 count, const UInt32* sizes, ComputeBufferHandle* buffersOut) override;
    void DestroyComputeConstantBuffers(UInt32 count, ComputeBufferHandle* buffers) override;
    void UpdateComputeConstantBuffers(UInt32 count, ComputeBufferHandle* buffers, UInt32 dirtyMask, const UInt8* data,
                                      const UInt32* sizes, const UInt32* offsets, const int* bindPoints) override;
    // A distinct pose buffer per call (kept to the end), logged with its ordinal.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;

    // Read-backs answer from their arguments: the rectangle's pixels are a pattern of the
    // coordinates; a read-back succeeds for a non-empty rectangle (RGBA32) or a non-negative
    // destination (image). The thread of the last read-back is kept.
    bool ReadbackImageRGBA32(int x0, int y0, int x1, int y1, UInt8* rgba) override;
    bool ReadbackImage(ImageReference* image, int x, int y, int width, int height, int destX, int destY) override;
    std::thread::id lastReadbackThread;
    // The tile size is {format + 1, mipCount + 2}.
    SparseTextureTileSize CreateSparseTexture(TextureID texture, int width, int height, int format,
                                              int mipCount) override;
    // The bytes between offset and the buffer's end (at most size) from the buffer's contents.
    void GetBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) override;
    // The native object by its address (it travels unchanged).
    void RegisterNativeTexture(TextureID texture, void* native, TextureDimension dimension) override;
    // Records by content.
    void IssuePluginCustomTextureUpdate(PluginEventAndDataFunc callback, const void* parameters) override;
    void SetFrameScaleInfo(const GfxFrameScaleInfo* info) override;
    void ProcessAsyncUploads(int timeSliceMs, const GfxAsyncUploadSettings* settings) override;
    void WaitForAsyncUpload(const AsyncUploadCommandHandle& command, const GfxAsyncUploadSettings* settings) override;
    // The device's cache generation, as the test sets it.
    UInt32 GetCacheGeneration() override;
    std::atomic<UInt32> cacheGeneration{0};
    // A buffer's native object is the buffer itself.
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;

private:
    std::string SurfaceDescription(const RenderSurfaceBase* surface);
    std::unique_ptr<UInt8[]> m_BackBufferMemory[4]; // colour and depth of displays 0 and 1
    RenderSurfaceHandle m_BackBuffers[4] = {};
    RenderTargetSetup m_LastTargets;
    void StoreWholeBuffer(GfxBuffer* buffer, const void* data);
    void AppendUploadData(const UInt8* data, SInt64 bytes);

    std::mutex m_BufferLock;
    std::vector<std::unique_ptr<char>> m_Programs;
    std::unordered_map<const GfxAsyncReadbackData*, int> m_ReadbackPolls;
    std::unordered_map<const GpuProgram*, std::thread::id> m_ProgramThreads;
    std::unordered_map<const GfxBuffer*, std::vector<UInt8>> m_Buffers;
    std::vector<std::unique_ptr<UInt64>> m_ComputePrograms;
    std::vector<std::unique_ptr<UInt64>> m_PoseBuffers;
};

// The three ways a script reaches the oracle device.
enum ClientOracleMode
{
    kClientOracleDirect,
    kClientOraclePassThrough, // through the client without a render thread
    kClientOracleThreaded,    // through the client and its render thread
};

// One oracle device behind one of the three ways of calling it.
struct ClientOracleRig
{
    ClientOracleRig(ClientOracleMode mode, UInt32 ringSize)
    {
        device = new ClientOracleDevice();
        if (mode == kClientOracleDirect)
            owned.reset(device);
        else
            client = std::make_unique<GfxDeviceClient>(device, mode == kClientOracleThreaded, ringSize);
    }
    GfxDevice& Api() { return client ? static_cast<GfxDevice&>(*client) : *device; }

    ClientOracleDevice* device = nullptr;
    std::unique_ptr<ClientOracleDevice> owned;
    std::unique_ptr<GfxDeviceClient> client;
};

// Values at byte offsets of a stream's bytes, for checks of the encodings.
struct ClientStreamBytes
{
    const char* bytes;
    UInt32 Word(UInt32 offset) const { return Value<UInt32>(offset); }
    UInt64 Wide(UInt32 offset) const { return Value<UInt64>(offset); }
    const void* Pointer(UInt32 offset) const { return Value<const void*>(offset); }
    template <class T>
    T Value(UInt32 offset) const
    {
        T value;
        std::memcpy(static_cast<void*>(&value), bytes + offset, sizeof(T));
        return value;
    }
};

// The number of records that start with prefix.
size_t ClientOracleCount(const std::vector<std::string>& log, const char* prefix);
// The records between the markers scripts put around the calls under test: SetWireframe(true)
// and the SetWireframe(false) after it. False when the markers are missing or out of order.
bool ClientOracleBetweenMarkers(const std::vector<std::string>& log, std::vector<std::string>& between);

// Closes the client's open recording and, when a list was kept, calls it twice and drops it: the
// recorded calls then ran three times in all. False when no list was kept.
bool ClientOracleEndRecordingAndCallTwice(GfxDeviceClient& client);

// Runs a script on a fresh oracle device in one of the three ways (a ring of ringSize bytes); after
// the last command has reached the device, read(device) gives the result.
template <class Script, class Read>
auto RunOnClientOracle(int mode, UInt32 ringSize, Script&& script, Read&& read)
{
    ClientOracleRig rig(static_cast<ClientOracleMode>(mode), ringSize);
    script(rig.Api());
    rig.Api().SyncWithGPU();
    return read(*rig.device);
}
