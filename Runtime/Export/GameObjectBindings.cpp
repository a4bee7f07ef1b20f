// Native halves of KovraEngine.GameObject's and KovraEngine.LayerMask's internal calls.
#include <cstring>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/ScriptBindingChecks.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
GameObject& GameObjectBindings_Self(ScriptingObjectPtr self)
{
    return *GetEngineObjectOrRaise<GameObject>(self);
}

void GameObjectBindings_Create(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const core::string text = ScriptingStringToCoreString(name);
    GameObject* go = CreateGameObject(name != nullptr ? text.c_str() : nullptr);
    if (go != nullptr)
        GetOrBindCachedScriptingObject(self, go);
}

bool GameObjectBindings_IsScriptBehaviourBase(ScriptingClassPtr klass)
{
    return std::strcmp(ScriptingClassGetName(klass), "ScriptBehaviour") == 0 &&
           std::strcmp(ScriptingClassGetNamespace(klass), "KovraEngine") == 0;
}

ScriptingObjectPtr GameObjectBindings_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    GameObject& go = GameObjectBindings_Self(self);
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
    {
        LOG_ERROR("AddComponent asking for invalid type");
        return nullptr;
    }
    const TypeDescriptor* nativeType = GetNativeTypeForScriptClassHierarchy(klass);
    if (nativeType == ScriptBehaviour::GetTypeStatic())
    {
        if (GameObjectBindings_IsScriptBehaviourBase(klass))
        {
            LOG_ERROR("AddComponent with ScriptBehaviour is not allowed. Create a class that derives from "
                      "ScriptBehaviour and add it instead.");
            return nullptr;
        }
        auto* behaviour = static_cast<ScriptBehaviour*>(AddComponent(go, ScriptBehaviour::GetTypeStatic()));
        if (behaviour == nullptr)
            return nullptr;
        const SInt32 id = behaviour->GetInstanceID();
        behaviour->GetManagedScriptReference().SetScriptFromClass(*behaviour, klass, nullptr);
        // The script's Awake may have destroyed it again.
        return Object::IDToPointer(id) == behaviour ? behaviour->GetInstance() : nullptr;
    }
    if (nativeType == nullptr || !nativeType->IsDerivedFrom(Kovra::Component::GetTypeStatic()))
    {
        LOG_ERROR("AddComponent asking for \"%s\" which is not a Kovra engine type.", ScriptingClassGetName(klass));
        return nullptr;
    }
    return GetOrCreateScriptingWrapper(AddComponent(go, nativeType));
}

void GameObjectBindings_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* resultEnd)
{
    // The caller's slot is the word just before resultEnd; it holds null until a component is found.
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(resultEnd) - 1;
    *slot = nullptr;
    *slot = FindComponentFastPath(GameObjectBindings_Self(self), type);
}

ScriptingObjectPtr GameObjectBindings_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                            bool typedArray, bool recursive, bool includeInactive,
                                                            bool upward, ScriptingObjectPtr resultList)
{
    ComponentSearch search;
    search.gameObject = &GameObjectBindings_Self(self);
    search.type = type;
    search.resultList = resultList;
    search.recursive = recursive;
    search.includeInactive = includeInactive;
    search.upward = upward ? 1 : 0;
    search.typedArray = typedArray;
    return FindComponentsOrRaise(search);
}

ScriptingObjectPtr GameObjectBindings_GetTransform(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(GameObjectBindings_Self(self).GetTransformPtr());
}

SInt32 GameObjectBindings_GetLayer(ScriptingObjectPtr self)
{
    return GameObjectBindings_Self(self).GetLayer();
}

void GameObjectBindings_SetLayer(ScriptingObjectPtr self, SInt32 layer)
{
    GameObjectBindings_Self(self).SetLayer(layer); // refuses and reports layers outside 0..31
}

void GameObjectBindings_SetActive(ScriptingObjectPtr self, bool active)
{
    GameObjectBindings_Self(self).SetActive(active);
}

bool GameObjectBindings_GetActiveSelf(ScriptingObjectPtr self)
{
    return GameObjectBindings_Self(self).IsSelfActive();
}

bool GameObjectBindings_GetActiveInHierarchy(ScriptingObjectPtr self)
{
    return GameObjectBindings_Self(self).IsActiveInHierarchy();
}

ScriptingStringPtr GameObjectBindings_GetTag(ScriptingObjectPtr self)
{
    return ScriptingStringNew(GetTagManager().TagToString(GameObjectBindings_Self(self).GetTag()));
}

// The tag number of a tag name; -1 (after logging) for an empty or undefined name.
int GameObjectBindings_TagOrLog(const core::string& name, bool isNull)
{
    if (isNull || name.empty())
    {
        LOG_ERROR("Tag: tag name is null or empty.");
        return -1;
    }
    const int tag = GetTagManager().StringToTag(name.c_str());
    if (tag < 0)
        LOG_ERROR("Tag: %s is not defined.", name.c_str());
    return tag;
}

void GameObjectBindings_SetTag(ScriptingObjectPtr self, ScriptingStringPtr tagName)
{
    GameObject& go = GameObjectBindings_Self(self);
    const int tag = GameObjectBindings_TagOrLog(ScriptingStringToCoreString(tagName), tagName == nullptr);
    if (tag >= 0)
        go.SetTag(static_cast<UInt16>(tag));
}

bool GameObjectBindings_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tagName)
{
    GameObject& go = GameObjectBindings_Self(self);
    const int tag = GameObjectBindings_TagOrLog(ScriptingStringToCoreString(tagName), tagName == nullptr);
    return tag >= 0 && go.GetTag() == tag;
}

void GameObjectBindings_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                    SInt32 /*options*/)
{
    GameObject& go = GameObjectBindings_Self(self);
    SendMessageToComponents(go, ScriptingStringToCoreString(methodName).c_str(), value);
}

// A name, or a path of names joined by "/" whose first name is a root: the first active game
// object in instance-ID order that matches.
ScriptingObjectPtr GameObjectBindings_Find(ScriptingStringPtr name)
{
    if (name == nullptr)
        return nullptr;
    const core::string text = ScriptingStringToCoreString(name);
    const char* path = text.c_str();
    const bool fromRoot = path[0] == '/';
    if (fromRoot)
        ++path;
    const char* slash = std::strchr(path, '/');
    const core::string first = slash != nullptr ? core::string(path, slash - path) : core::string(path);
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(GameObject::GetTypeStatic(), objects, true);
    for (Object* object : objects)
    {
        auto* go = static_cast<GameObject*>(object);
        Transform* transform = go->GetTransformPtr();
        if (!go->IsActiveInHierarchy() || transform == nullptr || std::strcmp(go->GetName(), first.c_str()) != 0)
            continue;
        if (slash == nullptr && !fromRoot)
            return GetOrCreateScriptingWrapper(go);
        if (transform->GetParent() != nullptr)
            continue;
        Transform* found = slash != nullptr ? transform->FindRelativeTransformWithPath(slash + 1) : transform;
        if (found != nullptr && found->GetGameObjectPtr() != nullptr && found->GetGameObjectPtr()->IsActiveInHierarchy())
            return GetOrCreateScriptingWrapper(found->GetGameObjectPtr());
    }
    return nullptr;
}

ScriptingObjectPtr GameObjectBindings_FindWithTag(ScriptingStringPtr tagName)
{
    const core::string text = ScriptingStringToCoreString(tagName);
    if (tagName == nullptr || text.empty())
        ScriptingRaiseException(CreateArgumentException("Tag: tag name is null or empty."));
    if (GetTagManager().StringToTag(text.c_str()) < 0)
        ScriptingRaiseException(CreateKovraException("Tag: %s is not defined.", text.c_str()));
    return GetOrCreateScriptingWrapper(FindGameObjectWithTag(text.c_str()));
}

SInt32 LayerMaskBindings_NameToLayer(ScriptingStringPtr layerName)
{
    if (layerName == nullptr)
        return -1;
    return GetTagManager().NameToLayer(ScriptingStringToCoreString(layerName).c_str());
}
} // namespace

void RegisterGameObjectBindings()
{
    static const InternalCallEntry kEntries[] = {
        {"KovraEngine.GameObject::Internal_CreateGameObject", reinterpret_cast<const void*>(&GameObjectBindings_Create)},
        {"KovraEngine.GameObject::Internal_AddComponentWithType",
         reinterpret_cast<const void*>(&GameObjectBindings_AddComponentWithType)},
        {"KovraEngine.GameObject::GetComponentFastPath",
         reinterpret_cast<const void*>(&GameObjectBindings_GetComponentFastPath)},
        {"KovraEngine.GameObject::GetComponentsInternal",
         reinterpret_cast<const void*>(&GameObjectBindings_GetComponentsInternal)},
        {"KovraEngine.GameObject::get_transform", reinterpret_cast<const void*>(&GameObjectBindings_GetTransform)},
        {"KovraEngine.GameObject::get_layer", reinterpret_cast<const void*>(&GameObjectBindings_GetLayer)},
        {"KovraEngine.GameObject::set_layer", reinterpret_cast<const void*>(&GameObjectBindings_SetLayer)},
        {"KovraEngine.GameObject::SetActive", reinterpret_cast<const void*>(&GameObjectBindings_SetActive)},
        {"KovraEngine.GameObject::get_activeSelf", reinterpret_cast<const void*>(&GameObjectBindings_GetActiveSelf)},
        {"KovraEngine.GameObject::get_activeInHierarchy",
         reinterpret_cast<const void*>(&GameObjectBindings_GetActiveInHierarchy)},
        {"KovraEngine.GameObject::get_tag", reinterpret_cast<const void*>(&GameObjectBindings_GetTag)},
        {"KovraEngine.GameObject::set_tag", reinterpret_cast<const void*>(&GameObjectBindings_SetTag)},
        {"KovraEngine.GameObject::CompareTag", reinterpret_cast<const void*>(&GameObjectBindings_CompareTag)},
        {"KovraEngine.GameObject::SendMessage", reinterpret_cast<const void*>(&GameObjectBindings_SendMessage)},
        {"KovraEngine.GameObject::Find", reinterpret_cast<const void*>(&GameObjectBindings_Find)},
        {"KovraEngine.GameObject::FindGameObjectWithTag", reinterpret_cast<const void*>(&GameObjectBindings_FindWithTag)},
        {"KovraEngine.LayerMask::NameToLayer", reinterpret_cast<const void*>(&LayerMaskBindings_NameToLayer)},
    };
    RegisterInternalCallEntries(kEntries);
}
