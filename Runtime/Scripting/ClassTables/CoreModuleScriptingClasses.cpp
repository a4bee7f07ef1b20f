// The core-module table's entries, its get, build and release, and its invokers.
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"

#include "Runtime/Scripting/Internal/ScriptingClassTable.h"
#include "Runtime/Scripting/Internal/ScriptingTableInvoker.h"

namespace
{
#include "Runtime/Scripting/Internal/ScriptingClassTableEntries.inl"
constexpr ScriptingClassTableEntry kCoreModuleEntries[] = {
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.def"
};
#include "Runtime/Scripting/Internal/ScriptingClassTableEntriesEnd.inl"

constexpr ScriptingClassTableInfo kCoreModuleTable = {"KovraEngine.CoreModule.dll", kCoreModuleEntries,
                                                       sizeof(kCoreModuleEntries) / sizeof(kCoreModuleEntries[0])};
static_assert(sizeof(CoreModuleScriptingClasses) == sizeof(kCoreModuleEntries) / sizeof(kCoreModuleEntries[0]) *
                                                        sizeof(void*));
static_assert(sizeof(kCoreModuleEntries) / sizeof(kCoreModuleEntries[0]) == 345);

void* s_coreModuleScriptingClasses = nullptr;

const CoreModuleScriptingClasses& CoreModuleTable()
{
    // The rebuild-list entry only builds a missing table: the wake-up reads this one (to install the
    // synchronization context) before the scripting manager's set-up runs the list.
    return *static_cast<const CoreModuleScriptingClasses*>(
        GetScriptingClassTable(kCoreModuleTable, &s_coreModuleScriptingClasses, [] { CoreModuleTable(); },
                               &ReleaseCoreModuleScriptingClasses));
}

} // namespace

const CoreModuleScriptingClasses& GetCoreModuleScriptingClasses()
{
    return CoreModuleTable();
}

void BuildCoreModuleScriptingClasses()
{
    BuildScriptingClassTable(kCoreModuleTable, &s_coreModuleScriptingClasses);
}

void ReleaseCoreModuleScriptingClasses()
{
    ReleaseScriptingClassTable(&s_coreModuleScriptingClasses);
}

bool CallApplicationWantsToQuit(ScriptingExceptionPtr* outException)
{
    return CallScriptingTableStatic<bool>(CoreModuleTable().application_Internal_ApplicationWantsToQuit, outException);
}

void CallApplicationQuit(ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(CoreModuleTable().application_Internal_ApplicationQuit, outException);
}

void CallInvokeFocusChanged(bool hasFocus, ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(CoreModuleTable().application_InvokeFocusChanged, outException, hasFocus);
}

ScriptingObjectPtr CallBuiltinRuntimeReflectionSystemNew(ScriptingExceptionPtr* outException)
{
    return CallScriptingTableStatic<ScriptingObjectPtr>(
        CoreModuleTable().builtinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New, outException);
}

void CallSetScriptableRuntimeReflectionSystem(ScriptingObjectPtr system, ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(
        CoreModuleTable()
            .scriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system,
        outException, system);
}

ScriptingObjectPtr CallGetScriptableRuntimeReflectionSystemSettings(ScriptingExceptionPtr* outException)
{
    return CallScriptingTableStatic<ScriptingObjectPtr>(
        CoreModuleTable()
            .scriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance,
        outException);
}

void CallTickRealtimeProbes(ScriptingObjectPtr wrapper, bool* outResult, ScriptingExceptionPtr* outException)
{
    CallScriptingTableMethod<void>(
        wrapper,
        CoreModuleTable()
            .scriptableRuntimeReflectionSystemWrapper_Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes,
        outException, ScriptingTableIntPtrArgument{outResult});
}

void CallIsLightmapBakeTypeSupportedByRef(SInt32 bakeType, bool* outResult, ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(CoreModuleTable().supportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef,
                                   outException, ScriptingTableEnumArgument{bakeType},
                                   ScriptingTableIntPtrArgument{outResult});
}

void CallDoSendMouseEvents(SInt32 skipRenderTextureCameras, ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(CoreModuleTable().sendMouseEvents_DoSendMouseEvents, outException,
                                   skipRenderTextureCameras);
}

void CallSetMouseMoved(ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(CoreModuleTable().sendMouseEvents_SetMouseMoved, outException);
}

void CallExecuteTasks(ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(CoreModuleTable().kovraSynchronizationContext_ExecuteTasks, outException);
}

void CallInitializeSynchronizationContext(ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(CoreModuleTable().kovraSynchronizationContext_InitializeSynchronizationContext,
                                   outException);
}

void CallAsyncOperationInvokeCompletionEvent(ScriptingObjectPtr operation, ScriptingExceptionPtr* outException)
{
    if (operation == nullptr)
    {
        if (outException != nullptr)
            *outException = nullptr;
        return;
    }
    CallScriptingTableMethod<void>(operation, CoreModuleTable().asyncOperation_InvokeCompletionEvent, outException);
}

// The script's Scene is a value type whose one field is the handle, so the handle's own storage is
// the value passed by address.
void CallSceneLoaded(SInt32 sceneHandle, SInt32 loadMode, ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(CoreModuleTable().sceneManager_Internal_SceneLoaded, outException,
                                   ScriptingTableStructArgument{&sceneHandle}, ScriptingTableEnumArgument{loadMode});
}

void CallSceneUnloaded(SInt32 sceneHandle, ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(CoreModuleTable().sceneManager_Internal_SceneUnloaded, outException,
                                   ScriptingTableStructArgument{&sceneHandle});
}

void CallActiveSceneChanged(SInt32 previousHandle, SInt32 newHandle, ScriptingExceptionPtr* outException)
{
    CallScriptingTableStatic<void>(CoreModuleTable().sceneManager_Internal_ActiveSceneChanged, outException,
                                   ScriptingTableStructArgument{&previousHandle},
                                   ScriptingTableStructArgument{&newHandle});
}
