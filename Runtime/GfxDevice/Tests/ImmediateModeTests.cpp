// Immediate-mode drawing through the recording device: chunks of 768 vertices, strips carried
// across chunks, the vertex bytes written, attribute defaults and the missing-pass error.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
struct ImmDraw
{
    UInt32 topology;
    std::vector<ImmediateModeVertex> vertices;
};

// Answers whether a pass is bound, hands out one declaration and keeps the vertices of each draw.
class ImmTestDevice : public RecordingGfxDevice
{
public:
    ImmTestDevice() : declaration(VertexChannelsInfo{}) {}
    bool IsShaderActive(ShaderType stage) override
    {
        RecordingGfxDevice::IsShaderActive(stage);
        return passSet && stage == kShaderVertex;
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        RecordingGfxDevice::GetVertexDeclaration(channels);
        lastChannels = channels;
        return &declaration;
    }
    void DrawBuffers(GfxBuffer* indexBuffer, UInt32 indexStride, const VertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* decl) override
    {
        RecordingGfxDevice::DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount, decl);
        ASSERT_EQ(rangeCount, 1);
        ASSERT_EQ(indexBuffer, nullptr);
        ASSERT_EQ(decl, &declaration);
        ImmDraw draw{ranges[0].topology, std::vector<ImmediateModeVertex>(ranges[0].vertexCount)};
        const std::vector<UInt8>& memory = BufferMemory(streams[0].buffer);
        std::memcpy(draw.vertices.data(), memory.data() + size_t(ranges[0].firstVertex) * streams[0].stride,
                    draw.vertices.size() * sizeof(ImmediateModeVertex));
        draws.push_back(draw);
    }

    bool passSet = true;
    VertexDeclaration declaration;
    VertexChannelsInfo lastChannels = {};
    std::vector<ImmDraw> draws;
};

class ImmediateModeTest : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override
    {
        device.ReleaseDeviceResources();
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Vertex i sits at x = i.
    void ImmEmit(GfxPrimitiveType primitive, int count)
    {
        device.ImmediateBegin(primitive, 1);
        for (int i = 0; i < count; ++i)
            device.ImmediateVertex(float(i), 0.0f, 0.0f);
        device.ImmediateEnd();
    }

    ImmTestDevice device;
    GraphicsCaps m_SavedCaps;
};

TEST_F(ImmediateModeTest, LongRunsAreSplitInto768VertexChunks)
{
    struct Case
    {
        const char* name;
        GfxPrimitiveType primitive;
        int vertices;
        std::vector<UInt32> drawnVertices; // per draw
        std::vector<float> firstX;         // x of each draw's first vertex
        UInt32 primitives;                 // over all draws
    };
    const Case cases[] = {
        {"strip continues with vertices 767 and 768", kPrimitiveTriangleStrip, 1000, {768, 234}, {0, 766}, 998},
        {"line strip keeps the segment across chunks", kPrimitiveLineStrip, 800, {768, 33}, {0, 767}, 799},
        {"triangles never split", kPrimitiveTriangles, 1000, {768, 232}, {0, 768}, 333},
        {"exactly one full chunk of lines", kPrimitiveLines, 768, {768}, {0}, 384},
        {"two strip vertices draw nothing", kPrimitiveTriangleStrip, 2, {}, {}, 0},
        {"points", kPrimitivePoints, 5, {5}, {0}, 5},
    };
    for (const Case& c : cases)
    {
        device.draws.clear();
        ImmEmit(c.primitive, c.vertices);
        ASSERT_EQ(device.draws.size(), c.drawnVertices.size()) << c.name;
        UInt32 primitives = 0;
        for (size_t d = 0; d < device.draws.size(); ++d)
        {
            const ImmDraw& draw = device.draws[d];
            EXPECT_EQ(draw.topology, UInt32(c.primitive)) << c.name;
            ASSERT_EQ(draw.vertices.size(), c.drawnVertices[d]) << c.name;
            EXPECT_EQ(draw.vertices[0].position[0], c.firstX[d]) << c.name << " draw " << d;
            // Consecutive vertices follow each other in the chunk.
            EXPECT_EQ(draw.vertices.back().position[0], c.firstX[d] + float(draw.vertices.size() - 1)) << c.name;
            primitives += ImmediatePrimitiveCount(c.primitive, UInt32(draw.vertices.size()));
        }
        EXPECT_EQ(primitives, c.primitives) << c.name;
        EXPECT_FALSE(device.RecordsNamed("ImmediateEnd").empty());
    }
    // The short strip still closed its begin: a new begin is honoured.
    device.draws.clear();
    ImmEmit(kPrimitiveLines, 2);
    ASSERT_EQ(device.draws.size(), 1u);
}

TEST_F(ImmediateModeTest, VertexBytesCarryTheCurrentAttributes)
{
    device.ImmediateBegin(kPrimitiveLines, 0xFF);
    device.ImmediateVertex(1, 2, 3); // defaults: normal 0, colour white, coordinates 0
    device.ImmediateNormal(0, 1, 0);
    device.ImmediateColor(0.5f, 0.25f, 0.125f, 1);
    device.ImmediateTexCoordAll(7, 8, 9);
    device.ImmediateTexCoord(2, 4, 5, 6);
    device.ImmediateTexCoord(4, 100, 100, 100); // no such unit
    device.ImmediateVertex(4, 5, 6);
    device.ImmediateEnd();
    ASSERT_EQ(device.draws.size(), 1u);
    const ImmediateModeVertex& a = device.draws[0].vertices[0];
    const ImmediateModeVertex& b = device.draws[0].vertices[1];
    const float expectedA[22] = {1, 2, 3, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const float expectedB[22] = {4, 5, 6, 0, 1, 0, 0.5f, 0.25f, 0.125f, 1, 7, 8, 9, 7, 8, 9, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(std::memcmp(&a, expectedA, sizeof(expectedA)), 0);
    EXPECT_EQ(std::memcmp(&b, expectedB, sizeof(expectedB)), 0);

    // Attributes persist until the next begin or a state invalidation resets them.
    device.draws.clear();
    device.InvalidateState();
    device.ImmediateBegin(kPrimitivePoints, 1);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    ASSERT_EQ(device.draws.size(), 1u);
    const float white[4] = {1, 1, 1, 1};
    EXPECT_EQ(std::memcmp(device.draws[0].vertices[0].colour, white, sizeof(white)), 0);
    EXPECT_EQ(device.draws[0].vertices[0].texCoords[2][0], 0.0f);
}

TEST_F(ImmediateModeTest, ChannelMaskSelectsTheDeclaredChannels)
{
    device.ImmediateBegin(kPrimitiveTriangles, (1u << 0) | (1u << 3) | (1u << 5));
    for (int i = 0; i < 3; ++i)
        device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    VertexChannelsInfo expected = {};
    expected.channels[0] = {0, 0, 0, 3};
    expected.channels[3] = {0, 24, 0, 4};
    expected.channels[5] = {0, 52, 0, 3};
    EXPECT_TRUE(device.lastChannels == expected);
}

TEST_F(ImmediateModeTest, EndWithoutAPassLogsOnceAndDrawsNothing)
{
    device.passSet = false;
    ScopedLogCapture capture;
    ImmEmit(kPrimitiveTriangles, 6);
    EXPECT_TRUE(device.draws.empty());
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Records()[0].message, "GL.End requires material.SetPass before!");
    // The chunk was closed all the same: its vertex window ended.
    EXPECT_EQ(device.RecordsNamed("EndBufferWrite").size(), device.RecordsNamed("BeginBufferWrite").size());
}

TEST_F(ImmediateModeTest, SecondBeginIsIgnoredAndCallsOutsideABeginDoNothing)
{
    device.ImmediateVertex(9, 9, 9); // no begin yet
    device.ImmediateEnd();
    EXPECT_TRUE(device.RecordsNamed("BeginBufferWrite").empty());

    device.ImmediateBegin(kPrimitiveLines, 1);
    device.ImmediateVertex(1, 0, 0);
    device.ImmediateBegin(kPrimitiveTriangles, 1);
    device.ImmediateVertex(2, 0, 0);
    device.ImmediateEnd();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].topology, UInt32(kPrimitiveLines));
    ASSERT_EQ(device.draws[0].vertices.size(), 2u);
    EXPECT_EQ(device.draws[0].vertices[1].position[0], 2.0f);
}

TEST_F(ImmediateModeTest, FailedChunkLeavesTheBeginClosed)
{
    // A device that cannot create buffers: no chunk, so vertices and the end are ignored.
    struct NoBufferDevice : ImmTestDevice
    {
        GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
        {
            return RecordingGfxDeviceSlots::CreateBuffer(desc); // recorded, no buffer
        }
    };
    NoBufferDevice broken;
    ScopedLogCapture capture;
    broken.ImmediateBegin(kPrimitiveTriangles, 1);
    for (int i = 0; i < 3; ++i)
        broken.ImmediateVertex(0, 0, 0);
    broken.ImmediateEnd();
    EXPECT_TRUE(broken.draws.empty());
    EXPECT_TRUE(broken.RecordsNamed("IsShaderActive").empty());
    broken.ReleaseDeviceResources();
}
} // namespace
