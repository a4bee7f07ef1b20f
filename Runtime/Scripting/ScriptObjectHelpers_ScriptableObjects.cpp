// Script object helpers that make scriptable objects: by type, by script name, and for an instance
// that script code made with new. All three end the same way: a ScriptBehaviour without a game
// object bound to the instance, reset and woken, or nothing at all when the class cannot be one.
#include "Runtime/Scripting/ScriptObjectHelpers.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
constexpr const char* kScriptableObjectWrongKindFormat =
    "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.";

ScriptBehaviour* ScriptableObjects_NewNative()
{
    return static_cast<ScriptBehaviour*>(
        Object::CreateInstanceOfType(ScriptBehaviour::GetTypeStatic(), kMemBaseObject));
}

// The behaviour's instance after reset and awake, or null. A native object that did not get an
// instance (its class was refused) is destroyed here rather than left as an empty scriptable object.
ScriptingObjectPtr ScriptableObjects_Finish(ScriptBehaviour* behaviour, bool awake)
{
    if (behaviour == nullptr)
        return nullptr;
    if (behaviour->GetInstance() == nullptr)
    {
        DestroyObjectImmediate(behaviour);
        return nullptr;
    }
    const SInt32 id = behaviour->GetInstanceID();
    if (awake)
        ScriptBehaviour::ResetAndAwake(*behaviour, true);
    // Awake runs script code, which may destroy the object it was just made for.
    Object* alive = Object::IDToPointer(id);
    return alive != nullptr ? static_cast<ScriptBehaviour*>(alive)->GetInstance() : nullptr;
}
} // namespace

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr typeObject, bool awake)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(typeObject);
    if (klass == nullptr)
        return nullptr;
    // Judged by the class's shared cache before any native object exists: a component, abstract or
    // generic class would otherwise get an instance (or a half-made object) without a game object.
    ScriptAssetCache* cache = GetOrCreateScriptCache(klass, nullptr, 0);
    cache->Retain();
    ScriptingObjectPtr instance = nullptr;
    if (cache->GetKind() != kScriptKindScriptableObject)
        LOG_ERROR(kScriptableObjectWrongKindFormat, ScriptingClassGetName(klass));
    else
    {
        ScriptBehaviour* behaviour = ScriptableObjects_NewNative();
        if (behaviour != nullptr)
            behaviour->GetManagedScriptReference().SetScriptFromClass(*behaviour, klass, nullptr);
        instance = ScriptableObjects_Finish(behaviour, awake);
    }
    cache->Release();
    return instance;
}

ScriptingObjectPtr CreateScriptableObjectFromName(const char* className)
{
    const char* shownName = className != nullptr ? className : "";
    ScriptAsset* script = FindScriptAssetByName(className);
    if (script == nullptr)
    {
        LOG_ERROR("Instance of %s couldn't be created because there is no script with that name.", shownName);
        return nullptr;
    }
    if (GetScriptAssetKind(script) != kScriptKindScriptableObject)
    {
        LOG_ERROR(kScriptableObjectWrongKindFormat, shownName);
        return nullptr;
    }
    if (GetScriptAssetClass(script) == nullptr)
    {
        LOG_ERROR("Instance of %s couldn't be created. All script needs to successfully compile first!", shownName);
        return nullptr;
    }
    ScriptBehaviour* behaviour = ScriptableObjects_NewNative();
    if (behaviour != nullptr)
        behaviour->GetManagedScriptReference().SetScript(*behaviour, script->GetInstanceID(), nullptr);
    return ScriptableObjects_Finish(behaviour, true);
}

void CreateNativeForScriptableObject(ScriptingObjectPtr instance)
{
    if (instance == nullptr || GetCachedPtrFromScriptingWrapper(instance) != nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    LOG_WARNING("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                nameSpace, nameSpace[0] != '\0' ? "." : "", name, name);
    ScriptBehaviour* behaviour = ScriptableObjects_NewNative();
    if (behaviour != nullptr)
        behaviour->GetManagedScriptReference().SetScriptFromClass(*behaviour, klass, instance);
    ScriptableObjects_Finish(behaviour, true);
}
