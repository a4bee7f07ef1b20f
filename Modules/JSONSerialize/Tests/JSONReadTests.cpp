// The JSON reading transfer: lookup, the flag stack, versions and the scalar conversion tables.
#include <gtest/gtest.h>

#include <vector>

#include "Modules/JSONSerialize/Tests/JSONReadTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/serialization/SafeReadTransfer.h"

TEST(JSONReadTest, LookupIsExactAndTheFirstDuplicateWins)
{
    bool didRead = true;
    EXPECT_EQ(5, JSONReadTest_Field<SInt32>(R"({"V":1})", 5, 0, &didRead));
    EXPECT_FALSE(didRead);
    EXPECT_EQ(1, JSONReadTest_Field<SInt32>(R"({"v":1,"v":2})", 5, 0, &didRead));
    EXPECT_TRUE(didRead);
    EXPECT_EQ(5, JSONReadTest_Field<SInt32>(R"({"vv":1})", 5, 0, &didRead));
    EXPECT_FALSE(didRead);
}

// Keys of one length that share their first or last bytes, the empty key, and a duplicate after
// others: each name finds exactly its own member, the first of duplicates.
TEST(JSONReadTest, LookupTellsApartKeysOfTheSameLength)
{
    const char* const text = R"({"xb1":1,"ab1":2,"ab2":3,"b1":4,"":5,"a1b":6,"ab1":7})";
    const struct
    {
        const char* name;
        SInt32 expected; // -1: not found
    } cases[] = {{"ab1", 2}, {"xb1", 1}, {"ab2", 3}, {"b1", 4}, {"", 5}, {"a1b", 6}, {"zb1", -1}, {"ab", -1}, {"1", -1}};
    JSONRead reader(text, 0, false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SInt32 value = -1;
        reader.Transfer(value, c.name);
        EXPECT_EQ(reader.DidReadLastField(), c.expected != -1);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(JSONReadTest, SInt32Conversions)
{
    struct Case
    {
        const char* value;
        SInt32 expected;
    };
    const Case cases[] = {
        {"7", 7},           {"7.9", 7},      {"-7.9", 0},         {"\"  -12abc\"", -12}, {"\"abc\"", 0},
        {"true", 0},        {"null", 0},     {"{}", 0},           {"[1]", 0},            {"-2147483648", INT32_MIN},
        {"3000000000", SInt32(3000000000u)}, {"1e300", -1},       {"-2.5", 0},           {"NaN", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, JSONReadTest_Field<SInt32>(std::string(R"({"v":)") + c.value + "}", 99)) << c.value;
}

TEST(JSONReadTest, ByteAndBooleanConversions)
{
    EXPECT_EQ(44, JSONReadTest_Field<UInt8>(R"({"v":300})", 9));
    EXPECT_EQ(0, JSONReadTest_Field<UInt8>(R"({"v":-1})", 9));
    struct Case
    {
        const char* value;
        UInt8 expected;
    };
    // A boolean script field: a byte with the boolean meta flag.
    const Case cases[] = {{"true", 1},  {"\"TRUE\"", 1}, {"\"False\"", 0}, {"1", 1},
                          {"0", 0},     {"2", 2},        {"null", 0},      {"\"yes\"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, JSONReadTest_Field<UInt8>(std::string(R"({"v":)") + c.value + "}", 9, kBoolByteFlag))
            << c.value;
    // Without the flag a JSON boolean is no number.
    EXPECT_EQ(0, JSONReadTest_Field<UInt8>(R"({"v":true})", 9));
    EXPECT_EQ(0xFFFF, JSONReadTest_Field<UInt16>(R"({"v":65535})", 9));
    EXPECT_EQ(1, JSONReadTest_Field<UInt16>(R"({"v":65537})", 9));
}

TEST(JSONReadTest, FloatConversions)
{
    EXPECT_EQ(1.5f, JSONReadTest_Field<float>(R"({"v":"1.5e3"})", 9.0f));
    EXPECT_EQ(-0.25f, JSONReadTest_Field<float>(R"({"v":"-0.25"})", 9.0f));
    EXPECT_EQ(0.0f, JSONReadTest_Field<float>(R"({"v":" 2"})", 9.0f));
    EXPECT_EQ(0.1f, JSONReadTest_Field<float>(R"({"v":0.1})", 9.0f));
    EXPECT_EQ(0.0f, JSONReadTest_Field<float>(R"({"v":null})", 9.0f));
    EXPECT_TRUE(std::isinf(JSONReadTest_Field<float>(R"({"v":-Infinity})", 9.0f)));
    EXPECT_TRUE(std::isinf(JSONReadTest_Field<float>(R"({"v":Inf})", 9.0f)));
    EXPECT_TRUE(std::isnan(JSONReadTest_Field<float>(R"({"v":-NaN})", 9.0f)));
}

TEST(JSONReadTest, StringConversions)
{
    struct Case
    {
        const char* value;
        const char* expected;
    };
    const Case cases[] = {{"42", "42"},       {"-1", "-1"},        {"1.5", "1.500000"},
                          {"false", "false"}, {"null", ""},        {"\"a\\u0000b\"", "a"},
                          {"[1]", ""},        {"4294967295", "4294967295"}, {"-5000000000", "-5000000000"}};
    for (const Case& c : cases)
    {
        const core::string text =
            JSONReadTest_Field<core::string>(std::string(R"({"v":)") + c.value + "}", core::string("old"));
        EXPECT_STREQ(c.expected, text.c_str()) << c.value;
    }
}

TEST(JSONReadTest, ArraysFromNullArrayAndOtherKinds)
{
    dynamic_array<SInt32> values;
    values.push_back(1);
    values.push_back(2);
    EXPECT_EQ(0u, JSONReadTest_Field(R"({"v":null})", values).size());
    ScopedLogCapture log;
    const dynamic_array<SInt32> kept = JSONReadTest_Field(R"({"v":5})", values);
    ASSERT_EQ(2u, kept.size());
    EXPECT_EQ(2, kept[1]);
    EXPECT_TRUE(log.Contains("Unexpected node type."));
    const dynamic_array<SInt32> read = JSONReadTest_Field(R"({"v":[3,"4",null]})", values);
    ASSERT_EQ(3u, read.size());
    EXPECT_EQ(3, read[0]);
    EXPECT_EQ(4, read[1]);
    EXPECT_EQ(0, read[2]);
    std::vector<core::string> texts = JSONReadTest_Field(R"({"v":["a",1,true]})", std::vector<core::string>());
    ASSERT_EQ(3u, texts.size());
    EXPECT_STREQ("true", texts[2].c_str());
}

TEST(JSONReadTest, BooleanArraysUseTheFlagPerElement)
{
    const dynamic_array<UInt8> flags =
        JSONReadTest_Field(R"({"v":[true,"false",1,2]})", dynamic_array<UInt8>(), kBoolByteFlag);
    ASSERT_EQ(4u, flags.size());
    EXPECT_EQ(1, flags[0]);
    EXPECT_EQ(0, flags[1]);
    EXPECT_EQ(1, flags[2]);
    EXPECT_EQ(2, flags[3]);
}

TEST(JSONReadTest, FormerNamesApplyInsideValuesOfAKnownType)
{
    RegisterFieldNameConversion("Vector3f", "X", "x");
    const Vector3f v = JSONReadTest_Field(R"({"v":{"X":1}})", Vector3f(5, 5, 5));
    EXPECT_EQ(1.0f, v.x);
    EXPECT_EQ(5.0f, v.y);
    // At the top level of a read the type name is null: no rename applies.
    RegisterFieldNameConversion("Vector3f", "oldV", "v");
    bool didRead = true;
    JSONReadTest_Field(R"({"oldV":{"x":1}})", Vector3f(), 0, &didRead);
    EXPECT_FALSE(didRead);
    ClearFieldNameConversions();
}

TEST(JSONReadTest, SerializedVersionLookup)
{
    struct Probe
    {
        SInt32 version = 0;
        static const char* GetTypeString() { return "Probe"; }
        void Transfer(JSONRead& transfer) { version = transfer.GetSerializedVersion(); }
    };
    struct Case
    {
        const char* value;
        SInt32 expected;
    };
    const Case cases[] = {{"{}", 1},
                          {R"({"serializedVersion":-1})", 1},
                          {R"({"serializedVersion":"2"})", 2},
                          {R"({"serializedVersion":3})", 3},
                          {R"({"serializedVersion":2.7})", 2},
                          {R"({"serializedVersion":null})", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, JSONReadTest_Field(std::string(R"({"v":)") + c.value + "}", Probe()).version)
            << c.value;
}

TEST(JSONReadTest, SkippableFieldsAndNonObjectParents)
{
    JSONRead reader(R"({"v":1,"o":[1]})", kSkipNonSerializableForJSON, false);
    SInt32 value = 7;
    reader.Transfer(value, "v", kIgnoreInJSONMask);
    EXPECT_FALSE(reader.DidReadLastField());
    EXPECT_EQ(7, value);
    reader.Transfer(value, "v");
    EXPECT_TRUE(reader.DidReadLastField());
    EXPECT_EQ(1, value);
    // A vector given an array reads nothing (no members), and still counts as read.
    Vector3f v(1, 2, 3);
    reader.Transfer(v, "o");
    EXPECT_TRUE(reader.DidReadLastField());
    EXPECT_EQ(Vector3f(1, 2, 3), v);
}

TEST(JSONReadTest, InSituParseReadsTheCallersCopy)
{
    char text[] = R"({"s":"caf\u00e9","n":1})";
    JSONRead reader(text, 0, true);
    ASSERT_TRUE(reader.IsRootObject());
    core::string s;
    reader.Transfer(s, "s");
    EXPECT_STREQ("caf\xc3\xa9", s.c_str());
}
