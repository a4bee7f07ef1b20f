// Script object helpers: script components through their host, the object search, messages,
// delayed calls, the guards of Destroy and the object model's script-component hooks.
#include "Runtime/Scripting/ScriptObjectHelpers.h"

#include <cstring>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/BaseClasses/ScriptComponentHooks.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/serialization/SerializableManagedRef.h"

namespace
{
const ScriptComponentCalls* s_scriptComponentCalls = nullptr;

SerializableManagedRef* ScriptObjectHelpers_ReferenceOf(Object* object)
{
    IManagedObjectHost* host = GetManagedObjectHost(object);
    return host != nullptr ? host->GetManagedReference() : nullptr;
}

// The game object a script component answers through; null for scriptable objects.
const GameObject* ScriptObjectHelpers_GameObjectOf(const Object& object)
{
    return object.Is<Kovra::Component>() ? static_cast<const Kovra::Component&>(object).GetGameObjectPtr()
                                         : nullptr;
}

bool ScriptObjectHelpers_IsOnActiveGameObject(const Object& object)
{
    const GameObject* go = ScriptObjectHelpers_GameObjectOf(object);
    return go != nullptr && go->IsActiveInHierarchy();
}

// The filter of the object search, mode 1 (live scene content) and mode 2 (everything).
bool ScriptObjectHelpers_PassesFindFilter(Object& object, int mode)
{
    if (mode == kFindObjectsAll)
        return true;
    if ((object.GetHideFlags() & kDontSaveInEditor) != 0 || object.IsPersistent())
        return false;
    if (object.Is<GameObject>())
        return static_cast<GameObject&>(object).IsActiveInHierarchy();
    if (IsScriptComponentType(object.GetRuntimeTypeIndex()))
    {
        // Scriptable objects live without a game object.
        SerializableManagedRef* reference = ScriptObjectHelpers_ReferenceOf(&object);
        if (reference != nullptr && reference->GetScriptStatus() == 1)
            return true;
        return ScriptObjectHelpers_IsOnActiveGameObject(object);
    }
    if (object.Is<Kovra::Component>())
        return ScriptObjectHelpers_IsOnActiveGameObject(object);
    return true;
}

int ScriptObjectHelpers_InvokeDelayed(Object* object, void* userData)
{
    const char* methodName = static_cast<const char*>(userData);
    if (object != nullptr && GetScriptComponentInstance(object) != nullptr &&
        s_scriptComponentCalls != nullptr && s_scriptComponentCalls->callMethodByName != nullptr)
        s_scriptComponentCalls->callMethodByName(*object, methodName);
    return 1;
}

void ScriptObjectHelpers_FreeMethodName(void* userData)
{
    KOVRA_FREE(kMemString, userData);
}

bool ScriptObjectHelpers_MethodNameEquals(void* callUserData, void* methodName)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(methodName)) == 0;
}

void ScriptObjectHelpers_DisableBehaviours(const GameObject& go)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Kovra::Component* component = go.GetComponentPtrAtIndex(i);
        if (component->Is<Behaviour>())
            component->SetEnabled(false);
    }
}

// --- the object model's hooks --------------------------------------------------------------------

bool ScriptObjectHelpers_SendTextMessage(GameObject& go, const char* methodName, const char* textArgument)
{
    return SendMessageToComponents(go, methodName,
                                   reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(textArgument)));
}

bool ScriptObjectHelpers_ReferenceRunsScript(SerializableManagedRef& reference, const Object& script)
{
    ScriptingClassPtr running = static_cast<ScriptingClassPtr>(reference.GetScriptClass());
    ScriptingClassPtr scriptClass =
        static_cast<ScriptingClassPtr>(GetScriptAssetClass(const_cast<Object*>(&script)));
    return running != nullptr && scriptClass != nullptr && ScriptingClassHasParent(running, scriptClass);
}

void ScriptObjectHelpers_RequiredComponents(const aotrun::Class* scriptClass,
                                            dynamic_array<aotrun::Class*>& outClasses)
{
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    GetRequiredComponents(const_cast<ScriptingClassPtr>(scriptClass), required);
    for (ScriptingClassPtr klass : required)
        outClasses.push_back(klass);
}

const ScriptComponentHooks kScriptObjectHelpersHooks = {
    &ScriptObjectHelpers_SendTextMessage,
    &ScriptObjectHelpers_ReferenceRunsScript,
    &ScriptObjectHelpers_RequiredComponents,
};
} // namespace

bool IsScriptComponentType(UInt32 runtimeTypeIndex)
{
    return TypeRegistry::IsScriptHoldingType(runtimeTypeIndex);
}

ScriptingClassPtr GetScriptComponentClass(Object* object)
{
    SerializableManagedRef* reference = ScriptObjectHelpers_ReferenceOf(object);
    return reference != nullptr ? static_cast<ScriptingClassPtr>(reference->GetScriptClass()) : nullptr;
}

ScriptingObjectPtr GetScriptComponentInstance(Object* object)
{
    SerializableManagedRef* reference = ScriptObjectHelpers_ReferenceOf(object);
    return reference != nullptr ? static_cast<ScriptingObjectPtr>(reference->GetInstance(*object)) : nullptr;
}

void SetScriptComponentCalls(const ScriptComponentCalls* calls)
{
    s_scriptComponentCalls = calls;
}

void InstallScriptComponentHooks()
{
    SetScriptComponentHooks(&kScriptObjectHelpersHooks);
}

void UninstallScriptComponentHooks()
{
    SetScriptComponentHooks(nullptr);
}

ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr typeObject, int mode)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(typeObject);
    if (klass == nullptr)
    {
        LOG_ERROR("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const TypeDescriptor* nativeType = GetNativeTypeForScriptClassHierarchy(klass);
    if (nativeType == nullptr)
    {
        LOG_ERROR("FindAllObjectsOfType: The type has to be derived from KovraEngine.Object. Type is %s.",
                  ScriptingClassGetName(klass));
        return nullptr;
    }
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(nativeType, objects, true);
    // Wrappers only for objects that pass: creating one is the expensive part.
    dynamic_array<ScriptingObjectPtr> kept(kMemTempAlloc);
    for (Object* object : objects)
    {
        if (!ScriptObjectHelpers_PassesFindFilter(*object, mode))
            continue;
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(object);
        if (wrapper != nullptr && ScriptingClassHasParent(ScriptingObjectGetClass(wrapper), klass))
            kept.push_back(wrapper);
    }
    ScriptingArrayPtr result = ScriptingArrayNew(klass, sizeof(void*), kept.size());
    for (size_t i = 0; result != nullptr && i < kept.size(); ++i)
        ScriptingArraySetRef(result, static_cast<UInt32>(i), kept[i]);
    return result;
}

ScriptingObjectPtr ScriptingWrapperForInstanceID(SInt32 instanceID)
{
    return instanceID != 0 ? GetOrCreateScriptingWrapper(Object::IDToPointer(instanceID)) : nullptr;
}

bool SendMessageToComponents(GameObject& go, const char* methodName, ScriptingObjectPtr argument)
{
    if (!go.IsActiveInHierarchy())
        return false;
    if ((GetExecutionRestrictions() & kDisallowMessagesToScripts) != 0)
        LOG_WARNING("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    if (s_scriptComponentCalls == nullptr || s_scriptComponentCalls->findMethod == nullptr ||
        s_scriptComponentCalls->callMethodWithArgument == nullptr)
        return false;

    // Receivers may add, remove or destroy components: walk a snapshot of IDs and resolve each.
    const SInt32 goID = go.GetInstanceID();
    dynamic_array<SInt32> receivers(kMemTempAlloc);
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (IsScriptComponentType(go.GetComponentTypeIndexAtIndex(i)))
            receivers.push_back(go.GetComponentPtrAtIndex(i)->GetInstanceID());

    bool received = false;
    for (SInt32 id : receivers)
    {
        Object* component = Object::IDToPointer(id);
        if (component == nullptr || GetScriptComponentInstance(component) == nullptr)
            continue;
        ScriptingMethodPtr method = s_scriptComponentCalls->findMethod(*component, methodName);
        if (method == nullptr)
            continue;
        s_scriptComponentCalls->callMethodWithArgument(*component, method, argument);
        received = true;
        if (Object::IDToPointer(goID) == nullptr)
            return true;
    }
    return received;
}

void ScheduleInvoke(Object& behaviour, const char* methodName, float delaySeconds, float repeatSeconds)
{
    const size_t length = std::strlen(methodName);
    char* copy = static_cast<char*>(KOVRA_MALLOC(kMemString, length + 1));
    std::memcpy(copy, methodName, length + 1);
    GetDelayedCallManager().Schedule(&ScriptObjectHelpers_InvokeDelayed, behaviour.GetInstanceID(), copy,
                                     &ScriptObjectHelpers_FreeMethodName,
                                     kRunFixedFrameRate | kRunDynamicFrameRate, delaySeconds, repeatSeconds);
}

void CancelInvoke(Object& behaviour, const char* methodName)
{
    GetDelayedCallManager().CancelCalls(behaviour.GetInstanceID(), &ScriptObjectHelpers_InvokeDelayed,
                                        &ScriptObjectHelpers_MethodNameEquals, const_cast<char*>(methodName));
}

void CancelAllInvokes(Object& behaviour)
{
    GetDelayedCallManager().CancelCalls(behaviour.GetInstanceID(), &ScriptObjectHelpers_InvokeDelayed,
                                        nullptr, nullptr);
}

bool IsInvoking(Object& behaviour, const char* methodName)
{
    return GetDelayedCallManager().HasCalls(behaviour.GetInstanceID(), &ScriptObjectHelpers_InvokeDelayed,
                                            &ScriptObjectHelpers_MethodNameEquals,
                                            const_cast<char*>(methodName));
}

bool IsInvokingAny(Object& behaviour)
{
    return GetDelayedCallManager().HasCalls(behaviour.GetInstanceID(), &ScriptObjectHelpers_InvokeDelayed,
                                            nullptr, nullptr);
}

void DestroyFromScript(SInt32 instanceID, float delaySeconds)
{
    if (!Object::IsPlayMode())
    {
        LOG_ERROR(
            "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if "
            "you "
            "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    if (delaySeconds <= 0.0f)
    {
        if (object->Is<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->Is<GameObject>())
        {
            const GameObject& go = static_cast<GameObject&>(*object);
            ScriptObjectHelpers_DisableBehaviours(go);
            // One level of the hierarchy: the children's own children go with them later.
            if (const Transform* transform = go.GetTransformPtr())
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                    if (const GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
                        ScriptObjectHelpers_DisableBehaviours(*child);
        }
    }
    if (CanDestroyObject(object))
        DestroyObjectDelayed(object, delaySeconds);
}

void DestroyImmediateFromScript(Object* object, ScriptingExceptionPtr* outException)
{
    if (outException != nullptr)
        *outException = nullptr;
    if (CanDestroyObject(object))
        DestroyObjectImmediate(object);
}
