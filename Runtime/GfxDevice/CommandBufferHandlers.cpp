// What each non-draw, non-compute command does when a run reaches it: render targets, random-write
// targets, copies and blits, clears, temporary render textures, global shader values, keywords,
// matrices, shadow sampling, plug-in events, fences and read-backs.
#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Internal/CommandBufferFormat.h"
#include "Runtime/GfxDevice/RenderTargetHelpers.h"

namespace
{
// The parameter block a custom-blit plug-in callback receives.
struct CommandBufferCustomBlitParams
{
    UInt32 sourceTexture; // 0 without a source
    UInt32 pad0;
    RenderSurfaceBase* destination; // colour surface; null without a destination
    UInt32 command;
    UInt32 userValue0;
    UInt32 userValue1;
    UInt32 pad1;
};
static_assert(sizeof(CommandBufferCustomBlitParams) == 32 || sizeof(void*) != 8);

// Table object of `index`, then the identifier's resolution; false skips the command.
bool CommandHandlers_ResolveTarget(CommandBufferRun& run, SInt32 index, SInt32 type, SInt32 nameID, const char* label,
                                   Texture** out)
{
    if (!CommandTableRenderTexture(run, index, out))
        return false;
    return GetAndCheckRT(run.state, type, nameID, label, out);
}

// Don't-care actions of a command override the setup; other values leave the setup's own.
void CommandHandlers_OverrideActions(RenderTargetSetup& setup, int colour, UInt8 load, UInt8 store)
{
    if (load == kGfxLoadActionDontCare)
        setup.colourLoadAction[colour] = load;
    if (store == kGfxStoreActionDontCare)
        setup.colourStoreAction[colour] = store;
}

void CommandHandlers_OverrideDepthActions(RenderTargetSetup& setup, UInt8 load, UInt8 store)
{
    if (load == kGfxLoadActionDontCare)
        setup.depthLoadAction = load;
    if (store == kGfxStoreActionDontCare)
        setup.depthStoreAction = store;
}

void CommandHandlers_SetRenderTarget(CommandBufferRun& run, const UInt8* p)
{
    Texture* texture = nullptr;
    if (!CommandHandlers_ResolveTarget(run, CommandPayloadI32(p, 0), CommandPayloadI32(p, 4), CommandPayloadI32(p, 8),
                                       "SetRenderTarget", &texture))
        return;
    RenderTargetSetup setup;
    run.services.CreateRenderTargetSetup(texture, CommandPayloadI32(p, 12), CommandPayloadI32(p, 16),
                                         CommandPayloadI32(p, 20), 0, &setup);
    for (int i = 0; i < setup.colourCount && i < 8; ++i)
        CommandHandlers_OverrideActions(setup, i, p[24], p[25]);
    CommandHandlers_OverrideDepthActions(setup, p[26], p[27]);
    run.services.ActivateSetup(setup, &texture, 1, 0);
    run.targetsChanged = true;
}

void CommandHandlers_SetRenderTargetMulti(CommandBufferRun& run, const UInt8* p)
{
    const SInt32 count = CommandPayloadI32(p, 0);
    if (count < 1 || count > 8)
    {
        CommandBufferLogOnce(kLogModeError,
                             "RenderingCommandBuffer: SetRenderTarget with %d colour buffers in %s (1 to 8 allowed); "
                             "command skipped",
                             count, run.buffer.m_Name.c_str());
        return;
    }
    RenderingServices& services = run.services;
    Texture* textures[8] = {};
    RenderSurfaceHandle colour[8] = {};
    bool resolved = true;
    for (int i = 0; i < count; ++i)
    {
        Texture* texture = nullptr;
        if (!CommandHandlers_ResolveTarget(run, CommandPayloadI32(p, 4 + 4 * i), CommandPayloadI32(p, 36 + 4 * i),
                                           CommandPayloadI32(p, 68 + 4 * i), "SetRenderTarget color buffer", &texture))
        {
            resolved = false;
            continue;
        }
        textures[i] = texture != nullptr ? services.GetCreated(texture) : nullptr;
        colour[i] = textures[i] != nullptr ? services.GetColorSurface(textures[i])
                                           : run.device.GetBackBufferColorSurface();
    }
    Texture* depthTexture = nullptr;
    RenderSurfaceHandle depth = nullptr;
    if (CommandHandlers_ResolveTarget(run, CommandPayloadI32(p, 100), CommandPayloadI32(p, 104),
                                      CommandPayloadI32(p, 108), "SetRenderTarget depth buffer", &depthTexture))
    {
        depthTexture = depthTexture != nullptr ? services.GetCreated(depthTexture) : nullptr;
        depth = depthTexture != nullptr ? services.GetDepthSurface(depthTexture) : run.device.GetBackBufferDepthSurface();
    }
    else
        resolved = false;
    if (!resolved)
        return;

    RenderTargetSetup setup;
    setup.colourCount = count;
    for (int i = 0; i < count; ++i)
    {
        setup.colour[i] = colour[i];
        if (colour[i] != nullptr)
        {
            setup.colourLoadAction[i] = colour[i]->loadAction;
            setup.colourStoreAction[i] = colour[i]->storeAction;
        }
    }
    setup.depth = depth;
    if (depth != nullptr)
    {
        setup.depthLoadAction = depth->loadAction;
        setup.depthStoreAction = depth->storeAction;
    }
    setup.mipLevel = CommandPayloadI32(p, 112);
    setup.cubeFace = CommandPayloadI32(p, 116);
    setup.depthSlice = CommandPayloadI32(p, 120);
    ApplyMemorylessActions(setup);
    for (int i = 0; i < count; ++i)
        CommandHandlers_OverrideActions(setup, i, p[124 + i], p[132 + i]);
    CommandHandlers_OverrideDepthActions(setup, p[140], p[141]);
    services.ActivateSetup(setup, textures, count, 0);
    run.targetsChanged = true;
}

void CommandHandlers_SetRandomWriteTarget(CommandBufferRun& run, const UInt8* p)
{
    const int slot = CommandPayloadI32(p, 0);
    Texture* texture = nullptr;
    if (!CommandHandlers_ResolveTarget(run, CommandPayloadI32(p, 4), CommandPayloadI32(p, 8), CommandPayloadI32(p, 12),
                                       "SetRWTexture target", &texture))
        return;
    RenderingServices& services = run.services;
    TextureID bound = 0;
    if (texture != nullptr && !services.IsRandomWriteEnabled(texture))
        CommandBufferLogOnce(kLogModeError,
                             "CommandBuffer: RenderTexture '%s' cannot be used with SetRandomWriteTarget because it "
                             "does not have random write enabled",
                             services.GetTextureName(texture));
    else if (texture != nullptr)
    {
        Texture* created = services.GetCreated(texture);
        bound = created != nullptr ? services.GetTextureID(created) : 0;
    }
    run.device.SetRandomWriteTargetTexture(slot, bound);
}

void CommandHandlers_CopyTexture(CommandBufferRun& run, const UInt8* p)
{
    TextureCopyArgs args;
    if (!CommandTableTexture(run, CommandPayloadI32(p, 0), &args.source) ||
        !CommandTableTexture(run, CommandPayloadI32(p, 36), &args.destination))
        return;
    bool resolved = true;
    if (args.source == nullptr)
        resolved = GetAndCheckRT(run.state, CommandPayloadI32(p, 4), CommandPayloadI32(p, 8), "Copy source", &args.source);
    if (args.destination == nullptr)
    {
        resolved = GetAndCheckRT(run.state, CommandPayloadI32(p, 40), CommandPayloadI32(p, 44), "Copy destination",
                                 &args.destination) &&
                   resolved;
        if (args.destination != nullptr)
            args.destination = run.services.GetCreated(args.destination);
    }
    args.form = CommandPayloadI32(p, 64);
    if (!resolved || args.form < 1 || args.form > 4)
        return;
    args.sourceElement = CommandPayloadI32(p, 12);
    args.sourceMip = CommandPayloadI32(p, 16);
    args.sourceX = CommandPayloadI32(p, 20);
    args.sourceY = CommandPayloadI32(p, 24);
    args.width = CommandPayloadI32(p, 28);
    args.height = CommandPayloadI32(p, 32);
    args.destinationElement = CommandPayloadI32(p, 48);
    args.destinationMip = CommandPayloadI32(p, 52);
    args.destinationX = CommandPayloadI32(p, 56);
    args.destinationY = CommandPayloadI32(p, 60);
    run.services.CopyTexture(args);
}

void CommandHandlers_Blit(CommandBufferRun& run, const UInt8* p)
{
    RenderingServices& services = run.services;
    static const SInt32 s_mainTexNameID = services.GetPropertyNameID("_MainTex");

    Texture* source = nullptr;
    if (!CommandTableTexture(run, CommandPayloadI32(p, 0), &source))
        return;
    if (source == nullptr)
        GetAndCheckRT(run.state, CommandPayloadI32(p, 4), CommandPayloadI32(p, 8), "Blit source", &source);

    const SInt32 materialIndex = CommandPayloadI32(p, 24);
    SharedMaterialData* data = nullptr;
    Shader* shader = nullptr;
    if (materialIndex != -1)
    {
        SInt32 checked;
        if (!CommandTableMaterial(run, materialIndex, &checked))
            return;
        data = run.state.materialData[size_t(checked)];
        shader = run.state.shaders[size_t(checked)];
    }
    const SInt32 destinationType = CommandPayloadI32(p, 16);
    UInt32 flags = destinationType != 1 ? 1u : 0u;
    if (source != nullptr && data != nullptr &&
        services.SheetHasProperty(services.GetMaterialProperties(data), s_mainTexNameID))
        flags |= 2u;

    Texture* destination = nullptr;
    if (!CommandHandlers_ResolveTarget(run, CommandPayloadI32(p, 12), destinationType, CommandPayloadI32(p, 20),
                                       "Blit destination", &destination))
        return;

    int slice = 0;
    if (destinationType == 1)
        slice = run.device.GetStateValues().depthSlice;
    else if (source != nullptr && destination != nullptr && services.GetDimension(source) == kTexDim2DArray &&
             services.GetDimension(destination) == kTexDim2DArray && services.GetStereoUsage(source) == 2 &&
             services.GetStereoUsage(destination) == 2)
        slice = -1;

    if (data == nullptr)
    {
        const float scale[2] = {CommandPayloadF32(p, 32), CommandPayloadF32(p, 36)};
        const float offset[2] = {CommandPayloadF32(p, 40), CommandPayloadF32(p, 44)};
        services.Blit(run.context, source, destination, slice, scale, offset, flags);
    }
    else
        services.BlitWithMaterial(run.context, source, destination, slice, data, shader, "(Unknown material)",
                                  CommandPayloadI16(p, 28), flags);
    run.targetsChanged = true;
}

void CommandHandlers_GetTemporaryRT(CommandBufferRun& run, const UInt8* p)
{
    RenderingServices& services = run.services;
    TempRenderTextureDesc desc;
    std::memcpy(desc.head, p + 4, sizeof(desc.head));
    desc.stereoUsage = CommandPayloadI32(p, 36);
    std::memcpy(desc.tail, p + 40, sizeof(desc.tail));
    if (p[52] != 0)
        desc.stereoUsage = run.device.GetStateValues().stereoMode != 0 ? 2 : 0;
    Texture* pooled = services.GetTempBuffer(desc);
    if (pooled == nullptr)
        return;
    Texture* texture = services.GetCreated(pooled);
    if (texture == nullptr)
    {
        // Nothing will ever release it by name: hand it back now.
        services.ReleaseTempBuffer(pooled);
        return;
    }
    services.SetFilterMode(texture, CommandPayloadI32(p, 48));
    const SInt32 nameID = CommandPayloadI32(p, 0);
    run.state.tempPairs->push_back(TempRTPair{nameID, texture});
    services.SetSheetTexture(run.context.globalProperties, nameID, texture);
}

void CommandHandlers_ReleaseTemporaryRT(CommandBufferRun& run, const UInt8* p)
{
    TempRTPair* pair = FindTempRTPair(run.state, CommandPayloadI32(p, 0));
    if (pair == nullptr)
        return;
    run.services.ReleaseTempBuffer(pair->texture);
    dynamic_array<TempRTPair>& pairs = *run.state.tempPairs;
    *pair = pairs.back();
    pairs.pop_back();
}

// Built-in IDs carry their kind in the top two bits: 01 vectors, 10 matrices.
void CommandHandlers_SetGlobalVectorOrMatrix(CommandBufferRun& run, const UInt8* p, bool matrix)
{
    const SInt32 nameID = CommandPayloadI32(p, 0);
    const UInt32 kindBits = matrix ? 0x80000000u : 0x40000000u;
    const bool builtin = nameID != -1 && (UInt32(nameID) & 0xC0000000u) == kindBits;
    Matrix4x4f value;
    float vector[4];
    if (matrix)
        CommandPayloadMatrix(p, 4, &value);
    else
        std::memcpy(vector, p + 4, sizeof(vector));
    if (!builtin)
    {
        if (matrix)
            run.services.SetSheetMatrix(run.context.globalProperties, nameID, value);
        else
            run.services.SetSheetVector(run.context.globalProperties, nameID, vector);
        return;
    }
    const int index = int(UInt32(nameID) & 0x3FFFFFFFu);
    const bool stored = matrix ? run.device.SetBuiltinMatrixValue(index, value)
                               : run.device.SetBuiltinVectorValue(index, vector);
    if (!stored)
        CommandBufferLogOnce(kLogModeError,
                             "RenderingCommandBuffer: built-in %s %d does not exist (in %s); value not set",
                             matrix ? "matrix" : "vector", index, run.buffer.m_Name.c_str());
}

void CommandHandlers_SetGlobalTexture(CommandBufferRun& run, const UInt8* p)
{
    Texture* texture = nullptr;
    if (!CommandTableTexture(run, CommandPayloadI32(p, 4), &texture))
        return;
    const SInt32 type = CommandPayloadI32(p, 8);
    if (type != -1 && !GetAndCheckRT(run.state, type, CommandPayloadI32(p, 12), "SetGlobalTexture", &texture))
        return;
    run.services.SetSheetTexture(run.context.globalProperties, CommandPayloadI32(p, 0), texture);
}

void CommandHandlers_SetViewProjection(CommandBufferRun& run, const UInt8* p)
{
    Matrix4x4f projection, view;
    CommandPayloadMatrix(p, 0, &projection);
    CommandPayloadMatrix(p, 64, &view);
    const bool hasProjection = p[128] != 0;
    const bool hasView = p[129] != 0;
    if (hasProjection)
    {
        run.device.SetProjectionMatrix(projection);
        if (hasView)
            run.device.SetViewMatrix(view);
        else
            run.device.UpdateViewProjectionMatrix();
    }
    else if (hasView)
        run.device.SetViewMatrix(view);
    run.services.UpdateDeviceViewProjection(run.device);
}

void CommandHandlers_SetShadowSamplingMode(CommandBufferRun& run, const UInt8* p)
{
    RenderingServices& services = run.services;
    const SInt32 index = CommandPayloadI32(p, 0);
    Texture* texture = index >= 0 && size_t(index) < run.state.renderTextures.size()
                           ? run.state.renderTextures[size_t(index)]
                           : nullptr;
    if (!GetAndCheckRT(run.state, CommandPayloadI32(p, 4), CommandPayloadI32(p, 8), "Shadowmap", &texture) ||
        texture == nullptr || !services.HasDepthFormat(texture))
        return;
    const int mode = CommandPayloadI32(p, 12);
    bool known = false;
    for (const TempRTPair& changed : run.shadowTextures)
        known = known || changed.texture == texture;
    // Remember the filter from before the first change: a second change would otherwise record the
    // point filter the first one set, and the restore would keep it.
    if (!known)
        run.shadowTextures.push_back(TempRTPair{services.GetFilterMode(texture), texture});
    services.SetShadowSamplingMode(texture, mode);
    if (mode == 1)
        services.SetFilterMode(texture, 0);
}

void CommandHandlers_Fence(CommandBufferRun& run, UInt32 type, const UInt8* p)
{
    // Recorded data names a fence by its index in the buffer's fence table, never by address.
    const UInt64 index = CommandPayloadU64(p, 0);
    if (index >= run.buffer.m_Fences.size())
    {
        CommandBufferLogOnce(kLogModeError,
                             "RenderingCommandBuffer: GPU fence %llu is not one of the %u fences of %s; command skipped",
                             static_cast<unsigned long long>(index), unsigned(run.buffer.m_Fences.size()),
                             run.buffer.m_Name.c_str());
        return;
    }
    GPUFence* fence = run.buffer.m_Fences[size_t(index)];
    if (type == kCmdInsertGPUFence)
        run.device.InsertGPUFence(fence, CommandPayloadI32(p, 8));
    else
        run.device.WaitOnGPUFence(fence, CommandPayloadI32(p, 8));
}

void CommandHandlers_ResolveAntiAliased(CommandBufferRun& run, const UInt8* p)
{
    RenderingServices& services = run.services;
    Texture* texture = services.FindRenderTexture(CommandPayloadI32(p, 0));
    if (texture == nullptr)
        return;
    const SInt32 targetID = CommandPayloadI32(p, 4);
    RenderSurfaceHandle source = services.GetColorSurface(texture);
    RenderSurfaceHandle destination = nullptr;
    if (targetID != 0)
    {
        Texture* target = services.FindRenderTexture(targetID);
        destination = target != nullptr ? services.GetColorSurface(target) : nullptr;
    }
    else
        destination = services.GetResolveSurface(texture);
    if (source != nullptr && destination != nullptr)
        run.device.ResolveColorSurface(source, destination);
}

PluginEventAndDataFunc CommandHandlers_PluginCallback(CommandBufferRun& run, UInt64 handle)
{
    PluginEventAndDataFunc callback = run.services.ResolvePluginEventAndData(handle);
    if (callback == nullptr)
        CommandBufferLogOnce(kLogModeError,
                             "RenderingCommandBuffer: plug-in callback %llu in %s is not registered; command skipped",
                             static_cast<unsigned long long>(handle), run.buffer.m_Name.c_str());
    return callback;
}

void CommandHandlers_PluginCustomBlit(CommandBufferRun& run, const UInt8* p)
{
    PluginEventAndDataFunc callback = CommandHandlers_PluginCallback(run, CommandPayloadU64(p, 0));
    if (callback == nullptr)
        return;
    const RenderTargetIdentifier sourceID{CommandPayloadI32(p, 12), CommandPayloadI32(p, 16), CommandPayloadI32(p, 20)};
    const RenderTargetIdentifier destinationID{CommandPayloadI32(p, 24), CommandPayloadI32(p, 28),
                                               CommandPayloadI32(p, 32)};
    Texture* source = ResolveIdentifierWithInstance(run.state, sourceID, "Plugin Custom Blit Source");
    Texture* destination = ResolveIdentifierWithInstance(run.state, destinationID, "Plugin Custom Blit Destination");
    CommandBufferCustomBlitParams params = {};
    params.sourceTexture = source != nullptr ? run.services.GetTextureID(source) : 0;
    params.destination = destination != nullptr ? run.services.GetColorSurface(destination) : nullptr;
    params.command = CommandPayloadU32(p, 8);
    params.userValue0 = CommandPayloadU32(p, 36);
    params.userValue1 = CommandPayloadU32(p, 40);
    run.device.IssuePluginCustomBlit(callback, &params);
}

void CommandHandlers_PluginTextureUpdate(CommandBufferRun& run, const UInt8* p)
{
    PluginEventAndDataFunc callback = CommandHandlers_PluginCallback(run, CommandPayloadU64(p, 0));
    if (callback == nullptr)
        return;
    const UInt32 valueA = CommandPayloadU32(p, 8);
    const UInt32 valueB = CommandPayloadU32(p, 12);
    alignas(8) UInt8 params[48] = {};
    params[0] = p[16];
    if (p[16] == 0)
    {
        std::memcpy(params + 16, &valueB, 4);
        std::memcpy(params + 20, &valueA, 4);
    }
    else
    {
        const UInt64 wideA = valueA;
        std::memcpy(params + 16, &wideA, 8);
        std::memcpy(params + 24, &valueB, 4);
    }
    run.device.IssuePluginCustomTextureUpdate(callback, params);
}

// Read-back callbacks are named by their index in the buffer's callback table.
const ScriptCallbackHandle* CommandHandlers_ReadbackCallback(CommandBufferRun& run, UInt64 index)
{
    if (index < run.buffer.m_ScriptCallbacks.size())
        return &run.buffer.m_ScriptCallbacks[size_t(index)];
    CommandBufferLogOnce(kLogModeError,
                         "RenderingCommandBuffer: read-back callback %llu is not one of the %u callbacks of %s; "
                         "command skipped",
                         static_cast<unsigned long long>(index), unsigned(run.buffer.m_ScriptCallbacks.size()),
                         run.buffer.m_Name.c_str());
    return nullptr;
}
} // namespace

void RunCommandBufferHandler(CommandBufferRun& run, UInt32 type, const UInt8* p, size_t)
{
    GfxDevice& device = run.device;
    RenderingServices& services = run.services;
    ShaderPropertySheet* globals = run.context.globalProperties;
    switch (type)
    {
        case kCmdSetRenderTarget: CommandHandlers_SetRenderTarget(run, p); break;
        case kCmdSetRenderTargetMulti: CommandHandlers_SetRenderTargetMulti(run, p); break;
        case kCmdSetRandomWriteTarget: CommandHandlers_SetRandomWriteTarget(run, p); break;
        case kCmdSetRandomWriteTargetBuffer:
        {
            ComputeBuffer* buffer = services.ResolveComputeBuffer(CommandPayloadU64(p, 8));
            if (buffer != nullptr && p[4] == 0)
                services.SetCounterValue(buffer, 0);
            device.SetRandomWriteTargetBuffer(CommandPayloadI32(p, 0),
                                              buffer != nullptr ? services.GetComputeBufferID(buffer) : 0);
            break;
        }
        case kCmdClearRandomWriteTargets: device.ClearRandomWriteTargets(); break;
        case kCmdSetViewport:
        case kCmdEnableScissorRect:
        {
            const RectInt rect{CommandPayloadI32(p, 0), CommandPayloadI32(p, 4), CommandPayloadI32(p, 8),
                               CommandPayloadI32(p, 12)};
            if (type == kCmdSetViewport)
                device.SetViewport(rect);
            else
            {
                device.SetScissorRect(rect);
                run.scissorTouched = true;
            }
            break;
        }
        case kCmdDisableScissorRect:
            device.DisableScissor();
            run.scissorTouched = true;
            break;
        case kCmdCopyTexture: CommandHandlers_CopyTexture(run, p); break;
        case kCmdConvertTexture:
        {
            Texture* source = nullptr;
            Texture* destination = nullptr;
            if (CommandTableTexture(run, CommandPayloadI32(p, 0), &source) &&
                CommandTableTexture(run, CommandPayloadI32(p, 8), &destination))
                services.ConvertTexture(source, CommandPayloadI32(p, 4), destination, CommandPayloadI32(p, 12));
            break;
        }
        case kCmdBlit: CommandHandlers_Blit(run, p); break;
        case kCmdClearRenderTarget:
        {
            float colour[4];
            std::memcpy(colour, p, sizeof(colour));
            ClearWithFallback(device, CommandPayloadU32(p, 16), colour, CommandPayloadF32(p, 20),
                              CommandPayloadI32(p, 24), run.context);
            break;
        }
        case kCmdGetTemporaryRT: CommandHandlers_GetTemporaryRT(run, p); break;
        case kCmdReleaseTemporaryRT: CommandHandlers_ReleaseTemporaryRT(run, p); break;
        case kCmdSetGlobalFloat:
            services.SetSheetFloat(globals, CommandPayloadI32(p, 0), CommandPayloadF32(p, 4));
            break;
        case kCmdSetGlobalVector: CommandHandlers_SetGlobalVectorOrMatrix(run, p, false); break;
        case kCmdSetGlobalMatrix: CommandHandlers_SetGlobalVectorOrMatrix(run, p, true); break;
        case kCmdSetGlobalTexture: CommandHandlers_SetGlobalTexture(run, p); break;
        case kCmdSetGlobalBuffer:
            services.SetSheetBuffer(globals, CommandPayloadI32(p, 0), CommandPayloadU32(p, 4));
            break;
        case kCmdSetGlobalFloatArray:
        case kCmdSetGlobalVectorArray:
        case kCmdSetGlobalMatrixArray:
            services.SetSheetArray(globals, CommandPayloadI32(p, 0), int(type - kCmdSetGlobalFloatArray),
                                   reinterpret_cast<const float*>(p + 8), CommandPayloadI32(p, 4));
            break;
        case kCmdSetShaderKeyword:
        {
            const SInt32 keyword = CommandPayloadI32(p, 0);
            if (p[4] != 0)
                run.context.keywords.Enable(keyword);
            else
                run.context.keywords.Disable(keyword);
            break;
        }
        case kCmdSetViewProjectionMatrices: CommandHandlers_SetViewProjection(run, p); break;
        case kCmdSetGlobalDepthBias: device.SetGlobalDepthBias(CommandPayloadF32(p, 0), CommandPayloadF32(p, 4)); break;
        case kCmdSetShadowSamplingMode: CommandHandlers_SetShadowSamplingMode(run, p); break;
        case kCmdIssuePluginEvent:
        {
            PluginEventFunc callback = services.ResolvePluginEvent(CommandPayloadU64(p, 0));
            if (callback != nullptr)
                device.IssuePluginEvent(callback, CommandPayloadI32(p, 8));
            else
                CommandBufferLogOnce(kLogModeError,
                                     "RenderingCommandBuffer: plug-in callback %llu in %s is not registered; command "
                                     "skipped",
                                     static_cast<unsigned long long>(CommandPayloadU64(p, 0)),
                                     run.buffer.m_Name.c_str());
            break;
        }
        case kCmdInert38:
        case kCmdInert39: break;
        case kCmdInsertGPUFence:
        case kCmdWaitOnGPUFence: CommandHandlers_Fence(run, type, p); break;
        case kCmdGenerateMips:
            if (Texture* texture = services.FindRenderTexture(CommandPayloadI32(p, 0)))
                services.GenerateMips(texture);
            break;
        case kCmdResolveAntiAliasedSurface: CommandHandlers_ResolveAntiAliased(run, p); break;
        case kCmdIssuePluginEventAndData:
            if (PluginEventAndDataFunc callback = CommandHandlers_PluginCallback(run, CommandPayloadU64(p, 0)))
                device.InvokeOnRenderThread(callback, CommandPayloadI32(p, 8),
                                            services.ResolvePluginData(CommandPayloadU64(p, 16)));
            break;
        case kCmdIssuePluginCustomBlit: CommandHandlers_PluginCustomBlit(run, p); break;
        case kCmdIssuePluginCustomTextureUpdate: CommandHandlers_PluginTextureUpdate(run, p); break;
        case kCmdSetInvertCulling: device.SetReverseCulling(p[0] != 0); break;
        case kCmdRequestAsyncReadbackBuffer:
            if (const ScriptCallbackHandle* callback = CommandHandlers_ReadbackCallback(run, CommandPayloadU64(p, 16)))
                services.RequestBufferReadback(CommandPayloadU64(p, 0), CommandPayloadU32(p, 8),
                                               CommandPayloadU32(p, 12), *callback);
            break;
        case kCmdRequestAsyncReadbackTexture:
            if (const ScriptCallbackHandle* callback = CommandHandlers_ReadbackCallback(run, CommandPayloadU64(p, 40)))
            {
                int region[7];
                for (int i = 0; i < 7; ++i)
                    region[i] = CommandPayloadI32(p, 8 + 4 * size_t(i));
                services.RequestTextureReadback(CommandPayloadU64(p, 0), region, CommandPayloadI32(p, 36), *callback);
            }
            break;
        default: break;
    }
}
