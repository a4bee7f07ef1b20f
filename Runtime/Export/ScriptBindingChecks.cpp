// Receiver and argument checks of the native halves (see the header).
#include "Runtime/Export/ScriptBindingChecks.h"

Object* GetEngineObjectOrRaise(ScriptingObjectPtr self)
{
    // Destruction clears m_CachedPtr, so a destroyed object reads as unbound here.
    Object* object = GetCachedPtrFromScriptingWrapper(self);
    if (object == nullptr)
        RaiseNullReferenceExceptionEmpty();
    return object;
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
