// Receiver and argument checks of the native halves (see the header).
#include "Runtime/Export/ScriptBindingChecks.h"

void RaiseForMissingEngineObject()
{
    RaiseNullReferenceExceptionEmpty();
}

Object* GetEngineObjectArgumentOrRaise(ScriptingObjectPtr argument, const char* parameterName)
{
    Object* object = GetCachedPtrFromScriptingWrapper(argument);
    if (object == nullptr)
        ScriptingRaiseException(CreateArgumentNullException(parameterName));
    return object;
}

void* GetHandleNativePtrOrRaise(ScriptingObjectPtr self)
{
    void* native = GetHandleNativePtr(self);
    if (native == nullptr)
        ScriptingRaiseException(CreateArgumentNullException("_kovra_self"));
    return native;
}
