// Assertions: the logged text and the exception's message order their two texts differently; equal
// engine objects (a destroyed one and null included) log nothing.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "script-api/core/Assert.h"
#include "script-api/core/Object.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

using kovraengine::Assertions::Assert;

TEST(Assert, FailLogsUserMessageFirstAsAnAssert)
{
    struct Case
    {
        const char* message;
        const char* userMessage;
        const char* logged;
    };
    const Case cases[] = {
        {nullptr, nullptr, "Assertion failed"},
        {"A", nullptr, "A"},
        {"A", "B", "B\nA"},
        {nullptr, "B", "B\nAssertion failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.logged);
        ScopedLogCapture capture;
        Assert::Fail(c.message ? aotrun::Str(c.message) : nullptr, c.userMessage ? aotrun::Str(c.userMessage) : nullptr);
        const std::vector<CapturedLogRecord> records = capture.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].message, c.logged);
        EXPECT_EQ(records[0].mode, 0x204000);
    }
}

TEST(Assert, RaisedExceptionPutsTheFailureTextFirst)
{
    Assert::raiseExceptions = true;
    aotrun::Exception* raised = coretests::Raised([] { Assert::Fail(aotrun::Str("A"), aotrun::Str("B")); });
    aotrun::Exception* withoutUser = coretests::Raised([] { Assert::Fail(aotrun::Str("A"), nullptr); });
    Assert::raiseExceptions = false;
    ASSERT_TRUE(coretests::IsA<kovraengine::Assertions::AssertionException>(raised));
    EXPECT_EQ(coretests::MessageOf(raised), "A\nB");
    EXPECT_EQ(coretests::MessageOf(withoutUser), "A");
}

TEST(Assert, AreEqualOfEngineObjectsFollowsTheEngineObjectRule)
{
    GameObject* native = nullptr;
    auto* live = static_cast<kovraengine::Object*>(coretests::NewGameObjectWrapper("AssertTarget", &native));
    auto* unbound = aotrun::New<kovraengine::Object>(); // no native object: equal to null
    ScopedLogCapture capture;
    Assert::AreEqualObjects(live, live, nullptr);
    Assert::AreEqualObjects(unbound, nullptr, nullptr);
    Assert::AreEqualInts(3, 3);
    EXPECT_EQ(capture.Count(), 0u);
    Assert::AreEqualObjects(live, nullptr, aotrun::Str("user"));
    Assert::AreEqualInts(3, 4);
    const std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message.rfind("user\n", 0), 0u);
    EXPECT_NE(records[1].message.find("4 == 3"), std::string::npos);
}
