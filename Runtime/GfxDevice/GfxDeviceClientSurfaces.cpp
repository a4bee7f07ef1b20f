// The client side of the render-surface operations that only pass surfaces and a few values.
// While the client serialises they travel as commands of their own instead of waiting twice for
// the render thread; otherwise the calling thread holds the real device and calls it at once.
// The surface pointer travels as the caller holds it: the worker hands the same pointer on.
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

using namespace GfxStream;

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

void GfxDeviceClient::SetColorSurfaceKeepHint(RenderSurfaceHandle surface, bool keep)
{
    if (!m_Serialize)
        return m_RealDevice->SetColorSurfaceKeepHint(surface, keep);
    WriteSurfaceCommand(kGfxCmdSetColorSurfaceKeepHint, {surface, 0, 0, 0.0f, UInt8(keep ? 1 : 0), 0, {}});
}

void GfxDeviceClient::SetDepthSurfaceKeepHint(RenderSurfaceHandle surface, bool keep)
{
    if (!m_Serialize)
        return m_RealDevice->SetDepthSurfaceKeepHint(surface, keep);
    WriteSurfaceCommand(kGfxCmdSetDepthSurfaceKeepHint, {surface, 0, 0, 0.0f, UInt8(keep ? 1 : 0), 0, {}});
}

void GfxDeviceClient::SetColorSurfaceLoadHint(RenderSurfaceHandle surface, UInt32 firstHint, UInt32 secondHint,
                                              bool enable, float value)
{
    if (!m_Serialize)
        return m_RealDevice->SetColorSurfaceLoadHint(surface, firstHint, secondHint, enable, value);
    const GfxSurfaceHintPayload payload = {surface, firstHint, secondHint, value, UInt8(enable ? 1 : 0), 0, {}};
    WriteSurfaceCommand(kGfxCmdSetColorSurfaceLoadHint, payload);
}

void GfxDeviceClient::SetDepthSurfaceLoadHint(RenderSurfaceHandle surface, bool stencil, UInt32 firstHint,
                                              UInt32 secondHint, bool enable, float value)
{
    if (!m_Serialize)
        return m_RealDevice->SetDepthSurfaceLoadHint(surface, stencil, firstHint, secondHint, enable, value);
    const GfxSurfaceHintPayload payload = {surface, firstHint, secondHint, value, UInt8(enable ? 1 : 0),
                                           UInt8(stencil ? 1 : 0), {}};
    WriteSurfaceCommand(kGfxCmdSetDepthSurfaceLoadHint, payload);
}

void GfxDeviceClient::SetSurfaceResolveFlags(RenderSurfaceBase* surface, UInt32 flags)
{
    if (!m_Serialize)
        return m_RealDevice->SetSurfaceResolveFlags(surface, flags);
    WriteSurfaceCommand(kGfxCmdSetSurfaceResolveFlags, {surface, flags, 0, 0.0f, 0, 0, {}});
}

void GfxDeviceClient::GenerateMips(RenderSurfaceBase* surface)
{
    if (!m_Serialize)
        return m_RealDevice->GenerateMips(surface);
    WriteSurfaceCommand(kGfxCmdGenerateMips, {surface, 0, 0, 0.0f, 0, 0, {}});
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serialize)
        return m_RealDevice->ResolveColorSurface(source, destination);
    WriteSurfacePairCommand(kGfxCmdResolveColorSurface, {source, destination, 0, 0, 0, 0});
}

void GfxDeviceClient::ResolveDepthSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serialize)
        return m_RealDevice->ResolveDepthSurface(source, destination);
    WriteSurfacePairCommand(kGfxCmdResolveDepthSurface, {source, destination, 0, 0, 0, 0});
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle colour, RenderSurfaceHandle depth, int x, int y,
                                            int width, int height)
{
    if (!m_Serialize)
        return m_RealDevice->GrabIntoRenderTexture(colour, depth, x, y, width, height);
    WriteSurfacePairCommand(kGfxCmdGrabIntoRenderTexture, {colour, depth, x, y, width, height});
}
