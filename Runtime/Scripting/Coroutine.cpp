// Coroutines (see the header): the record, its reference counting, the yield classification,
// start and stop.
#include "Runtime/Scripting/Coroutine.h"

#include <atomic>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Resources/AsyncOperation.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

struct Coroutine
{
    Coroutine* prev = nullptr; // the owner's list, in creation order
    Coroutine* next = nullptr;
    SInt32 listOwnerID = 0; // the instance ID whose list holds the record; 0 in none
    ManagedObjectHandle enumerator;
    ScriptingMethodPtr method = nullptr; // null when started from an enumerator
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    ScriptBehaviour* owner = nullptr; // null once stopped
    SInt32 refCount = 0;
    SInt32 referencedByScript = 0;
    UInt8 done = 0;
    UInt8 nested = 0;
    Coroutine* continueWhenFinished = nullptr; // the waiter
    Coroutine* waitingFor = nullptr;
    AsyncOperation* asyncOperation = nullptr; // one reference held
};

namespace
{
// Run masks of the continuations.
constexpr int kCoroutineNextFrameMask = kRunDynamicFrameRate | kWaitForNextFrame;
constexpr int kCoroutineFixedUpdateMask = kRunFixedFrameRate;
constexpr int kCoroutineEndOfFrameMask = kEndOfFrame;
// Script objects keep their fields after the 16-byte header; the engine's classes that native code
// reads here (WaitForSeconds, Coroutine, AsyncOperation) keep theirs first.
constexpr size_t kCoroutineFirstFieldOffset = 16;

struct CoroutineList
{
    Coroutine* head = nullptr;
    Coroutine* tail = nullptr;
};

core::hash_map<SInt32, CoroutineList>& Coroutine_Lists()
{
    static core::hash_map<SInt32, CoroutineList> s_lists;
    return s_lists;
}

size_t s_coroutineLiveRecords = 0;

// Records whose script object was finalised off the main thread, released by the main thread.
Mutex s_coroutinePendingMutex;
dynamic_array<Coroutine*> s_coroutinePending(kMemScriptManager);
std::atomic<bool> s_coroutineHasPending{false};

template <class T>
T& Coroutine_FirstField(ScriptingObjectPtr object)
{
    return *reinterpret_cast<T*>(static_cast<char*>(static_cast<void*>(object)) + kCoroutineFirstFieldOffset);
}

SInt32 Coroutine_OwnerID(const Coroutine* record)
{
    return record->owner != nullptr ? record->owner->GetInstanceID() : 0;
}

ScriptingObjectPtr Coroutine_Enumerator(const Coroutine* record)
{
    return GetManagedObjectHandleTarget(record->enumerator);
}

const char* Coroutine_BehaviourName(ScriptBehaviour& behaviour)
{
    const char* name = behaviour.GetName();
    return name != nullptr ? name : "";
}

void Coroutine_Append(Coroutine* record, ScriptBehaviour& owner)
{
    const SInt32 id = owner.GetInstanceID();
    CoroutineList& list = Coroutine_Lists().insert(id, CoroutineList()).first->second;
    record->prev = list.tail;
    record->next = nullptr;
    if (list.tail != nullptr)
        list.tail->next = record;
    else
        list.head = record;
    list.tail = record;
    record->listOwnerID = id;
}

void Coroutine_Unlink(Coroutine* record)
{
    if (record->listOwnerID == 0)
        return;
    auto& lists = Coroutine_Lists();
    auto it = lists.find(record->listOwnerID);
    if (it != lists.end())
    {
        CoroutineList& list = it->second;
        (record->prev != nullptr ? record->prev->next : list.head) = record->next;
        (record->next != nullptr ? record->next->prev : list.tail) = record->prev;
        if (list.head == nullptr)
            lists.erase(it);
    }
    record->prev = record->next = nullptr;
    record->listOwnerID = 0;
}

Coroutine* Coroutine_ListHead(SInt32 ownerID)
{
    auto& lists = Coroutine_Lists();
    auto it = lists.find(ownerID);
    return it != lists.end() ? it->second.head : nullptr;
}

void Coroutine_Free(Coroutine* record)
{
    delete record;
    --s_coroutineLiveRecords;
}

int Coroutine_Release(Coroutine* record);
int Coroutine_Run(Coroutine* record, bool* outException);
bool Coroutine_Create(ScriptBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method,
                      Coroutine** outRecord);

int Coroutine_ContinueCallback(Object* object, void* userData)
{
    ReleasePendingCoroutines();
    Coroutine* record = static_cast<Coroutine*>(userData);
    if (record->owner == nullptr || static_cast<Object*>(record->owner) != object)
    {
        LogMessageFormat(kLogModeError, __FILE__, __LINE__, object != nullptr ? object->GetInstanceID() : 0,
                         "Coroutine continue failure");
        return 1;
    }
    return Coroutine_Run(record, nullptr);
}

void Coroutine_CleanupCallback(void* userData)
{
    Coroutine_Release(static_cast<Coroutine*>(userData));
}

void Coroutine_AsyncCompleted(Object* context, void* userData)
{
    // The release callback drops the wait's reference whatever the continuation answers: when the
    // step released the record, the record cleared this registration first.
    Coroutine_ContinueCallback(context, userData);
}

void Coroutine_Schedule(Coroutine* record, int mode, float delaySeconds)
{
    GetDelayedCallManager().Schedule(&Coroutine_ContinueCallback, Coroutine_OwnerID(record), record,
                                     &Coroutine_CleanupCallback, mode, delaySeconds, 0.0f);
}

bool Coroutine_MatchMethodName(void* callUserData, void* matchValue)
{
    const Coroutine* record = static_cast<const Coroutine*>(callUserData);
    if (record->method == nullptr)
        return false;
    const char* name = ScriptingMethodGetName(record->method);
    return name != nullptr && __builtin_strcmp(name, static_cast<const char*>(matchValue)) == 0;
}

bool Coroutine_MatchEnumerator(void* callUserData, void* matchValue)
{
    const Coroutine* record = static_cast<const Coroutine*>(callUserData);
    if (Coroutine_Enumerator(record) == matchValue)
        return true;
    return record->nested && record->continueWhenFinished != nullptr &&
           Coroutine_Enumerator(record->continueWhenFinished) == matchValue;
}

bool Coroutine_MatchRecord(void* callUserData, void* matchValue)
{
    const Coroutine* record = static_cast<const Coroutine*>(callUserData);
    return record == matchValue || (record->nested && record->continueWhenFinished == matchValue);
}

void Coroutine_DropOperation(Coroutine* record)
{
    AsyncOperation* operation = record->asyncOperation;
    if (operation == nullptr)
        return;
    record->asyncOperation = nullptr;
    operation->SetCompletionCallback(nullptr, nullptr, nullptr, nullptr);
    operation->Release();
}

// Answers 1 while the record is kept (still referenced, or by a script object), 0 once freed.
int Coroutine_Release(Coroutine* record)
{
    if (--record->refCount > 0)
        return 1;
    record->done = 1;
    // Both sides of a wait are cleared before either is released, so that no record is left pointing
    // at one that is gone.
    if (Coroutine* waiter = record->continueWhenFinished)
    {
        record->continueWhenFinished = nullptr;
        if (waiter->waitingFor == record)
            waiter->waitingFor = nullptr;
        Coroutine_Release(waiter);
    }
    if (Coroutine* awaited = record->waitingFor)
    {
        record->waitingFor = nullptr;
        if (awaited->continueWhenFinished == record)
            awaited->continueWhenFinished = nullptr;
    }
    Coroutine_Unlink(record);
    Coroutine_DropOperation(record);
    ManagedObjectHandle::Release(record->enumerator);
    if (record->referencedByScript)
        return 1;
    Coroutine_Free(record);
    return 0;
}

void Coroutine_Stop(Coroutine* record)
{
    Coroutine_Unlink(record);
    record->owner = nullptr;
    if (Coroutine* awaited = record->waitingFor)
    {
        awaited->continueWhenFinished = nullptr;
        record->waitingFor = nullptr;
        if (awaited->nested && record->nested && awaited->owner != nullptr)
            GetDelayedCallManager().CancelCalls(awaited->owner->GetInstanceID(), &Coroutine_ContinueCallback,
                                                &Coroutine_MatchRecord, awaited);
        Coroutine_Release(record);
    }
    else if (record->asyncOperation != nullptr)
    {
        Coroutine_Release(record);
    }
}

// A yield that could never be resumed, or would run the same enumerator inside itself without end:
// the enumerator of the record or of a coroutine waiting on it (they are on the stack), or a
// coroutine that is the record or waits, directly or not, for it.
bool Coroutine_YieldsEnumeratorOfItself(const Coroutine* record, ScriptingObjectPtr enumerator)
{
    for (const Coroutine* r = record; r != nullptr; r = r->continueWhenFinished)
        if (Coroutine_Enumerator(r) == enumerator)
            return true;
    return false;
}

bool Coroutine_YieldsCoroutineOfItself(const Coroutine* record, const Coroutine* awaited)
{
    for (const Coroutine* r = awaited; r != nullptr; r = r->waitingFor)
        if (r == record)
            return true;
    return false;
}

void Coroutine_LogYieldOfItself(const Coroutine* record)
{
    LogMessageFormat(kLogModeError, __FILE__, __LINE__, Coroutine_OwnerID(record),
                     "A coroutine can not wait for itself: it is not resumed.");
}

void Coroutine_ProcessYield(Coroutine* record, ScriptingObjectPtr yielded)
{
    const CoreModuleScriptingClasses& core = GetCoreModuleScriptingClasses();
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    ScriptingClassPtr klass = ScriptingObjectGetClass(yielded);
    auto is = [klass](ScriptingClassPtr base) { return base != nullptr && ScriptingClassIsSubclassOf(klass, base); };

    if (is(core.waitForSeconds))
    {
        ++record->refCount;
        const float seconds = Coroutine_FirstField<float>(yielded);
        if (seconds != seconds)
            LogMessageFormat(kLogModeError, __FILE__, __LINE__, Coroutine_OwnerID(record),
                             "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.");
        Coroutine_Schedule(record, kCoroutineNextFrameMask, seconds);
        return;
    }
    if (is(core.waitForFixedUpdate))
    {
        ++record->refCount;
        Coroutine_Schedule(record, kCoroutineFixedUpdateMask, 0.0f);
        return;
    }
    if (is(core.waitForEndOfFrame))
    {
        ++record->refCount;
        Coroutine_Schedule(record, kCoroutineEndOfFrameMask, -1.0f);
        return;
    }
    if (manager != nullptr && is(manager->GetCommonClasses().iEnumerator))
    {
        if (Coroutine_YieldsEnumeratorOfItself(record, yielded))
        {
            Coroutine_LogYieldOfItself(record);
            return;
        }
        ++record->refCount;
        Coroutine* nestedRecord = nullptr;
        // The nested coroutine's first step may stop this one (owner cleared) or free nothing of it:
        // the increment above keeps it.
        if (record->owner == nullptr ||
            !Coroutine_Create(*record->owner, yielded, nullptr, &nestedRecord))
        {
            Coroutine_Release(record); // not resumed; the increment is not left behind
            return;
        }
        if (nestedRecord == nullptr)
        {
            if (record->owner != nullptr)
                Coroutine_Schedule(record, kCoroutineNextFrameMask, 0.0f);
            else
                Coroutine_Release(record);
            return;
        }
        nestedRecord->nested = 1;
        record->nested = 1;
        nestedRecord->continueWhenFinished = record;
        record->waitingFor = nestedRecord;
        return;
    }
    if (is(core.coroutine))
    {
        Coroutine* awaited = Coroutine_FirstField<Coroutine*>(yielded);
        if (awaited != nullptr)
        {
            if (awaited->done)
            {
                // Resumed within this step; no reference was taken for it.
                Coroutine_ContinueCallback(record->owner, record);
                return;
            }
            if (Coroutine_YieldsCoroutineOfItself(record, awaited))
            {
                Coroutine_LogYieldOfItself(record);
                return;
            }
            if (awaited->continueWhenFinished != nullptr)
            {
                LogMessageFormat(kLogModeLog, __FILE__, __LINE__, Coroutine_OwnerID(record),
                                 "Another coroutine is already waiting for this coroutine!\nCurrently only one "
                                 "coroutine can wait for another coroutine!");
                return;
            }
            ++record->refCount;
            awaited->continueWhenFinished = record;
            record->waitingFor = awaited;
            return;
        }
    }
    if (is(core.asyncOperation))
    {
        if (AsyncOperation* operation = Coroutine_FirstField<AsyncOperation*>(yielded))
        {
            ++record->refCount;
            if (operation->IsDone())
            {
                Coroutine_Schedule(record, kCoroutineNextFrameMask, 0.0f);
                return;
            }
            if (operation->HasCompletionCallback())
            {
                LogMessageFormat(kLogModeError, __FILE__, __LINE__, Coroutine_OwnerID(record),
                                 "This asynchronous operation is already being yielded from another coroutine. An "
                                 "asynchronous operation can only be yielded once.");
                Coroutine_Schedule(record, kCoroutineNextFrameMask, 0.0f);
                return;
            }
            operation->SetCompletionCallback(&Coroutine_AsyncCompleted, record->owner, record,
                                             &Coroutine_CleanupCallback);
            operation->Retain();
            if (record->asyncOperation != nullptr)
                record->asyncOperation->Release();
            record->asyncOperation = operation;
            return;
        }
    }
    ++record->refCount;
    Coroutine_Schedule(record, kCoroutineNextFrameMask, 0.0f);
}

void Coroutine_ProcessCurrent(Coroutine* record)
{
    ManagedInvocation invocation(Coroutine_Enumerator(record), record->current);
    invocation.m_ContextInstanceID = Coroutine_OwnerID(record);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr yielded = invocation.Invoke(&exception);
    // The getter may have stopped the coroutine: nothing is scheduled for an owner it no longer has.
    if (exception != nullptr || record->owner == nullptr)
        return;
    if (yielded == nullptr)
    {
        ++record->refCount;
        Coroutine_Schedule(record, kCoroutineNextFrameMask, 0.0f);
        return;
    }
    Coroutine_ProcessYield(record, yielded);
}

bool Coroutine_MoveNext(Coroutine* record, ScriptingExceptionPtr* outException)
{
    ScriptingObjectPtr enumerator = Coroutine_Enumerator(record);
    const SInt32 context = Coroutine_OwnerID(record);
    if (ScriptingMethodPtr invokeMoveNext = GetCoreModuleScriptingClasses().setupCoroutine_InvokeMoveNext)
    {
        bool result = false;
        ManagedInvocation invocation(invokeMoveNext);
        invocation.m_ContextInstanceID = context;
        invocation.AddObject(enumerator);
        invocation.AddIntPtr(&result);
        invocation.Invoke(outException);
        return *outException == nullptr && result;
    }
    // Without the script-side entry (its absence was logged with the class table) the override
    // itself is called.
    ManagedInvocation invocation(enumerator, record->moveNext);
    invocation.m_ContextInstanceID = context;
    return invocation.InvokeBool(outException);
}

// Answers whether the caller's reference (a continuation's) is still held.
int Coroutine_Run(Coroutine* record, bool* outException)
{
    ++record->refCount;
    ScriptingExceptionPtr exception = nullptr;
    const bool more = Coroutine_MoveNext(record, &exception);
    const SInt32 count = record->refCount;
    Coroutine_Release(record);
    if (count == 1)
        return 0; // stopped during the step
    if (exception != nullptr)
    {
        if (outException != nullptr)
            *outException = true;
        return 1;
    }
    if (more)
    {
        if (record->owner != nullptr)
            Coroutine_ProcessCurrent(record);
        return 1;
    }
    ++record->refCount;
    if (Coroutine* waiter = record->continueWhenFinished)
    {
        waiter->waitingFor = nullptr;
        record->continueWhenFinished = nullptr;
        if (waiter->owner != nullptr)
        {
            record->done = 1;
            Coroutine_Run(waiter, nullptr);
        }
        Coroutine_Release(waiter);
    }
    const SInt32 finalCount = record->refCount;
    Coroutine_Release(record);
    return finalCount != 1 ? 1 : 0;
}

void Coroutine_LogCouldNotStart(ScriptBehaviour& behaviour, ScriptingMethodPtr method, int mode)
{
    if (method != nullptr)
        LogMessageFormat(mode, __FILE__, __LINE__, behaviour.GetInstanceID(), "Coroutine '%s' couldn't be started!",
                         ScriptingMethodGetName(method));
    else
        LogMessageFormat(mode, __FILE__, __LINE__, behaviour.GetInstanceID(), "Coroutine couldn't be started!");
}

bool Coroutine_Create(ScriptBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method,
                      Coroutine** outRecord)
{
    *outRecord = nullptr;
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    if (manager != nullptr && enumerator != nullptr)
    {
        const CommonScriptingClasses& common = manager->GetCommonClasses();
        if (common.iEnumerator_MoveNext != nullptr && common.iEnumerator_Current != nullptr)
        {
            moveNext = ScriptingObjectGetVirtualMethod(enumerator, common.iEnumerator_MoveNext);
            current = ScriptingObjectGetVirtualMethod(enumerator, common.iEnumerator_Current);
        }
    }
    if (moveNext == nullptr || current == nullptr)
    {
        Coroutine_LogCouldNotStart(behaviour, method, kLogModeLog);
        return false;
    }
    GameObject* go = behaviour.GetGameObjectPtr();
    if (go != nullptr && go->IsDeactivating())
    {
        if (method != nullptr)
            LogMessageFormat(kLogModeError, __FILE__, __LINE__, behaviour.GetInstanceID(),
                             "Coroutine '%s' couldn't be started because the game object '%s' is being deactivated!",
                             ScriptingMethodGetName(method), Coroutine_BehaviourName(behaviour));
        else
            LogMessageFormat(kLogModeError, __FILE__, __LINE__, behaviour.GetInstanceID(),
                             "Coroutine couldn't be started because the game object '%s' is being deactivated!",
                             Coroutine_BehaviourName(behaviour));
        return false;
    }
    Coroutine* record = new Coroutine;
    ++s_coroutineLiveRecords;
    ManagedObjectHandle::AcquireStrong(record->enumerator, enumerator);
    record->method = method;
    record->moveNext = moveNext;
    record->current = current;
    record->owner = &behaviour;
    record->refCount = 1;
    Coroutine_Append(record, behaviour);

    bool exception = false;
    Coroutine_Run(record, &exception);
    const SInt32 count = record->refCount;
    Coroutine_Release(record);
    if (count > 1)
    {
        *outRecord = record;
        return true;
    }
    return !exception;
}

void Coroutine_StartFromHook(ScriptBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodPtr method)
{
    StartCoroutineFromMethodResult(behaviour, method, enumerator);
}

void Coroutine_StopAllFromHook(ScriptBehaviour& behaviour)
{
    StopAllCoroutines(behaviour);
}

const ScriptBehaviourCoroutineHooks kCoroutineBehaviourHooks = {&Coroutine_StartFromHook, &Coroutine_StopAllFromHook};

// --- internal calls ------------------------------------------------------------------------------------
ScriptBehaviour& Coroutine_BehaviourOf(ScriptingObjectPtr self)
{
    Object* object = self != nullptr ? GetCachedPtrFromScriptingWrapper(self) : nullptr;
    if (object == nullptr || !IsObjectScriptBehaviour(object))
        RaiseNullReferenceExceptionEmpty();
    return *static_cast<ScriptBehaviour*>(object);
}

ScriptingObjectPtr Coroutine_ICallStartManaged(ScriptingObjectPtr self, ScriptingStringPtr name,
                                               ScriptingObjectPtr argument)
{
    ScriptBehaviour& behaviour = Coroutine_BehaviourOf(self);
    const core::string methodName = ScriptingStringToCoreString(name);
    return StartCoroutineByName(behaviour, methodName.c_str(), argument);
}

ScriptingObjectPtr Coroutine_ICallStartManaged2(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    ScriptBehaviour& behaviour = Coroutine_BehaviourOf(self);
    if (enumerator == nullptr)
        RaiseArgumentException("routine is null");
    return StartCoroutineFromEnumerator(behaviour, enumerator);
}

void Coroutine_ICallStopByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ScriptBehaviour& behaviour = Coroutine_BehaviourOf(self);
    const core::string methodName = ScriptingStringToCoreString(name);
    StopCoroutineByName(behaviour, methodName.c_str());
}

void Coroutine_ICallStopFromEnumerator(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    StopCoroutineByEnumerator(Coroutine_BehaviourOf(self), enumerator);
}

void Coroutine_ICallStopManaged(ScriptingObjectPtr self, ScriptingObjectPtr coroutineObject)
{
    StopCoroutineByObject(Coroutine_BehaviourOf(self), GetCoroutineFromScriptObject(coroutineObject));
}

void Coroutine_ICallStopAll(ScriptingObjectPtr self)
{
    StopAllCoroutines(Coroutine_BehaviourOf(self));
}

void Coroutine_ICallRelease(Coroutine* coroutine)
{
    ReleaseCoroutineScriptReference(coroutine);
}

const CoroutineInternalCall kCoroutineInternalCalls[] = {
    {"KovraEngine.ScriptBehaviour::StartCoroutineManaged", reinterpret_cast<const void*>(&Coroutine_ICallStartManaged)},
    {"KovraEngine.ScriptBehaviour::StartCoroutineManaged2", reinterpret_cast<const void*>(&Coroutine_ICallStartManaged2)},
    {"KovraEngine.ScriptBehaviour::StopCoroutine", reinterpret_cast<const void*>(&Coroutine_ICallStopByName)},
    {"KovraEngine.ScriptBehaviour::StopCoroutineFromEnumeratorManaged",
     reinterpret_cast<const void*>(&Coroutine_ICallStopFromEnumerator)},
    {"KovraEngine.ScriptBehaviour::StopCoroutineManaged", reinterpret_cast<const void*>(&Coroutine_ICallStopManaged)},
    {"KovraEngine.ScriptBehaviour::StopAllCoroutines", reinterpret_cast<const void*>(&Coroutine_ICallStopAll)},
    {"KovraEngine.Coroutine::ReleaseCoroutine", reinterpret_cast<const void*>(&Coroutine_ICallRelease)},
};

void Coroutine_ReleaseScriptReferenceOnMainThread(Coroutine* record)
{
    if (!record->referencedByScript)
        return;
    if (record->refCount != 0)
    {
        record->referencedByScript = 0; // the last release frees it
        return;
    }
    if (record->listOwnerID != 0)
    {
        // Never free a record still linked: its neighbours would keep pointing at it.
        LogMessageFormat(kLogModeError, __FILE__, __LINE__, 0, "coroutine->IsInList()");
        Coroutine_Unlink(record);
    }
    Coroutine_Free(record);
}
} // namespace

// --- starting ------------------------------------------------------------------------------------------
ScriptingObjectPtr StartCoroutineByName(ScriptBehaviour& behaviour, const char* methodName,
                                        ScriptingObjectPtr argument)
{
    ReleasePendingCoroutines();
    if (!behaviour.IsActive())
    {
        LogMessageFormat(kLogModeError, __FILE__, __LINE__, behaviour.GetInstanceID(),
                         "Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                         methodName, Coroutine_BehaviourName(behaviour));
        return nullptr;
    }
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingMethodPtr method =
        instance != nullptr ? FindScriptMethodCached(ScriptingObjectGetClass(instance), methodName) : nullptr;
    if (method == nullptr)
    {
        LogMessageFormat(kLogModeError, __FILE__, __LINE__, behaviour.GetInstanceID(),
                         "Coroutine '%s' couldn't be started!", methodName);
        return nullptr;
    }
    return WrapCoroutineInScriptObject(behaviour.CallMethodWithArgument(method, argument));
}

ScriptingObjectPtr StartCoroutineFromEnumerator(ScriptBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    ReleasePendingCoroutines();
    if (!behaviour.IsActive())
    {
        LogMessageFormat(kLogModeError, __FILE__, __LINE__, behaviour.GetInstanceID(),
                         "Coroutine couldn't be started because the the game object '%s' is inactive!",
                         Coroutine_BehaviourName(behaviour));
        return nullptr;
    }
    Coroutine* record = nullptr;
    Coroutine_Create(behaviour, enumerator, nullptr, &record);
    return WrapCoroutineInScriptObject(record);
}

Coroutine* StartCoroutineFromMethodResult(ScriptBehaviour& behaviour, ScriptingMethodPtr method,
                                          ScriptingObjectPtr result)
{
    if (result == nullptr || !IsCoroutineMethod(method))
        return nullptr;
    Coroutine* record = nullptr;
    Coroutine_Create(behaviour, result, method, &record);
    return record;
}

// --- stopping ------------------------------------------------------------------------------------------
void StopCoroutineByName(ScriptBehaviour& behaviour, const char* methodName)
{
    ReleasePendingCoroutines();
    const SInt32 id = behaviour.GetInstanceID();
    GetDelayedCallManager().CancelCalls(id, &Coroutine_ContinueCallback, &Coroutine_MatchMethodName,
                                        const_cast<char*>(methodName));
    for (Coroutine* r = Coroutine_ListHead(id); r != nullptr; r = r->next)
        if (Coroutine_MatchMethodName(r, const_cast<char*>(methodName)))
        {
            Coroutine_Stop(r);
            return;
        }
}

void StopCoroutineByEnumerator(ScriptBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    ReleasePendingCoroutines();
    const SInt32 id = behaviour.GetInstanceID();
    GetDelayedCallManager().CancelCalls(id, &Coroutine_ContinueCallback, &Coroutine_MatchEnumerator, enumerator);
    for (Coroutine* r = Coroutine_ListHead(id); r != nullptr; r = r->next)
        if (Coroutine_Enumerator(r) == enumerator)
        {
            Coroutine_Stop(r);
            return;
        }
}

void StopCoroutineByObject(ScriptBehaviour& behaviour, Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    ReleasePendingCoroutines();
    // The script object's reference keeps the record through the cancellation.
    GetDelayedCallManager().CancelCalls(behaviour.GetInstanceID(), &Coroutine_ContinueCallback,
                                        &Coroutine_MatchRecord, coroutine);
    Coroutine_Stop(coroutine);
}

void StopAllCoroutines(ScriptBehaviour& behaviour)
{
    const SInt32 id = behaviour.GetInstanceID();
    if (Coroutine_ListHead(id) == nullptr)
        return;
    GetDelayedCallManager().CancelCalls(id, &Coroutine_ContinueCallback, nullptr, nullptr);
    while (Coroutine* head = Coroutine_ListHead(id))
        Coroutine_Stop(head);
}

// --- the script-side object ------------------------------------------------------------------------------
ScriptingObjectPtr WrapCoroutineInScriptObject(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    ScriptingClassPtr klass = GetCoreModuleScriptingClasses().coroutine;
    ScriptingObjectPtr object = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (object == nullptr)
        return nullptr;
    coroutine->referencedByScript = 1;
    Coroutine_FirstField<Coroutine*>(object) = coroutine;
    return object;
}

Coroutine* GetCoroutineFromScriptObject(ScriptingObjectPtr coroutineObject)
{
    return coroutineObject != nullptr ? Coroutine_FirstField<Coroutine*>(coroutineObject) : nullptr;
}

void ReleaseCoroutineScriptReference(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    if (IsMainThread())
    {
        ReleasePendingCoroutines();
        Coroutine_ReleaseScriptReferenceOnMainThread(coroutine);
        return;
    }
    MutexLockGuard lock(s_coroutinePendingMutex);
    s_coroutinePending.push_back(coroutine);
    s_coroutineHasPending.store(true, std::memory_order_release);
}

void ReleasePendingCoroutines()
{
    if (!s_coroutineHasPending.load(std::memory_order_acquire))
        return;
    dynamic_array<Coroutine*> pending(kMemTempAlloc);
    {
        MutexLockGuard lock(s_coroutinePendingMutex);
        pending.swap(s_coroutinePending);
        s_coroutineHasPending.store(false, std::memory_order_relaxed);
    }
    for (Coroutine* record : pending)
        Coroutine_ReleaseScriptReferenceOnMainThread(record);
}

// --- inspection ----------------------------------------------------------------------------------------------
size_t GetCoroutineCount(const ScriptBehaviour& behaviour)
{
    size_t count = 0;
    for (const Coroutine* r = Coroutine_ListHead(behaviour.GetInstanceID()); r != nullptr; r = r->next)
        ++count;
    return count;
}

const CoroutineInternalCall* GetCoroutineInternalCalls(size_t* outCount)
{
    *outCount = sizeof(kCoroutineInternalCalls) / sizeof(kCoroutineInternalCalls[0]);
    return kCoroutineInternalCalls;
}

size_t GetLiveCoroutineRecordCount()
{
    return s_coroutineLiveRecords;
}

bool IsCoroutineDone(const Coroutine* coroutine)
{
    return coroutine != nullptr && coroutine->done != 0;
}

// --- installation -----------------------------------------------------------------------------------------------
void InstallScriptCoroutines()
{
    SetScriptBehaviourCoroutineHooks(&kCoroutineBehaviourHooks);
}

void UninstallScriptCoroutines()
{
    SetScriptBehaviourCoroutineHooks(nullptr);
}
