// The scaled render surface registry: a lazily created process-wide set and the factor ring.
#include "Runtime/GfxDevice/ScaledSurfaceRegistry.h"

#include <cmath>
#include <set>

#include "Runtime/Core/Memory/Memory.h"

class ScaledSurfaceRegistry
{
public:
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    std::set<const RenderSurfaceBase*> surfaces;
    FrameScaleInfo frameHistory[3] = {};
    int nextFrame = 0;
};

namespace
{
ScaledSurfaceDeviceOps s_scaledSurfaceOps;
ScaledSurfaceRegistry* s_scaledSurfaceRegistry = nullptr;
} // namespace

void SetScaledSurfaceDeviceOps(const ScaledSurfaceDeviceOps& ops)
{
    s_scaledSurfaceOps = ops;
}

ScaledSurfaceRegistry& GetScaledSurfaceRegistry()
{
    if (s_scaledSurfaceRegistry == nullptr)
    {
        ScaledSurfaceRegistry* registry = KOVRA_NEW(ScaledSurfaceRegistry, kMemGfxDevice)();
        FrameScaleInfo& first = registry->frameHistory[0];
        first.widthScale = registry->widthScale;
        first.heightScale = registry->heightScale;
        first.vSyncCount = s_scaledSurfaceOps.currentVSyncCount != nullptr ? s_scaledSurfaceOps.currentVSyncCount() : 0;
        if (s_scaledSurfaceOps.setFrameScaleInfo != nullptr)
            s_scaledSurfaceOps.setFrameScaleInfo(s_scaledSurfaceOps.device, first);
        registry->nextFrame = 1;
        s_scaledSurfaceRegistry = registry;
    }
    return *s_scaledSurfaceRegistry;
}

void DestroyScaledSurfaceRegistry()
{
    KOVRA_DELETE(s_scaledSurfaceRegistry, kMemGfxDevice);
    s_scaledSurfaceRegistry = nullptr;
}

float GetWidthScale(const ScaledSurfaceRegistry& registry) { return registry.widthScale; }
float GetHeightScale(const ScaledSurfaceRegistry& registry) { return registry.heightScale; }

void AddScaledSurface(ScaledSurfaceRegistry& registry, RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    registry.surfaces.insert(surface);
    if ((registry.widthScale != 1.0f || registry.heightScale != 1.0f) && s_scaledSurfaceOps.scaleRenderSurface != nullptr)
        s_scaledSurfaceOps.scaleRenderSurface(s_scaledSurfaceOps.device, surface, registry.widthScale,
                                              registry.heightScale);
}

bool RemoveScaledSurface(ScaledSurfaceRegistry& registry, RenderSurfaceBase* surface)
{
    return registry.surfaces.erase(surface) != 0;
}

bool IsScaledSurface(const ScaledSurfaceRegistry& registry, const RenderSurfaceBase* surface)
{
    return registry.surfaces.count(surface) != 0;
}

size_t GetScaledSurfaceCount(const ScaledSurfaceRegistry& registry)
{
    return registry.surfaces.size();
}

const FrameScaleInfo* GetFrameScaleHistory(const ScaledSurfaceRegistry& registry, int* outNext)
{
    *outNext = registry.nextFrame;
    return registry.frameHistory;
}

int ScaledSurfaceSize(int size, float factor)
{
    return static_cast<int>(std::ceil(static_cast<double>(size) * static_cast<double>(factor)));
}
