// AnimationCurve: the handle over the engine curve, its builders, equality and wrap modes.
#include "script-api/core/math/AnimationCurve.h"
#include "script-api/core/math/Tests/ScriptMathTestSupport.h"

#include <gtest/gtest.h>

using kovraengine::AnimationCurve;
using kovraengine::Keyframe;
using kovraengine::WrapMode;

namespace
{
AnimationCurve* AnimationCurveTests_FromKeys(std::initializer_list<Keyframe> keys)
{
    auto* array = aotrun::Array<Keyframe>::New(int64_t(keys.size()));
    uint32_t i = 0;
    for (const Keyframe& key : keys)
        (*array)[i++] = key;
    AnimationCurve* curve = aotrun::New<AnimationCurve>();
    curve->CtorWithKeys(array);
    return curve;
}
} // namespace

TEST(ScriptAnimationCurve, LinearAndFlatBuilders)
{
    AnimationCurve* single = AnimationCurve::MakeLinearCurve(0, 0, 0, 5);
    ASSERT_EQ(single->get_length(), 1);
    const Keyframe only = (*single->get_keys())[0];
    EXPECT_EQ(only.m_Time, 0.0f);
    EXPECT_EQ(only.m_Value, 0.0f);
    EXPECT_EQ(only.m_OutSlope, 0.0f);

    AnimationCurve* linear = AnimationCurve::MakeLinearCurve(0, 0, 2, 1);
    auto* keys = linear->get_keys();
    ASSERT_EQ(keys->Length(), 2u);
    EXPECT_EQ((*keys)[0].m_InSlope, 0.0f);
    EXPECT_EQ((*keys)[0].m_OutSlope, 0.5f);
    EXPECT_EQ((*keys)[1].m_InSlope, 0.5f);
    EXPECT_EQ((*keys)[1].m_OutSlope, 0.0f);
    EXPECT_EQ((*keys)[1].m_WeightedMode, 0);
    EXPECT_NEAR(linear->Evaluate(1.0f), 0.5f, 1e-6f);

    AnimationCurve* flat = AnimationCurve::MakeFlatTangentCurve(0, 0, 2, 1);
    EXPECT_EQ((*flat->get_keys())[0].m_OutSlope, 0.0f);
    EXPECT_NEAR(flat->Evaluate(1.0f), 0.5f, 1e-6f); // smooth step: symmetric about the middle
    EXPECT_LT(flat->Evaluate(0.5f), 0.25f);
}

TEST(ScriptAnimationCurve, KeysAreSortedAndAddedInOrder)
{
    AnimationCurve* curve = AnimationCurveTests_FromKeys({Keyframe(2, 20, 0, 0), Keyframe(0, 0, 0, 0)});
    auto* keys = curve->get_keys();
    ASSERT_EQ(keys->Length(), 2u);
    EXPECT_EQ((*keys)[0].m_Time, 0.0f);
    EXPECT_EQ(curve->AddKey(Keyframe(1, 10, 0, 0)), 1);
    EXPECT_EQ(curve->get_length(), 3);
    EXPECT_EQ(curve->Evaluate(1.0f), 10.0f);
    AnimationCurve* empty = aotrun::New<AnimationCurve>();
    empty->Ctor();
    EXPECT_EQ(empty->get_length(), 0);
    EXPECT_EQ(empty->Evaluate(3.0f), 0.0f);
}

TEST(ScriptAnimationCurve, WrapModesChangeEvaluationOutsideTheKeys)
{
    AnimationCurve* curve = AnimationCurve::MakeLinearCurve(0, 0, 1, 1);
    EXPECT_EQ(curve->get_preWrapMode(), WrapMode::Clamp);
    struct Case
    {
        WrapMode mode;
        float time, expected;
    };
    const Case cases[] = {
        {WrapMode::Repeat, 1.25f, 0.25f},
        {WrapMode::PingPong, 1.25f, 0.75f},
        {WrapMode::Clamp, 1.25f, 1.0f},
        {WrapMode(77), 1.25f, 1.0f}, // an unknown mode clamps
    };
    for (const Case& c : cases)
    {
        curve->set_postWrapMode(c.mode);
        EXPECT_EQ(curve->get_postWrapMode(), c.mode);
        EXPECT_NEAR(curve->Evaluate(c.time), c.expected, 1e-5f) << int(c.mode);
    }
    curve->set_preWrapMode(WrapMode::Repeat);
    EXPECT_NEAR(curve->Evaluate(-0.25f), 0.75f, 1e-5f);
}

TEST(ScriptAnimationCurve, EqualityDefersToTheNativeCurves)
{
    AnimationCurve* a = AnimationCurve::MakeLinearCurve(0, 0, 2, 1);
    AnimationCurve* b = AnimationCurve::MakeLinearCurve(0, 0, 2, 1);
    AnimationCurve* c = AnimationCurve::MakeLinearCurve(0, 0, 2, 3);
    EXPECT_TRUE(a->Equals(b));
    EXPECT_TRUE(a->Equals(a));
    EXPECT_FALSE(a->Equals(c));
    EXPECT_FALSE(a->Equals(nullptr));
    EXPECT_FALSE(a->Equals(aotrun::BoxOf(kovraengine::Vector2(0, 0))));
    b->set_postWrapMode(WrapMode::Repeat);
    EXPECT_FALSE(a->Equals(b));
}

TEST(ScriptAnimationCurve, AHandleWithoutItsCurveRaises)
{
    AnimationCurve* curve = AnimationCurve::MakeLinearCurve(0, 0, 1, 1);
    AnimationCurve::Internal_Destroy(curve->m_NativePtr);
    curve->m_NativePtr = nullptr;
    EXPECT_EQ(ScriptMathTests_RaisedName([&] { curve->Evaluate(0.5f); }), "ArgumentNullException");
    EXPECT_EQ(ScriptMathTests_RaisedName([&] { curve->get_keys(); }), "ArgumentNullException");
    EXPECT_EQ(ScriptMathTests_RaisedName([&] { curve->AddKey(Keyframe()); }), "ArgumentNullException");
    // Finalising the handle again frees nothing twice.
    curve->Finalize();
}
