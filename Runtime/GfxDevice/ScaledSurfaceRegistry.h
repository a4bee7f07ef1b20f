// The registry of dynamically scalable render surfaces: the current width and height factors and
// the set of surfaces created with the scalable flag, so the device can resize them when the factors
// change and size queries can report the scaled size. Nothing in the player changes the factors
// yet, so they stay 1. Used on the thread that creates and destroys render surfaces; no locking.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

struct RenderSurfaceBase;

// One frame's scaling as handed to the device.
struct FrameScaleInfo
{
    float widthScale;
    float heightScale;
    int vSyncCount; // of the current quality level
};

// What the registry asks of the device and of the quality settings. Null members are skipped
// (vSyncCount then reads 0).
struct ScaledSurfaceDeviceOps
{
    void* device = nullptr;
    void (*scaleRenderSurface)(void* device, RenderSurfaceBase* surface, float widthScale, float heightScale) = nullptr;
    void (*setFrameScaleInfo)(void* device, const FrameScaleInfo& info) = nullptr;
    int (*currentVSyncCount)() = nullptr;
};

class ScaledSurfaceRegistry;

// Installed by device creation before the registry is first used.
void SetScaledSurfaceDeviceOps(const ScaledSurfaceDeviceOps& ops);
// Created on first use; destroyed by DestroyScaledSurfaceRegistry at engine shutdown.
ScaledSurfaceRegistry& GetScaledSurfaceRegistry();
void DestroyScaledSurfaceRegistry();

float GetWidthScale(const ScaledSurfaceRegistry& registry);
float GetHeightScale(const ScaledSurfaceRegistry& registry);
void AddScaledSurface(ScaledSurfaceRegistry& registry, RenderSurfaceBase* surface);
// False (and no change) when the surface was not in the set.
bool RemoveScaledSurface(ScaledSurfaceRegistry& registry, RenderSurfaceBase* surface);
bool IsScaledSurface(const ScaledSurfaceRegistry& registry, const RenderSurfaceBase* surface);
size_t GetScaledSurfaceCount(const ScaledSurfaceRegistry& registry);
// The ring of the last three frames' scaling; the next record to fill is `*outNext`.
const FrameScaleInfo* GetFrameScaleHistory(const ScaledSurfaceRegistry& registry, int* outNext);

// The size a scalable surface reports: ceil(size × factor).
int ScaledSurfaceSize(int size, float factor);
