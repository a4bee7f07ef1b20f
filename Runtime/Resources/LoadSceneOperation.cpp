// The scene load operation: reading on the loading thread, integration and activation on the main
// thread, and the scene-load timing observers.
#include "Runtime/Resources/LoadSceneOperation.h"

#include <algorithm>

#include "Runtime/BaseClasses/AssetBundleModuleInterface.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/PlayerLoopSteps.h"
#include "Runtime/BaseClasses/SceneServices.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Resources/PreloadData.h"
#include "Runtime/Resources/SceneRecord.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

EngineMessage kLevelWasLoaded("OnLevelWasLoaded", kSendToScripts, EngineMessageParameterTypeName{"int"});

namespace
{
const SceneActivationHooks* s_sceneActivationHooks = nullptr;

CallbackArrayBase<int, float, float, float, float, const char*>& LoadScene_TimingCallbacks()
{
    static CallbackArrayBase<int, float, float, float, float, const char*> s_callbacks;
    return s_callbacks;
}

// The classes the loader sorts by; those of modules above this one are found by name, and a class
// that is not registered never matches.
struct LoadScene_ClassSets
{
    const TypeDescriptor* sceneClasses[3]; // what belongs to the hierarchy or is a level manager
    const TypeDescriptor* assetClasses[6]; // woken when integrated, not with the scene
    LoadScene_ClassSets()
    {
        sceneClasses[0] = GameObject::GetTypeStatic();
        sceneClasses[1] = Kovra::Component::GetTypeStatic();
        sceneClasses[2] = LevelGameManager::GetTypeStatic();
        const char* assetNames[6] = {"Material", "Sprite", "AnimationClip", "Texture", "AudioClip", "Mesh"};
        for (int i = 0; i < 6; ++i)
            assetClasses[i] = FindNativeTypeByName(assetNames[i]);
    }
    static bool DerivesFromAny(const TypeDescriptor* type, const TypeDescriptor* const* classes, int count)
    {
        for (int i = 0; i < count; ++i)
            if (classes[i] != nullptr && type->IsDerivedFrom(classes[i]))
                return true;
        return false;
    }
};

const LoadScene_ClassSets& LoadScene_GetClassSets()
{
    static const LoadScene_ClassSets s_sets;
    return s_sets;
}

void LoadScene_QueueForIntegration(SInt32 instanceID, void* queues)
{
    static_cast<LoadIntegrationQueues*>(queues)->PushInstanceID(instanceID);
}
} // namespace

void SetSceneActivationHooks(const SceneActivationHooks* hooks)
{
    s_sceneActivationHooks = hooks;
}

bool RegisterSceneLoadTimingCallback(SceneLoadTimingCallback callback)
{
    return LoadScene_TimingCallbacks().Register(callback);
}

bool UnregisterSceneLoadTimingCallback(SceneLoadTimingCallback callback)
{
    return LoadScene_TimingCallbacks().Unregister(callback);
}

LoadSceneOperation::LoadSceneOperation(MemLabelId label) : LoadOperation(label), m_LevelPath(label)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
    if (m_Scene != nullptr)
        m_Scene->Release();
}

void LoadSceneOperation::Setup(SceneRecord* scene, const char* levelPath, SceneLoadMode mode,
                               bool completeImmediately)
{
    ENGINE_ASSERT(m_Scene == nullptr && scene != nullptr);
    scene->AddReference();
    m_Scene = scene;
    m_LevelPath = levelPath != nullptr ? levelPath : "";
    m_LoadMode = mode;
    m_CompleteImmediately = completeImmediately;
}

void LoadSceneOperation::RecordTimings(float performMs, float completeMs, float integrateMs, float totalMs)
{
    LoadScene_TimingCallbacks().Invoke(m_Scene->GetBuildIndex(), performMs, completeMs, integrateMs, totalMs,
                                       m_Scene->GetName().c_str());
}

// --- loading thread ---

void LoadSceneOperation::Perform()
{
    PersistentManager& manager = GetPersistentManager();
    LoadIntegrationQueues& queues = GetIntegrationQueues();
    const char* levelPath = m_LevelPath.c_str();
    const core::string& sharedAssetsPath = m_Scene->GetSharedAssetsPath();

    // The assets the scene needs first, as its shared-assets file's preload data lists them.
    dynamic_array<SInt32> preload(kMemTempAlloc);
    if (!sharedAssetsPath.empty())
    {
        const SInt32 preloadID = manager.GetInstanceIDFromPathAndFileID(sharedAssetsPath.c_str(), 1);
        Object* object = FindLoadedObject(preloadID);
        if (object == nullptr && preloadID != 0)
        {
            SInt32 toRead = preloadID; // the read clears entries it skips
            manager.LoadObjects(&toRead, 1, nullptr, false, kLockNone);
            object = manager.FindLoadingObject(preloadID);
        }
        if (object != nullptr && object->Is<PreloadData>())
        {
            const PreloadData& data = *static_cast<const PreloadData*>(object);
            for (const PPtr<Object>& asset : data.m_Assets)
                if (asset.GetInstanceID() != 0)
                    preload.push_back(asset.GetInstanceID());
            IAssetBundle* bundles = GetAssetBundleModuleInterface();
            if (!data.m_Dependencies.empty() && bundles != nullptr)
                bundles->CollectDependencies(data.m_Dependencies, preload, false);
        }
    }

    // What the level file holds, sorted out by class in file order.
    const LoadScene_ClassSets& classes = LoadScene_GetClassSets();
    dynamic_array<SInt64> kept(kMemTempAlloc);
    dynamic_array<bool> awakeWithScene(kMemTempAlloc);
    dynamic_array<bool> ownedByScene(kMemTempAlloc);
    manager.Lock(kMainLock);
    SerializedFile* levelFile = manager.GetSerializedFile(levelPath, kMainLock);
    m_LevelFileMissing = levelFile == nullptr;
    if (levelFile != nullptr)
    {
        dynamic_array<SInt64> pathIDs(kMemTempAlloc);
        manager.GetLoadableFileIDs(levelPath, pathIDs);
        for (SInt64 pathID : pathIDs)
        {
            // Asked of the open file directly: the lock is held, and the path need not be looked up
            // again for every object.
            const TypeDescriptor* type = levelFile->GetTypeOfObject(pathID);
            if (type != nullptr && type->IsDerivedFrom(GlobalGameManager::GetTypeStatic()))
                continue;
            kept.push_back(pathID);
            ownedByScene.push_back(type != nullptr && !LoadScene_ClassSets::DerivesFromAny(type, classes.sceneClasses, 3));
            awakeWithScene.push_back(type == nullptr ||
                                     !LoadScene_ClassSets::DerivesFromAny(type, classes.assetClasses, 6));
        }
    }
    manager.Unlock(kMainLock);

    LoadProgress progress;
    progress.progress = &GetProgressField();
    progress.scale = 0.9f;
    progress.total = static_cast<float>(preload.size() + kept.size());
    progress.callbacks.push_back({&LoadIntegrationQueues::OnObjectLoaded, &queues});
    if (!preload.empty())
        manager.LoadObjects(preload.data(), static_cast<int>(preload.size()), &progress, false, kLockNone);
    preload.free_storage();

    // The shared-assets file whole; its objects do not count towards the scene's progress.
    if (!sharedAssetsPath.empty())
    {
        LoadProgress sharedProgress;
        sharedProgress.callbacks.push_back({&LoadIntegrationQueues::OnObjectLoaded, &queues});
        manager.LoadFileCompletely(sharedAssetsPath.c_str(), nullptr, nullptr, -1, 0, &sharedProgress, kLockNone);
    }
    manager.IntegrateAllIntoCallback(&LoadScene_QueueForIntegration, &queues, kLockNone);

    manager.Lock(kMainLock);
    dynamic_array<SInt32> instanceIDs(kMemTempAlloc);
    // A fresh load: the scene's objects get IDs of one reserved range and do not stay tied to the file,
    // so the next single load destroys them like any scene object.
    if (!kept.empty())
        manager.LoadFileCompletely(levelPath, kept.data(), &instanceIDs, static_cast<int>(kept.size()),
                                   kLoadFileFresh, &progress, kMainLock);
    dynamic_array<SInt32> awakeIDs(kMemTempAlloc);
    m_OwnedObjects.clear();
    for (size_t i = 0; i < instanceIDs.size() && i < kept.size(); ++i)
    {
        if (awakeWithScene[i])
            awakeIDs.push_back(instanceIDs[i]);
        if (ownedByScene[i])
            m_OwnedObjects.push_back(instanceIDs[i]);
    }
    manager.TakeIntoAwakeQueue(awakeIDs.data(), static_cast<int>(awakeIDs.size()), m_AwakeQueue, kMainLock);
    manager.IntegrateAllIntoCallback(&LoadScene_QueueForIntegration, &queues, kMainLock);
    if (const SceneScriptHooks* hooks = GetSceneScriptHooks())
        if (hooks->isSceneOwnedScriptObject != nullptr)
            for (const AwakeFromLoadQueue::Item& item : m_AwakeQueue.GetBucket(AwakeFromLoadQueue::kScriptBucket))
                if (hooks->isSceneOwnedScriptObject(*item.object))
                    m_OwnedObjects.push_back(item.instanceID);
    ReleaseFileStreams();
    SetProgress(0.9f);
    manager.Unlock(kMainLock);
}

void LoadSceneOperation::ReleaseFileStreams()
{
    PersistentManager& manager = GetPersistentManager();
    const char* paths[2] = {m_LevelPath.c_str(), m_Scene->GetSharedAssetsPath().c_str()};
    for (const char* path : paths)
        if (path[0] != '\0' && !IsRetainedSceneFile(path) && manager.IsStreamLoaded(path))
            manager.UnloadStream(path, false);
}

// --- main thread ---

bool LoadSceneOperation::IntegrateMainThread(int budgetMs)
{
    if (!GetIntegrationQueues().Integrate(budgetMs))
        return false;
    if (m_ActivationDelayed)
        return true;
    // Activation comes one step after the last integration at the earliest, so a scene whose
    // reading has just finished is seen at progress 0.9 for at least one frame.
    if (GetState() == kPreloadOperationPerformed)
    {
        m_ActivationDelayed = true;
        return false;
    }
    return true;
}

void LoadSceneOperation::CompleteMainThread()
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    // Everything was integrated before completion was allowed.
    GetIntegrationQueues().Release();
    if (scenes == nullptr)
    {
        LOG_ERROR("Scene '%s' was loaded after the scene manager was destroyed; its objects are not activated.",
                  m_Scene->GetName().c_str());
        SetProgress(1.0f);
        return;
    }
    if (m_LevelFileMissing)
        LOG_ERROR("The level file '%s' of scene '%s' could not be opened; the scene is loaded empty.",
                  m_LevelPath.c_str(), m_Scene->GetPath().c_str());
    m_Scene->GetOwnedObjects() = m_OwnedObjects;
    m_OwnedObjects.free_storage();
    scenes->PushActivatingScene(m_Scene);
    switch (m_LoadMode)
    {
    case kSceneLoadSingle:
        ActivateSingle();
        break;
    case kSceneLoadAdditive:
        ActivateAdditive();
        break;
    case kSceneLoadFirstScene:
        ActivateFirstScene();
        break;
    }
    scenes->FinishLoadedScene(m_Scene, m_LoadMode);
    if (m_LoadMode == kSceneLoadFirstScene)
        if (const SceneScriptHooks* hooks = GetSceneScriptHooks())
            if (hooks->runAfterSceneLoadMethods != nullptr)
                hooks->runAfterSceneLoadMethods();
    if (GetManagerPtr(kDelayedCallManager) != nullptr)
        RunDelayedCallsAfterSceneLoad();
    m_AwakeQueue = AwakeFromLoadQueue();
    SetProgress(1.0f);
}

void LoadSceneOperation::ActivateAdditive()
{
    m_AwakeQueue.RegisterObjects();
    AwakeSceneObjects();
}

void LoadSceneOperation::ActivateSingle()
{
    const SceneActivationHooks* hooks = s_sceneActivationHooks;
    if (hooks != nullptr && hooks->closeOnScreenKeyboard != nullptr)
        hooks->closeOnScreenKeyboard();

    // Whatever the kept scene reaches is spared by the destroy pass through hide flag 4, set only for
    // the pass on objects that did not carry it already.
    core::hash_set<SInt32> reached;
    GetRuntimeSceneManager().CollectDontDestroyReferences(reached);
    dynamic_array<SInt32> marked(kMemTempAlloc);
    for (SInt32 id : reached)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && (object->GetHideFlags() & kDontSaveInEditor) == 0)
        {
            object->SetHideFlags(object->GetHideFlags() | kDontSaveInEditor);
            marked.push_back(id);
        }
    }
    if (hooks != nullptr && hooks->audioSceneChanged != nullptr)
        hooks->audioSceneChanged();
    DestroySceneObjectsForLoad();
    for (SInt32 id : marked)
        if (Object* object = Object::IDToPointer(id))
            object->SetHideFlags(object->GetHideFlags() & ~UInt32(kDontSaveInEditor));

    AwakeAfterUnload();
    if (m_LoadMode != kSceneLoadFirstScene)
    {
        MessageData data(FindTypeByPersistentTypeID(100000), m_Scene->GetBuildIndex());
        BroadcastMessageToActiveGameObjects(kLevelWasLoaded, data);
    }
    GetEngineCallbacks().levelLoaded.Invoke();
    if (hooks != nullptr && hooks->resetLevelLoadTime != nullptr)
        hooks->resetLevelLoadTime();
}

void LoadSceneOperation::ActivateFirstScene()
{
    ActivateSingle();
    if (Object* physics = GetManagerPtr(kPhysicsManager))
        physics->AwakeWithMode(kDefaultAwakeFromLoad);
}

void LoadSceneOperation::AwakeAfterUnload()
{
    const SceneActivationHooks* hooks = s_sceneActivationHooks;
    if (hooks != nullptr && hooks->resetInputState != nullptr)
        hooks->resetInputState();
    m_AwakeQueue.RegisterObjects();
    AwakeSceneObjects();
    if (hooks != nullptr && hooks->playerPostSceneLoad != nullptr)
        hooks->playerPostSceneLoad();
}

void LoadSceneOperation::ListLoadedRoots()
{
    dynamic_array<Transform*> roots(kMemTempAlloc);
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
        for (const AwakeFromLoadQueue::Item& item : m_AwakeQueue.GetBucket(bucket))
        {
            if (FindLoadedObject(item.instanceID) != item.object || !item.object->Is<Transform>())
                continue;
            Transform* transform = static_cast<Transform*>(item.object);
            if (transform->GetParent() == nullptr && transform->GetSceneLink().scene == nullptr)
                roots.push_back(transform);
        }
    // Instance-ID order is the file's order for a fresh load: the roots keep the order they were saved in.
    std::sort(roots.begin(), roots.end(),
              [](const Transform* a, const Transform* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    for (Transform* root : roots)
        SceneRecord::AddRootTransform(m_Scene, *root);
}

void LoadSceneOperation::AwakeSceneObjects()
{
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    m_AwakeQueue.BuildMissingTransformHierarchies();
    ListLoadedRoots();
    scenes.RegisterLevelManagers(m_Scene, m_AwakeQueue);
    if (m_LoadMode != kSceneLoadAdditive)
        scenes.InstallLevelManagers(m_Scene);
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.sceneObjectsLoadedBeforeAwake.Invoke(m_Scene->GetHandle(), &m_AwakeQueue, m_LoadMode);
    m_AwakeQueue.AwakeAll(kAwakeFromLoadAfterLoading);
    callbacks.sceneObjectsAwoken.Invoke(m_Scene->GetHandle(), &m_AwakeQueue, m_LoadMode);
}
