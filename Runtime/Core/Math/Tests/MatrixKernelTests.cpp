// The matrix kernels: SIMD against the scalar reference over random inputs, and outputs that alias
// their inputs.
#include <gtest/gtest.h>

#include "Runtime/Core/Math/Internal/MathKernels.h"
#include "Runtime/Core/Math/Tests/KernelTestSupport.h"

namespace
{
void MatrixKernelTest_ExpectNear(const Matrix4x4f& actual, const Matrix4x4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m_Data[i], expected.m_Data[i], 1e-2f) << "element " << i;
}
} // namespace

TEST(MatrixKernels, ProductMatchesScalarAndMayWriteOverEitherInput)
{
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round)
    {
        const Matrix4x4f a = KernelTest_RandomMatrix(random);
        const Matrix4x4f b = KernelTest_RandomMatrix(random);
        Matrix4x4f reference;
        MultiplyMatrices4x4Scalar(&a, &b, &reference);
        Matrix4x4f separate;
        MultiplyMatrices4x4(&a, &b, &separate);
        MatrixKernelTest_ExpectNear(separate, reference);
        Matrix4x4f overLhs = a, overRhs = b;
        MultiplyMatrices4x4(&overLhs, &b, &overLhs);
        MultiplyMatrices4x4(&a, &overRhs, &overRhs);
        EXPECT_EQ(std::memcmp(&overLhs, &separate, sizeof(Matrix4x4f)), 0);
        EXPECT_EQ(std::memcmp(&overRhs, &separate, sizeof(Matrix4x4f)), 0);
        if (testing::Test::HasFailure())
            return;
    }
}

// The skinning chain: out[i] = (base x a[i]) x b[i], written over the array a as the skinned-mesh path
// does, and nothing written for an empty chain.
TEST(MatrixKernels, ArrayWithBaseMatchesScalarAndMayWriteOverA)
{
    std::mt19937 random(11);
    for (size_t count : {size_t(1), size_t(2), size_t(9)})
    {
        SCOPED_TRACE(count);
        const Matrix4x4f base = KernelTest_RandomMatrix(random);
        std::vector<Matrix4x4f> a(count), b(count);
        for (size_t i = 0; i < count; ++i)
        {
            a[i] = KernelTest_RandomMatrix(random);
            b[i] = KernelTest_RandomMatrix(random);
        }
        std::vector<Matrix4x4f> reference(count), separate(count);
        MultiplyMatrixArrayWithBase4x4Scalar(&base, a.data(), b.data(), reference.data(), count);
        MultiplyMatrixArrayWithBase4x4(&base, a.data(), b.data(), separate.data(), count);
        for (size_t i = 0; i < count; ++i)
        {
            Matrix4x4f chained;
            MultiplyMatrices4x4Scalar(&base, &a[i], &chained);
            MultiplyMatrices4x4Scalar(&chained, &b[i], &chained);
            MatrixKernelTest_ExpectNear(reference[i], chained);
            MatrixKernelTest_ExpectNear(separate[i], reference[i]);
        }
        std::vector<Matrix4x4f> inPlace = a;
        MultiplyMatrixArrayWithBase4x4(&base, inPlace.data(), b.data(), inPlace.data(), count);
        EXPECT_EQ(std::memcmp(inPlace.data(), separate.data(), count * sizeof(Matrix4x4f)), 0);
    }
    Matrix4x4f untouched = Matrix4x4f::kIdentity;
    MultiplyMatrixArrayWithBase4x4(&untouched, &untouched, &untouched, &untouched, 0);
    EXPECT_EQ(std::memcmp(&untouched, &Matrix4x4f::kIdentity, sizeof(Matrix4x4f)), 0);
}
