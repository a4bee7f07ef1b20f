// Native halves of KovraEngine.Component's and KovraEngine.Behaviour's internal calls.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/ScriptBindingChecks.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
Kovra::Component& ComponentBindings_Self(ScriptingObjectPtr self)
{
    return *GetEngineObjectOrRaise<Kovra::Component>(self);
}

ScriptingObjectPtr ComponentBindings_GetTransform(ScriptingObjectPtr self)
{
    GameObject* go = ComponentBindings_Self(self).GetGameObjectPtr();
    if (go == nullptr)
        RaiseNullReferenceExceptionEmpty();
    return GetOrCreateScriptingWrapper(go->GetTransformPtr());
}

ScriptingObjectPtr ComponentBindings_GetGameObject(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(ComponentBindings_Self(self).GetGameObjectPtr());
}

void ComponentBindings_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* resultEnd)
{
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(resultEnd) - 1;
    *slot = nullptr;
    GameObject* go = ComponentBindings_Self(self).GetGameObjectPtr();
    if (go == nullptr)
        RaiseNullReferenceExceptionEmpty(); // after writing null, as the caller reads the slot
    *slot = FindComponentFastPath(*go, type);
}

void ComponentBindings_GetComponentsForList(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr list)
{
    GameObject* go = ComponentBindings_Self(self).GetGameObjectPtr();
    if (go == nullptr)
        RaiseNullReferenceExceptionEmpty();
    ComponentSearch search;
    search.gameObject = go;
    search.type = type;
    search.resultList = list;
    search.includeInactive = true;
    FindComponentsOrRaise(search);
}

Behaviour& BehaviourBindings_Self(ScriptingObjectPtr self)
{
    return *GetEngineObjectOrRaise<Behaviour>(self);
}

bool BehaviourBindings_GetEnabled(ScriptingObjectPtr self)
{
    return BehaviourBindings_Self(self).GetEnabled();
}

void BehaviourBindings_SetEnabled(ScriptingObjectPtr self, bool enabled)
{
    BehaviourBindings_Self(self).SetEnabled(enabled);
}

bool BehaviourBindings_GetIsActiveAndEnabled(ScriptingObjectPtr self)
{
    Behaviour& behaviour = BehaviourBindings_Self(self);
    return behaviour.GetEnabled() && behaviour.IsActive();
}
} // namespace

void RegisterComponentBindings()
{
    static const InternalCallEntry kEntries[] = {
        {"KovraEngine.Component::get_transform", reinterpret_cast<const void*>(&ComponentBindings_GetTransform)},
        {"KovraEngine.Component::get_gameObject", reinterpret_cast<const void*>(&ComponentBindings_GetGameObject)},
        {"KovraEngine.Component::GetComponentFastPath",
         reinterpret_cast<const void*>(&ComponentBindings_GetComponentFastPath)},
        {"KovraEngine.Component::GetComponentsForListInternal",
         reinterpret_cast<const void*>(&ComponentBindings_GetComponentsForList)},
        {"KovraEngine.Behaviour::get_enabled", reinterpret_cast<const void*>(&BehaviourBindings_GetEnabled)},
        {"KovraEngine.Behaviour::set_enabled", reinterpret_cast<const void*>(&BehaviourBindings_SetEnabled)},
        {"KovraEngine.Behaviour::get_isActiveAndEnabled",
         reinterpret_cast<const void*>(&BehaviourBindings_GetIsActiveAndEnabled)},
    };
    RegisterInternalCallEntries(kEntries);
}
