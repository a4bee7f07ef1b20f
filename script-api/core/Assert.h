// Assertions of script code. A failed assertion raises AssertionException when raiseExceptions is
// set (or a debugger is attached, which the player never has); otherwise it logs as an assert and
// goes on. The logged text puts the user message first, then a line feed and the failure text; the
// exception's message is the failure text, a line feed and the user message.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
class Object;

namespace Assertions
{
class AssertionException : public aotrun::Exception
{
    AOTRUN_CLASS(AssertionException, aotrun::Exception)
    AssertionException() = default;
    AssertionException(aotrun::String* message, aotrun::String* userMessage)
        : aotrun::Exception(message), m_UserMessage(userMessage)
    {
    }
    aotrun::String* m_UserMessage = nullptr;
    aotrun::String* get_Message() override;
};

class AssertionMessages : public aotrun::Object
{
    AOTRUN_CLASS(AssertionMessages, aotrun::Object)
    static aotrun::String* GetMessage(aotrun::String* failureMessage);
    static aotrun::String* GetMessageWithExpected(aotrun::String* failureMessage, aotrun::String* expected);
    static aotrun::String* GetEqualityMessage(aotrun::Object* actual, aotrun::Object* expected, bool expectEqual);
};

class Assert : public aotrun::Object
{
    AOTRUN_CLASS(Assert, aotrun::Object)
    static bool raiseExceptions;
    static void Fail(aotrun::String* message, aotrun::String* userMessage);
    static void AreEqualObjects(kovraengine::Object* expected, kovraengine::Object* actual, aotrun::String* message);
    static void AreEqualInts(int32_t expected, int32_t actual);
};
} // namespace Assertions
} // namespace kovraengine
