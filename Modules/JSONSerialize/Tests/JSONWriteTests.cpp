// The JSON text of engine values: golden texts, compact and pretty, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Modules/JSONSerialize/EngineValueTypes.h"
#include "Modules/JSONSerialize/JSONWrite.h"
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Curves/Gradient.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Strings/PropertyName.h"

namespace
{
std::string JSONWriteTest_Text(const JSONWrite& writer, UInt32 flags = 0)
{
    core::string text;
    writer.OutputToString(text, flags);
    return std::string(text.c_str(), text.size());
}

struct JSONWriteTest_Empty
{
    static const char* GetTypeString() { return "Empty"; }
    template <class T>
    void Transfer(T&)
    {
    }
};

struct JSONWriteTest_Constant
{
    const char* text;
};
} // namespace

TEST(JSONWriteTest, ScalarsOfAClassAsDocumented)
{
    JSONWrite writer;
    const SInt32 a = 1;
    const float f = 0.1f;
    const bool b = true;
    const core::string s;
    writer.Transfer(a, "a");
    writer.Transfer(f, "f");
    writer.Transfer(b, "b");
    writer.Transfer(s, "s");
    EXPECT_EQ(R"({"a":1,"f":0.10000000149011612,"b":true,"s":""})", JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, IntAndVectorCompact)
{
    JSONWrite writer;
    writer.Transfer(SInt32(1), "a");
    writer.Transfer(Vector2f(0.5f, -2.0f), "v");
    EXPECT_EQ(R"({"a":1,"v":{"x":0.5,"y":-2.0}})", JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, FloatingNumberForms)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1e21, "1e21"},
        {1e20, "100000000000000000000.0"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {1.0, "1.0"},
        {1.5, "1.5"},
        {123.456, "123.456"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {double(1e30f), "1.0000000150474662e30"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const Case& c : cases)
    {
        JSONWrite writer;
        writer.Transfer(c.value, "d");
        EXPECT_EQ(std::string(R"({"d":)") + c.text + "}", JSONWriteTest_Text(writer)) << c.text;
    }
}

TEST(JSONWriteTest, IntegerForms)
{
    JSONWrite writer;
    writer.Transfer(UInt16(65), "c", kCharPropertyMask);
    writer.Transfer(UInt8(200), "byte");
    writer.Transfer(SInt8(-128), "sbyte");
    writer.Transfer(SInt16(-300), "short");
    writer.Transfer(UInt32(4294967295u), "uint");
    writer.Transfer(UInt64(18446744073709551615ull), "ulong");
    writer.Transfer(SInt64(-1), "long");
    writer.Transfer(UInt8(1), "flag", kBoolByteFlag);
    EXPECT_EQ(R"({"c":65,"byte":200,"sbyte":-128,"short":-300,"uint":4294967295,)"
              R"("ulong":18446744073709551615,"long":-1,"flag":true})",
              JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, Hex64FlagWritesSixteenDigitsLeastSignificantByteFirst)
{
    JSONWrite writer;
    writer.Transfer(UInt64(1), "one", kTransferAsHex64Flag);
    writer.Transfer(SInt64(-2), "minusTwo", kTransferAsHex64Flag);
    writer.Transfer(UInt64(0x0123456789ABCDEFull), "mixed", kTransferAsHex64Flag);
    EXPECT_EQ(R"({"one":"0100000000000000","minusTwo":"feffffffffffffff","mixed":"efcdab8967452301"})",
              JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, ValueTypeForms)
{
    JSONWrite writer;
    writer.Transfer(Rectf(), "r");
    RectInt rectInt;
    rectInt.width = 3;
    writer.Transfer(rectInt, "ri");
    writer.Transfer(ColorRGBA32(1, 2, 3, 255), "c32");
    writer.Transfer(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), "c");
    BitField mask;
    mask.m_Bits = 0xFFFFFFFFu;
    writer.Transfer(mask, "mask");
    writer.Transfer(PropertyName::FromID(5), "p");
    writer.Transfer(PropertyName::FromID(-7), "q");
    writer.Transfer(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f)), "bounds");
    BoundsInt boundsInt;
    boundsInt.m_Size.z = 4;
    writer.Transfer(boundsInt, "bi");
    writer.Transfer(Vector4f(1, 2, 3, 4), "v4");
    writer.Transfer(Quaternionf(0, 0, 0, 1), "q4");
    int2_storage i2;
    i2.y = -1;
    writer.Transfer(i2, "i2");
    EXPECT_EQ(R"({"r":{"serializedVersion":"2","x":0.0,"y":0.0,"width":0.0,"height":0.0},)"
              R"("ri":{"x":0,"y":0,"width":3,"height":0},)"
              R"("c32":{"r":1,"g":2,"b":3,"a":255},)"
              R"("c":{"r":1.0,"g":0.5,"b":0.0,"a":1.0},)"
              R"("mask":{"serializedVersion":"2","m_Bits":4294967295},)"
              R"("p":{"id":"5"},"q":{"id":"-7"},)"
              R"("bounds":{"m_Center":{"x":1.0,"y":2.0,"z":3.0},"m_Extent":{"x":0.5,"y":0.5,"z":0.5}},)"
              R"("bi":{"m_Position":{"x":0,"y":0,"z":0},"m_Size":{"x":0,"y":0,"z":4}},)"
              R"("v4":{"x":1.0,"y":2.0,"z":3.0,"w":4.0},"q4":{"x":0.0,"y":0.0,"z":0.0,"w":1.0},)"
              R"("i2":{"x":0,"y":-1}})",
              JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, MatrixIsWrittenRowByRow)
{
    Matrix4x4f matrix = Matrix4x4f::kIdentity;
    matrix.Get(0, 3) = 7.0f;  // translation x
    matrix.Get(1, 3) = 8.0f;  // y
    matrix.Get(2, 3) = 9.0f;  // z
    matrix.Get(0, 1) = 5.0f;  // row 0, column 1: the fifth stored float
    JSONWrite writer;
    writer.Transfer(matrix, "m");
    EXPECT_EQ(R"({"m":{"e00":1.0,"e01":5.0,"e02":0.0,"e03":7.0,"e10":0.0,"e11":1.0,"e12":0.0,"e13":8.0,)"
              R"("e20":0.0,"e21":0.0,"e22":1.0,"e23":9.0,"e30":0.0,"e31":0.0,"e32":0.0,"e33":1.0}})",
              JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, ReferencesInBothForms)
{
    JSONWrite writer;
    writer.TransferPPtr(-1234, "target");
    writer.TransferPPtr(0, "none");
    GUIStyleState state;
    state.m_Background = 42;
    writer.Transfer(state, "state");
    EXPECT_EQ(R"({"target":{"m_FileID":-1234,"m_PathID":0},"none":{"m_FileID":0,"m_PathID":0},)"
              R"("state":{"m_Background":{"instanceID":42},"m_TextColor":{"r":0.0,"g":0.0,"b":0.0,"a":1.0}}})",
              JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, StringEscapes)
{
    JSONWrite writer;
    const char raw[] = "a\tb\"c\\d/e\x01\x1f\x7f\xc3\xa9\b\f\n\r";
    writer.Transfer(core::string(raw), "s");
    EXPECT_EQ("{\"s\":\"a\\tb\\\"c\\\\d/e\\u0001\\u001F\x7f\xc3\xa9\\b\\f\\n\\r\"}", JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, PrettyLayoutHasEightLines)
{
    JSONWrite writer;
    writer.Transfer(SInt32(1), "a");
    std::vector<SInt32> list = {1, 2};
    writer.Transfer(list, "b");
    writer.Transfer(JSONWriteTest_Empty(), "c");
    EXPECT_EQ("{\n    \"a\": 1,\n    \"b\": [\n        1,\n        2\n    ],\n    \"c\": {}\n}",
              JSONWriteTest_Text(writer, 1));
    EXPECT_EQ(R"({"a":1,"b":[1,2],"c":{}})", JSONWriteTest_Text(writer, 0));
    EXPECT_EQ(JSONWriteTest_Text(writer, 1), JSONWriteTest_Text(writer, 1)); // printing changes nothing
}

TEST(JSONWriteTest, EmptyDocumentAndEmptyArray)
{
    JSONWrite writer;
    EXPECT_EQ("{}", JSONWriteTest_Text(writer));
    EXPECT_EQ("{}", JSONWriteTest_Text(writer, 1));
    writer.Transfer(dynamic_array<float>(), "list");
    EXPECT_EQ("{\n    \"list\": []\n}", JSONWriteTest_Text(writer, 1));
}

TEST(JSONWriteTest, ArraysInheritTheBooleanFlag)
{
    JSONWrite writer;
    const UInt8 bytes[] = {1, 0, 2};
    writer.TransferArray(bytes, 3, "flags", kBoolByteFlag);
    writer.TransferArray(bytes, 3, "bytes");
    EXPECT_EQ(R"({"flags":[true,false,true],"bytes":[1,0,2]})", JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, SkippableFieldsOnlyUnderTheSkipOption)
{
    for (UInt32 options : {0u, UInt32(kSkipNonSerializableForJSON)})
    {
        JSONWrite writer(options);
        writer.Transfer(SInt32(1), "kept");
        writer.Transfer(SInt32(2), "debug", kIgnoreInJSONMask);
        EXPECT_EQ(options == 0 ? R"({"kept":1,"debug":2})" : R"({"kept":1})", JSONWriteTest_Text(writer));
    }
}

TEST(JSONWriteTest, NamedObjectsDuplicateKeysAndVersion)
{
    JSONWrite writer;
    writer.BeginNamedObject("histogram");
    writer.Transfer(SInt32(1), "a");
    writer.Transfer(SInt32(2), "b");
    writer.Transfer(SInt32(3), "c");
    writer.EndNamedObject();
    writer.BeginNamedObject(nullptr);
    writer.EndNamedObject();
    writer.Transfer(1.0f, "x");
    writer.Transfer(2.0f, "x");
    writer.SetVersion(4);
    EXPECT_EQ(R"({"histogram":{"a":1,"b":2,"c":3},"":{},"x":1.0,"x":2.0,"serializedVersion":"4"})",
              JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, ConstantTextAndAValueUnderAScalarParent)
{
    JSONWrite writer;
    struct Body
    {
        void Transfer(JSONWrite& transfer)
        {
            TransferConstantText(JSONWriteTest_Constant{"fixed"}, transfer);
            // The node is a string now: a member cannot be added to it.
            transfer.Transfer(SInt32(1), "lost");
        }
    };
    ScopedLogCapture log;
    writer.Transfer(Body(), "k");
    EXPECT_EQ(R"({"k":"fixed"})", JSONWriteTest_Text(writer));
    EXPECT_TRUE(log.Contains("Unexpected node type."));
}

TEST(JSONWriteTest, CurveWithKeyframes)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 1.0f));
    curve.AddKey(Keyframe(1.0f, 2.0f));
    JSONWrite writer;
    writer.Transfer(curve, "curve");
    const char* key = R"("inSlope":0.0,"outSlope":0.0,"weightedMode":0,"inWeight":0.3333333432674408,"outWeight":0.3333333432674408})";
    EXPECT_EQ(std::string(R"({"curve":{"serializedVersion":"2","m_Curve":[)") +
                  R"({"serializedVersion":"3","time":0.0,"value":1.0,)" + key + "," +
                  R"({"serializedVersion":"3","time":1.0,"value":2.0,)" + key +
                  R"(],"m_PreInfinity":2,"m_PostInfinity":2,"m_RotationOrder":4}})",
              JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, GradientWritesAllEightKeys)
{
    JSONWrite writer;
    writer.Transfer(Gradient(), "g");
    std::string expected = R"({"g":{"serializedVersion":"2",)";
    for (int i = 0; i < 8; ++i)
        expected += "\"key" + std::to_string(i) + R"(":{"r":1.0,"g":1.0,"b":1.0,"a":1.0},)";
    for (const char* prefix : {"ctime", "atime"})
        for (int i = 0; i < 8; ++i)
            expected += "\"" + std::string(prefix) + std::to_string(i) + "\":" + (i == 1 ? "65535," : "0,");
    expected += R"("m_Mode":0,"m_NumColorKeys":2,"m_NumAlphaKeys":2}})";
    EXPECT_EQ(expected, JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, StyleHasTwentySixMembersInOrder)
{
    GUIStyle style;
    style.m_Name = "box";
    style.m_Font = 9;
    style.m_FontSize = 12;
    JSONWrite writer;
    writer.Transfer(style, "style");
    std::string expected = R"({"style":{"m_Name":"box",)";
    for (const char* state : {"m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover",
                              "m_OnActive", "m_OnFocused"})
        expected += "\"" + std::string(state) +
                    R"(":{"m_Background":{"instanceID":0},"m_TextColor":{"r":0.0,"g":0.0,"b":0.0,"a":1.0}},)";
    for (const char* offset : {"m_Border", "m_Margin", "m_Padding", "m_Overflow"})
        expected += "\"" + std::string(offset) + R"(":{"m_Left":0,"m_Right":0,"m_Top":0,"m_Bottom":0},)";
    expected += R"("m_Font":{"instanceID":9},"m_FontSize":12,"m_FontStyle":0,"m_Alignment":0,)"
                R"("m_WordWrap":false,"m_RichText":true,"m_TextClipping":0,"m_ImagePosition":0,)"
                R"("m_ContentOffset":{"x":0.0,"y":0.0},"m_FixedWidth":0.0,"m_FixedHeight":0.0,)"
                R"("m_StretchWidth":true,"m_StretchHeight":false}})";
    EXPECT_EQ(expected, JSONWriteTest_Text(writer));
}

TEST(JSONWriteTest, PrettyLayoutLeavesStringsAlone)
{
    // Characters that shape the layout are text inside strings, also after escaped quotes and
    // backslashes; values still open when the text is taken are closed in it.
    JSONWrite writer;
    writer.Transfer(core::string("{[a,b]:\"c\\"), "k{,:}");
    writer.Transfer(std::vector<SInt32>(), "e");
    writer.BeginNamedObject("open");
    writer.Transfer(SInt32(1), "x");
    EXPECT_EQ("{\n    \"k{,:}\": \"{[a,b]:\\\"c\\\\\",\n    \"e\": [],\n    \"open\": {\n        \"x\": 1\n    }\n}",
              JSONWriteTest_Text(writer, 1));
    EXPECT_EQ(R"({"k{,:}":"{[a,b]:\"c\\","e":[],"open":{"x":1}})", JSONWriteTest_Text(writer));
    // Writing goes on after the text was taken.
    writer.Transfer(SInt32(2), "y");
    writer.EndNamedObject();
    EXPECT_EQ(R"({"k{,:}":"{[a,b]:\"c\\","e":[],"open":{"x":1,"y":2}})", JSONWriteTest_Text(writer));
}
