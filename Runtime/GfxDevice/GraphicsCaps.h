// The device capabilities the device layer reads. The platform device fills them at start-up; the
// rest of the engine only reads them.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

struct GraphicsCaps
{
    // The API keeps clip-space depth in [-1, 1], so projections need no depth remap.
    bool keepsClipDepthRange = false;
    // Depth is reversed: near 1, far 0.
    bool usesReversedZ = false;
    // Largest texture width or height the device samples.
    int maxTextureSize = 8192;
    // Largest render-texture width or height the device renders into.
    int maxRenderTextureSize = 8192;
    // Shader capability bits (see ShaderCapsToLevelIndex).
    UInt32 shaderCaps = 0;
    // The device can sample the uncompressed target that block-compressed format 24 decodes to.
    bool supportsDecompressedFormat48 = false;
    // Vertex attributes may have stride 0 (one element serves every vertex).
    bool hasZeroStrideVertexAttributes = false;
    bool has32BitIndexBuffer = true;
    // The device draws quads itself; otherwise dynamic geometry turns them into triangle lists.
    bool hasNativeQuads = false;
    // A device clear is restricted to the scissor rectangle; without it partial clears draw a quad.
    bool clearRespectsScissor = true;
    // Every clear goes through the clear-shader quad (devices whose clear misbehaves).
    bool clearAlwaysWithQuad = false;
    // Index of the per-tier graphics settings record in use.
    int activeTier = 0;
    // The device draws instances (instanced constant buffers and instance counts).
    bool hasInstancing = false;
    // Indirect draws need both: structured buffers the GPU writes, and draw arguments read from one.
    bool hasComputeBuffers = false;
    bool hasIndirectArguments = false;
    // Largest constant buffer in bytes.
    UInt32 maxConstantBufferSize = 65536;
    // Largest instance count of one dynamically sized instance array.
    UInt32 maxInstancesDynamic = 0;
    // GPU program type codes the device can create (supportedProgramTypeCount entries).
    int supportedProgramTypes[10] = {};
    int supportedProgramTypeCount = 0;
    // The device has GPU fences (the fence pool is created with the device).
    bool hasGPUFences = false;
    // The device binds random-write (unordered access) targets.
    bool hasRandomWriteTargets = false;
    // The graphics formats the device prefers for colour and HDR colour render targets.
    int defaultColorFormat = 0;
    int defaultHDRColorFormat = 0;
    // Per graphics format, a bit per usage the device supports (GraphicsFormatUsage).
    static constexpr int kGraphicsFormatCount = 256;
    UInt32 formatUsage[kGraphicsFormatCount] = {};
    // Formats outside the table support nothing.
    bool IsFormatSupported(int graphicsFormat, int usage) const
    {
        return graphicsFormat >= 0 && graphicsFormat < kGraphicsFormatCount && usage >= 0 && usage < 32 &&
               (formatUsage[graphicsFormat] & (1u << usage)) != 0;
    }
};

enum GraphicsFormatUsage : int
{
    kGraphicsFormatUsageSample = 0,
    kGraphicsFormatUsageRender = 3,
};

GraphicsCaps& GetGraphicsCaps();
