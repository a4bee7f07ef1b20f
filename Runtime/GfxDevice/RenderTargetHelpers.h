// Small helpers around render targets that the render loops, blits and command buffers share:
// activating surfaces while consuming their one-shot load and store actions, the memoryless rule
// (a surface without backing memory can neither be loaded nor stored), a clear that falls back to a
// clear-shader quad when the device clear cannot be limited to the viewport, and the full-target
// quad that blits draw. Main thread (or the thread that owns the device).
#pragma once
#include "Runtime/GfxDevice/GfxRenderPass.h"

class GfxDevice;
class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;
struct ShaderPassContext;
template <typename T>
class dynamic_array;

// Binds the surfaces. Each surface's pending load and store actions go into the setup and are then
// reset to 0 (they apply to this activation only) unless the surface is memoryless.
void SetRenderTargetsFromSurfaces(GfxDevice& device, int count, const RenderSurfaceHandle* colour,
                                  RenderSurfaceHandle depth, int mipLevel, int cubeFace, int depthSlice, UInt32 flags);

// Devices without native subpasses let a subpass read earlier attachments as textures: input i of
// the subpass becomes the global texture "_KovraFBInput<i>" (at most 8; validation refuses more).
void BindFrameBufferInputs(const RenderPassSetup& setup, const RenderPassSubPass& subPass);
inline constexpr int kMaxFrameBufferInputs = 8;

// Turns load (0) into don't care and store (0) into don't care for memoryless surfaces, with one
// warning per kind of change.
void ApplyMemorylessActions(RenderTargetSetup& setup);

// The viewport starts at (0, 0) and covers the active target's mip level.
bool IsViewportWholeTarget(GfxDevice& device);

// Clears the viewport: with the device clear when it can be limited to it, else with a quad.
void ClearWithFallback(GfxDevice& device, UInt32 clearFlags, const float colour[4], float depth, int stencil,
                       ShaderPassContext& passContext);
// Draws a quad with the clear shader's pass for the flags; nothing without a clear shader of 8 passes.
void ClearWithQuad(GfxDevice& device, UInt32 clearFlags, const float colour[4], ShaderPassContext& passContext);

// The blit quad vertex in the dynamic vertex buffer.
struct BlitQuadVertex
{
    float x, y, z, u, v;
};
static_assert(sizeof(BlitQuadVertex) == 20);

// Writes the unit quad with texture coordinates (u, v, width, height), v flipped when asked; false
// when the dynamic vertex buffer cannot take it.
bool WriteBlitQuad(GfxDevice& device, bool flipV, float u, float v, float width, float height);
// Draws the quad WriteBlitQuad committed, with the blit vertex format's declaration for the channels.
void DrawBlitQuad(GfxDevice& device, UInt32 channelMask);

// The shader stages a pass may have, in stage order.
inline constexpr int kPassStageCount = 6;

// A pass's program of one stage and the parameters it reads.
struct PassStageEntry
{
    GpuProgram* program = nullptr;
    const GpuProgramParameters* parameters = nullptr;
};

// Appends the parameter values of each present stage to buffer (the sheet first, then the fallback
// sheet) and hands back per stage its program, parameters and values; absent stages get nulls. The
// value pointers are taken after every stage is written, since appending may move the buffer. False
// when a stage's parameters were not made ready: that stage's outputs stay null.
bool WriteStageParameters(dynamic_array<UInt8>& buffer, GpuProgram* outPrograms[kPassStageCount],
                          const GpuProgramParameters* outParameters[kPassStageCount],
                          const UInt8* outValues[kPassStageCount], const PassStageEntry* const entries[kPassStageCount],
                          const ShaderPropertySheet& sheet, const ShaderPropertySheet* fallback);
