// Batch vertex transformation: which layouts can be copied as blocks, the bytes written for each
// flag, and the blend-shape frame selection and delta accumulation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/BatchVertexTransform.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

namespace
{
VertexChannelsInfo BvtLayout(std::initializer_list<std::pair<int, VertexChannelInfo>> channels)
{
    VertexChannelsInfo layout;
    std::memset(&layout, 0, sizeof(layout));
    for (const auto& [index, info] : channels)
        layout.channels[index] = info;
    return layout;
}

std::vector<float> BvtFloats(const std::vector<UInt8>& bytes, size_t first, size_t count)
{
    std::vector<float> out(count);
    std::memcpy(out.data(), bytes.data() + first, count * 4);
    return out;
}
} // namespace

TEST(BatchVertexTransform, BatchableLayouts)
{
    struct LayoutCase
    {
        const char* name;
        VertexChannelsInfo layout;
        bool batchable;
    };
    const VertexChannelInfo pos{0, 0, 0, 3};
    const LayoutCase cases[] = {
        {"position normal colour", BvtLayout({{0, pos}, {1, {0, 12, 0, 3}}, {3, {0, 24, 2, 4}}}), true},
        {"normal after a gap", BvtLayout({{0, pos}, {1, {0, 16, 0, 3}}, {3, {0, 28, 2, 4}}}), false},
        {"tangent right after position", BvtLayout({{0, pos}, {2, {0, 12, 0, 4}}, {4, {0, 28, 0, 2}}}), true},
        {"tangent of three components", BvtLayout({{0, pos}, {2, {0, 12, 0, 3}}}), false},
        {"half position", BvtLayout({{0, {0, 0, 1, 4}}}), false},
        {"six-byte block", BvtLayout({{0, pos}, {4, {0, 12, 1, 3}}}), false},
        {"eight-byte half block", BvtLayout({{0, pos}, {4, {0, 12, 1, 4}}}), true},
        {"block in a second stream", BvtLayout({{0, pos}, {4, {1, 0, 0, 2}}}), false},
        {"gap inside the block", BvtLayout({{0, pos}, {4, {0, 12, 0, 2}}, {5, {0, 24, 0, 2}}}), false},
        {"block anywhere after the leading channels", BvtLayout({{0, pos}, {3, {0, 16, 2, 4}}}), true},
        {"channels 12 and 13 not examined", BvtLayout({{0, pos}, {12, {3, 1, 1, 3}}}), true},
        {"unknown format", BvtLayout({{0, pos}, {4, {0, 12, 40, 2}}}), false},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsBatchableVertexLayout(c.layout), c.batchable);
    }
}

TEST(BatchVertexTransform, WritesEachChannelAsTheFlagsAsk)
{
    // Source vertex: position, normal, tangent (40 bytes), then an 8-byte block.
    struct SourceVertex
    {
        float position[3];
        float normal[3];
        float tangent[4];
        UInt32 block[2];
    };
    const SourceVertex source[2] = {
        {{1, 2, 3}, {1, 0, 0}, {0, 1, 0, -1}, {0x11111111u, 0x22222222u}},
        {{-1, 0, 0.5f}, {0, 0, 1}, {1, 0, 0, 1}, {0x33333333u, 0x44444444u}},
    };
    Matrix4x4f scaleX;
    scaleX.SetScale(Vector3f(2, 1, 1));
    scaleX.m_Data[12] = 10; // translation x

    struct FlagCase
    {
        const char* name;
        UInt64 flags;
        const void* tangentSource; // the vertex pointer handed in
        UInt32 positionStride;
        std::vector<float> firstVertex; // expected floats of vertex 0 before the block
    };
    const FlagCase cases[] = {
        {"positions only", 0, source, sizeof(SourceVertex), {12, 2, 3}},
        {"normal by the matrix", kBatchCopyNormal, source, sizeof(SourceVertex), {12, 2, 3, 2, 0, 0}},
        {"normal by the inverse transpose", kBatchCopyNormal | kBatchInverseTransposeNormals, source,
         sizeof(SourceVertex), {12, 2, 3, 0.5f, 0, 0}},
        {"default normal", kBatchWriteDefaultNormal, source, sizeof(SourceVertex), {12, 2, 3, 0, 0, 1}},
        {"tangent after the normal", kBatchCopyTangent | kBatchTangentAfterNormal, source, sizeof(SourceVertex),
         {12, 2, 3, 0, 1, 0, -1}},
        {"tangent with the normal", kBatchCopyNormal | kBatchCopyTangent, source, sizeof(SourceVertex),
         {12, 2, 3, 2, 0, 0, 0, 1, 0, -1}},
        {"default tangent", kBatchWriteDefaultTangent, source, sizeof(SourceVertex), {12, 2, 3, 2, 0, 0, 1}},
    };
    for (const FlagCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const UInt32 stride = GetBatchVertexStride(c.flags, 8);
        std::vector<UInt8> out(2 * stride + 16, 0xEE);
        UInt8* end = TransformBatchVertices(out.data(), scaleX, 2, c.tangentSource, c.positionStride,
                                            &source[0].block, sizeof(SourceVertex), 8, c.flags);
        ASSERT_EQ(end, out.data() + 2 * stride);
        EXPECT_EQ(out[2 * stride], 0xEE) << "nothing written past the last vertex";
        EXPECT_EQ(BvtFloats(out, 0, c.firstVertex.size()), c.firstVertex);
        UInt32 block[2];
        std::memcpy(block, out.data() + 4 * c.firstVertex.size(), 8);
        EXPECT_EQ(block[0], 0x11111111u);
        EXPECT_EQ(block[1], 0x22222222u);
        // The second vertex starts one stride on, with its own position and block.
        EXPECT_EQ(BvtFloats(out, stride, 3), (std::vector<float>{8, 0, 0.5f}));
        std::memcpy(block, out.data() + stride + 4 * c.firstVertex.size(), 8);
        EXPECT_EQ(block[1], 0x44444444u);
    }
}

TEST(BatchVertexTransform, DefaultNormalFollowsTheMatrix)
{
    const float position[3] = {0, 0, 0};
    Matrix4x4f scaleZ;
    scaleZ.SetScale(Vector3f(1, 1, 2));
    const Matrix4x4f matrices[2] = {Matrix4x4f(), scaleZ};
    const float expectedZ[2] = {1, 2};
    for (int i = 0; i < 2; ++i)
    {
        std::vector<UInt8> out(24);
        TransformBatchVertices(out.data(), matrices[i], 1, position, 12, nullptr, 0, 0, kBatchWriteDefaultNormal);
        EXPECT_EQ(BvtFloats(out, 12, 3), (std::vector<float>{0, 0, expectedZ[i]}));
    }
}

TEST(BatchVertexTransform, ConstantColourBlockAndZeroTexCoordInOrder)
{
    const float position[4] = {1, 1, 1, 0};
    const UInt32 block = 0xABCDEF01u;
    const UInt64 flags = kBatchWriteColor | kBatchWriteZeroTexCoord | (0x80FF00FFull << 32);
    ASSERT_EQ(GetBatchVertexStride(flags, 4), 12u + 4 + 4 + 8);
    std::vector<UInt8> out(28, 0xEE);
    TransformBatchVertices(out.data(), Matrix4x4f(), 1, position, 16, &block, 16, 4, flags);
    UInt32 words[4];
    std::memcpy(words, out.data() + 12, 16);
    EXPECT_EQ(words[0], 0x80FF00FFu);
    EXPECT_EQ(words[1], block);
    EXPECT_EQ(words[2], 0u);
    EXPECT_EQ(words[3], 0u);
}

namespace
{
struct BvtBlendShapes
{
    std::vector<BlendShapeChannelRange> channels;
    std::vector<BlendShapeFrameRange> frames;
    std::vector<float> weights;
    std::vector<BlendShapeVertexDelta> vertices;

    BlendShapeDataView View() const
    {
        BlendShapeDataView view;
        view.channels = channels.data();
        view.channelCount = static_cast<UInt32>(channels.size());
        view.frames = frames.data();
        view.fullWeights = weights.data();
        view.frameCount = static_cast<UInt32>(frames.size());
        view.vertices = vertices.data();
        view.vertexCount = static_cast<UInt32>(vertices.size());
        return view;
    }
};

// Channel 0: frames at 50 and 100. Channel 1: one frame of full weight 0. Channel 2: frames outside
// the data.
BvtBlendShapes BvtMakeShapes()
{
    BvtBlendShapes shapes;
    shapes.channels = {{0, 2}, {2, 1}, {7, 2}};
    shapes.frames = {{0, 2, true}, {2, 1, false}, {3, 1, true}};
    shapes.weights = {50, 100, 0};
    shapes.vertices = {
        {2, {1, 0, 0}, {0, 1, 0}, {}},
        {9, {0, 2, 0}, {0, 0, 1}, {}},
        {9, {0, 0, 4}, {1, 1, 1}, {}},
        {5, {8, 8, 8}, {8, 8, 8}, {}},
    };
    return shapes;
}
} // namespace

TEST(BatchVertexTransform, CollectsFramesAroundTheChannelWeight)
{
    struct WeightCase
    {
        float weight;
        float upper;
        std::vector<std::pair<UInt32, float>> frames;
    };
    const WeightCase cases[] = {
        {75, 1, {{0, 0.5f}, {1, 0.5f}}},
        {100, 1, {{1, 1.0f}}},
        {100, 0.8f, {{1, 0.8f}}},
        {25, 1, {{0, 0.5f}}},
        {-10, 1, {}}, // raised to the lower clamp 0: nothing selected
        {150, 2, {{1, 2.0f}}}, // past the last frame: t = 2, only the last frame
    };
    const BvtBlendShapes shapes = BvtMakeShapes();
    for (const WeightCase& c : cases)
    {
        SCOPED_TRACE(c.weight);
        const float weights[3] = {c.weight, 1.0f, 1.0f};
        dynamic_array<BlendShapeFrameWeight> out(kMemTempAlloc);
        CollectBlendShapeFrames(shapes.View(), 3, weights, 0.0f, c.upper, out);
        std::vector<std::pair<UInt32, float>> got;
        for (const BlendShapeFrameWeight& f : out)
            got.push_back({f.frame, f.weight});
        EXPECT_EQ(got, c.frames);
    }
}

TEST(BatchVertexTransform, FramesBeyondTheChannelCountAreIgnored)
{
    const BvtBlendShapes shapes = BvtMakeShapes();
    const float weights[1] = {75};
    dynamic_array<BlendShapeFrameWeight> out(kMemTempAlloc);
    CollectBlendShapeFrames(shapes.View(), 1, weights, 0.0f, 1.0f, out);
    EXPECT_EQ(out.size(), 2u);
    BlendShapeDataView fewer = shapes.View();
    fewer.channelCount = 0;
    CollectBlendShapeFrames(fewer, 1, weights, 0.0f, 1.0f, out);
    EXPECT_TRUE(out.empty());
}

TEST(BatchVertexTransform, AddsWeightedDeltasOfFoundVertices)
{
    const BvtBlendShapes shapes = BvtMakeShapes();
    const BlendShapeFrameWeight frames[3] = {{0, 0.5f}, {1, 0.25f}, {9, 1.0f}}; // frame 9 is not in the data
    const UInt32 indices[4] = {2, 3, 9, 5};
    float positions[12] = {};
    float normals[12] = {};
    AddBlendShapeDeltas(shapes.View(), frames, 3, indices, positions, normals);
    // x of the four vertices, then y, then z.
    const float expectedPositions[12] = {0.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Frame 1 has no normal deltas: only frame 0 contributes normals.
    const float expectedNormals[12] = {0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0.5f, 0};
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(positions[i], expectedPositions[i]);
        EXPECT_FLOAT_EQ(normals[i], expectedNormals[i]);
    }
    // Without normal outputs only positions change.
    float again[12] = {};
    AddBlendShapeDeltas(shapes.View(), frames, 3, indices, again, nullptr);
    EXPECT_FLOAT_EQ(again[10], 1.0f);
}
