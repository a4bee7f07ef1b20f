#include "Runtime/GfxDevice/GfxRenderPass.h"

#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderTargetHelpers.h"

namespace
{
struct RenderPassAttachmentUse
{
    SInt32 firstUse = 134217727; // 2^27 - 1: never written
    SInt32 lastUse = 0;
    bool usedAsInput = false;
};

SInt32 RenderPassLoadAction(SInt32 action, const RenderPassAttachmentUse& use, int subPass)
{
    // Clearing or discarding only makes sense where the attachment is first written; any later
    // subpass must see what the earlier ones left.
    if ((action == kGfxLoadActionClear || action == kGfxLoadActionDontCare) && use.firstUse < subPass)
        return kGfxLoadActionLoad;
    return action;
}

SInt32 RenderPassStoreAction(SInt32 action, const RenderPassAttachmentUse& use, int subPass)
{
    if (action == kGfxStoreActionResolve || action == kGfxStoreActionStoreAndResolve)
        return kGfxStoreActionStore; // resolves happen once, when the pass ends
    if (action == kGfxStoreActionDontCare)
        return use.firstUse >= subPass && !use.usedAsInput ? kGfxStoreActionDontCare : kGfxStoreActionStore;
    return action;
}

// Signed bit field [shift, shift + bits) of a packed sub-resource.
SInt32 RenderPassSubResourceField(UInt32 packed, int shift, int bits)
{
    const UInt32 field = (packed >> shift) & ((1u << bits) - 1);
    const UInt32 sign = 1u << (bits - 1);
    return static_cast<SInt32>(field ^ sign) - static_cast<SInt32>(sign);
}

bool RenderPassIndexValid(const RenderPassSetup& setup, SInt32 index)
{
    return index >= 0 && static_cast<size_t>(index) < setup.attachments.size();
}
} // namespace

void SetRenderTargets(GfxDevice& device, const RenderTargetSetup& setup)
{
    if (setup.colourCount < 0 || setup.colourCount > 8)
    {
        LOG_ERROR("SetRenderTargets: Invalid color target count %d", setup.colourCount);
        return;
    }
    for (int i = 0; i < setup.colourCount; ++i)
    {
        if (setup.colour[i] != nullptr && !setup.colour[i]->isColor)
        {
            LOG_ERROR("SetRenderTargets: Cannot set a depth surface as a color render target");
            return;
        }
    }
    if (setup.depth != nullptr && setup.depth->isColor)
    {
        LOG_ERROR("SetRenderTargets: Cannot set a color surface as a depth render target");
        return;
    }
    device.SetRenderTargetSubResource(setup.cubeFace, setup.mipLevel, setup.depthSlice);
    device.SetRenderTargetsImpl(setup);
}

bool ValidateRenderPass(const RenderPassSetup& setup)
{
    if (setup.attachments.empty())
    {
        LOG_ERROR("BeginRenderPass: No attachments specified");
        return false;
    }
    if (setup.subPasses.empty())
    {
        LOG_ERROR("BeginRenderPass: No subpasses specified");
        return false;
    }
    const RenderSurfaceBase* reference = nullptr;
    for (size_t i = 0; i < setup.attachments.size(); ++i)
    {
        const RenderSurfaceBase* surface = setup.attachments[i].surface;
        if (surface == nullptr)
        {
            LOG_ERROR("BeginRenderPass: Attachment surface == NULL");
            return false;
        }
        if (reference == nullptr || reference->width == 0 || reference->height == 0)
        {
            reference = surface;
            continue;
        }
        if (surface->width == 0 || surface->height == 0)
            continue;
        if (surface->width != reference->width || surface->height != reference->height)
        {
            LOG_ERROR("BeginRenderPass: Attachment resolutions must match: (%dx%d) vs (%dx%d) in attachment %d",
                      reference->width, reference->height, surface->width, surface->height, static_cast<int>(i));
            return false;
        }
        if (surface->samples != reference->samples)
        {
            LOG_ERROR("BeginRenderPass: Attachment AA sample counts must match");
            return false;
        }
    }
    // Indexes come from data: one that names no attachment is refused rather than followed.
    if (setup.depthAttachmentIndex != -1)
    {
        if (!RenderPassIndexValid(setup, setup.depthAttachmentIndex))
        {
            LOG_ERROR("BeginRenderPass: Invalid depth attachment index %d", setup.depthAttachmentIndex);
            return false;
        }
        if (setup.attachments[setup.depthAttachmentIndex].surface->isColor)
        {
            LOG_ERROR("BeginRenderPass: Cannot use color surface as depth attachment");
            return false;
        }
    }
    for (const RenderPassSubPass& subPass : setup.subPasses)
    {
        if (subPass.colorOutputs.size() > 8)
        {
            LOG_ERROR("BeginRenderPass: Too many color outputs in a subpass (%d)",
                      static_cast<int>(subPass.colorOutputs.size()));
            return false;
        }
        // Each input is bound to one of a fixed set of global names.
        if (subPass.inputs.size() > kMaxFrameBufferInputs)
        {
            LOG_ERROR("BeginRenderPass: Too many frame-buffer inputs in a subpass (%d)",
                      static_cast<int>(subPass.inputs.size()));
            return false;
        }
        for (SInt32 index : subPass.inputs)
        {
            if (!RenderPassIndexValid(setup, index))
            {
                LOG_ERROR("BeginRenderPass: Invalid attachment index %d", index);
                return false;
            }
        }
        for (SInt32 index : subPass.colorOutputs)
        {
            if (!RenderPassIndexValid(setup, index))
            {
                LOG_ERROR("BeginRenderPass: Invalid attachment index %d", index);
                return false;
            }
            if (!setup.attachments[index].surface->isColor)
            {
                LOG_ERROR("BeginRenderPass: Cannot use depth surface as color attachment");
                return false;
            }
        }
    }
    return true;
}

void BeginRenderPass(GfxDevice& device, const RenderPassSetup& setup)
{
    if (!ValidateRenderPass(setup))
        return;
    RenderPassState& state = device.GetRenderPassState();
    if (&setup != &state.setup)
        state.setup = setup;
    state.currentSubPass = 0;
    device.BeginRenderPassImpl(state.setup);
}

void NextSubPass(GfxDevice& device)
{
    RenderPassState& state = device.GetRenderPassState();
    if (state.currentSubPass == -1)
    {
        LOG_ERROR("NextSubPass: Not inside a renderpass");
        return;
    }
    ++state.currentSubPass;
    if (static_cast<size_t>(state.currentSubPass) < state.setup.subPasses.size())
        device.NextSubPassImpl();
    else
        LOG_ERROR("NextSubPass: Already at the last subpass");
}

void EndRenderPass(GfxDevice& device)
{
    RenderPassState& state = device.GetRenderPassState();
    if (state.currentSubPass == -1)
    {
        LOG_ERROR("EndRenderPass: Not inside a renderpass");
        return;
    }
    device.EndRenderPassImpl();
    state.currentSubPass = -1;
}

void ComputeRenderPassActions(const RenderPassSetup& setup, std::vector<RenderPassSubPassActions>& out)
{
    std::vector<RenderPassAttachmentUse> uses(setup.attachments.size());
    const int subPassCount = static_cast<int>(setup.subPasses.size());
    const bool hasDepth = RenderPassIndexValid(setup, setup.depthAttachmentIndex);
    if (hasDepth)
    {
        uses[setup.depthAttachmentIndex].firstUse = 0;
        uses[setup.depthAttachmentIndex].lastUse = subPassCount - 1;
    }
    for (int j = 0; j < subPassCount; ++j)
    {
        for (SInt32 index : setup.subPasses[j].inputs)
            if (RenderPassIndexValid(setup, index))
                uses[index].usedAsInput = true;
        for (SInt32 index : setup.subPasses[j].colorOutputs)
        {
            if (!RenderPassIndexValid(setup, index))
                continue;
            uses[index].firstUse = uses[index].firstUse < j ? uses[index].firstUse : j;
            uses[index].lastUse = uses[index].lastUse > j ? uses[index].lastUse : j;
        }
    }
    out.assign(subPassCount, RenderPassSubPassActions());
    for (int j = 0; j < subPassCount; ++j)
    {
        const std::vector<SInt32>& outputs = setup.subPasses[j].colorOutputs;
        RenderPassSubPassActions& actions = out[j];
        actions.colourLoad.assign(outputs.size(), kGfxLoadActionLoad);
        actions.colourStore.assign(outputs.size(), kGfxStoreActionStore);
        for (size_t k = 0; k < outputs.size(); ++k)
        {
            if (!RenderPassIndexValid(setup, outputs[k]))
                continue;
            const RenderPassAttachment& attachment = setup.attachments[outputs[k]];
            actions.colourLoad[k] = RenderPassLoadAction(attachment.loadAction, uses[outputs[k]], j);
            actions.colourStore[k] = RenderPassStoreAction(attachment.storeAction, uses[outputs[k]], j);
        }
        if (hasDepth)
        {
            const RenderPassAttachment& depth = setup.attachments[setup.depthAttachmentIndex];
            actions.depthLoad = RenderPassLoadAction(depth.loadAction, uses[setup.depthAttachmentIndex], j);
            actions.depthStore = RenderPassStoreAction(depth.storeAction, uses[setup.depthAttachmentIndex], j);
        }
    }
}

void GfxDevice::BeginRenderPassImpl(const RenderPassSetup& setup)
{
    ComputeRenderPassActions(setup, m_RenderPass.actions);
    NextSubPassImpl();
}

void GfxDevice::NextSubPassImpl()
{
    const RenderPassSetup& setup = m_RenderPass.setup;
    const int s = m_RenderPass.currentSubPass;
    if (s < 0 || static_cast<size_t>(s) >= setup.subPasses.size() ||
        static_cast<size_t>(s) >= m_RenderPass.actions.size())
        return;
    const RenderPassSubPass& subPass = setup.subPasses[s];
    const RenderPassSubPassActions& actions = m_RenderPass.actions[s];

    RenderTargetSetup targets;
    targets.flags = kGfxRenderTargetFromRenderPass;
    targets.colourCount = static_cast<SInt32>(subPass.colorOutputs.size());
    UInt32 clearFlags = 0;
    const float* clearColour = nullptr;
    float clearDepth = 1.0f;
    int clearStencil = 0;
    for (size_t i = 0; i < subPass.colorOutputs.size(); ++i)
    {
        const RenderPassAttachment& attachment = setup.attachments[subPass.colorOutputs[i]];
        targets.colour[i] = attachment.surface;
        targets.colourLoadAction[i] = static_cast<UInt8>(actions.colourLoad[i]);
        targets.colourStoreAction[i] = static_cast<UInt8>(actions.colourStore[i]);
        if (actions.colourLoad[i] == kGfxLoadActionClear)
        {
            clearColour = attachment.clearValue;
            clearFlags |= kGfxClearColor;
        }
        if (i == 0)
        {
            targets.cubeFace = RenderPassSubResourceField(attachment.subResource, 28, 4);
            targets.mipLevel = RenderPassSubResourceField(attachment.subResource, 20, 8);
            targets.depthSlice = RenderPassSubResourceField(attachment.subResource, 0, 20);
        }
    }
    if (RenderPassIndexValid(setup, setup.depthAttachmentIndex))
    {
        const RenderPassAttachment& depth = setup.attachments[setup.depthAttachmentIndex];
        targets.depth = depth.surface;
        targets.depthLoadAction = static_cast<UInt8>(actions.depthLoad);
        targets.depthStoreAction = static_cast<UInt8>(actions.depthStore);
        if (actions.depthLoad == kGfxLoadActionClear)
        {
            clearDepth = depth.clearValue[0];
            UInt32 stencil;
            std::memcpy(&stencil, &depth.clearValue[1], sizeof(stencil));
            clearStencil = static_cast<int>(stencil);
            clearFlags |= kGfxClearDepth | kGfxClearStencil;
        }
        if (subPass.readOnlyDepth)
            targets.flags |= kGfxRenderTargetReadOnlyDepth;
    }
    SetRenderTargets(*this, targets);
    if (clearFlags != 0)
    {
        static const float kNoColour[4] = {0, 0, 0, 0};
        Clear(clearFlags, clearColour != nullptr ? clearColour : kNoColour, clearDepth, clearStencil);
    }
    BindFrameBufferInputs(setup, subPass);
}

void GfxDevice::EndRenderPassImpl()
{
    for (const RenderPassAttachment& attachment : m_RenderPass.setup.attachments)
    {
        if (attachment.storeAction != kGfxStoreActionResolve && attachment.storeAction != kGfxStoreActionStoreAndResolve)
            continue;
        RenderSurfaceBase* surface = attachment.surface;
        if (surface == nullptr || surface->resolveSurface == nullptr)
            LOG_ERROR("Error: Attempting to resolve render surface with no resolve target specified.");
        else if (surface->samples <= 1)
            LOG_ERROR("Error: Attempting to resolve a render surface that isn't antialiased.");
        else if (surface->isColor)
            ResolveColorSurface(surface, surface->resolveSurface);
        else
            ResolveDepthSurface(surface, surface->resolveSurface);
    }
}

void MirrorRectForSurface(const RenderSurfaceBase* surface, RectInt& rect)
{
    if (surface == nullptr || !(surface->isBackBuffer || (surface->flags & kSurfaceMirroredLikeBackBuffer)))
        return;
    const SInt32 d = static_cast<SInt32>(surface->height) - rect.y;
    const SInt32 e = d - rect.height;
    const SInt32 low = e < d ? e : d;
    const SInt32 high = e > d ? e : d;
    rect.y = low > 0 ? low : 0;
    rect.height = high - rect.y > 0 ? high - rect.y : 0;
}

RenderSurfaceBase* AliasRenderSurface(GfxDevice& device, TextureID newID, const RenderSurfaceBase& source)
{
    RenderSurfaceBase* alias = device.AllocRenderSurface(source.isColor);
    if (alias == nullptr)
        return nullptr;
    device.CopyRenderSurfaceDesc(alias, &source);
    alias->textureID = newID;
    device.AliasRenderSurfacePlatform(alias, source.textureID);
    return alias;
}

UInt8 ComputeRenderSurfaceMipCount(int width, int height, int depth)
{
    int size = width > height ? width : height;
    size = size > depth ? size : depth;
    UInt8 count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}
