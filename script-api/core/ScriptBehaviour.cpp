// KovraEngine.ScriptBehaviour: delayed calls and coroutines, with the checks that run before the
// engine is asked.
#include "script-api/core/ScriptBehaviour.h"

#include "kits/aotrun/ClassLibrary/Enumerator.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/Coroutine.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/Internal/ScriptLogging.h"

AOTRUN_REGISTER_CLASS(kovraengine::ScriptBehaviour, kovraengine::kCoreModuleAssembly, "KovraEngine",
                      "ScriptBehaviour")

namespace
{
constexpr const char* kScriptBehaviourRepeatRateMessage =
    "ScheduleRepeatingCall: the repeat rate must be 0 (run once) or above 0.00001 seconds.";
constexpr const char* kScriptBehaviourMethodNameMessage = "StartCoroutine: the method name is null or empty.";
constexpr const char* kScriptBehaviourRoutineMessage = "Coroutine: the routine is null.";
constexpr const char* kScriptBehaviourComponentMessage =
    "Coroutines run only on script components (classes derived from ScriptBehaviour).";

[[noreturn]] void ScriptBehaviour_RaiseNullReference(const char* message)
{
    aotrun::Raise(aotrun::New<aotrun::NullReferenceException>(aotrun::Str(message)));
}

aotrun::Object* ScriptBehaviour_EnumeratorObject(aotrun::IEnumerator* routine)
{
    // An interface pointer is a C++ base of the object; the engine takes the object itself.
    return dynamic_cast<aotrun::Object*>(routine);
}
} // namespace

void kovraengine::ScriptBehaviour::Describe(aotrun::ClassBuilder<ScriptBehaviour>& builder)
{
    builder.Method<&ScriptBehaviour::ScheduleCall>("ScheduleCall");
    builder.Method<&ScriptBehaviour::ScheduleRepeatingCall>("ScheduleRepeatingCall");
    builder.Method<static_cast<void (ScriptBehaviour::*)(aotrun::String*)>(&ScriptBehaviour::CancelInvoke)>(
        "CancelInvoke");
    builder.Method<static_cast<void (ScriptBehaviour::*)()>(&ScriptBehaviour::CancelInvoke)>("CancelInvoke");
    builder.Method<static_cast<bool (ScriptBehaviour::*)(aotrun::String*)>(&ScriptBehaviour::IsInvoking)>(
        "IsInvoking");
    builder.Method<static_cast<bool (ScriptBehaviour::*)()>(&ScriptBehaviour::IsInvoking)>("IsInvoking");
    builder.Method<static_cast<Coroutine* (ScriptBehaviour::*)(aotrun::String*)>(&ScriptBehaviour::StartCoroutine)>(
        "StartCoroutine");
    builder.Method<static_cast<Coroutine* (ScriptBehaviour::*)(aotrun::String*, aotrun::Object*)>(
        &ScriptBehaviour::StartCoroutine)>("StartCoroutine");
    builder.Method<static_cast<Coroutine* (ScriptBehaviour::*)(aotrun::IEnumerator*)>(
        &ScriptBehaviour::StartCoroutine)>("StartCoroutine");
    builder.Method<&ScriptBehaviour::StartCoroutine_Auto>("StartCoroutine_Auto");
    builder.Method<static_cast<void (ScriptBehaviour::*)(aotrun::IEnumerator*)>(&ScriptBehaviour::StopCoroutine)>(
        "StopCoroutine");
    builder.Method<static_cast<void (ScriptBehaviour::*)(Coroutine*)>(&ScriptBehaviour::StopCoroutine)>(
        "StopCoroutine");
    builder.Method<static_cast<void (ScriptBehaviour::*)(aotrun::String*)>(&ScriptBehaviour::StopCoroutine)>(
        "StopCoroutine");
    builder.Method<&ScriptBehaviour::StopAllCoroutines>("StopAllCoroutines");
    builder.Method<&ScriptBehaviour::print>("print");
    builder.Method<&ScriptBehaviour::IsObjectScriptBehaviour>("IsObjectScriptBehaviour");
}

// --- delayed calls ------------------------------------------------------------------------------------------------
void kovraengine::ScriptBehaviour::ScheduleCall(aotrun::String* methodName, float delaySeconds)
{
    using Fn = void (*)(ScriptBehaviour*, aotrun::String*, float, float);
    KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::InvokeDelayed(KovraEngine.ScriptBehaviour,System.String,"
                    "System.Single,System.Single)")(this, methodName, delaySeconds, 0.0f);
}

void kovraengine::ScriptBehaviour::ScheduleRepeatingCall(aotrun::String* methodName, float delaySeconds,
                                                         float repeatRateSeconds)
{
    if (repeatRateSeconds <= kMinimumRepeatRate && repeatRateSeconds != 0.0f)
        aotrun::Raise(aotrun::New<aotrun::KovraException>(aotrun::Str(kScriptBehaviourRepeatRateMessage)));
    using Fn = void (*)(ScriptBehaviour*, aotrun::String*, float, float);
    KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::InvokeDelayed(KovraEngine.ScriptBehaviour,System.String,"
                    "System.Single,System.Single)")(this, methodName, delaySeconds, repeatRateSeconds);
}

void kovraengine::ScriptBehaviour::CancelInvoke(aotrun::String* methodName)
{
    using Fn = void (*)(ScriptBehaviour*, aotrun::String*);
    KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::CancelInvoke(KovraEngine.ScriptBehaviour,System.String)")(this,
                                                                                                           methodName);
}

void kovraengine::ScriptBehaviour::CancelInvoke()
{
    using Fn = void (*)(ScriptBehaviour*);
    KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::Internal_CancelInvokeAll(KovraEngine.ScriptBehaviour)")(this);
}

bool kovraengine::ScriptBehaviour::IsInvoking(aotrun::String* methodName)
{
    using Fn = bool (*)(ScriptBehaviour*, aotrun::String*);
    return KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::IsInvoking(KovraEngine.ScriptBehaviour,System.String)")(
        this, methodName);
}

bool kovraengine::ScriptBehaviour::IsInvoking()
{
    using Fn = bool (*)(ScriptBehaviour*);
    return KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::Internal_IsInvokingAll(KovraEngine.ScriptBehaviour)")(this);
}

// --- coroutines ---------------------------------------------------------------------------------------------------
bool kovraengine::ScriptBehaviour::IsObjectScriptBehaviour(Object* object)
{
    using Fn = bool (*)(Object*);
    return KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::IsObjectScriptBehaviour(KovraEngine.Object)")(object);
}

void kovraengine::ScriptBehaviour::CheckIsScriptBehaviour()
{
    if (!IsObjectScriptBehaviour(this))
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(aotrun::Str(kScriptBehaviourComponentMessage)));
}

kovraengine::Coroutine* kovraengine::ScriptBehaviour::StartCoroutine(aotrun::String* methodName)
{
    return StartCoroutine(methodName, nullptr);
}

kovraengine::Coroutine* kovraengine::ScriptBehaviour::StartCoroutine(aotrun::String* methodName, aotrun::Object* value)
{
    if (methodName == nullptr || aotrun::StringGetLength(methodName) == 0)
        ScriptBehaviour_RaiseNullReference(kScriptBehaviourMethodNameMessage);
    CheckIsScriptBehaviour();
    using Fn = Coroutine* (*)(ScriptBehaviour*, aotrun::String*, aotrun::Object*);
    return KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::StartCoroutineManaged(System.String,System.Object)")(
        this, methodName, value);
}

kovraengine::Coroutine* kovraengine::ScriptBehaviour::StartCoroutine(aotrun::IEnumerator* routine)
{
    if (routine == nullptr)
        ScriptBehaviour_RaiseNullReference(kScriptBehaviourRoutineMessage);
    CheckIsScriptBehaviour();
    using Fn = Coroutine* (*)(ScriptBehaviour*, aotrun::Object*);
    return KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::StartCoroutineManaged2(System.Collections.IEnumerator)")(
        this, ScriptBehaviour_EnumeratorObject(routine));
}

void kovraengine::ScriptBehaviour::StopCoroutine(aotrun::IEnumerator* routine)
{
    if (routine == nullptr)
        ScriptBehaviour_RaiseNullReference(kScriptBehaviourRoutineMessage);
    CheckIsScriptBehaviour();
    using Fn = void (*)(ScriptBehaviour*, aotrun::Object*);
    KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::StopCoroutineFromEnumeratorManaged(System.Collections.IEnumerator)")(
        this, ScriptBehaviour_EnumeratorObject(routine));
}

void kovraengine::ScriptBehaviour::StopCoroutine(Coroutine* routine)
{
    if (routine == nullptr)
        ScriptBehaviour_RaiseNullReference(kScriptBehaviourRoutineMessage);
    CheckIsScriptBehaviour();
    using Fn = void (*)(ScriptBehaviour*, Coroutine*);
    KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::StopCoroutineManaged(KovraEngine.Coroutine)")(this, routine);
}

void kovraengine::ScriptBehaviour::StopCoroutine(aotrun::String* methodName)
{
    using Fn = void (*)(ScriptBehaviour*, aotrun::String*);
    KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::StopCoroutine(System.String)")(this, methodName);
}

void kovraengine::ScriptBehaviour::StopAllCoroutines()
{
    using Fn = void (*)(ScriptBehaviour*);
    KOVRA_ICALL(Fn, "KovraEngine.ScriptBehaviour::StopAllCoroutines()")(this);
}

// --- other --------------------------------------------------------------------------------------------------------
void kovraengine::ScriptBehaviour::print(aotrun::Object* message)
{
    DebugLog(message);
}
