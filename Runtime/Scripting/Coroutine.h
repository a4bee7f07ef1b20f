// Coroutines: a script enumerator that a script behaviour runs step by step. Each step calls the
// enumerator's MoveNext (through the script-side SetupCoroutine.InvokeMoveNext), and the value it
// yields decides when the next step runs: null or an unknown object the next frame, WaitForSeconds
// after that many seconds of frame time, WaitForFixedUpdate at the next fixed step, WaitForEndOfFrame
// at the end of the frame, another enumerator when it (run as a nested coroutine) finishes, a
// Coroutine object when that coroutine finishes, an AsyncOperation when it completes.
// Every continuation is a delayed call bound to the owner's instance ID, so a continuation of an
// owner that is gone only releases its reference. One native record per coroutine, kept in its
// owner's list in creation order and reference counted: the creator, each pending continuation and
// each wait hold one. A record that a script-side Coroutine object points at outlives its run until
// that object's finaliser releases it.
// Main thread only, except ReleaseCoroutineScriptReference, which may come from the finaliser thread.
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

class ScriptBehaviour;
class AsyncOperation;
struct Coroutine;

// --- starting --------------------------------------------------------------------------------------
// StartCoroutine(name, argument): the instance method of that name in the script class or its bases,
// called with the argument as ScriptBehaviour::CallMethodWithArgument converts it; a method returning an
// enumerator continues as a coroutine. The script-side Coroutine object, or null (logged) when the
// method is missing or the game object is inactive, or when the method returned no enumerator.
ScriptingObjectPtr StartCoroutineByName(ScriptBehaviour& behaviour, const char* methodName,
                                        ScriptingObjectPtr argument);
// StartCoroutine(enumerator): the script-side Coroutine object, or null (logged) when the game object
// is inactive or the enumerator cannot be run.
ScriptingObjectPtr StartCoroutineFromEnumerator(ScriptBehaviour& behaviour, ScriptingObjectPtr enumerator);
// A script method of the behaviour returned result: the coroutine when the method is a coroutine
// method (declared to return IEnumerator) and the coroutine is still suspended after its first step;
// null otherwise.
Coroutine* StartCoroutineFromMethodResult(ScriptBehaviour& behaviour, ScriptingMethodPtr method,
                                          ScriptingObjectPtr result);

// --- stopping --------------------------------------------------------------------------------------
// The first listed coroutine started from a method of that name (continuations of every such
// coroutine are cancelled). A name that matches nothing is ignored.
void StopCoroutineByName(ScriptBehaviour& behaviour, const char* methodName);
// The first listed coroutine running that enumerator; nothing for null.
void StopCoroutineByEnumerator(ScriptBehaviour& behaviour, ScriptingObjectPtr enumerator);
// The coroutine a script-side Coroutine object stands for; nothing for null.
void StopCoroutineByObject(ScriptBehaviour& behaviour, Coroutine* coroutine);
// Every coroutine of the behaviour. Deactivating or destroying the behaviour does this; disabling
// it does not.
void StopAllCoroutines(ScriptBehaviour& behaviour);

// --- the script-side object ------------------------------------------------------------------------
// A new KovraEngine.Coroutine object (no constructor) holding the record's address; null for null.
ScriptingObjectPtr WrapCoroutineInScriptObject(Coroutine* coroutine);
// The record a KovraEngine.Coroutine object holds; null for null.
Coroutine* GetCoroutineFromScriptObject(ScriptingObjectPtr coroutineObject);
// The finaliser of the script-side object. On the main thread the record is released at once (and
// freed when nothing else holds it); from another thread it is queued for the main thread, which
// frees queued records at its next coroutine step, start or stop, or in ReleasePendingCoroutines.
void ReleaseCoroutineScriptReference(Coroutine* coroutine);
void ReleasePendingCoroutines();

// --- inspection ----------------------------------------------------------------------------------------
size_t GetCoroutineCount(const ScriptBehaviour& behaviour); // in the behaviour's list
size_t GetLiveCoroutineRecordCount();                      // every record not yet freed
bool IsCoroutineDone(const Coroutine* coroutine);

// --- internal calls ------------------------------------------------------------------------------------
// The native halves of the script API's coroutine calls, by full name, for the engine's list of
// internal calls (registered through RegisterInternalCall, which sits above this library). The calls
// raise NullReferenceException for a receiver that is no live script behaviour.
struct CoroutineInternalCall
{
    const char* name;
    const void* function;
};
const CoroutineInternalCall* GetCoroutineInternalCalls(size_t* outCount);

// --- installation --------------------------------------------------------------------------------------
// Hands the script behaviour its coroutine start (a Start returning an enumerator) and stop (on
// deactivation). Idempotent.
void InstallScriptCoroutines();
void UninstallScriptCoroutines();
