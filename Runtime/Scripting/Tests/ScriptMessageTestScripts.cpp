// Registrations and bodies of the script message tests' script classes and messages.
#include "Runtime/Scripting/Tests/ScriptMessageTestScripts.h"

#include <cstdio>

#include "Runtime/BaseClasses/GameObjectUtility.h"

namespace messagetests
{
namespace
{
constexpr const char* kMessageTestAssembly = "TestScripts.dll";
constexpr const char* kMessageTestNamespace = "MessageTests";

// Built before the message table (static records), so they get indices.
EngineMessage s_countMessage("OnTestCount", kSendToScripts, EngineMessageParameterTypeName{"int"});
EngineMessage s_scaleMessage("OnTestScale", kSendToScripts, EngineMessageParameterTypeName{"float"});
EngineMessage s_flagMessage("OnTestFlag", kSendToScripts, EngineMessageParameterTypeName{"bool"});
EngineMessage s_enabledOnlyMessage("OnTestEnabledOnly", kSendToScripts | kDontSendToDisabled);
EngineMessage s_routineMessage("OnTestRoutine", kSendToScripts);
EngineMessage s_ownerMessage("OnTestOwner", kSendToScripts, EngineMessageParameterTypeName{"ScriptBehaviour"});

void MessageTest_Record(const std::string& event)
{
    MessageEvents().push_back(event);
}

std::string MessageTest_Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

void MessageTest_DestroyGameObjectOf(aotrun::Object* script)
{
    ScriptBehaviour* native = behaviourtests::NativeOf(script);
    if (native != nullptr && native->GetGameObjectPtr() != nullptr)
        DestroyObjectImmediate(native->GetGameObjectPtr());
}
} // namespace

std::vector<std::string>& MessageEvents()
{
    static std::vector<std::string> s_events;
    return s_events;
}

const EngineMessage& TestCountMessage() { return s_countMessage; }
const EngineMessage& TestScaleMessage() { return s_scaleMessage; }
const EngineMessage& TestFlagMessage() { return s_flagMessage; }
const EngineMessage& TestEnabledOnlyMessage() { return s_enabledOnlyMessage; }
const EngineMessage& TestRoutineMessage() { return s_routineMessage; }
const EngineMessage& TestOwnerMessage() { return s_ownerMessage; }

AOTRUN_REGISTER_CLASS(MessageTarget, kMessageTestAssembly, kMessageTestNamespace, "MessageTarget")
void MessageTarget::Describe(aotrun::ClassBuilder<MessageTarget>& builder)
{
    builder.Method<&MessageTarget::OnTestCount>("OnTestCount");
    builder.Method<&MessageTarget::OnTestScale>("OnTestScale");
    builder.Method<&MessageTarget::OnTestFlag>("OnTestFlag");
    builder.Method<&MessageTarget::OnTestEnabledOnly>("OnTestEnabledOnly");
    builder.Method<&MessageTarget::OnTestOwner>("OnTestOwner");
    builder.Method<&MessageTarget::OnTestRoutine>("OnTestRoutine");
    builder.Method<&MessageTarget::TakesInt>("TakesInt");
    builder.Method<&MessageTarget::TakesFloat>("TakesFloat");
    builder.Method<&MessageTarget::TakesDouble>("TakesDouble");
    builder.Method<&MessageTarget::TakesBool>("TakesBool");
    builder.Method<&MessageTarget::TakesString>("TakesString");
    builder.Method<&MessageTarget::TakesObject>("TakesObject");
    builder.Method<&MessageTarget::TakesGameObject>("TakesGameObject");
    builder.Method<&MessageTarget::TakesTwo>("TakesTwo");
    builder.Method<&MessageTarget::TakesNone>("TakesNone");
    builder.Method<&MessageTarget::Throws>("Throws");
    builder.Method<&MessageTarget::DestroysItsGameObject>("DestroysItsGameObject");
    builder.Method<&MessageTarget::Routine>("Routine");
}

void MessageTarget::OnTestCount(int32_t count) { MessageTest_Record("count " + std::to_string(count)); }
void MessageTarget::OnTestScale(float scale) { MessageTest_Record("scale " + MessageTest_Number(scale)); }
void MessageTarget::OnTestFlag(bool flag) { MessageTest_Record(flag ? "flag true" : "flag false"); }
void MessageTarget::OnTestEnabledOnly() { MessageTest_Record("enabled only"); }
void MessageTarget::OnTestOwner(EngineScriptBehaviour* owner)
{
    MessageTest_Record(owner == this ? "owner self" : owner != nullptr ? "owner other" : "owner null");
}
aotrun::Generator MessageTarget::OnTestRoutine()
{
    MessageTest_Record("routine");
    co_yield nullptr;
    MessageTest_Record("routine resumed");
}
void MessageTarget::TakesInt(int32_t value) { MessageTest_Record("TakesInt " + std::to_string(value)); }
void MessageTarget::TakesFloat(float value) { MessageTest_Record("TakesFloat " + MessageTest_Number(value)); }
void MessageTarget::TakesDouble(double value) { MessageTest_Record("TakesDouble " + MessageTest_Number(value)); }
void MessageTarget::TakesBool(bool value) { MessageTest_Record(value ? "TakesBool true" : "TakesBool false"); }
void MessageTarget::TakesString(aotrun::String* value)
{
    MessageTest_Record("TakesString " + aotrun::StringToUtf8(value));
}
void MessageTarget::TakesObject(aotrun::Object* value) { MessageTest_Record(value != nullptr ? "TakesObject set" : "TakesObject null"); }
void MessageTarget::TakesGameObject(EngineGameObject* value)
{
    MessageTest_Record(value != nullptr ? "TakesGameObject set" : "TakesGameObject null");
}
void MessageTarget::TakesTwo(int32_t, int32_t) { MessageTest_Record("TakesTwo"); }
void MessageTarget::TakesNone() { MessageTest_Record("TakesNone"); }
void MessageTarget::Throws(int32_t) { aotrun::RaiseByName("System", "InvalidOperationException", "message failure"); }
void MessageTarget::DestroysItsGameObject()
{
    MessageTest_Record("destroys");
    MessageTest_DestroyGameObjectOf(this);
}
aotrun::Generator MessageTarget::Routine(int32_t value)
{
    MessageTest_Record("routine " + std::to_string(value));
    co_yield nullptr;
    MessageTest_Record("routine resumed");
}

AOTRUN_REGISTER_CLASS(OtherTarget, kMessageTestAssembly, kMessageTestNamespace, "OtherTarget")
void OtherTarget::Describe(aotrun::ClassBuilder<OtherTarget>& builder)
{
    builder.Method<&OtherTarget::TakesInt>("TakesInt");
    builder.Method<&OtherTarget::DestroysItsGameObject>("DestroysItsGameObject");
}
void OtherTarget::TakesInt(int32_t value) { MessageTest_Record("Other TakesInt " + std::to_string(value)); }
void OtherTarget::DestroysItsGameObject() { MessageTest_Record("other destroys"); }
} // namespace messagetests
