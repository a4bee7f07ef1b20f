#include "script-api/core/Assert.h"

#include <string>

#include "script-api/core/CoreModule.h"
#include "script-api/core/Logging.h"
#include "script-api/core/Object.h"
#include "script-api/core/StringFormat.h"

namespace kovraengine::Assertions
{
namespace
{
const char kAssert_DefaultMessage[] = "Assertion failed";

aotrun::String* Assert_Join(aotrun::String* first, aotrun::String* second)
{
    std::u16string text(aotrun::StringGetChars(first), size_t(aotrun::StringGetLength(first)));
    text.push_back(u'\n');
    text.append(aotrun::StringGetChars(second), size_t(aotrun::StringGetLength(second)));
    return aotrun::StringNewUtf16(text.data(), int32_t(text.size()));
}

aotrun::String* Assert_Format(const char* format, std::initializer_list<aotrun::Object*> values)
{
    auto* args = aotrun::Array<aotrun::Object*>::New(int64_t(values.size()));
    int64_t i = 0;
    for (aotrun::Object* value : values)
        (*args)[i++] = value;
    return EngineStringFormat(aotrun::Str(format), args);
}
} // namespace

AOTRUN_REGISTER_CLASS(AssertionException, kCoreModuleAssembly, "KovraEngine.Assertions", "AssertionException")
void AssertionException::Describe(aotrun::ClassBuilder<AssertionException>& builder)
{
    builder.Field("m_UserMessage", &AssertionException::m_UserMessage, aotrun::kFieldPrivate);
    builder.Method<&AssertionException::get_Message>("get_Message");
}

aotrun::String* AssertionException::get_Message()
{
    aotrun::String* message = aotrun::Exception::get_Message();
    if (m_UserMessage == nullptr)
        return message;
    return Assert_Join(message ? message : aotrun::Str(""), m_UserMessage);
}

AOTRUN_REGISTER_CLASS(AssertionMessages, kCoreModuleAssembly, "KovraEngine.Assertions", "AssertionMessages")
void AssertionMessages::Describe(aotrun::ClassBuilder<AssertionMessages>& builder)
{
    builder.Method<&AssertionMessages::GetMessage>("GetMessage");
    builder.Method<&AssertionMessages::GetMessageWithExpected>("GetMessage");
    builder.Method<&AssertionMessages::GetEqualityMessage>("GetEqualityMessage");
}

aotrun::String* AssertionMessages::GetMessage(aotrun::String* failureMessage)
{
    return Assert_Format("{0} {1}", {aotrun::Str("Assertion failure."), failureMessage});
}

aotrun::String* AssertionMessages::GetMessageWithExpected(aotrun::String* failureMessage, aotrun::String* expected)
{
    return GetMessage(
        Assert_Format("{0}{1}{2} {3}", {failureMessage, aotrun::Str("\n"), aotrun::Str("Expected:"), expected}));
}

aotrun::String* AssertionMessages::GetEqualityMessage(aotrun::Object* actual, aotrun::Object* expected,
                                                     bool expectEqual)
{
    aotrun::String* failure = Assert_Format("Values are {0}equal.", {aotrun::Str(expectEqual ? "not " : "")});
    aotrun::String* expectedText =
        Assert_Format("{0} {2} {1}", {actual, expected, aotrun::Str(expectEqual ? "==" : "!=")});
    return GetMessageWithExpected(failure, expectedText);
}

bool Assert::raiseExceptions = false;

AOTRUN_REGISTER_CLASS(Assert, kCoreModuleAssembly, "KovraEngine.Assertions", "Assert")
void Assert::Describe(aotrun::ClassBuilder<Assert>& builder)
{
    builder.StaticField("raiseExceptions", &Assert::raiseExceptions);
    builder.Method<&Assert::Fail>("Fail");
    builder.Method<&Assert::AreEqualObjects>("AreEqual");
    builder.Method<&Assert::AreEqualInts>("AreEqual");
}

void Assert::Fail(aotrun::String* message, aotrun::String* userMessage)
{
    // No debugger is ever attached to the player: only the flag decides.
    if (raiseExceptions)
        aotrun::Raise(aotrun::New<AssertionException>(message, userMessage));
    aotrun::String* text = message != nullptr ? message : aotrun::Str(kAssert_DefaultMessage);
    if (userMessage != nullptr)
        text = Assert_Join(userMessage, text);
    Debug::LogAssertion(text);
}

void Assert::AreEqualObjects(kovraengine::Object* expected, kovraengine::Object* actual, aotrun::String* message)
{
    if (kovraengine::Object::CompareObjects(actual, expected))
        return;
    Fail(AssertionMessages::GetEqualityMessage(actual, expected, true), message);
}

void Assert::AreEqualInts(int32_t expected, int32_t actual)
{
    if (expected == actual)
        return;
    Fail(AssertionMessages::GetEqualityMessage(aotrun::BoxOf(actual), aotrun::BoxOf(expected), true), nullptr);
}
} // namespace kovraengine::Assertions
