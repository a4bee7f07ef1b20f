// The object model's side of script components: by-name messages, finding the component that runs a
// script and the required components of a script class, each answered through the hooks the
// scripting backend installs.
#include "Runtime/BaseClasses/ScriptComponentHooks.h"

#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/Core/Logging/Log.h"

namespace
{
const ScriptComponentHooks* s_scriptComponentHooks = nullptr;

GameObject* ScriptComponentHooks_FindActiveByName(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(GameObject::GetTypeStatic(), objects, true);
    for (Object* object : objects)
    {
        GameObject* go = static_cast<GameObject*>(object);
        if (go->IsActiveInHierarchy() && std::strcmp(go->GetName(), name) == 0)
            return go;
    }
    return nullptr;
}
} // namespace

void SetScriptComponentHooks(const ScriptComponentHooks* hooks)
{
    s_scriptComponentHooks = hooks;
}

bool SendMessage(const char* gameObjectName, const char* methodName, const char* textArgument)
{
    const char* name = gameObjectName != nullptr ? gameObjectName : "";
    const char* method = methodName != nullptr ? methodName : "";
    GameObject* go = ScriptComponentHooks_FindActiveByName(name);
    if (go == nullptr)
    {
        LOG_ERROR("SendMessage: object %s not found!\n", name);
        return false;
    }
    // Without the backend nothing can receive: the same answer as a game object without receivers.
    const bool received =
        s_scriptComponentHooks != nullptr && s_scriptComponentHooks->sendMessageToComponents != nullptr &&
        s_scriptComponentHooks->sendMessageToComponents(*go, method,
                                                        textArgument != nullptr ? textArgument : "");
    if (!received)
        LOG_ERROR("SendMessage: object %s does not have receiver for function %s!\n", name, method);
    return received;
}

void GetRequiredComponentsOfScript(const aotrun::Class* scriptClass,
                                   dynamic_array<aotrun::Class*>& outClasses)
{
    outClasses.clear();
    if (scriptClass != nullptr && s_scriptComponentHooks != nullptr &&
        s_scriptComponentHooks->requiredComponentsOfScript != nullptr)
        s_scriptComponentHooks->requiredComponentsOfScript(scriptClass, outClasses);
}

Kovra::Component* GameObject::FindComponentWithScript(const TypeDescriptor* type, const Object* script) const
{
    if (type == nullptr)
        return nullptr;
    if (!type->IsRegistered() || !TypeRegistry::IsScriptHoldingType(type->runtimeTypeIndex))
        return QueryComponentByType(type);
    if (script == nullptr || s_scriptComponentHooks == nullptr ||
        s_scriptComponentHooks->referenceRunsScript == nullptr)
        return nullptr;
    // The hook only compares classes; it runs no script code, so the list cannot change meanwhile.
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.typeIndex - type->runtimeTypeIndex >= type->descendantCount)
            continue;
        IManagedObjectHost* host = GetManagedObjectHost(pair.component);
        SerializableManagedRef* reference = host != nullptr ? host->GetManagedReference() : nullptr;
        if (reference != nullptr && s_scriptComponentHooks->referenceRunsScript(*reference, *script))
            return pair.component;
    }
    return nullptr;
}
