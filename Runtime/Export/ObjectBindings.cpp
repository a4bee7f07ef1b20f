// Native halves of KovraEngine.Object's internal calls.
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/ScriptBindingChecks.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
ScriptingStringPtr ObjectBindings_GetName(ScriptingObjectPtr self)
{
    return ScriptingStringNew(GetEngineObjectOrRaise(self)->GetName());
}

void ObjectBindings_SetName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object* object = GetEngineObjectOrRaise(self);
    object->SetName(ScriptingStringToCoreString(name).c_str());
}

SInt32 ObjectBindings_GetOffsetOfInstanceID()
{
    return 8; // after the vtable pointer, in every native object
}

SInt32 ObjectBindings_GetHideFlags(ScriptingObjectPtr self)
{
    return static_cast<SInt32>(GetEngineObjectOrRaise(self)->GetHideFlags());
}

void ObjectBindings_SetHideFlags(ScriptingObjectPtr self, SInt32 hideFlags)
{
    GetEngineObjectOrRaise(self)->SetHideFlags(static_cast<UInt32>(hideFlags));
}

ScriptingStringPtr ObjectBindings_ToString(ScriptingObjectPtr self)
{
    Object* object = GetEngineObjectOrRaise(self);
    const TypeDescriptor* type = object->GetType();
    const char* typeName = type != nullptr && type->className != nullptr ? type->className : "Object";
    const char* nameSpace = type != nullptr && type->classNamespace != nullptr ? type->classNamespace : "";
    core::string text(object->GetName());
    text += " (";
    text += *nameSpace != '\0' ? nameSpace : "KovraEngine";
    text += ".";
    text += typeName;
    text += ")";
    return ScriptingStringNew(text.c_str());
}

ScriptingArrayPtr ObjectBindings_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindObjectsActive);
}

void ObjectBindings_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    Object* object = GetEngineObjectOrRaise(target);
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr())
        scenes->DontDestroyOnLoad(object);
}

ScriptingObjectPtr ObjectBindings_FindObjectFromInstanceID(SInt32 instanceID)
{
    return ScriptingWrapperForInstanceID(instanceID);
}

void ObjectBindings_Destroy(ScriptingObjectPtr object, float delaySeconds)
{
    // A null or destroyed handle gives instance ID 0, which names nothing.
    DestroyFromScript(GetInstanceIDFromScriptingWrapper(object), delaySeconds);
}

void ObjectBindings_DestroyImmediate(ScriptingObjectPtr object, bool /*allowDestroyingAssets*/)
{
    Object* native = GetCachedPtrFromScriptingWrapper(object);
    if (native == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    DestroyImmediateFromScript(native, &exception);
    if (exception != nullptr)
        ScriptingRaiseException(exception);
}

ScriptingObjectPtr ObjectBindings_CloneSingle(ScriptingObjectPtr source)
{
    Object* clone = InstantiateObject(*GetEngineObjectOrRaise(source));
    return GetOrCreateScriptingWrapper(clone);
}

ScriptingObjectPtr ObjectBindings_CloneSingleWithParent(ScriptingObjectPtr source, ScriptingObjectPtr parent,
                                                        bool worldPositionStays)
{
    Object* original = GetEngineObjectOrRaise(source);
    Transform* parentTransform = GetEngineObjectOrRaise<Transform>(parent);
    return GetOrCreateScriptingWrapper(InstantiateObject(*original, parentTransform, worldPositionStays));
}

ScriptingObjectPtr ObjectBindings_InstantiateSingle(ScriptingObjectPtr source, const Vector3f* position,
                                                   const Quaternionf* rotation)
{
    Object* original = GetEngineObjectOrRaise(source);
    return GetOrCreateScriptingWrapper(InstantiateObject(*original, nullptr, *position, *rotation));
}

ScriptingObjectPtr ObjectBindings_InstantiateSingleWithParent(ScriptingObjectPtr source, ScriptingObjectPtr parent,
                                                              const Vector3f* position, const Quaternionf* rotation)
{
    Object* original = GetEngineObjectOrRaise(source);
    Transform* parentTransform = GetEngineObjectOrRaise<Transform>(parent);
    return GetOrCreateScriptingWrapper(InstantiateObject(*original, parentTransform, *position, *rotation));
}
} // namespace

void RegisterObjectBindings()
{
    static const InternalCallEntry kEntries[] = {
        {"KovraEngine.Object::GetName", reinterpret_cast<const void*>(&ObjectBindings_GetName)},
        {"KovraEngine.Object::SetName", reinterpret_cast<const void*>(&ObjectBindings_SetName)},
        {"KovraEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject",
         reinterpret_cast<const void*>(&ObjectBindings_GetOffsetOfInstanceID)},
        {"KovraEngine.Object::get_hideFlags", reinterpret_cast<const void*>(&ObjectBindings_GetHideFlags)},
        {"KovraEngine.Object::set_hideFlags", reinterpret_cast<const void*>(&ObjectBindings_SetHideFlags)},
        {"KovraEngine.Object::ToString", reinterpret_cast<const void*>(&ObjectBindings_ToString)},
        {"KovraEngine.Object::FindObjectsOfType", reinterpret_cast<const void*>(&ObjectBindings_FindObjectsOfType)},
        {"KovraEngine.Object::DontDestroyOnLoad", reinterpret_cast<const void*>(&ObjectBindings_DontDestroyOnLoad)},
        {"KovraEngine.Object::FindObjectFromInstanceID",
         reinterpret_cast<const void*>(&ObjectBindings_FindObjectFromInstanceID)},
        {"KovraEngine.Object::Destroy", reinterpret_cast<const void*>(&ObjectBindings_Destroy)},
        {"KovraEngine.Object::DestroyImmediate", reinterpret_cast<const void*>(&ObjectBindings_DestroyImmediate)},
        {"KovraEngine.Object::Internal_CloneSingle", reinterpret_cast<const void*>(&ObjectBindings_CloneSingle)},
        {"KovraEngine.Object::Internal_CloneSingleWithParent",
         reinterpret_cast<const void*>(&ObjectBindings_CloneSingleWithParent)},
        {"KovraEngine.Object::Internal_InstantiateSingle_Injected",
         reinterpret_cast<const void*>(&ObjectBindings_InstantiateSingle)},
        {"KovraEngine.Object::Internal_InstantiateSingleWithParent_Injected",
         reinterpret_cast<const void*>(&ObjectBindings_InstantiateSingleWithParent)},
    };
    RegisterInternalCallEntries(kEntries);
}
