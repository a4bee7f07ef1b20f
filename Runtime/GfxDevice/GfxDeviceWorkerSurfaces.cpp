// The render-thread side of the render-surface commands that pass surfaces and a few values.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"

using namespace GfxStream;

void GfxDeviceWorker::RunSurfaceCommand(UInt32 command, ThreadedStreamBuffer& stream)
{
    if (command == kGfxCmdResolveColorSurface || command == kGfxCmdResolveDepthSurface ||
        command == kGfxCmdGrabIntoRenderTexture)
    {
        const GfxSurfacePairPayload pair = Read<GfxSurfacePairPayload>(stream, 8);
        stream.ReadReleaseData();
        if (command == kGfxCmdResolveColorSurface)
            m_RealDevice->ResolveColorSurface(pair.first, pair.second);
        else if (command == kGfxCmdResolveDepthSurface)
            m_RealDevice->ResolveDepthSurface(pair.first, pair.second);
        else
            m_RealDevice->GrabIntoRenderTexture(pair.first, pair.second, pair.x, pair.y, pair.width, pair.height);
        return;
    }
    const GfxSurfaceHintPayload p = Read<GfxSurfaceHintPayload>(stream, 8);
    stream.ReadReleaseData();
    GfxDevice& device = *m_RealDevice;
    switch (command)
    {
    case kGfxCmdSetColorSurfaceKeepHint:
        device.SetColorSurfaceKeepHint(p.surface, p.enable != 0);
        break;
    case kGfxCmdSetDepthSurfaceKeepHint:
        device.SetDepthSurfaceKeepHint(p.surface, p.enable != 0);
        break;
    case kGfxCmdSetColorSurfaceLoadHint:
        device.SetColorSurfaceLoadHint(p.surface, p.firstHint, p.secondHint, p.enable != 0, p.value);
        break;
    case kGfxCmdSetDepthSurfaceLoadHint:
        device.SetDepthSurfaceLoadHint(p.surface, p.stencil != 0, p.firstHint, p.secondHint, p.enable != 0, p.value);
        break;
    case kGfxCmdSetSurfaceResolveFlags:
        device.SetSurfaceResolveFlags(p.surface, p.firstHint);
        break;
    case kGfxCmdGenerateMips:
        device.GenerateMips(p.surface);
        break;
    default:
        break;
    }
}
