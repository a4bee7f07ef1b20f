// Native halves of KovraEngine.AsyncOperation: reads and settings of the native operation behind a
// handle (a handle without one raises ArgumentNullException for "_kovra_self"), and its release
// from the script object's finaliser.
#include <cstring>

#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/ScriptBindingChecks.h"
#include "Runtime/Resources/AsyncOperation.h"

namespace
{
AsyncOperation* AsyncOperationBindings_Self(ScriptingObjectPtr self)
{
    return static_cast<AsyncOperation*>(GetHandleNativePtrOrRaise(self));
}

bool AsyncOperation_Get_Custom_PropIsDone(ScriptingObjectPtr self)
{
    return AsyncOperationBindings_Self(self)->IsDone();
}
float AsyncOperation_Get_Custom_PropProgress(ScriptingObjectPtr self)
{
    return AsyncOperationBindings_Self(self)->GetProgress();
}
SInt32 AsyncOperation_Get_Custom_PropPriority(ScriptingObjectPtr self)
{
    return AsyncOperationBindings_Self(self)->GetPriority();
}
void AsyncOperation_Set_Custom_PropPriority(ScriptingObjectPtr self, SInt32 priority)
{
    AsyncOperationBindings_Self(self)->SetPriority(priority);
}
bool AsyncOperation_Get_Custom_PropAllowSceneActivation(ScriptingObjectPtr self)
{
    return AsyncOperationBindings_Self(self)->GetAllowSceneActivation();
}
void AsyncOperation_Set_Custom_PropAllowSceneActivation(ScriptingObjectPtr self, bool allow)
{
    AsyncOperationBindings_Self(self)->SetAllowSceneActivation(allow);
}
void AsyncOperation_CUSTOM_InternalDestroy(intptr_t nativePtr)
{
    AsyncOperationInternalDestroy(reinterpret_cast<AsyncOperation*>(nativePtr));
}
} // namespace

ScriptingObjectPtr NewAsyncOperationHandle(ScriptingClassPtr klass, AsyncOperation* operation)
{
    ScriptingObjectPtr handle = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (handle == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    std::memcpy(reinterpret_cast<char*>(handle) + kScriptingNativePtrOffset, &operation, sizeof(operation));
    operation->SetScriptingWrapper(handle);
    return handle;
}

void RegisterAsyncOperationBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.AsyncOperation::get_isDone", reinterpret_cast<const void*>(&AsyncOperation_Get_Custom_PropIsDone)},
        {"KovraEngine.AsyncOperation::get_progress",
         reinterpret_cast<const void*>(&AsyncOperation_Get_Custom_PropProgress)},
        {"KovraEngine.AsyncOperation::get_priority",
         reinterpret_cast<const void*>(&AsyncOperation_Get_Custom_PropPriority)},
        {"KovraEngine.AsyncOperation::set_priority",
         reinterpret_cast<const void*>(&AsyncOperation_Set_Custom_PropPriority)},
        {"KovraEngine.AsyncOperation::get_allowSceneActivation",
         reinterpret_cast<const void*>(&AsyncOperation_Get_Custom_PropAllowSceneActivation)},
        {"KovraEngine.AsyncOperation::set_allowSceneActivation",
         reinterpret_cast<const void*>(&AsyncOperation_Set_Custom_PropAllowSceneActivation)},
        {"KovraEngine.AsyncOperation::InternalDestroy",
         reinterpret_cast<const void*>(&AsyncOperation_CUSTOM_InternalDestroy)},
    };
    RegisterInternalCallEntries(entries);
}
