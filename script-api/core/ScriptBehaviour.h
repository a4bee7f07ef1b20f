// KovraEngine.ScriptBehaviour: the base class of every script component. The script side adds the
// calls that schedule the behaviour's own methods by name (once or repeating), cancel and query
// those schedules, and start and stop coroutines; scheduling, stepping and method lookup are the
// engine's. This class holds the argument checks that run before each internal call.
#pragma once
#include "script-api/core/Component.h"

namespace aotrun
{
class IEnumerator;
}

namespace kovraengine
{
class Coroutine;

class ScriptBehaviour : public Behaviour
{
    AOTRUN_CLASS(ScriptBehaviour, Behaviour)

    // Repeat rates in (0, kMinimumRepeatRate] are refused: the call would run every frame or faster.
    static constexpr float kMinimumRepeatRate = 0.00001f;

    // --- delayed calls ---
    void ScheduleCall(aotrun::String* methodName, float delaySeconds);
    void ScheduleRepeatingCall(aotrun::String* methodName, float delaySeconds, float repeatRateSeconds);
    void CancelInvoke(aotrun::String* methodName);
    void CancelInvoke();
    bool IsInvoking(aotrun::String* methodName);
    bool IsInvoking();

    // --- coroutines ---
    Coroutine* StartCoroutine(aotrun::String* methodName);
    Coroutine* StartCoroutine(aotrun::String* methodName, aotrun::Object* value);
    Coroutine* StartCoroutine(aotrun::IEnumerator* routine);
    Coroutine* StartCoroutine_Auto(aotrun::IEnumerator* routine) { return StartCoroutine(routine); }
    void StopCoroutine(aotrun::IEnumerator* routine);
    void StopCoroutine(Coroutine* routine);
    void StopCoroutine(aotrun::String* methodName);
    void StopAllCoroutines();

    // --- other ---
    static void print(aotrun::Object* message);
    static bool IsObjectScriptBehaviour(Object* object);

private:
    void CheckIsScriptBehaviour();
};
} // namespace kovraengine
