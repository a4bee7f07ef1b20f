// The engine's entry points for the application shell: the plain functions the shell calls at the
// fixed moments of the application's life (process start, launch finished, first activation, each
// display-link tick, foreground changes, memory warnings, termination). Everything they start lives
// in the player (Runtime/Player) and the script runtime; this file keeps only the little state
// between the calls. Main thread only.
#pragma once
#include <cstdarg>

struct KovraTouchReport;

// The shell's share the entry points call back (set once by the shell before KovraStartRuntime).
struct KovraShellInterface
{
    const char* (*bundlePath)();       // the application folder
    const char* (*dataFolder)();       // the folder of the player's data (the bundle's "Data")
    void (*quitApplication)(int code); // ends the application after the current tick
    void (*destroyDisplayLink)();      // stops the ticks
    void (*platformLog)(const char* line); // the platform log (one line, no line end)
};
void KovraSetShellInterface(const KovraShellInterface* shell);

// Seconds since the first call (0 on the first call): every later engine time stamp counts from it.
double KovraRecordLaunchTime();
// Logs the build line, reads "<data>/boot.config" with argv[1..] (a missing file logs "no boot config
// - using default values"), parses the command line and starts the engine runtime.
void KovraStartRuntime(int argc, const char* const* argv);
// Starts the script runtime and the player without graphics; on failure prints "   %s\n" with
// "AOTRUN intialization failed" or "engine intialization failed" and ends the process with status 1.
void KovraStartEngineWithoutGraphics(const char* bundlePath);
// Loads the first scene: synchronously when the player settings show no splash screen, otherwise as
// an operation whose scene activation waits for the splash screen.
void KovraBeginFirstScene();
// One frame: the player loop once the first scene is ready, a preload slice while it is not; then
// the quit request ends the engine and the application.
void KovraRunFrame();
// Unless paused: the first call resets the touch table; each call commits the frame's touches.
void KovraSampleInput();
// A key change from the shell (ignored before the engine runs): to the device-input keyboard while
// that back end runs, and to the input manager unless the player settings switch the old input off.
void KovraHandleKey(int keyCode, bool down);
// A changed touch from the shell: to the device-input touchscreen while that back end runs, and to
// the touch table while it is on.
void KovraHandleTouch(const KovraTouchReport& touch);
// The input back ends: the device-input back end when the player settings ask for it, the touch
// table unless they switch the old input off. The player stops them in its quit sequence.
void KovraStartInputBackends();
void KovraStopInputBackends();
void KovraRunPendingUIActions();
void KovraSetAppFocus(int focused);
void KovraPause(int pause);
bool KovraIsPaused();
void KovraPrepareBackgroundPause();
void KovraPrepareForegroundResume();
// Delivers a pause or resume message queued by the two functions above (the platform-events step
// of the player loop).
void DeliverIosPlatformEvents();
void KovraHandleMemoryWarning();
void KovraShutdownEngine();
int KovraPreferredFrameRate();
// Rendering interfaces of the build settings' graphics device types (the ...For form: of the given
// types): 8 -> 2, 11 -> 3, 16 -> 4 in list order, others skipped; {2} when nothing remains. Returns
// the count written.
int KovraListRenderingAPIs(int capacity, int* out);
int KovraListRenderingAPIsFor(const int* deviceTypes, int deviceTypeCount, int capacity, int* out);
typedef bool (*KovraConsoleLogHook)(int logType, const char* format, va_list args);
void KovraSetConsoleLogHook(KovraConsoleLogHook hook, void* user);

// The entry points' own state, for the shell and tests.
bool KovraIsFirstSceneReady();
