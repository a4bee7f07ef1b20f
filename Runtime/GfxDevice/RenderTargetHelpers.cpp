// Render-target activation, the memoryless rule, the clear fallback and the blit quad.
#include "Runtime/GfxDevice/RenderTargetHelpers.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderingServices.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
void RenderTargetHelpers_TakeActions(RenderSurfaceHandle surface, UInt8* load, UInt8* store)
{
    *load = surface->loadAction;
    *store = surface->storeAction;
    if ((surface->flags & kSurfaceMemoryless) == 0)
    {
        surface->loadAction = kGfxLoadActionLoad;
        surface->storeAction = kGfxStoreActionStore;
    }
}

void RenderTargetHelpers_MemorylessActions(UInt8* load, UInt8* store, const char* loadMessage,
                                           const char* storeMessage)
{
    if (*load == kGfxLoadActionLoad)
    {
        LogMessageOnce(loadMessage, kLogModeScriptingWarning, 0);
        *load = kGfxLoadActionDontCare;
    }
    if (*store == kGfxStoreActionStore)
    {
        LogMessageOnce(storeMessage, kLogModeScriptingWarning, 0);
        *store = kGfxStoreActionDontCare;
    }
}

bool RenderTargetHelpers_IsMemoryless(RenderSurfaceHandle surface)
{
    return surface != nullptr && (surface->flags & kSurfaceMemoryless) != 0;
}
} // namespace

void SetRenderTargetsFromSurfaces(GfxDevice& device, int count, const RenderSurfaceHandle* colour,
                                  RenderSurfaceHandle depth, int mipLevel, int cubeFace, int depthSlice, UInt32 flags)
{
    RenderTargetSetup setup;
    setup.colourCount = count;
    for (int i = 0; i < count && i < 8; ++i)
    {
        setup.colour[i] = colour[i];
        if (colour[i] != nullptr)
            RenderTargetHelpers_TakeActions(colour[i], &setup.colourLoadAction[i], &setup.colourStoreAction[i]);
    }
    if (depth != nullptr)
    {
        setup.depth = depth;
        RenderTargetHelpers_TakeActions(depth, &setup.depthLoadAction, &setup.depthStoreAction);
    }
    setup.mipLevel = mipLevel;
    setup.cubeFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    ApplyMemorylessActions(setup);
    SetRenderTargets(device, setup);
}

void BindFrameBufferInputs(const RenderPassSetup& setup, const RenderPassSubPass& subPass)
{
    static const FastPropertyName kInputNames[kMaxFrameBufferInputs] = {
        FastPropertyName("_KovraFBInput0"), FastPropertyName("_KovraFBInput1"), FastPropertyName("_KovraFBInput2"),
        FastPropertyName("_KovraFBInput3"), FastPropertyName("_KovraFBInput4"), FastPropertyName("_KovraFBInput5"),
        FastPropertyName("_KovraFBInput6"), FastPropertyName("_KovraFBInput7")};
    ShaderPropertySheet* globals = GetRenderingServices().GetGlobalProperties();
    if (globals == nullptr)
        return;
    const size_t count = subPass.inputs.size() < kMaxFrameBufferInputs ? subPass.inputs.size() : kMaxFrameBufferInputs;
    for (size_t i = 0; i < count; ++i)
    {
        const SInt32 index = subPass.inputs[i];
        if (index < 0 || static_cast<size_t>(index) >= setup.attachments.size())
            continue;
        const RenderSurfaceBase* surface = setup.attachments[index].surface;
        if (surface == nullptr)
            continue;
        globals->SetTexture(kInputNames[i], surface->textureID, surface->dimension, surface->samples > 1);
    }
}

void ApplyMemorylessActions(RenderTargetSetup& setup)
{
    for (int i = 0; i < setup.colourCount && i < 8; ++i)
    {
        if (RenderTargetHelpers_IsMemoryless(setup.colour[i]))
            RenderTargetHelpers_MemorylessActions(&setup.colourLoadAction[i], &setup.colourStoreAction[i],
                                                  "Ignoring color surface load action as it is memoryless",
                                                  "Ignoring color surface store action as it is memoryless");
    }
    if (RenderTargetHelpers_IsMemoryless(setup.depth))
        RenderTargetHelpers_MemorylessActions(&setup.depthLoadAction, &setup.depthStoreAction,
                                              "Ignoring depth surface load action as it is memoryless",
                                              "Ignoring depth surface store action as it is memoryless");
}

bool IsViewportWholeTarget(GfxDevice& device)
{
    const RectInt viewport = device.GetViewport();
    const int mip = device.GetStateValues().mipLevel;
    const int shift = mip > 0 && mip < 31 ? mip : 0;
    int width = device.GetActiveRenderTargetWidth() >> shift;
    int height = device.GetActiveRenderTargetHeight() >> shift;
    width = width < 1 ? 1 : width;
    height = height < 1 ? 1 : height;
    return viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
}

void ClearWithFallback(GfxDevice& device, UInt32 clearFlags, const float colour[4], float depth, int stencil,
                       ShaderPassContext& passContext)
{
    const bool whole = IsViewportWholeTarget(device);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GfxDeviceStateValues& state = device.GetStateValues();
    const bool oneEyeOfStereo = state.stereoMode != 0 && state.stereoEyeMask != 3;
    if ((!whole && !caps.clearRespectsScissor) || oneEyeOfStereo || caps.clearAlwaysWithQuad)
    {
        ClearWithQuad(device, clearFlags, colour, passContext);
        return;
    }
    if (whole)
    {
        device.Clear(clearFlags, colour, depth, stencil);
        return;
    }
    const bool scissorWasEnabled = device.IsScissorEnabled();
    const RectInt previousScissor = device.GetScissorRect();
    device.SetScissorRect(device.GetViewport());
    device.Clear(clearFlags, colour, depth, stencil);
    if (scissorWasEnabled)
        device.SetScissorRect(previousScissor);
    else
        device.DisableScissor();
}

void ClearWithQuad(GfxDevice& device, UInt32 clearFlags, const float colour[4], ShaderPassContext& passContext)
{
    RenderingServices& services = GetRenderingServices();
    Shader* shader = services.GetClearShader();
    // One pass per combination of the three clear flags.
    if (shader == nullptr || services.GetActivePassCount(shader) != 8)
        return;

    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    device.SaveStereoState();
    if (device.GetStateValues().stereoMode != 0)
    {
        const Matrix4x4f identity;
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, 0, ortho);
            device.SetStereoMatrix(eye, 1, identity);
            device.SetStereoMatrix(eye, 4, identity);
        }
    }
    const UInt8 savedInside = passContext.insideCommandBuffer;
    passContext.insideCommandBuffer = 1;

    services.ApplyPass(shader, static_cast<int>(clearFlags & 7), nullptr, passContext, nullptr);

    const bool savedWireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.ImmediateBegin(kPrimitiveQuads, 0);
    device.ImmediateColor(colour[0], colour[1], colour[2], colour[3]);
    device.ImmediateVertex(0.0f, 0.0f, -100.0f);
    device.ImmediateVertex(0.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 0.0f, -100.0f);
    device.ImmediateEnd();
    device.SetWireframe(savedWireframe);

    passContext.insideCommandBuffer = savedInside;
    device.RestoreStereoState();
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

bool WriteBlitQuad(GfxDevice& device, bool flipV, float u, float v, float width, float height)
{
    float top = v + height;
    float bottom = v;
    if (flipV)
    {
        top = v;
        bottom = v + height;
    }
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkPointers chunk;
    if (!vbo.AcquireChunk(sizeof(BlitQuadVertex), 4, 0, kPrimitiveQuads, chunk) || chunk.vertices == nullptr)
        return false;
    const BlitQuadVertex quad[4] = {
        {0.0f, 0.0f, 0.1f, u, bottom},
        {0.0f, 1.0f, 0.1f, u, top},
        {1.0f, 1.0f, 0.1f, u + width, top},
        {1.0f, 0.0f, 0.1f, u + width, bottom},
    };
    BlitQuadVertex* out = static_cast<BlitQuadVertex*>(chunk.vertices);
    for (int i = 0; i < 4; ++i)
        out[i] = quad[i];
    vbo.CommitChunk(4, 0);
    return true;
}

void DrawBlitQuad(GfxDevice& device, UInt32 channelMask)
{
    device.GetDynamicVBO().DrawCommittedChunk(GetRenderingServices().GetBlitQuadDeclaration(channelMask));
}

bool WriteStageParameters(dynamic_array<UInt8>& buffer, GpuProgram* outPrograms[kPassStageCount],
                          const GpuProgramParameters* outParameters[kPassStageCount],
                          const UInt8* outValues[kPassStageCount], const PassStageEntry* const entries[kPassStageCount],
                          const ShaderPropertySheet& sheet, const ShaderPropertySheet* fallback)
{
    size_t offsets[kPassStageCount];
    bool written = true;
    for (int stage = 0; stage < kPassStageCount; ++stage)
    {
        outPrograms[stage] = nullptr;
        outParameters[stage] = nullptr;
        outValues[stage] = nullptr;
        const PassStageEntry* entry = entries[stage];
        if (entry == nullptr || entry->parameters == nullptr)
            continue;
        offsets[stage] = buffer.size();
        if (!WriteAllParameters(*entry->parameters, {&sheet, fallback}, buffer))
        {
            written = false;
            continue;
        }
        outPrograms[stage] = entry->program;
        outParameters[stage] = entry->parameters;
    }
    for (int stage = 0; stage < kPassStageCount; ++stage)
        if (outParameters[stage] != nullptr)
            outValues[stage] = buffer.data() + offsets[stage];
    return written;
}
