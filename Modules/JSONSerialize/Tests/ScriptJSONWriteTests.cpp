// Script objects written as JSON: the text of every field kind byte for byte, both layouts, and
// what writing does to the object (null nested objects are created, null arrays stay null).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Modules/JSONSerialize/ScriptObjectJSON.h"
#include "Modules/JSONSerialize/Tests/ScriptJSONTestClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace jsontests
{
namespace
{
std::string ScriptJSONWriteTest_Text(aotrun::Object* object, UInt32 flags = 0)
{
    InstallScriptJSONTestTables();
    const core::string text = ScriptObjectToJSON(object, flags);
    return std::string(text.c_str(), text.size());
}

// The members a default Every writes, in declaration order.
const char* const kScriptJSONWriteTest_DefaultEvery =
    R"({"m_Bool":false,"m_Byte":0,"m_SByte":0,"m_Short":0,"m_UShort":0,"m_Char":0,"m_Int":0,"m_UInt":0,)"
    R"("m_Long":0,"m_ULong":0,"m_Float":0.0,"m_Double":0.0,"m_String":"",)"
    R"("m_V2":{"x":0.0,"y":0.0},"m_V2i":{"x":0,"y":0},"m_V3":{"x":0.0,"y":0.0,"z":0.0},)"
    R"("m_V3i":{"x":0,"y":0,"z":0},"m_V4":{"x":0.0,"y":0.0,"z":0.0,"w":0.0},)"
    R"("m_Q":{"x":0.0,"y":0.0,"z":0.0,"w":0.0},"m_Color":{"r":0.0,"g":0.0,"b":0.0,"a":0.0},)"
    R"("m_Color32":{"r":0,"g":0,"b":0,"a":0},)"
    R"("m_Rect":{"serializedVersion":"2","x":0.0,"y":0.0,"width":0.0,"height":0.0},)"
    R"("m_RectInt":{"x":0,"y":0,"width":0,"height":0},)"
    R"("m_Bounds":{"m_Center":{"x":0.0,"y":0.0,"z":0.0},"m_Extent":{"x":0.0,"y":0.0,"z":0.0}},)"
    R"("m_BoundsInt":{"m_Position":{"x":0,"y":0,"z":0},"m_Size":{"x":0,"y":0,"z":0}},)"
    R"("m_Matrix":{"e00":0.0,"e01":0.0,"e02":0.0,"e03":0.0,"e10":0.0,"e11":0.0,"e12":0.0,"e13":0.0,)"
    R"("e20":0.0,"e21":0.0,"e22":0.0,"e23":0.0,"e30":0.0,"e31":0.0,"e32":0.0,"e33":0.0},)"
    R"("m_Mask":{"serializedVersion":"2","m_Bits":0},"m_Property":{"id":"0"},)"
    R"("m_Ints":[],"m_Bools":[],"m_Longs":[],"m_Doubles":[],"m_Vectors":[],"m_Matrices":[],"m_Strings":[],)"
    R"("m_IntList":[],"m_Holder":{"a":0,"buffer":[0,0,0,0]},"m_Item":{"value":0,"label":""},)"
    R"("m_Items":[],"m_Holders":[],"m_Ref":{"m_FileID":0,"m_PathID":0},"m_Refs":[],)"
    R"("m_Component":{"m_FileID":0,"m_PathID":0}})";
} // namespace

TEST(ScriptObjectJSONWrite, SimpleObjectCompactAndPretty)
{
    Simple* simple = aotrun::New<Simple>();
    simple->a = 1;
    simple->f = 0.1f;
    simple->b = true;
    EXPECT_EQ(R"({"a":1,"f":0.10000000149011612,"b":true,"s":""})", ScriptJSONWriteTest_Text(simple));
    EXPECT_EQ("{\n    \"a\": 1,\n    \"f\": 0.10000000149011612,\n    \"b\": true,\n    \"s\": \"\"\n}",
              ScriptJSONWriteTest_Text(simple, 1));
    EXPECT_EQ(nullptr, simple->s); // a null string is written as "" and stays null
}

TEST(ScriptObjectJSONWrite, EveryFieldKindOfADefaultObject)
{
    Every* every = aotrun::New<Every>();
    EXPECT_EQ(kScriptJSONWriteTest_DefaultEvery, ScriptJSONWriteTest_Text(every));
    // Writing creates the null nested object; null arrays and lists stay null.
    EXPECT_NE(nullptr, every->m_Item);
    EXPECT_EQ(nullptr, every->m_Ints);
    EXPECT_EQ(nullptr, every->m_IntList);
    EXPECT_EQ(nullptr, every->m_Ref);
}

TEST(ScriptObjectJSONWrite, FieldForms)
{
    struct Case
    {
        const char* expected; // the member as it appears in the compact text
        void (*set)(Every&);
    };
    const Case cases[] = {
        {R"("m_Char":65)", [](Every& e) { e.m_Char = u'A'; }},
        {R"("m_Byte":200)", [](Every& e) { e.m_Byte = 200; }},
        {R"("m_Bool":true)", [](Every& e) { e.m_Bool = true; }},
        {R"("m_SByte":-128)", [](Every& e) { e.m_SByte = -128; }},
        {R"("m_UShort":65535)", [](Every& e) { e.m_UShort = 65535; }},
        {R"("m_UInt":4294967295)", [](Every& e) { e.m_UInt = 4294967295u; }},
        {R"("m_ULong":18446744073709551615)", [](Every& e) { e.m_ULong = ~0ull; }},
        {R"("m_Long":-1)", [](Every& e) { e.m_Long = -1; }},
        {R"("m_Float":Infinity)", [](Every& e) { e.m_Float = std::numeric_limits<float>::infinity(); }},
        {R"("m_Float":-Infinity)", [](Every& e) { e.m_Float = -std::numeric_limits<float>::infinity(); }},
        {R"("m_Float":NaN)", [](Every& e) { e.m_Float = std::numeric_limits<float>::quiet_NaN(); }},
        {R"("m_Float":0.0)", [](Every& e) { e.m_Float = -0.0f; }},
        {R"("m_Double":1e21)", [](Every& e) { e.m_Double = 1e21; }},
        {R"("m_Double":100000000000000000000.0)", [](Every& e) { e.m_Double = 1e20; }},
        {R"("m_Double":1e-7)", [](Every& e) { e.m_Double = 1e-7; }},
        {R"("m_Double":0.000001)", [](Every& e) { e.m_Double = 0.000001; }},
        {"\"m_String\":\"a\\t\\\"\xC3\xA9\"", [](Every& e) { e.m_String = aotrun::Str("a\t\"\xC3\xA9"); }},
        {R"("m_Property":{"id":"5"})", [](Every& e) { e.m_Property.v[0] = 5; }},
        {R"("m_Property":{"id":"-5"})", [](Every& e) { e.m_Property.v[0] = -5; }},
        {R"("m_Mask":{"serializedVersion":"2","m_Bits":4294967295})", [](Every& e) { e.m_Mask.v[0] = ~0u; }},
        {R"("m_Matrix":{"e00":1.0,"e01":0.0,"e02":0.0,"e03":1.0,"e10":0.0,"e11":1.0,"e12":0.0,"e13":2.0,)"
         R"("e20":0.0,"e21":0.0,"e22":1.0,"e23":3.0,"e30":0.0,"e31":0.0,"e32":0.0,"e33":1.0})",
         [](Every& e)
         {
             // Stored column by column: the translation is the fourth column.
             for (int i = 0; i < 4; ++i)
                 e.m_Matrix.v[i * 4 + i] = 1;
             e.m_Matrix.v[12] = 1;
             e.m_Matrix.v[13] = 2;
             e.m_Matrix.v[14] = 3;
         }},
        {R"("m_Color32":{"r":1,"g":2,"b":3,"a":255})", [](Every& e) { e.m_Color32 = {{1, 2, 3, 255}}; }},
        {R"("m_Ints":[1,-2])",
         [](Every& e)
         {
             e.m_Ints = Array<int32_t>::New(2);
             (*e.m_Ints)[0] = 1;
             (*e.m_Ints)[1] = -2;
         }},
        {R"("m_Bools":[true,false])",
         [](Every& e)
         {
             e.m_Bools = Array<bool>::New(2);
             (*e.m_Bools)[0] = true;
         }},
        {R"("m_Strings":["x",""])",
         [](Every& e)
         {
             e.m_Strings = Array<String*>::New(2);
             (*e.m_Strings)[0] = aotrun::Str("x");
         }},
        {R"("m_Vectors":[{"x":1.0,"y":2.0,"z":3.0}])",
         [](Every& e)
         {
             e.m_Vectors = Array<Vector3>::New(1);
             (*e.m_Vectors)[0] = {{1, 2, 3}};
         }},
        // A list writes its count of elements, not its capacity.
        {R"("m_IntList":[7,8])",
         [](Every& e)
         {
             e.m_IntList = aotrun::New<List<int32_t>>();
             for (int32_t v : {7, 8})
                 e.m_IntList->Add(v);
         }},
        {R"("m_Holder":{"a":3,"buffer":[1,2,3,4]})",
         [](Every& e)
         {
             e.m_Holder.a = 3;
             e.m_Holder.buffer.FixedElementField = 1;
             e.m_Holder.buffer.rest[0] = 2;
             e.m_Holder.buffer.rest[1] = 3;
             e.m_Holder.buffer.rest[2] = 4;
         }},
        {R"("m_Items":[{"value":1,"label":"one"},{"value":0,"label":""}])",
         [](Every& e)
         {
             e.m_Items = Array<Item*>::New(2);
             Item* item = aotrun::New<Item>();
             item->value = 1;
             item->label = aotrun::Str("one");
             (*e.m_Items)[0] = item;
         }},
        {R"("m_Holders":[{"a":5,"buffer":[0,0,0,0]}])",
         [](Every& e)
         {
             e.m_Holders = Array<Holder>::New(1);
             (*e.m_Holders)[0].a = 5;
         }},
    };
    for (const Case& c : cases)
    {
        Every* every = aotrun::New<Every>();
        c.set(*every);
        const std::string text = ScriptJSONWriteTest_Text(every);
        EXPECT_NE(std::string::npos, text.find(c.expected)) << c.expected << "\n" << text;
    }
}

TEST(ScriptObjectJSONWrite, NullElementsOfClassArraysAreCreated)
{
    Every* every = aotrun::New<Every>();
    every->m_Items = Array<Item*>::New(2);
    ScriptJSONWriteTest_Text(every);
    EXPECT_NE(nullptr, (*every->m_Items)[0]);
    EXPECT_NE(nullptr, (*every->m_Items)[1]);
}

TEST(ScriptObjectJSONWrite, ReferencesAreWrittenAsInstanceIDs)
{
    GameObject* go = CreateObjectFromCode<GameObject>();
    ASSERT_NE(nullptr, go);
    ScriptingObjectPtr wrapper = ScriptingObjectNewBound(scriptingtests::EngineGameObject::StaticClass(), go);
    Every* every = aotrun::New<Every>();
    every->m_Ref = static_cast<EngineObject*>(wrapper);
    every->m_Refs = Array<EngineObject*>::New(2);
    (*every->m_Refs)[1] = static_cast<EngineObject*>(wrapper);
    const std::string id = std::to_string(go->GetInstanceID());
    const std::string text = ScriptJSONWriteTest_Text(every);
    EXPECT_NE(std::string::npos, text.find(R"("m_Ref":{"m_FileID":)" + id + R"(,"m_PathID":0})")) << text;
    EXPECT_NE(std::string::npos,
              text.find(R"("m_Refs":[{"m_FileID":0,"m_PathID":0},{"m_FileID":)" + id + R"(,"m_PathID":0}])"))
        << text;
    DestroyObjectImmediate(go);
}

TEST(ScriptObjectJSONWrite, NullObjectLeavesTheTextAlone)
{
    InstallScriptJSONTestTables();
    core::string text("kept");
    WriteScriptObjectJSON(nullptr, text, 0, 0);
    EXPECT_STREQ("kept", text.c_str());
}
} // namespace jsontests
