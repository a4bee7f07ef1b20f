// LoadSceneOperation: loads one scene. On the loading thread it reads the assets the scene's preload
// data names, the scene's shared-assets file and the scene's level file; on the main thread it
// integrates the heavy assets in time slices and then activates the scene: a single load first
// destroys the objects of the scenes already loaded (sparing what the DontDestroyOnLoad scene
// reaches), then the new objects are registered, their roots listed in the scene, their level
// managers installed and they are awoken; scripts are told last. Synchronous loads are the same
// operation completed at once. Created only by the scene manager, which holds its scene record.
#pragma once
#include "Runtime/Resources/LoadOperation.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/serialization/persistent/AwakeFromLoadQueue.h"

class EngineMessage;
class SceneRecord;

// The player's and platform's parts of an activation (the layers above install them); null members
// are skipped.
struct SceneActivationHooks
{
    void (*closeOnScreenKeyboard)();
    void (*audioSceneChanged)();
    void (*resetInputState)();
    void (*playerPostSceneLoad)(); // after a single load's objects are awake
    void (*resetLevelLoadTime)();
};
void SetSceneActivationHooks(const SceneActivationHooks* hooks);

// Observers of completed scene loads: (build index, perform, complete, integrate and total
// milliseconds, scene name).
typedef void (*SceneLoadTimingCallback)(int buildIndex, float performMs, float completeMs, float integrateMs,
                                        float totalMs, const char* sceneName);
bool RegisterSceneLoadTimingCallback(SceneLoadTimingCallback callback);
bool UnregisterSceneLoadTimingCallback(SceneLoadTimingCallback callback);

// "OnLevelWasLoaded" (argument: the new scene's build index), sent after single loads.
extern EngineMessage kLevelWasLoaded;

class LoadSceneOperation : public LoadOperation
{
public:
    explicit LoadSceneOperation(MemLabelId label);
    ~LoadSceneOperation() override;

    // Before queuing: takes a reference to the scene.
    void Setup(SceneRecord* scene, const char* levelPath, SceneLoadMode mode, bool completeImmediately);
    SceneRecord* GetScene() const { return m_Scene; }
    SceneLoadMode GetLoadMode() const { return m_LoadMode; }

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    void RecordTimings(float performMs, float completeMs, float integrateMs, float totalMs) override;
    void Perform() override;
    bool IntegrateMainThread(int budgetMs) override;
    void CompleteMainThread() override;
    bool RequiresImmediateCompletion() const override { return m_CompleteImmediately; }
    const char* GetDebugName() const override { return "LoadScene"; }

private:
    void ActivateSingle();
    void ActivateAdditive();
    void ActivateFirstScene();
    void AwakeAfterUnload();
    void AwakeSceneObjects();
    void ListLoadedRoots();
    void ReleaseFileStreams();

    SceneRecord* m_Scene = nullptr; // one reference
    // Written by the loading thread, given to the scene at activation: the scene's objects outside
    // its hierarchy.
    dynamic_array<SInt32> m_OwnedObjects;
    core::string m_LevelPath;
    AwakeFromLoadQueue m_AwakeQueue;
    SceneLoadMode m_LoadMode = kSceneLoadSingle;
    bool m_AllowSceneActivation = true; // main thread only
    bool m_ActivationDelayed = false;   // main thread only
    bool m_CompleteImmediately = false;
    bool m_LevelFileMissing = false; // loading thread, read by the main thread after the state hand-over
};
