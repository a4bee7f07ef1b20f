// Records and enumerations that cross the graphics device interface. Every platform device, the
// threaded client and the device layer's own helpers share these exact layouts: state descriptions
// are compared and hashed bytewise, so their pad bytes are part of the description.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

// Identifier of a device texture; 0 means no texture.
typedef UInt32 TextureID;

// Pixel rectangle, origin at the bottom left of the render target.
struct RectInt
{
    SInt32 x = 0;
    SInt32 y = 0;
    SInt32 width = 0;
    SInt32 height = 0;
};
constexpr bool operator==(const RectInt& a, const RectInt& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

enum BlendFactor : UInt8
{
    kBlendZero = 0,
    kBlendOne,
    kBlendDstColor,
    kBlendSrcColor,
    kBlendOneMinusDstColor,
    kBlendSrcAlpha,
    kBlendOneMinusSrcColor,
    kBlendDstAlpha,
    kBlendOneMinusDstAlpha,
    kBlendSrcAlphaSaturate,
    kBlendOneMinusSrcAlpha,
};

// 0-4 arithmetic, 5-20 logical, 21-35 advanced (the advanced ones need BlendBarrier between
// overlapping draws on devices without coherent advanced blending).
enum BlendOp : UInt8
{
    kBlendOpAdd = 0,
    kBlendOpSub,
    kBlendOpRevSub,
    kBlendOpMin,
    kBlendOpMax,
    kBlendOpFirstLogical = 5,
    kBlendOpLastLogical = 20,
    kBlendOpFirstAdvanced = 21,
    kBlendOpLastAdvanced = 35,
};

enum CompareFunction : UInt8
{
    kFuncDisabled = 0, // acts as Always
    kFuncNever,
    kFuncLess,
    kFuncEqual,
    kFuncLEqual,
    kFuncGreater,
    kFuncNotEqual,
    kFuncGEqual,
    kFuncAlways,
};

enum StencilOp : UInt8
{
    kStencilOpKeep = 0,
    kStencilOpZero,
    kStencilOpReplace,
    kStencilOpIncrSat,
    kStencilOpDecrSat,
    kStencilOpInvert,
    kStencilOpIncrWrap,
    kStencilOpDecrWrap,
};

enum CullMode : SInt32
{
    kCullUnknown = -1, // no forced cull mode
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

enum ShaderType : SInt32
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
};

enum GfxPrimitiveType : SInt32
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2, // drawn as two triangles each
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

enum TextureDimension : SInt32
{
    kTexDimNone = 0,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};

enum GfxClearFlags : UInt32
{
    kGfxClearColor = 1 << 0,
    kGfxClearDepth = 1 << 1,
    kGfxClearStencil = 1 << 2,
    kGfxClearAll = kGfxClearColor | kGfxClearDepth | kGfxClearStencil,
};

struct GfxBlendTargetState
{
    UInt8 writeMask = 15; // bit 3 red, 2 green, 1 blue, 0 alpha
    UInt8 srcBlend = kBlendOne;
    UInt8 dstBlend = kBlendZero;
    UInt8 srcBlendAlpha = kBlendOne;
    UInt8 dstBlendAlpha = kBlendZero;
    UInt8 blendOp = kBlendOpAdd;
    UInt8 blendOpAlpha = kBlendOpAdd;
    UInt8 pad = 0;
};

struct GfxBlendState
{
    GfxBlendTargetState renderTarget[8];
    UInt8 separateMRTBlend = 0; // without it entry 0 applies to every target
    UInt8 alphaToMask = 0;      // only with 2 or more samples
    UInt8 pad[2] = {0, 0};
};
static_assert(sizeof(GfxBlendState) == 68);

struct GfxDepthState
{
    bool depthWrite = true;
    UInt8 depthFunc = kFuncLEqual;
};
static_assert(sizeof(GfxDepthState) == 2);

struct GfxStencilState
{
    bool stencilEnable = false;
    UInt8 readMask = 0xFF;
    UInt8 writeMask = 0xFF;
    UInt8 pad = 0;
    UInt8 stencilFuncFront = kFuncAlways;
    UInt8 stencilPassOpFront = kStencilOpKeep;
    UInt8 stencilFailOpFront = kStencilOpKeep;
    UInt8 stencilZFailOpFront = kStencilOpKeep;
    UInt8 stencilFuncBack = kFuncAlways;
    UInt8 stencilPassOpBack = kStencilOpKeep;
    UInt8 stencilFailOpBack = kStencilOpKeep;
    UInt8 stencilZFailOpBack = kStencilOpKeep;
};
static_assert(sizeof(GfxStencilState) == 12);

struct GfxRasterState
{
    SInt32 cullMode = kCullBack;
    SInt32 depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
    bool depthClip = true; // false clamps depth instead of clipping
    UInt8 pad[3] = {0, 0, 0};
};
static_assert(sizeof(GfxRasterState) == 16);

// The shared state objects a device hands out: one per distinct description, owned by the device
// for its whole lifetime. Platform devices derive their own records from these.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// One texture bound to a stage (16 bytes). The sampler settings are written by the texture
// subsystem and read only by platform devices.
struct GfxTextureBinding
{
    TextureID texture = 0;
    SInt32 bindPoint = 0;
    UInt32 samplerSettings = 0;
    UInt32 pad = 0;
};
static_assert(sizeof(GfxTextureBinding) == 16);

// A sampler bound separately from its texture (8 bytes).
struct GfxSamplerBinding
{
    UInt32 samplerSettings = 0;
    SInt32 bindPoint = 0;
};
static_assert(sizeof(GfxSamplerBinding) == 8);

struct GfxSamplerSettings
{
    UInt32 packed = 0; // filter, wrap and anisotropy, interpreted by the platform device
};

enum RenderSurfaceFlags : UInt32
{
    kSurfaceMipmaps = 0x2,
    kSurfaceSRGB = 0x4,
    kSurfaceCreationFailed = 0x40,
    kSurfaceDynamicallyScalable = 0x100,
    kSurfaceDepthNotScaledAlone = 0x1000,
    kSurfaceMemoryless = 0x2000,
    kSurfaceMirroredLikeBackBuffer = 0x8000,
};

// Device-independent head of every render-surface record; platform devices append their fields.
struct RenderSurfaceBase
{
    TextureID textureID = 0; // 0 for the back buffer
    UInt16 width = 0;
    UInt16 height = 0;
    UInt16 scaledWidth = 0;
    UInt16 scaledHeight = 0;
    UInt16 depth = 1;
    UInt8 samples = 1;
    UInt8 mipCount = 1;
    UInt32 flags = 0;
    SInt32 dimension = kTexDim2D;
    UInt8 loadAction = 2;
    UInt8 storeAction = 0;
    bool isColor = true;
    bool isBackBuffer = false;
    // 1 in the records a device client hands out in place of real surfaces (they carry the real
    // surface after the description); 0 in every record a real device makes.
    UInt8 isClientProxy = 0;
    // The surface a render pass resolves into; a client record links to another client record,
    // a real surface only ever to another real surface.
    RenderSurfaceBase* resolveSurface = nullptr;
};
static_assert(sizeof(RenderSurfaceBase) == 32 + sizeof(void*));
typedef RenderSurfaceBase* RenderSurfaceHandle;

enum GfxBufferTarget : UInt32
{
    kGfxBufferTargetVertex = 0x1,
    kGfxBufferTargetIndex = 0x2,
    kGfxBufferTargetComputeMask = 0x1F0,
    kGfxBufferTargetComputeWithCounterMask = 0x40 | 0x80,
};

struct GfxBufferDesc
{
    UInt64 size = 0;
    UInt32 target = 0;
    UInt32 usage = 0;
    UInt32 internalUse = 0;
    UInt32 stride = 0;
    UInt32 computeID = 0;
};

// Objects that other subsystems define; the interface only passes them through.
class ShaderPropertySheet;
class GpuProgram;
struct ShaderPassData;
class GpuProgramParameters;
struct JobFence;
struct GPUFence;
class ImageReference;
struct GfxBatchedItems;
struct GPUSkinPoseBuffer;
struct ComputeKernelDesc;
struct ComputeBufferLayoutList;
struct ComputeResourceList;
struct ComputeParameterDesc;
struct ComputeResourceBindings;
struct GfxComputeProgram;
struct GfxComputeConstantBuffer;
typedef GfxComputeProgram* ComputeProgramHandle;
typedef GfxComputeConstantBuffer* ComputeBufferHandle;

// Per-frame memory a device may hand out alongside a dynamic geometry chunk buffer.
class DynamicVBOScratch
{
public:
    virtual ~DynamicVBOScratch() = default;
    // A CPU window of size bytes at offset, or null when it does not fit.
    virtual void* BeginWrite(size_t offset, size_t size) = 0;
};

// One piece of UpdateBufferRanges: size bytes of data land at offset within the written window.
struct GfxBufferRange
{
    UInt32 offset = 0;
    UInt32 size = 0;
    const void* data = nullptr;
};

// The dynamic-resolution scale the display code hands to the device each frame.
struct GfxFrameScaleInfo
{
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    int qualitySetting = 0;
};

// The tile size of a sparse texture.
struct SparseTextureTileSize
{
    int tileWidth = 1;
    int tileHeight = 1;
};

// Native plug-in callbacks the device invokes (plug-in events, custom blits and texture updates).
typedef void (*PluginEventFunc)(int eventId);
typedef void (*PluginEventAndDataFunc)(int eventId, void* data);

// Something the device deletes for its owner (slot DestroyGpuProgramObject).
class GfxDeletable
{
public:
    virtual ~GfxDeletable() = default;
};
