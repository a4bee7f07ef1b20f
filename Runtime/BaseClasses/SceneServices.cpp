// Broadcasts, the scene-load destroy pass, owning-scene keys, root-list entry of run-time roots,
// per-scene level managers and hierarchy paths.
#include "Runtime/BaseClasses/SceneServices.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Platform/Ticks.h"

namespace
{
const SceneHooks* s_sceneHooks = nullptr;

// Instance IDs of every live game object: receivers may create or destroy game objects.
void SceneServices_CollectGameObjects(dynamic_array<SInt32>& out)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(GameObject::GetTypeStatic(), objects, true);
    for (Object* o : objects)
        out.push_back(o->GetInstanceID());
}
} // namespace

void SetSceneHooks(const SceneHooks* hooks)
{
    s_sceneHooks = hooks;
    SetTransformSceneHooks(hooks != nullptr ? hooks->rootLists : nullptr);
}

void AddToActiveSceneRootList(Transform& root)
{
    const SceneHooks* hooks = s_sceneHooks;
    if (hooks == nullptr || hooks->activeScene == nullptr || hooks->rootLists == nullptr ||
        hooks->rootLists->addRootTransform == nullptr)
        return;
    if (root.GetParent() != nullptr || root.GetSceneLink().scene != nullptr)
        return;
    if (SceneRecord* scene = hooks->activeScene())
        hooks->rootLists->addRootTransform(scene, root);
}

Object* GetSceneLevelManager(SceneRecord* scene, int slot)
{
    if (scene == nullptr || slot < kFirstLevelManager || slot >= kManagerCount || s_sceneHooks == nullptr ||
        s_sceneHooks->levelManagerInstanceID == nullptr)
        return nullptr;
    // The scene keeps its four managers in the order of the slots: index = slot - first level slot.
    const SInt32 id = s_sceneHooks->levelManagerInstanceID(scene, slot - kFirstLevelManager);
    return id != 0 ? Object::IDToPointer(id) : nullptr;
}

void BroadcastMessageToActiveGameObjects(const EngineMessage& message, MessageData& data)
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    SceneServices_CollectGameObjects(ids);
    for (SInt32 id : ids)
    {
        GameObject* go = ResolveGameObject(id);
        if (go != nullptr && go->IsActiveInHierarchy())
            go->SendMessageAny(message, data);
    }
}

void BroadcastMessageToAllObjects(const EngineMessage& message, MessageData& data)
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    SceneServices_CollectGameObjects(ids);
    for (SInt32 id : ids)
    {
        GameObject* go = ResolveGameObject(id);
        if (go != nullptr && go->IsActiveInHierarchy() && go->WillHandleMessage(message))
            go->SendMessageAny(message, data);
    }
}

void DestroySceneObjectsForLoad()
{
    const UInt64 start = GetPlatformTicks();
    if (s_sceneHooks != nullptr && s_sceneHooks->beginUnloadForSingleLoad != nullptr)
        s_sceneHooks->beginUnloadForSingleLoad();
    dynamic_array<SInt32> ids(kMemTempAlloc);
    SceneServices_CollectGameObjects(ids);
    dynamic_array<SInt32> doomed(kMemTempAlloc);
    for (SInt32 id : ids)
    {
        GameObject* go = ResolveGameObject(id);
        if (go != nullptr && !go->IsPersistent() && (go->GetHideFlags() & kDontSaveInEditor) == 0)
            doomed.push_back(id);
    }
    // Roots first: each takes its children along; then whatever is left (children of survivors).
    for (int pass = 0; pass < 2; ++pass)
    {
        for (SInt32 id : doomed)
        {
            GameObject* go = ResolveGameObject(id);
            if (go == nullptr)
                continue;
            Transform* t = go->GetTransformPtr();
            if (pass == 0 && t != nullptr && t->GetParent() != nullptr)
                continue;
            DestroyObjectImmediate(go);
        }
    }
    if (s_sceneHooks != nullptr && s_sceneHooks->finishUnloadForSingleLoad != nullptr)
        s_sceneHooks->finishUnloadForSingleLoad();
    if (s_sceneHooks != nullptr && s_sceneHooks->objectsUnloaded != nullptr)
        s_sceneHooks->objectsUnloaded();
    const double milliseconds = static_cast<double>(TicksToNanoseconds(GetPlatformTicks() - start)) / 1e6;
    LogMessageFormat(kLogModeLog, __FILE__, __LINE__, 0, "UnloadTime: %f ms\n", milliseconds);
}

UInt64 GetOwningSceneHandle(const GameObject& go)
{
    if (s_sceneHooks != nullptr && s_sceneHooks->owningSceneHandle != nullptr)
        return s_sceneHooks->owningSceneHandle(go);
    return ~UInt64(0);
}

core::string GetSceneHierarchyPathText(const Object* object)
{
    const GameObject* go = nullptr;
    if (object != nullptr && object->Is<GameObject>())
        go = static_cast<const GameObject*>(object);
    else if (object != nullptr && object->Is<Kovra::Component>())
        go = static_cast<const Kovra::Component*>(object)->GetGameObjectPtr();
    if (go == nullptr)
        return core::string();
    core::string path(go->GetName());
    Transform* t = go->GetTransformPtr();
    for (Transform* p = t != nullptr ? t->GetParent() : nullptr; p != nullptr; p = p->GetParent())
    {
        core::string prefix(p->GetName());
        prefix.append("/");
        prefix.append(path);
        path = prefix;
    }
    core::string text("Scene hierarchy path \"");
    text.append(path);
    text.append("\"");
    return text;
}
