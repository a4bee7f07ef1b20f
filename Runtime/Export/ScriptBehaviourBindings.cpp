// Native halves of KovraEngine.ScriptBehaviour's delayed-call and coroutine internal calls (the
// coroutine calls themselves are the scripting module's) and of Coroutine's release.
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/ScriptBindingChecks.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"

namespace
{
void ScriptBehaviourBindings_InvokeDelayed(ScriptingObjectPtr self, ScriptingStringPtr methodName, float delaySeconds,
                                           float repeatRateSeconds)
{
    Object* behaviour = GetEngineObjectOrRaise(self);
    ScheduleInvoke(*behaviour, ScriptingStringToCoreString(methodName).c_str(), delaySeconds, repeatRateSeconds);
}

void ScriptBehaviourBindings_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    CancelInvoke(*GetEngineObjectOrRaise(self), ScriptingStringToCoreString(methodName).c_str());
}

void ScriptBehaviourBindings_CancelInvokeAll(ScriptingObjectPtr self)
{
    CancelAllInvokes(*GetEngineObjectOrRaise(self));
}

bool ScriptBehaviourBindings_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    return IsInvoking(*GetEngineObjectOrRaise(self), ScriptingStringToCoreString(methodName).c_str());
}

bool ScriptBehaviourBindings_IsInvokingAll(ScriptingObjectPtr self)
{
    return IsInvokingAny(*GetEngineObjectOrRaise(self));
}

bool ScriptBehaviourBindings_IsObjectScriptBehaviour(ScriptingObjectPtr object)
{
    return IsObjectScriptBehaviour(GetEngineObjectOrRaise(object));
}
} // namespace

void RegisterScriptBehaviourBindings()
{
    static const InternalCallEntry kEntries[] = {
        {"KovraEngine.ScriptBehaviour::InvokeDelayed", reinterpret_cast<const void*>(&ScriptBehaviourBindings_InvokeDelayed)},
        {"KovraEngine.ScriptBehaviour::CancelInvoke", reinterpret_cast<const void*>(&ScriptBehaviourBindings_CancelInvoke)},
        {"KovraEngine.ScriptBehaviour::Internal_CancelInvokeAll",
         reinterpret_cast<const void*>(&ScriptBehaviourBindings_CancelInvokeAll)},
        {"KovraEngine.ScriptBehaviour::IsInvoking", reinterpret_cast<const void*>(&ScriptBehaviourBindings_IsInvoking)},
        {"KovraEngine.ScriptBehaviour::Internal_IsInvokingAll",
         reinterpret_cast<const void*>(&ScriptBehaviourBindings_IsInvokingAll)},
        {"KovraEngine.ScriptBehaviour::IsObjectScriptBehaviour",
         reinterpret_cast<const void*>(&ScriptBehaviourBindings_IsObjectScriptBehaviour)},
    };
    RegisterInternalCallEntries(kEntries);
    size_t coroutineCallCount = 0;
    const CoroutineInternalCall* coroutineCalls = GetCoroutineInternalCalls(&coroutineCallCount);
    for (size_t i = 0; i < coroutineCallCount; ++i)
        RegisterInternalCall(coroutineCalls[i].name, coroutineCalls[i].function);
}
