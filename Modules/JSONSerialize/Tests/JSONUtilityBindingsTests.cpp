// The native halves of KovraEngine.JsonUtility as scripts reach them: by name through the internal
// call registry, answering the JSON passes' text, filling objects, and raising the argument errors.
#include <gtest/gtest.h>

#include "Modules/JSONSerialize/ScriptObjectJSON.h"
#include "Modules/JSONSerialize/Tests/ScriptJSONTestClasses.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"

using namespace jsontests;

namespace
{
typedef aotrun::String* (*JsonBindingsTest_ToJson)(aotrun::Object*, bool);
typedef aotrun::Object* (*JsonBindingsTest_FromJson)(aotrun::String*, aotrun::Object*, aotrun::Object*);

template <class Function>
Function JsonBindingsTest_Resolve(const char* signature)
{
    RegisterJSONUtilityBindings();
    return reinterpret_cast<Function>(ResolveInternalCall(signature));
}

// The message of the script exception the call raised ("" when it returned).
template <class Call>
std::string JsonBindingsTest_Raised(Call call, std::string* className = nullptr)
{
    try
    {
        call();
    }
    catch (const aotrun::ScriptException& e)
    {
        if (className != nullptr)
            *className = aotrun::ClassGetName(aotrun::ObjectGetClass(e.Get()));
        return aotrun::StringToUtf8(aotrun::ExceptionGetMessage(e.Get()));
    }
    return "";
}
} // namespace

TEST(JSONUtilityBindings, ToJsonAndFromJsonThroughTheRegistry)
{
    InstallScriptJSONTestTables();
    auto toJson = JsonBindingsTest_Resolve<JsonBindingsTest_ToJson>(
        "KovraEngine.JsonUtility::ToJsonInternal(System.Object,System.Boolean)");
    auto fromJson = JsonBindingsTest_Resolve<JsonBindingsTest_FromJson>(
        "KovraEngine.JsonUtility::FromJsonInternal(System.String,System.Object,System.Type)");
    ASSERT_NE(toJson, nullptr);
    ASSERT_NE(fromJson, nullptr);

    Every* source = aotrun::New<Every>();
    source->m_Int = 42;
    const core::string expected = ScriptObjectToJSON(source, 1);
    EXPECT_EQ(aotrun::StringToUtf8(toJson(source, true)), std::string(expected.c_str(), expected.size()));

    // A new object of the given type, then the same text over an existing object.
    aotrun::Object* type = static_cast<aotrun::Object*>(ScriptingClassGetTypeObject(Every::StaticClass()));
    Every* created = static_cast<Every*>(fromJson(aotrun::Str("{\"m_Int\": 7}"), nullptr, type));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->m_Int, 7);
    Every* existing = aotrun::New<Every>();
    EXPECT_EQ(fromJson(aotrun::Str("{\"m_Int\": 9}"), existing, type), existing);
    EXPECT_EQ(existing->m_Int, 9);

    std::string raisedClass;
    EXPECT_NE(JsonBindingsTest_Raised([&] { toJson(nullptr, false); }, &raisedClass), "");
    EXPECT_EQ(raisedClass, "ArgumentNullException");
    const std::string parseError =
        JsonBindingsTest_Raised([&] { fromJson(aotrun::Str("{\"m_Int\": "), existing, type); }, &raisedClass);
    EXPECT_EQ(raisedClass, "ArgumentException");
    EXPECT_EQ(parseError.rfind("JSON parse error: ", 0), 0u) << parseError;
    EXPECT_EQ(existing->m_Int, 9); // a text that does not parse leaves the object alone
}
