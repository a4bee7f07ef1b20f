// The coroutine tests' script classes: stand-ins for the engine's yield instructions, Coroutine,
// AsyncOperation and SetupCoroutine ("KovraEngine.CoreModule.dll"), and a script component whose
// coroutines record what they do, with the frame and the player-loop phase they ran in. Built on
// the script component test assembly (its engine stand-ins and test environment).
#pragma once
#include <string>
#include <vector>

#include "Runtime/Scripting/Tests/ScriptBehaviourTestScripts.h"

namespace coroutinetests
{
using behaviourtests::EngineScriptBehaviour;

// --- engine stand-ins ---------------------------------------------------------------------------------
class YieldInstruction : public aotrun::Object
{
    AOTRUN_CLASS(YieldInstruction, aotrun::Object)
};
class WaitForSeconds : public YieldInstruction
{
    AOTRUN_CLASS(WaitForSeconds, YieldInstruction)
    float m_Seconds = 0.0f;
};
class WaitForFixedUpdate : public YieldInstruction
{
    AOTRUN_CLASS(WaitForFixedUpdate, YieldInstruction)
};
class WaitForEndOfFrame : public YieldInstruction
{
    AOTRUN_CLASS(WaitForEndOfFrame, YieldInstruction)
};
class EngineCoroutine : public YieldInstruction
{
    AOTRUN_CLASS(EngineCoroutine, YieldInstruction)
    void* m_Ptr = nullptr;
};
class EngineAsyncOperation : public YieldInstruction
{
    AOTRUN_CLASS(EngineAsyncOperation, YieldInstruction)
    void* m_Ptr = nullptr;
};
class SetupCoroutine : public aotrun::Object
{
    AOTRUN_CLASS(SetupCoroutine, aotrun::Object)
    static void InvokeMoveNext(aotrun::Object* enumerator, void* returnValueAddress);
    // Records "InvokeMember <name>" and calls the behaviour's method of that name with the argument, a
    // string parameter getting the argument's text, as the script side's reflection call does; an
    // object of another class raises InvalidCastException.
    static aotrun::Object* InvokeMember(aotrun::Object* behaviour, aotrun::String* name, aotrun::Object* argument);
};

// --- test scripts ("TestScripts.dll", namespace "CoroutineTests") ------------------------------------
// "<what>@<phase>#<frame>" in order; the phase and frame are the test driver's.
std::vector<std::string>& CoroutineEvents();
void SetCoroutinePhase(const char* phase, int frame);

// An enumerator whose Current is itself: running it as a nested coroutine would run it again inside.
class SelfYielder : public aotrun::Object, public aotrun::IEnumerator
{
    AOTRUN_CLASS(SelfYielder, aotrun::Object)
    bool MoveNext() override;
    aotrun::Object* get_Current() override { return this; }
    void Reset() override {}
    int32_t m_Steps = 0;
};

class CoroutineRunner : public EngineScriptBehaviour
{
    AOTRUN_CLASS(CoroutineRunner, EngineScriptBehaviour)
    aotrun::Generator YieldNull();             // a, null, b, null, c
    aotrun::Generator WaitSeconds(float seconds); // wait, WaitForSeconds, waited
    aotrun::Generator WaitFixed();              // fixed, WaitForFixedUpdate, fixed done
    aotrun::Generator WaitEndOfFrame();         // eof, WaitForEndOfFrame, eof done
    aotrun::Generator Outer();                  // outer, Inner(), outer done
    aotrun::Generator Inner();                  // inner, null, inner done
    aotrun::Generator WaitOther();              // waiter, m_Other, waiter done
    aotrun::Generator YieldOwnCoroutine();      // self, null, m_Self, self done
    aotrun::Generator WaitOperation();          // op, m_Operation, op done
    aotrun::Generator Throws();                 // throws, null, then raises
    aotrun::Generator StopsItself();            // stopper, StopCoroutine("StopsItself"), null, never
    aotrun::Generator Finishes();               // finishes (no yield)
    aotrun::Generator WithArgument(aotrun::Object* argument); // "arg <set|null>", null, arg done
    int32_t NotACoroutine();                    // plain
    void Record(const char* what);

    EngineCoroutine* m_Other = nullptr;
    EngineCoroutine* m_Self = nullptr;
    EngineAsyncOperation* m_Operation = nullptr;
};

// Calls the registered internal call of that name with the arguments; null when it is missing.
aotrun::Object* CallStartCoroutineManaged2(aotrun::Object* self, aotrun::Object* enumerator);
} // namespace coroutinetests
