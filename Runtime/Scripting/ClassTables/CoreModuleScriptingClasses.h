// CoreModuleScriptingClasses: the script classes and static script methods of
// "KovraEngine.CoreModule.dll" that native code recognises or calls (value types of script fields,
// classes of script objects the engine creates, the player-loop phase and step types, and the
// script-side entry points of native events), looked up once per script domain instead of where
// they are used. Readers reach the table only through GetCoreModuleScriptingClasses.
// A required entry that cannot be found was logged when the table was built and stays null; an
// optional one stays null silently. Nothing is ever called through a null method entry.
// Main thread: the table is built, rebuilt and released there, without a lock.
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

// The 345 entries, in the order of CoreModuleScriptingClasses.def (one member per line there).
struct CoreModuleScriptingClasses
{
#define KOVRA_CLASS_ENTRY(kind, nameSpace, className, member) ScriptingClassPtr member;
#define KOVRA_METHOD_ENTRY(kind, nameSpace, className, methodName, member) ScriptingMethodPtr member;
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.def"
#undef KOVRA_CLASS_ENTRY
#undef KOVRA_METHOD_ENTRY
};

// The current table, built (and its builder and releaser registered with the scripting manager's
// class-table lists) when there is none.
const CoreModuleScriptingClasses& GetCoreModuleScriptingClasses();
// Builds a fresh table and makes it current, freeing the previous one.
void BuildCoreModuleScriptingClasses();
// Frees the current table; the next get builds a new one. The clear callback.
void ReleaseCoreModuleScriptingClasses();

// Invokers: each calls one method entry with the arguments given. With an exception slot, a script
// exception raised by the method is stored there and not logged; without one it is logged. When
// the entry is null (its lookup failed) nothing is called and the result is false, null or nothing.
bool CallApplicationWantsToQuit(ScriptingExceptionPtr* outException = nullptr);
void CallApplicationQuit(ScriptingExceptionPtr* outException = nullptr);
void CallInvokeFocusChanged(bool hasFocus, ScriptingExceptionPtr* outException = nullptr);
ScriptingObjectPtr CallBuiltinRuntimeReflectionSystemNew(ScriptingExceptionPtr* outException = nullptr);
void CallSetScriptableRuntimeReflectionSystem(ScriptingObjectPtr system, ScriptingExceptionPtr* outException = nullptr);
ScriptingObjectPtr CallGetScriptableRuntimeReflectionSystemSettings(ScriptingExceptionPtr* outException = nullptr);
// Instance call on the wrapper; the script writes its answer through outResult.
void CallTickRealtimeProbes(ScriptingObjectPtr wrapper, bool* outResult, ScriptingExceptionPtr* outException = nullptr);
void CallIsLightmapBakeTypeSupportedByRef(SInt32 bakeType, bool* outResult,
                                          ScriptingExceptionPtr* outException = nullptr);
void CallDoSendMouseEvents(SInt32 skipRenderTextureCameras, ScriptingExceptionPtr* outException = nullptr);
void CallSetMouseMoved(ScriptingExceptionPtr* outException = nullptr);
void CallExecuteTasks(ScriptingExceptionPtr* outException = nullptr);
void CallInitializeSynchronizationContext(ScriptingExceptionPtr* outException = nullptr);
// Instance call on the script-side AsyncOperation object: its completion event.
void CallAsyncOperationInvokeCompletionEvent(ScriptingObjectPtr operation,
                                             ScriptingExceptionPtr* outException = nullptr);
// SceneManager's scene events. A scene travels as its handle wrapped in the one-field Scene value; the
// load mode as the LoadSceneMode enum.
void CallSceneLoaded(SInt32 sceneHandle, SInt32 loadMode, ScriptingExceptionPtr* outException = nullptr);
void CallSceneUnloaded(SInt32 sceneHandle, ScriptingExceptionPtr* outException = nullptr);
void CallActiveSceneChanged(SInt32 previousHandle, SInt32 newHandle, ScriptingExceptionPtr* outException = nullptr);
