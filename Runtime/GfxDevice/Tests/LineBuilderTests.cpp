// The line builder: vertex counts against the sizing formula, geometry of ends, miters, corners
// and degenerate input, texture coordinates per mode, colours and the lighting layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Curves/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/LineBuilder.h"

namespace
{
struct LbVertex
{
    float x, y, z;
    UInt8 color[4];
    float u, v;
};

struct LbBuild
{
    std::vector<LbVertex> vertices;
    int written = 0;
    bool overran = false;
};

LbBuild LbRun(const LineParameters& parameters, const std::vector<float>& positions, bool loop,
              const float* widths = nullptr)
{
    const Matrix4x4f identity;
    const int count = static_cast<int>(positions.size() / 3) + (loop ? 1 : 0);
    const int expected =
        ComputeLineVertexCount(count, parameters.numCornerVertices, parameters.numCapVertices, loop);
    const size_t stride = parameters.generateLightingData ? kLineLightingVertexSize : kLineVertexSize;
    std::vector<UInt8> buffer(stride * static_cast<size_t>(expected) + 64, 0xCD);
    UInt8* cursor = buffer.data();
    LineBuildInput input{&identity, &identity, positions.data(), widths, count, loop, 0.0f};
    LbBuild result;
    result.written = BuildLine(&cursor, parameters, input);
    EXPECT_EQ(buffer.data() + stride * static_cast<size_t>(result.written), cursor);
    for (size_t i = stride * static_cast<size_t>(expected); i < buffer.size(); ++i)
        result.overran |= buffer[i] != 0xCD;
    for (int i = 0; i < result.written; ++i)
    {
        const UInt8* p = buffer.data() + stride * static_cast<size_t>(i);
        LbVertex vertex;
        std::memcpy(&vertex.x, p, 12);
        const size_t tail = stride - 12;
        std::memcpy(vertex.color, p + 12 + tail - 12, 4);
        std::memcpy(&vertex.u, p + 12 + tail - 8, 4);
        std::memcpy(&vertex.v, p + 12 + tail - 4, 4);
        result.vertices.push_back(vertex);
    }
    return result;
}

float LbDistance(const LbVertex& a, float x, float y)
{
    return std::hypot(a.x - x, a.y - y);
}

LineParameters LbFlat(float width)
{
    LineParameters parameters;
    parameters.widthMultiplier = width;
    parameters.alignment = 1;
    return parameters;
}
} // namespace

TEST(LineBuilder, WritesExactlyTheVerticesTheFormulaSizes)
{
    const struct
    {
        const char* name;
        int positions;
        int corners;
        int caps;
        bool loop;
        int expected;
    } cases[] = {
        {"two points", 2, 0, 0, false, 4},
        {"straight three points with 4 corner vertices", 3, 4, 0, false, 14},
        {"three points without corners", 3, 0, 0, false, 6},
        {"loop of three with 2 corner vertices", 3, 2, 0, true, 20},
        {"loop of three with caps asked", 3, 0, 2, true, 8},
        {"two cap vertices", 2, 0, 2, false, 20},
        {"negative corners count as none", 3, -2, 0, false, 6},
        {"five points, corners and caps", 5, 3, 1, false, 10 + 18 + 12},
        {"one point is not a line", 1, 0, 0, false, 0},
        {"loop of one point is not a line", 1, 0, 0, true, 0},
    };
    for (const auto& c : cases)
    {
        std::vector<float> positions;
        for (int i = 0; i < c.positions; ++i)
        {
            positions.insert(positions.end(), {static_cast<float>(i), static_cast<float>((i * 7) % 3), 0.0f});
        }
        LineParameters parameters = LbFlat(1.0f);
        parameters.numCornerVertices = c.corners;
        parameters.numCapVertices = c.caps;
        for (bool lighting : {false, true})
        {
            parameters.generateLightingData = lighting;
            const LbBuild build = LbRun(parameters, positions, c.loop);
            EXPECT_EQ(c.expected, build.written) << c.name;
            EXPECT_FALSE(build.overran) << c.name;
            for (const LbVertex& vertex : build.vertices)
                EXPECT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y) && std::isfinite(vertex.u)) << c.name;
        }
    }
}

TEST(LineBuilder, CoincidentPointsGiveAZeroLengthQuadOfTheWidth)
{
    const LbBuild build = LbRun(LbFlat(2.0f), {1, 1, 5, 1, 1, 5}, false);
    ASSERT_EQ(4, build.written);
    for (int pair = 0; pair < 2; ++pair)
    {
        const LbVertex& a = build.vertices[static_cast<size_t>(2 * pair)];
        const LbVertex& b = build.vertices[static_cast<size_t>(2 * pair + 1)];
        EXPECT_NEAR(2.0f, LbDistance(a, b.x, b.y), 1e-4f);
        EXPECT_NEAR(1.0f, LbDistance(a, 1, 1), 1e-4f);
        EXPECT_EQ(5.0f, a.z);
    }
}

TEST(LineBuilder, AStraightMiddlePairSitsWhereAnEndPairWould)
{
    const LbBuild build = LbRun(LbFlat(2.0f), {0, 0, 0, 3, 0, 0, 7, 0, 0}, false);
    ASSERT_EQ(6, build.written);
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_NEAR(build.vertices[static_cast<size_t>(k)].y, build.vertices[static_cast<size_t>(2 + k)].y, 1e-5f);
        EXPECT_NEAR(3.0f, build.vertices[static_cast<size_t>(2 + k)].x, 1e-5f);
        EXPECT_NEAR(build.vertices[static_cast<size_t>(k)].v, build.vertices[static_cast<size_t>(2 + k)].v, 0.0f);
    }
    EXPECT_NEAR(1.0f, std::fabs(build.vertices[0].y), 1e-5f);
}

TEST(LineBuilder, RightAngleMiterIsLimitedByTheSegmentsTileLength)
{
    // Width 2 (half width 1); the first segment's tile length is its length / (2 × width).
    const struct
    {
        float segment;
        float expectedOffset;
    } cases[] = {{4.0f, std::sqrt(2.0f)}, {2.0f, std::sqrt(2.0f)}, {1.6f, 1.2f}, {0.8f, 1.0f}};
    for (const auto& c : cases)
    {
        const LbBuild build = LbRun(LbFlat(2.0f), {0, 0, 0, c.segment, 0, 0, c.segment, c.segment, 0}, false);
        ASSERT_EQ(6, build.written);
        EXPECT_NEAR(c.expectedOffset, LbDistance(build.vertices[2], c.segment, 0), 1e-4f) << c.segment;
        EXPECT_NEAR(c.expectedOffset, LbDistance(build.vertices[3], c.segment, 0), 1e-4f) << c.segment;
    }
}

TEST(LineBuilder, TextureCoordinatesPerMode)
{
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 3, 0, 0, 6, 0, 0};
    const struct
    {
        int mode;
        float u[4];
    } cases[] = {
        {kLineTextureStretch, {0.0f, 1.0f / 6.0f, 0.5f, 1.0f}},
        {kLineTextureTile, {0.0f, 1.0f, 3.0f, 6.0f}},
        {kLineTextureDistributePerSegment, {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}},
        {kLineTextureRepeatPerSegment, {0.0f, 1.0f, 2.0f, 3.0f}},
    };
    for (const auto& c : cases)
    {
        LineParameters parameters = LbFlat(1.0f);
        parameters.textureMode = c.mode;
        const LbBuild build = LbRun(parameters, positions, false);
        ASSERT_EQ(8, build.written);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(c.u[i], build.vertices[static_cast<size_t>(2 * i)].u, 1e-5f) << c.mode << " point " << i;
            EXPECT_EQ(build.vertices[static_cast<size_t>(2 * i)].u, build.vertices[static_cast<size_t>(2 * i + 1)].u);
        }
    }
}

TEST(LineBuilder, ColoursFollowTheGradientAndWidthsThePerPointMultipliers)
{
    Gradient gradient;
    GradientColorKey keys[2];
    keys[0].color = ColorRGBAf(1, 0, 0, 1);
    keys[0].time = 0.0f;
    keys[1].color = ColorRGBAf(0, 0, 1, 1);
    keys[1].time = 1.0f;
    gradient.SetColorKeys(keys, 2);
    LineParameters parameters = LbFlat(2.0f);
    parameters.colorGradient = &gradient;
    const float widths[2] = {1.0f, 3.0f};
    const LbBuild build = LbRun(parameters, {0, 0, 0, 10, 0, 0}, false, widths);
    ASSERT_EQ(4, build.written);
    const UInt8 red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(0, std::memcmp(red, build.vertices[0].color, 4));
    EXPECT_EQ(0, std::memcmp(blue, build.vertices[3].color, 4));
    EXPECT_NEAR(2.0f, LbDistance(build.vertices[0], build.vertices[1].x, build.vertices[1].y), 1e-4f);
    EXPECT_NEAR(6.0f, LbDistance(build.vertices[2], build.vertices[3].x, build.vertices[3].y), 1e-4f);
}

TEST(LineBuilder, CapsFanAroundTheEndPoints)
{
    LineParameters parameters = LbFlat(2.0f);
    parameters.numCapVertices = 2;
    const LbBuild build = LbRun(parameters, {0, 0, 0, 5, 0, 0}, false);
    ASSERT_EQ(20, build.written);
    // Start cap: 4 steps of rim + centre, every rim point one half width from the start.
    int centres = 0;
    for (int i = 0; i < 8; ++i)
    {
        const float d = LbDistance(build.vertices[static_cast<size_t>(i)], 0, 0);
        if (d < 1e-5f)
            ++centres;
        else
            EXPECT_NEAR(1.0f, d, 1e-4f) << i;
    }
    EXPECT_EQ(4, centres);
    for (int i = 12; i < 20; ++i)
    {
        const float d = LbDistance(build.vertices[static_cast<size_t>(i)], 5, 0);
        EXPECT_TRUE(d < 1e-5f || std::fabs(d - 1.0f) < 1e-4f) << i;
    }
}

TEST(LineBuilder, LightingVerticesCarryTheOutputZAxisAndAUnitTangent)
{
    const Matrix4x4f identity;
    LineParameters parameters = LbFlat(1.0f);
    parameters.generateLightingData = true;
    const float positions[6] = {0, 0, 0, 4, 0, 0};
    std::vector<UInt8> buffer(4 * kLineLightingVertexSize);
    UInt8* cursor = buffer.data();
    LineBuildInput input{&identity, &identity, positions, nullptr, 2, false, 0.0f};
    ASSERT_EQ(4, BuildLine(&cursor, parameters, input));
    for (int i = 0; i < 4; ++i)
    {
        float normalTangent[7];
        std::memcpy(normalTangent, buffer.data() + kLineLightingVertexSize * static_cast<size_t>(i) + 12, 28);
        EXPECT_EQ(0.0f, normalTangent[0]);
        EXPECT_EQ(0.0f, normalTangent[1]);
        EXPECT_EQ(1.0f, normalTangent[2]);
        EXPECT_NEAR(1.0f, std::fabs(normalTangent[3]), 1e-5f); // along the line
        EXPECT_NEAR(0.0f, normalTangent[4], 1e-5f);
        EXPECT_EQ(1.0f, normalTangent[6]);
    }
}
