#include "platform/ios/PlayerEntryPoints.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/SceneServices.h"
#include "Runtime/Core/Environment/CommandLine.h"
#include "Runtime/Core/Environment/EngineVersion.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Player/BootConfig.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Resources/LoadSceneOperation.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Scripting/ScriptRuntime.h"
#include "platform/ios/OnScreenKeyboard.h"
#include "platform/ios/PlayerNewInput.h"
#include "platform/ios/PlayerTouchTable.h"
#include "platform/ios/ScreenManagerIos.h"
#include "platform/ios/ScriptPlayerLoopSteps.h"

namespace
{
// The process-wide record of the entry points (zero at process start).
struct PlayerEntryState
{
    LoadSceneOperation* firstSceneOperation;
    bool firstSceneReady;
    bool pauseMessageDeferred;
    bool inputStarted;
};
PlayerEntryState s_entry = {};

// Pause or resume messages queued for the platform-events step.
bool s_queuedPause = false;
bool s_queuedResume = false;

// Whether the engine runtime runs (set by KovraStartRuntime, cleared by KovraShutdownEngine).
bool s_runtimeStarted = false;
bool s_launchTimeRecorded = false;
double s_launchTime = 0;

const KovraShellInterface* s_shell = nullptr;
KovraConsoleLogHook s_consoleHook = nullptr;


const char* EntryDataFolder()
{
    return s_shell != nullptr && s_shell->dataFolder != nullptr ? s_shell->dataFolder() : "Data";
}

void EntryPlatformLog(const char* line)
{
    if (s_shell != nullptr && s_shell->platformLog != nullptr)
        s_shell->platformLog(line);
    else
        std::fprintf(stderr, "%s\n", line);
}

// Start-up failures the shell cannot recover from: one console line, then the process ends.
[[noreturn]] void EntryFatal(const char* what)
{
    std::printf("   %s\n", what);
    std::fflush(stdout);
    std::exit(1);
}

void EntryBroadcastPause(bool paused)
{
    // The player declares the message; the entry points only send it.
    const EngineMessage* message = GetMessageHandlerTable().FindMessage("OnApplicationPause");
    if (message == nullptr)
        return;
    MessageData data(nullptr, paused ? 1 : 0);
    BroadcastMessageToActiveGameObjects(*message, data);
}

bool EntryWarnIfNotInited(const char* function)
{
    if (s_runtimeStarted)
        return false;
    std::printf("%s called while kovra runtime is not inited, ignoring.\n", function);
    return true;
}

void EntryWarnIfNotMainThread()
{
    if (!IsMainThread())
        std::printf("Warning: Calling KovraPause functions should be done on the main thread!");
}

// What the player asks of this layer while it runs.
const PlayerPlatformHooks kEntryPlatformHooks = {&KovraResetTouches, &KovraStopInputBackends};

bool EntryOldInputEnabled()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings == nullptr || !settings->disableOldInputManagerSupport;
}

bool EntryConsoleHook(LogType type, const char* format, va_list args)
{
    return s_consoleHook != nullptr && s_consoleHook(static_cast<int>(type), format, args);
}
} // namespace

void KovraSetShellInterface(const KovraShellInterface* shell)
{
    s_shell = shell;
}

double KovraRecordLaunchTime()
{
    const double now = GetTimeSinceStartup();
    if (!s_launchTimeRecorded)
    {
        s_launchTimeRecorded = true;
        s_launchTime = now;
    }
    return now - s_launchTime;
}

void KovraStartRuntime(int argc, const char* const* argv)
{
    char line[512];
    std::snprintf(line, sizeof(line), "Built from '%s' branch, Version '%s', Build type '%s', Scripting Backend '%s'",
                  "main", EngineVersionText(true), "Release", "aotrun");
    EntryPlatformLog(line);
    const core::string bootConfig = JoinPath(core::string(EntryDataFolder()), core::string("boot.config"));
    const char* const* args = argc >= 2 ? argv + 1 : nullptr;
    const int count = argc >= 2 ? argc - 1 : 0;
    if (!ReadBootConfigFile(args, count, bootConfig.c_str()))
    {
        LOG_WARNING("no boot config - using default values");
        ParseBootArguments(args, count);
    }
    ParseCommandLine(argc, argv);
    s_runtimeStarted = true;
}

void KovraStartEngineWithoutGraphics(const char* /*bundlePath*/)
{
    const core::string dataFolder(EntryDataFolder());
    const core::string managed = JoinPath(dataFolder, core::string("Managed"));
    if (!StartScriptingRuntime(managed.c_str(), managed.c_str(), 0, nullptr, nullptr))
        EntryFatal("AOTRUN intialization failed");
    SetPlayerPlatformHooks(&kEntryPlatformHooks);
    if (PlayerInitEngineNoGraphics(dataFolder.c_str()) != PlayerInitResult::kSuccess)
        EntryFatal("engine intialization failed");
    InstallScriptPlayerLoopSteps();
    // No graphics device to wait for: the input back ends start with the engine.
    KovraStartInputBackends();
}

void KovraBeginFirstScene()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr || !settings->showSplashScreen)
    {
        s_entry.firstSceneReady = LoadFirstScene(false);
        return;
    }
    LoadSceneOperation* operation = nullptr;
    if (LoadFirstScene(true, &operation) && operation != nullptr)
    {
        operation->SetAllowSceneActivation(false);
        s_entry.firstSceneOperation = operation;
    }
}

void KovraRunFrame()
{
    SetBatchMode(false);
    if (s_entry.firstSceneReady)
        PlayerLoop();
    else if (s_entry.firstSceneOperation != nullptr)
    {
        // Nothing draws a splash screen without a device: it is closing as soon as it starts.
        LoadSceneOperation* operation = s_entry.firstSceneOperation;
        if (!operation->GetAllowSceneActivation())
            operation->SetAllowSceneActivation(true);
        GetPreloadManager().UpdatePreloading();
        if (operation->IsDone())
        {
            operation->Release();
            s_entry.firstSceneOperation = nullptr;
            s_entry.firstSceneReady = true;
            PlayerLoop();
        }
    }
    if (IsQuitRequested())
    {
        const int code = GetQuitExitCode();
        KovraShutdownEngine();
        if (s_shell != nullptr && s_shell->quitApplication != nullptr)
            s_shell->quitApplication(code);
        else
            std::exit(code);
    }
}

void KovraSampleInput()
{
    if (GetPlayerPauseState() != kPlayerRunning || !s_entry.firstSceneReady)
        return;
    if (!s_entry.inputStarted)
    {
        KovraResetTouches();
        s_entry.inputStarted = true;
    }
    KovraCommitTouchFrame();
}

void KovraHandleKey(int keyCode, bool down)
{
    if (!s_runtimeStarted || !ArePlayerManagersLoaded())
        return;
    KovraSendKeyboardKey(keyCode, down);
    if (EntryOldInputEnabled())
        GetInputManager().ProcessKeyChange(keyCode, down);
}

void KovraHandleTouch(const KovraTouchReport& touch)
{
    if (!s_runtimeStarted || !ArePlayerManagersLoaded())
        return;
    KovraSendTouchEvent(touch);
    KovraTouchChanged(touch);
}

void KovraStartInputBackends()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings != nullptr && settings->enableNativePlatformBackendsForNewInputSystem)
        KovraCreateNewInputContext();
    KovraEnableTouchTable(EntryOldInputEnabled());
}

void KovraStopInputBackends()
{
    KovraDestroyNewInputContext();
    if (KovraIsTouchTableEnabled())
        KovraEnableTouchTable(false);
}

void KovraRunPendingUIActions()
{
    // The host has no home indicator or system gestures: the keyboard and the screen are what the
    // shell applies at the start of a frame.
    PerformDeferredKeyboardActions();
    KovraApplyHostScreen();
}

void KovraSetAppFocus(int focused)
{
    SetPlayerHasFocus(focused != 0, false);
}

void KovraPause(int pause)
{
    if (EntryWarnIfNotInited("KovraPause"))
        return;
    EntryWarnIfNotMainThread();
    if (!s_entry.pauseMessageDeferred)
        EntryBroadcastPause(pause == 1);
    s_entry.pauseMessageDeferred = false;
    SetPlayerPauseState(pause != 0 ? kPlayerPaused : kPlayerRunning, true);
}

bool KovraIsPaused()
{
    if (EntryWarnIfNotInited("KovraIsPaused"))
        return true;
    return GetPlayerPauseState() == kPlayerPaused;
}

void KovraPrepareBackgroundPause()
{
    EntryWarnIfNotMainThread();
    if (KovraIsPaused())
        return;
    if (!s_queuedResume)
    {
        s_entry.pauseMessageDeferred = true;
        s_queuedPause = true;
    }
}

void KovraPrepareForegroundResume()
{
    EntryWarnIfNotMainThread();
    if (!KovraIsPaused())
        return;
    if (!s_queuedPause)
    {
        s_entry.pauseMessageDeferred = true;
        s_queuedResume = true;
    }
}

void DeliverIosPlatformEvents()
{
    if (s_queuedPause)
    {
        s_queuedPause = false;
        EntryBroadcastPause(true);
    }
    if (s_queuedResume)
    {
        s_queuedResume = false;
        EntryBroadcastPause(false);
    }
}

void KovraHandleMemoryWarning()
{
    NotifyLowMemory();
}

void KovraShutdownEngine()
{
    if (!s_runtimeStarted)
        return;
    if (s_entry.firstSceneOperation != nullptr)
    {
        s_entry.firstSceneOperation->Release();
        s_entry.firstSceneOperation = nullptr;
    }
    // The quit sequence stops the input back ends.
    ShutdownPlayer(true);
    // The scenes and managers go first: their script objects release into a running script runtime.
    PlayerCleanup();
    ShutdownScriptingRuntime();
    SetPlayerPlatformHooks(nullptr);
    s_entry = {};
    s_runtimeStarted = false;
}

int KovraPreferredFrameRate()
{
    const int target = GetTargetFrameRate();
    return target >= 1 ? target : 30;
}

int KovraListRenderingAPIsFor(const int* deviceTypes, int deviceTypeCount, int capacity, int* out)
{
    int written = 0;
    const int count = capacity < deviceTypeCount ? capacity : deviceTypeCount;
    for (int i = 0; i < count; ++i)
    {
        const int api = deviceTypes[i] == 8 ? 2 : deviceTypes[i] == 11 ? 3 : deviceTypes[i] == 16 ? 4 : 0;
        if (api != 0)
            out[written++] = api;
    }
    if (written == 0)
    {
        if (capacity <= 0)
            return 0;
        out[0] = 2;
        return 1;
    }
    return written;
}

int KovraListRenderingAPIs(int capacity, int* out)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr)
        return KovraListRenderingAPIsFor(nullptr, 0, capacity, out);
    return KovraListRenderingAPIsFor(build->graphicsDeviceTypes.data(),
                                     static_cast<int>(build->graphicsDeviceTypes.size()), capacity, out);
}

void KovraSetConsoleLogHook(KovraConsoleLogHook hook, void* /*user*/)
{
    s_consoleHook = hook;
    SetConsoleOutputHook(hook != nullptr ? &EntryConsoleHook : nullptr);
}

bool KovraIsFirstSceneReady()
{
    return s_entry.firstSceneReady;
}
