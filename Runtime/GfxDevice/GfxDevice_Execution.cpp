// Base bodies of the device slots that command-buffer execution and plug-ins reach: active render
// targets, back-buffer records, plug-in events, random-write targets, compute queues and GPU fences,
// and the built-in value tables. Devices without the feature keep these neutral bodies.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SinglePassStereo.h"

void GfxDevice::DrawBuffersIndirect(GfxBuffer*, const VertexStream*, int, VertexDeclaration*, GfxPrimitiveType, UInt32,
                                    UInt32)
{
}

int GfxDevice::GetActiveRenderTargets(RenderSurfaceHandle* colour, RenderSurfaceHandle& depth)
{
    int count = GetActiveRenderTargetCount();
    // Callers pass room for 8 surfaces; a device reporting more must not write past it.
    if (count > 8)
        count = 8;
    if (count < 0)
        count = 0;
    for (int i = 0; i < count; ++i)
        colour[i] = GetActiveRenderColorSurface(i);
    depth = GetActiveRenderDepthSurface();
    return count;
}

int GfxDevice::GetActiveRenderTargetWidth()
{
    RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int GfxDevice::GetActiveRenderTargetHeight()
{
    RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

RenderSurfaceHandle GfxDevice::GetBackBufferColorSurface()
{
    return m_BackBufferColor;
}

RenderSurfaceHandle GfxDevice::GetBackBufferDepthSurface()
{
    return m_BackBufferDepth;
}

void GfxDevice::InvokeOnRenderThread(PluginEventAndDataFunc callback, int eventId, void* data)
{
    if (callback != nullptr)
        callback(eventId, data);
}

void GfxDevice::IssuePluginCustomBlit(PluginEventAndDataFunc callback, const void* parameters)
{
    // Event 6 is the custom-blit event plug-ins register for.
    InvokeOnRenderThread(callback, 6, const_cast<void*>(parameters));
}

void GfxDevice::IssuePluginCustomTextureUpdate(PluginEventAndDataFunc, const void*)
{
    LOG_ERROR("IssuePluginCustomTextureUpdate is not supported by this GfxDevice");
}

void GfxDevice::IssuePluginEvent(PluginEventFunc callback, int eventId)
{
    if (callback == nullptr)
        return;
    BeforePluginEvent();
    callback(eventId);
    AfterPluginEvent();
}

void GfxDevice::SetRandomWriteTargetTexture(int, TextureID) {}
void GfxDevice::SetRandomWriteTargetBuffer(int, UInt32) {}
void GfxDevice::ClearRandomWriteTargets() {}
void GfxDevice::SetActiveComputeQueue(int) {}
void GfxDevice::SetSinglePassStereo(int mode)
{
    if (mode != m_State.stereoMode)
    {
        m_Stereo->SetMode(mode); // reads the mode being left
        m_State.stereoMode = mode;
        m_State.stateDirty = true;
    }
}

void GfxDevice::InsertGPUFence(GPUFence*, int) {}
void GfxDevice::WaitOnGPUFence(GPUFence*, int) {}

bool GfxDevice::SetBuiltinVectorValue(int index, const float* value)
{
    if (index < 0 || index >= kBuiltinVectorParamCount)
        return false;
    for (int i = 0; i < 4; ++i)
        m_BuiltinVectors[index][i] = value[i];
    m_BuiltinValuesChanged = true;
    return true;
}

bool GfxDevice::SetBuiltinMatrixValue(int index, const Matrix4x4f& value)
{
    if (index < 0 || index >= kBuiltinMatrixParamCount)
        return false;
    m_BuiltinMatrixValues[index] = value;
    m_BuiltinValuesChanged = true;
    return true;
}

const float* GfxDevice::GetBuiltinVectorValue(int index) const
{
    return index >= 0 && index < kBuiltinVectorParamCount ? m_BuiltinVectors[index] : nullptr;
}

const Matrix4x4f* GfxDevice::GetBuiltinMatrixValue(int index) const
{
    return index >= 0 && index < kBuiltinMatrixParamCount ? &m_BuiltinMatrixValues[index] : nullptr;
}
