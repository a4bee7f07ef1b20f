// Player start-up and shutdown: the data folder, the global managers, the first scene, and the
// application states the shell drives (pause, focus, low memory, quit). Main thread only.
//
// Order: PlayerInitEngineNoGraphics(dataFolder) -> LoadFirstScene -> PlayerLoop() per frame ->
// ShutdownPlayer(force) when a quit is requested -> PlayerCleanup() -> the script runtime's shutdown.
#pragma once

class LoadSceneOperation;

// Mounts "data.kovra3d" of the data folder as the data archive when the file exists; files the
// archive does not hold keep coming from the folder itself. False, with a message, when the archive
// exists but cannot be mounted. Answers true, mounting nothing, when there is no archive.
bool InstallPlayerDataArchive(const char* dataFolder);
// Unmounts what InstallPlayerDataArchive mounted.
void UninstallPlayerDataArchive();

enum class PlayerInitResult : int
{
    kSuccess = 0,
    kMissingDataFolder,
    kDataArchiveFailed,
    kGlobalManagersFailed,
};
// Everything but graphics: the data archive, the persistent manager, the module start-up callbacks,
// the global managers ("globalgamemanagers" of the data folder), the player-loop steps. Logs the
// reason of a failure.
PlayerInitResult PlayerInitEngineNoGraphics(const char* dataFolder);
bool ArePlayerManagersLoaded();
const char* GetPlayerDataFolder();

// Loads build index 0 after creating the first, empty scene. Synchronous: the scene is loaded and
// activated when this returns. Asynchronous: *outOperation gets the operation (with one reference
// for the caller) that PreloadManager::UpdatePreloading completes over the next frames. False, with
// a message, when the build has no scene.
bool LoadFirstScene(bool asynchronous, LoadSceneOperation** outOperation = nullptr);

// What the platform layer does for the player at fixed moments; its entry points install it (null:
// none, or a null member: nothing at that moment).
struct PlayerPlatformHooks
{
    // The touches in flight are dropped: on entering the running state and on losing focus, since
    // the ends of touches lifted meanwhile never arrive.
    void (*resetTouches)();
    // The quit sequence, once nothing can cancel it: no device event may arrive during clean-up.
    void (*stopInputBackends)();
};
void SetPlayerPlatformHooks(const PlayerPlatformHooks* hooks);

// Pause: running, pausing (the shell is about to pause), paused. Setting the state it has, or
// pausing while paused, changes nothing; nothing happens before the managers are loaded. Entering
// the running state resets the touches. With apply, time follows and the engine's pause callbacks
// hear of a change between running and not running.
enum PlayerPauseState : int
{
    kPlayerRunning = 0,
    kPlayerPausing = 1,
    kPlayerPaused = 2,
};
void SetPlayerPauseState(PlayerPauseState state, bool apply);
PlayerPauseState GetPlayerPauseState();

// Focus: on a change (or when forced) with the managers loaded: on a loss, resets the touches; then
// sends "OnApplicationFocus".
void SetPlayerHasFocus(bool focused, bool force);
bool GetPlayerHasFocus();

// Low memory: runs the registered callbacks in registration order.
typedef void (*LowMemoryCallback)();
void AddLowMemoryCallback(LowMemoryCallback callback);
void RemoveLowMemoryCallback(LowMemoryCallback callback);
void NotifyLowMemory();

// Quit requests (Application.Quit / CancelQuit): the shell checks IsQuitRequested after each frame.
void RequestQuit(int exitCode);
void CancelQuit();
bool IsQuitRequested();
int GetQuitExitCode();

// What scripts answer during the quit sequence; the scripting layer installs it (null: none).
struct PlayerQuitHooks
{
    // False cancels a quit that is not forced.
    bool (*wantsToQuit)();
    void (*applicationQuitting)();
};
void SetPlayerQuitHooks(const PlayerQuitHooks* hooks);

// The quit sequence: with the managers loaded, holds the paused state, sends "OnApplicationQuit"
// once, asks the script handlers unless forced (a refusal cancels the quit, restores running and
// answers false), then raises the shutdown callbacks, tells the scripts, stops the input back ends
// and the preload thread, unloads scenes still loading and raises the quit callbacks. True when the
// player may shut down.
bool ShutdownPlayer(bool force);
// The final clean-up, in this order: the end-of-frame lists, the preload manager, the player-loop
// steps, the objects of every scene, the clean-up callbacks, every global manager, the modules'
// clean-up hooks, every asset still loaded from a file, the data archive. The script runtime is the
// caller's to shut down afterwards: scene objects and managers may still call into it while they go.
void PlayerCleanup();
