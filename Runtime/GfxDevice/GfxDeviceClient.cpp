// GfxDeviceClient: mirror first, then either call the real device or write the command. Every
// payload goes through the GfxStream routines the worker reads with, item by item.
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include <atomic>
#include <cstring>
#include <map>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Internal/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/Internal/ThreadedDisplayList.h"

using namespace GfxStream;

namespace
{
std::atomic<uintptr_t> s_GfxRenderThread{0};
// Time the stream's writer spent waiting for room since its statistics timer started, and when
// the current wait began; only the writer thread touches them.
double s_MainThreadWaitSeconds = 0.0;
double s_MainThreadWaitStart = 0.0;

void ClientStreamWaitHook(bool blocking)
{
    if (blocking)
        s_MainThreadWaitStart = GetTimeSinceStartup();
    else
        s_MainThreadWaitSeconds += GetTimeSinceStartup() - s_MainThreadWaitStart;
}

// Descriptions compared as raw bytes: two descriptions share a record only when every byte agrees.
template <class Description>
struct ClientStateLess
{
    bool operator()(const Description& a, const Description& b) const
    {
        return std::memcmp(&a, &b, sizeof(Description)) < 0;
    }
};

template <class Description, class Device>
struct ClientStateRecord : Device
{
    Device* internalState = nullptr; // the real device's object; the worker fills it when threaded
};

template <class Description, class Device>
using ClientStateMap = std::map<Description, ClientStateRecord<Description, Device>, ClientStateLess<Description>>;

template <class Device>
const Device* ClientInternalState(const Device* record)
{
    if (record == nullptr)
        return nullptr;
    return static_cast<const ClientStateRecord<decltype(record->sourceState), Device>*>(record)->internalState;
}

struct ClientBufferWrite
{
    void* data = nullptr;
    UInt64 offset = 0;
    UInt64 size = 0;
};
} // namespace

struct GfxDeviceClientCaches
{
    ClientStateMap<GfxBlendState, DeviceBlendState> blend;
    ClientStateMap<GfxDepthState, DeviceDepthState> depth;
    ClientStateMap<GfxStencilState, DeviceStencilState> stencil;
    ClientStateMap<GfxRasterState, DeviceRasterState> raster;
    std::map<const GfxBuffer*, ClientBufferWrite> bufferWrites;
};

void SetGfxRenderThread(uintptr_t thread)
{
    s_GfxRenderThread.store(thread, std::memory_order_release);
}

bool IsRealGfxDeviceThread()
{
    return s_GfxRenderThread.load(std::memory_order_acquire) == Thread::CurrentThreadHandle();
}

// ---------------------------------------------------------------- the ownership layer

#define KOVRA_GFX_SLOT(slot, kind, returnType, name, parameters, arguments)                                  \
    returnType GfxDeviceClientSlots::name parameters                                                         \
    {                                                                                                         \
        struct Scope                                                                                          \
        {                                                                                                     \
            GfxDeviceClientSlots& client;                                                                     \
            bool acquired;                                                                                    \
            ~Scope() { client.EndDirectCall(acquired); }                                                      \
        } scope{*this, BeginDirectCall()};                                                                    \
        return RealDevice().name arguments;                                                                   \
    }
#define KOVRA_GFX_LOCAL_SLOT(slot, returnType, name, parameters, arguments)
#include "Runtime/GfxDevice/GfxDeviceSlots.def"
#undef KOVRA_GFX_LOCAL_SLOT
#undef KOVRA_GFX_SLOT

// ---------------------------------------------------------------- life

GfxDeviceClient::GfxDeviceClient(GfxDevice* realDevice, bool threaded, UInt32 ringSize)
    : m_RealDevice(realDevice), m_Caches(std::make_unique<GfxDeviceClientCaches>())
{
    ENGINE_ASSERT(realDevice != nullptr);
    m_Threaded = m_Serialize = threaded;
    m_WriterThread = Thread::CurrentThreadHandle();
    InstallDynamicVBO(new ThreadedDynamicVBO(*this));
    if (threaded)
    {
        m_MainStream = std::make_unique<ThreadedStreamBuffer>(ThreadedStreamBuffer::kModeRing, ringSize, kMemGfxDevice);
        m_CurrentStream = m_MainStream.get();
        m_MainStream->SetProducerWaitHook(&ClientStreamWaitHook);
    }
    m_Worker = std::make_unique<GfxDeviceWorker>(m_MainStream.get());
    m_Worker->SetRealDevice(realDevice);
    // The back buffer as the client's own records, standing for the real device's back buffer.
    for (int i = 0; i < 2; ++i)
        m_BackBufferRecords[i] = static_cast<ClientDeviceRenderSurface*>(AllocSurfaceProxy());
    m_BackBufferRecords[0]->isColor = true;
    m_BackBufferRecords[0]->isBackBuffer = m_BackBufferRecords[1]->isBackBuffer = true;
    m_BackBufferRecords[0]->realSurface = realDevice->GetBackBufferColorSurface();
    m_BackBufferRecords[1]->realSurface = realDevice->GetBackBufferDepthSurface();
    SetBackBufferRecords(m_BackBufferRecords[0], m_BackBufferRecords[1]);
    GfxDevice::SetDeviceHint(realDevice->GetDeviceHint());
    m_CacheGeneration = realDevice->GetCacheGeneration();
    if (!threaded)
        return;
    if (!m_Worker->Startup())
    {
        LOG_ERROR("GfxDevice: the render thread could not start; the device client runs without it");
        m_Threaded = m_Serialize = false;
        m_CurrentStream = nullptr;
        realDevice->AcquireThreadOwnership();
        SetGfxRenderThread(Thread::CurrentThreadHandle());
        return;
    }
    // The creating thread attaches while it holds the device, then ownership goes (back) to the worker.
    AcquireThreadOwnership();
    ReleaseThreadOwnership();
}

GfxDeviceClient::~GfxDeviceClient()
{
    if (m_Threaded && m_Worker->IsRunning())
    {
        WriteCommand(*m_MainStream, kGfxCmdQuit);
        SubmitMainAndWait();
    }
    m_Worker.reset(); // joins the render thread and destroys the real device
    for (ClientDeviceRenderSurface*& record : m_BackBufferRecords)
        FreeSurfaceProxy(reinterpret_cast<void**>(&record));
    SetBackBufferRecords(nullptr, nullptr);
    for (auto& entry : m_Caches->bufferWrites)
        FreeMemory(entry.second.data, kMemGfxThread);
    m_Caches.reset();
    m_MainStream.reset();
}

void GfxDeviceClient::SubmitAndWait()
{
    if (m_RecordingDepth != 0)
    {
        // The recorded bytes reach the render thread only when the list is executed: waiting now
        // would never end.
        MarkRecordingNotCacheable("a call that waits for the render thread");
        return;
    }
    SubmitMainAndWait();
}

void GfxDeviceClient::SubmitMainAndWait()
{
    m_MainStream->WriteSubmitData();
    m_Worker->WaitForSignal();
}

bool GfxDeviceClient::BeginDirectCall()
{
    // A direct call takes effect now, outside the recorded order.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("a call made directly on the device");
    if (!m_Serialize)
        return false;
    AcquireThreadOwnership();
    return true;
}

void GfxDeviceClient::EndDirectCall(bool acquired)
{
    if (acquired)
        ReleaseThreadOwnership();
}

// ---------------------------------------------------------------- helpers

namespace
{
// A list item that could never be placed in the ring is refused before anything is written, so
// the command is either complete or absent.
bool ClientListFits(ThreadedStreamBuffer& stream, size_t bytes, const char* operation)
{
    return ListItemFits(stream, bytes, operation);
}
} // namespace

// ---------------------------------------------------------------- answered directly or inherited

int GfxDeviceClient::GetGpuType()
{
    return m_RealDevice->GetGpuType();
}

int GfxDeviceClient::GetParallelJobCount(int itemCount)
{
    return m_RealDevice->GetParallelJobCount(itemCount);
}

int GfxDeviceClient::GetMinItemsPerJob()
{
    return m_RealDevice->GetMinItemsPerJob();
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_RealDevice->GetVertexDeclaration(channels);
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice->IsValidState();
}

void GfxDeviceClient::SetActiveTier(int tier)
{
    GfxDevice::SetActiveTier(tier);
}

void GfxDeviceClient::SetWorldMatrixAndType(const Matrix4x4f& matrix, UInt32 transformType)
{
    GfxDevice::SetWorldMatrixAndType(matrix, transformType);
}

void GfxDeviceClient::GetStereoMatrix(int eye, int matrixType, Matrix4x4f& out)
{
    GfxDevice::GetStereoMatrix(eye, matrixType, out);
}

const Matrix4x4f& GfxDeviceClient::GetWorldViewMatrix()
{
    return GfxDevice::GetWorldViewMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetWorldMatrix()
{
    return GfxDevice::GetWorldMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetViewMatrix()
{
    return GfxDevice::GetViewMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetProjectionMatrix()
{
    return GfxDevice::GetProjectionMatrix();
}

const Matrix4x4f& GfxDeviceClient::GetDeviceProjectionMatrix()
{
    return GfxDevice::GetDeviceProjectionMatrix();
}

void GfxDeviceClient::AdjustProjectionMatrixForDevice(Matrix4x4f& matrix, bool keepDepthRange, bool flipY)
{
    GfxDevice::AdjustProjectionMatrixForDevice(matrix, keepDepthRange, flipY);
}

RectInt GfxDeviceClient::GetStereoEyeViewport()
{
    return GfxDevice::GetStereoEyeViewport();
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID texture, UInt16 width, UInt16 height,
                                                              int samples, int depth, TextureDimension dimension,
                                                              int format, UInt32 flags)
{
    return GfxDevice::CreateRenderColorSurface(texture, width, height, samples, depth, dimension, format, flags);
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, UInt16 width, UInt16 height,
                                                              int samples, int depth, TextureDimension dimension,
                                                              int format, UInt32 flags)
{
    return GfxDevice::CreateRenderDepthSurface(texture, width, height, samples, depth, dimension, format, flags);
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    GfxDevice::DestroyRenderSurface(surface);
}

TextureID GfxDeviceClient::CreateTextureID()
{
    return GfxDevice::CreateTextureID();
}

void GfxDeviceClient::ReleaseTextureID(TextureID texture)
{
    GfxDevice::ReleaseTextureID(texture);
}

void GfxDeviceClient::GetGlobalDepthBias(float& bias, float& slopeBias)
{
    GfxDevice::GetGlobalDepthBias(bias, slopeBias);
}

UInt32 GfxDeviceClient::CreateComputeBufferID()
{
    return GfxDevice::CreateComputeBufferID();
}

void GfxDeviceClient::FreeComputeBufferID(UInt32 id)
{
    GfxDevice::FreeComputeBufferID(id);
}

// ---------------------------------------------------------------- answers from client state

bool GfxDeviceClient::GetSRGBWrite()
{
    return m_SRGBWrite;
}

void GfxDeviceClient::CopyStateFrom(GfxDevice& other)
{
    if (&other == this)
        return;
    GfxDevice::CopyStateFrom(other);
    m_SRGBWrite = other.GetSRGBWrite();
    // Bound surfaces are not part of the copied state: they stay only while the other device has
    // bound exactly this client's surfaces. Surfaces of another device (another client's records
    // or real surfaces) are never adopted, and keeping ours would pair them with the other's state.
    RenderSurfaceHandle colour[8] = {};
    RenderSurfaceHandle depth = nullptr;
    const int count = other.GetActiveRenderTargets(colour, depth);
    bool same = count == m_ActiveColorCount && depth == m_ActiveDepth;
    for (int i = 0; i < count && same; ++i)
        same = colour[i] == m_ActiveColor[i];
    if (same)
        return;
    for (RenderSurfaceHandle& surface : m_ActiveColor)
        surface = nullptr;
    m_ActiveDepth = nullptr;
    m_ActiveColorCount = 0;
}

bool GfxDeviceClient::GetWireframe()
{
    return m_Wireframe;
}

RectInt GfxDeviceClient::GetViewport()
{
    return m_Viewport;
}

bool GfxDeviceClient::IsScissorEnabled()
{
    return m_ScissorEnabled == 1;
}

RectInt GfxDeviceClient::GetScissorRect()
{
    return m_ScissorRect;
}

bool GfxDeviceClient::PresentsAfterDraw()
{
    return m_Threaded ? true : m_RealDevice->PresentsAfterDraw();
}

void GfxDeviceClient::SetDefaultStencilRef(int stencilRef)
{
    GfxDevice::SetDefaultStencilRef(stencilRef);
    if (m_RecordingDepth != 0)
        m_Recording->defaultStencilRef = stencilRef;
}

// ---------------------------------------------------------------- simple state commands

#define KOVRA_CLIENT_NO_PAYLOAD(name, command)                                                               \
    void GfxDeviceClient::name()                                                                              \
    {                                                                                                         \
        if (!m_Serialize)                                                                                     \
            return m_RealDevice->name();                                                                      \
        WriteCommand(*m_CurrentStream, command);                                                              \
    }
KOVRA_CLIENT_NO_PAYLOAD(BlendBarrier, kGfxCmdBlendBarrier)
KOVRA_CLIENT_NO_PAYLOAD(SaveStereoState, kGfxCmdSaveStereoState)
KOVRA_CLIENT_NO_PAYLOAD(RestoreStereoState, kGfxCmdRestoreStereoState)
#undef KOVRA_CLIENT_NO_PAYLOAD

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    if (!m_Serialize)
        return m_RealDevice->InvalidateState();
    WriteCommand(*m_CurrentStream, kGfxCmdInvalidateState);
}

void GfxDeviceClient::SetDeviceHint(int value)
{
    GfxDevice::SetDeviceHint(value);
    if (!m_Serialize)
        return m_RealDevice->SetDeviceHint(value);
    WriteCommandWith<UInt32>(*m_CurrentStream, kGfxCmdSetDeviceHint, static_cast<UInt32>(value));
}

void GfxDeviceClient::Clear(UInt32 clearFlags, const float* colour, float depth, int stencil)
{
    if (TracksSurfaceStates())
        SetBoundLoadStates((clearFlags & kGfxClearColor) != 0, (clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0,
                           kClientSurfaceCleared);
    if (!m_Serialize)
        return m_RealDevice->Clear(clearFlags, colour, depth, stencil);
    GfxClearPayload payload = {clearFlags, {0, 0, 0, 0}, depth, stencil};
    if (colour != nullptr)
        std::memcpy(payload.colour, colour, sizeof(payload.colour));
    WriteCommandWith(*m_CurrentStream, kGfxCmdClear, payload);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::SetFlipProjectionY(bool flip)
{
    if (GetStateValues().flipProjectionY == flip)
        return;
    GfxDevice::SetFlipProjectionY(flip);
    if (!m_Serialize)
        return m_RealDevice->SetFlipProjectionY(flip);
    WriteCommandWith<UInt32>(*m_CurrentStream, kGfxCmdSetFlipProjectionY, flip ? 1u : 0u);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (!m_Serialize)
        return m_RealDevice->SetSRGBWrite(enable);
    WriteCommandWith<UInt32>(*m_CurrentStream, kGfxCmdSetSRGBWrite, enable ? 1u : 0u);
}

void GfxDeviceClient::SetReverseCulling(bool enable)
{
    if (!m_Serialize)
        return m_RealDevice->SetReverseCulling(enable);
    WriteCommandWith<UInt32>(*m_CurrentStream, kGfxCmdSetReverseCulling, enable ? 1u : 0u);
}

void GfxDeviceClient::SetForceCullMode(int cullMode)
{
    if (!m_Serialize)
        return m_RealDevice->SetForceCullMode(cullMode);
    WriteCommandWith<UInt32>(*m_CurrentStream, kGfxCmdSetForceCullMode, static_cast<UInt32>(cullMode));
}

void GfxDeviceClient::SetWireframe(bool enable)
{
    m_Wireframe = enable;
    if (!m_Serialize)
        return m_RealDevice->SetWireframe(enable);
    WriteCommandWith<UInt32>(*m_CurrentStream, kGfxCmdSetWireframe, enable ? 1u : 0u);
}

void GfxDeviceClient::SetNegativeScaleWinding(bool negative)
{
    if (!m_Serialize)
        return m_RealDevice->SetNegativeScaleWinding(negative);
    WriteCommandWith<UInt32>(*m_CurrentStream, kGfxCmdSetNegativeScaleWinding, negative ? 1u : 0u);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (!m_Serialize)
        return m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
    WriteCommandWith(*m_CurrentStream, kGfxCmdSetGlobalDepthBias, bias);
    Write(*m_CurrentStream, slopeBias);
}

// ---------------------------------------------------------------- state objects

namespace
{
template <class Description, class Device, class Create>
Device* ClientCreateState(ClientStateMap<Description, Device>& map, const Description& description, bool serialize,
                          ThreadedStreamBuffer* stream, GfxCommand command, Create create)
{
    auto found = map.find(description);
    if (found != map.end())
        return &found->second;
    ClientStateRecord<Description, Device>& record = map[description];
    record.sourceState = description;
    if (!serialize)
    {
        record.internalState = create(description);
        return &record;
    }
    WriteCommand(*stream, command);
    WritePointer(*stream, &record);
    stream->WriteSubmitData();
    return &record;
}
} // namespace

DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return ClientCreateState(m_Caches->blend, state, m_Serialize, m_CurrentStream, kGfxCmdCreateBlendState,
                             [this](const GfxBlendState& d) { return m_RealDevice->CreateBlendState(d); });
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return ClientCreateState(m_Caches->depth, state, m_Serialize, m_CurrentStream, kGfxCmdCreateDepthState,
                             [this](const GfxDepthState& d) { return m_RealDevice->CreateDepthState(d); });
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return ClientCreateState(m_Caches->stencil, state, m_Serialize, m_CurrentStream, kGfxCmdCreateStencilState,
                             [this](const GfxStencilState& d) { return m_RealDevice->CreateStencilState(d); });
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return ClientCreateState(m_Caches->raster, state, m_Serialize, m_CurrentStream, kGfxCmdCreateRasterState,
                             [this](const GfxRasterState& d) { return m_RealDevice->CreateRasterState(d); });
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    if (!m_Serialize)
        return m_RealDevice->SetBlendState(ClientInternalState(state));
    WriteCommandWith<const void*>(*m_CurrentStream, kGfxCmdSetBlendState, state, 8);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (!m_Serialize)
        return m_RealDevice->SetRasterState(ClientInternalState(state));
    WriteCommandWith<const void*>(*m_CurrentStream, kGfxCmdSetRasterState, state, 8);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (!m_Serialize)
        return m_RealDevice->SetDepthState(ClientInternalState(state));
    WriteCommandWith<const void*>(*m_CurrentStream, kGfxCmdSetDepthState, state, 8);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (!m_Serialize)
        return m_RealDevice->SetStencilState(ClientInternalState(state), stencilRef);
    WriteCommandWith<const void*>(*m_CurrentStream, kGfxCmdSetStencilState, state, 8);
    Write<SInt32>(*m_CurrentStream, stencilRef);
}

// The worker's side of the state records: it creates the real object into the client record.
DeviceBlendState*& GfxClientInternalStateSlot(DeviceBlendState* record)
{
    return static_cast<ClientStateRecord<GfxBlendState, DeviceBlendState>*>(record)->internalState;
}
DeviceDepthState*& GfxClientInternalStateSlot(DeviceDepthState* record)
{
    return static_cast<ClientStateRecord<GfxDepthState, DeviceDepthState>*>(record)->internalState;
}
DeviceStencilState*& GfxClientInternalStateSlot(DeviceStencilState* record)
{
    return static_cast<ClientStateRecord<GfxStencilState, DeviceStencilState>*>(record)->internalState;
}
DeviceRasterState*& GfxClientInternalStateSlot(DeviceRasterState* record)
{
    return static_cast<ClientStateRecord<GfxRasterState, DeviceRasterState>*>(record)->internalState;
}

// ---------------------------------------------------------------- matrices and stereo

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    if (!m_Serialize)
        return m_RealDevice->SetWorldMatrix(matrix);
    WriteCommandWith(*m_CurrentStream, kGfxCmdSetWorldMatrix, matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    if (!m_Serialize)
        return m_RealDevice->SetViewMatrix(matrix);
    WriteCommandWith(*m_CurrentStream, kGfxCmdSetViewMatrix, matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (!m_Serialize)
        return m_RealDevice->SetProjectionMatrix(matrix);
    WriteCommandWith(*m_CurrentStream, kGfxCmdSetProjectionMatrix, matrix);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    if (!m_Serialize)
        return m_RealDevice->UpdateViewProjectionMatrix();
    WriteCommand(*m_CurrentStream, kGfxCmdUpdateViewProjectionMatrix);
}

void GfxDeviceClient::UpdateStereoViewProjection(int eye)
{
    GfxDevice::UpdateStereoViewProjection(eye);
    if (!m_Serialize)
        return m_RealDevice->UpdateStereoViewProjection(eye);
    WriteCommandWith<UInt32>(*m_CurrentStream, kGfxCmdUpdateStereoViewProjection, static_cast<UInt32>(eye));
}

void GfxDeviceClient::SetStereoMatrix(int eye, int matrixType, const Matrix4x4f& matrix)
{
    GfxDevice::SetStereoMatrix(eye, matrixType, matrix);
    if (!m_Serialize)
        return m_RealDevice->SetStereoMatrix(eye, matrixType, matrix);
    WriteCommandWith<UInt32>(*m_CurrentStream, kGfxCmdSetStereoMatrix, static_cast<UInt32>(eye));
    Write<UInt32>(*m_CurrentStream, static_cast<UInt32>(matrixType));
    Write(*m_CurrentStream, matrix);
}

void GfxDeviceClient::SetStereoViewport(int eye, const RectInt& rect)
{
    GfxDevice::SetStereoViewport(eye, rect);
    if (!m_Serialize)
        return m_RealDevice->SetStereoViewport(eye, rect);
    WriteCommandWith<UInt32>(*m_CurrentStream, kGfxCmdSetStereoViewport, static_cast<UInt32>(eye));
    Write(*m_CurrentStream, rect);
}

void GfxDeviceClient::SetStereoScissorRects(const RectInt* rects)
{
    if (!m_Serialize)
        return m_RealDevice->SetStereoScissorRects(rects);
    GfxStereoScissorPayload pair = {};
    if (rects != nullptr)
        std::memcpy(pair.rects, rects, sizeof(pair.rects));
    WriteCommandWith(*m_CurrentStream, kGfxCmdSetStereoScissorRects, pair);
}

void GfxDeviceClient::SetStereoActiveEyeMask(UInt32 mask)
{
    if (static_cast<UInt32>(GetStateValues().stereoEyeMask) == mask)
        return;
    GfxDevice::SetStereoActiveEyeMask(mask);
    if (!m_Serialize)
        return m_RealDevice->SetStereoActiveEyeMask(mask);
    WriteCommandWith<UInt32>(*m_CurrentStream, kGfxCmdSetStereoActiveEyeMask, mask);
}

// ---------------------------------------------------------------- viewport, scissor, bindings

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (!m_Serialize)
        return m_RealDevice->SetViewport(rect);
    WriteCommandWith(*m_CurrentStream, kGfxCmdSetViewport, rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    m_ScissorEnabled = 1;
    if (!m_Serialize)
        return m_RealDevice->SetScissorRect(rect);
    WriteCommandWith(*m_CurrentStream, kGfxCmdSetScissorRect, rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorEnabled = 0;
    if (!m_Serialize)
        return m_RealDevice->DisableScissor();
    WriteCommand(*m_CurrentStream, kGfxCmdDisableScissor);
}

void GfxDeviceClient::SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings)
{
    if (!m_Serialize)
        return m_RealDevice->SetTextures(stage, count, bindings);
    const UInt32 n = count > 0 && bindings != nullptr ? static_cast<UInt32>(count) : 0u;
    if (!ClientListFits(*m_CurrentStream, size_t(n) * sizeof(GfxTextureBinding), "SetTextures"))
        return;
    const GfxListHeader header = {static_cast<SInt32>(stage), static_cast<SInt32>(n)};
    WriteCommand(*m_CurrentStream, kGfxCmdSetTextures);
    Write(*m_CurrentStream, header);
    WriteBytes(*m_CurrentStream, bindings, n * UInt32(sizeof(GfxTextureBinding)));
}

void GfxDeviceClient::SetTextureSamplerBindings(ShaderType stage, int count, const GfxSamplerBinding* bindings)
{
    if (!m_Serialize)
        return m_RealDevice->SetTextureSamplerBindings(stage, count, bindings);
    const UInt32 n = count > 0 && bindings != nullptr ? static_cast<UInt32>(count) : 0u;
    if (!ClientListFits(*m_CurrentStream, size_t(n) * sizeof(GfxSamplerBinding), "SetTextureSamplerBindings"))
        return;
    const GfxListHeader header = {static_cast<SInt32>(stage), static_cast<SInt32>(n)};
    WriteCommand(*m_CurrentStream, kGfxCmdSetTextureSamplerBindings);
    Write(*m_CurrentStream, header);
    WriteBytes(*m_CurrentStream, bindings, n * UInt32(sizeof(GfxSamplerBinding)));
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const char* source, void* output)
{
    if (!m_Threaded || IsRealGfxDeviceThread())
        return m_RealDevice->CreateGpuProgram(programType, source, output);
    GpuProgramCreateRequest request;
    request.programType = programType;
    request.source = source;
    request.output = output;
    const bool writer = Thread::CurrentThreadHandle() == m_WriterThread;
    m_Worker->QueueGpuProgramRequest(request, !writer);
    if (writer)
    {
        // Everything written before is executed first, as for any other command.
        // The main stream, even while recording: the request is served now, not when a list runs.
        WriteCommand(*m_MainStream, kGfxCmdCreateGpuProgram);
        SubmitMainAndWait();
    }
    request.done.Wait();
    return request.result;
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("DestroyGpuProgram");
    if (!m_Serialize)
        return m_RealDevice->DestroyGpuProgram(program);
    WriteCommand(*m_CurrentStream, kGfxCmdDestroyGpuProgram);
    WritePointer(*m_CurrentStream, program);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::DestroyGpuProgramObject(GfxDeletable* object)
{
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("DestroyGpuProgramObject");
    if (!m_Serialize || IsRealGfxDeviceThread())
        return m_RealDevice->DestroyGpuProgramObject(object);
    WriteCommand(*m_CurrentStream, kGfxCmdDestroyGpuProgramObject);
    WritePointer(*m_CurrentStream, object);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::SetConstantBuffers(const UInt64* keys, const int* bindPoints, int count, ShaderType stage)
{
    if (!m_Serialize)
        return m_RealDevice->SetConstantBuffers(keys, bindPoints, count, stage);
    const UInt32 n = count > 0 && keys != nullptr && bindPoints != nullptr ? UInt32(count) : 0u;
    if (!ClientListFits(*m_CurrentStream, size_t(n) * 8, "SetConstantBuffers"))
        return;
    WriteCommand(*m_CurrentStream, kGfxCmdSetConstantBuffers);
    Write<UInt64>(*m_CurrentStream, n, 8);
    WriteBytes(*m_CurrentStream, keys, n * 8, 8);
    // Bind points travel as 8-byte items.
    UInt64* points = static_cast<UInt64*>(m_CurrentStream->GetWriteDataPointer(n * 8, 8));
    for (UInt32 i = 0; i < n && points != nullptr; ++i)
        points[i] = UInt64(SInt64(bindPoints[i]));
    Write<UInt32>(*m_CurrentStream, UInt32(stage));
}

void GfxDeviceClient::ReserveSharedGeometry(int kind, UInt64 count, UInt64 stride)
{
    if (!m_Serialize)
        return m_RealDevice->ReserveSharedGeometry(kind, count, stride);
    const GfxReserveGeometryPayload payload = {kind, 0, count, stride};
    WriteCommand(*m_CurrentStream, kGfxCmdReserveSharedGeometry);
    Write(*m_CurrentStream, payload, 8);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::CompleteAllGeometryJobs()
{
    if (!m_Serialize)
        return m_RealDevice->CompleteAllGeometryJobs();
    WriteCommand(*m_CurrentStream, kGfxCmdCompleteAllGeometryJobs);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::UpdateConstantBuffer(UInt64 bufferKey, const void* data, size_t size)
{
    if (!m_Serialize)
        return m_RealDevice->UpdateConstantBuffer(bufferKey, data, size);
    if (size > 0xFFFFFFFFu)
    {
        LOG_ERROR("GfxDevice: constant buffer update of %llu bytes is too large; call dropped",
                  static_cast<unsigned long long>(size));
        return;
    }
    const UInt64 sent = data != nullptr ? UInt64(size) : 0u;
    const UInt64 header[2] = {bufferKey, sent};
    WriteCommand(*m_CurrentStream, kGfxCmdUpdateConstantBuffer);
    Write(*m_CurrentStream, header, 8);
    if (sent != 0)
        WriteBulkData(*m_CurrentStream, data, UInt32(sent), false);
    m_CurrentStream->WriteSubmitData();
}

// ---------------------------------------------------------------- buffers

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc)
{
    // Device buffers are made at once on any thread; only their contents travel in the stream.
    GfxBuffer* buffer = m_RealDevice->CreateBuffer(desc);
    if (buffer != nullptr)
        m_Caches->bufferWrites[buffer] = ClientBufferWrite();
    return buffer;
}

void GfxDeviceClient::InitializeBuffer(GfxBuffer* buffer, const void* initialData, UInt32 flags)
{
    if (!m_Serialize)
        return m_RealDevice->InitializeBuffer(buffer, initialData, flags);
    const bool hasData = initialData != nullptr && buffer != nullptr;
    if (!CanStreamWholeBuffer(buffer, hasData, flags, "InitializeBuffer"))
        return;
    WriteCommand(*m_CurrentStream, kGfxCmdInitializeBuffer);
    WritePointer(*m_CurrentStream, buffer);
    WriteBool(*m_CurrentStream, hasData);
    Write<UInt32>(*m_CurrentStream, flags);
    WriteWholeBuffer(buffer, hasData ? initialData : nullptr, flags);
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (!m_Serialize)
        return m_RealDevice->BeginBufferWrite(buffer, offset, size);
    if (buffer == nullptr)
        return nullptr;
    if (offset == 0 && size == 0)
        size = static_cast<size_t>(buffer->desc.size);
    ClientBufferWrite& staging = m_Caches->bufferWrites[buffer];
    FreeMemory(staging.data, kMemGfxThread);
    staging.data = size != 0 ? AllocateMemory(size, 32, kMemGfxThread) : nullptr;
    staging.offset = offset;
    staging.size = size;
    return staging.data;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (!m_Serialize)
        return m_RealDevice->EndBufferWrite(buffer, bytesWritten);
    if (buffer == nullptr)
        return;
    ClientBufferWrite& staging = m_Caches->bufferWrites[buffer];
    if (bytesWritten > staging.size)
    {
        // More than was handed out would read past the staging memory.
        LOG_ERROR("GfxDevice: EndBufferWrite of %llu bytes after a write window of %llu; only the window is sent",
                  static_cast<unsigned long long>(bytesWritten), static_cast<unsigned long long>(staging.size));
        bytesWritten = static_cast<size_t>(staging.size);
    }
    if (bytesWritten != 0 && bytesWritten <= 0xFFFFFFFFu)
    {
        const GfxBufferWriteHeader header = {buffer, staging.offset, UInt64(bytesWritten)};
        WriteCommand(*m_CurrentStream, kGfxCmdEndBufferWrite);
        Write(*m_CurrentStream, header, 8);
        WriteBulkData(*m_CurrentStream, staging.data, UInt32(bytesWritten), false);
        m_CurrentStream->WriteSubmitData();
    }
    FreeMemory(staging.data, kMemGfxThread);
    staging = ClientBufferWrite();
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    auto found = m_Caches->bufferWrites.find(buffer);
    if (found != m_Caches->bufferWrites.end())
    {
        FreeMemory(found->second.data, kMemGfxThread);
        m_Caches->bufferWrites.erase(found);
    }
    if (!m_Serialize)
        return m_RealDevice->DeleteBuffer(buffer);
    WriteCommand(*m_CurrentStream, kGfxCmdDeleteBuffer);
    WritePointer(*m_CurrentStream, buffer);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, UInt32 indexStride, const VertexStream* streams,
                                  int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                  VertexDeclaration* declaration)
{
    if (!m_Serialize)
        return m_RealDevice->DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount,
                                         declaration);
    const UInt32 nStreams = streamCount > 0 && streams != nullptr ? UInt32(streamCount) : 0u;
    const UInt32 nRanges = rangeCount > 0 && ranges != nullptr ? UInt32(rangeCount) : 0u;
    if (!ClientListFits(*m_CurrentStream, size_t(nStreams) * sizeof(VertexStream), "DrawBuffers") ||
        !ClientListFits(*m_CurrentStream, size_t(nRanges) * sizeof(DrawBuffersRange), "DrawBuffers"))
        return;
    const GfxDrawBuffersHeader header = {indexBuffer, indexStride, SInt32(nStreams), SInt32(nRanges), 0, declaration};
    WriteCommandWith(*m_CurrentStream, kGfxCmdDrawBuffers, header, 8);
    WriteBytes(*m_CurrentStream, streams, nStreams * UInt32(sizeof(VertexStream)), 8);
    WriteBytes(*m_CurrentStream, ranges, nRanges * UInt32(sizeof(DrawBuffersRange)));
    m_CurrentStream->WriteSubmitData();
}

// ---------------------------------------------------------------- immediate mode

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateVertex(x, y, z);
    const GfxVector3Payload v = {{x, y, z}};
    WriteCommand(*m_CurrentStream, kGfxCmdImmediateVertex);
    Write(*m_CurrentStream, v);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateNormal(x, y, z);
    const GfxVector3Payload v = {{x, y, z}};
    WriteCommand(*m_CurrentStream, kGfxCmdImmediateNormal);
    Write(*m_CurrentStream, v);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateColor(r, g, b, a);
    const float v[4] = {r, g, b, a};
    WriteCommand(*m_CurrentStream, kGfxCmdImmediateColor);
    Write(*m_CurrentStream, v);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateTexCoordAll(x, y, z);
    const GfxVector3Payload v = {{x, y, z}};
    WriteCommand(*m_CurrentStream, kGfxCmdImmediateTexCoordAll);
    Write(*m_CurrentStream, v);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateTexCoord(unit, x, y, z);
    const GfxTexCoordPayload payload = {UInt32(unit), {x, y, z}};
    WriteCommand(*m_CurrentStream, kGfxCmdImmediateTexCoord);
    Write(*m_CurrentStream, payload);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType primitive, UInt32 channelMask)
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateBegin(primitive, channelMask);
    const UInt32 payload[2] = {UInt32(primitive), channelMask};
    WriteCommand(*m_CurrentStream, kGfxCmdImmediateBegin);
    Write(*m_CurrentStream, payload);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::ImmediateEnd()
{
    if (!m_Serialize)
        return m_RealDevice->ImmediateEnd();
    WriteCommand(*m_CurrentStream, kGfxCmdImmediateEnd);
    m_CurrentStream->WriteSubmitData();
}

// ---------------------------------------------------------------- statistics

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    if (!m_Serialize)
        return m_RealDevice->ResetFrameStats();
    WriteCommand(*m_CurrentStream, kGfxCmdResetFrameStats);
}

void GfxDeviceClient::StartStatsTimer()
{
    GfxDevice::StartStatsTimer();
    if (!m_Serialize)
        return m_RealDevice->StartStatsTimer();
    s_MainThreadWaitSeconds = 0.0;
    WriteCommand(*m_CurrentStream, kGfxCmdStartStatsTimer);
}

GfxStatsTimerResult GfxDeviceClient::StopStatsTimer()
{
    GfxStatsTimerResult result = GfxDevice::StopStatsTimer();
    if (!m_Serialize)
        return m_RealDevice->StopStatsTimer();
    // The main thread's time counts its work, not its waiting for room in the stream.
    GetFrameStats().timedTotal -= float(s_MainThreadWaitSeconds);
    result.total = GetFrameStats().timedTotal;
    WriteCommand(*m_CurrentStream, kGfxCmdStopStatsTimer);
    return result;
}

void GfxDeviceClient::SaveFrameStats()
{
    GfxDevice::SaveFrameStats();
    if (!m_Serialize)
        return m_RealDevice->SaveFrameStats();
    WriteCommand(*m_CurrentStream, kGfxCmdSaveFrameStats);
}

void GfxDeviceClient::RestoreFrameStats()
{
    GfxDevice::RestoreFrameStats();
    if (!m_Serialize)
        return m_RealDevice->RestoreFrameStats();
    WriteCommand(*m_CurrentStream, kGfxCmdRestoreFrameStats);
}

void GfxDeviceClient::StatsHook()
{
    if (!m_Serialize)
    {
        m_RealDevice->StatsHook();
        CopyDrawStats(GetFrameStats(), m_RealDevice->GetFrameStats());
        return;
    }
    // The counters of the frame the render thread last finished: the main thread never waits.
    GfxDeviceStats rendered;
    m_Worker->GetFrameStats(rendered);
    CopyDrawStats(GetFrameStats(), rendered);
    WriteCommand(*m_CurrentStream, kGfxCmdStatsHook);
}

// ---------------------------------------------------------------- frames, fences, ownership

void GfxDeviceClient::WaitForPresent()
{
    // A present recorded in the open list reaches the render thread only when the list runs.
    if (!m_PresentPending || m_RecordingDepth != 0)
        return;
    m_Worker->WaitForPresent();
    m_PresentPending = false;
}

void GfxDeviceClient::BeginFrame()
{
    SetInsideFrame(true);
    MarkStateDirty();
    m_CacheGeneration = m_RealDevice->GetCacheGeneration();
    if (!m_Serialize)
        return m_RealDevice->BeginFrame();
    WaitForPresent();
    WriteCommand(*m_CurrentStream, kGfxCmdBeginFrame);
}

void GfxDeviceClient::EndFrame()
{
    if (!GetStateValues().insideFrame)
        return;
    SetInsideFrame(false);
    MarkStateDirty();
    if (!m_Serialize)
        return m_RealDevice->EndFrame();
    WriteCommand(*m_CurrentStream, kGfxCmdEndFrame);
}

void GfxDeviceClient::InvokeOnBothThreads(GfxBothThreadsCallback callback)
{
    if (callback == nullptr)
        return;
    if (!m_Serialize)
        return callback(*this, 1);
    callback(*this, 0);
    WriteCommand(*m_CurrentStream, kGfxCmdInvokeOnBothThreads);
    Write(*m_CurrentStream, callback, 8);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::PresentFrame()
{
    PresentFrameEx(-1);
}

void GfxDeviceClient::PresentFrameEx(int index)
{
    if (!m_Serialize)
        return m_RealDevice->PresentFrameEx(index);
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("PresentFrameEx");
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    const GfxPresentPayload payload = {UInt8(wasPending ? 0 : 1), {0, 0, 0}, index, m_PresentCount};
    WriteCommand(*m_CurrentStream, kGfxCmdPresentFrameEx);
    Write(*m_CurrentStream, payload);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::SubmitFrame()
{
    if (!m_Serialize)
        return m_RealDevice->SubmitFrame();
    WriteCommand(*m_CurrentStream, kGfxCmdSubmitFrame);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::FinishRendering()
{
    if (!m_Serialize)
        return m_RealDevice->FinishRendering();
    WriteCommand(*m_CurrentStream, kGfxCmdFinishRendering);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::SyncWithGPU()
{
    if (!m_Serialize)
        return m_RealDevice->SyncWithGPU();
    WriteCommand(*m_CurrentStream, kGfxCmdSyncWithGPU);
    SubmitAndWait();
}

UInt32 GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    // While this thread holds the device the worker has executed everything written before:
    // the last fence issued has passed already and stands for this point too.
    if (!m_Serialize)
        return m_LastCpuFence;
    // Each replay would pass the fence counter once more than the fences issued.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("InsertCPUFence");
    WriteCommand(*m_CurrentStream, kGfxCmdInsertCPUFence);
    m_CurrentStream->WriteSubmitData();
    m_LastCpuFence = NextCPUFence(m_LastCpuFence);
    return m_LastCpuFence;
}

bool GfxDeviceClient::HasCPUFencePassed(UInt32 fence)
{
    return m_Threaded ? m_Worker->HasCPUFencePassed(fence) : true;
}

void GfxDeviceClient::WaitOnCPUFence(UInt32 fence)
{
    if (!m_Threaded)
        return;
    if (SInt32(fence - m_LastCpuFence) > 0)
    {
        LOG_ERROR("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("AcquireThreadOwnership");
    if (m_ThreadOwnershipCount++ > 0)
        return;
    WriteCommand(*m_MainStream, kGfxCmdAcquireThreadOwnership);
    SubmitMainAndWait();
    m_RealDevice->AcquireThreadOwnership();
    SetGfxRenderThread(Thread::CurrentThreadHandle());
    m_Serialize = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_ThreadOwnershipCount <= 0)
    {
        // Handing the device over twice would leave two threads using it.
        LOG_ERROR("GfxDevice: ReleaseThreadOwnership without a matching AcquireThreadOwnership; ignored");
        return;
    }
    if (--m_ThreadOwnershipCount > 0)
        return;
    m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    WriteCommand(*m_MainStream, kGfxCmdReleaseThreadOwnership);
    SubmitMainAndWait();
}

void GfxDeviceClient::StopRenderThread()
{
    if (!m_Threaded || !m_Worker->IsRunning())
        return;
    if (m_RecordingDepth != 0)
    {
        LOG_ERROR("GfxDevice: StopRenderThread while a display list is being recorded; ignored");
        return;
    }
    if (m_Serialize)
    {
        WriteCommand(*m_MainStream, kGfxCmdAcquireThreadOwnership);
        SubmitMainAndWait();
    }
    WriteCommand(*m_MainStream, kGfxCmdQuit);
    SubmitMainAndWait();
    m_Worker->StopThread();
    if (m_ThreadOwnershipCount <= 0)
        m_RealDevice->AcquireThreadOwnership();
    SetGfxRenderThread(Thread::CurrentThreadHandle());
    m_Threaded = m_Serialize = false;
    m_ThreadOwnershipCount = 0;
    m_CurrentStream = nullptr;
}

// ---------------------------------------------------------------- render passes

// The caller's BeginRenderPass has validated the setup and keeps the pass state on the client;
// the real device gets the same setup through its own BeginRenderPass, so its state and its
// load and store actions are its own.
void GfxDeviceClient::BeginRenderPassImpl(const RenderPassSetup& setup)
{
    if (!m_Serialize)
    {
        RenderPassSetup real = setup;
        GfxTranslateRenderPass(*m_RealDevice, real);
        return BeginRenderPass(*m_RealDevice, real);
    }
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    size_t largest = setup.attachments.size() * sizeof(RenderPassAttachment);
    for (const RenderPassSubPass& sub : setup.subPasses)
    {
        largest = largest > sub.inputs.size() * 4 ? largest : sub.inputs.size() * 4;
        largest = largest > sub.colorOutputs.size() * 4 ? largest : sub.colorOutputs.size() * 4;
    }
    if (!ClientListFits(stream, largest, "BeginRenderPass"))
        return;
    WriteCommand(stream, kGfxCmdBeginRenderPass);
    Write<UInt64>(stream, setup.subPasses.size(), 8);
    for (const RenderPassSubPass& sub : setup.subPasses)
    {
        Write<UInt64>(stream, sub.inputs.size(), 8);
        if (!sub.inputs.empty())
            WriteBytes(stream, sub.inputs.data(), UInt32(sub.inputs.size() * 4));
        Write<UInt64>(stream, sub.colorOutputs.size(), 8);
        if (!sub.colorOutputs.empty())
            WriteBytes(stream, sub.colorOutputs.data(), UInt32(sub.colorOutputs.size() * 4));
        WriteBool(stream, sub.readOnlyDepth);
    }
    Write<UInt64>(stream, setup.attachments.size(), 8);
    if (!setup.attachments.empty())
        WriteBytes(stream, setup.attachments.data(), UInt32(setup.attachments.size() * sizeof(RenderPassAttachment)), 8);
    Write<SInt32>(stream, setup.depthAttachmentIndex);
    stream.WriteSubmitData();
}

void GfxDeviceClient::NextSubPassImpl()
{
    if (!m_Serialize)
        return NextSubPass(*m_RealDevice);
    WriteCommand(*m_CurrentStream, kGfxCmdNextSubPass);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::EndRenderPassImpl()
{
    if (!m_Serialize)
        return EndRenderPass(*m_RealDevice);
    WriteCommand(*m_CurrentStream, kGfxCmdEndRenderPass);
    m_CurrentStream->WriteSubmitData();
}

// ---------------------------------------------------------------- asynchronous read-back

GfxAsyncReadbackData* GfxDeviceClient::CreateAsyncReadbackData()
{
    ThreadedAsyncReadbackData* proxy = new ThreadedAsyncReadbackData();
    if (!m_Serialize)
    {
        proxy->realData = m_RealDevice->CreateAsyncReadbackData();
        return proxy;
    }
    WriteCommand(*m_CurrentStream, kGfxCmdCreateAsyncReadbackData);
    WritePointer(*m_CurrentStream, proxy);
    m_CurrentStream->WriteSubmitData();
    return proxy;
}

void GfxDeviceClient::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(data);
    if (proxy == nullptr)
        return;
    if (!m_Serialize)
    {
        m_RealDevice->DeleteAsyncReadbackData(proxy->realData);
        delete proxy;
        return;
    }
    WriteCommand(*m_CurrentStream, kGfxCmdDeleteAsyncReadbackData);
    WritePointer(*m_CurrentStream, proxy);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest* request)
{
    // Request numbers are counted per call on this thread; a replay would repeat a stale one.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("RequestAsyncReadback");
    ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(data);
    if (proxy == nullptr)
        return;
    if (!m_Serialize)
    {
        m_RealDevice->RequestAsyncReadback(proxy->realData, request);
        proxy->status = proxy->realData != nullptr ? proxy->realData->status : kGfxAsyncReadbackError;
        return;
    }
    UInt8 record[kGfxAsyncReadbackRequestSize] = {};
    if (request != nullptr)
        std::memcpy(record, request, sizeof(record));
    ++proxy->requestNumber;
    WriteCommand(*m_CurrentStream, kGfxCmdRequestAsyncReadback);
    WritePointer(*m_CurrentStream, proxy);
    WriteBytes(*m_CurrentStream, record, sizeof(record), 8);
    Write<UInt32>(*m_CurrentStream, proxy->requestNumber);
    m_CurrentStream->WriteSubmitData();
    proxy->status = 1; // pending until the worker reports this request
}

void GfxDeviceClient::UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait)
{
    ThreadedAsyncReadbackData* proxy = static_cast<ThreadedAsyncReadbackData*>(data);
    if (proxy == nullptr)
        return;
    if (!m_Serialize)
    {
        m_RealDevice->UpdateAsyncReadbackData(proxy->realData, wait);
        proxy->status = proxy->realData != nullptr ? proxy->realData->status : kGfxAsyncReadbackError;
        return;
    }
    auto takeCompleted = [proxy]
    {
        if (proxy->completedRequest.load(std::memory_order_acquire) == SInt32(proxy->requestNumber))
            proxy->status = proxy->completedStatus.load(std::memory_order_relaxed);
    };
    takeCompleted();
    if (proxy->status != 1)
        return;
    WriteCommand(*m_CurrentStream, kGfxCmdUpdateAsyncReadbackData);
    WritePointer(*m_CurrentStream, proxy);
    WriteBool(*m_CurrentStream, wait);
    Write<UInt32>(*m_CurrentStream, proxy->requestNumber);
    m_CurrentStream->WriteSubmitData();
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("UpdateAsyncReadbackData");
    if (!wait || m_RecordingDepth != 0)
        return;
    m_Worker->WaitForSignal();
    takeCompleted();
}

// ---------------------------------------------------------------- display lists

void GfxDeviceClient::MarkRecordingNotCacheable(const char* reason)
{
    if (!m_Recording->notCacheable)
        LOG_WARNING("GfxDevice: the display list being recorded cannot be replayed (%s)", reason);
    m_Recording->notCacheable = true;
}

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth != 0)
    {
        LOG_ERROR("GfxDevice: BeginRecording while a display list is being recorded; ignored");
        return false;
    }
    if (!m_Recording)
        m_Recording = std::make_unique<ClientRecordingContext>();
    m_Recording->Reset();
    // The recording starts from the stages bound now.
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        m_Recording->stageHasProgram[stage] = m_StageHasProgram[stage];
    ++m_RecordingDepth;
    m_CurrentStream = &m_Recording->stream;
    m_Serialize = true;
    return true;
}

bool GfxDeviceClient::EndRecording(GfxDisplayList*& outList, const ShaderPropertySheet* properties)
{
    outList = nullptr;
    if (m_RecordingDepth == 0)
    {
        LOG_ERROR("GfxDevice: EndRecording without BeginRecording; ignored");
        return false;
    }
    ThreadedStreamBuffer& recorded = m_Recording->stream;
    WriteCommand(recorded, kGfxCmdEndDisplayList);
    const bool cacheable = !m_Recording->notCacheable;
    ThreadedDisplayList* list = KOVRA_NEW(ThreadedDisplayList, kMemGfxDevice)(
        kMemGfxDevice, *this, recorded.GetBuffer(), recorded.GetRecordedSize(), *m_Recording);
    // Rewound, not freed: the next recording reuses the grown buffer.
    m_Recording->Reset();

    --m_RecordingDepth;
    m_Serialize = m_Threaded && m_ThreadOwnershipCount == 0;
    m_CurrentStream = m_MainStream.get();

    list->Call(properties);
    if (!cacheable)
    {
        list->Release();
        return false;
    }
    outList = list;
    return true;
}

void GfxDeviceClient::CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* properties)
{
    // A recorded call would drop a reference each time the outer list is replayed.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("a display list called while recording");
    if (m_Serialize)
    {
        // The render thread drops this reference after the replay, so the owner may release the
        // list at once.
        list.Retain();
        WriteCommand(*m_CurrentStream, kGfxCmdCallDisplayList);
        WritePointer(*m_CurrentStream, &list);
        list.WritePatchValues(*m_CurrentStream, properties, m_ParameterScratch);
        m_CurrentStream->WriteSubmitData();
    }
    else
    {
        list.PatchInPlace(properties);
        m_Worker->PlayDisplayList(list.GetBytes(), list.GetSize());
    }
    // The stages the list leaves bound are what later calls (and an open recording) see.
    if (list.GetShadersSet())
    {
        bool* flags = CurrentStageHasProgram();
        for (int stage = 0; stage < kShaderStageCount; ++stage)
            flags[stage] = list.GetStageHasProgram()[stage];
    }
    SetDefaultStencilRef(list.GetDefaultStencilRef());
}
