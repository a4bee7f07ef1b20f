// Render-target setups and render passes as the device layer validates and runs them. Devices
// without native subpasses get a pass turned into one render-target change per subpass, with the
// load and store actions that keep each attachment's contents exactly as long as they are needed.
#pragma once
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

enum GfxLoadAction : UInt8
{
    kGfxLoadActionLoad = 0,
    kGfxLoadActionClear = 1,
    kGfxLoadActionDontCare = 2,
};

enum GfxStoreAction : UInt8
{
    kGfxStoreActionStore = 0,
    kGfxStoreActionResolve = 1,
    kGfxStoreActionStoreAndResolve = 2,
    kGfxStoreActionDontCare = 3,
};

enum GfxRenderTargetFlags : UInt32
{
    kGfxRenderTargetFromRenderPass = 0x20,
    kGfxRenderTargetReadOnlyDepth = 0x40,
};

struct RenderTargetSetup
{
    RenderSurfaceHandle colour[8] = {};
    RenderSurfaceHandle depth = nullptr;
    SInt32 colourCount = 0;
    SInt32 mipLevel = 0;
    SInt32 cubeFace = 0;
    SInt32 depthSlice = 0;
    UInt32 flags = 0;
    UInt8 colourLoadAction[8] = {};
    UInt8 colourStoreAction[8] = {};
    UInt8 depthLoadAction = 0;
    UInt8 depthStoreAction = 0;
};

struct RenderPassAttachment
{
    RenderSurfaceHandle surface = nullptr;
    SInt32 loadAction = kGfxLoadActionLoad;
    SInt32 storeAction = kGfxStoreActionStore;
    // RGBA for colour; for depth the clear depth, then the clear stencil as a u32.
    float clearValue[4] = {0, 0, 0, 0};
    // Bits 28-31 cube face, 20-27 mip level, 0-19 depth slice, each a signed field.
    UInt32 subResource = 0;
    UInt32 reserved = 0;
};

struct RenderPassSubPass
{
    std::vector<SInt32> inputs;       // attachments read as frame-buffer inputs
    std::vector<SInt32> colorOutputs; // attachments written
    bool readOnlyDepth = false;
};

struct RenderPassSetup
{
    std::vector<RenderPassAttachment> attachments;
    std::vector<RenderPassSubPass> subPasses;
    SInt32 depthAttachmentIndex = -1;
};

// The load and store actions of one subpass, computed when the pass begins.
struct RenderPassSubPassActions
{
    std::vector<SInt32> colourLoad;
    std::vector<SInt32> colourStore;
    SInt32 depthLoad = kGfxLoadActionLoad;
    SInt32 depthStore = kGfxStoreActionStore;
};

// A device's open render pass.
struct RenderPassState
{
    RenderPassSetup setup;
    SInt32 currentSubPass = -1; // -1 outside a pass
    std::vector<RenderPassSubPassActions> actions;
};

// Validates, stores the sub-resource on the device and hands the setup to the platform part.
void SetRenderTargets(GfxDevice& device, const RenderTargetSetup& setup);

// Logs the first problem of a pass description; false when there was one.
bool ValidateRenderPass(const RenderPassSetup& setup);
void BeginRenderPass(GfxDevice& device, const RenderPassSetup& setup);
void NextSubPass(GfxDevice& device);
void EndRenderPass(GfxDevice& device);

// The actions each subpass gives each attachment (the computation behind the base pass begin).
void ComputeRenderPassActions(const RenderPassSetup& setup, std::vector<RenderPassSubPassActions>& out);

// Back-buffer-like surfaces count rectangles from the top: mirror rect vertically within the surface.
void MirrorRectForSurface(const RenderSurfaceBase* surface, RectInt& rect);

// Surface record helpers built on the device's record slots.
RenderSurfaceBase* AliasRenderSurface(GfxDevice& device, TextureID newID, const RenderSurfaceBase& source);
// floor(log2(max(width, height, depth))) + 1.
UInt8 ComputeRenderSurfaceMipCount(int width, int height, int depth);
