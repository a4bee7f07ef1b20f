// Script objects read from JSON: the conversions of each field kind, arrays kept or replaced,
// nested objects and references, the entry points' messages, hostile text, and a seeded
// write -> read round trip over objects with fields of every kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "Modules/JSONSerialize/ScriptObjectJSON.h"
#include "Modules/JSONSerialize/Tests/ScriptJSONTestClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace jsontests
{
namespace
{
// Reads text into object (or a new Every) and answers the object; message: the exception's text.
Every* ScriptJSONReadTest_Into(Every* object, const std::string& text, std::string* message = nullptr)
{
    InstallScriptJSONTestTables();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result =
        ScriptObjectFromJSON(core::string(text.c_str(), text.size()), object, Every::StaticClass(), &exception);
    if (message != nullptr)
        *message = exception != nullptr ? aotrun::StringToUtf8(aotrun::ExceptionGetMessage(
                                              static_cast<aotrun::Exception*>(exception)))
                                        : std::string();
    return static_cast<Every*>(result);
}

std::string ScriptJSONReadTest_Write(aotrun::Object* object)
{
    InstallScriptJSONTestTables(); // a test may write before it first reads
    const core::string text = ScriptObjectToJSON(object, 0);
    return std::string(text.c_str(), text.size());
}
} // namespace

TEST(ScriptObjectJSONRead, ScalarConversions)
{
    struct Case
    {
        const char* text;
        void (*check)(const Every&);
    };
    const Case cases[] = {
        {R"({"m_Bool":1})", [](const Every& e) { EXPECT_TRUE(e.m_Bool); }},
        {R"({"m_Bool":true})", [](const Every& e) { EXPECT_TRUE(e.m_Bool); }},
        {R"({"m_Bool":false})", [](const Every& e) { EXPECT_FALSE(e.m_Bool); }},
        {R"({"m_Bool":0})", [](const Every& e) { EXPECT_FALSE(e.m_Bool); }},
        // Only the boolean row reads true as 1: a byte given true reads 0.
        {R"({"m_Byte":true})", [](const Every& e) { EXPECT_EQ(0, e.m_Byte); }},
        {R"({"m_Short":70000})", [](const Every& e) { EXPECT_EQ(4464, e.m_Short); }},
        {R"({"m_Short":-3})", [](const Every& e) { EXPECT_EQ(-3, e.m_Short); }},
        {R"({"m_Short":-3.5})", [](const Every& e) { EXPECT_EQ(0, e.m_Short); }},
        {R"({"m_Short":"12abc"})", [](const Every& e) { EXPECT_EQ(12, e.m_Short); }},
        {R"({"m_Short":null})", [](const Every& e) { EXPECT_EQ(0, e.m_Short); }},
        {R"({"m_Long":1000000000000})", [](const Every& e) { EXPECT_EQ(1000000000000, e.m_Long); }},
        {R"({"m_Long":1e12})", [](const Every& e) { EXPECT_EQ(4294967295, e.m_Long); }},
        {R"({"m_Long":-2.0})", [](const Every& e) { EXPECT_EQ(0, e.m_Long); }},
        {R"({"m_Long":"-7"})", [](const Every& e) { EXPECT_EQ(-7, e.m_Long); }},
        {R"({"m_Long":null})", [](const Every& e) { EXPECT_EQ(99, e.m_Long); }},
        {R"({"m_ULong":18446744073709551615})", [](const Every& e) { EXPECT_EQ(~0ull, e.m_ULong); }},
        {R"({"m_Double":"0.1"})", [](const Every& e) { EXPECT_EQ(double(0.1f), e.m_Double); }},
        {R"({"m_Char":65})", [](const Every& e) { EXPECT_EQ(u'A', e.m_Char); }},
        {R"({"m_String":12})",
         [](const Every& e) { EXPECT_EQ("12", aotrun::StringToUtf8(e.m_String)); }},
        {R"({"m_Mask":{"m_Bits":32}})", [](const Every& e) { EXPECT_EQ(0xFFFF0020u, e.m_Mask.v[0]); }},
        {R"({"m_Mask":{"serializedVersion":"2","m_Bits":32}})",
         [](const Every& e) { EXPECT_EQ(32u, e.m_Mask.v[0]); }},
        {R"({"m_Property":{"id":"42"}})", [](const Every& e) { EXPECT_EQ(42, e.m_Property.v[0]); }},
        {R"({"m_Property":{"id":42}})", [](const Every& e) { EXPECT_EQ(42, e.m_Property.v[0]); }},
        {R"({"m_Property":{}})", [](const Every& e) { EXPECT_EQ(0, e.m_Property.v[0]); }},
        // Row 0, column 1 is the fifth stored float; the others keep their values.
        {R"({"m_Matrix":{"e01":5}})",
         [](const Every& e)
         {
             EXPECT_EQ(5.0f, e.m_Matrix.v[4]);
             EXPECT_EQ(9.0f, e.m_Matrix.v[1]);
         }},
        {R"({"m_V3":{"y":2}})",
         [](const Every& e)
         {
             EXPECT_EQ(9.0f, e.m_V3.v[0]);
             EXPECT_EQ(2.0f, e.m_V3.v[1]);
         }},
        {R"({"m_Color32":{"r":1,"a":300}})",
         [](const Every& e)
         {
             EXPECT_EQ(1, e.m_Color32.v[0]);
             EXPECT_EQ(7, e.m_Color32.v[1]);
         }},
        // A member the class lacks is ignored; fields the text lacks keep their values.
        {R"({"nothing":1})",
         [](const Every& e)
         {
             EXPECT_EQ(99, e.m_Long);
             EXPECT_EQ("kept", aotrun::StringToUtf8(e.m_String));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Every* every = aotrun::New<Every>();
        every->m_Long = 99;
        every->m_Short = 5;
        every->m_String = aotrun::Str("kept");
        for (float& f : every->m_Matrix.v)
            f = 9;
        for (float& f : every->m_V3.v)
            f = 9;
        for (uint8_t& b : every->m_Color32.v)
            b = 7;
        ASSERT_EQ(every, ScriptJSONReadTest_Into(every, c.text));
        c.check(*every);
    }
}

TEST(ScriptObjectJSONRead, ArraysAreKeptWhenTheLengthMatches)
{
    Every* every = aotrun::New<Every>();
    Array<int32_t>* three = Array<int32_t>::New(3);
    every->m_Ints = three;
    ScriptJSONReadTest_Into(every, R"({"m_Ints":[4,5,6]})");
    ASSERT_EQ(three, every->m_Ints);
    EXPECT_EQ(6, (*three)[2]);

    ScriptJSONReadTest_Into(every, R"({"m_Ints":[1,2,3,4]})");
    ASSERT_NE(three, every->m_Ints);
    ASSERT_EQ(4, int32_t(every->m_Ints->Length()));
    EXPECT_EQ(4, (*every->m_Ints)[3]);

    Array<int32_t>* four = every->m_Ints;
    ScriptJSONReadTest_Into(every, R"({"m_Ints":[]})");
    ASSERT_NE(four, every->m_Ints);
    EXPECT_EQ(0, int32_t(every->m_Ints->Length()));
    Array<int32_t>* empty = every->m_Ints;
    ScriptJSONReadTest_Into(every, R"({"m_Ints":[]})");
    EXPECT_EQ(empty, every->m_Ints); // already empty: kept

    // Absent: untouched. Null: empty, no message. Another kind: empty, with the message.
    Array<int32_t>* two = Array<int32_t>::New(2);
    every->m_Ints = two;
    ScriptJSONReadTest_Into(every, R"({"m_Other":[]})");
    EXPECT_EQ(two, every->m_Ints);
    {
        ScopedLogCapture capture;
        ScriptJSONReadTest_Into(every, R"({"m_Ints":null})");
        EXPECT_EQ(0, int32_t(every->m_Ints->Length()));
        EXPECT_EQ(0u, capture.Count());
    }
    {
        ScopedLogCapture capture;
        every->m_Vectors = Array<Vector3>::New(2);
        ScriptJSONReadTest_Into(every, R"({"m_Vectors":5})");
        EXPECT_EQ(0, int32_t(every->m_Vectors->Length()));
        EXPECT_TRUE(capture.Contains("Unexpected node type."));
    }
    ScriptJSONReadTest_Into(every, R"({"m_Vectors":[{"x":1,"y":2,"z":3},{"z":4}]})");
    ASSERT_EQ(2, int32_t(every->m_Vectors->Length()));
    EXPECT_EQ(3.0f, (*every->m_Vectors)[0].v[2]);
    EXPECT_EQ(0.0f, (*every->m_Vectors)[1].v[0]);
    EXPECT_EQ(4.0f, (*every->m_Vectors)[1].v[2]);

    ScriptJSONReadTest_Into(every, R"({"m_Strings":["a",3,null],"m_Bools":[1,true,false,0],"m_IntList":[9,8,7]})");
    ASSERT_EQ(3, int32_t(every->m_Strings->Length()));
    EXPECT_EQ("3", aotrun::StringToUtf8((*every->m_Strings)[1]));
    ASSERT_EQ(4, int32_t(every->m_Bools->Length()));
    EXPECT_TRUE((*every->m_Bools)[1]);
    EXPECT_FALSE((*every->m_Bools)[2]);
    ASSERT_NE(nullptr, every->m_IntList);
    ASSERT_EQ(3, every->m_IntList->get_Count());
    EXPECT_EQ(7, every->m_IntList->get_Item(2));
}

TEST(ScriptObjectJSONRead, FixedBuffersTakeAtMostTheirCapacity)
{
    Every* every = aotrun::New<Every>();
    ScriptJSONReadTest_Into(every, R"({"m_Holder":{"buffer":[1,2,3,4,5,6]}})");
    EXPECT_EQ(1, every->m_Holder.buffer.FixedElementField);
    EXPECT_EQ(4, every->m_Holder.buffer.rest[2]);
    ScriptJSONReadTest_Into(every, R"({"m_Holder":{"buffer":[9,8]}})");
    EXPECT_EQ(9, every->m_Holder.buffer.FixedElementField);
    EXPECT_EQ(8, every->m_Holder.buffer.rest[0]);
    EXPECT_EQ(3, every->m_Holder.buffer.rest[1]);
    EXPECT_EQ(4, every->m_Holder.buffer.rest[2]);
    ScriptJSONReadTest_Into(every, R"({"m_Holder":{"buffer":"no"}})");
    EXPECT_EQ(9, every->m_Holder.buffer.FixedElementField);
}

TEST(ScriptObjectJSONRead, NestedObjectsAndStructs)
{
    Every* every = aotrun::New<Every>();
    every->m_Holder.a = 3;
    // A null class field gets a new object even when the text lacks its key.
    ScriptJSONReadTest_Into(every, R"({"m_Holder":{}})");
    ASSERT_NE(nullptr, every->m_Item);
    EXPECT_EQ(3, every->m_Holder.a); // present with none of its keys: kept

    Item* item = every->m_Item;
    ScriptJSONReadTest_Into(every, R"({"m_Item":{"label":"x"}})");
    EXPECT_EQ(item, every->m_Item);
    EXPECT_EQ("x", aotrun::StringToUtf8(item->label));

    every->m_Items = Array<Item*>::New(2);
    Item* first = aotrun::New<Item>();
    (*every->m_Items)[0] = first;
    Array<Item*>* items = every->m_Items;
    ScriptJSONReadTest_Into(every, R"({"m_Items":[{"value":1},{"value":2}]})");
    ASSERT_EQ(items, every->m_Items);
    EXPECT_EQ(first, (*items)[0]);
    EXPECT_EQ(1, first->value);
    ASSERT_NE(nullptr, (*items)[1]);
    EXPECT_EQ(2, (*items)[1]->value);

    ScriptJSONReadTest_Into(every, R"({"m_Items":[{},{},{"value":3}]})");
    ASSERT_NE(items, every->m_Items);
    ASSERT_EQ(3, int32_t(every->m_Items->Length()));
    EXPECT_NE(first, (*every->m_Items)[0]);
    EXPECT_EQ(3, (*every->m_Items)[2]->value);

    ScriptJSONReadTest_Into(every, R"({"m_Holders":[{"a":1},{"a":2,"buffer":[5]}]})");
    ASSERT_EQ(2, int32_t(every->m_Holders->Length()));
    EXPECT_EQ(2, (*every->m_Holders)[1].a);
    EXPECT_EQ(5, (*every->m_Holders)[1].buffer.FixedElementField);

    // An array of nested objects given another kind logs and keeps its array.
    Array<Holder>* holders = every->m_Holders;
    ScopedLogCapture capture;
    ScriptJSONReadTest_Into(every, R"({"m_Holders":"x"})");
    EXPECT_EQ(holders, every->m_Holders);
    EXPECT_TRUE(capture.Contains("Unexpected node type."));
}

TEST(ScriptObjectJSONRead, References)
{
    GameObject* go = CreateObjectFromCode<GameObject>();
    ASSERT_NE(nullptr, go);
    ScriptingObjectPtr wrapper = ScriptingObjectNewBound(scriptingtests::EngineGameObject::StaticClass(), go);
    const std::string id = std::to_string(go->GetInstanceID());
    Every* every = aotrun::New<Every>();
    ScriptJSONReadTest_Into(every, R"({"m_Ref":{"m_FileID":)" + id + R"(,"m_PathID":77}})");
    EXPECT_EQ(wrapper, every->m_Ref);
    ScriptJSONReadTest_Into(every, R"({"m_Int":1})");
    EXPECT_EQ(wrapper, every->m_Ref); // absent: kept
    ScriptJSONReadTest_Into(every, R"({"m_Ref":{"m_FileID":0}})");
    EXPECT_EQ(nullptr, every->m_Ref);
    every->m_Ref = static_cast<EngineObject*>(wrapper);
    ScriptJSONReadTest_Into(every, R"({"m_Ref":{"m_PathID":5}})");
    EXPECT_EQ(nullptr, every->m_Ref);

    every->m_Refs = Array<EngineObject*>::New(3);
    Array<EngineObject*>* refs = every->m_Refs;
    ScriptJSONReadTest_Into(every, R"({"m_Refs":[{"m_FileID":)" + id + R"(},{},{"m_FileID":)" + id + "}]}");
    ASSERT_EQ(refs, every->m_Refs);
    EXPECT_EQ(wrapper, (*refs)[0]);
    EXPECT_EQ(nullptr, (*refs)[1]);
    EXPECT_EQ(wrapper, (*refs)[2]);
    {
        ScopedLogCapture capture;
        ScriptJSONReadTest_Into(every, R"({"m_Refs":7})");
        EXPECT_EQ(0, int32_t(every->m_Refs->Length()));
        EXPECT_TRUE(capture.Contains("Unexpected node type."));
    }
    {
        // An object of a class the field cannot hold is refused, as the other reading passes do.
        ScopedLogCapture capture;
        every->m_Component = nullptr;
        ScriptJSONReadTest_Into(every, R"({"m_Component":{"m_FileID":)" + id + "}}");
        EXPECT_EQ(nullptr, every->m_Component);
        EXPECT_TRUE(capture.Contains("Reference to an object of class"));
    }
    DestroyObjectImmediate(go);
    // An instance ID that names no object reads as null.
    every->m_Ref = static_cast<EngineObject*>(wrapper);
    ScriptJSONReadTest_Into(every, R"({"m_Ref":{"m_FileID":)" + id + "}}");
    EXPECT_EQ(nullptr, every->m_Ref);
}

TEST(ScriptObjectJSONRead, EntryPointFaults)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "JSON parse error: The document is empty."},
        {"{} {}", "JSON parse error: The document root must not follow by other values."},
        {R"({"m_Int":)", "JSON parse error: Invalid value."},
        {R"({"m_Int":1,})", "JSON parse error: Missing a name for object member."},
        {R"({"s":"\u12G4"})", "JSON parse error: Incorrect hex digit after \\u escape in string."},
        {"[1,2]", "JSON must represent an object type."},
        {"5", "JSON must represent an object type."},
        {"null", "JSON must represent an object type."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string message;
        EXPECT_EQ(nullptr, ScriptJSONReadTest_Into(nullptr, c.text, &message));
        EXPECT_EQ(c.message, message);
        // An existing object is left untouched.
        Every* every = aotrun::New<Every>();
        every->m_Int = 4;
        EXPECT_EQ(nullptr, ScriptJSONReadTest_Into(every, c.text, &message));
        EXPECT_EQ(c.message, message);
        EXPECT_EQ(4, every->m_Int);
    }
    std::string message;
    Every* created = ScriptJSONReadTest_Into(nullptr, R"({"m_Int":8})", &message);
    ASSERT_NE(nullptr, created);
    EXPECT_EQ("", message);
    EXPECT_EQ(8, created->m_Int);
}

TEST(ScriptObjectJSONRead, HostileText)
{
    Every* every = aotrun::New<Every>();
    // Deep nesting inside a field: parsed without recursion, read as a wrong kind.
    std::string deep = R"({"m_Item":{"value":)";
    deep.append(200000, '[');
    deep.append(200000, ']');
    deep += R"(},"m_Int":3})";
    ASSERT_EQ(every, ScriptJSONReadTest_Into(every, deep));
    EXPECT_EQ(3, every->m_Int);
    EXPECT_EQ(0, every->m_Item->value);

    // Unclosed nesting is a parse error.
    std::string message;
    EXPECT_EQ(nullptr, ScriptJSONReadTest_Into(every, std::string(100000, '{'), &message));
    EXPECT_EQ(0u, message.find("JSON parse error: "));

    // Large counts are bounded by the text itself.
    std::string many = R"({"m_Ints":[)";
    for (int i = 0; i < 100000; ++i)
        many += i ? ",1" : "1";
    many += "]}";
    ScriptJSONReadTest_Into(every, many);
    EXPECT_EQ(100000, int32_t(every->m_Ints->Length()));

    // Text with a NUL ends there.
    ScriptJSONReadTest_Into(every, std::string(R"({"m_Int":5})") + '\0' + "garbage");
    EXPECT_EQ(5, every->m_Int);
}

TEST(ScriptObjectJSONRead, NotANumberAndInfinitiesRoundTrip)
{
    Every* every = aotrun::New<Every>();
    every->m_Float = std::numeric_limits<float>::quiet_NaN();
    every->m_Double = -std::numeric_limits<double>::infinity();
    every->m_V3 = {{std::numeric_limits<float>::infinity(), -0.0f, 1}};
    Every* back = ScriptJSONReadTest_Into(nullptr, ScriptJSONReadTest_Write(every));
    ASSERT_NE(nullptr, back);
    EXPECT_TRUE(std::isnan(back->m_Float));
    EXPECT_EQ(-std::numeric_limits<double>::infinity(), back->m_Double);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), back->m_V3.v[0]);
    EXPECT_FALSE(std::signbit(back->m_V3.v[1])); // negative zero comes back as zero
}

namespace
{
struct ScriptJSONRoundTrip_Random
{
    std::mt19937_64 engine;
    template <class T>
    T Int()
    {
        return static_cast<T>(engine());
    }
    float Float() { return std::uniform_real_distribution<float>(-1e6f, 1e6f)(engine); }
    double Double() { return std::uniform_real_distribution<double>(-1e12, 1e12)(engine); }
    int32_t Count() { return int32_t(engine() % 5); }
    String* Text()
    {
        static const char* const kTexts[] = {"", "a", "tab\there", "quote\"", "\xC3\xA9\xE2\x82\xAC", "long text"};
        return aotrun::Str(kTexts[engine() % 6]);
    }
    template <class S>
    void Fill(S& value)
    {
        typedef std::remove_reference_t<decltype(value.v[0])> Element;
        for (Element& v : value.v)
        {
            if constexpr (std::is_floating_point_v<Element>)
                v = Float();
            else
                v = Int<Element>();
        }
    }
};

void ScriptJSONRoundTrip_Fill(Every& e, ScriptJSONRoundTrip_Random& r)
{
    e.m_Bool = r.engine() & 1;
    e.m_Byte = r.Int<uint8_t>();
    e.m_SByte = r.Int<int8_t>();
    e.m_Short = r.Int<int16_t>();
    e.m_UShort = r.Int<uint16_t>();
    e.m_Char = r.Int<char16_t>();
    e.m_Int = r.Int<int32_t>();
    e.m_UInt = r.Int<uint32_t>();
    e.m_Long = r.Int<int64_t>();
    e.m_ULong = r.Int<uint64_t>();
    e.m_Float = r.Float();
    e.m_Double = r.Double();
    e.m_String = r.Text();
    r.Fill(e.m_V2);
    r.Fill(e.m_V2i);
    r.Fill(e.m_V3);
    r.Fill(e.m_V3i);
    r.Fill(e.m_V4);
    r.Fill(e.m_Q);
    r.Fill(e.m_Color);
    r.Fill(e.m_Color32);
    r.Fill(e.m_Rect);
    r.Fill(e.m_RectInt);
    r.Fill(e.m_Bounds);
    r.Fill(e.m_BoundsInt);
    r.Fill(e.m_Matrix);
    r.Fill(e.m_Mask);
    r.Fill(e.m_Property);
    e.m_Ints = Array<int32_t>::New(r.Count());
    for (int32_t i = 0; i < int32_t(e.m_Ints->Length()); ++i)
        (*e.m_Ints)[i] = r.Int<int32_t>();
    e.m_Bools = Array<bool>::New(r.Count());
    for (int32_t i = 0; i < int32_t(e.m_Bools->Length()); ++i)
        (*e.m_Bools)[i] = r.engine() & 1;
    e.m_Longs = Array<int64_t>::New(r.Count());
    for (int32_t i = 0; i < int32_t(e.m_Longs->Length()); ++i)
        (*e.m_Longs)[i] = r.Int<int64_t>();
    e.m_Doubles = Array<double>::New(r.Count());
    for (int32_t i = 0; i < int32_t(e.m_Doubles->Length()); ++i)
        (*e.m_Doubles)[i] = r.Double();
    e.m_Vectors = Array<Vector3>::New(r.Count());
    for (int32_t i = 0; i < int32_t(e.m_Vectors->Length()); ++i)
        r.Fill((*e.m_Vectors)[i]);
    e.m_Matrices = Array<Matrix4x4>::New(r.Count());
    for (int32_t i = 0; i < int32_t(e.m_Matrices->Length()); ++i)
        r.Fill((*e.m_Matrices)[i]);
    e.m_Strings = Array<String*>::New(r.Count());
    for (int32_t i = 0; i < int32_t(e.m_Strings->Length()); ++i)
        (*e.m_Strings)[i] = r.Text();
    e.m_IntList = aotrun::New<List<int32_t>>();
    for (int32_t i = r.Count(); i > 0; --i)
        e.m_IntList->Add(r.Int<int32_t>());
    e.m_Holder.a = r.Int<int32_t>();
    e.m_Holder.buffer.FixedElementField = r.Int<int32_t>();
    for (int32_t& v : e.m_Holder.buffer.rest)
        v = r.Int<int32_t>();
    e.m_Item = aotrun::New<Item>();
    e.m_Item->value = r.Int<int32_t>();
    e.m_Item->label = r.Text();
    e.m_Items = Array<Item*>::New(r.Count());
    for (int32_t i = 0; i < int32_t(e.m_Items->Length()); ++i)
    {
        Item* item = aotrun::New<Item>();
        item->value = r.Int<int32_t>();
        item->label = r.Text();
        (*e.m_Items)[i] = item;
    }
    e.m_Holders = Array<Holder>::New(r.Count());
    for (int32_t i = 0; i < int32_t(e.m_Holders->Length()); ++i)
        (*e.m_Holders)[i].a = r.Int<int32_t>();
}

template <class T>
void ScriptJSONRoundTrip_ExpectArray(Array<T>* expected, Array<T>* actual, const char* name)
{
    ASSERT_NE(nullptr, actual) << name;
    ASSERT_EQ(expected->Length(), actual->Length()) << name;
    if constexpr (std::is_same_v<T, String*>)
    {
        for (int32_t i = 0; i < int32_t(expected->Length()); ++i)
            EXPECT_EQ(aotrun::StringToUtf8((*expected)[i]), aotrun::StringToUtf8((*actual)[i])) << name;
    }
    else if (expected->Length() != 0)
    {
        EXPECT_EQ(0, std::memcmp(&(*expected)[0], &(*actual)[0], sizeof(T) * size_t(expected->Length()))) << name;
    }
}
} // namespace

TEST(ScriptObjectJSONRead, SeededRoundTripOfEveryFieldKind)
{
    InstallScriptJSONTestTables();
    ScriptJSONRoundTrip_Random random{std::mt19937_64(20261217)};
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        Every* original = aotrun::New<Every>();
        ScriptJSONRoundTrip_Fill(*original, random);
        const std::string text = ScriptJSONReadTest_Write(original);
        Every* back = ScriptJSONReadTest_Into(nullptr, text);
        ASSERT_NE(nullptr, back) << text;
        // Every plain value field lies between m_Bool and m_String, and between m_V2 and m_Ints.
        EXPECT_EQ(0, std::memcmp(&original->m_Bool, &back->m_Bool,
                                 size_t(reinterpret_cast<char*>(&original->m_String) -
                                        reinterpret_cast<char*>(&original->m_Bool))));
        EXPECT_EQ(0, std::memcmp(&original->m_V2, &back->m_V2,
                                 size_t(reinterpret_cast<char*>(&original->m_Ints) -
                                        reinterpret_cast<char*>(&original->m_V2))));
        EXPECT_EQ(aotrun::StringToUtf8(original->m_String), aotrun::StringToUtf8(back->m_String));
        ScriptJSONRoundTrip_ExpectArray(original->m_Ints, back->m_Ints, "m_Ints");
        ScriptJSONRoundTrip_ExpectArray(original->m_Bools, back->m_Bools, "m_Bools");
        ScriptJSONRoundTrip_ExpectArray(original->m_Longs, back->m_Longs, "m_Longs");
        ScriptJSONRoundTrip_ExpectArray(original->m_Doubles, back->m_Doubles, "m_Doubles");
        ScriptJSONRoundTrip_ExpectArray(original->m_Vectors, back->m_Vectors, "m_Vectors");
        ScriptJSONRoundTrip_ExpectArray(original->m_Matrices, back->m_Matrices, "m_Matrices");
        ScriptJSONRoundTrip_ExpectArray(original->m_Strings, back->m_Strings, "m_Strings");
        ASSERT_NE(nullptr, back->m_IntList);
        ASSERT_EQ(original->m_IntList->get_Count(), back->m_IntList->get_Count());
        for (int32_t i = 0; i < original->m_IntList->get_Count(); ++i)
            EXPECT_EQ(original->m_IntList->get_Item(i), back->m_IntList->get_Item(i));
        EXPECT_EQ(0, std::memcmp(&original->m_Holder, &back->m_Holder, sizeof(Holder)));
        EXPECT_EQ(original->m_Item->value, back->m_Item->value);
        EXPECT_EQ(aotrun::StringToUtf8(original->m_Item->label), aotrun::StringToUtf8(back->m_Item->label));
        ASSERT_EQ(original->m_Items->Length(), back->m_Items->Length());
        for (int32_t i = 0; i < int32_t(original->m_Items->Length()); ++i)
        {
            EXPECT_EQ((*original->m_Items)[i]->value, (*back->m_Items)[i]->value);
            EXPECT_EQ(aotrun::StringToUtf8((*original->m_Items)[i]->label),
                      aotrun::StringToUtf8((*back->m_Items)[i]->label));
        }
        ScriptJSONRoundTrip_ExpectArray(original->m_Holders, back->m_Holders, "m_Holders");
        // The text of the copy is the text of the original.
        EXPECT_EQ(text, ScriptJSONReadTest_Write(back));
    }
}
} // namespace jsontests
