// Scriptable render pipeline hooks: default materials through the pipeline asset, the per-hand-off
// render context and its active cameras.
#include "Runtime/GfxDevice/RenderPipelineHooks.h"

#include "Runtime/Core/Logging/Log.h"

namespace
{
const char* const kPipelineDefaultMaterialMethods[kDefaultMaterialKindCount] = {
    "GetDefaultMaterial",        "GetDefaultParticleMaterial",        "GetDefaultLineMaterial",
    "GetDefaultTerrainMaterial", "GetDefaultUIMaterial",              "GetDefaultUIOverdrawMaterial",
    "GetDefaultUIETC1SupportedMaterial", "GetDefault2DMaterial",
};

// Hide flags of engine-made helper objects: not saved, not shown, not unloaded with scenes.
constexpr UInt32 kPipelineBlitMaterialHideFlags = 61;

Material* s_pipelineBlitMaterial = nullptr;
} // namespace

Material* GetDefaultMaterialFromPipeline(int kind)
{
    if (kind < 0 || kind >= kDefaultMaterialKindCount)
        return nullptr;
    RenderingServices& services = GetRenderingServices();
    const SInt32 asset = services.GetRenderPipelineAsset();
    if (asset == 0)
        return nullptr;
    return services.InvokePipelineMaterialMethod(asset, kPipelineDefaultMaterialMethods[kind]);
}

bool IsScriptableRenderPipelineActive()
{
    RenderingServices& services = GetRenderingServices();
    if (!services.HasScriptRuntime())
        return false;
    const SInt32 asset = services.GetRenderPipelineAsset();
    return asset != 0 && services.GetOrCreatePipelineWrapper(asset);
}

ScriptableRenderContext::ScriptableRenderContext()
{
    m_Entries.reserve(128);
    if (s_pipelineBlitMaterial != nullptr)
        return;
    RenderingServices& services = GetRenderingServices();
    Shader* shader = services.FindShader("Hidden/BlitCopyWithDepth");
    if (shader == nullptr)
    {
        // The next context tries again: shaders may still be loading.
        LOG_ERROR("Unable to use Blit. Shader is not yet initialized!");
        return;
    }
    s_pipelineBlitMaterial = services.CreateMaterial(shader, kPipelineBlitMaterialHideFlags);
}

ScriptableRenderContext::~ScriptableRenderContext()
{
    for (RenderingCommandBuffer* buffer : m_CommandBuffers)
    {
        if (buffer != nullptr)
            buffer->Release();
    }
    ReleaseTempPairs(m_TempPairs);
}

void RenderCamerasWithPipeline(ScriptableRenderContext& context, Camera* const* cameras, int cameraCount,
                               RenderPipelineCallback callback, void* userValue)
{
    RenderingServices& services = GetRenderingServices();
    if (!services.HasScriptRuntime())
        return;
    context.m_Callback = callback;
    context.m_UserValue = userValue;
    context.m_ActiveCameras = cameras;
    context.m_ActiveCameraCount = cameras != nullptr && cameraCount > 0 ? cameraCount : 0;
    services.InvokeRenderLoop(services.GetRenderPipelineAsset(), context);
    context.m_ActiveCameras = nullptr;
    context.m_ActiveCameraCount = 0;
    for (int i = 0; i < cameraCount && cameras != nullptr; ++i)
        services.ClearIntermediateRenderers(services.GetCameraInstanceID(cameras[i]));
}

int GetNumberOfActiveCameras(const ScriptableRenderContext& context)
{
    if (context.m_ActiveCameras == nullptr)
    {
        LogMessageOnce("Trying to access invalid active cameras pointer", kLogModeError, 0);
        return 0;
    }
    return context.m_ActiveCameraCount;
}

Camera* GetActiveCamera(const ScriptableRenderContext& context, int index)
{
    if (context.m_ActiveCameras == nullptr)
    {
        LogMessageOnce("Trying to access invalid active cameras pointer", kLogModeError, 0);
        return nullptr;
    }
    if (index < 0 || index >= context.m_ActiveCameraCount)
    {
        char message[64];
        snprintf(message, sizeof(message), "Index %d is out of bounds", index);
        LogMessageOnce(message, kLogModeError, 0);
        return nullptr;
    }
    return context.m_ActiveCameras[index];
}

void ClearAllIntermediateRenderers()
{
    GetRenderingServices().ClearAllIntermediateRenderers();
}

Material* GetPipelineBlitMaterial()
{
    return s_pipelineBlitMaterial;
}

void ForgetPipelineBlitMaterial()
{
    s_pipelineBlitMaterial = nullptr;
}
