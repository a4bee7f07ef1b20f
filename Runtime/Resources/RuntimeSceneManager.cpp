// The scene manager's lifetime, its hooks into the object model and the script layer, lookups,
// scene resolution, activation bookkeeping, level managers, the active scene and DontDestroyOnLoad.
#include "Runtime/Resources/RuntimeSceneManager.h"

#include <cstring>

#include "Runtime/BaseClasses/AssetBundleModuleInterface.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/SceneServices.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtils.h"
#include "Runtime/Resources/SceneRecord.h"
#include "Runtime/Resources/UnusedAssetCollector.h"
#include "Runtime/serialization/ReferenceCollection.h"
#include "Runtime/serialization/persistent/AwakeFromLoadQueue.h"

namespace
{
RuntimeSceneManager* s_runtimeSceneManager = nullptr;
const SceneScriptHooks* s_sceneScriptHooks = nullptr;

// The classes of the four level managers, in the order of their manager slots.
const char* const kLevelManagerClassNames[SceneRecord::kLevelManagerCount] = {
    "OcclusionCullingSettings", "RenderSettings", "LightmapSettings", "NavMeshSettings"};

SInt32 SceneManager_HandleOf(const SceneRecord* scene)
{
    return scene != nullptr ? scene->GetHandle() : 0;
}

void SceneManager_NotifyScriptsSceneUnloaded(EngineSceneHandle scene)
{
    if (s_sceneScriptHooks != nullptr && s_sceneScriptHooks->sceneUnloaded != nullptr)
        s_sceneScriptHooks->sceneUnloaded(scene);
}

void SceneManager_NotifyScriptsActiveSceneChanged(EngineSceneHandle previous, EngineSceneHandle next)
{
    if (s_sceneScriptHooks != nullptr && s_sceneScriptHooks->activeSceneChanged != nullptr)
        s_sceneScriptHooks->activeSceneChanged(previous, next);
}

// Level managers are referenced by nothing but their scene: without this they would be collected.
void SceneManager_MarkLevelManagerRoots(void* markingContext)
{
    if (s_runtimeSceneManager != nullptr)
        s_runtimeSceneManager->MarkLevelManagerRoots(markingContext);
}

// --- the object model's scene hooks ---
void SceneManager_BeginUnloadForSingleLoad()
{
    if (s_runtimeSceneManager == nullptr)
        return;
    dynamic_array<SceneRecord*> scenes(kMemTempAlloc);
    s_runtimeSceneManager->CollectScenesWithState(scenes);
    for (SceneRecord* scene : scenes)
        if (scene->GetLoadingState() == kSceneLoaded)
            scene->SetLoadingState(kSceneUnloading);
}

void SceneManager_FinishUnloadForSingleLoad()
{
    if (s_runtimeSceneManager != nullptr)
        s_runtimeSceneManager->FinishUnloadForSingleLoad();
}

UInt64 SceneManager_OwningSceneKey(const GameObject& go)
{
    const SceneRecord* scene = RuntimeSceneManager::GetOwningScene(go);
    return scene != nullptr ? static_cast<UInt64>(scene->GetRenderKey()) : ~UInt64(0);
}

SceneRecord* SceneManager_ActiveScene()
{
    return s_runtimeSceneManager != nullptr ? s_runtimeSceneManager->GetActiveScene() : nullptr;
}

SInt32 SceneManager_LevelManagerID(SceneRecord* scene, int index)
{
    return scene != nullptr ? scene->GetLevelManagerID(index) : 0;
}

void SceneManager_TransformSceneChanged(GameObject& go, SceneRecord* newScene, SceneRecord* oldScene)
{
    if (s_runtimeSceneManager != nullptr)
        s_runtimeSceneManager->OnTransformSceneChanged(go, newScene, oldScene);
}

const TransformSceneHooks s_sceneManagerRootLists = {SceneRecord::AddRootTransform,
                                                     SceneRecord::RemoveRootTransform,
                                                     SceneManager_TransformSceneChanged};
const SceneHooks s_sceneManagerHooks = {SceneManager_BeginUnloadForSingleLoad,
                                        SceneManager_FinishUnloadForSingleLoad,
                                        nullptr,
                                        SceneManager_OwningSceneKey,
                                        SceneManager_ActiveScene,
                                        SceneManager_LevelManagerID,
                                        &s_sceneManagerRootLists};

void SceneManager_StaticCreate(void*)
{
    CreateRuntimeSceneManager();
}
void SceneManager_StaticDestroy(void*)
{
    DestroyRuntimeSceneManager();
}
StaticInitRegistration s_sceneManagerStaticRegistration(SceneManager_StaticCreate, SceneManager_StaticDestroy);
} // namespace

void SetSceneScriptHooks(const SceneScriptHooks* hooks)
{
    s_sceneScriptHooks = hooks;
}

const SceneScriptHooks* GetSceneScriptHooks()
{
    return s_sceneScriptHooks;
}

bool IsRetainedSceneFile(const char* path)
{
    const IAssetBundle* bundles = GetAssetBundleModuleInterface();
    if (bundles == nullptr || path == nullptr || path[0] == '\0')
        return false;
    const char* prefix = bundles->GetArchiveProtocolPrefix();
    return strncmp(path, prefix, strlen(prefix)) == 0;
}

// --- lifetime ---

RuntimeSceneManager::RuntimeSceneManager()
    : m_LoadedScenes(kMemDynamicArray), m_LoadingScenes(kMemDynamicArray), m_ActivatingScenes(kMemDynamicArray),
      m_DontDestroyOnLoadScene(SceneRecord::Create(kMemSceneManager, "DontDestroyOnLoad", "", -1))
{
    m_DontDestroyOnLoadScene->SetLoadingState(kSceneLoaded);
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.unusedAssetRoots.Register(SceneManager_MarkLevelManagerRoots);
    callbacks.sceneUnloaded.Register(SceneManager_NotifyScriptsSceneUnloaded);
    callbacks.activeSceneChanged.Register(SceneManager_NotifyScriptsActiveSceneChanged);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.unusedAssetRoots.Unregister(SceneManager_MarkLevelManagerRoots);
    callbacks.sceneUnloaded.Unregister(SceneManager_NotifyScriptsSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(SceneManager_NotifyScriptsActiveSceneChanged);
    m_ActiveScene = nullptr;
    m_ActivatingScenes.clear();
    for (SceneRecord* scene : m_LoadingScenes)
        scene->Release();
    m_LoadingScenes.clear();
    for (SceneRecord* scene : m_LoadedScenes)
        scene->Release();
    m_LoadedScenes.clear();
    m_DontDestroyOnLoadScene->Release();
}

void CreateRuntimeSceneManager()
{
    if (s_runtimeSceneManager != nullptr)
        return;
    s_runtimeSceneManager = KOVRA_NEW(RuntimeSceneManager, kMemSceneManager)();
    SetSceneHooks(&s_sceneManagerHooks);
}

void DestroyRuntimeSceneManager()
{
    if (s_runtimeSceneManager == nullptr)
        return;
    SetSceneHooks(nullptr);
    RuntimeSceneManager* manager = s_runtimeSceneManager;
    s_runtimeSceneManager = nullptr;
    KOVRA_DELETE(manager, kMemSceneManager);
}

RuntimeSceneManager& GetRuntimeSceneManager()
{
    ENGINE_ASSERT(s_runtimeSceneManager != nullptr);
    return *s_runtimeSceneManager;
}

RuntimeSceneManager* GetRuntimeSceneManagerPtr()
{
    return s_runtimeSceneManager;
}

// --- lookups ---

int RuntimeSceneManager::FindLoaded(const SceneRecord* scene) const
{
    for (size_t i = 0; i < m_LoadedScenes.size(); ++i)
        if (m_LoadedScenes[i] == scene)
            return static_cast<int>(i);
    return -1;
}

SceneRecord* RuntimeSceneManager::GetSceneByHandle(SInt32 handle) const
{
    for (SceneRecord* scene : m_LoadedScenes)
        if (scene->GetHandle() == handle)
            return scene;
    return m_DontDestroyOnLoadScene->GetHandle() == handle ? m_DontDestroyOnLoadScene : nullptr;
}

SceneRecord* RuntimeSceneManager::GetSceneByName(const char* query) const
{
    for (SceneRecord* scene : m_LoadedScenes)
        if (SceneMatchesQuery(*scene, query))
            return scene;
    return nullptr;
}

SceneRecord* RuntimeSceneManager::GetActiveScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return m_ActivatingScenes.empty() ? nullptr : m_ActivatingScenes.back();
}

bool RuntimeSceneManager::SceneMatchesQuery(const SceneRecord& scene, const char* query)
{
    if (query == nullptr)
        return false;
    // Equal ignoring case implies equal length: the folded comparison runs to both ends.
    if (std::strchr(query, '/') == nullptr)
        return CompareCaseInsensitive(scene.GetName().c_str(), query) == 0;
    return CompareCaseInsensitive(scene.GetPath().c_str(), query) == 0;
}

SceneRecord* RuntimeSceneManager::GetOwningScene(const GameObject& gameObject)
{
    const Transform* transform = gameObject.GetTransformPtr();
    return transform != nullptr ? transform->GetOwningScene() : nullptr;
}

// --- resolution ---

int SceneBuildList::GetSceneIndex(const char* query) const
{
    if (query == nullptr)
        return -1;
    const bool hasSlash = std::strchr(query, '/') != nullptr;
    for (size_t i = 0; i < scenePaths.size(); ++i)
    {
        const core::string& path = scenePaths[i];
        if (!hasSlash)
        {
            if (CompareCaseInsensitive(RemovePathExtension(GetPathFileName(path)).c_str(), query) == 0)
                return static_cast<int>(i);
            continue;
        }
        if (CompareCaseInsensitive(path.c_str(), query) == 0)
            return static_cast<int>(i);
        const char* shortPath = path.c_str();
        if (StartsWithCaseInsensitive(shortPath, "Assets/"))
            shortPath += 7;
        if (CompareCaseInsensitive(RemovePathExtension(shortPath).c_str(), query) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void RuntimeSceneManager::SetBuildScenes(const SceneBuildList& scenes)
{
    m_BuildScenes.scenePaths = scenes.scenePaths;
    m_BuildScenes.levelPaths = scenes.levelPaths;
    // The lists are parallel: a level path missing at the end would be read past.
    m_BuildScenes.levelPaths.resize(m_BuildScenes.scenePaths.size());
}

bool RuntimeSceneManager::ResolveScene(const char* name, int buildIndex, ResolvedScene* outScene) const
{
    ENGINE_ASSERT(outScene != nullptr);
    *outScene = ResolvedScene();
    if (buildIndex == -1)
    {
        if (name == nullptr || name[0] == '\0')
            return false;
        ResolvedScene fromBundle;
        IAssetBundle* bundles = GetAssetBundleModuleInterface();
        if (bundles != nullptr &&
            bundles->ResolveSceneFiles(name, &fromBundle.scenePath, &fromBundle.levelPath,
                                       &fromBundle.sharedAssetsPath) &&
            IsRetainedSceneFile(fromBundle.levelPath.c_str()) &&
            IsRetainedSceneFile(fromBundle.sharedAssetsPath.c_str()))
        {
            *outScene = fromBundle;
            return true;
        }
        buildIndex = m_BuildScenes.GetSceneIndex(name);
        if (buildIndex == -1)
            return false;
    }
    if (buildIndex < 0 || buildIndex >= m_BuildScenes.GetSceneCount())
        return false;
    outScene->scenePath = m_BuildScenes.scenePaths[buildIndex];
    outScene->levelPath = m_BuildScenes.levelPaths[buildIndex];
    if (outScene->scenePath.empty() && outScene->levelPath.empty())
    {
        *outScene = ResolvedScene();
        return false;
    }
    outScene->buildIndex = buildIndex;
    outScene->sharedAssetsPath = Format("sharedassets%d.assets", buildIndex);
    return true;
}

// --- activation ---

void RuntimeSceneManager::PushActivatingScene(SceneRecord* scene)
{
    m_ActivatingScenes.push_back(scene);
}

void RuntimeSceneManager::FinishLoadedScene(SceneRecord* scene, int loadMode)
{
    ENGINE_ASSERT(!m_ActivatingScenes.empty() && m_ActivatingScenes.back() == scene);
    scene->SetLoadingState(kSceneLoaded);
    for (size_t i = 0; i < m_LoadingScenes.size(); ++i)
        if (m_LoadingScenes[i] == scene)
        {
            m_LoadingScenes.erase(m_LoadingScenes.begin() + i);
            scene->Release(); // the loaded list (or the operation) still holds the scene
            break;
        }
    m_ActivatingScenes.pop_back();
    if (m_ActiveScene == nullptr)
        SetActiveScene(scene);
    if (s_sceneScriptHooks != nullptr && s_sceneScriptHooks->sceneLoaded != nullptr)
        s_sceneScriptHooks->sceneLoaded(scene->GetHandle(), loadMode);
}

void RuntimeSceneManager::RegisterLevelManagers(SceneRecord* scene, const AwakeFromLoadQueue& queue)
{
    const dynamic_array<AwakeFromLoadQueue::Item>& managers = queue.GetBucket(0);
    for (int i = 0; i < SceneRecord::kLevelManagerCount; ++i)
    {
        scene->SetLevelManagerID(i, 0);
        const TypeDescriptor* type = FindNativeTypeByName(kLevelManagerClassNames[i]);
        if (type == nullptr)
            continue;
        for (const AwakeFromLoadQueue::Item& item : managers)
        {
            if (item.type != type)
                continue;
            if (scene->GetLevelManagerID(i) != 0)
                LOG_ERROR("Multiple managers are loaded of type: %s", type->className);
            else
                scene->SetLevelManagerID(i, item.instanceID);
        }
        if (scene->GetLevelManagerID(i) != 0)
            continue;
        Object* created = Object::CreateInstanceOfType(type, scene->GetObjectLabel());
        if (created == nullptr)
            continue;
        created->ResetToDefaults();
        created->AwakeWithMode(kDefaultAwakeFromLoad);
        created->SetName(type->className);
        scene->SetLevelManagerID(i, created->GetInstanceID());
    }
}

void RuntimeSceneManager::MarkLevelManagerRoots(void* markingContext) const
{
    for (const SceneRecord* scene : m_LoadedScenes)
        for (int i = 0; i < SceneRecord::kLevelManagerCount; ++i)
            MarkUnusedAssetRoot(scene->GetLevelManagerID(i), markingContext);
}

void RuntimeSceneManager::InstallLevelManagers(SceneRecord* scene)
{
    for (int i = 0; i < SceneRecord::kLevelManagerCount; ++i)
        if (Object* manager = Object::IDToPointer(scene->GetLevelManagerID(i)))
            SetManager(kFirstLevelManager + i, manager);
}

// --- the active scene ---

void RuntimeSceneManager::SetActiveSceneInternal(SceneRecord* scene)
{
    SceneRecord* previous = m_ActiveScene;
    m_ActiveScene = scene;
    InstallLevelManagers(scene);
    GetEngineCallbacks().activeSceneChanged.Invoke(SceneManager_HandleOf(previous), scene->GetHandle());
}

bool RuntimeSceneManager::SetActiveScene(SceneRecord* scene)
{
    if (scene == nullptr || scene->GetLoadingState() != kSceneLoaded || scene == m_ActiveScene)
        return false;
    SetActiveSceneInternal(scene);
    return true;
}

bool RuntimeSceneManager::SwitchActiveScene(SceneRecord* leaving)
{
    (void)leaving;
    for (SceneRecord* scene : m_LoadedScenes)
        if (scene->GetLoadingState() == kSceneLoaded && scene != m_ActiveScene)
        {
            SetActiveSceneInternal(scene);
            return true;
        }
    LOG_ERROR("SwitchActiveScene: Could not find a loaded scene to set as new active scene. Current active "
              "scene: '%s'. Please report a bug.",
              m_ActiveScene != nullptr ? m_ActiveScene->GetName().c_str() : "");
    return false;
}

// --- scene creation without a file ---

SceneRecord* RuntimeSceneManager::CreateLoadedEmptyScene(int physicsFlags)
{
    SceneRecord* scene = SceneRecord::Create(kMemSceneManager, "", "", -1);
    m_LoadedScenes.push_back(scene);
    scene->CreatePhysicsScenes(physicsFlags);
    AwakeFromLoadQueue none;
    RegisterLevelManagers(scene, none);
    scene->SetLoadingState(kSceneLoaded);
    return scene;
}

SceneRecord* RuntimeSceneManager::CreateEmptyScene(int physicsFlags)
{
    return CreateLoadedEmptyScene(physicsFlags);
}

SceneRecord* RuntimeSceneManager::CreateFirstEmptyScene()
{
    SceneRecord* scene = CreateLoadedEmptyScene(0);
    SetActiveScene(scene);
    return scene;
}

// --- DontDestroyOnLoad ---

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* go = nullptr;
    if (object != nullptr && object->Is<GameObject>())
        go = static_cast<GameObject*>(object);
    else if (object != nullptr && object->Is<Kovra::Component>())
        go = static_cast<Kovra::Component*>(object)->GetGameObjectPtr();
    if (go == nullptr)
        return false;
    Transform* transform = go->GetTransformPtr();
    if (transform == nullptr || transform->GetParent() != nullptr)
    {
        LOG_WARNING("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    SceneRecord* previous = transform->GetSceneLink().scene;
    if (previous == m_DontDestroyOnLoadScene)
        return true;
    SceneRecord::RemoveRootTransform(*transform);
    SceneRecord::AddRootTransform(m_DontDestroyOnLoadScene, *transform);
    OnTransformSceneChanged(*go, m_DontDestroyOnLoadScene, previous);
    return true;
}

void RuntimeSceneManager::CollectDontDestroyReferences(core::hash_set<SInt32>& outInstanceIDs) const
{
    dynamic_array<Transform*> roots(kMemTempAlloc);
    m_DontDestroyOnLoadScene->GetRoots(roots);
    for (Transform* root : roots)
    {
        GameObject* go = root->GetGameObjectPtr();
        CollectReferencedInstanceIDs(go != nullptr ? static_cast<Object&>(*go) : *root, outInstanceIDs);
    }
}

void RuntimeSceneManager::CollectScenesWithState(dynamic_array<SceneRecord*>& outScenes) const
{
    for (SceneRecord* scene : m_LoadedScenes)
        if (scene->GetLoadingState() != kSceneNotLoaded)
            outScenes.push_back(scene);
}

void RuntimeSceneManager::OnTransformSceneChanged(GameObject& gameObject, SceneRecord* newScene,
                                                  SceneRecord* oldScene)
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    if (newScene != oldScene)
    {
        callbacks.rootMovedBetweenScenes.Invoke(&gameObject, SceneManager_HandleOf(oldScene));
        const SInt32 new2D = newScene != nullptr ? newScene->GetPhysicsScene2D() : -1;
        const SInt32 new3D = newScene != nullptr ? newScene->GetPhysicsScene3D() : -1;
        const SInt32 old2D = oldScene != nullptr ? oldScene->GetPhysicsScene2D() : -1;
        const SInt32 old3D = oldScene != nullptr ? oldScene->GetPhysicsScene3D() : -1;
        // Components register with their scene's physics world when they activate: another world
        // means leaving the old one and entering the new one.
        if (gameObject.IsActiveInHierarchy() && (new2D != old2D || new3D != old3D))
        {
            const SInt32 id = gameObject.GetInstanceID();
            gameObject.DeactivateHierarchy(kDeactivateGameObject);
            if (ResolveGameObject(id) == &gameObject)
                gameObject.ActivateHierarchy();
        }
    }
    const SInt64 kNoSceneKey = static_cast<SInt64>(UInt64(1) << 63);
    const SInt64 newKey = newScene != nullptr ? newScene->GetRenderKey() : kNoSceneKey;
    const SInt64 oldKey = oldScene != nullptr ? oldScene->GetRenderKey() : kNoSceneKey;
    if (newKey != oldKey && ResolveGameObject(gameObject.GetInstanceID()) == &gameObject)
        callbacks.renderSceneChanged.Invoke(&gameObject);
}
