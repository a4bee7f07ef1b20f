// Native halves of KovraEngine.SceneManagement.Scene and SceneManager: queries by scene handle (a
// handle that names no scene answers the empty result) and the active-scene change with its refusals.
// The scene list scripts see is the loaded scenes followed by the ones still loading.
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Resources/LoadSceneOperation.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include <cstring>

#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/Resources/SceneRecord.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
SceneRecord* SceneBindings_Find(SInt32 handle)
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    return manager != nullptr && handle != 0 ? manager->GetSceneByHandle(handle) : nullptr;
}

int SceneBindings_ListCount(const RuntimeSceneManager& manager)
{
    return manager.GetLoadedSceneCount() + manager.GetLoadingSceneCount();
}

bool Scene_CUSTOM_IsValidInternal(SInt32 handle)
{
    return SceneBindings_Find(handle) != nullptr;
}
ScriptingStringPtr Scene_CUSTOM_GetPathInternal(SInt32 handle)
{
    const SceneRecord* scene = SceneBindings_Find(handle);
    return scene != nullptr ? ScriptingStringNew(scene->GetPath().c_str()) : nullptr;
}
ScriptingStringPtr Scene_CUSTOM_GetNameInternal(SInt32 handle)
{
    const SceneRecord* scene = SceneBindings_Find(handle);
    return scene != nullptr ? ScriptingStringNew(scene->GetName().c_str()) : nullptr;
}
bool Scene_CUSTOM_GetIsLoadedInternal(SInt32 handle)
{
    const SceneRecord* scene = SceneBindings_Find(handle);
    return scene != nullptr && scene->GetLoadingState() == kSceneLoaded;
}
SInt32 Scene_CUSTOM_GetLoadingStateInternal(SInt32 handle)
{
    const SceneRecord* scene = SceneBindings_Find(handle);
    return scene != nullptr ? scene->GetLoadingState() : kSceneNotLoaded;
}
SInt32 Scene_CUSTOM_GetBuildIndexInternal(SInt32 handle)
{
    const SceneRecord* scene = SceneBindings_Find(handle);
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}
SInt32 Scene_CUSTOM_GetRootCountInternal(SInt32 handle)
{
    const SceneRecord* scene = SceneBindings_Find(handle);
    return scene != nullptr ? scene->GetRootCount() : 0;
}

SInt32 SceneManager_Get_Custom_PropSceneCount()
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    return manager != nullptr ? SceneBindings_ListCount(*manager) : 0;
}
void SceneManager_CUSTOM_GetActiveScene_Injected(SInt32* outScene)
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    const SceneRecord* active = manager != nullptr ? manager->GetActiveScene() : nullptr;
    *outScene = active != nullptr ? active->GetHandle() : 0;
}
void SceneManager_CUSTOM_GetSceneByName_Injected(ScriptingStringPtr name, SInt32* outScene)
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    const core::string query = ScriptingStringToCoreString(name);
    const SceneRecord* scene = manager != nullptr ? manager->GetSceneByName(query.c_str()) : nullptr;
    *outScene = scene != nullptr ? scene->GetHandle() : 0;
}
void SceneManager_CUSTOM_GetSceneAt_Injected(SInt32 index, SInt32* outScene)
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    const int count = manager != nullptr ? SceneBindings_ListCount(*manager) : 0;
    if (index < 0 || index >= count)
        RaiseException("System", "IndexOutOfRangeException", "Scene index \"%d\" is out of range.", index);
    const int loaded = manager->GetLoadedSceneCount();
    const SceneRecord* scene =
        index < loaded ? manager->GetLoadedSceneAt(index) : manager->GetLoadingSceneAt(index - loaded);
    *outScene = scene->GetHandle();
}
bool SceneManager_CUSTOM_SetActiveScene_Injected(const SInt32* sceneHandle)
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    SceneRecord* scene = SceneBindings_Find(*sceneHandle);
    if (scene == nullptr)
        RaiseArgumentException("SceneManager.SetActiveScene failed; invalid scene");
    if (scene == manager->GetDontDestroyOnLoadScene())
        RaiseArgumentException(
            "SceneManager.SetActiveScene failed; the internal DontDestroyOnLoad scene cannot be set active.");
    if (scene->GetLoadingState() != kSceneLoaded)
        RaiseArgumentException(
            "SceneManager.SetActiveScene failed; scene '%s' is not loaded and therefore cannot be set active",
            scene->GetName().c_str());
    return manager->SetActiveScene(scene);
}

// Writes the script object of each root's game object into the list's storage from index 0, then
// its count and a new version. The caller made the storage large enough for every root.
void Scene_CUSTOM_GetRootGameObjectsInternal(SInt32 handle, ScriptingObjectPtr list)
{
    const SceneRecord* scene = SceneBindings_Find(handle);
    if (scene == nullptr || list == nullptr)
        return;
    dynamic_array<Transform*> roots(kMemTempAlloc);
    scene->GetRoots(roots);
    char* fields = reinterpret_cast<char*>(list) + kScriptingObjectHeaderSize;
    ScriptingArrayPtr items;
    std::memcpy(&items, fields, sizeof(items));
    const UInt32 capacity = items != nullptr ? GetScriptingArrayLength(items) : 0;
    UInt32 written = 0;
    for (Transform* root : roots)
    {
        if (written >= capacity)
            break; // never past the storage, whatever the caller prepared
        ScriptingArraySetRef(items, written++, GetOrCreateScriptingWrapper(root->GetGameObjectPtr()));
    }
    SInt32 size = SInt32(written);
    SInt32 version;
    std::memcpy(fields + 8, &size, sizeof(size));
    std::memcpy(&version, fields + 12, sizeof(version));
    ++version;
    std::memcpy(fields + 12, &version, sizeof(version));
}

// Starts the engine's load and hands scripts an AsyncOperation bound to it; null when the engine
// refused the load (it logged why).
ScriptingObjectPtr SceneManagerAPIInternal_CUSTOM_LoadSceneAsyncNameIndexInternal_Injected(
    ScriptingStringPtr sceneName, SInt32 sceneBuildIndex, const LoadSceneParameters* parameters,
    bool mustCompleteNextFrame)
{
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const core::string name = ScriptingStringToCoreString(sceneName);
    LoadSceneOperation* operation =
        manager->LoadScene(name.empty() ? nullptr : name.c_str(), name.empty() ? sceneBuildIndex : -1, *parameters,
                           mustCompleteNextFrame);
    if (operation == nullptr)
        return nullptr;
    return NewAsyncOperationHandle(GetCoreModuleScriptingClasses().asyncOperation, operation);
}
} // namespace

void RegisterSceneBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.SceneManagement.Scene::IsValidInternal", reinterpret_cast<const void*>(&Scene_CUSTOM_IsValidInternal)},
        {"KovraEngine.SceneManagement.Scene::GetPathInternal", reinterpret_cast<const void*>(&Scene_CUSTOM_GetPathInternal)},
        {"KovraEngine.SceneManagement.Scene::GetNameInternal", reinterpret_cast<const void*>(&Scene_CUSTOM_GetNameInternal)},
        {"KovraEngine.SceneManagement.Scene::GetIsLoadedInternal",
         reinterpret_cast<const void*>(&Scene_CUSTOM_GetIsLoadedInternal)},
        {"KovraEngine.SceneManagement.Scene::GetLoadingStateInternal",
         reinterpret_cast<const void*>(&Scene_CUSTOM_GetLoadingStateInternal)},
        {"KovraEngine.SceneManagement.Scene::GetBuildIndexInternal",
         reinterpret_cast<const void*>(&Scene_CUSTOM_GetBuildIndexInternal)},
        {"KovraEngine.SceneManagement.Scene::GetRootGameObjectsInternal",
         reinterpret_cast<const void*>(&Scene_CUSTOM_GetRootGameObjectsInternal)},
        {"KovraEngine.SceneManagement.Scene::GetRootCountInternal",
         reinterpret_cast<const void*>(&Scene_CUSTOM_GetRootCountInternal)},
        {"KovraEngine.SceneManagement.SceneManager::get_sceneCount",
         reinterpret_cast<const void*>(&SceneManager_Get_Custom_PropSceneCount)},
        {"KovraEngine.SceneManagement.SceneManager::GetActiveScene_Injected",
         reinterpret_cast<const void*>(&SceneManager_CUSTOM_GetActiveScene_Injected)},
        {"KovraEngine.SceneManagement.SceneManager::GetSceneByName_Injected",
         reinterpret_cast<const void*>(&SceneManager_CUSTOM_GetSceneByName_Injected)},
        {"KovraEngine.SceneManagement.SceneManager::GetSceneAt_Injected",
         reinterpret_cast<const void*>(&SceneManager_CUSTOM_GetSceneAt_Injected)},
        {"KovraEngine.SceneManagement.SceneManager::SetActiveScene_Injected",
         reinterpret_cast<const void*>(&SceneManager_CUSTOM_SetActiveScene_Injected)},
        {"KovraEngine.SceneManagement.SceneManagerAPIInternal::LoadSceneAsyncNameIndexInternal_Injected",
         reinterpret_cast<const void*>(&SceneManagerAPIInternal_CUSTOM_LoadSceneAsyncNameIndexInternal_Injected)},
    };
    RegisterInternalCallEntries(entries);
}
