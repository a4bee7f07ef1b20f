// Player start-up, the application states the shell drives, and shutdown.
#include "Runtime/Player/PlayerInit.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/HandlerChain.h"
#include "Runtime/Core/Files/LocalFileSystemPosix.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/ModuleRegistry/ModuleRegistry.h"
#include "Runtime/Player/BootConfig.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Resources/LoadSceneOperation.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

EngineMessage kOnApplicationQuit("OnApplicationQuit", kSendToScripts);
EngineMessage kOnApplicationPause("OnApplicationPause", kSendToScripts);
EngineMessage kOnApplicationFocus("OnApplicationFocus", kSendToScripts);

namespace
{
// The archive answers only for what it holds: without this filter the archive handler claims every
// path under the data folder, and loose files there (boot.config, Managed/, files added next to the
// archive) could no longer be opened once the archive is mounted.
class PlayerDataArchiveHandler final : public HandlerChain
{
public:
    explicit PlayerDataArchiveHandler(ArchiveFileSystem& archive) : m_Archive(archive) { AddHandler(&archive); }
    bool CanHandlePath(const char* path) override
    {
        MutexLockGuard guard(m_Archive.GetLock());
        return m_Archive.FindNode(path, nullptr) != nullptr;
    }

private:
    ArchiveFileSystem& m_Archive;
};

struct PlayerDataArchive
{
    ArchiveFileSystem archive;
    PlayerDataArchiveHandler filter;
    HandlerChain root;
    explicit PlayerDataArchive(const char* dataFolder) : archive(kMemFile, dataFolder), filter(archive)
    {
        root.AddHandler(&GetGlobalFileSystem().GetLocalFileSystem());
        root.AddHandler(&filter);
    }
};

PlayerDataArchive* s_dataArchive = nullptr;
core::string* s_dataFolder = nullptr;
bool s_managersLoaded = false;
PlayerPauseState s_pauseState = kPlayerRunning;
bool s_hasFocus = false;
bool s_quitRequested = false;
int s_quitExitCode = 0;
bool s_quitMessageSent = false;
const PlayerQuitHooks* s_quitHooks = nullptr;
const PlayerPlatformHooks* s_platformHooks = nullptr;
dynamic_array<LowMemoryCallback>* s_lowMemoryCallbacks = nullptr;

BootConfig::UInt32Parameter s_preloadThreadStackSize(BootConfig::GetGlobalConfig(),
                                                     "preload-manager-thread-stack-size", 0);

UInt32 PlayerInit_PreloadStackSize()
{
    return s_preloadThreadStackSize();
}

// The live objects of a type, by ID: what is done to one may destroy others.
void PlayerInit_CollectInstanceIDs(const TypeDescriptor* type, dynamic_array<SInt32>& outIDs)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(type, objects, false);
    for (Object* object : objects)
        outIDs.push_back(object->GetInstanceID());
}

// Sends the message to every active game object.
void PlayerInit_BroadcastToActiveGameObjects(const EngineMessage& message, bool flag)
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    PlayerInit_CollectInstanceIDs(GameObject::GetTypeStatic(), ids);
    // By ID: a receiver may destroy game objects.
    for (SInt32 id : ids)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointer(id));
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
            continue;
        MessageData data(nullptr, flag ? 1 : 0);
        gameObject->SendMessageAny(message, data);
    }
}

// The global managers file: every object in it wakes and takes its manager entry.
bool PlayerInit_LoadGlobalManagers(const core::string& dataFolder)
{
    const core::string path = JoinPath(dataFolder, core::string("globalgamemanagers"));
    if (!IsFileCreated(path.c_str()))
    {
        LOG_ERROR("The global managers file '%s' is missing.", path.c_str());
        return false;
    }
    // The one-argument load also integrates and wakes what it read, so the managers take their entries.
    if (!GetPersistentManager().LoadFileCompletely(path.c_str()))
    {
        LOG_ERROR("Failed to load the global managers from '%s': the file is damaged or not a serialized file.",
                  path.c_str());
        return false;
    }
    return true;
}

// Every global manager, whether it holds an entry or not (the script runtime's manager does not).
void PlayerInit_DestroyGlobalManagers()
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    PlayerInit_CollectInstanceIDs(GlobalGameManager::GetTypeStatic(), ids);
    // By ID: destroying one manager may destroy another.
    for (SInt32 id : ids)
        if (Object* manager = Object::IDToPointer(id))
            DestroySingleObject(manager);
}

// The assets still loaded from the data files once the scenes and managers are gone (the shared
// assets a scene brought, what scripts loaded): the persistent manager that names them goes next,
// so nothing could find or release them afterwards.
void PlayerInit_DestroyLoadedAssets()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(Object::GetTypeStatic(), objects, false);
    dynamic_array<SInt32> ids(kMemTempAlloc);
    for (Object* object : objects)
        if (object->IsPersistent())
            ids.push_back(object->GetInstanceID());
    // By ID: destroying one asset may destroy another.
    for (SInt32 id : ids)
        if (Object* asset = Object::IDToPointer(id))
            DestroySingleObject(asset);
}

// Axes move with real frame time: a paused or slowed game still reads its keys at the usual speed.
float PlayerInit_InputDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetUnscaledDeltaTime() : 0.0f;
}

void PlayerInit_ResetTouches()
{
    if (s_platformHooks != nullptr && s_platformHooks->resetTouches != nullptr)
        s_platformHooks->resetTouches();
}

// Managers the data may leave out get their defaults.
void PlayerInit_CreateMissingManagers()
{
    if (GetTimeManagerPtr() == nullptr)
    {
        CreateObjectFromCode<TimeManager>(kMemManager);
    }
    GetDelayedCallManager();
}
} // namespace

bool InstallPlayerDataArchive(const char* dataFolder)
{
    const core::string archivePath = JoinPath(core::string(dataFolder), core::string("data.kovra3d"));
    if (!IsFileCreated(archivePath.c_str()))
        return true;
    if (s_dataArchive != nullptr)
    {
        LOG_ERROR("Failed to install Player data archive: %s!\n", archivePath.c_str());
        return false;
    }
    PrintConsoleMessage("Loading player data from %s\n", archivePath.c_str());
    PlayerDataArchive* installed = KOVRA_NEW(PlayerDataArchive, kMemFile)(dataFolder);
    if (!installed->archive.MountArchive(archivePath.c_str(), nullptr))
    {
        KOVRA_DELETE(installed, kMemFile);
        PrintConsoleMessage("Failed to install Player data archive: %s!\n", archivePath.c_str());
        return false;
    }
    s_dataArchive = installed;
    GetGlobalFileSystem().SetRootHandler(&installed->root);
    return true;
}

void UninstallPlayerDataArchive()
{
    if (s_dataArchive == nullptr)
        return;
    GetGlobalFileSystem().SetRootHandler(nullptr);
    KOVRA_DELETE(s_dataArchive, kMemFile);
    s_dataArchive = nullptr;
}

PlayerInitResult PlayerInitEngineNoGraphics(const char* dataFolder)
{
    if (dataFolder == nullptr || !IsDirectoryCreated(dataFolder))
    {
        LOG_ERROR("The player data folder '%s' does not exist.", dataFolder != nullptr ? dataFolder : "(null)");
        return PlayerInitResult::kMissingDataFolder;
    }
    if (s_dataFolder == nullptr)
        s_dataFolder = KOVRA_NEW(core::string, kMemFile)();
    *s_dataFolder = dataFolder;
    if (!InstallPlayerDataArchive(dataFolder))
        return PlayerInitResult::kDataArchiveFailed;

    InitPathNamePersistentManager();
    ModuleRegistry& modules = GetModuleRegistry();
    InitializeModules(modules);
    modules.GetInitializeHooks().Invoke();
    SetPreloadThreadStackSizeFunction(&PlayerInit_PreloadStackSize);
    CreateRuntimeSceneManager();

    if (!PlayerInit_LoadGlobalManagers(*s_dataFolder))
    {
        // Undo what this call set up, so a later start begins from nothing (and nothing leaks).
        PlayerInit_DestroyGlobalManagers();
        CleanupPersistentManager();
        UninstallPlayerDataArchive();
        return PlayerInitResult::kGlobalManagersFailed;
    }
    PlayerInit_CreateMissingManagers();
    RegisterDefaultPlayerLoopSteps();
    SetInputDeltaTimeSource(&PlayerInit_InputDeltaTime);
    s_managersLoaded = true;
    s_pauseState = kPlayerRunning;
    s_quitRequested = false;
    s_quitExitCode = 0;
    s_quitMessageSent = false;
    return PlayerInitResult::kSuccess;
}

bool ArePlayerManagersLoaded()
{
    return s_managersLoaded;
}

const char* GetPlayerDataFolder()
{
    return s_dataFolder != nullptr ? s_dataFolder->c_str() : "";
}

bool LoadFirstScene(bool asynchronous, LoadSceneOperation** outOperation)
{
    if (outOperation != nullptr)
        *outOperation = nullptr;
    BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr || build->GetSceneCount() == 0)
    {
        LOG_ERROR("The build has no scene to load first.");
        return false;
    }
    const core::string folder(GetPlayerDataFolder());
    const core::string scenePath = build->GetScenePathAt(0);
    const core::string levelPath = JoinPath(folder, BuildSettings::GetLevelPathAt(0));
    const core::string sharedPath = JoinPath(folder, core::string("sharedassets0.assets"));
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    scenes.CreateFirstEmptyScene();
    if (!asynchronous)
    {
        SceneRecord* scene = scenes.LoadSceneImmediately(scenePath.c_str(), levelPath.c_str(), sharedPath.c_str(), 0,
                                                         kSceneLoadFirstScene, 0);
        if (scene == nullptr)
            return false;
        if (TimeManager* time = GetTimeManagerPtr())
            time->ResetLevelLoadTime();
        return true;
    }
    LoadSceneOperation* operation = scenes.CreateSceneAndQueueLoad(
        scenePath.c_str(), levelPath.c_str(), sharedPath.c_str(), nullptr, 0, kSceneLoadFirstScene, 0, false, nullptr);
    if (operation == nullptr)
        return false;
    if (outOperation != nullptr)
        *outOperation = operation;
    else
        operation->Release();
    return true;
}

void SetPlayerPlatformHooks(const PlayerPlatformHooks* hooks)
{
    s_platformHooks = hooks;
}

void SetPlayerPauseState(PlayerPauseState state, bool apply)
{
    if (!s_managersLoaded || state == s_pauseState)
        return;
    if (state == kPlayerPausing && s_pauseState == kPlayerPaused)
        return;
    const bool wasRunning = s_pauseState == kPlayerRunning;
    s_pauseState = state;
    if (state == kPlayerRunning)
        PlayerInit_ResetTouches();
    if (!apply)
        return;
    if (TimeManager* time = GetTimeManagerPtr())
        time->SetPause(state != kPlayerRunning);
    // Pausing and pausing further is one pause to the listeners.
    if (wasRunning != (state == kPlayerRunning))
        GetEngineCallbacks().pauseChanged.Invoke(state != kPlayerRunning);
}

PlayerPauseState GetPlayerPauseState()
{
    return s_pauseState;
}

void SetPlayerHasFocus(bool focused, bool force)
{
    const bool changed = focused != s_hasFocus;
    s_hasFocus = focused;
    if (!s_managersLoaded || !(changed || force))
        return;
    if (!focused)
        PlayerInit_ResetTouches();
    PlayerInit_BroadcastToActiveGameObjects(kOnApplicationFocus, focused);
}

bool GetPlayerHasFocus()
{
    return s_hasFocus;
}

void AddLowMemoryCallback(LowMemoryCallback callback)
{
    if (s_lowMemoryCallbacks == nullptr)
        s_lowMemoryCallbacks = KOVRA_NEW(dynamic_array<LowMemoryCallback>, kMemDefault)(kMemDefault);
    s_lowMemoryCallbacks->push_back(callback);
}

void RemoveLowMemoryCallback(LowMemoryCallback callback)
{
    if (s_lowMemoryCallbacks == nullptr)
        return;
    for (size_t i = 0; i < s_lowMemoryCallbacks->size(); ++i)
        if ((*s_lowMemoryCallbacks)[i] == callback)
        {
            s_lowMemoryCallbacks->erase(s_lowMemoryCallbacks->begin() + i);
            return;
        }
}

void NotifyLowMemory()
{
    if (s_lowMemoryCallbacks == nullptr)
        return;
    // A copy: a callback may add or remove callbacks.
    dynamic_array<LowMemoryCallback> callbacks(*s_lowMemoryCallbacks);
    for (LowMemoryCallback callback : callbacks)
        callback();
}

void RequestQuit(int exitCode)
{
    s_quitRequested = true;
    s_quitExitCode = exitCode;
}

void CancelQuit()
{
    s_quitRequested = false;
    s_quitExitCode = 0;
}

bool IsQuitRequested()
{
    return s_quitRequested;
}

int GetQuitExitCode()
{
    return s_quitExitCode;
}

void SetPlayerQuitHooks(const PlayerQuitHooks* hooks)
{
    s_quitHooks = hooks;
}

bool ShutdownPlayer(bool force)
{
    if (!s_managersLoaded)
        return true;
    const int exitCode = s_quitExitCode;
    SetPlayerPauseState(kPlayerPaused, false);
    s_quitRequested = true;
    if (!s_quitMessageSent)
    {
        s_quitMessageSent = true;
        PlayerInit_BroadcastToActiveGameObjects(kOnApplicationQuit, false);
    }
    if (!force && s_quitHooks != nullptr && s_quitHooks->wantsToQuit != nullptr && !s_quitHooks->wantsToQuit())
    {
        CancelQuit();
        s_quitMessageSent = false;
        SetPlayerPauseState(kPlayerRunning, false);
        return false;
    }
    s_quitExitCode = exitCode;
    GetEngineCallbacks().playerShutdown.Invoke();
    if (s_quitHooks != nullptr && s_quitHooks->applicationQuitting != nullptr)
        s_quitHooks->applicationQuitting();
    if (s_platformHooks != nullptr && s_platformHooks->stopInputBackends != nullptr)
        s_platformHooks->stopInputBackends();
    StopPreloadManager();
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr())
        scenes->UnloadLoadingScenes();
    GetEngineCallbacks().playerQuit.Invoke();
    return true;
}

void PlayerCleanup()
{
    FlushAllEndOfFrameCallbacks();
    DestroyPreloadManager();
    ClearPlayerLoopSteps();
    SetInputDeltaTimeSource(nullptr);
    // Scene objects first: their components still reach the managers (and their scripts the script
    // runtime, which the caller shuts down only after this) while they are destroyed.
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr())
        scenes->UnloadAllScenes();
    // The listeners still find the managers.
    GetEngineCallbacks().playerCleanup.Invoke();
    PlayerInit_DestroyGlobalManagers();
    GetModuleRegistry().GetCleanupHooks().Invoke();
    s_managersLoaded = false;
    PlayerInit_DestroyLoadedAssets();
    // Start-up made the persistent manager; nothing reads a file after this.
    CleanupPersistentManager();
    UninstallPlayerDataArchive();
}
