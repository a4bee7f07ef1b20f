// Matrix construction, inverses and classification.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
Matrix4x4f MakeMatrix(const float (&rowMajor)[16])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = rowMajor[4 * r + c];
    return m;
}

Quaternionf TestRotation()
{
    return NormalizeSafe(Quaternionf(0.2f, -0.5f, 0.3f, 0.8f));
}
} // namespace

TEST(Matrix4x4, ColumnMajorLayoutAndTranslate)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m.m_Data[12], 1.0f);
    EXPECT_EQ(m.m_Data[13], 2.0f);
    EXPECT_EQ(m.m_Data[14], 3.0f);
    m(1, 2) = 7.0f;
    EXPECT_EQ(m.m_Data[4 * 2 + 1], 7.0f);
    EXPECT_TRUE(CompareApproximately(m.MultiplyPoint3(Vector3f(0, 0, 0)), Vector3f(1, 2, 3), 0.0f));
}

TEST(Matrix4x4, ProductAppliesRightOperandFirst)
{
    Matrix4x4f t, s;
    t.SetTranslate(Vector3f(10, 0, 0));
    s.SetScale(Vector3f(2, 3, 4));
    const Vector3f p(1, 1, 1);
    EXPECT_TRUE(CompareApproximately((t * s).MultiplyPoint3(p), Vector3f(12, 3, 4), 1e-6f));
    Matrix4x4f m = t;
    m *= s;
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(m, t * s, 0.0f));
    // Scale and Translate compose on the right as well.
    Matrix4x4f u = t;
    u.Scale(Vector3f(2, 3, 4));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(u, t * s, 0.0f));
    Matrix4x4f v = s;
    v.Translate(Vector3f(10, 0, 0));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(v, s * t, 0.0f));
}

TEST(Matrix4x4, SetTRSMatchesComposition)
{
    const Vector3f position(1, -2, 3), scale(2, 0.5f, -1);
    const Quaternionf q = TestRotation();
    Matrix4x4f trs;
    trs.SetTRS(position, q, scale);
    const Vector3f p(0.3f, 0.7f, -1.1f);
    const Vector3f expected = RotateVectorByQuat(q, Scale(p, scale)) + position;
    EXPECT_TRUE(CompareApproximately(trs.MultiplyPoint3(p), expected, 1e-5f));
    EXPECT_EQ(trs(3, 0), 0.0f);
    EXPECT_EQ(trs(3, 3), 1.0f);
}

TEST(Matrix4x4, SetBasisPutsVectorsInRows)
{
    Matrix4x4f m;
    m.SetBasis(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(m(0, 1), 2.0f);
    EXPECT_EQ(m(1, 0), 4.0f);
    EXPECT_EQ(m(2, 2), 9.0f);
    EXPECT_EQ(m(3, 3), 1.0f);
    EXPECT_EQ(m(0, 3), 0.0f);
}

TEST(Matrix4x4, ProjectionsMapTheirVolumeToTheClipCube)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 6, -1, 3, 0.5f, 10.5f);
    Vector3f p;
    ASSERT_TRUE(ortho.PerspectiveMultiplyPoint3(Vector3f(-2, -1, -0.5f), &p));
    EXPECT_TRUE(CompareApproximately(p, Vector3f(-1, -1, -1), 1e-6f));
    ASSERT_TRUE(ortho.PerspectiveMultiplyPoint3(Vector3f(6, 3, -10.5f), &p));
    EXPECT_TRUE(CompareApproximately(p, Vector3f(1, 1, 1), 1e-6f));

    Matrix4x4f persp;
    persp.SetPerspective(90.0f, 2.0f, 1.0f, 100.0f);
    ASSERT_TRUE(persp.PerspectiveMultiplyPoint3(Vector3f(2, 1, -1), &p)); // near top-right corner
    EXPECT_TRUE(CompareApproximately(p, Vector3f(1, 1, -1), 1e-5f));
    ASSERT_TRUE(persp.PerspectiveMultiplyPoint3(Vector3f(0, 0, -100), &p));
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);

    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(3.0f, 0.3f, 1000.0f);
    EXPECT_EQ(cotan(0, 0), 3.0f);
    EXPECT_EQ(cotan(3, 2), -1.0f);
    EXPECT_EQ(cotan(3, 3), 0.0f);
    EXPECT_FLOAT_EQ(cotan(2, 3), 2.0f * 0.3f * 1000.0f / (0.3f - 1000.0f));
}

TEST(Matrix4x4, AdjustDepthRangeKeepsProjectionKind)
{
    for (bool perspective : {true, false})
    {
        SCOPED_TRACE(perspective);
        Matrix4x4f m, expected;
        if (perspective)
        {
            m.SetPerspective(60.0f, 1.5f, 0.1f, 50.0f);
            expected.SetPerspective(60.0f, 1.5f, 2.0f, 300.0f);
        }
        else
        {
            m.SetOrtho(-1, 1, -1, 1, 0.1f, 50.0f);
            expected.SetOrtho(-1, 1, -1, 1, 2.0f, 300.0f);
        }
        m.AdjustDepthRange(2.0f, 300.0f);
        EXPECT_TRUE(Matrix4x4f::CompareApproximately(m, expected, 1e-5f));
    }
}

TEST(Matrix4x4, InvertGeneralInvertsAndLeavesOutputUntouchedWhenSingular)
{
    const Matrix4x4f invertible = MakeMatrix({2, 0, 1, 3, 1, 1, 0, -1, 0, 2, 5, 1, 1, 0, 0, 4});
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(invertible, &inverse));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(invertible * inverse, Matrix4x4f::kIdentity, 1e-5f));

    // Projection matrices (bottom row not 0 0 0 1) invert too.
    Matrix4x4f proj, projInverse;
    proj.SetPerspective(70.0f, 1.3f, 0.1f, 1000.0f);
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(proj, &projInverse));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(proj * projInverse, Matrix4x4f::kIdentity, 1e-4f));

    const Matrix4x4f singulars[] = {
        MakeMatrix({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 0, 1}), // row 1 = 2 * row 0
        Matrix4x4f().SetZero(),
        MakeMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
    };
    for (const Matrix4x4f& s : singulars)
    {
        Matrix4x4f out = MakeMatrix({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
        EXPECT_FALSE(Matrix4x4f::InvertGeneral(s, &out));
        for (float e : out.m_Data)
            EXPECT_EQ(e, 9.0f);
    }
    // In place.
    Matrix4x4f m = invertible;
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(m, &m));
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(m, inverse, 0.0f));
}

TEST(Matrix4x4, InvertAffineMatrixThreshold)
{
    // A uniform scale s gives det = s^3, det^2 = s^6: 1e-25 lies between s = 6e-5 and 7e-5.
    struct Case
    {
        float scale;
        bool invertible;
    };
    const Case cases[] = {{1.0f, true}, {1e-3f, true}, {7e-5f, true}, {6e-5f, false}, {0.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        Matrix4x4f m;
        m.SetTRS(Vector3f(3, -4, 5), TestRotation(), Vector3f(c.scale, c.scale, c.scale));
        Matrix4x4f out = Matrix4x4f::kIdentity;
        EXPECT_EQ(InvertAffineMatrix(m, &out), c.invertible);
        if (c.invertible)
        {
            Matrix4x4f reference;
            ASSERT_TRUE(Matrix4x4f::InvertGeneral(m, &reference));
            const float tolerance = 1e-5f / c.scale;
            EXPECT_TRUE(Matrix4x4f::CompareApproximately(out, reference, tolerance));
            EXPECT_EQ(out(3, 3), 1.0f);
        }
        else
        {
            for (float e : out.m_Data)
                EXPECT_EQ(e, 0.0f);
        }
    }
}

TEST(Matrix4x4, ComputeTransformTypeAndLossyScale)
{
    struct Case
    {
        Vector3f scale;
        UInt32 type;
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform},
        {Vector3f(1.00001f, 0.99999f, 1), kNoScaleTransform},
        {Vector3f(2, 2, 2), kUniformScaleTransform},
        {Vector3f(-2, -2, -2), kUniformScaleTransform}, // a mirror is not a negative scale type
        {Vector3f(2, 2, 2.1f), kNonUniformScaleTransform},
        {Vector3f(0, 0, 0), kNonUniformScaleTransform},
        {Vector3f(1, 1, 0), kNonUniformScaleTransform},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.scale.y << " " << c.scale.z);
        Matrix4x4f m;
        m.SetTRS(Vector3f(5, 6, 7), TestRotation(), c.scale);
        EXPECT_EQ(ComputeTransformType(m, 1e-4f), c.type);
        const Vector3f lossy = GetLossyScale(m);
        // Only the first axis carries the sign of the determinant.
        const float det = c.scale.x * c.scale.y * c.scale.z;
        EXPECT_NEAR(lossy.x, det < 0 ? -std::fabs(c.scale.x) : std::fabs(c.scale.x), 1e-5f);
        EXPECT_NEAR(lossy.y, std::fabs(c.scale.y), 1e-5f);
        EXPECT_NEAR(lossy.z, std::fabs(c.scale.z), 1e-5f);
    }
}

TEST(Matrix3x3, PseudoInverseInvertsRegularMatrices)
{
    const Vector4f columns[][3] = {
        {Vector4f(2, 0, 0, 9), Vector4f(0, 3, 0, 9), Vector4f(0, 0, 4, 9)},
        {Vector4f(1, 2, 0, 0), Vector4f(-1, 0.5f, 3, 0), Vector4f(0.2f, 1, 1, 0)},
        {Vector4f(0, 1, 0, 0), Vector4f(1, 0, 0, 0), Vector4f(0, 0, -1, 0)}, // mirror
        {Vector4f(1e-3f, 0, 0, 0), Vector4f(0, 5, 1, 0), Vector4f(0, -1, 5, 0)},
    };
    for (const auto& c : columns)
    {
        Vector4f inv[3];
        Matrix3x3f::PseudoInverse(c, inv);
        const Matrix3x3f a(c[0].xyz(), c[1].xyz(), c[2].xyz());
        const Matrix3x3f p(inv[0].xyz(), inv[1].xyz(), inv[2].xyz());
        const Matrix3x3f product = a * p;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(product(r, k), r == k ? 1.0f : 0.0f, 1e-4f) << r << "," << k;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(inv[i].w, 0.0f);
    }
}

TEST(Matrix3x3, PseudoInverseOfSingularMatricesIsFiniteMoorePenrose)
{
    const Vector3f cases[][3] = {
        {Vector3f(1, 2, 3), Vector3f(2, 4, 6), Vector3f(0, 1, 1)},   // rank 2
        {Vector3f(1, 1, 0), Vector3f(2, 2, 0), Vector3f(-1, -1, 0)}, // rank 1
        {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)},   // zero
        {Vector3f(3, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 0)},   // flat scale
    };
    for (const auto& c : cases)
    {
        Vector3f invColumns[3];
        InvertMatrix3x3General(c, invColumns);
        const Matrix3x3f a(c[0], c[1], c[2]);
        const Matrix3x3f p(invColumns[0], invColumns[1], invColumns[2]);
        for (float e : p.m_Data)
            ASSERT_TRUE(std::isfinite(e));
        // A P A = A, P A P = P, and A P, P A symmetric.
        const Matrix3x3f apa = a * p * a;
        const Matrix3x3f pap = p * a * p;
        const Matrix3x3f ap = a * p;
        const Matrix3x3f pa = p * a;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(apa(r, k), a(r, k), 1e-4f);
                EXPECT_NEAR(pap(r, k), p(r, k), 1e-4f);
                EXPECT_NEAR(ap(r, k), ap(k, r), 1e-4f);
                EXPECT_NEAR(pa(r, k), pa(k, r), 1e-4f);
            }
    }
}

TEST(Matrix3x3, InverseByRowsEqualsTransposeOfInverseByColumns)
{
    const Vector3f rows[3] = {Vector3f(1, 2, 0), Vector3f(0, 1, 4), Vector3f(5, 6, 0)};
    Vector3f invRows[3];
    Matrix3x3Inverse(rows, invRows);
    // M has those rows; M * inverse (rows) = I.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // (M * N)(r, c) = row r of M . column c of N; column c of N = component c of each inverse row.
            const Vector3f columnC(invRows[0][c], invRows[1][c], invRows[2][c]);
            EXPECT_NEAR(Dot(rows[r], columnC), r == c ? 1.0f : 0.0f, 1e-4f);
        }
}

TEST(Matrix4x4, FromMatrix3x3HasNoTranslation)
{
    Matrix3x3f r;
    QuaternionToMatrix(TestRotation(), &r);
    const Matrix4x4f m(r);
    EXPECT_EQ(m.GetPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(m(3, 3), 1.0f);
    EXPECT_EQ(m(0, 1), r(0, 1));
    EXPECT_EQ(m(3, 0), 0.0f);
}
