// Script fields that wrap a native value (curve, gradient, rect offset, style) in the JSON passes:
// the text they write, how a read replaces the value behind the wrapper (defaults for members the
// text lacks), wrappers kept or made in arrays, the style's after-read method, and a round trip.
#include <gtest/gtest.h>

#include <string>

#include "Modules/JSONSerialize/JSONWrite.h"
#include "Modules/JSONSerialize/ScriptObjectJSON.h"
#include "Modules/JSONSerialize/Tests/ScriptJSONTestClasses.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace jsontests
{
namespace
{
template <class W>
W* ScriptJSONWrapperTest_New()
{
    W* wrapper = aotrun::New<W>();
    wrapper->Ctor();
    return wrapper;
}

RectOffsetWrapper* ScriptJSONWrapperTest_Offset(SInt32 left, SInt32 right, SInt32 top, SInt32 bottom)
{
    RectOffsetWrapper* wrapper = ScriptJSONWrapperTest_New<RectOffsetWrapper>();
    *wrapper->m_Ptr = RectOffset{left, right, top, bottom};
    return wrapper;
}

std::string ScriptJSONWrapperTest_Write(aotrun::Object* object, UInt32 flags = 0)
{
    InstallScriptJSONTestTables();
    const core::string text = ScriptObjectToJSON(object, flags);
    return std::string(text.c_str(), text.size());
}

// Overwrites object from text with the given option word; false on a fault.
bool ScriptJSONWrapperTest_Read(aotrun::Object* object, std::string text, UInt32 options = 0)
{
    InstallScriptJSONTestTables();
    core::string error;
    return OverwriteScriptObjectFromJSON(text.data(), object, error, options);
}

// The native JSON form of a value on its own (its writer's text of one member, unwrapped).
template <class T>
std::string ScriptJSONWrapperTest_NativeText(const T& value)
{
    JSONWrite writer;
    writer.Transfer(value, "v");
    core::string text;
    writer.OutputToString(text);
    const std::string all(text.c_str(), text.size());
    return all.substr(5, all.size() - 6); // strip {"v": and }
}

void ScriptJSONWrapperTest_ExpectSameStyle(const GUIStyle& expected, const GUIStyle& actual)
{
    EXPECT_EQ(ScriptJSONWrapperTest_NativeText(expected), ScriptJSONWrapperTest_NativeText(actual));
    EXPECT_EQ(expected.m_ClipOffset.x, actual.m_ClipOffset.x);
    EXPECT_EQ(expected.m_ClipOffset.y, actual.m_ClipOffset.y);
}
} // namespace

TEST(ScriptObjectJSONWrappers, WrittenFromTheirNativeValuesAndNullsStayNull)
{
    Wrapped* wrapped = aotrun::New<Wrapped>();
    wrapped->m_Offset = ScriptJSONWrapperTest_Offset(1, 2, 3, -4);
    wrapped->m_Curve = ScriptJSONWrapperTest_New<CurveWrapper>();
    wrapped->m_Curve->m_Ptr->AddKey(AnimationCurve::Key(0.5f, 2.0f));
    wrapped->m_Curve->m_Ptr->SetPostInfinity(1);
    wrapped->m_Offsets = Array<RectOffsetWrapper*>::New(2);
    (*wrapped->m_Offsets)[0] = ScriptJSONWrapperTest_Offset(5, 6, 7, 8);

    const std::string defaultGradient = ScriptJSONWrapperTest_NativeText(Gradient());
    const std::string defaultStyle = ScriptJSONWrapperTest_NativeText(GUIStyle());
    const std::string expected =
        std::string(R"({"m_Curve":{"serializedVersion":"2","m_Curve":[{"serializedVersion":"3","time":0.5,)") +
        R"("value":2.0,"inSlope":0.0,"outSlope":0.0,"weightedMode":0,"inWeight":0.3333333432674408,)" +
        R"("outWeight":0.3333333432674408}],"m_PreInfinity":2,"m_PostInfinity":1,"m_RotationOrder":4},)" +
        R"("m_Gradient":)" + defaultGradient + "," +
        R"("m_Offset":{"m_Left":1,"m_Right":2,"m_Top":3,"m_Bottom":-4},)" + R"("m_Style":)" + defaultStyle +
        "," + R"("m_Curves":[],"m_Gradients":[],)" +
        R"("m_Offsets":[{"m_Left":5,"m_Right":6,"m_Top":7,"m_Bottom":8},)" +
        R"({"m_Left":0,"m_Right":0,"m_Top":0,"m_Bottom":0}],"m_Styles":[]})";
    EXPECT_EQ(expected, ScriptJSONWrapperTest_Write(wrapped));
    // Null fields and elements are written as new wrappers' values but stay null.
    EXPECT_EQ(nullptr, wrapped->m_Gradient);
    EXPECT_EQ(nullptr, wrapped->m_Style);
    EXPECT_EQ(nullptr, wrapped->m_Curves);
    EXPECT_EQ(nullptr, (*wrapped->m_Offsets)[1]);
    // A style's non-default values reach the text.
    wrapped->m_Style = ScriptJSONWrapperTest_New<StyleWrapper>();
    wrapped->m_Style->m_Ptr->m_Name = "box";
    wrapped->m_Style->m_Ptr->m_Font = 77;
    EXPECT_NE(std::string::npos,
              ScriptJSONWrapperTest_Write(wrapped).find(
                  R"("m_Style":)" + ScriptJSONWrapperTest_NativeText(*wrapped->m_Style->m_Ptr) + ","));
    EXPECT_NE(std::string::npos, ScriptJSONWrapperTest_Write(wrapped).find(R"("m_Font":{"instanceID":77})"));
}

TEST(ScriptObjectJSONWrappers, SingleFieldsReplaceTheValueBehindTheWrapper)
{
    struct Case
    {
        const char* text;
        void (*check)(const RectOffsetWrapper* offsetBefore, const Wrapped& after);
    };
    const Case cases[] = {
        // A null field gets a new wrapper holding the keys of the text.
        {R"({"m_Gradient":{}, "m_Curve":{"m_Curve":[{"time":0,"value":1},{"time":2,"value":3}]}})",
         [](const RectOffsetWrapper*, const Wrapped& w)
         {
             ASSERT_NE(nullptr, w.m_Curve);
             ASSERT_EQ(2, w.m_Curve->m_Ptr->GetKeyCount());
             EXPECT_EQ(2.0f, w.m_Curve->m_Ptr->GetKey(1).time);
             EXPECT_EQ(3.0f, w.m_Curve->m_Ptr->GetKey(1).value);
         }},
        // Members the text lacks take the defaults, not the previous values; the wrapper stays.
        {R"({"m_Offset":{"m_Left":3},"m_Curve":{"m_PreInfinity":0}})",
         [](const RectOffsetWrapper* offsetBefore, const Wrapped& w)
         {
             EXPECT_EQ(offsetBefore, w.m_Offset);
             const RectOffset& o = *w.m_Offset->m_Ptr;
             EXPECT_EQ(3, o.m_Left);
             EXPECT_EQ(0, o.m_Right + o.m_Top + o.m_Bottom);
             EXPECT_EQ(0, w.m_Curve->m_Ptr->GetKeyCount());
             EXPECT_EQ(0, w.m_Curve->m_Ptr->GetPreInfinity());
             EXPECT_EQ(2, w.m_Curve->m_Ptr->GetPostInfinity());
         }},
        // A value of another JSON kind assigns the plain defaults.
        {R"({"m_Offset":7,"m_Gradient":null})",
         [](const RectOffsetWrapper*, const Wrapped& w)
         {
             EXPECT_EQ(0, w.m_Offset->m_Ptr->m_Left);
             EXPECT_EQ(2, w.m_Gradient->m_Ptr->GetNumColorKeys());
             EXPECT_EQ(65535, w.m_Gradient->m_Ptr->GetColorTime(1));
         }},
        // Absent fields keep their wrapper and value; a null field stays null.
        {R"({})",
         [](const RectOffsetWrapper* offsetBefore, const Wrapped& w)
         {
             EXPECT_EQ(offsetBefore, w.m_Offset);
             EXPECT_EQ(9, w.m_Offset->m_Ptr->m_Bottom);
             EXPECT_EQ(5, w.m_Curve->m_Ptr->GetKeyCount());
             EXPECT_EQ(nullptr, w.m_Gradient);
             EXPECT_EQ(nullptr, w.m_Style);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Wrapped* wrapped = aotrun::New<Wrapped>();
        wrapped->m_Offset = ScriptJSONWrapperTest_Offset(9, 9, 9, 9);
        wrapped->m_Curve = ScriptJSONWrapperTest_New<CurveWrapper>();
        for (int i = 0; i < 5; ++i)
            wrapped->m_Curve->m_Ptr->AddKey(AnimationCurve::Key(float(i), 1.0f));
        const RectOffsetWrapper* offsetBefore = wrapped->m_Offset;
        ASSERT_TRUE(ScriptJSONWrapperTest_Read(wrapped, c.text));
        c.check(offsetBefore, *wrapped);
    }
}

TEST(ScriptObjectJSONWrappers, StyleReadStartsFromTheDefaultsAndCallsItsAfterReadMethod)
{
    Wrapped* wrapped = aotrun::New<Wrapped>();
    StyleWrapper* style = ScriptJSONWrapperTest_New<StyleWrapper>();
    wrapped->m_Style = style;
    style->m_Ptr->m_Name = "old";
    style->m_Ptr->m_RichText = false;
    style->m_Ptr->m_ClipOffset = Vector2f(3.0f, 4.0f); // not carried by the text: reset all the same
    style->m_Ptr->m_Hover.m_Background = 5;

    ASSERT_TRUE(ScriptJSONWrapperTest_Read(wrapped, R"({"m_Style":{}})"));
    ASSERT_EQ(style, wrapped->m_Style);
    EXPECT_EQ(1, style->m_AfterDeserializeCalls);
    ScriptJSONWrapperTest_ExpectSameStyle(GUIStyle(), *style->m_Ptr);

    // References are kept as bare instance IDs, whether or not such an object exists; the
    // callback-suppressing option leaves the style's method alone.
    ASSERT_TRUE(ScriptJSONWrapperTest_Read(
        wrapped,
        R"({"m_Style":{"m_Name":"box","m_Font":{"instanceID":12345},"m_OnActive":{"m_Background":{"instanceID":-8}},)"
        R"("m_ContentOffset":{"x":1.5},"m_StretchHeight":true,"m_FontSize":"14"}})",
        kDontCallSerializationCallbacks));
    EXPECT_EQ(2, style->m_AfterDeserializeCalls);
    GUIStyle expected;
    expected.m_Name = "box";
    expected.m_Font = 12345;
    expected.m_OnActive.m_Background = -8;
    expected.m_ContentOffset.x = 1.5f;
    expected.m_StretchHeight = true;
    expected.m_FontSize = 14;
    ScriptJSONWrapperTest_ExpectSameStyle(expected, *style->m_Ptr);

    // An absent style is neither assigned nor called.
    ASSERT_TRUE(ScriptJSONWrapperTest_Read(wrapped, R"({"m_Offset":{}})"));
    EXPECT_EQ(2, style->m_AfterDeserializeCalls);
    // A null field gets a new style, which is called.
    wrapped->m_Style = nullptr;
    ASSERT_TRUE(ScriptJSONWrapperTest_Read(wrapped, R"({"m_Style":{"m_FixedWidth":8}})"));
    ASSERT_NE(nullptr, wrapped->m_Style);
    EXPECT_EQ(8.0f, wrapped->m_Style->m_Ptr->m_FixedWidth);
    EXPECT_EQ(1, wrapped->m_Style->m_AfterDeserializeCalls);
}

TEST(ScriptObjectJSONWrappers, StyleListKeepsItsWrappersAndCallsEachInIndexOrder)
{
    Wrapped* wrapped = aotrun::New<Wrapped>();
    wrapped->m_Styles = aotrun::New<List<StyleWrapper*>>();
    StyleWrapper* styles[3];
    for (StyleWrapper*& style : styles)
    {
        style = ScriptJSONWrapperTest_New<StyleWrapper>();
        wrapped->m_Styles->Add(style);
    }
    ASSERT_TRUE(ScriptJSONWrapperTest_Read(wrapped, R"({"m_Styles":[{"m_Name":"a"},{"m_Name":"b"},{}]})"));
    ASSERT_EQ(3, int32_t(wrapped->m_Styles->get_Count()));
    const char* const names[3] = {"a", "b", ""};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(styles[i], wrapped->m_Styles->get_Item(i));
        EXPECT_STREQ(names[i], styles[i]->m_Ptr->m_Name.c_str());
        EXPECT_EQ(1, styles[i]->m_AfterDeserializeCalls);
    }
    EXPECT_LT(styles[0]->m_LastCallOrder, styles[1]->m_LastCallOrder);
    EXPECT_LT(styles[1]->m_LastCallOrder, styles[2]->m_LastCallOrder);
}

TEST(ScriptObjectJSONWrappers, ArraysKeepOrReplaceTheirWrappers)
{
    Wrapped* wrapped = aotrun::New<Wrapped>();
    Array<RectOffsetWrapper*>* two = Array<RectOffsetWrapper*>::New(2);
    RectOffsetWrapper* first = ScriptJSONWrapperTest_Offset(9, 9, 9, 9);
    (*two)[0] = first;
    wrapped->m_Offsets = two;

    // Same length: the array and its wrapper stay, the null element gets a new wrapper.
    ASSERT_TRUE(ScriptJSONWrapperTest_Read(wrapped, R"({"m_Offsets":[{"m_Top":1},{"m_Bottom":2}]})"));
    ASSERT_EQ(two, wrapped->m_Offsets);
    ASSERT_EQ(first, (*two)[0]);
    EXPECT_EQ(1, first->m_Ptr->m_Top);
    EXPECT_EQ(0, first->m_Ptr->m_Left);
    ASSERT_NE(nullptr, (*two)[1]);
    EXPECT_EQ(2, (*two)[1]->m_Ptr->m_Bottom);

    // Another length: a new array of new wrappers.
    ASSERT_TRUE(ScriptJSONWrapperTest_Read(wrapped, R"({"m_Offsets":[{},{},{"m_Right":4}]})"));
    ASSERT_NE(two, wrapped->m_Offsets);
    ASSERT_EQ(3, int32_t(wrapped->m_Offsets->Length()));
    EXPECT_NE(first, (*wrapped->m_Offsets)[0]);
    EXPECT_EQ(4, (*wrapped->m_Offsets)[2]->m_Ptr->m_Right);

    // Null empties the array; a value of another kind is logged and empties it too.
    ASSERT_TRUE(ScriptJSONWrapperTest_Read(wrapped, R"({"m_Offsets":null})"));
    EXPECT_EQ(0, int32_t(wrapped->m_Offsets->Length()));
    wrapped->m_Curves = Array<CurveWrapper*>::New(1);
    {
        ScopedLogCapture log;
        ASSERT_TRUE(ScriptJSONWrapperTest_Read(wrapped, R"({"m_Curves":5})"));
        EXPECT_TRUE(log.Contains("Unexpected node type."));
    }
    ASSERT_NE(nullptr, wrapped->m_Curves);
    EXPECT_EQ(0, int32_t(wrapped->m_Curves->Length()));
}

TEST(ScriptObjectJSONWrappers, GradientArrayElementsShareTheFirstElementsVersion)
{
    Wrapped* wrapped = aotrun::New<Wrapped>();
    // Version 2 holds float colours; version 1 would read 0.25 as a byte.
    ASSERT_TRUE(ScriptJSONWrapperTest_Read(
        wrapped, R"({"m_Gradients":[{"serializedVersion":"2","key0":{"r":0.25}},{"key0":{"r":0.25}}]})"));
    ASSERT_NE(nullptr, wrapped->m_Gradients);
    ASSERT_EQ(2, int32_t(wrapped->m_Gradients->Length()));
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(0.25f, (*wrapped->m_Gradients)[i]->m_Ptr->GetKey(0).r);
        EXPECT_EQ(1.0f, (*wrapped->m_Gradients)[i]->m_Ptr->GetKey(0).g); // the default's
    }
}

// A wrapper whose constructor never ran has no native value: it is written as the default and a read
// leaves it alone with a message, instead of writing through a null pointer.
TEST(ScriptObjectJSONWrappers, WrapperWithoutANativeValueIsNeverWrittenThrough)
{
    Wrapped* wrapped = aotrun::New<Wrapped>();
    RectOffsetWrapper* empty = aotrun::New<RectOffsetWrapper>();
    wrapped->m_Offset = empty;
    EXPECT_NE(std::string::npos, ScriptJSONWrapperTest_Write(wrapped).find(
                                     R"("m_Offset":{"m_Left":0,"m_Right":0,"m_Top":0,"m_Bottom":0})"));
    ScopedLogCapture log;
    ASSERT_TRUE(ScriptJSONWrapperTest_Read(wrapped, R"({"m_Offset":{"m_Left":3}})"));
    EXPECT_EQ(empty, wrapped->m_Offset);
    EXPECT_EQ(nullptr, empty->m_Ptr);
    EXPECT_TRUE(log.Contains("Field 'm_Offset' holds a wrapper without a native value"));
}

TEST(ScriptObjectJSONWrappers, RoundTripGivesTheSameValuesAndText)
{
    Wrapped* source = aotrun::New<Wrapped>();
    source->m_Curve = ScriptJSONWrapperTest_New<CurveWrapper>();
    AnimationCurve::Key key(1.25f, -3.5f);
    key.inSlope = 0.75f;
    key.weightedMode = 3;
    source->m_Curve->m_Ptr->AddKey(key);
    source->m_Curve->m_Ptr->AddKey(AnimationCurve::Key(4.0f, 1e-7f));
    source->m_Gradient = ScriptJSONWrapperTest_New<GradientWrapper>();
    const GradientColorKey colours[3] = {{ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f), 0.0f},
                                         {ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 0.4f},
                                         {ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f}};
    source->m_Gradient->m_Ptr->SetColorKeys(colours, 3);
    source->m_Gradient->m_Ptr->SetMode(1);
    source->m_Offset = ScriptJSONWrapperTest_Offset(-1, 2, -3, 4);
    source->m_Style = ScriptJSONWrapperTest_New<StyleWrapper>();
    source->m_Style->m_Ptr->m_Name = "label \"quoted\"";
    source->m_Style->m_Ptr->m_Focused.m_TextColor = ColorRGBAf(0.5f, 0.25f, 0.125f, 0.0f);
    source->m_Style->m_Ptr->m_Padding = RectOffset{1, 2, 3, 4};
    source->m_Style->m_Ptr->m_WordWrap = true;
    source->m_Curves = Array<CurveWrapper*>::New(1);
    (*source->m_Curves)[0] = ScriptJSONWrapperTest_New<CurveWrapper>();
    (*source->m_Curves)[0]->m_Ptr->SetPreInfinity(0);
    source->m_Gradients = Array<GradientWrapper*>::New(1);
    (*source->m_Gradients)[0] = ScriptJSONWrapperTest_New<GradientWrapper>();
    source->m_Offsets = Array<RectOffsetWrapper*>::New(1);
    (*source->m_Offsets)[0] = ScriptJSONWrapperTest_Offset(7, 0, 0, 0);
    source->m_Styles = aotrun::New<List<StyleWrapper*>>();
    source->m_Styles->Add(ScriptJSONWrapperTest_New<StyleWrapper>());
    source->m_Styles->get_Item(0)->m_Ptr->m_FontStyle = 2;

    const std::string text = ScriptJSONWrapperTest_Write(source);
    Wrapped* copy = aotrun::New<Wrapped>();
    ASSERT_TRUE(ScriptJSONWrapperTest_Read(copy, text));
    EXPECT_EQ(text, ScriptJSONWrapperTest_Write(copy));
    EXPECT_EQ(text, ScriptJSONWrapperTest_Write(copy, 0)); // writing twice changes nothing
    ASSERT_EQ(2, copy->m_Curve->m_Ptr->GetKeyCount());
    EXPECT_EQ(0.75f, copy->m_Curve->m_Ptr->GetKey(0).inSlope);
    EXPECT_EQ(1e-7f, copy->m_Curve->m_Ptr->GetKey(1).value);
    EXPECT_EQ(3, copy->m_Gradient->m_Ptr->GetNumColorKeys());
    EXPECT_EQ(source->m_Gradient->m_Ptr->GetColorTime(1), copy->m_Gradient->m_Ptr->GetColorTime(1));
    EXPECT_EQ(0.2f, copy->m_Gradient->m_Ptr->GetKey(0).g);
    EXPECT_EQ(-3, copy->m_Offset->m_Ptr->m_Top);
    ScriptJSONWrapperTest_ExpectSameStyle(*source->m_Style->m_Ptr, *copy->m_Style->m_Ptr);
    EXPECT_EQ(0, (*copy->m_Curves)[0]->m_Ptr->GetPreInfinity());
    EXPECT_EQ(7, (*copy->m_Offsets)[0]->m_Ptr->m_Left);
    EXPECT_EQ(2, copy->m_Styles->get_Item(0)->m_Ptr->m_FontStyle);
}
} // namespace jsontests
