// One registration function per bindings file of the core module; CoreModuleBindings.cpp calls
// them all. Each file keeps its calls in one table of (name, function) entries.
#pragma once
#include <cstddef>

#include "Runtime/Scripting/ScriptingTypes.h"

class AsyncOperation;

struct InternalCallEntry
{
    const char* name;
    const void* function;
};
void RegisterInternalCallEntries(const InternalCallEntry* entries, size_t count);
template <size_t N>
void RegisterInternalCallEntries(const InternalCallEntry (&entries)[N])
{
    RegisterInternalCallEntries(entries, N);
}

// A new script handle of the class for an engine operation: the handle takes over the caller's
// reference (its finaliser releases it) and the operation holds the handle until it completes.
// Null, with the reference released, when the handle cannot be made.
ScriptingObjectPtr NewAsyncOperationHandle(ScriptingClassPtr klass, AsyncOperation* operation);

void RegisterObjectBindings();
void RegisterGameObjectBindings();
void RegisterComponentBindings();
void RegisterScriptBehaviourBindings();
void RegisterTransformBindings();
void RegisterRectTransformBindings();
void RegisterDebugBindings();
void RegisterScriptConsoleBindings();
void RegisterTimeBindings();
void RegisterApplicationBindings();
void RegisterSceneBindings();
void RegisterInputBindings();
void RegisterScriptableObjectBindings();
void RegisterAsyncOperationBindings();
void RegisterPropertyNameBindings();
void RegisterResourcesBindings();
void RegisterInputDeviceBindings();
void RegisterQualitySettingsBindings();
void RegisterPlayerConnectionBindings();
