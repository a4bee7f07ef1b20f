// What the device layer's command-buffer, clear and render-target helpers ask of the subsystems
// above it (shaders and materials, textures and render textures, meshes and render nodes, cameras,
// compute, plug-ins, read-backs). Those subsystems install one implementation at start-up; the
// device layer never sees their types, only the opaque pointers declared here. Every operation has
// a neutral default (null, 0, false, -1 or nothing done), so a missing service degrades to "nothing
// drawn" instead of a crash. Main thread only.
#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDrawTypes.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"

class Texture; // textures and render textures alike
class Material;
class Shader;
class SharedMaterialData;
class ComputeShader;
class ComputeBuffer;
struct RenderNodeQueue;
class Camera;
class ScriptableRenderContext;
class Matrix4x4f;
class GfxDevice;
class VertexDeclaration;
struct RenderTargetSetup;

// The temporary render-texture description as the pool takes it: 32 bytes, the stereo usage, 8 more.
struct TempRenderTextureDesc
{
    UInt8 head[32];
    SInt32 stereoUsage;
    UInt8 tail[8];
};
static_assert(sizeof(TempRenderTextureDesc) == 44);

// One texture copy: form 1 whole, 2 element, 3 element and mip, 4 region.
struct TextureCopyArgs
{
    int form = 1;
    Texture* source = nullptr;
    int sourceElement = 0, sourceMip = 0, sourceX = 0, sourceY = 0, width = 0, height = 0;
    Texture* destination = nullptr;
    int destinationElement = 0, destinationMip = 0, destinationX = 0, destinationY = 0;
};

// A script delegate kept alive by a command buffer for a read-back request (a garbage-collector
// handle record; only the scripting side interprets it).
struct ScriptCallbackHandle
{
    UInt64 words[3] = {0, 0, 0};
};

class RenderingServices
{
public:
    virtual ~RenderingServices() = default;

    // --- Objects by instance ID (0 or an unknown ID gives null) ---
    virtual Texture* FindTexture(SInt32) { return nullptr; }
    virtual Texture* FindRenderTexture(SInt32) { return nullptr; }
    virtual Material* FindMaterial(SInt32) { return nullptr; }
    virtual ComputeShader* FindComputeShader(SInt32) { return nullptr; }

    // --- Materials, shaders and passes ---
    virtual Shader* GetMaterialShader(Material*) { return nullptr; }
    virtual SharedMaterialData* AcquireSharedMaterialData(Material*) { return nullptr; }
    virtual void ReleaseSharedMaterialData(SharedMaterialData*) {}
    virtual bool MaterialEnablesInstancing(Material*) { return false; }
    virtual const char* GetMaterialName(Material*) { return ""; }
    virtual SInt32 GetMaterialInstanceID(Material*) { return 0; }
    virtual ShaderKeywordSet GetMaterialKeywords(SharedMaterialData*) { return {}; }
    virtual ShaderPropertySheet* GetMaterialProperties(SharedMaterialData*) { return nullptr; }
    // Pass count of the shader's active sub-shader; 0 without a parsed shader.
    virtual int GetActivePassCount(Shader*) { return 0; }
    // Makes the pass current; the render-state index, or -1 when the pass cannot be drawn. Null
    // material data applies the shader's own properties. instancingRecord (48 bytes) may be null.
    virtual int ApplyPass(Shader*, int, SharedMaterialData*, ShaderPassContext&, void*) { return -1; }
    virtual Shader* GetClearShader() { return nullptr; }
    // The keyword registry's index of a shader keyword; -1 when it is unknown.
    virtual int GetShaderKeywordIndex(const char*) { return -1; }

    // --- Property names and sheets ---
    virtual const char* GetPropertyName(SInt32) { return "<noninit>"; }
    virtual SInt32 GetPropertyNameID(const char*) { return -1; }
    virtual void SetSheetFloat(ShaderPropertySheet*, SInt32, float) {}
    virtual void SetSheetVector(ShaderPropertySheet*, SInt32, const float*) {}
    virtual void SetSheetMatrix(ShaderPropertySheet*, SInt32, const Matrix4x4f&) {}
    virtual void SetSheetTexture(ShaderPropertySheet*, SInt32, Texture*) {}
    virtual void SetSheetBuffer(ShaderPropertySheet*, SInt32, UInt32) {}
    // kind 0 floats, 1 vectors, 2 matrices.
    virtual void SetSheetArray(ShaderPropertySheet*, SInt32, int, const float*, int) {}
    virtual bool SheetHasProperty(const ShaderPropertySheet*, SInt32) { return false; }
    // The global property sheet every pass reads (null while the shader side has none).
    virtual ShaderPropertySheet* GetGlobalProperties() { return nullptr; }
    // Shared sheets are reference counted by their owner; the last release destroys the sheet.
    virtual void AddSheetReference(ShaderPropertySheet*) {}
    virtual void ReleaseSheet(ShaderPropertySheet*) {}

    // --- Render nodes ---
    // Adds the renderer (or a mesh render record) as a node; the node index, or -1. A result of -2
    // means the ID did not name such an object.
    virtual int AddRendererNode(RenderNodeQueue&, SInt32) { return -2; }
    virtual int AddMeshNode(RenderNodeQueue&, SInt32) { return -2; }
    virtual bool IsMesh(SInt32) { return false; }
    virtual void GetNodeTransform(RenderNodeQueue&, int, Matrix4x4f*, UInt32*) {}
    virtual void GetNodeSubMeshes(RenderNodeQueue&, int, int* first, int* count) { *first = *count = 0; }
    virtual void CallNodeDraw(RenderNodeQueue&, int, int, int) {}
    virtual bool PrepareNodeMesh(RenderNodeQueue&, int, int, int, PreparedMeshDraw*) { return false; }
    virtual void DrawProcedural(GfxPrimitiveType, int, int) {}
    virtual void DrawProceduralIndirect(GfxPrimitiveType, UInt32, UInt32) {}

    // --- Textures and render textures ---
    virtual TextureID GetTextureID(Texture*) { return 0; }
    virtual int GetMipCount(Texture*) { return 1; }
    virtual int GetDimension(Texture*) { return kTexDim2D; }
    virtual bool IsRenderTexture(Texture*) { return false; }
    virtual bool IsRandomWriteEnabled(Texture*) { return false; }
    virtual int GetStereoUsage(Texture*) { return 0; }
    virtual const char* GetTextureName(Texture*) { return ""; }
    // The render texture whose colour surface (else depth surface) is active at that index.
    virtual Texture* GetActiveRenderTexture(int) { return nullptr; }
    // Creates the surfaces when needed; null when the texture has neither surface.
    virtual Texture* GetCreated(Texture*) { return nullptr; }
    virtual RenderSurfaceHandle GetColorSurface(Texture*) { return nullptr; }
    virtual RenderSurfaceHandle GetDepthSurface(Texture*) { return nullptr; }
    virtual RenderSurfaceHandle GetResolveSurface(Texture*) { return nullptr; }
    // A null texture gives the back buffer's surfaces.
    virtual void CreateRenderTargetSetup(Texture*, int, int, int, UInt32, RenderTargetSetup*) {}
    virtual void ActivateSetup(const RenderTargetSetup&, Texture* const*, int, UInt32) {}
    virtual void SetActiveSurfaces(int, const RenderSurfaceHandle*, RenderSurfaceHandle, Texture* const*, int, int,
                                   int, UInt32)
    {
    }
    virtual void GenerateMips(Texture*) {}
    // True when the render texture's graphics format is a depth format.
    virtual bool HasDepthFormat(Texture*) { return false; }
    // The render-texture format a graphics format belongs to (the graphics-format table).
    virtual int GraphicsFormatToRenderTextureFormat(int) { return 0; }
    // Makes a render texture (null: the back buffer) the active target at (mip, face, slice, flags).
    virtual void SetActiveRenderTexture(Texture*, int, int, int, UInt32) {}
    // Every loaded texture: unload from the device (with the option) and/or upload again, then the
    // texture pass is finished.
    virtual void ReloadAllTexturesOnDevice(bool, bool, int) {}
    // Every render texture is released and created again on its next use.
    virtual void ReleaseAllRenderTextures() {}
    // The process-wide object-to-object map of the texture side lives as long as the device.
    virtual void CreateObjectToObjectMap() {}
    virtual void DestroyObjectToObjectMap() {}
    virtual int GetFilterMode(Texture*) { return 0; }
    virtual void SetFilterMode(Texture*, int) {}
    virtual void SetShadowSamplingMode(Texture*, int) {}
    virtual Texture* GetBlackTexture() { return nullptr; }
    virtual Texture* GetTempBuffer(const TempRenderTextureDesc&) { return nullptr; }
    virtual void ReleaseTempBuffer(Texture*) {}
    virtual void CopyTexture(const TextureCopyArgs&) {}
    virtual void ConvertTexture(Texture*, int, Texture*, int) {}
    virtual void Blit(ShaderPassContext&, Texture*, Texture*, int, const float*, const float*, UInt32) {}
    // Blits with the material's pass, scale (1, 1) and offset (0, 0).
    virtual void BlitWithMaterial(ShaderPassContext&, Texture*, Texture*, int, SharedMaterialData*, Shader*,
                                  const char*, int, UInt32)
    {
    }

    // --- Cameras ---
    virtual bool HasCurrentCamera() { return false; }
    // Built-in render texture of the current camera, types 0 to 19; null when there is none.
    virtual Texture* GetCameraBuiltinRenderTexture(int) { return nullptr; }

    // --- Compute ---
    // A compute shader of the built-in resources by file name; null when there is none.
    virtual ComputeShader* LoadBuiltinComputeShader(const char*) { return nullptr; }
    virtual void SetComputeValue(ComputeShader*, SInt32, const void*, UInt32) {}
    virtual void SetComputeTexture(ComputeShader*, int, SInt32, TextureID, int, int, bool) {}
    virtual void SetComputeBuffer(ComputeShader*, int, SInt32, UInt32) {}
    virtual void Dispatch(ComputeShader*, int, int, int, int, ShaderPassContext&) {}
    virtual void DispatchIndirect(ComputeShader*, int, UInt32, UInt32, ShaderPassContext&) {}
    // Compute buffers are named by opaque handles in recorded data; unknown handles give null.
    virtual ComputeBuffer* ResolveComputeBuffer(UInt64) { return nullptr; }
    virtual UInt32 GetComputeBufferID(ComputeBuffer*) { return 0; }
    virtual void SetCounterValue(ComputeBuffer*, UInt32) {}
    virtual void CopyCount(ComputeBuffer*, ComputeBuffer*, UInt32) {}

    // --- Native plug-ins: recorded data names callbacks by handle, never by address ---
    virtual PluginEventFunc ResolvePluginEvent(UInt64) { return nullptr; }
    virtual PluginEventAndDataFunc ResolvePluginEventAndData(UInt64) { return nullptr; }
    // Data pointers handed to plug-ins come from the same registry.
    virtual void* ResolvePluginData(UInt64) { return nullptr; }

    // --- Read-backs ---
    virtual void RequestBufferReadback(UInt64, UInt32, UInt32, const ScriptCallbackHandle&) {}
    // region: mip, x, y, z, width, height, depth; then the graphics format.
    virtual void RequestTextureReadback(UInt64, const int*, int, const ScriptCallbackHandle&) {}
    virtual void ReleaseScriptCallback(ScriptCallbackHandle&) {}

    // --- Scriptable render pipeline (graphics settings, script runtime, shader map) ---
    virtual bool HasScriptRuntime() { return false; }
    // The graphics settings' pipeline asset as an object; 0 when the reference resolves to nothing.
    virtual SInt32 GetRenderPipelineAsset() { return 0; }
    // A script-side object exists (or was created) for the asset.
    virtual bool GetOrCreatePipelineWrapper(SInt32) { return false; }
    // Invokes the asset's script method of that name without arguments; null when the class has no
    // such method or it returns no material (script exceptions are logged by the invocation).
    virtual Material* InvokePipelineMaterialMethod(SInt32, const char*) { return nullptr; }
    // RenderPipelineManager.DoRenderLoop_Internal(asset, context).
    virtual void InvokeRenderLoop(SInt32, ScriptableRenderContext&) {}
    virtual Shader* FindShader(const char*) { return nullptr; }
    virtual Material* CreateMaterial(Shader*, UInt32) { return nullptr; }
    virtual SInt32 GetCameraInstanceID(Camera*) { return 0; }
    virtual void ClearIntermediateRenderers(SInt32) {}
    virtual void ClearAllIntermediateRenderers() {}

    // --- Shared drawing helpers ---
    virtual void UpdateDeviceViewProjection(GfxDevice&);
    virtual VertexDeclaration* GetBlitQuadDeclaration(UInt32) { return nullptr; }
};

// The installed services; a default instance that answers neutrally when none is installed.
RenderingServices& GetRenderingServices();
// Installs (or with null removes) the services; returns the previous ones (null for the default).
RenderingServices* SetRenderingServices(RenderingServices* services);
