// Serialization callbacks in the JSON passes: writing calls the before-serialize method of every
// object it walks before that object's fields are written (nested objects and array elements
// included) and never the after-deserialize one; reading calls only after-deserialize, once the
// object's fields are read, nested objects first. The option word's callback bit silences both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/JSONSerialize/ScriptObjectJSON.h"
#include "Modules/JSONSerialize/Tests/ScriptJSONTestClasses.h"

namespace jsontests
{
namespace
{
CallbackParent* ScriptJSONCallbackTest_Parent()
{
    CallbackParent* parent = aotrun::New<CallbackParent>();
    parent->value = 3;
    parent->child = aotrun::New<CallbackChild>();
    parent->child->value = 4;
    parent->children = Array<CallbackChild*>::New(2);
    for (int i = 0; i < 2; ++i)
    {
        (*parent->children)[i] = aotrun::New<CallbackChild>();
        (*parent->children)[i]->value = 5 + i;
    }
    return parent;
}

std::string ScriptJSONCallbackTest_Write(CallbackParent* parent, UInt32 options)
{
    InstallScriptJSONTestTables();
    core::string text;
    WriteScriptObjectJSON(parent, text, 0, options);
    return std::string(text.c_str(), text.size());
}
} // namespace

TEST(ScriptObjectJSONCallbacks, WritingCallsBeforeSerializeFirstOnEveryObject)
{
    CallbackParent* parent = ScriptJSONCallbackTest_Parent();
    ScriptJSONCallbackLog().clear();
    // The parent's call sets stamp before the fields are written, so the text carries it.
    EXPECT_EQ(R"({"value":3,"stamp":1003,"child":{"value":4},"children":[{"value":5},{"value":6}]})",
              ScriptJSONCallbackTest_Write(parent, 0));
    EXPECT_EQ((std::vector<std::string>{"parent before 3", "child before 4", "child before 5", "child before 6"}),
              ScriptJSONCallbackLog());

    parent->value = 8;
    ScriptJSONCallbackLog().clear();
    EXPECT_EQ(R"({"value":8,"stamp":1003,"child":{"value":4},"children":[{"value":5},{"value":6}]})",
              ScriptJSONCallbackTest_Write(parent, kDontCallSerializationCallbacks));
    EXPECT_TRUE(ScriptJSONCallbackLog().empty());
}

TEST(ScriptObjectJSONCallbacks, ReadingCallsAfterDeserializeOnceTheFieldsAreRead)
{
    const char* const text = R"({"value":30,"child":{"value":40},"children":[{"value":50},{"value":60}]})";
    struct Case
    {
        UInt32 options;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {0, {"child after 40", "child after 50", "child after 60", "parent after 30"}},
        {kDontCallSerializationCallbacks, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        InstallScriptJSONTestTables();
        CallbackParent* parent = ScriptJSONCallbackTest_Parent();
        ScriptJSONCallbackLog().clear();
        std::string buffer(text);
        core::string error;
        ASSERT_TRUE(OverwriteScriptObjectFromJSON(buffer.data(), parent, error, c.options)) << error.c_str();
        EXPECT_EQ(c.log, ScriptJSONCallbackLog());
        EXPECT_EQ(30, parent->value);
        EXPECT_EQ(60, (*parent->children)[1]->value);
    }
}
} // namespace jsontests
