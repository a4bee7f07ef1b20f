#include "Runtime/GfxDevice/GfxDevice.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/RenderingServices.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/GfxDevice/TextureIDPool.h"
#include "Runtime/GfxDevice/SinglePassStereo.h"

namespace
{
GfxDevice* s_GfxDevice = nullptr;
GfxDevice* s_RealGfxDevice = nullptr;

// Products are accumulated column by column of the left matrix with fused multiply-adds, so the
// main-thread copy and the render-thread copy of the matrices come out bit-identical.
Matrix4x4f GfxMultiplyMatrices(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            float sum = a.m_Data[row] * b.m_Data[4 * column];
            for (int j = 1; j < 4; ++j)
                sum = std::fma(a.m_Data[4 * j + row], b.m_Data[4 * column + j], sum);
            out.m_Data[4 * column + row] = sum;
        }
    }
    return out;
}

void GfxNegateRow(Matrix4x4f& m, int row)
{
    for (int column = 0; column < 4; ++column)
        m.m_Data[4 * column + row] = -m.m_Data[4 * column + row];
}
} // namespace

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps s_Caps;
    return s_Caps;
}

GfxDevice::GfxDevice()
{
    m_BufferListHead.listPrev = &m_BufferListHead;
    m_BufferListHead.listNext = &m_BufferListHead;
    InitStatsLimits(m_FrameStats);
    InitStatsLimits(m_SavedFrameStats);
    m_Immediate = new ImmediateModeState(*this);
    for (VertexDeclarationMRU& cache : m_VertexDeclarationCaches)
        ResetVertexDeclarationMRU(cache);
    // Attached while only the base operations exist: a platform device attaches again with its
    // own implementation once it is constructed.
    m_Stereo = new SinglePassStereoSupport();
    m_Stereo->Attach(nullptr, *this);
}

GfxDevice::~GfxDevice()
{
    delete m_Stereo;
    m_Stereo = nullptr;
    delete m_Immediate;
    m_Immediate = nullptr;
    delete m_DynamicVBO.exchange(nullptr, std::memory_order_acq_rel);
    // The derived device is gone: its chunk buffers can no longer be deleted through it, only
    // forgotten (platform devices release them first, in ReleaseDeviceResources).
    ForgetThreadGeometryChunks(*this);
    for (TextureID id : m_TrackedTextureIDs)
        ::ReleaseTextureID(id);
    m_TrackedTextureIDs.clear();
    // Buffers still listed belong to their owners; detach them so none points at a dead sentinel.
    while (m_BufferListHead.listNext != &m_BufferListHead)
        UnlinkBuffer(m_BufferListHead.listNext);
}

void GfxDevice::InvalidateState()
{
    m_State.reverseCulling = false;
    m_State.forcedCullMode = kCullUnknown;
    m_State.stateDirty = true;
    if (m_Immediate != nullptr)
        m_Immediate->ResetAttributes();
}

void GfxDevice::BeforePluginEvent()
{
    InvalidateState();
}

void GfxDevice::AfterPluginEvent()
{
    InvalidateState();
}

int GfxDevice::GetGpuType()
{
    return 0;
}

void GfxDevice::SetActiveTier(int tier)
{
    GetGraphicsCaps().activeTier = tier;
}

void GfxDevice::SetDeviceHint(int value)
{
    m_DeviceHint = value;
}

void GfxDevice::SetFlipProjectionY(bool flip)
{
    if (flip == m_State.flipProjectionY)
        return;
    m_State.flipProjectionY = flip;
    m_State.stateDirty = true;
    m_Builtins.projectionSign = flip ? -1.0f : 1.0f;
    GfxNegateRow(m_Builtins.deviceProjectionMatrix, 1);
    m_BuiltinMatricesChanged |= kGfxBuiltinProjectionChanged;
    m_Builtins.transformChanged = true;
    m_Builtins.viewProjectionMatrix = GfxMultiplyMatrices(m_Builtins.deviceProjectionMatrix, m_Builtins.viewMatrix);
}

void GfxDevice::BlendBarrier() {}

int GfxDevice::GetParallelJobCount(int)
{
    return 1;
}

int GfxDevice::GetMinItemsPerJob()
{
    return 128;
}

void GfxDevice::SetDefaultStencilRef(int stencilRef)
{
    m_DefaultStencilRef = stencilRef;
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, UInt32 transformType)
{
    SetWorldMatrix(matrix);
    SetNegativeScaleWinding((transformType & 4) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_WorldViewStale = true;
}

void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_WorldViewStale = true;
    m_Builtins.transformChanged = true;
    m_Builtins.viewMatrix = matrix;
    if (!InvertAffineMatrix(matrix, &m_Builtins.inverseViewMatrix))
        m_Builtins.inverseViewMatrix.SetIdentity(); // a singular view has no inverse to offer
    m_WorldMatrix.SetIdentity();
    m_Builtins.viewProjectionMatrix = GfxMultiplyMatrices(m_Builtins.deviceProjectionMatrix, m_Builtins.viewMatrix);
    m_BuiltinMatricesChanged |= kGfxBuiltinViewChanged;
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Builtins.transformChanged = true;
    m_Builtins.deviceProjectionMatrix = matrix;
    // The real device decides the clip-space convention: with threaded rendering this device is
    // the client, whose own conventions would be the wrong ones.
    GfxDevice& real = IsRealGfxDevice() ? GetRealGfxDevice() : *this;
    real.AdjustProjectionMatrixForDevice(m_Builtins.deviceProjectionMatrix, GetGraphicsCaps().keepsClipDepthRange,
                                         m_State.flipProjectionY);
    m_ProjectionMatrix = matrix;
    m_BuiltinMatricesChanged |= kGfxBuiltinProjectionChanged;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    m_Builtins.transformChanged = true;
    m_Builtins.viewProjectionMatrix = GfxMultiplyMatrices(m_Builtins.deviceProjectionMatrix, m_Builtins.viewMatrix);
}

// The platform device binds stereo constant buffers; the base has none.
void GfxDevice::SetStereoConstantBufferBinding(UInt32, UInt32, UInt32, int) {}

void GfxDevice::SetStereoActiveEyeMask(UInt32 mask)
{
    m_State.stereoEyeMask = static_cast<SInt32>(mask);
    m_State.stateDirty = true;
}


const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    if (m_WorldViewStale)
    {
        m_WorldViewMatrix = GfxMultiplyMatrices(m_Builtins.viewMatrix, m_WorldMatrix);
        m_WorldViewStale = false;
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix()
{
    return m_WorldMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix()
{
    return m_Builtins.viewMatrix;
}

const Matrix4x4f& GfxDevice::GetProjectionMatrix()
{
    return m_ProjectionMatrix;
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix()
{
    return m_Builtins.deviceProjectionMatrix;
}

void GfxDevice::AdjustProjectionMatrixForDevice(Matrix4x4f& matrix, bool keepDepthRange, bool flipY)
{
    const bool reversedZ = GetGraphicsCaps().usesReversedZ;
    if (keepDepthRange)
    {
        if (reversedZ)
            GfxNegateRow(matrix, 2);
        return;
    }
    if (flipY)
        GfxNegateRow(matrix, 1);
    // Clip depth [-1, 1] -> [0, 1] ([1, 0] reversed): z' = c z + w / 2.
    const float c = reversedZ ? -0.5f : 0.5f;
    for (int column = 0; column < 4; ++column)
        matrix.m_Data[4 * column + 2] = c * matrix.m_Data[4 * column + 2] + 0.5f * matrix.m_Data[4 * column + 3];
}

RectInt GfxDevice::GetStereoEyeViewport()
{
    return GetViewport();
}

void GfxDevice::SetTextureSamplerBindings(ShaderType, int, const GfxSamplerBinding*) {}

void GfxDevice::SetShaderPropertiesShared(const ShaderPropertySheet* sheet)
{
    SetShaderProperties(sheet);
}

void GfxDevice::DestroyGpuProgramObject(GfxDeletable* object)
{
    delete object;
}

void GfxDevice::UpdateConstantBuffer(UInt64, const void*, size_t) {}

void GfxDevice::SetConstantBuffers(const UInt64*, const int*, int, ShaderType) {}

void GfxDevice::AllocateConstantBufferUploads(void** out, const size_t* sizes, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = AllocateMemory(sizes[i], 16, kMemTempAlloc);
}

void GfxDevice::UpdateConstantBuffers(JobFence& fence, void* const* blocks, const UInt64* keys, const size_t* sizes,
                                      int count)
{
    if (fence.IsSet())
        WaitForFence(fence);
    for (int i = 0; i < count; ++i)
    {
        UpdateConstantBuffer(keys[i], blocks[i], sizes[i]);
        FreeMemory(blocks[i], kMemTempAlloc);
    }
}

void GfxDevice::LinkBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr || m_BufferListHead.listNext == buffer)
        return;
    UnlinkBuffer(buffer);
    buffer->listPrev = &m_BufferListHead;
    buffer->listNext = m_BufferListHead.listNext;
    m_BufferListHead.listNext->listPrev = buffer;
    m_BufferListHead.listNext = buffer;
}

void GfxDevice::UnlinkBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr || !buffer->IsLinked())
        return;
    buffer->listPrev->listNext = buffer->listNext;
    buffer->listNext->listPrev = buffer->listPrev;
    buffer->listPrev = nullptr;
    buffer->listNext = nullptr;
}

GfxBuffer* GfxDevice::GetFirstBuffer() const
{
    return GetNextBuffer(&m_BufferListHead);
}

GfxBuffer* GfxDevice::GetNextBuffer(const GfxBuffer* buffer) const
{
    GfxBuffer* next = buffer->listNext;
    return next == &m_BufferListHead ? nullptr : next;
}

void GfxDevice::RegisterEndOfFrameCallback(GfxEndOfFrameCallback callback)
{
    if (callback != nullptr)
        m_EndOfFrameCallbacks.push_back(callback);
}

void GfxDevice::RunEndOfFrameCallbacks()
{
    for (int phase = 0; phase < 2; ++phase)
        for (GfxEndOfFrameCallback callback : m_EndOfFrameCallbacks)
            callback(*this, phase);
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_acquire);
    if (vbo != nullptr)
        return *vbo;
    static Mutex s_DynamicVBOCreateMutex;
    MutexLockGuard lock(s_DynamicVBOCreateMutex);
    vbo = m_DynamicVBO.load(std::memory_order_relaxed);
    if (vbo == nullptr)
    {
        vbo = new DynamicVBO(*this);
        m_DynamicVBO.store(vbo, std::memory_order_release);
    }
    return *vbo;
}

void GfxDevice::DrawBuffers(GfxBuffer*, UInt32, const VertexStream*, int, const DrawBuffersRange*, int,
                            VertexDeclaration*)
{
}

VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelsInfo&)
{
    return nullptr;
}

// The immediate calls reach no recorder once the device has released its resources.
void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->Vertex(x, y, z);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->Normal(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Immediate != nullptr)
        m_Immediate->Colour(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->TexCoordAll(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->TexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType primitive, UInt32 channelMask)
{
    if (m_Immediate != nullptr)
        m_Immediate->Begin(primitive, channelMask);
}

void GfxDevice::ImmediateEnd()
{
    if (m_Immediate != nullptr)
        m_Immediate->End();
}

void GfxDevice::ReserveSharedGeometry(int kind, UInt64 count, UInt64 stride)
{
    if (kind != kGeometryChunkVertex && kind != kGeometryChunkIndex)
    {
        LOG_ERROR("ReserveSharedGeometry: unknown geometry kind %d", kind);
        return;
    }
    ReserveGeometryChunk(*this, static_cast<GeometryChunkKind>(kind), count, stride);
}

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc* function, const GeometryJobRequest* requests, int count)
{
    ScheduleGeometryJobsOnTable(*this, function, requests, count);
}

void GfxDevice::WaitOnGeometryJobFence(GeometryJobFence& fence)
{
    WaitOnGeometryJobFenceOnTable(*this, fence);
}

void GfxDevice::CompleteAllGeometryJobs()
{
    CompleteAllGeometryJobsOnTable(*this);
}

void GfxDevice::ResetFrameStats()
{
    InitFrameStats(m_FrameStats);
}

void GfxDevice::StartStatsTimer()
{
    ::StartStatsTimer(m_FrameStats, GetTimeSinceStartup());
}

GfxStatsTimerResult GfxDevice::StopStatsTimer()
{
    return ::StopStatsTimer(m_FrameStats, GetTimeSinceStartup());
}

void GfxDevice::StatsHook() {}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_State.globalDepthBias = bias;
    m_State.globalSlopeDepthBias = slopeBias;
    m_State.stateDirty = true;
}

void GfxDevice::GetGlobalDepthBias(float& bias, float& slopeBias)
{
    bias = m_State.globalDepthBias;
    slopeBias = m_State.globalSlopeDepthBias;
}

void GfxDevice::SaveFrameStats()
{
    CopyDrawStats(m_SavedFrameStats, m_FrameStats);
    CopyClientStats(m_SavedFrameStats, m_FrameStats);
}

void GfxDevice::RestoreFrameStats()
{
    CopyDrawStats(m_FrameStats, m_SavedFrameStats);
    CopyClientStats(m_FrameStats, m_SavedFrameStats);
}

GfxAsyncReadbackData* GfxDevice::CreateAsyncReadbackData()
{
    return new GfxAsyncReadbackData();
}

void GfxDevice::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    delete data;
}

void GfxDevice::RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest*)
{
    if (data == nullptr)
        return;
    LOG_ERROR("This GfxDevice does not support asynchronous readback");
    data->status = kGfxAsyncReadbackError;
}

namespace
{
// Kind 0: colour-like bytes; kind 1: normal (0, 0, -1) then tangent (1, 0, 0, -1).
const UInt8 kDefaultStreamElement0[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
const float kDefaultStreamElement1[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};

template <class Index>
void GfxFillQuadIndices(Index* out, UInt32 quadCount)
{
    for (UInt32 q = 0; q < quadCount; ++q)
    {
        const Index v = static_cast<Index>(4 * q);
        Index* quad = out + 6 * q;
        quad[0] = v;
        quad[1] = static_cast<Index>(v + 1);
        quad[2] = static_cast<Index>(v + 2);
        quad[3] = v;
        quad[4] = static_cast<Index>(v + 2);
        quad[5] = static_cast<Index>(v + 3);
    }
}
} // namespace

GfxBuffer* GfxDevice::CreateFilledBuffer(const void* pattern, UInt32 patternSize, UInt32 count, UInt32 target,
                                         UInt32 stride, UInt32 internalUse)
{
    const size_t size = static_cast<size_t>(count) * patternSize;
    UInt8* block = static_cast<UInt8*>(AllocateMemory(size, 16, kMemTempAlloc));
    if (pattern != nullptr)
        for (UInt32 i = 0; i < count; ++i)
            std::memcpy(block + static_cast<size_t>(i) * patternSize, pattern, patternSize);
    if (pattern == nullptr)
    {
        // Quad indices: the pattern depends on the quad.
        if (stride == 4)
            GfxFillQuadIndices(reinterpret_cast<UInt32*>(block), count);
        else
            GfxFillQuadIndices(reinterpret_cast<UInt16*>(block), count);
    }
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.usage = 0;
    desc.internalUse = internalUse;
    desc.stride = target == kGfxBufferTargetIndex && stride == 4 ? 4 : 0;
    GfxBuffer* buffer = CreateBuffer(desc);
    if (buffer != nullptr)
        InitializeBuffer(buffer, block, 0);
    FreeMemory(block, kMemTempAlloc);
    return buffer;
}

GfxBuffer* GfxDevice::GetDefaultVertexBuffer(int kind, int vertexCount, UInt32& strideOut)
{
    const int slot = kind == 1 ? 1 : 0;
    const UInt32 stride = slot == 1 ? 28 : 16;
    if (GetGraphicsCaps().hasZeroStrideVertexAttributes)
    {
        strideOut = 0;
        return m_DefaultVertexBuffers[slot];
    }
    strideOut = stride;
    const UInt32 wanted = vertexCount > 1 ? static_cast<UInt32>(vertexCount) : 1u;
    if (m_DefaultVertexBuffers[slot] != nullptr && m_DefaultVertexBufferCounts[slot] >= wanted)
        return m_DefaultVertexBuffers[slot];
    if (m_DefaultVertexBuffers[slot] != nullptr)
        DeleteBuffer(m_DefaultVertexBuffers[slot]);
    const UInt32 count = NextPowerOfTwo(wanted);
    const void* element = slot == 1 ? static_cast<const void*>(kDefaultStreamElement1) : kDefaultStreamElement0;
    m_DefaultVertexBuffers[slot] = CreateFilledBuffer(element, stride, count, kGfxBufferTargetVertex, 0, 1);
    m_DefaultVertexBufferCounts[slot] = m_DefaultVertexBuffers[slot] != nullptr ? count : 0;
    return m_DefaultVertexBuffers[slot];
}

void GfxDevice::CreateDefaultVertexBuffers()
{
    for (int slot = 0; slot < 2; ++slot)
    {
        if (m_DefaultVertexBuffers[slot] != nullptr)
            continue;
        const void* element = slot == 1 ? static_cast<const void*>(kDefaultStreamElement1) : kDefaultStreamElement0;
        m_DefaultVertexBuffers[slot] = CreateFilledBuffer(element, slot == 1 ? 28 : 16, 1, kGfxBufferTargetVertex, 0, 1);
        m_DefaultVertexBufferCounts[slot] = m_DefaultVertexBuffers[slot] != nullptr ? 1 : 0;
    }
}

GfxBuffer* GfxDevice::GetQuadIndexBuffer(int quadCount)
{
    if (quadCount <= kQuadIndexBuffer16Quads)
    {
        if (m_QuadIndexBuffers[0] == nullptr)
            m_QuadIndexBuffers[0] = CreateFilledBuffer(nullptr, 12, kQuadIndexBuffer16Quads, kGfxBufferTargetIndex, 2, 0);
        return m_QuadIndexBuffers[0];
    }
    if (!GetGraphicsCaps().has32BitIndexBuffer)
        return nullptr;
    if (m_QuadIndexBuffers[1] == nullptr || m_QuadIndexBuffer32Quads < quadCount)
    {
        if (m_QuadIndexBuffers[1] != nullptr)
            DeleteBuffer(m_QuadIndexBuffers[1]);
        m_QuadIndexBuffers[1] = CreateFilledBuffer(nullptr, 24, static_cast<UInt32>(quadCount), kGfxBufferTargetIndex, 4, 0);
        m_QuadIndexBuffer32Quads = m_QuadIndexBuffers[1] != nullptr ? quadCount : 0;
    }
    return m_QuadIndexBuffers[1];
}

void GfxDevice::ReleaseDeviceResources()
{
    delete m_Immediate;
    m_Immediate = nullptr;
    ReleaseThreadGeometryChunks(*this);
    for (int i = 0; i < 2; ++i)
    {
        if (m_DefaultVertexBuffers[i] != nullptr)
            DeleteBuffer(m_DefaultVertexBuffers[i]);
        m_DefaultVertexBuffers[i] = nullptr;
        m_DefaultVertexBufferCounts[i] = 0;
        if (m_QuadIndexBuffers[i] != nullptr)
            DeleteBuffer(m_QuadIndexBuffers[i]);
        m_QuadIndexBuffers[i] = nullptr;
    }
    m_QuadIndexBuffer32Quads = 0;
}

void GfxDevice::SetRenderTargetSubResource(int cubeFace, int mipLevel, int depthSlice)
{
    m_State.cubeFace = cubeFace;
    m_State.mipLevel = mipLevel;
    m_State.depthSlice = depthSlice;
    m_State.stateDirty = true;
}

TextureID GfxDevice::CreateTextureID()
{
    return ::CreateTextureID();
}

void GfxDevice::ReleaseTextureID(TextureID texture)
{
    ::ReleaseTextureID(texture);
}

UInt32 GfxDevice::CreateComputeBufferID()
{
    return ::CreateComputeBufferID();
}

void GfxDevice::FreeComputeBufferID(UInt32) {}

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID texture, UInt16 width, UInt16 height, int samples,
                                                        int depth, TextureDimension dimension, int format,
                                                        UInt32 flags)
{
    return CreateRenderSurfaceRecord(true, texture, width, height, samples, depth, dimension, format, flags);
}

RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID texture, UInt16 width, UInt16 height, int samples,
                                                        int depth, TextureDimension dimension, int format,
                                                        UInt32 flags)
{
    return CreateRenderSurfaceRecord(false, texture, width, height, samples, depth, dimension, format, flags);
}

RenderSurfaceHandle GfxDevice::CreateRenderSurfaceRecord(bool colour, TextureID texture, UInt16 width, UInt16 height,
                                                         int samples, int depth, TextureDimension dimension,
                                                         int format, UInt32 flags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(colour);
    if (surface == nullptr)
        return nullptr;
    surface->textureID = texture;
    surface->width = surface->scaledWidth = width;
    surface->height = surface->scaledHeight = height;
    surface->depth = static_cast<UInt16>(depth);
    surface->samples = static_cast<UInt8>(samples);
    surface->flags = flags;
    surface->dimension = dimension;
    surface->isBackBuffer = false;
    if (flags & kSurfaceMemoryless)
        surface->storeAction = kGfxStoreActionDontCare;
    if (flags & kSurfaceMipmaps)
        surface->mipCount =
            ComputeRenderSurfaceMipCount(width, height, dimension == kTexDim3D ? depth : 1);
    const bool created = colour ? CreateColorSurfacePlatform(surface, format) : CreateDepthSurfacePlatform(surface, format);
    if (!created)
        surface->flags |= kSurfaceCreationFailed;
    surface->loadAction = kGfxLoadActionDontCare;
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    if (surface == nullptr || surface->isBackBuffer)
        return;
    // No graphics job may still write into the surface. Only the main-thread device syncs: when a
    // client forwards the destruction, the real device runs this after the client already has.
    if (IsGfxDevice() && &GetGfxDevice() == this)
        SyncGfxJobs();
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

void GfxDevice::ResolveDepthSurface(RenderSurfaceHandle, RenderSurfaceHandle) {}

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool colour)
{
    const size_t size = GetRenderSurfaceRecordSize(colour);
    if (size < sizeof(RenderSurfaceBase))
    {
        LOG_ERROR("Render surface record size %zu is smaller than the common record", size);
        return nullptr;
    }
    void* memory = AllocateMemory(size, 16, kMemGfxDevice);
    std::memset(memory, 0, size);
    RenderSurfaceBase* surface = new (memory) RenderSurfaceBase();
    surface->width = surface->height = surface->scaledWidth = surface->scaledHeight = 0;
    surface->depth = 0;
    surface->mipCount = 0;
    surface->dimension = kTexDimNone;
    surface->loadAction = 0;
    surface->samples = 1;
    surface->isColor = colour;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        FreeMemory(surface, kMemGfxDevice);
}

void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // Colour and depth records may differ in size: never write past the smaller of the two.
    const size_t sourceSize = GetRenderSurfaceRecordSize(source->isColor);
    const size_t destinationSize = GetRenderSurfaceRecordSize(destination->isColor);
    std::memcpy(static_cast<void*>(destination), source, sourceSize < destinationSize ? sourceSize : destinationSize);
}

void GfxDevice::AliasRenderSurfacePlatform(RenderSurfaceBase*, TextureID) {}

TextureID GfxDevice::CreateTrackedTextureID()
{
    const TextureID id = CreateTextureID();
    m_TrackedTextureIDs.push_back(id);
    return id;
}

void GfxThreadableDevice::SetShadersMainThread(const ShaderPassData*, const ShaderPropertySheet*,
                                               const GpuProgramParameters*)
{
    LOG_ERROR("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

bool IsGfxDevice()
{
    return s_GfxDevice != nullptr;
}

GfxDevice& GetGfxDevice()
{
    return *s_GfxDevice;
}

void SetGfxDevice(GfxDevice* device)
{
    s_GfxDevice = device;
}

bool IsRealGfxDevice()
{
    return s_RealGfxDevice != nullptr;
}

GfxDevice& GetRealGfxDevice()
{
    return *s_RealGfxDevice;
}

void SetRealGfxDevice(GfxDevice* device)
{
    s_RealGfxDevice = device;
}

void DestroyGfxDevice()
{
    if (s_GfxDevice == nullptr)
        return;
    GfxDevice* device = s_GfxDevice;
    s_GfxDevice = nullptr;
    if (s_RealGfxDevice == device)
        s_RealGfxDevice = nullptr;
    delete device;
    // What lives as long as the device: the native handles it registered, the texture side's
    // object map and the fence pool.
    ClearNativeTextureRegistry();
    GetRenderingServices().DestroyObjectToObjectMap();
    DestroyGPUFencePool();
}

int GetDepthStencilFormatForKind(UInt32 depthKind)
{
    static const int kCandidates[3][3] = {{0, 0, 0}, {90, 92, 94}, {92, 94, 94}};
    if (depthKind >= 3)
    {
        LOG_ERROR("GetDepthStencilFormatForKind: unknown depth kind %u", depthKind);
        return 0;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    for (int format : kCandidates[depthKind])
        if (caps.IsFormatSupported(format, kGraphicsFormatUsageRender))
            return format;
    return kCandidates[depthKind][2];
}
