#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/StringUtils.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderingServices.h"

namespace
{
GfxThreadMode s_GfxThreadMode = kGfxThreadModeDirect;

constexpr int kGfxBackEndSlots = 32;
GfxBackEndCreateFunc s_GfxBackEnds[kGfxBackEndSlots] = {};
GfxFrameHook s_GfxFrameHooks[2] = {};

// The fence pool asks the device that executes commands, never the client.
bool SetupFenceHasPassed(void*, void* platformFence)
{
    return GetRealGfxDevice().HasGPUFencePassed(platformFence);
}

void SetupFenceRelease(void*, void* platformFence)
{
    GetRealGfxDevice().ReleaseGPUFence(platformFence);
}

bool SetupRendererIsThreadingCapable(GfxRendererKind renderer)
{
    switch (static_cast<int>(renderer))
    {
    case 2: case 4: case 13: case 14: case 16: case 18: case 21: case 22: case 23:
        return true;
    default:
        return false;
    }
}

bool SetupRendererHasNativeJobs(GfxRendererKind renderer)
{
    switch (static_cast<int>(renderer))
    {
    case 13: case 18: case 21: case 22: case 23:
        return true;
    default:
        return false;
    }
}
} // namespace

GfxThreadMode ChooseGfxThreadMode(const GfxThreadModeOptions& options)
{
    if (options.forceDirect)
        return kGfxThreadModeDirect;
    if (options.forceSingleThread)
        return kGfxThreadModeClient;
    if (options.forceMultiThread)
        return kGfxThreadModeThreaded;
    if (options.interactive)
        return options.disableMTRendering || options.processorCount < 2 ? kGfxThreadModeDirect
                                                                         : kGfxThreadModeThreaded;
    return kGfxThreadModeClient;
}

GfxThreadMode ApplyRendererToThreadMode(GfxThreadMode mode, GfxRendererKind renderer)
{
    if ((renderer == kGfxRendererGLES2 || renderer == kGfxRendererGLES3) && mode >= kGfxThreadModeThreadedJobs &&
        mode <= kGfxThreadModeDirectNativeJobs)
        mode = kGfxThreadModeThreaded;
    if (!SetupRendererIsThreadingCapable(renderer))
        return kGfxThreadModeDirect;
    if (mode == kGfxThreadModeThreadedNativeJobs)
        return SetupRendererHasNativeJobs(renderer) ? kGfxThreadModeThreadedNativeJobs : kGfxThreadModeThreadedJobs;
    return mode;
}

bool IsThreadedGfxThreadMode(GfxThreadMode mode)
{
    return mode >= kGfxThreadModeThreaded && mode <= kGfxThreadModeThreadedNativeJobs;
}

GfxRendererKind RendererForShellAPI(int api)
{
    switch (api)
    {
    case 2: return kGfxRendererGLES2;
    case 3: return kGfxRendererGLES3;
    case 4: return kGfxRendererMetal;
    default: return kGfxRendererNone;
    }
}

GfxJobsSyncPoint ParseGfxJobsSyncPoint(const char* text, GfxJobsSyncPoint defaultPoint)
{
    if (text == nullptr)
        return defaultPoint;
    static const char* const kNames[] = {"end-of-frame", "after-script-update", "after-script-late-update",
                                         "wait-for-present"};
    for (int i = 0; i < 4; ++i)
        if (CompareCaseInsensitive(text, kNames[i]) == 0)
            return static_cast<GfxJobsSyncPoint>(i);
    return defaultPoint;
}

GfxThreadMode GetGfxThreadMode()
{
    return s_GfxThreadMode;
}

void SetGfxThreadMode(GfxThreadMode mode)
{
    s_GfxThreadMode = mode;
}

void RegisterGfxBackEnd(GfxRendererKind renderer, GfxBackEndCreateFunc create)
{
    if (renderer < 0 || renderer >= kGfxBackEndSlots)
    {
        LOG_ERROR("GfxDevice: renderer %d cannot have a back end", static_cast<int>(renderer));
        return;
    }
    s_GfxBackEnds[renderer] = create;
}

GfxDevice* CreateRealGfxDevice(GfxRendererKind renderer)
{
    // The creating thread executes device commands until a render thread takes over.
    SetGfxRenderThread(Thread::CurrentThreadHandle());
    const bool known = renderer == kGfxRendererGLES2 || renderer == kGfxRendererGLES3 ||
                       renderer == kGfxRendererGLES || renderer == kGfxRendererMetal;
    GfxBackEndCreateFunc create = known ? s_GfxBackEnds[renderer] : nullptr;
    if (create == nullptr)
    {
        LOG_ERROR("GfxDevice: renderer %d is not built into this program", static_cast<int>(renderer));
        return nullptr;
    }
    return create(renderer);
}

GfxDevice* CreateGfxDeviceForMode(GfxRendererKind renderer, UInt32)
{
    const GfxThreadMode previous = s_GfxThreadMode;
    s_GfxThreadMode = ApplyRendererToThreadMode(previous, renderer);
    GfxDevice* device = nullptr;
    if (s_GfxThreadMode == kGfxThreadModeDirect || s_GfxThreadMode == kGfxThreadModeDirectNativeJobs)
    {
        device = CreateRealGfxDevice(renderer);
        if (device != nullptr)
            SetRealGfxDevice(device);
    }
    else
    {
        const bool threaded = IsThreadedGfxThreadMode(s_GfxThreadMode);
        LOG_INFO("GfxDevice: creating device client; threaded=%i", threaded ? 1 : 0);
        GfxDevice* real = CreateRealGfxDevice(renderer);
        if (real != nullptr)
        {
            device = new GfxDeviceClient(real, threaded, GfxDeviceClient::kDefaultRingSize);
            SetRealGfxDevice(real);
        }
    }
    if (device == nullptr)
        s_GfxThreadMode = previous;
    return device;
}

GfxDevice* InitializeGfxDevice(const GfxDeviceStartOptions& options)
{
    s_GfxThreadMode = ChooseGfxThreadMode(options.threading);
    GetEngineCallbacks().beforeGraphicsDeviceCreation.Invoke();
    GfxDevice* device = CreateGfxDeviceForMode(RendererForShellAPI(options.shellAPI), 0);
    if (device == nullptr)
        return nullptr;
    device->SetActiveGfxJobsSyncPoint(
        ParseGfxJobsSyncPoint(options.jobsSyncPoint, static_cast<GfxJobsSyncPoint>(device->GetGfxJobsSyncPoint())));
    SetGfxDevice(device);
    if (s_GfxThreadMode == kGfxThreadModeDirect)
    {
        SetRealGfxDevice(device);
        SetGfxRenderThread(Thread::CurrentThreadHandle());
    }
    FinishGraphicsCaps();
    RenderingServices& services = GetRenderingServices();
    services.CreateObjectToObjectMap();
    if (GetGraphicsCaps().hasGPUFences)
    {
        GPUFenceDeviceOps ops;
        ops.hasPassed = SetupFenceHasPassed;
        ops.release = SetupFenceRelease;
        CreateGPUFencePool(ops);
    }
    services.SetActiveRenderTexture(nullptr, 0, -1, 0, 0);
    SetGfxFrameHook(kGfxFrameHookAfterScriptUpdate, OnGfxAfterScriptUpdate);
    SetGfxFrameHook(kGfxFrameHookAfterScriptLateUpdate, OnGfxAfterScriptLateUpdate);
    if (options.graphicsInitialized != nullptr)
        options.graphicsInitialized();
    return device;
}

void FinishGraphicsCaps()
{
    GetEngineCallbacks().graphicsCapabilitiesReady.Invoke();
}

GfxFrameHook GetGfxFrameHook(GfxFrameHookPosition position)
{
    return position == kGfxFrameHookAfterScriptUpdate || position == kGfxFrameHookAfterScriptLateUpdate
               ? s_GfxFrameHooks[position]
               : nullptr;
}

void SetGfxFrameHook(GfxFrameHookPosition position, GfxFrameHook hook)
{
    if (position == kGfxFrameHookAfterScriptUpdate || position == kGfxFrameHookAfterScriptLateUpdate)
        s_GfxFrameHooks[position] = hook;
}

void OnGfxAfterScriptUpdate()
{
    SyncGfxJobsAtPoint(kGfxJobsSyncAfterScriptUpdate);
}

void OnGfxAfterScriptLateUpdate()
{
    SyncGfxJobsAtPoint(kGfxJobsSyncAfterScriptLateUpdate);
}
