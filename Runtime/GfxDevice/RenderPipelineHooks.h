// The native side of handing camera rendering to a scriptable render pipeline: whether one is
// active, default materials supplied by the pipeline asset, the render context that lives for one
// hand-off with its active-camera accessors, and the per-frame clean-up of intermediate renderers.
// Main thread only.
#pragma once
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"

class Camera;
class Material;

enum DefaultMaterialKind : int
{
    kDefaultMaterial = 0,
    kDefaultParticleMaterial,
    kDefaultLineMaterial,
    kDefaultTerrainMaterial,
    kDefaultUIMaterial,
    kDefaultUIOverdrawMaterial,
    kDefaultUIETC1SupportedMaterial,
    kDefault2DMaterial,
    kDefaultMaterialKindCount,
};

// Null for a kind outside the table, without a pipeline asset, or when the asset gives none.
Material* GetDefaultMaterialFromPipeline(int kind);
bool IsScriptableRenderPipelineActive();

typedef void (*RenderPipelineCallback)(void* userValue);

// One per hand-off, on the caller's stack.
class ScriptableRenderContext
{
public:
    ScriptableRenderContext();
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    struct Entry
    {
        UInt64 words[2];
    };
    dynamic_array<Entry> m_Entries{kMemTempAlloc};
    dynamic_array<TempRTPair> m_TempPairs{kMemTempAlloc};
    dynamic_array<RenderingCommandBuffer*> m_CommandBuffers{kMemTempAlloc}; // one reference each

    // Set only while the pipeline's script code runs.
    Camera* const* m_ActiveCameras = nullptr;
    int m_ActiveCameraCount = 0;
    RenderPipelineCallback m_Callback = nullptr;
    void* m_UserValue = nullptr;
};

void RenderCamerasWithPipeline(ScriptableRenderContext& context, Camera* const* cameras, int cameraCount,
                               RenderPipelineCallback callback, void* userValue);
int GetNumberOfActiveCameras(const ScriptableRenderContext& context);
Camera* GetActiveCamera(const ScriptableRenderContext& context, int index);
void ClearAllIntermediateRenderers();

// The blit material the contexts make once from "Hidden/BlitCopyWithDepth" (null until then);
// forgotten at engine shutdown.
Material* GetPipelineBlitMaterial();
void ForgetPipelineBlitMaterial();
