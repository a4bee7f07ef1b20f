// The client side of the render-surface operations. The caller's surfaces are the client's own
// records (ClientDeviceRenderSurface): while the client serialises they travel by address and the
// render thread replaces each by the real surface behind it; otherwise the calling thread holds
// the real device and hands it the real surfaces at once.
#include <cstddef>
#include <cstring>
#include <new>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"

using namespace GfxStream;

namespace
{
ClientDeviceRenderSurface* ClientSurfaces_Record(const RenderSurfaceBase* surface)
{
    return surface != nullptr && surface->isClientProxy
               ? static_cast<ClientDeviceRenderSurface*>(const_cast<RenderSurfaceBase*>(surface))
               : nullptr;
}

// A fresh record: zeroed, then the defaults every client surface starts with.
ClientDeviceRenderSurface* ClientSurfaces_New(MemLabelId label, size_t alignment, bool colour, bool backBuffer)
{
    void* memory = AllocateMemory(sizeof(ClientDeviceRenderSurface), alignment, label);
    std::memset(memory, 0, sizeof(ClientDeviceRenderSurface));
    ClientDeviceRenderSurface* record = new (memory) ClientDeviceRenderSurface();
    std::memset(static_cast<void*>(static_cast<RenderSurfaceBase*>(record)), 0, sizeof(RenderSurfaceBase));
    record->samples = 1;
    record->mipCount = 1;
    record->dimension = kTexDim2D;
    record->isColor = colour;
    record->isBackBuffer = backBuffer;
    record->isClientProxy = 1;
    return record;
}

// The description of any surface, proxy value and load state too when it is a client record; the
// destination stays a client record whatever it is given.
void ClientSurfaces_CopyInto(ClientDeviceRenderSurface& destination, const RenderSurfaceBase& source)
{
    // Around the proxy byte, never over it: the render thread may be reading it to translate the
    // record of a command already sent.
    const size_t proxyByte = offsetof(RenderSurfaceBase, isClientProxy);
    char* to = reinterpret_cast<char*>(static_cast<RenderSurfaceBase*>(&destination));
    const char* from = reinterpret_cast<const char*>(&source);
    std::memcpy(to, from, proxyByte);
    std::memcpy(to + proxyByte + 1, from + proxyByte + 1, sizeof(RenderSurfaceBase) - proxyByte - 1);
    if (const ClientDeviceRenderSurface* record = ClientSurfaces_Record(&source))
    {
        destination.proxyValue = record->proxyValue;
        destination.loadState = record->loadState;
    }
}

// Direct path: the real surface behind a record, described as the record is now.
RenderSurfaceBase* ClientSurfaces_Refreshed(RenderSurfaceBase* surface)
{
    RenderSurfaceBase* real = GetRealRenderSurface(surface);
    if (real != surface)
        GfxRefreshRealSurface(*surface, real);
    return real;
}

// A bound surface's width or height; a record without a size of its own has its real surface's,
// which is only read while no render thread may be changing it.
int ClientSurfaces_Size(RenderSurfaceBase* surface, bool serialising, bool width)
{
    if (surface == nullptr)
        return 0;
    const RenderSurfaceBase* real = serialising ? nullptr : GetRealRenderSurface(surface);
    const UInt16 own = width ? surface->width : surface->height;
    if (own != 0 || real == nullptr)
        return own;
    return width ? real->width : real->height;
}

void ClientSurfaces_SetLoadState(RenderSurfaceBase* surface, UInt32 state)
{
    if (ClientDeviceRenderSurface* record = ClientSurfaces_Record(surface))
        record->loadState = state;
}
} // namespace

void GfxDeviceClient::WriteSurfaceCommand(GfxCommand command, const GfxSurfaceHintPayload& payload)
{
    WriteCommand(*m_CurrentStream, command);
    Write(*m_CurrentStream, payload, 8);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::WriteSurfacePairCommand(GfxCommand command, const GfxSurfacePairPayload& payload)
{
    WriteCommand(*m_CurrentStream, command);
    Write(*m_CurrentStream, payload, 8);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::WriteSurfaceRecordCommand(GfxCommand command, const RenderSurfaceBase* surface)
{
    WriteCommand(*m_CurrentStream, command);
    WritePointer(*m_CurrentStream, surface);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::SetColorSurfaceKeepHint(RenderSurfaceHandle surface, bool keep)
{
    if (!m_Serialize)
        return m_RealDevice->SetColorSurfaceKeepHint(GetRealRenderSurface(surface), keep);
    WriteSurfaceCommand(kGfxCmdSetColorSurfaceKeepHint, {surface, 0, 0, 0.0f, UInt8(keep ? 1 : 0), 0, {}});
}

void GfxDeviceClient::SetDepthSurfaceKeepHint(RenderSurfaceHandle surface, bool keep)
{
    if (!m_Serialize)
        return m_RealDevice->SetDepthSurfaceKeepHint(GetRealRenderSurface(surface), keep);
    WriteSurfaceCommand(kGfxCmdSetDepthSurfaceKeepHint, {surface, 0, 0, 0.0f, UInt8(keep ? 1 : 0), 0, {}});
}

void GfxDeviceClient::SetColorSurfaceLoadHint(RenderSurfaceHandle surface, UInt32 firstHint, UInt32 secondHint,
                                              bool enable, float value)
{
    if (!m_Serialize)
        return m_RealDevice->SetColorSurfaceLoadHint(GetRealRenderSurface(surface), firstHint, secondHint, enable, value);
    const GfxSurfaceHintPayload payload = {surface, firstHint, secondHint, value, UInt8(enable ? 1 : 0), 0, {}};
    WriteSurfaceCommand(kGfxCmdSetColorSurfaceLoadHint, payload);
}

void GfxDeviceClient::SetDepthSurfaceLoadHint(RenderSurfaceHandle surface, bool stencil, UInt32 firstHint,
                                              UInt32 secondHint, bool enable, float value)
{
    if (!m_Serialize)
        return m_RealDevice->SetDepthSurfaceLoadHint(GetRealRenderSurface(surface), stencil, firstHint, secondHint, enable, value);
    const GfxSurfaceHintPayload payload = {surface, firstHint, secondHint, value, UInt8(enable ? 1 : 0),
                                           UInt8(stencil ? 1 : 0), {}};
    WriteSurfaceCommand(kGfxCmdSetDepthSurfaceLoadHint, payload);
}

void GfxDeviceClient::SetSurfaceResolveFlags(RenderSurfaceBase* surface, UInt32 flags)
{
    if (!m_Serialize)
        return m_RealDevice->SetSurfaceResolveFlags(GetRealRenderSurface(surface), flags);
    WriteSurfaceCommand(kGfxCmdSetSurfaceResolveFlags, {surface, flags, 0, 0.0f, 0, 0, {}});
}

void GfxDeviceClient::GenerateMips(RenderSurfaceBase* surface)
{
    if (!m_Serialize)
        return m_RealDevice->GenerateMips(GetRealRenderSurface(surface));
    WriteSurfaceCommand(kGfxCmdGenerateMips, {surface, 0, 0, 0.0f, 0, 0, {}});
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serialize)
        return m_RealDevice->ResolveColorSurface(GetRealRenderSurface(source), GetRealRenderSurface(destination));
    WriteSurfacePairCommand(kGfxCmdResolveColorSurface, {source, destination, 0, 0, 0, 0});
}

void GfxDeviceClient::ResolveDepthSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serialize)
        return m_RealDevice->ResolveDepthSurface(GetRealRenderSurface(source), GetRealRenderSurface(destination));
    WriteSurfacePairCommand(kGfxCmdResolveDepthSurface, {source, destination, 0, 0, 0, 0});
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle colour, RenderSurfaceHandle depth, int x, int y,
                                            int width, int height)
{
    if (!m_Serialize)
        return m_RealDevice->GrabIntoRenderTexture(GetRealRenderSurface(colour), GetRealRenderSurface(depth), x, y, width,
                                                   height);
    WriteSurfacePairCommand(kGfxCmdGrabIntoRenderTexture, {colour, depth, x, y, width, height});
}

// ---------------------------------------------------------------- surface records

size_t GfxDeviceClient::GetRenderSurfaceRecordSize(bool)
{
    return sizeof(ClientDeviceRenderSurface);
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool colour)
{
    ClientDeviceRenderSurface* record = ClientSurfaces_New(kMemGfxThread, 16, colour, false);
    if (!m_Serialize)
    {
        record->realSurface = m_RealDevice->AllocRenderSurface(colour);
        return record;
    }
    // A replay would make a second real surface behind the same record.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("AllocRenderSurface");
    WriteCommand(*m_CurrentStream, kGfxCmdAllocRenderSurface);
    WritePointer(*m_CurrentStream, record);
    WriteBool(*m_CurrentStream, colour);
    m_CurrentStream->WriteSubmitData();
    return record;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    ClientDeviceRenderSurface* record = ClientSurfaces_Record(surface);
    if (record == nullptr)
    {
        // Not one of the client's records: it belongs to the real device.
        if (surface != nullptr)
            GfxDeviceClientSlots::DeallocRenderSurface(surface);
        return;
    }
    if (!m_Serialize)
    {
        m_RealDevice->DeallocRenderSurface(record->realSurface);
        record->~ClientDeviceRenderSurface();
        FreeMemory(record, kMemGfxThread);
        return;
    }
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("DeallocRenderSurface");
    WriteSurfaceRecordCommand(kGfxCmdDeallocRenderSurface, record);
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    if (ClientDeviceRenderSurface* record = ClientSurfaces_Record(destination))
        ClientSurfaces_CopyInto(*record, *source);
    if (!m_Serialize)
        return m_RealDevice->CopyRenderSurfaceDesc(GetRealRenderSurface(destination),
                                                   GetRealRenderSurface(const_cast<RenderSurfaceBase*>(source)));
    WriteCommand(*m_CurrentStream, kGfxCmdCopyRenderSurfaceDesc);
    WritePointer(*m_CurrentStream, destination);
    WritePointer(*m_CurrentStream, source);
    m_CurrentStream->WriteSubmitData();
}

bool GfxDeviceClient::WriteSurfaceCreation(GfxCommand command, RenderSurfaceBase* surface, UInt32 value)
{
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("a render surface created while recording");
    WriteCommand(*m_CurrentStream, command);
    if (command == kGfxCmdAliasRenderSurfacePlatform)
    {
        WritePointer(*m_CurrentStream, surface);
        Write<UInt32>(*m_CurrentStream, value);
    }
    else
    {
        Write(*m_CurrentStream, GfxSurfaceCreatePayload{value, 0, surface}, 8);
    }
    Write(*m_CurrentStream, static_cast<const RenderSurfaceBase&>(*surface), 8);
    if (command != kGfxCmdAliasRenderSurfacePlatform)
        m_CurrentStream->WriteSubmitData();
    return true;
}

bool GfxDeviceClient::CreateSurfacePlatform(RenderSurfaceBase* surface, int format, bool colour)
{
    if (surface == nullptr)
        return false;
    // The real device may give the record a texture ID before its description is sent.
    m_RealDevice->AllocateSurfaceTextureID(surface);
    if (m_Serialize)
        return WriteSurfaceCreation(colour ? kGfxCmdCreateColorSurfacePlatform : kGfxCmdCreateDepthSurfacePlatform,
                                    surface, UInt32(format));
    RenderSurfaceBase* real = ClientSurfaces_Refreshed(surface);
    return colour ? m_RealDevice->CreateColorSurfacePlatform(real, format)
                  : m_RealDevice->CreateDepthSurfacePlatform(real, format);
}

bool GfxDeviceClient::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    return CreateSurfacePlatform(surface, format, true);
}

bool GfxDeviceClient::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    return CreateSurfacePlatform(surface, format, false);
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceBase* alias, TextureID source)
{
    if (alias == nullptr)
        return;
    if (m_Serialize)
    {
        WriteSurfaceCreation(kGfxCmdAliasRenderSurfacePlatform, alias, source);
        return;
    }
    m_RealDevice->AliasRenderSurfacePlatform(ClientSurfaces_Refreshed(alias), source);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    if (!m_Serialize)
        return m_RealDevice->DestroyRenderSurfacePlatform(GetRealRenderSurface(surface));
    // A replay would destroy the platform surface a second time.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("DestroyRenderSurfacePlatform");
    WriteSurfaceRecordCommand(kGfxCmdDestroyRenderSurfacePlatform, surface);
}

void GfxDeviceClient::ScaleRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale)
{
    if (!m_Serialize)
        return m_RealDevice->ScaleRenderSurface(GetRealRenderSurface(surface), widthScale, heightScale);
    WriteCommand(*m_CurrentStream, kGfxCmdScaleRenderSurface);
    WritePointer(*m_CurrentStream, surface);
    Write<float>(*m_CurrentStream, widthScale);
    Write<float>(*m_CurrentStream, heightScale);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface == nullptr)
        return;
    ClientDeviceRenderSurface* record = ClientSurfaces_Record(surface);
    if (record != nullptr)
    {
        record->loadState = kClientSurfaceNothingRecorded;
        record->loadAction = kGfxLoadActionDontCare;
    }
    if (m_Serialize)
        return WriteSurfaceRecordCommand(kGfxCmdDiscardContents, surface);
    m_RealDevice->DiscardContents(record != nullptr ? record->realSurface : surface);
}

void GfxDeviceClient::IssuePluginCustomBlit(PluginEventAndDataFunc callback, const void* parameters)
{
    UInt8 copy[kGfxCustomBlitParamsSize] = {};
    if (parameters != nullptr)
        std::memcpy(copy, parameters, sizeof(copy));
    if (!m_Serialize)
    {
        GfxTranslateCustomBlitParams(copy);
        return m_RealDevice->IssuePluginCustomBlit(callback, parameters != nullptr ? copy : nullptr);
    }
    WriteCommand(*m_CurrentStream, kGfxCmdIssuePluginCustomBlit);
    WritePointer(*m_CurrentStream, reinterpret_cast<const void*>(callback));
    WriteBytes(*m_CurrentStream, copy, sizeof(copy), 8);
    m_CurrentStream->WriteSubmitData();
}

// ---------------------------------------------------------------- render targets

void GfxDeviceClient::SetBoundLoadStates(bool colour, bool depth, UInt32 state)
{
    if (colour)
        for (int i = 0; i < m_ActiveColorCount && i < 8; ++i)
            ClientSurfaces_SetLoadState(m_ActiveColor[i], state);
    if (depth)
        ClientSurfaces_SetLoadState(m_ActiveDepth, state);
}

void GfxDeviceClient::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    const int count = setup.colourCount < 0 ? 0 : (setup.colourCount > 8 ? 8 : setup.colourCount);
    if (TracksSurfaceStates())
    {
        auto markUnbound = [](RenderSurfaceBase* surface)
        {
            ClientDeviceRenderSurface* record = ClientSurfaces_Record(surface);
            if (record != nullptr && record->loadState != kClientSurfaceNothingRecorded)
                record->loadState = kClientSurfaceUnbound;
        };
        for (int i = 0; i < 8; ++i)
            if (m_ActiveColor[i] != nullptr && (i >= count || setup.colour[i] != m_ActiveColor[i]))
                markUnbound(m_ActiveColor[i]);
        if (m_ActiveDepth != nullptr && setup.depth != m_ActiveDepth)
            markUnbound(m_ActiveDepth);
    }
    for (int i = 0; i < 8; ++i)
        m_ActiveColor[i] = i < count ? setup.colour[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = count;

    const RenderSurfaceBase* first = m_ActiveColor[0];
    if (first != nullptr && !first->isBackBuffer && m_ActiveDepth != nullptr &&
        (first->width != m_ActiveDepth->width || first->height != m_ActiveDepth->height))
        LOG_ERROR("Dimensions of color surface does not match dimensions of depth surface");

    if (m_Serialize)
    {
        WriteCommand(*m_CurrentStream, kGfxCmdSetRenderTargets);
        Write(*m_CurrentStream, setup, 8);
        m_CurrentStream->WriteSubmitData();
        return;
    }
    RenderTargetSetup real = setup;
    GfxTranslateRenderTargets(*m_RealDevice, real);
    SetRenderTargets(*m_RealDevice, real);
}

void GfxDeviceClient::BeforeDrawCall()
{
    if (TracksSurfaceStates())
        SetBoundLoadStates(true, true, kClientSurfaceDrawn);
}

void GfxDeviceClient::NotifyRenderTargetSet()
{
    SetBoundLoadStates(true, true, kClientSurfaceNothingRecorded);
}

void GfxDeviceClient::NotifyDepthSurfaceDiscard(RenderSurfaceHandle depth)
{
    ClientSurfaces_SetLoadState(depth, kClientSurfaceNothingRecorded);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    if (index < 0 || index >= 8)
        return nullptr;
    const RenderPassState& pass = GetRenderPassState();
    if (pass.currentSubPass >= 0 && size_t(pass.currentSubPass) < pass.setup.subPasses.size())
    {
        const std::vector<SInt32>& outputs = pass.setup.subPasses[size_t(pass.currentSubPass)].colorOutputs;
        if (size_t(index) >= outputs.size() || outputs[size_t(index)] < 0 ||
            size_t(outputs[size_t(index)]) >= pass.setup.attachments.size())
            return nullptr;
        return pass.setup.attachments[size_t(outputs[size_t(index)])].surface;
    }
    return index < m_ActiveColorCount ? m_ActiveColor[index] : nullptr;
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderDepthSurface()
{
    const RenderPassState& pass = GetRenderPassState();
    if (pass.currentSubPass >= 0)
    {
        const SInt32 index = pass.setup.depthAttachmentIndex;
        return index >= 0 && size_t(index) < pass.setup.attachments.size() ? pass.setup.attachments[size_t(index)].surface
                                                                            : nullptr;
    }
    return m_ActiveDepth;
}

int GfxDeviceClient::GetActiveRenderTargetCount()
{
    const RenderPassState& pass = GetRenderPassState();
    if (pass.currentSubPass >= 0 && size_t(pass.currentSubPass) < pass.setup.subPasses.size())
        return int(pass.setup.subPasses[size_t(pass.currentSubPass)].colorOutputs.size());
    return m_ActiveColorCount;
}

int GfxDeviceClient::GetActiveRenderTargets(RenderSurfaceHandle* colour, RenderSurfaceHandle& depth)
{
    return GfxDevice::GetActiveRenderTargets(colour, depth);
}

int GfxDeviceClient::GetActiveRenderTargetWidth()
{
    return ClientSurfaces_Size(GetActiveRenderColorSurface(0), m_Serialize, true);
}

int GfxDeviceClient::GetActiveRenderTargetHeight()
{
    return ClientSurfaces_Size(GetActiveRenderColorSurface(0), m_Serialize, false);
}

bool GfxDeviceClient::IsActiveRenderTargetBackBuffer()
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr && surface->isBackBuffer;
}

// ---------------------------------------------------------------- the back buffer

RenderSurfaceHandle GfxDeviceClient::GetBackBufferColorSurface()
{
    return m_BackBufferRecords[0];
}

RenderSurfaceHandle GfxDeviceClient::GetBackBufferDepthSurface()
{
    return m_BackBufferRecords[1];
}

void GfxDeviceClient::TakeRealBackBuffer()
{
    m_BackBufferRecords[0]->realSurface = m_RealDevice->GetBackBufferColorSurface();
    m_BackBufferRecords[1]->realSurface = m_RealDevice->GetBackBufferDepthSurface();
}

void GfxDeviceClient::SetBackBufferSurfaces(const RenderSurfaceBase& colour, const RenderSurfaceBase& depth)
{
    if (m_Serialize)
    {
        WriteCommand(*m_CurrentStream, kGfxCmdSetBackBufferSurfaces);
        WritePointer(*m_CurrentStream, &colour);
        WritePointer(*m_CurrentStream, &depth);
        WritePointer(*m_CurrentStream, m_BackBufferRecords[0]);
        WritePointer(*m_CurrentStream, m_BackBufferRecords[1]);
        m_CurrentStream->WriteSubmitData();
    }
    else
    {
        RenderSurfaceBase* realColour = GetRealRenderSurface(const_cast<RenderSurfaceBase*>(&colour));
        RenderSurfaceBase* realDepth = GetRealRenderSurface(const_cast<RenderSurfaceBase*>(&depth));
        if (realColour != nullptr && realDepth != nullptr)
        {
            m_RealDevice->SetBackBufferSurfaces(*realColour, *realDepth);
            RenderSurfaceBase* sources[2] = {realColour, realDepth};
            for (int i = 0; i < 2; ++i)
            {
                RenderSurfaceBase* target = m_BackBufferRecords[i]->realSurface;
                if (target == nullptr)
                    continue;
                m_RealDevice->CopyRenderSurfaceDesc(target, sources[i]);
                target->isBackBuffer = true;
            }
        }
    }
    const RenderSurfaceBase* sources[2] = {&colour, &depth};
    for (int i = 0; i < 2; ++i)
    {
        if (sources[i] == m_BackBufferRecords[i])
            continue;
        ClientSurfaces_CopyInto(*m_BackBufferRecords[i], *sources[i]);
        m_BackBufferRecords[i]->isBackBuffer = true;
    }
}

void GfxDeviceClient::ResetContextState(bool reapplyAll)
{
    if (!m_Serialize)
    {
        m_RealDevice->ResetContextState(reapplyAll);
        return TakeRealBackBuffer();
    }
    WriteCommand(*m_CurrentStream, kGfxCmdResetContextState);
    Write<UInt64>(*m_CurrentStream, reapplyAll ? 1u : 0u, 8);
    WritePointer(*m_CurrentStream, m_BackBufferRecords[0]);
    WritePointer(*m_CurrentStream, m_BackBufferRecords[1]);
    SubmitAndWait();
}

int GfxDeviceClient::SetDisplayTarget(int displayIndex)
{
    if (!m_Serialize)
    {
        const int result = m_RealDevice->SetDisplayTarget(displayIndex);
        TakeRealBackBuffer();
        return result;
    }
    WriteCommand(*m_CurrentStream, kGfxCmdSetDisplayTarget);
    Write<UInt32>(*m_CurrentStream, UInt32(displayIndex));
    WritePointer(*m_CurrentStream, m_BackBufferRecords[0]);
    WritePointer(*m_CurrentStream, m_BackBufferRecords[1]);
    m_CurrentStream->WriteSubmitData();
    // The real device's answer would need a wait; the base answer stands for it.
    return GfxDevice::SetDisplayTarget(displayIndex);
}

// ---------------------------------------------------------------- proxies for surfaces made elsewhere

void* GfxDeviceClient::AllocSurfaceProxy()
{
    return ClientSurfaces_New(kMemGfxDevice, 8, false, false);
}

void GfxDeviceClient::InitSurfaceProxy(void** proxy, RenderSurfaceBase* surface, int value)
{
    if (proxy == nullptr || *proxy == nullptr || surface == nullptr)
        return;
    if (surface->isClientProxy)
    {
        // A proxy stands for a real surface; standing for a record it would hand the record on.
        LOG_ERROR("InitSurfaceProxy: the surface is a client record, not a real surface; proxy left unchanged");
        return;
    }
    ClientDeviceRenderSurface* record = static_cast<ClientDeviceRenderSurface*>(*proxy);
    ClientSurfaces_CopyInto(*record, *surface);
    record->realSurface = surface;
    record->proxyValue = UInt32(value);
    record->loadState = kClientSurfaceNothingRecorded;
}

void GfxDeviceClient::FreeSurfaceProxy(void** proxy)
{
    if (proxy == nullptr || *proxy == nullptr)
        return;
    ClientDeviceRenderSurface* record = static_cast<ClientDeviceRenderSurface*>(*proxy);
    record->~ClientDeviceRenderSurface();
    FreeMemory(record, kMemGfxDevice);
    *proxy = nullptr;
}
