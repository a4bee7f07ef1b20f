// kovra-player: the player on the headless host. It plays the application shell's part: it starts
// the engine through the entry points at the platform's moments, drives one frame per tick of the
// host's frame clock, prints a line per second of game time, and at exit what the input manager made
// of the scripted keys and touches and a summary.
//
//   kovra-player -data-folder FOLDER [-frames N] [-fixed-step SECONDS] [-input-script FILE]
//                [-input "<tick> <event>"]... [engine switches and start-up options]
//
// -frames N quits after N frames (0: run until the player quits or a signal). -fixed-step S runs on
// a virtual clock advancing S seconds per frame (0: real time at the preferred frame rate). Graphics
// do not start: the player runs on the no-graphics path.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Modules/JSONSerialize/ScriptObjectJSON.h"
#include "Modules/Physics2D/Physics2DModule.h"
#include "Modules/Physics2D/ScriptBindings/Physics2DBindings.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleModule.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/ModuleRegistry/ModuleRegistry.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/Export/AssetBundleBindings.h"
#include "Runtime/Export/CoreModuleBindings.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Resources/ResourcesTypes.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/serialization/script-fields/ScriptFieldStartup.h"
#include "kits/uikit/Foundation.h"
#include "kits/uikit/UIApplication.h"
#include "platform/ios/PlayerEntryPoints.h"
#include "platform/ios/PlatformServices.h"
#include "platform/ios/PlayerPrefsStore.h"
#include "platform/ios/PlayerTouchTable.h"
#include "platform/ios/ScreenManagerIos.h"
#include "script-api/assetbundle/AssetBundle.h"
#include "script-api/physics2d/Physics2D.h"
#include "script-api/core/CoreModule.h"

namespace
{
struct PlayerOptions
{
    std::string dataFolder;
    std::string bundlePath;
    long long frames = 0;
    double fixedStep = 0;
    uikit::HostOptions host;
};

PlayerOptions s_options;

// Switches the engine reads itself (with the number of values each takes) and the start-up options
// the player's modules declare: anything else on the command line is a mistake worth stopping for.
struct KnownSwitch
{
    const char* name;
    int values;
};
const KnownSwitch kEngineSwitches[] = {
    {"batchmode", 0},          {"headless", 0},        {"nographics", 0},          {"runTests", 0},
    {"runEditorTests", 0},     {"automated", 0},       {"stackTraceLogType", 1},   {"forceFullStacktrace", 0},
    {"preload-manager-thread-stack-size", 1},          {"force-gfx-direct", 0},    {"force-gfx-st", 0},
    {"force-gfx-mt", 0},       {"gfx-disable-mt-rendering", 0},                    {"gfx-jobs-sync", 1},
    {"disable-gpu-skinning", 0}, {"wait-for-native-debugger", 0},                  {"wait-for-managed-debugger", 0},
};

[[noreturn]] void UsageError(const std::string& message)
{
    std::fprintf(stderr, "kovra-player: %s\n", message.c_str());
    std::fprintf(stderr, "usage: kovra-player -data-folder FOLDER [-frames N] [-fixed-step SECONDS] "
                         "[-input-script FILE] [-input \"<tick> <event>\"]...\n");
    std::exit(2);
}

bool ParseWholeNumber(const char* text, long long* out)
{
    char* end = nullptr;
    errno = 0;
    *out = std::strtoll(text, &end, 10);
    return text[0] != '\0' && *end == '\0' && errno == 0 && *out >= 0;
}

bool ParseSeconds(const char* text, double* out)
{
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return text[0] != '\0' && *end == '\0' && std::isfinite(*out) && *out >= 0 && *out <= 10;
}

void ParsePlayerOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        const char* name = arg[0] == '-' ? arg + (arg[1] == '-' ? 2 : 1) : nullptr;
        if (name == nullptr)
            UsageError(std::string("unexpected argument '") + arg + "'");
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc)
                UsageError(std::string("-") + name + " needs " + what);
            return argv[++i];
        };
        if (std::strcmp(name, "data-folder") == 0)
            s_options.dataFolder = value("a folder");
        else if (std::strcmp(name, "frames") == 0)
        {
            const char* text = value("a whole number");
            if (!ParseWholeNumber(text, &s_options.frames))
                UsageError(std::string("-frames needs a whole number, got '") + text + "'");
        }
        else if (std::strcmp(name, "fixed-step") == 0)
        {
            const char* text = value("seconds");
            if (!ParseSeconds(text, &s_options.fixedStep))
                UsageError(std::string("-fixed-step needs seconds from 0 to 10, got '") + text + "'");
        }
        else if (std::strcmp(name, "input-script") == 0)
        {
            std::string error;
            if (!uikit::LoadHostEventScript(value("a file"), &s_options.host.events, &error))
                UsageError(error);
        }
        else if (std::strcmp(name, "input") == 0)
        {
            const char* line = value("an event");
            std::string error;
            if (!uikit::ParseHostEventScript(line, &s_options.host.events, &error))
                UsageError(std::string("-input '") + line + "': " + error);
        }
        else
        {
            const KnownSwitch* known = nullptr;
            for (const KnownSwitch& candidate : kEngineSwitches)
                if (strcasecmp(candidate.name, name) == 0)
                    known = &candidate;
            if (known == nullptr)
                UsageError(std::string("unknown switch '") + arg + "'");
            if (known->values > 0)
                value("a value");
        }
    }
    for (uikit::HostEvent& event : s_options.host.events)
        if (event.kind == uikit::HostEvent::Kind::Key && !event.keyName.empty())
        {
            event.keyCode = KeyCodeFromName(event.keyName.c_str());
            if (event.keyCode == 0)
                UsageError("unknown key name '" + event.keyName + "'");
        }
    if (s_options.dataFolder.empty())
        UsageError("no data folder given (-data-folder FOLDER)");
    struct stat info = {};
    if (stat(s_options.dataFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        std::fprintf(stderr, "kovra-player: the data folder '%s' does not exist\n", s_options.dataFolder.c_str());
        std::exit(1);
    }
    const size_t slash = s_options.dataFolder.find_last_of('/');
    s_options.bundlePath = slash == std::string::npos ? "." : s_options.dataFolder.substr(0, slash);
}

// The frame statistics the per-second lines and the summary report.
struct FrameStats
{
    long long frames = 0;
    double frameSeconds = 0;      // real time spent in frames, in total
    double secondFrameSeconds = 0; // since the last per-second line
    long long secondFrames = 0;
    long long lastReportedSecond = 0;
};
FrameStats s_stats;

// What the input manager made of the scripted keys and touches, read after each frame: the summary
// shows that they went all the way through (key or touch -> input manager -> its frame step -> axes).
struct InputStats
{
    float horizontalPeak = 0; // the "Horizontal" axis, largest magnitude
    long long fireFrames = 0; // frames with the "Fire1" button held
    long long touchFrames = 0; // frames that published touches
};
InputStats s_input;

size_t CountLiveObjects(const TypeDescriptor* type)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(type, objects, false);
    return objects.size();
}

// The host's view, in points at one pixel per point.
constexpr float kHostViewHeight = 720;

void SampleInputStats()
{
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    const float horizontal = std::fabs(input->GetAxis("Horizontal"));
    if (horizontal > s_input.horizontalPeak)
        s_input.horizontalPeak = horizontal;
    if (input->GetButton("Fire1"))
        ++s_input.fireFrames;
    if (input->GetTouchCount() > 0)
        ++s_input.touchFrames;
}

double HostClockNow(void*)
{
    const uikit::FrameClock* clock = uikit::GetHostFrameClock();
    return clock != nullptr ? clock->GetTime() : 0;
}
const TimeManagerClock kHostVirtualClock = {&HostClockNow, nullptr};

// The script assemblies the script runtime manager opened when it woke at start (it builds the
// class tables in the same wake-up): "none" without a manager in the data.
void ReportScriptAssemblies()
{
    std::string opened;
    if (const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr())
        for (int i = 0; i < manager->GetAssemblyCount(); ++i)
        {
            const core::string name = manager->GetAssemblyName(i);
            if (!name.empty())
                opened += std::string(opened.empty() ? "" : ", ") + name.c_str();
        }
    std::printf("script assemblies opened: %s\n", opened.empty() ? "none" : opened.c_str());
    std::fflush(stdout);
}

void ReportSecond(double gameTime)
{
    const double meanMs = s_stats.secondFrames > 0 ? s_stats.secondFrameSeconds * 1000 / s_stats.secondFrames : 0;
    std::printf("frame %6lld  game time %7.2f s  frame time %7.3f ms  objects %zu\n", s_stats.frames, gameTime,
                meanMs, Object::GetLoadedObjectCount());
    std::fflush(stdout);
    s_stats.secondFrames = 0;
    s_stats.secondFrameSeconds = 0;
}

class PlayerHostDelegate : public uikit::ApplicationDelegate
{
public:
    void DidFinishLaunching() override
    {
        uikit::Log("-> applicationDidFinishLaunching()");
        KovraSetTouchViewHeight(kHostViewHeight);
        KovraApplyHostScreen(); // the screen's size and orientation before the first scene wakes
        KovraStartEngineWithoutGraphics(s_options.bundlePath.c_str());
        m_EngineStarted = true;
        ReportScriptAssemblies();
        SetPlayerLoopStep("EarlyUpdate/DeliverIosPlatformEvents", &DeliverIosPlatformEvents);
        if (s_options.fixedStep > 0)
            if (TimeManager* time = GetTimeManagerPtr())
                time->SetClock(&kHostVirtualClock);
        if (uikit::FrameClock* clock = uikit::GetHostFrameClock(); clock != nullptr && !clock->IsVirtual())
            clock->SetFramesPerSecond(KovraPreferredFrameRate());
    }
    void StartApplication() override
    {
        // No graphics device exists yet: the player starts on the no-graphics path.
        KovraBeginFirstScene();
        KovraSetAppFocus(1);
    }
    void Repaint() override
    {
        KovraRunPendingUIActions();
        if (KovraIsPaused())
            return;
        if (s_options.frames > 0 && s_stats.frames + 1 >= s_options.frames)
            RequestQuit(0);
        KovraSampleInput();
        const UInt64 start = GetPlatformTicks();
        ++s_stats.frames;
        ++s_stats.secondFrames;
        const bool quitting = IsQuitRequested();
        const double gameTime = GetTimeManagerPtr() != nullptr ? GetTimeManagerPtr()->GetUnscaledTime() : 0;
        KovraRunFrame(); // a quit request ends the engine here
        const double seconds = TicksToSeconds(GetPlatformTicks() - start);
        s_stats.frameSeconds += seconds;
        s_stats.secondFrameSeconds += seconds;
        if (quitting)
        {
            m_EngineStarted = false;
            return;
        }
        // A script may have asked for another frame rate: the real clock follows from the next tick.
        if (uikit::FrameClock* clock = uikit::GetHostFrameClock(); clock != nullptr && !clock->IsVirtual())
            clock->SetFramesPerSecond(KovraPreferredFrameRate());
        SampleInputStats();
        const TimeManager* time = GetTimeManagerPtr();
        const double now = time != nullptr ? time->GetUnscaledTime() : gameTime;
        m_GameTime = now;
        if (static_cast<long long>(now) > s_stats.lastReportedSecond)
        {
            s_stats.lastReportedSecond = static_cast<long long>(now);
            ReportSecond(now);
        }
    }
    void HandleKey(int keyCode, bool down) override { KovraHandleKey(keyCode, down); }
    void HandleTouch(const uikit::HostEvent& touch) override
    {
        const uikit::FrameClock* clock = uikit::GetHostFrameClock();
        const KovraTouchReport report = {touch.touchId, static_cast<int>(touch.phase), touch.x, touch.y,
                                         clock != nullptr ? clock->GetTime() : 0};
        KovraHandleTouch(report);
    }
    void WillResignActive() override
    {
        KovraPrepareBackgroundPause();
        Repaint();
        KovraPause(1);
        KovraSetAppFocus(0);
    }
    void DidBecomeActive() override
    {
        KovraPrepareForegroundResume();
        KovraPause(0);
        KovraSetAppFocus(1);
    }
    void DidReceiveMemoryWarning() override { KovraHandleMemoryWarning(); }
    void WillTerminate() override
    {
        if (m_EngineStarted)
            KovraShutdownEngine();
        m_EngineStarted = false;
    }

    double GetGameTime() const { return m_GameTime; }

private:
    bool m_EngineStarted = false;
    double m_GameTime = 0;
};

PlayerHostDelegate* s_delegate = nullptr;

// Bundles without type trees are checked against the hashes this build recorded; before the build
// settings are loaded every entry counts as absent.
Hash128 PlayerRuntimeClassHash(const TypeDescriptor* type)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetRuntimeClassHash(type) : Hash128();
}
Hash128 PlayerScriptHash(const Hash128& scriptID)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetScriptHash(scriptID) : Hash128();
}
const AssetBundleBuildHashHooks kPlayerBuildHashes = {&PlayerRuntimeClassHash, &PlayerScriptHash};

// The engine modules linked into this player, registered when the engine initialises its modules.
const ModuleRegistrationFunction kPlayerModules[] = {&RegisterAssetBundleModule, &RegisterPhysics2DModule};

const char* ShellBundlePath()
{
    return s_options.bundlePath.c_str();
}
const char* ShellDataFolder()
{
    return s_options.dataFolder.c_str();
}
void ShellPlatformLog(const char* line)
{
    uikit::Log("%s", line);
}
const KovraShellInterface kHeadlessShell = {&ShellBundlePath, &ShellDataFolder, &uikit::QuitApplication,
                                            &uikit::DestroyDisplayLink, &ShellPlatformLog};
} // namespace

int main(int argc, char** argv)
{
    KovraRecordLaunchTime();
    ParsePlayerOptions(argc, argv);
    KovraSetShellInterface(&kHeadlessShell);
    // The classes the data may hold, before anything reads a file.
    RegisterBaseClassesTypes();
    RegisterResourcesTypes();
    RegisterScriptingTypes();
    RegisterScriptComponentTypes();
    RegisterPlayerTypes();
    // Script assets and script components read and write through the scripting backend; their
    // script fields through the converter tables built when the script runtime manager wakes.
    InstallScriptSerializationHooks();
    SetAssetBundleBuildHashHooks(&kPlayerBuildHashes);
    SetStaticModuleList(kPlayerModules, sizeof(kPlayerModules) / sizeof(kPlayerModules[0]));
    // The passes whose converter tables the script runtime manager builds when it wakes: the
    // engine's binary passes, then the JSON module's reading and writing passes.
    static std::vector<ScriptConverterTableBuilder> s_converterPasses;
    size_t enginePassCount = 0;
    const ScriptConverterTableBuilder* enginePasses = GetEngineConverterTableBuilders(&enginePassCount);
    s_converterPasses.assign(enginePasses, enginePasses + enginePassCount);
    s_converterPasses.push_back({kTransferJSONRead, &BuildJSONReadConverterTable});
    s_converterPasses.push_back({kTransferJSONWrite, &BuildJSONWriteConverterTable});
    InstallScriptFieldSerialization(s_converterPasses.data(), s_converterPasses.size());
    InitializeJSONScriptModule();
    RegisterJSONUtilityBindings();
    // The core script module: its internal calls before the script runtime starts, its classes before
    // the script runtime manager looks them up by name.
    RegisterCoreModuleInternalCalls();
    RegisterPlayerPrefsBindings();
    InstallPlatformServices();
    kovraengine::RegisterCoreModuleScriptClasses();
    // The asset-bundle module's, likewise.
    RegisterAssetBundleModuleInternalCalls();
    kovraengine::RegisterAssetBundleModuleScriptClasses();
    // The 2D physics module's internal calls and classes.
    RegisterPhysics2DModuleInternalCalls();
    kovraengine::RegisterPhysics2DModuleScriptClasses();
    InstallCollision2DScriptObjects();

    // The host has no display and no graphics device: the engine runs as a headless batch player.
    std::vector<const char*> engineArgs(argv, argv + argc);
    engineArgs.push_back("-batchmode");
    engineArgs.push_back("-nographics");
    KovraStartRuntime(static_cast<int>(engineArgs.size()), engineArgs.data());

    s_options.host.virtualClock = s_options.fixedStep > 0;
    s_options.host.framesPerSecond = s_options.fixedStep > 0 ? 1.0 / s_options.fixedStep : 30;
    PlayerHostDelegate delegate;
    s_delegate = &delegate;
    const double realStart = uikit::SystemUptime();
    const int status = uikit::ApplicationMain(delegate, s_options.host);
    const double realSeconds = uikit::SystemUptime() - realStart;
    uikit::StandardUserDefaults().Synchronize();
    CleanupJSONScriptModule();
    UninstallScriptFieldSerialization();

    const int signal = uikit::GetTerminateSignal();
    // The engine has shut down: its scenes, managers and loaded assets have to be gone.
    std::printf("shutdown: %zu objects left (%zu game objects, %zu managers)\n", Object::GetLoadedObjectCount(),
                CountLiveObjects(GameObject::GetTypeStatic()), CountLiveObjects(GlobalGameManager::GetTypeStatic()));
    std::printf("input: Horizontal axis peak %.2f, Fire1 held %lld frames, touches in %lld frames\n",
                s_input.horizontalPeak, s_input.fireFrames, s_input.touchFrames);
    const double meanMs = s_stats.frames > 0 ? s_stats.frameSeconds * 1000 / s_stats.frames : 0;
    std::printf("summary: %lld frames, %.2f s game time, %.2f s real time, mean frame time %.3f ms, %s, exit code %d\n",
                s_stats.frames, delegate.GetGameTime(), realSeconds, meanMs,
                signal != 0 ? (signal == 2 ? "stopped by SIGINT" : "stopped by SIGTERM") : "quit", status);
    return status;
}
