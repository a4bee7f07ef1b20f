// The script message tests' script classes ("TestScripts.dll", namespace "MessageTests"): receivers
// of engine messages and of calls by name that record what arrived, in MessageEvents(). Built on the
// script component and coroutine test assemblies (SetupCoroutine.InvokeMember among them).
#pragma once
#include <string>
#include <vector>

#include "Runtime/Scripting/Tests/CoroutineTestScripts.h"

namespace messagetests
{
using behaviourtests::EngineGameObject;
using behaviourtests::EngineScriptBehaviour;

std::vector<std::string>& MessageEvents();

// Messages of these tests: "OnTestCount" (int), "OnTestScale" (float), "OnTestFlag" (bool),
// "OnTestEnabledOnly" (no parameter, not for disabled behaviours), "OnTestRoutine" (no parameter),
// "OnTestOwner" (a ScriptBehaviour).
const EngineMessage& TestCountMessage();
const EngineMessage& TestScaleMessage();
const EngineMessage& TestFlagMessage();
const EngineMessage& TestEnabledOnlyMessage();
const EngineMessage& TestRoutineMessage();
const EngineMessage& TestOwnerMessage();

class MessageTarget : public EngineScriptBehaviour
{
    AOTRUN_CLASS(MessageTarget, EngineScriptBehaviour)
    // Engine messages.
    void OnTestCount(int32_t count);
    void OnTestScale(float scale);
    void OnTestFlag(bool flag);
    void OnTestEnabledOnly();
    void OnTestOwner(EngineScriptBehaviour* owner); // "owner self" when it is this script
    aotrun::Generator OnTestRoutine();      // "routine", null, "routine resumed"
    // Calls by name: each records "<name> <value>".
    void TakesInt(int32_t value);
    void TakesFloat(float value);
    void TakesDouble(double value);
    void TakesBool(bool value);
    void TakesString(aotrun::String* value);
    void TakesObject(aotrun::Object* value);
    void TakesGameObject(EngineGameObject* value);
    void TakesTwo(int32_t a, int32_t b);
    void TakesNone();
    void Throws(int32_t value);
    void DestroysItsGameObject(); // and records "destroys"
    aotrun::Generator Routine(int32_t value); // "routine <value>", null, "routine resumed"
};
// Another class with a TakesInt of its own (for the per-class method cache).
class OtherTarget : public EngineScriptBehaviour
{
    AOTRUN_CLASS(OtherTarget, EngineScriptBehaviour)
    void TakesInt(int32_t value);
    void DestroysItsGameObject();
};
} // namespace messagetests
