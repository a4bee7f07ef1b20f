// Keyed curve evaluation, key editing, caches and the weighted-curve conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
Keyframe MakeKey(float time, float value, float inSlope, float outSlope)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Hermite between two keys by the textbook basis functions, as an independent reference.
float ReferenceHermite(const Keyframe& a, const Keyframe& b, float t)
{
    const float dt = b.time - a.time;
    const float s = (t - a.time) / dt;
    const float h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
    const float h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
    return h00 * a.value + h10 * dt * a.outSlope + h01 * b.value + h11 * dt * b.inSlope;
}

AnimationCurve MakeCurve()
{
    AnimationCurve curve;
    curve.AddKey(MakeKey(0.0f, 1.0f, 0.0f, 2.0f));
    curve.AddKey(MakeKey(1.0f, 3.0f, -1.0f, 0.5f));
    curve.AddKey(MakeKey(3.0f, -2.0f, 4.0f, 0.0f));
    return curve;
}
} // namespace

TEST(Keyframe, DefaultsAndLayout)
{
    const Keyframe k(2.0f, 5.0f);
    EXPECT_EQ(k.inSlope, 0.0f);
    EXPECT_EQ(k.outSlope, 0.0f);
    EXPECT_EQ(k.weightedMode, 0);
    EXPECT_FLOAT_EQ(k.inWeight, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(k.outWeight, 1.0f / 3.0f);
    EXPECT_EQ(offsetof(Keyframe, weightedMode), 16u);
}

TEST(AnimationCurve, EvaluatesHermiteSegmentsAndEnds)
{
    AnimationCurve curve = MakeCurve();
    for (float t : {0.0f, 0.25f, 0.5f, 0.99f, 1.0f, 1.7f, 2.9f})
    {
        SCOPED_TRACE(t);
        const int seg = t < 1.0f ? 0 : 1;
        EXPECT_NEAR(curve.Evaluate(t), ReferenceHermite(curve.GetKey(seg), curve.GetKey(seg + 1), t), 1e-5f);
    }
    EXPECT_EQ(curve.Evaluate(3.0f), -2.0f);

    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
    AnimationCurve single;
    single.AddKey(Keyframe(4.0f, 7.0f));
    EXPECT_EQ(single.Evaluate(-100.0f), 7.0f);
    EXPECT_EQ(single.Evaluate(100.0f), 7.0f);
}

TEST(AnimationCurve, WrapModesOutsideTheKeys)
{
    AnimationCurve reference = MakeCurve(); // range [0, 3]
    struct Case
    {
        int pre;
        int post;
        float time;
        float equivalentTime;
    };
    const Case cases[] = {
        {kCurveWrapClamp, kCurveWrapClamp, -5.0f, 0.0f},
        {kCurveWrapClamp, kCurveWrapClamp, 8.0f, 3.0f},
        {kCurveWrapDefault, 17, 8.0f, 3.0f}, // unknown modes clamp
        {kCurveWrapRepeat, kCurveWrapRepeat, 4.0f, 1.0f},
        {kCurveWrapRepeat, kCurveWrapRepeat, -0.5f, 2.5f},
        {kCurveWrapRepeat, kCurveWrapRepeat, 7.25f, 1.25f},
        {kCurveWrapPingPong, kCurveWrapPingPong, 4.0f, 2.0f},
        {kCurveWrapPingPong, kCurveWrapPingPong, 6.5f, 0.5f},
        {kCurveWrapPingPong, kCurveWrapPingPong, -1.0f, 1.0f},
        {kCurveWrapPingPong, kCurveWrapClamp, 5.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pre << "/" << c.post << " at " << c.time);
        AnimationCurve curve = MakeCurve();
        curve.SetPreInfinity(c.pre);
        curve.SetPostInfinity(c.post);
        EXPECT_NEAR(curve.Evaluate(c.time), reference.Evaluate(c.equivalentTime), 1e-5f);
    }
}

TEST(AnimationCurve, SegmentPolynomialCoefficients)
{
    AnimationCurve curve = MakeCurve();
    AnimationCurve::Cache cache;
    curve.GetSegmentPolynomial(1, 2, 10.0f, &cache);
    // dt = 2, D = -5, m0 = 0.5, m1 = 4.
    EXPECT_EQ(cache.index, 1);
    EXPECT_EQ(cache.time, 11.0f);
    EXPECT_EQ(cache.timeEnd, 13.0f);
    EXPECT_FLOAT_EQ(cache.coeff[0], (2.0f * 4.5f + 10.0f) / 8.0f);
    EXPECT_FLOAT_EQ(cache.coeff[1], (-15.0f - 2.0f * 5.0f) / 4.0f);
    EXPECT_EQ(cache.coeff[2], 0.5f);
    EXPECT_EQ(cache.coeff[3], 3.0f);

    // An infinite slope on either side makes the segment a step holding the left value.
    for (float inf : {INFINITY, -INFINITY})
    {
        AnimationCurve stepped;
        stepped.AddKey(MakeKey(0.0f, 1.0f, 0.0f, inf));
        stepped.AddKey(MakeKey(1.0f, 5.0f, 0.0f, 0.0f));
        stepped.GetSegmentPolynomial(0, 1, 0.0f, &cache);
        EXPECT_EQ(cache.coeff[0], 0.0f);
        EXPECT_EQ(cache.coeff[1], 0.0f);
        EXPECT_EQ(cache.coeff[2], 0.0f);
        EXPECT_EQ(cache.coeff[3], 1.0f);
        EXPECT_EQ(stepped.Evaluate(0.999f), 1.0f);
        EXPECT_EQ(stepped.Evaluate(1.0f), 5.0f);
    }
    // Keys closer than 1e-4 use dt = 1e-4 (no division blow-up).
    AnimationCurve close;
    close.AddKey(Keyframe(0.0f, 0.0f));
    close.AddKey(Keyframe(1e-6f, 1.0f));
    close.GetSegmentPolynomial(0, 1, 0.0f, &cache);
    EXPECT_FLOAT_EQ(cache.coeff[0], -2.0f / 1e-12f);
    EXPECT_TRUE(std::isfinite(close.Evaluate(5e-7f)));
}

TEST(AnimationCurve, EvaluateWithoutCacheWritesTheCurvesCache)
{
    AnimationCurve curve = MakeCurve();
    EXPECT_FALSE(curve.GetCache().IsValid());
    curve.Evaluate(1.5f);
    EXPECT_TRUE(curve.GetCache().IsValid());
    EXPECT_EQ(curve.GetCache().index, 1);
    EXPECT_EQ(curve.GetCache().time, 1.0f);

    // A caller-owned cache leaves the curve's own untouched.
    AnimationCurve::Cache own;
    const AnimationCurve& constCurve = curve;
    const float v = constCurve.Evaluate(0.5f, &own);
    EXPECT_EQ(own.index, 0);
    EXPECT_EQ(curve.GetCache().index, 1);
    EXPECT_NEAR(v, ReferenceHermite(curve.GetKey(0), curve.GetKey(1), 0.5f), 1e-5f);

    // Editing keys invalidates: a stale cache would return the old segment's value.
    curve.AddKey(MakeKey(2.0f, 100.0f, 0.0f, 0.0f));
    EXPECT_FALSE(curve.GetCache().IsValid());
    EXPECT_FALSE(curve.GetClampCache().IsValid());
    EXPECT_EQ(curve.Evaluate(2.0f), 100.0f);
}

TEST(AnimationCurve, AddKeyEraseScaleAndFiniteKeys)
{
    AnimationCurve curve = MakeCurve();
    EXPECT_EQ(curve.AddKey(Keyframe(1.0f, 9.0f)), -1); // duplicate time
    EXPECT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(1).value, 3.0f);
    EXPECT_EQ(curve.AddKey(Keyframe(-1.0f, 0.0f)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(2.0f, 0.0f)), 3);
    EXPECT_EQ(curve.AddKey(Keyframe(9.0f, 0.0f)), 5);
    for (int i = 1; i < curve.GetKeyCount(); ++i)
        EXPECT_LT(curve.GetKey(i - 1).time, curve.GetKey(i).time);

    curve.EraseKeys(0, 1);
    curve.EraseKeys(2, 3);
    curve.EraseKeys(3, 4);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    const float before = curve.Evaluate(0.5f);
    curve.ScaleTime(2.0f);
    EXPECT_EQ(curve.GetKey(2).time, 6.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, -0.5f);
    EXPECT_NEAR(curve.Evaluate(1.0f), before, 1e-5f); // same shape, stretched
    EXPECT_EQ(curve.GetRange(), Vector2f(0.0f, 6.0f));
    EXPECT_EQ(GetCurveRange(AnimationCurve()), Vector2f(0.0f, 0.0f));

    AnimationCurve bad;
    bad.AddKey(Keyframe(0.0f, 1.0f));
    bad.AddKey(Keyframe(1.0f, NAN));
    bad.AddKey(Keyframe(2.0f, INFINITY));
    bad.AddKey(Keyframe(3.0f, 4.0f));
    bad.AddKey(Keyframe(INFINITY, 4.0f));
    bad.RemoveNonFiniteKeys();
    ASSERT_EQ(bad.GetKeyCount(), 2);
    EXPECT_EQ(bad.GetKey(0).value, 1.0f);
    EXPECT_EQ(bad.GetKey(1).time, 3.0f);
    bad.Clear();
    EXPECT_EQ(bad.GetKeyCount(), 0);
}

TEST(AnimationCurve, VectorAndQuaternionCurves)
{
    AnimationCurveVec3 v;
    KeyframeTpl<Vector3f> a(0.0f, Vector3f(0, 1, 2));
    KeyframeTpl<Vector3f> b(2.0f, Vector3f(4, 1, -2));
    a.outSlope = Vector3f(1, 0, 0);
    v.AddKey(a);
    v.AddKey(b);
    const Vector3f mid = v.Evaluate(1.0f);
    // Component x: Hermite with m0 = 1, m1 = 0; y constant; z linear-ish ease.
    EXPECT_NEAR(mid.x, ReferenceHermite(MakeKey(0, 0, 0, 1), MakeKey(2, 4, 0, 0), 1.0f), 1e-5f);
    EXPECT_EQ(mid.y, 1.0f);
    EXPECT_NEAR(mid.z, 0.0f, 1e-6f);

    AnimationCurveQuat q;
    q.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf::Identity()));
    q.AddKey(KeyframeTpl<Quaternionf>(1.0f, NormalizeSafe(Quaternionf(0, 0.7071f, 0, 0.7071f))));
    const Quaternionf halfway = q.Evaluate(0.5f);
    EXPECT_NEAR(SqrMagnitude(halfway), 1.0f, 1e-5f);
    EXPECT_NEAR(halfway.y, std::sin(3.14159265f / 8.0f), 1e-3f);
    EXPECT_EQ(q.GetRotationOrder(), kOrderZXY);
}

TEST(AnimationCurve, WeightedKeysConvertToMatchingUnweightedCurve)
{
    AnimationCurve weighted;
    Keyframe a = MakeKey(0.0f, 0.0f, 0.0f, 3.0f);
    a.weightedMode = kWeightedModeOut;
    a.outWeight = 0.8f;
    Keyframe b = MakeKey(1.0f, 1.0f, -2.0f, 0.0f);
    b.weightedMode = kWeightedModeIn;
    b.inWeight = 0.1f;
    Keyframe c = MakeKey(2.0f, 0.0f, 0.0f, 0.0f);
    weighted.AddKey(a);
    weighted.AddKey(b);
    weighted.AddKey(c);
    EXPECT_TRUE(HasWeightedKeys(weighted));

    AnimationCurve plain;
    ConvertToUnweightedCurve(weighted, &plain, 60.0f);
    EXPECT_FALSE(HasWeightedKeys(plain));
    EXPECT_EQ(plain.GetKeyCount(), 3 + 59); // 59 samples inside the weighted segment, none in the plain one
    EXPECT_EQ(plain.GetKey(plain.GetKeyCount() - 1).time, 2.0f);

    // Reference: the weighted segment as a Bezier curve in (time, value), sampled densely by its
    // parameter; compare at the sampled times.
    double maxError = 0.0;
    for (int i = 1; i < 2000; ++i)
    {
        const double u = i / 2000.0, w = 1.0 - u;
        const double x = 3 * w * w * u * 0.8 + 3 * w * u * u * (1.0 - 0.1) + u * u * u;
        const double y = 3 * w * w * u * (0.8 * 3.0) + 3 * w * u * u * (1.0 + 0.1 * 2.0) + u * u * u;
        maxError = std::fmax(maxError, std::fabs(plain.Evaluate(static_cast<float>(x)) - y));
    }
    EXPECT_LT(maxError, 1e-3);
    // The unweighted segment is copied unchanged.
    EXPECT_NEAR(plain.Evaluate(1.5f), ReferenceHermite(b, c, 1.5f), 1e-6f);

    // Not weighted: one key alone, or modes all 0.
    AnimationCurve one;
    one.AddKey(a);
    EXPECT_FALSE(HasWeightedKeys(one));
    EXPECT_FALSE(HasWeightedKeys(MakeCurve()));
}

TEST(AnimationCurve, InvalidEditsAssertAndLeaveTheCurveUnchanged)
{
    AnimationCurve curve = MakeCurve();
    struct Case
    {
        const char* what;
        void (*edit)(AnimationCurve&);
    };
    const Case cases[] = {
        {"erase past the end", [](AnimationCurve& c) { c.EraseKeys(1, 9); }},
        {"erase reversed range", [](AnimationCurve& c) { c.EraseKeys(2, 1); }},
        {"scale by zero", [](AnimationCurve& c) { c.ScaleTime(0.0f); }},
        {"scale by negative", [](AnimationCurve& c) { c.ScaleTime(-2.0f); }},
        {"scale by NaN", [](AnimationCurve& c) { c.ScaleTime(NAN); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedLogCapture capture;
        c.edit(curve);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Records()[0].mode, kLogModeAssert);
        ASSERT_EQ(curve.GetKeyCount(), 3);
        EXPECT_EQ(curve.GetKey(2).time, 3.0f);
        EXPECT_EQ(curve.GetKey(1).outSlope, 0.5f);
    }
}
