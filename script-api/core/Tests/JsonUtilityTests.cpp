// JsonUtility's argument checks: they run before the internal calls, so a refused call reaches no
// engine code. The engine's JSON transfer of script objects is not registered here: an accepted
// call ends at the internal call (MissingMethodException until it exists).
#include <gtest/gtest.h>

#include "script-api/core/JsonUtility.h"
#include "script-api/core/ManagedStreamHelpers.h"
#include "script-api/core/Object.h"
#include "script-api/core/Tests/CoreTestHelpers.h"
#include "script-api/core/Transform.h"

namespace
{
aotrun::TypeObject* JsonTests_Type(aotrun::Class* klass)
{
    return aotrun::ClassGetTypeObject(klass);
}

aotrun::Object* JsonTests_EngineObject()
{
    return aotrun::New<kovraengine::Object>(); // an engine object that is no script component
}
} // namespace

TEST(JsonUtility, ArgumentChecksComeBeforeTheInternalCalls)
{
    using kovraengine::JsonUtility;
    aotrun::String* empty = aotrun::Str("");
    aotrun::String* object = aotrun::Str("{}");
    aotrun::Object* plain = aotrun::Str("plain");
    struct Case
    {
        const char* name;
        void (*call)(aotrun::String*, aotrun::String*, aotrun::Object*);
        const char* raised;
    };
    const Case cases[] = {
        {"ToJson(null) is empty text", [](aotrun::String*, aotrun::String*, aotrun::Object*)
         { EXPECT_EQ(CoreTest_Utf8(JsonUtility::ToJson(nullptr)), ""); }, ""},
        {"ToJson(engine object)", [](aotrun::String*, aotrun::String*, aotrun::Object*)
         { JsonUtility::ToJson(JsonTests_EngineObject()); }, "ArgumentException"},
        {"ToJson(plain) reaches the internal call", [](aotrun::String*, aotrun::String*, aotrun::Object* p)
         { JsonUtility::ToJsonPretty(p, true); }, "MissingMethodException"},
        {"FromJson(empty, any)", [](aotrun::String* e, aotrun::String*, aotrun::Object*)
         { EXPECT_EQ(JsonUtility::FromJson(e, nullptr), nullptr); }, ""},
        {"FromJson(null, null)", [](aotrun::String*, aotrun::String*, aotrun::Object*)
         { EXPECT_EQ(JsonUtility::FromJson(nullptr, nullptr), nullptr); }, ""},
        {"FromJson({}, null)", [](aotrun::String*, aotrun::String* o, aotrun::Object*)
         { JsonUtility::FromJson(o, nullptr); }, "ArgumentNullException"},
        {"FromJson({}, abstract)", [](aotrun::String*, aotrun::String* o, aotrun::Object*)
         { JsonUtility::FromJson(o, JsonTests_Type(kovraengine::Stream::StaticClass())); }, "ArgumentException"},
        {"FromJson({}, engine object type)", [](aotrun::String*, aotrun::String* o, aotrun::Object*)
         { JsonUtility::FromJson(o, JsonTests_Type(kovraengine::Transform::StaticClass())); }, "ArgumentException"},
        {"FillFromJson(null, null)", [](aotrun::String*, aotrun::String*, aotrun::Object*)
         { JsonUtility::FillFromJson(nullptr, nullptr); }, ""},
        {"FillFromJson({}, null)", [](aotrun::String*, aotrun::String* o, aotrun::Object*)
         { JsonUtility::FillFromJson(o, nullptr); }, "ArgumentNullException"},
        {"FillFromJson({}, engine object)", [](aotrun::String*, aotrun::String* o, aotrun::Object*)
         { JsonUtility::FillFromJson(o, JsonTests_EngineObject()); }, "ArgumentException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoreTest_RaisedClass([&] { c.call(empty, object, plain); }), c.raised);
    }
    aotrun::Exception* named = coretests::Raised(
        [&] { JsonUtility::FromJson(object, JsonTests_Type(kovraengine::Stream::StaticClass())); });
    EXPECT_NE(coretests::MessageOf(named).find("'Stream'"), std::string::npos);
}
