// JSON reads of value types, numbers, curves, gradients, rectangle offsets and styles.
#include <gtest/gtest.h>

#include "Modules/JSONSerialize/EngineValueTypes.h"
#include "Modules/JSONSerialize/Tests/JSONReadTestSupport.h"
#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"

TEST(JSONValueReadTest, VectorsReadMembersByName)
{
    const Vector3f v = JSONReadTest_Field(R"({"v":{"x":1,"z":"2.5"}})", Vector3f(7, 7, 7));
    EXPECT_EQ(Vector3f(1, 7, 2.5f), v);
    EXPECT_EQ(Vector3f(7, 7, 7), JSONReadTest_Field(R"({"v":[1,2,3]})", Vector3f(7, 7, 7)));
    const int3_storage i = JSONReadTest_Field(R"({"v":{"x":1.9,"y":-1.9}})", int3_storage{5, 5, 5});
    EXPECT_EQ(1, i.x);
    EXPECT_EQ(0, i.y);
    EXPECT_EQ(5, i.z);
}

TEST(JSONValueReadTest, ValueArraysStartZeroed)
{
    const dynamic_array<Vector2f> list =
        JSONReadTest_Field(R"({"v":[{"x":1,"y":2},null,{"y":3}]})", dynamic_array<Vector2f>());
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(Vector2f(0, 0), list[1]);
    EXPECT_EQ(Vector2f(0, 3), list[2]);
    const dynamic_array<Vector4f> fours = JSONReadTest_Field(R"({"v":[{},{"x":1,"y":1,"z":1}]})", dynamic_array<Vector4f>());
    ASSERT_EQ(2u, fours.size());
    EXPECT_EQ(0.0f, fours[1].w);
}

TEST(JSONValueReadTest, ColoursAndBounds)
{
    const ColorRGBAf c = JSONReadTest_Field(R"({"v":{"r":0.5,"g":1,"b":0}})", ColorRGBAf(9, 9, 9, 0.25f));
    EXPECT_EQ(ColorRGBAf(0.5f, 1, 0, 0.25f), c);
    const ColorRGBA32 c32 = JSONReadTest_Field(R"({"v":{"r":256,"g":"7","a":255}})", ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(ColorRGBA32(0, 7, 3, 255), c32);
    const AABB box = JSONReadTest_Field(R"({"v":{"m_Center":{"x":1}}})", AABB(Vector3f(5, 5, 5), Vector3f(2, 2, 2)));
    EXPECT_EQ(Vector3f(1, 5, 5), box.m_Center);
    EXPECT_EQ(Vector3f(2, 2, 2), box.m_Extent);
    const BoundsInt bi = JSONReadTest_Field(R"({"v":{"m_Size":{"x":3}}})", BoundsInt());
    EXPECT_EQ(3, bi.m_Size.x);
}

TEST(JSONValueReadTest, ShortIntegerTable)
{
    struct Case
    {
        const char* value;
        SInt16 expected;
    };
    const Case cases[] = {{"70000", 4464}, {"-3", -3}, {"-3.5", 0}, {"\"12abc\"", 12}, {"null", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, JSONReadTest_Field<SInt16>(std::string(R"({"v":)") + c.value + "}", 99)) << c.value;
    EXPECT_EQ(SInt8(-56), JSONReadTest_Field<SInt8>(R"({"v":200})", 1));
}

TEST(JSONValueReadTest, SixtyFourBitTable)
{
    struct Case
    {
        const char* value;
        SInt64 expected;
    };
    const Case cases[] = {{"1000000000000", 1000000000000ll}, {"1e12", 4294967295ll}, {"-2.0", 0},
                          {"\"-7\"", -7},                     {"null", 99},          {"true", 99},
                          {"-9223372036854775808", INT64_MIN}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, JSONReadTest_Field<SInt64>(std::string(R"({"v":)") + c.value + "}", 99)) << c.value;
    EXPECT_EQ(18446744073709551615ull, JSONReadTest_Field<UInt64>(R"({"v":18446744073709551615})", 1));
    EXPECT_EQ(0u, JSONReadTest_Field<UInt64>(R"({"v":-1})", 1)); // not held as UInt64: saturated
    EXPECT_EQ(1, JSONReadTest_Field<SInt64>(R"({"v":"0100000000000000"})", 99, kTransferAsHex64Flag));
    EXPECT_EQ(0x0123456789ABCDEFull,
              JSONReadTest_Field<UInt64>(R"({"v":"EFCDAB8967452301"})", 99, kTransferAsHex64Flag));
}

TEST(JSONValueReadTest, DoubleAndBool)
{
    EXPECT_EQ(double(0.1f), JSONReadTest_Field<double>(R"({"v":"0.1"})", 9));
    EXPECT_EQ(0.1, JSONReadTest_Field<double>(R"({"v":0.1})", 9));
    EXPECT_EQ(0.0, JSONReadTest_Field<double>(R"({"v":[]})", 9));
    struct Case
    {
        const char* value;
        bool expected;
    };
    const Case cases[] = {{"true", true}, {"\"TrUe\"", true}, {"\"1\"", false}, {"0.5", true},
                          {"0", false},   {"null", false},    {"{}", false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, JSONReadTest_Field<bool>(std::string(R"({"v":)") + c.value + "}", !c.expected))
            << c.value;
}

TEST(JSONValueReadTest, MatrixKeysLandColumnMajor)
{
    Matrix4x4f start = Matrix4x4f::kIdentity;
    const Matrix4x4f m = JSONReadTest_Field(R"({"v":{"e01":5}})", start);
    EXPECT_EQ(5.0f, m.m_Data[4]);
    EXPECT_EQ(1.0f, m.m_Data[0]);
    EXPECT_EQ(0.0f, m.m_Data[1]);
}

TEST(JSONValueReadTest, RectsLayerMaskAndPropertyName)
{
    const Rectf r = JSONReadTest_Field(R"({"v":{"x":1,"height":"2"}})", Rectf(5, 5, 5, 5));
    EXPECT_EQ(Rectf(1, 5, 5, 2), r);
    const RectInt ri = JSONReadTest_Field(R"({"v":{"width":3}})", RectInt{1, 1, 1, 1});
    EXPECT_EQ(3, ri.width);
    EXPECT_EQ(1, ri.height);

    EXPECT_EQ(0xFFFF0000u | 32u, JSONReadTest_Field(R"({"v":{"m_Bits":32}})", BitField()).m_Bits);
    EXPECT_EQ(32u, JSONReadTest_Field(R"({"v":{"m_Bits":32,"serializedVersion":2}})", BitField()).m_Bits);
    EXPECT_EQ(16u, JSONReadTest_Field(R"({"v":{"m_Bits":16}})", BitField()).m_Bits);
    BitField previous;
    previous.m_Bits = 0x21;
    EXPECT_EQ(0xFFFF0021u, JSONReadTest_Field(R"({"v":{}})", previous).m_Bits);

    EXPECT_EQ(42, JSONReadTest_Field(R"({"v":{"id":"42"}})", PropertyName::FromID(1)).id);
    EXPECT_EQ(42, JSONReadTest_Field(R"({"v":{"id":42}})", PropertyName::FromID(1)).id);
    EXPECT_EQ(0, JSONReadTest_Field(R"({"v":{}})", PropertyName::FromID(1)).id);
}

TEST(JSONValueReadTest, CurveKeys)
{
    AnimationCurve five;
    for (int i = 0; i < 5; ++i)
        five.AddKey(Keyframe(float(i), float(i)));
    EXPECT_EQ(0, JSONReadTest_Field(R"({"v":{"m_Curve":null}})", five).GetKeyCount());
    const AnimationCurve two = JSONReadTest_Field(R"({"v":{"m_Curve":[{},{}]}})", AnimationCurve());
    ASSERT_EQ(2, two.GetKeyCount());
    EXPECT_EQ(1.0f / 3.0f, two.GetKey(1).inWeight);
    EXPECT_EQ(0.0f, two.GetKey(1).time);
    const AnimationCurve cut = JSONReadTest_Field(R"({"v":{"m_Curve":[{},{}],"m_PreInfinity":1}})", five);
    ASSERT_EQ(2, cut.GetKeyCount());
    EXPECT_EQ(1.0f, cut.GetKey(1).time); // kept, not reset
    EXPECT_EQ(1, cut.GetPreInfinity());
    EXPECT_EQ(2, cut.GetPostInfinity());
    EXPECT_FALSE(cut.GetCache().IsValid());
}

TEST(JSONValueReadTest, GradientLayoutsByVersion)
{
    const Gradient v2 = JSONReadTest_Field(R"({"v":{"serializedVersion":"2","key0":{"r":0.5}}})", Gradient());
    EXPECT_EQ(0.5f, v2.GetKey(0).r);
    const Gradient v1 = JSONReadTest_Field(R"({"v":{"key0":{"r":0.5},"key1":{"r":128}}})", Gradient());
    EXPECT_EQ(0.0f, v1.GetKey(0).r);
    EXPECT_EQ(128 / 255.0f, v1.GetKey(1).r);
    EXPECT_EQ(1.0f, v1.GetKey(1).g); // not in the text: the key's own colour
}

TEST(JSONValueReadTest, GradientEnforcesTwoKeys)
{
    const Gradient g = JSONReadTest_Field(
        R"({"v":{"serializedVersion":2,"key0":{"r":0.25,"g":0.5,"b":0.75,"a":0.1},"key1":{"r":0,"g":0,"b":0,"a":0},)"
        R"("ctime0":5,"ctime1":6,"atime0":7,"atime1":8,"m_NumColorKeys":1,"m_NumAlphaKeys":0}})",
        Gradient());
    EXPECT_EQ(2, g.GetNumColorKeys());
    EXPECT_EQ(2, g.GetNumAlphaKeys());
    EXPECT_EQ(0, g.GetColorTime(0));
    EXPECT_EQ(65535, g.GetColorTime(1));
    EXPECT_EQ(65535, g.GetAlphaTime(1));
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 0.1f), g.GetKey(1));
}

TEST(JSONValueReadTest, RectOffsetAndStyleTakeDefaultsForWhatIsMissing)
{
    RectOffset offset{9, 9, 9, 9};
    JSONRead reader(R"({"o":{"m_Left":3},"s":{},"t":{"m_Font":{"instanceID":12345},"m_Normal":{"m_Background":{}}}})",
                    0, false);
    EXPECT_TRUE(ReadReplacingValue(reader, offset, "o"));
    EXPECT_EQ(3, offset.m_Left);
    EXPECT_EQ(0, offset.m_Right);
    EXPECT_EQ(0, offset.m_Bottom);

    GUIStyle style;
    style.m_Name = "old";
    style.m_RichText = false;
    style.m_ClipOffset = Vector2f(4, 4);
    style.m_Normal.m_Background = 77;
    EXPECT_TRUE(ReadReplacingValue(reader, style, "s"));
    EXPECT_STREQ("", style.m_Name.c_str());
    EXPECT_TRUE(style.m_RichText);
    EXPECT_TRUE(style.m_StretchWidth);
    EXPECT_EQ(Vector2f(0, 0), style.m_ClipOffset);
    EXPECT_EQ(0, style.m_Normal.m_Background);

    EXPECT_TRUE(ReadReplacingValue(reader, style, "t"));
    EXPECT_EQ(12345, style.m_Font);
    EXPECT_EQ(0, style.m_Normal.m_Background);
    EXPECT_FALSE(ReadReplacingValue(reader, style, "absent"));
    EXPECT_EQ(12345, style.m_Font);
}

TEST(JSONValueReadTest, GradientArrayElementsShareTheFirstVersion)
{
    const dynamic_array<Gradient> list = JSONReadTest_Field(
        R"({"v":[{"serializedVersion":"2","key0":{"r":0.5}},{"key0":{"r":0.5}}]})", dynamic_array<Gradient>());
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(0.5f, list[0].GetKey(0).r);
    EXPECT_EQ(0.5f, list[1].GetKey(0).r);
}

TEST(JSONValueReadTest, StyleArrays)
{
    const dynamic_array<GUIStyle> styles =
        JSONReadTest_Field(R"({"v":[{"m_Name":"a","m_FontSize":3},{},{"m_WordWrap":"true"}]})", dynamic_array<GUIStyle>());
    ASSERT_EQ(3u, styles.size());
    EXPECT_STREQ("a", styles[0].m_Name.c_str());
    EXPECT_EQ(3, styles[0].m_FontSize);
    EXPECT_TRUE(styles[2].m_WordWrap);
}
