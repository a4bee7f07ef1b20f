// Vertex and sprite kernels: the SIMD build against the scalar reference over random inputs, with
// sources that end at an unreadable page exactly where the read rules allow and destinations fenced
// with canaries; known matrices give exact results; empty runs write nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/Internal/MathKernels.h"
#include "Runtime/Core/Math/Tests/KernelTestSupport.h"
#include "Runtime/Core/Math/VertexKernels.h"

namespace
{
// Source bytes of a vertex's floats: position, normal, tangent.
constexpr int VertexKernelTest_SourceFloatBytes(int channels)
{
    return channels == kTransformPositions ? 12 : channels == kTransformPositionsNormals ? 24 : 40;
}
// Readable bytes from the last position start (16, 32, 40) and from the last extra start.
constexpr int VertexKernelTest_PositionReadTail(int channels)
{
    return channels == kTransformPositions ? 16 : channels == kTransformPositionsNormals ? 32 : 40;
}
constexpr int VertexKernelTest_ExtraReadTail(int extraBytes)
{
    return extraBytes == 0 ? 0 : extraBytes > 16 ? 32 : 16;
}

// Floats compare within a tolerance (a build with fused multiply-add may round differently), the
// copied bytes exactly.
void VertexKernelTest_ExpectSameVertices(const UInt8* actual, const UInt8* expected, size_t count, int vertexSize,
                                         int floatBytes)
{
    for (size_t v = 0; v < count; ++v)
    {
        const UInt8* a = actual + v * vertexSize;
        const UInt8* e = expected + v * vertexSize;
        for (int i = 0; i < floatBytes; i += 4)
        {
            float x, y;
            std::memcpy(&x, a + i, 4);
            std::memcpy(&y, e + i, 4);
            EXPECT_NEAR(x, y, 1e-3f) << "vertex " << v << " byte " << i;
        }
        EXPECT_EQ(std::memcmp(a + floatBytes, e + floatBytes, vertexSize - floatBytes), 0) << "vertex " << v;
    }
}

struct VertexKernelTest_Run
{
    int channels;
    int extraBytes;
    size_t count;
    int stride;
    bool extraInterleaved; // extra bytes inside the vertex, after the floats; else in their own buffer
};

// Runs one kernel of a table on guarded sources; answers the output.
void VertexKernelTest_RunKernel(const TransformVerticesKernel (&table)[kTransformVerticesChannelSetCount]
                                                                      [kTransformVerticesExtraKernelCount],
                                const VertexKernelTest_Run& run, const UInt8* positions, const UInt8* extra,
                                const Matrix4x4f& matrix, KernelTest_FencedOutput& output)
{
    const UInt8* end = positions + run.count * run.stride;
    EXPECT_EQ(table[run.channels][run.extraBytes / 4](positions, end, extra, matrix, output.Data(), run.stride), end);
    EXPECT_TRUE(output.FencesIntact());
}
} // namespace

TEST(VertexKernels, SimdMatchesScalarWithinTheMemoryRules)
{
#if !KOVRA_MATH_KERNELS_SIMD
    GTEST_SKIP() << "no SIMD build on this platform";
#else
    std::mt19937 random(1234);
    for (int channels = 0; channels < kTransformVerticesChannelSetCount; ++channels)
        for (int extraBytes = 0; extraBytes <= 20; extraBytes += 4)
            for (size_t count : {size_t(1), size_t(2), size_t(3), size_t(17)})
                for (bool interleaved : {false, true})
                    for (int padding : {0, 4, 12})
                    {
                        const int floatBytes = VertexKernelTest_SourceFloatBytes(channels);
                        const VertexKernelTest_Run run{channels, extraBytes, count,
                                                       floatBytes + (interleaved ? extraBytes : 0) + padding, interleaved};
                        SCOPED_TRACE(testing::Message() << "channels " << channels << " extra " << extraBytes << " count "
                                                        << count << " stride " << run.stride
                                                        << (interleaved ? " interleaved" : " separate"));
                        const int positionTail = VertexKernelTest_PositionReadTail(channels);
                        const int extraTail = VertexKernelTest_ExtraReadTail(extraBytes);
                        const size_t spanBefore = (count - 1) * run.stride;
                        // Each readable region ends at the guard page exactly where its rule ends.
                        const size_t vertexBytes =
                            spanBefore + (interleaved ? std::max(positionTail, floatBytes + extraTail) : positionTail);
                        KernelTest_GuardedMemory vertices(vertexBytes);
                        KernelTest_GuardedMemory extras(extraTail == 0 ? 1 : spanBefore + extraTail);
                        ASSERT_NE(vertices.Data(), nullptr);
                        ASSERT_NE(extras.Data(), nullptr);
                        KernelTest_FillRandom(random, vertices.Data(), vertexBytes);
                        KernelTest_FillRandom(random, extras.Data(), extraTail == 0 ? 1 : spanBefore + extraTail);
                        const UInt8* extra = extraBytes == 0 ? nullptr
                                             : interleaved   ? vertices.Data() + floatBytes
                                                             : extras.Data();
                        const Matrix4x4f matrix = KernelTest_RandomMatrix(random);
                        const int vertexSize = GetTransformVerticesDestinationSize(channels, extraBytes);

                        KernelTest_FencedOutput simd(count * vertexSize), scalar(count * vertexSize);
                        VertexKernelTest_RunKernel(kTransformVerticesSimdKernels, run, vertices.Data(), extra, matrix, simd);
                        VertexKernelTest_RunKernel(kTransformVerticesScalarKernels, run, vertices.Data(), extra, matrix,
                                                   scalar);
                        VertexKernelTest_ExpectSameVertices(simd.Data(), scalar.Data(), count, vertexSize,
                                                            GetTransformVerticesDestinationSize(channels, 0));
                        if (testing::Test::HasFailure())
                            return;
                    }
#endif
}

// The edge cases with exact answers, through the kernels the engine uses.
TEST(VertexKernels, KnownMatricesGiveExactResults)
{
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    const struct
    {
        const char* name;
        const Matrix4x4f* matrix;
        Vector3f offset;    // added to positions
        float factor;       // applied to positions, normals and tangent xyz
    } cases[] = {
        {"identity", &Matrix4x4f::kIdentity, Vector3f(0, 0, 0), 1.0f},
        {"translation", &translate, Vector3f(1, 2, 3), 1.0f},
        {"uniform scale 2", &scale, Vector3f(0, 0, 0), 2.0f},
    };
    constexpr size_t kCount = 3;
    for (const auto& c : cases)
        for (int channels = 0; channels < kTransformVerticesChannelSetCount; ++channels)
            for (int extraBytes = 0; extraBytes <= 20; extraBytes += 4)
            {
                SCOPED_TRACE(testing::Message() << c.name << " channels " << channels << " extra " << extraBytes);
                const int floatBytes = VertexKernelTest_SourceFloatBytes(channels);
                const int stride = floatBytes + extraBytes + 4;
                // Room for the whole-vector reads after the last vertex.
                std::vector<UInt8> source(kCount * stride + 64, 0);
                const int vertexSize = GetTransformVerticesDestinationSize(channels, extraBytes);
                std::vector<UInt8> expected(kCount * vertexSize);
                for (size_t v = 0; v < kCount; ++v)
                {
                    UInt8* in = source.data() + v * stride;
                    UInt8* out = expected.data() + v * vertexSize;
                    const float base = 0.5f + static_cast<float>(v);
                    // position, normal, tangent with w = -1 (w is copied, never transformed)
                    const float values[10] = {base, -base, 2 * base, 0, 1, 0, 1, 0, 0, -1};
                    std::memcpy(in, values, floatBytes);
                    for (int i = 0; i < floatBytes / 4; ++i)
                    {
                        float result = values[i];
                        if (i != 9)
                            result *= c.factor;
                        if (i < 3)
                            result += (&c.offset.x)[i];
                        std::memcpy(out + 4 * i, &result, 4);
                    }
                    for (int b = 0; b < extraBytes; ++b)
                        in[floatBytes + b] = out[floatBytes + b] = static_cast<UInt8>(17 * v + b + 1);
                }
                KernelTest_FencedOutput output(kCount * vertexSize);
                const UInt8* end = source.data() + kCount * stride;
                TransformVerticesKernelTable[channels][extraBytes / 4](source.data(), end, source.data() + floatBytes,
                                                                       *c.matrix, output.Data(), stride);
                EXPECT_EQ(std::memcmp(output.Data(), expected.data(), expected.size()), 0);
                EXPECT_TRUE(output.FencesIntact());
            }
}

// A run of no vertices (or a reversed one) writes nothing instead of handling a vertex first.
TEST(VertexKernels, EmptyRunsWriteNothing)
{
    UInt8 source[64] = {};
    KernelTest_FencedOutput output(0);
    for (int channels = 0; channels < kTransformVerticesChannelSetCount; ++channels)
        for (int index = 0; index < kTransformVerticesExtraKernelCount; ++index)
        {
            EXPECT_EQ(TransformVerticesKernelTable[channels][index](source, source, source, Matrix4x4f::kIdentity,
                                                                    output.Data(), 44),
                      source);
            TransformVerticesKernelTable[channels][index](source + 44, source, source, Matrix4x4f::kIdentity,
                                                          output.Data(), 44);
        }
    TransformSpriteVertices(source, source, Matrix4x4f::kIdentity, output.Data(), 0);
    TransformSpriteVerticesNormal(source, source, Matrix4x4f::kIdentity, output.Data(), 0);
    TransformSpriteVerticesNormalTangent(source + 20, source, Matrix4x4f::kIdentity, output.Data(), 0);
    EXPECT_TRUE(output.FencesIntact());
}

namespace
{
constexpr int kSpriteKernelSizes[3] = {24, 36, 52};
}

// Sprite sources end at the unreadable page right after the last vertex: the kernels read inside
// their 20-byte vertices only.
TEST(SpriteKernels, SimdMatchesScalarAndStaysInsideEachVertex)
{
#if !KOVRA_MATH_KERNELS_SIMD
    GTEST_SKIP() << "no SIMD build on this platform";
#else
    std::mt19937 random(99);
    for (int kernel = 0; kernel < 3; ++kernel)
        for (size_t count : {size_t(1), size_t(2), size_t(5), size_t(16)})
        {
            SCOPED_TRACE(testing::Message() << "size " << kSpriteKernelSizes[kernel] << " count " << count);
            KernelTest_GuardedMemory source(count * 20);
            ASSERT_NE(source.Data(), nullptr);
            KernelTest_FillRandom(random, source.Data(), count * 20);
            const Matrix4x4f matrix = KernelTest_RandomMatrix(random);
            const UInt32 color = static_cast<UInt32>(random());
            const int size = kSpriteKernelSizes[kernel];
            KernelTest_FencedOutput simd(count * size), scalar(count * size);
            kTransformSpriteSimdKernels[kernel](source.Data(), source.Data() + count * 20, matrix, simd.Data(), color);
            kTransformSpriteScalarKernels[kernel](source.Data(), source.Data() + count * 20, matrix, scalar.Data(),
                                                  color);
            EXPECT_TRUE(simd.FencesIntact());
            EXPECT_TRUE(scalar.FencesIntact());
            // Everything before the colour is floats; colour and texture coordinate are copies.
            VertexKernelTest_ExpectSameVertices(simd.Data(), scalar.Data(), count, size, size - 12);
        }
#endif
}

TEST(SpriteKernels, IdentityWritesPositionColourTexCoordAndTheMatrixAxes)
{
    const float sourceVertices[2][5] = {{1.5f, -2.0f, 3.25f, 0.25f, 0.75f}, {-4.0f, 5.0f, 0.5f, 1.0f, 0.0f}};
    const UInt32 color = 0x80FF4020u;
    const float normal[3] = {0.0f, 0.0f, -1.0f};
    const float tangent[4] = {1.0f, 0.0f, 0.0f, -1.0f};
    void (*const kernels[3])(const UInt8*, const UInt8*, const Matrix4x4f&, UInt8*, UInt32) = {
        TransformSpriteVertices, TransformSpriteVerticesNormal, TransformSpriteVerticesNormalTangent};
    for (int kernel = 0; kernel < 3; ++kernel)
    {
        const int size = kSpriteKernelSizes[kernel];
        SCOPED_TRACE(size);
        const UInt8* source = reinterpret_cast<const UInt8*>(sourceVertices);
        KernelTest_FencedOutput output(2 * size);
        kernels[kernel](source, source + 40, Matrix4x4f::kIdentity, output.Data(), color);
        EXPECT_TRUE(output.FencesIntact());
        for (int v = 0; v < 2; ++v)
        {
            const UInt8* out = output.Data() + v * size;
            EXPECT_EQ(std::memcmp(out, sourceVertices[v], 12), 0);
            int at = 12;
            if (size >= 36)
            {
                float n[3];
                std::memcpy(n, out + at, 12);
                EXPECT_TRUE(n[0] == normal[0] && n[1] == normal[1] && n[2] == normal[2]);
                at += 12;
            }
            if (size >= 52)
            {
                EXPECT_EQ(std::memcmp(out + at, tangent, 16), 0);
                at += 16;
            }
            EXPECT_EQ(std::memcmp(out + at, &color, 4), 0);
            EXPECT_EQ(std::memcmp(out + at + 4, &sourceVertices[v][3], 8), 0);
        }
    }
}
