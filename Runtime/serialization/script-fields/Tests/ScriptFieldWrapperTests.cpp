// Script fields that wrap native values (curve, gradient, rect offset, GUI style) through the
// stream passes: round trips, null fields and elements written as defaults, wrappers reused or
// created on read, the style's after-read call, and wrappers that lost their native value.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/serialization/script-fields/Tests/ScriptFieldTestClasses.h"

namespace sftests
{
namespace
{
dynamic_array<UInt8> WrapperTest_Write(Wrapped* object)
{
    return StreamWriteScriptFieldsOf(object, Wrapped::StaticClass());
}

void WrapperTest_Read(Wrapped* object, const dynamic_array<UInt8>& bytes)
{
    EXPECT_EQ(StreamReadScriptFieldsOf(object, Wrapped::StaticClass(), bytes), bytes.size());
}

template <class T>
T* WrapperTest_New()
{
    T* wrapper = aotrun::New<T>();
    wrapper->Ctor();
    return wrapper;
}

bool WrapperTest_SameBytes(const dynamic_array<UInt8>& a, const dynamic_array<UInt8>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

::GUIStyle WrapperTest_SampleStyle()
{
    ::GUIStyle style;
    style.m_Name = "Box";
    style.m_Normal.m_Background = 1234;
    style.m_OnFocused.m_TextColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    style.m_Padding.m_Top = 7;
    style.m_Overflow.m_Right = -2;
    style.m_Font = 77;
    style.m_FontSize = 14;
    style.m_Alignment = 4;
    style.m_WordWrap = true;
    style.m_RichText = false;
    style.m_ImagePosition = 2;
    style.m_ContentOffset = Vector2f(3.0f, 4.0f);
    style.m_FixedWidth = 10.0f;
    style.m_StretchWidth = false;
    style.m_StretchHeight = true;
    return style;
}

void WrapperTest_ExpectStyle(const ::GUIStyle& a, const ::GUIStyle& b)
{
    EXPECT_EQ(a.m_Name, b.m_Name);
    EXPECT_EQ(a.m_Normal.m_Background, b.m_Normal.m_Background);
    EXPECT_EQ(a.m_OnFocused.m_TextColor.g, b.m_OnFocused.m_TextColor.g);
    EXPECT_EQ(a.m_Padding.m_Top, b.m_Padding.m_Top);
    EXPECT_EQ(a.m_Overflow.m_Right, b.m_Overflow.m_Right);
    EXPECT_EQ(a.m_Font, b.m_Font);
    EXPECT_EQ(a.m_FontSize, b.m_FontSize);
    EXPECT_EQ(a.m_Alignment, b.m_Alignment);
    EXPECT_EQ(a.m_WordWrap, b.m_WordWrap);
    EXPECT_EQ(a.m_RichText, b.m_RichText);
    EXPECT_EQ(a.m_ImagePosition, b.m_ImagePosition);
    EXPECT_EQ(a.m_ContentOffset.y, b.m_ContentOffset.y);
    EXPECT_EQ(a.m_FixedWidth, b.m_FixedWidth);
    EXPECT_EQ(a.m_StretchWidth, b.m_StretchWidth);
    EXPECT_EQ(a.m_StretchHeight, b.m_StretchHeight);
}

Wrapped* WrapperTest_Sample()
{
    Wrapped* object = aotrun::New<Wrapped>();
    object->m_Curve = WrapperTest_New<CurveWrapper>();
    object->m_Curve->m_Ptr->AddKey(::AnimationCurve::Key(0.0f, 1.0f));
    object->m_Curve->m_Ptr->AddKey(::AnimationCurve::Key(2.0f, -3.0f));
    object->m_Curve->m_Ptr->SetPreInfinity(0);
    object->m_Gradient = WrapperTest_New<GradientWrapper>();
    GradientColorKey keys[3] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f},
                                {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    object->m_Gradient->m_Ptr->SetColorKeys(keys, 3);
    object->m_Gradient->m_Ptr->SetMode(1);
    object->m_Offset = WrapperTest_New<RectOffsetWrapper>();
    *object->m_Offset->m_Ptr = ::RectOffset{1, 2, 3, 4};
    object->m_Style = WrapperTest_New<StyleWrapper>();
    *object->m_Style->m_Ptr = WrapperTest_SampleStyle();
    object->m_Curves = Array<CurveWrapper*>::New(2);
    (*object->m_Curves)[0] = WrapperTest_New<CurveWrapper>();
    (*object->m_Curves)[0]->m_Ptr->AddKey(::AnimationCurve::Key(5.0f, 6.0f));
    object->m_Styles = aotrun::New<List<StyleWrapper*>>();
    object->m_Styles->Add(WrapperTest_New<StyleWrapper>());
    object->m_Styles->get_Item(0)->m_Ptr->m_Name = "Listed";
    return object;
}
} // namespace

TEST(ScriptFieldWrappers, StreamRoundTripCarriesTheNativeValues)
{
    InstallScriptFieldTestTables();
    Wrapped* source = WrapperTest_Sample();
    const dynamic_array<UInt8> bytes = WrapperTest_Write(source);
    EXPECT_EQ((*source->m_Curves)[1], nullptr); // a null element is written, not filled in

    Wrapped* target = aotrun::New<Wrapped>();
    WrapperTest_Read(target, bytes);
    ASSERT_NE(target->m_Curve, nullptr);
    const ::AnimationCurve& curve = *target->m_Curve->m_Ptr;
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    EXPECT_EQ(curve.GetKey(1).value, -3.0f);
    EXPECT_EQ(curve.GetPreInfinity(), 0);
    ASSERT_NE(target->m_Gradient, nullptr);
    const ::Gradient& gradient = *target->m_Gradient->m_Ptr;
    EXPECT_EQ(gradient.GetNumColorKeys(), 3);
    EXPECT_EQ(gradient.GetMode(), 1);
    EXPECT_EQ(gradient.GetKey(1).g, 1.0f);
    EXPECT_EQ(gradient.GetColorTime(2), 65535);
    ASSERT_NE(target->m_Offset, nullptr);
    EXPECT_EQ(target->m_Offset->m_Ptr->m_Left, 1);
    EXPECT_EQ(target->m_Offset->m_Ptr->m_Bottom, 4);
    ASSERT_NE(target->m_Style, nullptr);
    WrapperTest_ExpectStyle(*target->m_Style->m_Ptr, WrapperTest_SampleStyle());
    EXPECT_EQ(target->m_Style->m_AfterDeserializeCalls, 1);

    ASSERT_NE(target->m_Curves, nullptr);
    ASSERT_EQ(target->m_Curves->Length(), 2u);
    EXPECT_EQ((*target->m_Curves)[0]->m_Ptr->GetKey(0).value, 6.0f);
    // The null element came back as the default curve: no keys, clamped ends, rotation order 4.
    const ::AnimationCurve& fallback = *(*target->m_Curves)[1]->m_Ptr;
    EXPECT_EQ(fallback.GetKeyCount(), 0);
    EXPECT_EQ(fallback.GetPreInfinity(), 2);
    EXPECT_EQ(fallback.GetPostInfinity(), 2);
    EXPECT_EQ(fallback.GetRotationOrder(), 4);
    ASSERT_NE(target->m_Styles, nullptr);
    ASSERT_EQ(target->m_Styles->get_Count(), 1);
    EXPECT_EQ(target->m_Styles->get_Item(0)->m_Ptr->m_Name, "Listed");
    EXPECT_EQ(target->m_Styles->get_Item(0)->m_AfterDeserializeCalls, 1);
}

TEST(ScriptFieldWrappers, ReadReusesAWrapperInTheField)
{
    InstallScriptFieldTestTables();
    const dynamic_array<UInt8> bytes = WrapperTest_Write(WrapperTest_Sample());
    Wrapped* target = aotrun::New<Wrapped>();
    CurveWrapper* existing = WrapperTest_New<CurveWrapper>();
    ::AnimationCurve* native = existing->m_Ptr;
    target->m_Curve = existing;
    WrapperTest_Read(target, bytes);
    EXPECT_EQ(target->m_Curve, existing);
    EXPECT_EQ(target->m_Curve->m_Ptr, native);
    EXPECT_EQ(native->GetKeyCount(), 2);
}

TEST(ScriptFieldWrappers, NullFieldsAreWrittenAsNewObjectsValuesAndStayNull)
{
    InstallScriptFieldTestTables();
    Wrapped* empty = aotrun::New<Wrapped>();
    const dynamic_array<UInt8> nullBytes = WrapperTest_Write(empty);
    EXPECT_EQ(empty->m_Curve, nullptr);
    EXPECT_EQ(empty->m_Gradient, nullptr);
    EXPECT_EQ(empty->m_Offset, nullptr);
    EXPECT_EQ(empty->m_Style, nullptr);

    Wrapped* defaults = aotrun::New<Wrapped>();
    defaults->m_Curve = WrapperTest_New<CurveWrapper>();
    defaults->m_Gradient = WrapperTest_New<GradientWrapper>();
    defaults->m_Offset = WrapperTest_New<RectOffsetWrapper>();
    defaults->m_Style = WrapperTest_New<StyleWrapper>();
    EXPECT_TRUE(WrapperTest_SameBytes(nullBytes, WrapperTest_Write(defaults)));
    // And those bytes differ from a non-default value's (the check above can fail).
    defaults->m_Offset->m_Ptr->m_Top = 1;
    EXPECT_FALSE(WrapperTest_SameBytes(nullBytes, WrapperTest_Write(defaults)));
}

TEST(ScriptFieldWrappers, AWrapperWithoutNativeValueIsWrittenAsDefaultAndTakesNothing)
{
    InstallScriptFieldTestTables();
    const dynamic_array<UInt8> defaultBytes = WrapperTest_Write(aotrun::New<Wrapped>());
    Wrapped* hollow = aotrun::New<Wrapped>();
    hollow->m_Offset = static_cast<RectOffsetWrapper*>(ScriptingObjectNew(RectOffsetWrapper::StaticClass()));
    ASSERT_NE(hollow->m_Offset, nullptr);
    ASSERT_EQ(hollow->m_Offset->m_Ptr, nullptr);
    EXPECT_TRUE(WrapperTest_SameBytes(defaultBytes, WrapperTest_Write(hollow)));

    const dynamic_array<UInt8> bytes = WrapperTest_Write(WrapperTest_Sample());
    RectOffsetWrapper* kept = hollow->m_Offset;
    ScopedLogCapture capture;
    WrapperTest_Read(hollow, bytes);
    EXPECT_GE(capture.Count(), 1u);
    EXPECT_EQ(hollow->m_Offset, kept);
    EXPECT_EQ(hollow->m_Offset->m_Ptr, nullptr);
    // The other fields were still read.
    ASSERT_NE(hollow->m_Curve, nullptr);
    EXPECT_EQ(hollow->m_Curve->m_Ptr->GetKeyCount(), 2);
}
TEST(ScriptFieldWrappers, HugeStoredArrayCountsAllocateNothingAndTheReadGoesOn)
{
    InstallScriptFieldTestTables();
    // All fields null: four default values, then the counts of the curve array and the style list.
    dynamic_array<UInt8> bytes = WrapperTest_Write(aotrun::New<Wrapped>());
    ASSERT_EQ(bytes.size(), 16u + 168u + 16u + 348u + 4u + 4u);
    for (size_t countAt : {bytes.size() - 8, bytes.size() - 4})
    {
        SCOPED_TRACE(countAt);
        dynamic_array<UInt8> corrupt(bytes);
        const SInt32 huge = 0x7FFFFFF0;
        std::memcpy(corrupt.data() + countAt, &huge, 4);
        Wrapped* target = aotrun::New<Wrapped>();
        ScopedLogCapture capture;
        StreamReadScriptFieldsOf(target, Wrapped::StaticClass(), corrupt);
        EXPECT_GE(capture.Count(), 1u);
        ASSERT_NE(target->m_Style, nullptr); // the values before the count were read
        EXPECT_TRUE(target->m_Curves == nullptr || target->m_Curves->Length() == 0u);
        EXPECT_TRUE(target->m_Styles == nullptr || target->m_Styles->get_Count() == 0);
    }
}
} // namespace sftests
