// Matrix4x4, Plane, Ray, Keyframe, Color, Color32, Bounds, Rect, RangeInt and Random.
#include "Runtime/Export/MathInternalCalls.h"
#include "script-api/core/math/Color.h"
#include "script-api/core/math/Matrix4x4.h"
#include "script-api/core/math/Random.h"
#include "script-api/core/math/Rect.h"
#include "script-api/core/math/Tests/ScriptMathTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

using namespace kovraengine;

TEST(ScriptMatrix, ColumnMajorProductAndPoints)
{
    // Column 3 holds the translation.
    const Matrix4x4 trs = Matrix4x4::TRS(Vector3(5, 6, 7), Quaternion::get_identity(), Vector3(2, 3, 4));
    EXPECT_TRUE(trs.GetColumn(3).Equals(Vector4(5, 6, 7, 1)));
    EXPECT_EQ(offsetof(Matrix4x4, m03), 48u);
    EXPECT_EQ(trs.m03, 5.0f);
    EXPECT_TRUE(trs.MultiplyPoint(Vector3(1, 1, 1)).Equals(Vector3(7, 9, 11)));
    EXPECT_TRUE(Matrix4x4::Scale(Vector3(2, 3, 4)).MultiplyPoint(Vector3(1, 1, 1)).Equals(Vector3(2, 3, 4)));
    // Identity times any matrix is that matrix; the product applies the right operand first.
    EXPECT_TRUE(Matrix4x4::op_Multiply(Matrix4x4::get_identity(), trs).Equals(trs));
    const Matrix4x4 rotate = Matrix4x4::TRS(Vector3(0, 0, 0), Quaternion::Euler(0, 90, 0), Vector3(1, 1, 1));
    const Vector3 viaProduct = Matrix4x4::op_Multiply(rotate, trs).MultiplyPoint(Vector3(1, 0, 0));
    const Vector3 stepwise = rotate.MultiplyPoint(trs.MultiplyPoint(Vector3(1, 0, 0)));
    EXPECT_NEAR(viaProduct.x, stepwise.x, 1e-5f);
    EXPECT_NEAR(viaProduct.z, stepwise.z, 1e-5f);
    // The projective divide: w of 2 halves the point; TransformPointAffine ignores row 3.
    Matrix4x4 projective = Matrix4x4::get_identity();
    projective.m33 = 2.0f;
    EXPECT_TRUE(projective.MultiplyPoint(Vector3(2, 4, 6)).Equals(Vector3(1, 2, 3)));
    EXPECT_TRUE(projective.TransformPointAffine(Vector3(2, 4, 6)).Equals(Vector3(2, 4, 6)));
    EXPECT_EQ(ScriptMathTests_RaisedName([&] { trs.GetColumn(4); }), "IndexOutOfRangeException");
    EXPECT_EQ(ScriptMathTests_RaisedName([&] { trs.GetColumn(-1); }), "IndexOutOfRangeException");
}

TEST(ScriptMatrix, LossyScaleNegatesTheFirstAxisOfAMirror)
{
    struct Case
    {
        Vector3 scale, expected;
    };
    const Case cases[] = {{{2, 3, 4}, {2, 3, 4}}, {{-2, 3, 4}, {-2, 3, 4}}, {{2, -3, 4}, {-2, 3, 4}}, {{-1, -1, 1}, {1, 1, 1}}};
    for (const Case& c : cases)
    {
        const Vector3 lossy = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::Euler(10, 20, 30), c.scale).get_lossyScale();
        EXPECT_NEAR(lossy.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(lossy.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(lossy.z, c.expected.z, 1e-5f);
    }
}

TEST(ScriptMatrix, EqualsAndHashByColumns)
{
    Matrix4x4 a = Matrix4x4::get_identity();
    Matrix4x4 b = a;
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    b.m30 = std::numeric_limits<float>::quiet_NaN();
    a.m30 = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(a.Equals(b));
    b.m12 = 1e-7f;
    EXPECT_FALSE(a.Equals(b));
    EXPECT_FALSE(a.EqualsObject(aotrun::BoxOf(Vector4())));
    EXPECT_TRUE(Matrix4x4::get_zero().Equals(Matrix4x4()));
}

TEST(ScriptPlane, RaycastTable)
{
    const Plane ground = Plane::FromNormalAndPoint(Vector3(0, 5, 0), Vector3(0, 0, 0));
    EXPECT_TRUE(ground.m_Normal.Equals(Vector3(0, 1, 0)));
    struct Case
    {
        Ray ray;
        bool hit;
        float enter;
    };
    const Case cases[] = {
        {Ray(Vector3(0, 5, 0), Vector3(0, -1, 0)), true, 5.0f},
        {Ray(Vector3(0, 5, 0), Vector3(1, 0, 0)), false, 0.0f}, // parallel
        {Ray(Vector3(0, 5, 0), Vector3(0, 2, 0)), false, -5.0f}, // plane behind the origin
    };
    for (const Case& c : cases)
    {
        float enter = 123.0f;
        EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
        EXPECT_EQ(enter, c.enter);
    }
    const Plane offset = Plane::FromNormalAndDistance(Vector3(0, 0, 2), -3.0f);
    EXPECT_TRUE(offset.m_Normal.Equals(Vector3(0, 0, 1)));
    EXPECT_EQ(offset.m_Distance, -3.0f);
    const Ray ray(Vector3(1, 1, 1), Vector3(0, 0, 10));
    EXPECT_TRUE(ray.get_direction().Equals(Vector3(0, 0, 1)));
    EXPECT_TRUE(ray.GetPoint(2).Equals(Vector3(1, 1, 3)));
    EXPECT_TRUE(Ray(Vector3(), Vector3(0, 1e-6f, 0)).get_direction().Equals(Vector3()));
}

TEST(ScriptKeyframe, LayoutAndAccessors)
{
    Keyframe key(1, 2, 3, 4);
    key.set_value(7);
    key.set_tangentMode(5);
    EXPECT_EQ(key.get_time(), 1.0f);
    EXPECT_EQ(key.get_value(), 7.0f);
    EXPECT_EQ(key.get_inTangent(), 3.0f);
    EXPECT_EQ(key.get_outTangent(), 4.0f);
    EXPECT_EQ(key.get_tangentMode(), 0);
    EXPECT_EQ(offsetof(Keyframe, m_WeightedMode), 16u);
    EXPECT_EQ(aotrun::FieldGetOffset(aotrun::ClassGetField(Keyframe::StaticClass(), "m_OutWeight")), 16u + 24u);
}

TEST(ScriptColor, ToleranceEqualityExactEqualsAndConversions)
{
    const Color a(0.5f, 0.5f, 0.5f, 1.0f);
    const Color b(0.5f, 0.500001f, 0.5f, 1.0f);
    EXPECT_TRUE(Color::op_Equality(a, b));
    EXPECT_FALSE(a.Equals(b));
    EXPECT_EQ(a.GetHashCode(), Color::ToVector4(a).GetHashCode());
    EXPECT_TRUE(Color::Lerp(Color::get_red(), Color::get_blue(), 2.0f).Equals(Color::get_blue()));
    EXPECT_TRUE(Color::Lerp(Color::get_red(), Color::get_blue(), -1.0f).Equals(Color::get_red()));
    EXPECT_TRUE(std::isnan(Color::Lerp(Color::get_red(), Color::get_blue(), std::numeric_limits<float>::quiet_NaN()).r));
    EXPECT_EQ(Color::get_yellow().g, 235.0f / 255.0f);
    EXPECT_EQ(Color::get_yellow().b, 4.0f / 255.0f);
    EXPECT_EQ(Color(1, 2, 3).a, 1.0f);
    struct Case
    {
        Color color;
        uint8_t r, g, b, a;
    };
    const Case cases[] = {
        {{1.2f, -0.5f, 0.5f, 1.0f}, 255, 0, 127, 255},
        {{std::numeric_limits<float>::quiet_NaN(), 0.999f, 0.0f, 0.1f}, 0, 254, 0, 25},
    };
    for (const Case& c : cases)
    {
        const Color32 bytes = Color32::FromColor(c.color);
        EXPECT_EQ(bytes.r, c.r);
        EXPECT_EQ(bytes.g, c.g);
        EXPECT_EQ(bytes.b, c.b);
        EXPECT_EQ(bytes.a, c.a);
    }
    EXPECT_TRUE(Color32::ToColor(Color32(255, 0, 51, 255)).Equals(Color(1.0f, 0.0f, 51 / 255.0f, 1.0f)));
}

TEST(ScriptBounds, MinMaxGrowAndQueries)
{
    Bounds bounds(Vector3(1, 1, 1), Vector3(2, 4, 6));
    EXPECT_TRUE(bounds.get_min().Equals(Vector3(0, -1, -2)));
    EXPECT_TRUE(bounds.get_max().Equals(Vector3(2, 3, 4)));
    EXPECT_TRUE(bounds.Contains(Vector3(2, 3, 4)));
    EXPECT_FALSE(bounds.Contains(Vector3(2.01f, 0, 0)));
    EXPECT_TRUE(bounds.ClosestPoint(Vector3(5, 0, -9)).Equals(Vector3(2, 0, -2)));
    bounds.GrowToInclude(Vector3(5, 0, 0));
    EXPECT_TRUE(bounds.get_center().Equals(Vector3(2.5f, 1, 1)));
    EXPECT_TRUE(bounds.get_extents().Equals(Vector3(2.5f, 2, 3)));
    const Bounds near(Vector3(2.5f, 1, 1.000001f), Vector3(5, 4, 6));
    EXPECT_TRUE(Bounds::op_Equality(bounds, near));
    EXPECT_FALSE(bounds.Equals(near));
    EXPECT_TRUE(bounds.EqualsObject(aotrun::BoxOf(bounds)));
}

TEST(ScriptRect, EdgesContainmentAndOverlap)
{
    Rect r(0, 0, 10, 10);
    r.set_xMin(4);
    EXPECT_TRUE(r.Equals(Rect(4, 0, 6, 10)));
    struct ContainsCase
    {
        Rect rect;
        Vector2 point;
        bool inside;
    };
    const ContainsCase containsCases[] = {
        {Rect(0, 0, 10, 10), {0, 0}, true},
        {Rect(0, 0, 10, 10), {10, 5}, false}, // max edge is outside
        {Rect(0, 0, 10, 10), {5, 10}, false},
        {Rect(10, 0, -10, 10), {5, 5}, false}, // negative width contains nothing
    };
    for (const ContainsCase& c : containsCases)
        EXPECT_EQ(c.rect.Contains(c.point), c.inside) << c.point.x << "," << c.point.y;
    struct OverlapCase
    {
        Rect a, b;
        bool allowInverse, overlaps;
    };
    const OverlapCase overlapCases[] = {
        {Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), false, false}, // touching edges only
        {Rect(0, 0, 10, 10), Rect(9, 9, 5, 5), false, true},
        {Rect(10, 0, -10, 10), Rect(0, 0, 10, 10), false, false},
        {Rect(10, 0, -10, 10), Rect(0, 0, 10, 10), true, true},
    };
    for (const OverlapCase& c : overlapCases)
        EXPECT_EQ(c.a.Overlaps(c.b, c.allowInverse), c.overlaps);
    EXPECT_TRUE(Rect::SortEdges(Rect(10, 5, -10, -5)).Equals(Rect(0, 0, 10, 5)));
    EXPECT_TRUE(Rect::MinMaxRect(1, 2, 4, 6).Equals(Rect(1, 2, 3, 4)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Rect::op_Equality(Rect(nan, 0, 0, 0), Rect(nan, 0, 0, 0)));
    EXPECT_TRUE(Rect(nan, 0, 0, 0).Equals(Rect(nan, 0, 0, 0)));
    EXPECT_NE(Rect(1, 2, 3, 4).GetHashCode(), Rect(2, 1, 3, 4).GetHashCode());
    EXPECT_EQ(RangeInt(std::numeric_limits<int32_t>::max(), 1).get_end(), std::numeric_limits<int32_t>::min());
}

TEST(ScriptRandom, SeedingAndDraws)
{
    Random::InitState(42);
    EXPECT_EQ(Random::get_seed(), 42);
    const ScriptRandomState seeded = GetScriptRandomState();
    EXPECT_EQ(seeded.y, 42u * 1812433253u + 1u);
    EXPECT_EQ(seeded.z, 42u * 88293849u + 1812433254u);
    EXPECT_EQ(seeded.w, 42u * 1790253981u + 1900727103u);
    // One draw: the seed word becomes the former second word; the draw is the new last word.
    const float value = Random::get_value();
    const ScriptRandomState after = GetScriptRandomState();
    EXPECT_EQ(uint32_t(Random::get_seed()), seeded.y);
    EXPECT_EQ(value, float(after.w & 0x7FFFFFu) * 1.1920930e-7f);
    // Equal bounds: no draw.
    EXPECT_EQ(Random::RangeInt(5, 5), 5);
    EXPECT_EQ(GetScriptRandomState().w, after.w);
    for (int i = 0; i < 500; ++i)
    {
        ASSERT_EQ(Random::RangeInt(0, 1), 0);
        const int32_t down = Random::RangeInt(3, 0);
        ASSERT_TRUE(down >= 1 && down <= 3);
        const float f = Random::Range(2.0f, -1.0f);
        ASSERT_TRUE(f >= -1.0f && f <= 2.0f);
        const Vector3 p = Random::get_insideUnitSphere();
        ASSERT_LE(p.get_sqrMagnitude(), 1.0f + 1e-5f);
        const Vector2 d = Random::get_randomPointInUnitDisc();
        ASSERT_LE(d.get_sqrMagnitude(), 1.0f + 1e-5f);
    }
    // The same seed gives the same sequence.
    Random::set_seed(7);
    const float first = Random::get_value();
    Random::InitState(7);
    EXPECT_EQ(Random::get_value(), first);
}
