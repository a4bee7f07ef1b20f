// RuntimeSceneManager: the scenes of the running player. It keeps the loaded scenes (every scene
// from the moment its load is requested until it is unloaded, in request order), the scenes still
// loading, the active scene, the stack of scenes being activated and the DontDestroyOnLoad scene.
// It resolves scene names and build indices, creates the scene records and their load operations,
// completes the bookkeeping when a load activates, unloads and merges scenes, owns each scene's
// level managers and tells scripts of loaded, unloaded and active-scene changes. One per process
// (CreateRuntimeSceneManager / GetRuntimeSceneManager); main thread only.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Strings/String.h"

class AwakeFromLoadQueue;
class GameObject;
class LoadSceneOperation;
class Object;
class SceneRecord;
class Transform;

enum SceneLoadMode : int
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2, // the player's first scene: no "OnLevelWasLoaded"
};

// What a script passes with a load: its mode (1 additive, anything else single) and the
// local-physics flags (ScenePhysicsFlags).
struct LoadSceneParameters
{
    int loadSceneMode = 0;
    int localPhysicsMode = 0;
};

// The scenes of the build by build index: scene paths ("Assets/.../Name.kovra") and the level
// files that hold them ("level0", ...), two parallel lists.
struct SceneBuildList
{
    dynamic_array<core::string> scenePaths;
    dynamic_array<core::string> levelPaths;

    int GetSceneCount() const { return static_cast<int>(scenePaths.size()); }
    // The first index whose scene matches, ignoring ASCII case: a query without '/' against the
    // scene's file name without extension; a query with '/' against the full path, then against
    // the path without its leading "Assets/" and its extension. -1 when none matches.
    int GetSceneIndex(const char* nameOrPath) const;
};

// The script side of scene events (the scripting layer installs them); null members are skipped.
struct SceneScriptHooks
{
    // KovraEngine.SceneManagement.SceneManager's Internal_SceneLoaded, Internal_SceneUnloaded and
    // Internal_ActiveSceneChanged, each with scene handles.
    void (*sceneLoaded)(SInt32 sceneHandle, int loadMode);
    void (*sceneUnloaded)(SInt32 sceneHandle);
    void (*activeSceneChanged)(SInt32 previousHandle, SInt32 newHandle); // 0: there was none
    // The methods registered to run after the player's first scene has loaded.
    void (*runAfterSceneLoadMethods)();
    // Loading thread: true for a loaded script object (not a component) that the scene owns.
    bool (*isSceneOwnedScriptObject)(Object& object);
};
void SetSceneScriptHooks(const SceneScriptHooks* hooks);
const SceneScriptHooks* GetSceneScriptHooks();

// True for a file inside a loaded asset bundle (its reader stays open after a scene load): the
// asset-bundle module's interface names their prefix; without the module no file is one.
bool IsRetainedSceneFile(const char* path);

// A scene resolved for loading; all three paths empty and build index -1 until resolved.
struct ResolvedScene
{
    core::string scenePath;
    core::string levelPath;
    core::string sharedAssetsPath;
    int buildIndex = -1;
};

class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // --- lookups ---
    // The loaded scene with that handle, else the DontDestroyOnLoad scene for its own, else null.
    virtual SceneRecord* GetSceneByHandle(SInt32 handle) const;
    virtual void MergeScenes(SceneRecord* source, SceneRecord* destination);
    SceneRecord* GetSceneByName(const char* query) const;
    // The active scene; while none is active, the scene being activated; else null.
    SceneRecord* GetActiveScene() const;
    int GetLoadedSceneCount() const { return static_cast<int>(m_LoadedScenes.size()); }
    SceneRecord* GetLoadedSceneAt(int index) const { return m_LoadedScenes[index]; }
    int GetLoadingSceneCount() const { return static_cast<int>(m_LoadingScenes.size()); }
    SceneRecord* GetLoadingSceneAt(int index) const { return m_LoadingScenes[index]; }
    SceneRecord* GetDontDestroyOnLoadScene() const { return m_DontDestroyOnLoadScene; }
    static bool SceneMatchesQuery(const SceneRecord& scene, const char* query);

    void SetBuildScenes(const SceneBuildList& scenes);
    const SceneBuildList& GetBuildScenes() const { return m_BuildScenes; }
    // False when nothing resolves; the caller logs.
    bool ResolveScene(const char* name, int buildIndex, ResolvedScene* outScene) const;

    // --- loading ---
    // Resolves and queues a load; null (with one error logged) when the scene does not resolve.
    LoadSceneOperation* LoadScene(const char* name, int buildIndex, const LoadSceneParameters& parameters,
                                  bool completeImmediately);
    // A load completed at once with every queued operation; answers the scene.
    SceneRecord* LoadSceneImmediately(const char* scenePath, const char* levelPath, const char* sharedAssetsPath,
                                      int buildIndex, SceneLoadMode mode, int physicsFlags);
    // The caller holds one reference to the operation answered.
    LoadSceneOperation* CreateSceneAndQueueLoad(const char* scenePath, const char* levelPath,
                                                const char* sharedAssetsPath, const UInt8* identifier,
                                                int buildIndex, SceneLoadMode mode, int physicsFlags,
                                                bool completeImmediately, SceneRecord** outScene);
    SceneRecord* CreateEmptyScene(int physicsFlags);
    SceneRecord* CreateFirstEmptyScene();

    // --- activation (the scene load operation) ---
    void PushActivatingScene(SceneRecord* scene);
    void FinishLoadedScene(SceneRecord* scene, int loadMode);
    // Takes the level managers from the queue's game-manager bucket, logging duplicates, and creates
    // the missing ones.
    void RegisterLevelManagers(SceneRecord* scene, const AwakeFromLoadQueue& queue);
    void InstallLevelManagers(SceneRecord* scene);
    // The unused-asset collection's roots: every loaded scene's level managers.
    void MarkLevelManagerRoots(void* markingContext) const;

    // --- changing scenes ---
    bool SetActiveScene(SceneRecord* scene);
    bool DontDestroyOnLoad(Object* object);
    bool CanUnloadScene(SceneRecord* scene);
    bool UnloadScene(SceneRecord* scene, bool destroyOwnedObjects);
    void FinishUnloadForSingleLoad();
    // Quit path, after the loading thread has stopped.
    void UnloadLoadingScenes();
    // Player shutdown: destroys the objects of every scene (loading, loaded, the last one included,
    // and DontDestroyOnLoad) and empties the lists; the DontDestroyOnLoad record itself stays.
    void UnloadAllScenes();
    void CollectDontDestroyReferences(core::hash_set<SInt32>& outInstanceIDs) const;
    void CollectScenesWithState(dynamic_array<SceneRecord*>& outScenes) const;
    void OnTransformSceneChanged(GameObject& gameObject, SceneRecord* newScene, SceneRecord* oldScene);

    // Object-model hook support: the scene that has the object's transform in its root list or
    // owns its tree (null: none).
    static SceneRecord* GetOwningScene(const GameObject& gameObject);

private:
    SceneRecord* CreateLoadedEmptyScene(int physicsFlags);
    LoadSceneOperation* CreateLoadOperation(SceneRecord* scene, const char* levelPath, SceneLoadMode mode,
                                            bool completeImmediately);
    bool SwitchActiveScene(SceneRecord* leaving);
    bool UnloadSceneContents(SceneRecord* scene, bool destroyOwnedObjects);
    void RemoveFromLoadedList(SceneRecord* scene);
    int FindLoaded(const SceneRecord* scene) const;
    void SetActiveSceneInternal(SceneRecord* scene);

    dynamic_array<SceneRecord*> m_LoadedScenes;     // one reference each
    dynamic_array<SceneRecord*> m_LoadingScenes;    // one reference each
    SceneRecord* m_ActiveScene = nullptr;           // no reference; null or a loaded scene
    dynamic_array<SceneRecord*> m_ActivatingScenes; // top: the scene being activated
    SceneRecord* m_DontDestroyOnLoadScene;          // owned; always loaded, never in the loaded list
    SceneBuildList m_BuildScenes;
};

// The process's manager; created and destroyed by static start-up and shutdown callbacks (and by
// hand where those do not run). Creating it again keeps the existing one.
void CreateRuntimeSceneManager();
void DestroyRuntimeSceneManager();
RuntimeSceneManager& GetRuntimeSceneManager();
RuntimeSceneManager* GetRuntimeSceneManagerPtr();
