// Taking scenes away: unloading one scene, the bookkeeping after a single load's destroy pass, the
// quit path for scenes still loading, and merging one scene into another.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/Resources/SceneRecord.h"

namespace
{
void SceneManager_DestroyRoots(SceneRecord& scene)
{
    // A destruction can be refused or deferred (destruction restricted while objects awake): such a
    // root leaves the list anyway, so the loop always ends and no root keeps pointing at this scene.
    while (Transform* root = scene.GetFirstRoot())
    {
        GameObject* go = root->GetGameObjectPtr();
        if (go != nullptr)
            DestroyObjectImmediate(go);
        if (scene.GetFirstRoot() == root)
            SceneRecord::RemoveRootTransform(*root);
    }
}
} // namespace

void RuntimeSceneManager::RemoveFromLoadedList(SceneRecord* scene)
{
    const int index = FindLoaded(scene);
    if (index < 0)
        return;
    m_LoadedScenes.erase(m_LoadedScenes.begin() + index);
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
    scene->Release();
}

bool RuntimeSceneManager::CanUnloadScene(SceneRecord* scene)
{
    if (scene == nullptr || FindLoaded(scene) < 0)
        return false;
    const SceneLoadingState state = scene->GetLoadingState();
    if (state == kSceneLoading || state == kSceneUnloading)
        return false;
    if (state != kSceneLoaded)
        return true;
    for (SceneRecord* other : m_LoadedScenes)
        if (other != scene && other->GetLoadingState() == kSceneLoaded)
            return true;
    LOG_WARNING("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                scene->GetPath().c_str(), scene->GetBuildIndex());
    return false;
}

bool RuntimeSceneManager::UnloadScene(SceneRecord* scene, bool destroyOwnedObjects)
{
    if (!CanUnloadScene(scene))
        return false;
    const SceneLoadingState previousState = scene->GetLoadingState();
    scene->SetLoadingState(kSceneUnloading);
    if (!UnloadSceneContents(scene, destroyOwnedObjects))
    {
        // Nothing was destroyed: the scene stays as it was rather than leaving the list while active.
        scene->SetLoadingState(previousState);
        return false;
    }
    RemoveFromLoadedList(scene);
    return true;
}

bool RuntimeSceneManager::UnloadSceneContents(SceneRecord* scene, bool destroyOwnedObjects)
{
    if (scene == m_ActiveScene && !SwitchActiveScene(scene))
        return false;
    SceneManager_DestroyRoots(*scene);
    if (destroyOwnedObjects)
    {
        dynamic_array<SInt32> owned(kMemTempAlloc);
        owned.swap(scene->GetOwnedObjects());
        for (SInt32 id : owned)
            FreeObject(Object::IDToPointer(id));
    }
    GetEngineCallbacks().sceneUnloaded.Invoke(scene->GetHandle());
    scene->DestroyLevelManagers();
    scene->SetLoadingState(kSceneNotLoaded);
    return true;
}

void RuntimeSceneManager::FinishUnloadForSingleLoad()
{
    // Handles first: a callback may look scenes up while the list is still whole.
    dynamic_array<SceneRecord*> unloading(kMemTempAlloc);
    for (SceneRecord* scene : m_LoadedScenes)
    {
        const SceneLoadingState state = scene->GetLoadingState();
        if (state == kSceneLoaded || state == kSceneUnloading)
        {
            scene->SetLoadingState(kSceneUnloading);
            unloading.push_back(scene);
        }
    }
    for (SceneRecord* scene : unloading)
        GetEngineCallbacks().sceneUnloaded.Invoke(scene->GetHandle());

    dynamic_array<SceneRecord*> kept(kMemDynamicArray);
    dynamic_array<SceneRecord*> dropped(kMemTempAlloc);
    for (SceneRecord* scene : m_LoadedScenes)
    {
        if (scene->GetLoadingState() == kSceneLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->GetLoadingState() == kSceneUnloading)
        {
            scene->DestroyLevelManagers();
            scene->DetachAllRoots();
            scene->SetLoadingState(kSceneNotLoaded);
        }
        dropped.push_back(scene);
    }
    m_LoadedScenes.swap(kept);
    m_ActiveScene = nullptr;
    for (SceneRecord* scene : dropped)
        scene->Release();
}

void RuntimeSceneManager::UnloadLoadingScenes()
{
    dynamic_array<SceneRecord*> loading(kMemTempAlloc);
    loading.swap(m_LoadingScenes);
    for (SceneRecord* scene : loading)
    {
        // The loading list's reference goes last, so the record outlives its own unloading.
        UnloadSceneContents(scene, false);
        RemoveFromLoadedList(scene);
        scene->Release();
    }
}

void RuntimeSceneManager::UnloadAllScenes()
{
    UnloadLoadingScenes();
    // No scene is left to become active, so the last one goes too.
    m_ActiveScene = nullptr;
    m_ActivatingScenes.clear();
    while (!m_LoadedScenes.empty())
    {
        SceneRecord* scene = m_LoadedScenes.back();
        scene->SetLoadingState(kSceneUnloading);
        UnloadSceneContents(scene, true);
        RemoveFromLoadedList(scene);
    }
    SceneManager_DestroyRoots(*m_DontDestroyOnLoadScene);
}

void RuntimeSceneManager::MergeScenes(SceneRecord* source, SceneRecord* destination)
{
    if (source == nullptr || destination == nullptr || source->GetHandle() == destination->GetHandle())
        return;
    dynamic_array<Transform*> moved(kMemTempAlloc);
    destination->TakeRootsFrom(*source, &moved);
    // By ID: re-activation callbacks of one root may destroy another.
    dynamic_array<SInt32> movedGameObjects(kMemTempAlloc);
    for (Transform* root : moved)
        if (GameObject* go = root->GetGameObjectPtr())
            movedGameObjects.push_back(go->GetInstanceID());
    for (SInt32 id : movedGameObjects)
        if (GameObject* go = ResolveGameObject(id))
            OnTransformSceneChanged(*go, destination, source);
    GetEngineCallbacks().scenesMerged.Invoke(source->GetHandle(), destination->GetHandle());
    UnloadScene(source, false);
}
