// Composite formatting with indexed placeholders.
#include <gtest/gtest.h>

#include "script-api/core/StringFormat.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace
{
aotrun::Array<aotrun::Object*>* StringFormatTests_Args()
{
    auto* args = aotrun::Array<aotrun::Object*>::New(3);
    (*args)[0] = aotrun::Str("ab");
    (*args)[1] = aotrun::BoxOf(int32_t(42));
    (*args)[2] = nullptr;
    return args;
}
} // namespace


TEST(EngineStringFormat, PlaceholdersEscapesAndAlignment)
{
    struct Case
    {
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"{0}", "ab"},
        {"{1}-{0}-{1}", "42-ab-42"},
        {"[{2}]", "[]"},
        {"{{{0}}}", "{ab}"},
        {"[{0,4}]", "[  ab]"},
        {"[{0,-4}]", "[ab  ]"},
        {"[{1,1}]", "[42]"},
        {"{1:D5}", "42"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(CoreTest_Utf8(kovraengine::EngineStringFormat(aotrun::Str(c.format), StringFormatTests_Args())),
                  c.text);
    }
}

TEST(EngineStringFormat, MalformedFormatsAndMissingArgumentsRaise)
{
    const char* const malformed[] = {"{", "}", "{3}", "{a}", "{0", "{0,}", "a}b", "{-1}"};
    for (const char* format : malformed)
    {
        SCOPED_TRACE(format);
        EXPECT_EQ(CoreTest_RaisedClass([&] { kovraengine::EngineStringFormat(aotrun::Str(format), StringFormatTests_Args()); }),
                  "FormatException");
    }
    EXPECT_EQ(CoreTest_RaisedClass([] { kovraengine::EngineStringFormat(nullptr, StringFormatTests_Args()); }),
              "ArgumentNullException");
    EXPECT_EQ(CoreTest_RaisedClass([] { kovraengine::EngineStringFormat(aotrun::Str("{0}"), nullptr); }),
              "ArgumentNullException");
}
