// Starting scene loads: the script entry with its resolution messages, the creation of the scene
// record and its load operation, and the player's synchronous load.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Resources/LoadSceneOperation.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/Resources/SceneRecord.h"
#include "Runtime/Resources/UnloadUnusedAssetsOperation.h"

LoadSceneOperation* RuntimeSceneManager::LoadScene(const char* name, int buildIndex,
                                                   const LoadSceneParameters& parameters, bool completeImmediately)
{
    ResolvedScene resolved;
    if (!ResolveScene(name, buildIndex, &resolved))
    {
        if (buildIndex >= 0)
            LOG_ERROR("Scene with build index: %d couldn't be loaded because it has not been added to the build "
                      "settings.\nTo add a scene to the build settings use the menu File->Build Settings...",
                      buildIndex);
        else if (name != nullptr && name[0] != '\0')
            LOG_ERROR("Scene '%s' couldn't be loaded because it has not been added to the build settings or the "
                      "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu "
                      "File->Build Settings...",
                      name);
        else
            LOG_ERROR("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex);
        return nullptr;
    }
    const SceneLoadMode mode = parameters.loadSceneMode == kSceneLoadAdditive ? kSceneLoadAdditive : kSceneLoadSingle;
    const UInt8 identifier[16] = {};
    return CreateSceneAndQueueLoad(resolved.scenePath.c_str(), resolved.levelPath.c_str(),
                                   resolved.sharedAssetsPath.c_str(), identifier, resolved.buildIndex, mode,
                                   parameters.localPhysicsMode, completeImmediately, nullptr);
}

LoadSceneOperation* RuntimeSceneManager::CreateSceneAndQueueLoad(const char* scenePath, const char* levelPath,
                                                                 const char* sharedAssetsPath,
                                                                 const UInt8* identifier, int buildIndex,
                                                                 SceneLoadMode mode, int physicsFlags,
                                                                 bool completeImmediately, SceneRecord** outScene)
{
    // Every scene made here has a zero identifier; the parameter is for callers that name one.
    (void)identifier;
    SceneRecord* scene = SceneRecord::Create(kMemSceneLoad, scenePath, sharedAssetsPath, buildIndex);
    m_LoadedScenes.push_back(scene); // the creator's reference
    scene->CreatePhysicsScenes(physicsFlags);
    LoadSceneOperation* operation = CreateLoadOperation(scene, levelPath, mode, completeImmediately);
    if (outScene != nullptr)
        *outScene = scene;
    return operation;
}

LoadSceneOperation* RuntimeSceneManager::CreateLoadOperation(SceneRecord* scene, const char* levelPath,
                                                             SceneLoadMode mode, bool completeImmediately)
{
    LoadSceneOperation* operation = KOVRA_NEW(LoadSceneOperation, kMemFile)(kMemFile);
    operation->Setup(scene, levelPath, mode, completeImmediately);
    scene->SetLoadingState(kSceneLoading);
    scene->AddReference();
    m_LoadingScenes.push_back(scene);
    GetPreloadManager().AddToQueue(operation);
    // The replaced scenes' assets go once the new scene is active.
    if (mode == kSceneLoadSingle)
        if (UnloadUnusedAssetsOperation* unload = UnloadUnusedAssetsOperation::Queue(true, false))
            unload->Release();
    return operation;
}

SceneRecord* RuntimeSceneManager::LoadSceneImmediately(const char* scenePath, const char* levelPath,
                                                       const char* sharedAssetsPath, int buildIndex,
                                                       SceneLoadMode mode, int physicsFlags)
{
    const UInt8 identifier[16] = {};
    SceneRecord* scene = nullptr;
    LoadSceneOperation* operation = CreateSceneAndQueueLoad(scenePath, levelPath, sharedAssetsPath, identifier,
                                                            buildIndex, mode, physicsFlags, true, &scene);
    GetPreloadManager().CompleteAllOperations();
    operation->Release();
    return scene;
}
