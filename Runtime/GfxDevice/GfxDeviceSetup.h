// Device creation at graphics start-up: how rendering is threaded, which back end is created, and
// the graphics-jobs sync point. Start-up options arrive as plain values; the player reads them from
// its boot configuration and command line.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class GfxDevice;

enum GfxThreadMode : SInt32
{
    kGfxThreadModeDirect = 0,
    kGfxThreadModeClient = 1,             // client without render thread
    kGfxThreadModeThreaded = 2,           // client with render thread
    kGfxThreadModeThreadedJobs = 3,       // as 2, graphics jobs
    kGfxThreadModeThreadedNativeJobs = 4, // as 2, native graphics jobs
    kGfxThreadModeDirectNativeJobs = 5,   // direct, native graphics jobs
};

enum GfxRendererKind : SInt32
{
    kGfxRendererNone = 4,
    kGfxRendererGLES2 = 8,
    kGfxRendererGLES3 = 11,
    kGfxRendererMetal = 16,
    kGfxRendererGLES = 17,
};

enum GfxJobsSyncPoint : SInt32
{
    kGfxJobsSyncEndOfFrame = 0,
    kGfxJobsSyncAfterScriptUpdate = 1,
    kGfxJobsSyncAfterScriptLateUpdate = 2,
    kGfxJobsSyncWaitForPresent = 3,
};

struct GfxThreadModeOptions
{
    bool forceDirect = false;        // force-gfx-direct
    bool forceSingleThread = false;  // force-gfx-st
    bool forceMultiThread = false;   // force-gfx-mt
    bool disableMTRendering = false; // gfx-disable-mt-rendering
    bool interactive = true;         // no batch, automated or test-run switch
    int processorCount = 1;
};

GfxThreadMode ChooseGfxThreadMode(const GfxThreadModeOptions& options);
GfxThreadMode ApplyRendererToThreadMode(GfxThreadMode mode, GfxRendererKind renderer);
// Modes 2 to 4 run a render thread.
bool IsThreadedGfxThreadMode(GfxThreadMode mode);
// The shell's rendering API (2, 3, 4) as a renderer; anything else has no device.
GfxRendererKind RendererForShellAPI(int api);
// The option text of gfx-jobs-sync (ASCII case ignored); null or unknown text keeps defaultPoint.
GfxJobsSyncPoint ParseGfxJobsSyncPoint(const char* text, GfxJobsSyncPoint defaultPoint);

GfxThreadMode GetGfxThreadMode();
void SetGfxThreadMode(GfxThreadMode mode);

// Back ends live in their own modules and register how they are created. A renderer without one
// is not built into this program: creating it fails.
typedef GfxDevice* (*GfxBackEndCreateFunc)(GfxRendererKind renderer);
void RegisterGfxBackEnd(GfxRendererKind renderer, GfxBackEndCreateFunc create);

GfxDevice* CreateRealGfxDevice(GfxRendererKind renderer);
// Creates the main-thread device for the renderer under the current thread mode (adjusted to what
// the renderer allows); on failure the previous mode is restored and null returned.
GfxDevice* CreateGfxDeviceForMode(GfxRendererKind renderer, UInt32 flags);

struct GfxDeviceStartOptions
{
    GfxThreadModeOptions threading;
    const char* jobsSyncPoint = nullptr; // gfx-jobs-sync
    int shellAPI = 0;
    // Told once the device is ready (the application shell's "graphics initialised" message).
    void (*graphicsInitialized)() = nullptr;
};
// Chooses the mode, creates and installs the device, finishes the capabilities (running their
// ready callbacks), creates the device-lifetime services (the texture side's object map, the GPU
// fence pool when the device has fences), activates the back buffer and installs the frame hooks;
// null when no device could be created, and then nothing after the creation has run.
GfxDevice* InitializeGfxDevice(const GfxDeviceStartOptions& options);

// Runs the capabilities-ready callbacks once the device has filled the capabilities.
void FinishGraphicsCaps();

// The frame positions after script update and after script late update have a hook each that the
// player loop calls; the device start-up installs the graphics-jobs sync check there (null until).
typedef void (*GfxFrameHook)();
enum GfxFrameHookPosition : int
{
    kGfxFrameHookAfterScriptUpdate = 0,
    kGfxFrameHookAfterScriptLateUpdate = 1,
};
GfxFrameHook GetGfxFrameHook(GfxFrameHookPosition position);
void SetGfxFrameHook(GfxFrameHookPosition position, GfxFrameHook hook);
// The sync checks the start-up installs.
void OnGfxAfterScriptUpdate();
void OnGfxAfterScriptLateUpdate();
