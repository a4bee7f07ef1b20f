// Hostile JSON (from disk, downloads, save games): never a crash, and what the reads promise holds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Modules/JSONSerialize/EngineValueTypes.h"
#include "Modules/JSONSerialize/Tests/JSONReadTestSupport.h"
#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Logging/LogCapture.h"

TEST(JSONBadInputTest, DeepNestingIsAParseOfItsOwnNotARecursion)
{
    const size_t depth = 1000000;
    std::string text = R"({"v":)";
    text.append(depth, '[');
    text.append(depth, ']');
    text += "}";
    JSONRead reader(text.c_str(), 0, false);
    ASSERT_TRUE(reader.IsRootObject());
    dynamic_array<SInt32> values;
    values.push_back(1);
    reader.Transfer(values, "v");
    ASSERT_EQ(1u, values.size()); // one element, an array: reads as 0
    EXPECT_EQ(0, values[0]);

    // Unclosed nesting is a parse error, not a crash.
    std::string open(depth, '{');
    JSONRead broken(open.c_str(), 0, false);
    EXPECT_TRUE(broken.HasParseError());
    EXPECT_FALSE(broken.IsRootObject());
    EXPECT_STRNE("", broken.GetParseErrorText());
}

TEST(JSONBadInputTest, GradientKeyCountsAboveEightAreCut)
{
    const Gradient g = JSONReadTest_Field(R"({"v":{"m_NumColorKeys":255,"m_NumAlphaKeys":9}})", Gradient());
    EXPECT_EQ(8, g.GetNumColorKeys());
    EXPECT_EQ(8, g.GetNumAlphaKeys());
    g.Evaluate(0.5f); // within the key arrays
    GradientColorTable table;
    g.BuildColorTable(&table);
    EXPECT_LE(table.count, 16u);
}

TEST(JSONBadInputTest, HexStringsOfTheWrongShapeLeaveTheFieldAlone)
{
    const char* const texts[] = {R"("01")", R"("010000000000000")", R"("01000000000000zz")", R"("")",
                                 R"("0100000000\u00000000")"};
    for (const char* value : texts)
        EXPECT_EQ(99, JSONReadTest_Field<SInt64>(std::string(R"({"v":)") + value + "}", 99, kTransferAsHex64Flag))
            << value;
    // Longer strings use their first sixteen digits; other kinds follow the ordinary rules.
    EXPECT_EQ(1, JSONReadTest_Field<SInt64>(R"({"v":"0100000000000000ff"})", 99, kTransferAsHex64Flag));
    EXPECT_EQ(5, JSONReadTest_Field<SInt64>(R"({"v":5})", 99, kTransferAsHex64Flag));
}

TEST(JSONBadInputTest, WrongKindsLeaveValuesAlone)
{
    // A value of the wrong kind reads no members; the field counts as read.
    bool didRead = false;
    const RectOffset offset = JSONReadTest_Field(R"({"v":"text"})", RectOffset{1, 2, 3, 4}, 0, &didRead);
    EXPECT_TRUE(didRead);
    EXPECT_EQ(4, offset.m_Bottom);
    AnimationCurve curve;
    curve.AddKey(Keyframe(1, 1));
    ScopedLogCapture log;
    EXPECT_EQ(1, JSONReadTest_Field(R"({"v":{"m_Curve":{"a":1}}})", curve).GetKeyCount());
    EXPECT_TRUE(log.Contains("Unexpected node type."));
    EXPECT_EQ(7, JSONReadTest_Field<SInt64>(R"({"v":{}})", 7));
    // A root that is not an object reads nothing.
    for (const char* root : {"[1]", "1", "null", "\"v\"", ""})
    {
        JSONRead reader(root, 0, false);
        EXPECT_FALSE(reader.IsRootObject()) << root;
        SInt32 value = 3;
        reader.Transfer(value, "v");
        EXPECT_EQ(3, value);
        EXPECT_FALSE(reader.DidReadLastField());
    }
    JSONRead none(nullptr, 0, false);
    EXPECT_TRUE(none.HasParseError());
}

TEST(JSONBadInputTest, LargeArraysAndLongKeysAreBoundedByTheText)
{
    std::string text = R"({"v":[)";
    for (int i = 0; i < 100000; ++i)
        text += i == 0 ? "{}" : ",{}";
    text += "],\"" + std::string(100000, 'k') + "\":1}";
    JSONRead reader(text.c_str(), 0, false);
    dynamic_array<GUIStyle> styles;
    reader.Transfer(styles, "v");
    EXPECT_EQ(100000u, styles.size());
    SInt32 value = 0;
    reader.Transfer(value, std::string(100000, 'k').c_str());
    EXPECT_EQ(1, value);
}

TEST(JSONBadInputTest, NumbersAtTheEdgesOfTheirForms)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    // Zero significands with large exponents were once read as about 1.3e294 (found by fuzzing).
    const Case cases[] = {
        {"0E111", 0.0},
        {"0.000e-400", 0.0},
        {"-0E111", -0.0},
        {"0.0e300", 0.0},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"0.1", 0.1},
        {"18446744073709551616", 18446744073709551616.0},
        {"-9223372036854775809", -9223372036854775809.0},
    };
    for (const Case& c : cases)
    {
        const double read = JSONReadTest_Field<double>(std::string(R"({"v":)") + c.text + "}", 7.0);
        EXPECT_EQ(c.expected, read) << c.text;
        EXPECT_EQ(std::signbit(c.expected), std::signbit(read)) << c.text;
    }
    // Integers keep their integer forms at the limits of each.
    EXPECT_EQ(-2147483648, JSONReadTest_Field<SInt32>(R"({"v":-2147483648})", 7));
    EXPECT_EQ(-9223372036854775807 - 1, JSONReadTest_Field<SInt64>(R"({"v":-9223372036854775808})", 7));
    EXPECT_EQ(18446744073709551615ull, JSONReadTest_Field<UInt64>(R"({"v":18446744073709551615})", 7));
    EXPECT_EQ(4294967295u, JSONReadTest_Field<UInt32>(R"({"v":4294967295})", 7));
    // A number beyond the double range is a parse error, in place or copied.
    for (bool inSitu : {false, true})
    {
        char text[] = R"({"v":1.8e308})";
        JSONRead reader(text, 0, inSitu);
        EXPECT_TRUE(reader.HasParseError());
        EXPECT_STREQ("Number too big to be stored in double.", reader.GetParseErrorText());
    }
}
