// The render-thread side of the render-surface commands. Client surface records arrive by address
// and are replaced by the real surfaces behind them before the real device sees anything: the real
// device only ever receives, and only ever links to, surfaces it made itself.
#include <atomic>
#include <cstring>

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"

using namespace GfxStream;

namespace
{
ClientDeviceRenderSurface* WorkerSurfaces_Record(RenderSurfaceBase* surface)
{
    return surface != nullptr && surface->isClientProxy ? static_cast<ClientDeviceRenderSurface*>(surface) : nullptr;
}

// A target of a render-target setup or pass: the real surface, linked like its record, or the
// back buffer while the record has no real surface.
RenderSurfaceHandle WorkerSurfaces_Target(GfxDevice& real, RenderSurfaceHandle surface, bool colour)
{
    if (surface != nullptr && !surface->isClientProxy)
        return surface;
    RenderSurfaceHandle target = GetRealRenderSurface(surface);
    if (target == nullptr)
        return colour ? real.GetBackBufferColorSurface() : real.GetBackBufferDepthSurface();
    target->resolveSurface = GetRealRenderSurface(surface->resolveSurface);
    return target;
}
} // namespace

RenderSurfaceHandle GetRealRenderSurface(RenderSurfaceHandle surface)
{
    ClientDeviceRenderSurface* record = WorkerSurfaces_Record(surface);
    return record != nullptr ? record->realSurface : surface;
}

void GfxRefreshRealSurface(const RenderSurfaceBase& description, RenderSurfaceBase* real)
{
    if (real == nullptr)
        return;
    std::memcpy(static_cast<void*>(real), &description, sizeof(RenderSurfaceBase));
    real->isClientProxy = 0;
    // Left as the record's link, the real device would resolve into a client record.
    real->resolveSurface = GetRealRenderSurface(description.resolveSurface);
}

void GfxTranslateRenderTargets(GfxDevice& real, RenderTargetSetup& setup)
{
    const int count = setup.colourCount < 0 ? 0 : (setup.colourCount > 8 ? 8 : setup.colourCount);
    for (int i = 0; i < count; ++i)
        setup.colour[i] = WorkerSurfaces_Target(real, setup.colour[i], true);
    setup.depth = WorkerSurfaces_Target(real, setup.depth, false);
}

void GfxTranslateRenderPass(GfxDevice& real, RenderPassSetup& setup)
{
    for (size_t i = 0; i < setup.attachments.size(); ++i)
    {
        RenderSurfaceHandle surface = setup.attachments[i].surface;
        const bool colour = surface != nullptr ? surface->isColor : SInt32(i) != setup.depthAttachmentIndex;
        setup.attachments[i].surface = WorkerSurfaces_Target(real, surface, colour);
    }
}

void GfxTranslateCustomBlitParams(UInt8* parameters)
{
    RenderSurfaceBase* surface = nullptr;
    std::memcpy(&surface, parameters + kGfxCustomBlitSurfaceOffset, sizeof(surface));
    surface = GetRealRenderSurface(surface);
    std::memcpy(parameters + kGfxCustomBlitSurfaceOffset, &surface, sizeof(surface));
}

void GfxDeviceWorker::RunSurfaceCommand(UInt32 command, ThreadedStreamBuffer& stream)
{
    if (command == kGfxCmdResolveColorSurface || command == kGfxCmdResolveDepthSurface ||
        command == kGfxCmdGrabIntoRenderTexture)
    {
        const GfxSurfacePairPayload pair = Read<GfxSurfacePairPayload>(stream, 8);
        stream.ReadReleaseData();
        RenderSurfaceHandle first = GetRealRenderSurface(pair.first);
        RenderSurfaceHandle second = GetRealRenderSurface(pair.second);
        if (command == kGfxCmdResolveColorSurface)
            m_RealDevice->ResolveColorSurface(first, second);
        else if (command == kGfxCmdResolveDepthSurface)
            m_RealDevice->ResolveDepthSurface(first, second);
        else
            m_RealDevice->GrabIntoRenderTexture(first, second, pair.x, pair.y, pair.width, pair.height);
        return;
    }
    const GfxSurfaceHintPayload p = Read<GfxSurfaceHintPayload>(stream, 8);
    stream.ReadReleaseData();
    GfxDevice& device = *m_RealDevice;
    RenderSurfaceHandle surface = GetRealRenderSurface(p.surface);
    switch (command)
    {
    case kGfxCmdSetColorSurfaceKeepHint:
        device.SetColorSurfaceKeepHint(surface, p.enable != 0);
        break;
    case kGfxCmdSetDepthSurfaceKeepHint:
        device.SetDepthSurfaceKeepHint(surface, p.enable != 0);
        break;
    case kGfxCmdSetColorSurfaceLoadHint:
        device.SetColorSurfaceLoadHint(surface, p.firstHint, p.secondHint, p.enable != 0, p.value);
        break;
    case kGfxCmdSetDepthSurfaceLoadHint:
        device.SetDepthSurfaceLoadHint(surface, p.stencil != 0, p.firstHint, p.secondHint, p.enable != 0, p.value);
        break;
    case kGfxCmdSetSurfaceResolveFlags:
        device.SetSurfaceResolveFlags(surface, p.firstHint);
        break;
    case kGfxCmdGenerateMips:
        device.GenerateMips(surface);
        break;
    default:
        break;
    }
}

void GfxDeviceWorker::StoreBackBufferRecords(ThreadedStreamBuffer& stream)
{
    ClientDeviceRenderSurface* colour = WorkerSurfaces_Record(ReadPointer<RenderSurfaceBase>(stream));
    ClientDeviceRenderSurface* depth = WorkerSurfaces_Record(ReadPointer<RenderSurfaceBase>(stream));
    stream.ReadReleaseData();
    if (colour != nullptr)
        colour->realSurface = m_RealDevice->GetBackBufferColorSurface();
    if (depth != nullptr)
        depth->realSurface = m_RealDevice->GetBackBufferDepthSurface();
}

void GfxDeviceWorker::RunSurfaceRecordCommand(UInt32 command, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_RealDevice;
    switch (command)
    {
    case kGfxCmdAllocRenderSurface:
    {
        ClientDeviceRenderSurface* record = WorkerSurfaces_Record(ReadPointer<RenderSurfaceBase>(stream));
        const bool colour = ReadBool(stream);
        stream.ReadReleaseData();
        if (record != nullptr)
            record->realSurface = device.AllocRenderSurface(colour);
        break;
    }
    case kGfxCmdDeallocRenderSurface:
    {
        ClientDeviceRenderSurface* record = WorkerSurfaces_Record(ReadPointer<RenderSurfaceBase>(stream));
        stream.ReadReleaseData();
        if (record == nullptr)
            break;
        device.DeallocRenderSurface(record->realSurface);
        record->~ClientDeviceRenderSurface();
        FreeMemory(record, kMemGfxThread);
        break;
    }
    case kGfxCmdCopyRenderSurfaceDesc:
    {
        RenderSurfaceBase* destination = ReadPointer<RenderSurfaceBase>(stream);
        RenderSurfaceBase* source = ReadPointer<RenderSurfaceBase>(stream);
        stream.ReadReleaseData();
        device.CopyRenderSurfaceDesc(GetRealRenderSurface(destination), GetRealRenderSurface(source));
        break;
    }
    case kGfxCmdCreateColorSurfacePlatform:
    case kGfxCmdCreateDepthSurfacePlatform:
    {
        const GfxSurfaceCreatePayload payload = Read<GfxSurfaceCreatePayload>(stream, 8);
        const RenderSurfaceBase description = Read<RenderSurfaceBase>(stream, 8);
        stream.ReadReleaseData();
        ClientDeviceRenderSurface* record = WorkerSurfaces_Record(payload.surface);
        RenderSurfaceBase* real = GetRealRenderSurface(payload.surface);
        GfxRefreshRealSurface(description, real);
        const bool created = command == kGfxCmdCreateColorSurfacePlatform
                                 ? device.CreateColorSurfacePlatform(real, int(payload.format))
                                 : device.CreateDepthSurfacePlatform(real, int(payload.format));
        if (!created)
        {
            if (real != nullptr)
                real->flags |= kSurfaceCreationFailed;
            // The caller may read its record's flags at any time: set the bit without tearing.
            if (record != nullptr)
                std::atomic_ref<UInt32>(record->flags).fetch_or(kSurfaceCreationFailed, std::memory_order_relaxed);
        }
        break;
    }
    case kGfxCmdAliasRenderSurfacePlatform:
    {
        RenderSurfaceBase* alias = ReadPointer<RenderSurfaceBase>(stream);
        const TextureID source = Read<UInt32>(stream);
        const RenderSurfaceBase description = Read<RenderSurfaceBase>(stream, 8);
        stream.ReadReleaseData();
        RenderSurfaceBase* real = GetRealRenderSurface(alias);
        GfxRefreshRealSurface(description, real);
        device.AliasRenderSurfacePlatform(real, source);
        break;
    }
    case kGfxCmdDestroyRenderSurfacePlatform:
    case kGfxCmdDiscardContents:
    {
        RenderSurfaceBase* surface = ReadPointer<RenderSurfaceBase>(stream);
        stream.ReadReleaseData();
        if (command == kGfxCmdDestroyRenderSurfacePlatform)
        {
            device.DestroyRenderSurfacePlatform(GetRealRenderSurface(surface));
            break;
        }
        ClientDeviceRenderSurface* record = WorkerSurfaces_Record(surface);
        RenderSurfaceHandle direct = surface;
        device.DiscardContents(record != nullptr ? record->realSurface : direct);
        break;
    }
    case kGfxCmdScaleRenderSurface:
    {
        RenderSurfaceBase* surface = ReadPointer<RenderSurfaceBase>(stream);
        const float widthScale = Read<float>(stream);
        const float heightScale = Read<float>(stream);
        stream.ReadReleaseData();
        device.ScaleRenderSurface(GetRealRenderSurface(surface), widthScale, heightScale);
        break;
    }
    case kGfxCmdSetRenderTargets:
    {
        RenderTargetSetup setup = Read<RenderTargetSetup>(stream, 8);
        stream.ReadReleaseData();
        GfxTranslateRenderTargets(device, setup);
        SetRenderTargets(device, setup);
        break;
    }
    case kGfxCmdSetBackBufferSurfaces:
    {
        RenderSurfaceBase* colour = GetRealRenderSurface(ReadPointer<RenderSurfaceBase>(stream));
        RenderSurfaceBase* depth = GetRealRenderSurface(ReadPointer<RenderSurfaceBase>(stream));
        ClientDeviceRenderSurface* records[2] = {WorkerSurfaces_Record(ReadPointer<RenderSurfaceBase>(stream)),
                                                 WorkerSurfaces_Record(ReadPointer<RenderSurfaceBase>(stream))};
        stream.ReadReleaseData();
        if (colour == nullptr || depth == nullptr)
            break;
        device.SetBackBufferSurfaces(*colour, *depth);
        RenderSurfaceBase* sources[2] = {colour, depth};
        for (int i = 0; i < 2; ++i)
        {
            RenderSurfaceBase* target = records[i] != nullptr ? records[i]->realSurface : nullptr;
            if (target == nullptr)
                continue;
            device.CopyRenderSurfaceDesc(target, sources[i]);
            target->isBackBuffer = true;
        }
        break;
    }
    case kGfxCmdResetContextState:
        device.ResetContextState(Read<UInt64>(stream, 8) != 0);
        StoreBackBufferRecords(stream);
        SignalCompletionOutsideReplay();
        break;
    case kGfxCmdSetDisplayTarget:
        device.SetDisplayTarget(SInt32(Read<UInt32>(stream)));
        StoreBackBufferRecords(stream);
        break;
    case kGfxCmdIssuePluginCustomBlit:
    {
        PluginEventAndDataFunc callback = Read<PluginEventAndDataFunc>(stream, 8);
        UInt8 parameters[kGfxCustomBlitParamsSize];
        const void* bytes = ReadBytes(stream, kGfxCustomBlitParamsSize, 8);
        if (bytes != nullptr)
            std::memcpy(parameters, bytes, sizeof(parameters));
        else
            std::memset(parameters, 0, sizeof(parameters));
        stream.ReadReleaseData();
        GfxTranslateCustomBlitParams(parameters);
        device.IssuePluginCustomBlit(callback, parameters);
        break;
    }
    default:
        break;
    }
}
