// The dynamic vertex buffer through the recording device: chunk placement in the threads' shared
// geometry buffers, the draw ranges handed to DrawBuffers, quad conversion with its cap and the
// runs of implicit quads, failed acquisitions, count clamping and buffer release.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/GfxDevice/Tests/DrawCapturingDevice.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

namespace
{
class DynamicVBOTest : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override
    {
        device.ReleaseDeviceResources();
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Acquires 16-byte vertices, writes `vertexCount` of them and commits them.
    void DvboWriteChunk(UInt32 vertexCount, UInt32 indexCount, GfxPrimitiveType topology,
                        const std::vector<UInt16>& indices = {})
    {
        DynamicVBOChunkPointers out;
        ASSERT_TRUE(device.GetDynamicVBO().AcquireChunk(16, vertexCount, indexCount, topology, out));
        std::memset(out.vertices, 0x5A, size_t(vertexCount) * 16);
        if (!indices.empty())
            std::memcpy(out.indices, indices.data(), indices.size() * 2);
        device.GetDynamicVBO().CommitChunk(vertexCount, static_cast<UInt32>(indices.size()));
    }

    std::vector<UInt16> DvboIndicesAt(GfxBuffer* buffer, UInt32 firstByte, UInt32 count)
    {
        std::vector<UInt16> out(count);
        std::memcpy(out.data(), device.BufferMemory(buffer).data() + firstByte, size_t(count) * 2);
        return out;
    }

    DrawCapturingDevice device;
    GraphicsCaps m_SavedCaps;
};

TEST_F(DynamicVBOTest, ChunksFollowEachOtherRoundedUpToTheStrideAndDrawFromThere)
{
    // 3 x 12 = 36 bytes, then 16-byte vertices start at 48 (vertex 3); indices at byte 6.
    DynamicVBOChunkPointers out;
    DynamicVBO& vbo = device.GetDynamicVBO();
    ASSERT_TRUE(vbo.AcquireChunk(12, 3, 3, kPrimitiveTriangles, out));
    vbo.CommitChunk(3, 3);
    ASSERT_TRUE(vbo.AcquireChunk(16, 4, 6, kPrimitiveTriangles, out));
    vbo.CommitChunk(4, 6);
    vbo.DrawCommittedChunk(nullptr);

    ASSERT_EQ(device.draws.size(), 1u);
    const CapturedDraw& draw = device.draws[0];
    ASSERT_EQ(draw.ranges.size(), 1u);
    const DrawBuffersRange& range = draw.ranges[0];
    EXPECT_EQ(range.topology, UInt32(kPrimitiveTriangles));
    EXPECT_EQ(range.firstIndexByte, 6u);
    EXPECT_EQ(range.indexCount, 6u);
    EXPECT_EQ(range.baseVertex, 3u);
    EXPECT_EQ(range.firstVertex, 0u);
    EXPECT_EQ(range.vertexCount, 4u);
    EXPECT_EQ(draw.indexStride, 2u);
    EXPECT_EQ(draw.indexBuffer, GetThreadGeometryBuffer(device, kGeometryChunkIndex));
    ASSERT_EQ(draw.streams.size(), 1u);
    EXPECT_EQ(draw.streams[0].buffer, GetThreadGeometryBuffer(device, kGeometryChunkVertex));
    EXPECT_EQ(draw.streams[0].stride, 16u);
    // The windows were the chunks themselves.
    const std::vector<std::string> begins = device.RecordsNamed("BeginBufferWrite");
    ASSERT_EQ(begins.size(), 4u);
    EXPECT_NE(begins[2].find(", 48, 64)"), std::string::npos) << begins[2];
    EXPECT_NE(begins[3].find(", 6, 12)"), std::string::npos) << begins[3];
}

TEST_F(DynamicVBOTest, NonIndexedChunkDrawsFromItsFirstVertex)
{
    DvboWriteChunk(5, 0, kPrimitiveLines); // 80 bytes
    DynamicVBOChunkPointers out;
    ASSERT_TRUE(device.GetDynamicVBO().AcquireChunk(24, 2, 0, kPrimitiveLineStrip, out));
    device.GetDynamicVBO().CommitChunk(2, 0);
    device.GetDynamicVBO().DrawCommittedChunk(nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].indexBuffer, nullptr);
    const DrawBuffersRange& range = device.draws[0].ranges[0];
    EXPECT_EQ(range.topology, UInt32(kPrimitiveLineStrip));
    EXPECT_EQ(range.firstVertex, 4u); // 80 rounded up to 96 = vertex 4 of 24 bytes
    EXPECT_EQ(range.baseVertex, 0u);
    EXPECT_EQ(range.indexCount, 0u);
    EXPECT_EQ(range.vertexCount, 2u);
}

TEST_F(DynamicVBOTest, PlacementByModeWrapAndGrowth)
{
    struct Case
    {
        GeometryChunkMode mode;
        UInt32 firstVertices, secondVertices; // 16-byte vertices
        size_t expectedSecondStart;
        bool expectReplacedBuffer;
    };
    const Case cases[] = {
        {kGeometryChunkAppend, 10, 10, 160, false},
        {kGeometryChunkDiscard, 10, 10, 0, false},
        {kGeometryChunkAppend, 40000, 40000, 0, false}, // 640000 bytes twice do not fit in 1 MiB: wrap
        {kGeometryChunkAppend, 10, 70000, 0, true},     // 1120000 bytes: a larger buffer
    };
    for (const Case& c : cases)
    {
        DrawCapturingDevice caseDevice;
        SetGeometryChunkMode(caseDevice, c.mode);
        ASSERT_TRUE(ReserveGeometryChunk(caseDevice, kGeometryChunkVertex, c.firstVertices, 16));
        GfxBuffer* first = GetThreadGeometryBuffer(caseDevice, kGeometryChunkVertex);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->desc.size, kGeometryVertexBufferMinSize);
        EXPECT_EQ(first->desc.target, UInt32(kGfxBufferTargetVertex));
        ASSERT_TRUE(ReserveGeometryChunk(caseDevice, kGeometryChunkVertex, c.secondVertices, 16));
        EXPECT_EQ(GetThreadGeometryChunkOffset(caseDevice, kGeometryChunkVertex), c.expectedSecondStart);
        GfxBuffer* second = GetThreadGeometryBuffer(caseDevice, kGeometryChunkVertex);
        EXPECT_EQ(caseDevice.RecordsNamed("DeleteBuffer").size(), c.expectReplacedBuffer ? 1u : 0u);
        if (c.expectReplacedBuffer)
        {
            EXPECT_EQ(second->desc.size, 18u * 65536u); // 1120000 bytes up to the next 64 KiB step
        }
        caseDevice.ReleaseDeviceResources();
    }
}

TEST_F(DynamicVBOTest, IndexBuffersStartAt128KiBAndGrowIn2KiBSteps)
{
    ASSERT_TRUE(ReserveGeometryChunk(device, kGeometryChunkIndex, 3, 2));
    EXPECT_EQ(GetThreadGeometryBuffer(device, kGeometryChunkIndex)->desc.size, kGeometryIndexBufferMinSize);
    ASSERT_TRUE(ReserveGeometryChunk(device, kGeometryChunkIndex, 70001, 2)); // 140002 bytes
    GfxBuffer* grown = GetThreadGeometryBuffer(device, kGeometryChunkIndex);
    EXPECT_EQ(grown->desc.size, 141312u); // 69 x 2048
    EXPECT_EQ(grown->desc.target, UInt32(kGfxBufferTargetIndex));
}

TEST_F(DynamicVBOTest, OversizeReservationFailsWithoutAChunk)
{
    ScopedLogCapture capture;
    EXPECT_FALSE(ReserveGeometryChunk(device, kGeometryChunkVertex, UInt64(1) << 40, 1u << 20));
    EXPECT_EQ(GetThreadGeometryBuffer(device, kGeometryChunkVertex), nullptr);
    EXPECT_TRUE(capture.Contains("too large"));
}

// Quads on a device that cannot draw them, with caller indices.
TEST_F(DynamicVBOTest, QuadIndicesBecomeTrianglePairsUpToTheCap)
{
    GetGraphicsCaps().hasNativeQuads = false;
    struct Case
    {
        UInt32 indexCount;
        UInt32 expectedTriangleIndices; // 0: nothing drawn
        bool expectWarning;
    };
    const Case cases[] = {
        {8, 12, false},
        {7, 6, false},          // three extra indices dropped
        {3, 0, false},          // no complete quad
        {20000, 24576, true},   // only the first 4096 quads
    };
    for (const Case& c : cases)
    {
        ClearLogMessageOnceHistory();
        ScopedLogCapture capture;
        device.draws.clear();
        std::vector<UInt16> indices(c.indexCount);
        for (UInt32 i = 0; i < c.indexCount; ++i)
            indices[i] = static_cast<UInt16>((i * 7 + 3) % 1000); // any values, distinct per corner
        DvboWriteChunk(1000, c.indexCount, kPrimitiveQuads, indices);
        device.GetDynamicVBO().DrawCommittedChunk(nullptr);
        EXPECT_EQ(capture.Contains("at most 16384 indices"), c.expectWarning) << c.indexCount;
        if (c.expectedTriangleIndices == 0)
        {
            EXPECT_TRUE(device.draws.empty()) << c.indexCount;
            continue;
        }
        ASSERT_EQ(device.draws.size(), 1u) << c.indexCount;
        const DrawBuffersRange& range = device.draws[0].ranges[0];
        EXPECT_EQ(range.topology, UInt32(kPrimitiveTriangles));
        ASSERT_EQ(range.indexCount, c.expectedTriangleIndices);
        const std::vector<UInt16> written =
            DvboIndicesAt(device.draws[0].indexBuffer, range.firstIndexByte, range.indexCount);
        for (UInt32 q = 0; q < range.indexCount / 6; ++q)
        {
            const UInt16* corner = indices.data() + 4 * q;
            const UInt16 expected[6] = {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]};
            ASSERT_EQ(std::memcmp(written.data() + 6 * q, expected, sizeof(expected)), 0) << "quad " << q;
        }
    }
}

TEST_F(DynamicVBOTest, TwoQuadsFromCallerIndicesInBytes)
{
    DvboWriteChunk(8, 8, kPrimitiveQuads, {0, 1, 2, 3, 7, 6, 5, 4});
    device.GetDynamicVBO().DrawCommittedChunk(nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    const DrawBuffersRange& range = device.draws[0].ranges[0];
    const std::vector<UInt16> expected = {0, 1, 2, 0, 2, 3, 7, 6, 5, 7, 5, 4};
    EXPECT_EQ(DvboIndicesAt(device.draws[0].indexBuffer, range.firstIndexByte, range.indexCount), expected);
    // Both windows were closed with what they hold: 8 vertices of 16 bytes and 12 indices.
    const std::vector<std::string> ends = device.RecordsNamed("EndBufferWrite");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NE(ends[0].find(", 128)"), std::string::npos) << ends[0];
    EXPECT_NE(ends[1].find(", 24)"), std::string::npos) << ends[1];
}

TEST_F(DynamicVBOTest, ImplicitQuadsAreDrawnInRunsOf16384Vertices)
{
    DvboWriteChunk(5, 0, kPrimitiveTriangles); // 80 bytes: the quad chunk starts at vertex 5
    device.draws.clear();
    DvboWriteChunk(40000, 0, kPrimitiveQuads);
    device.GetDynamicVBO().DrawCommittedChunk(nullptr);

    const UInt32 runs[3] = {16384, 16384, 7232};
    ASSERT_EQ(device.draws.size(), 3u);
    UInt32 base = 5;
    for (int i = 0; i < 3; ++i)
    {
        const DrawBuffersRange& range = device.draws[i].ranges[0];
        EXPECT_EQ(range.topology, UInt32(kPrimitiveTriangles)) << i;
        EXPECT_EQ(range.indexCount, 6 * (runs[i] / 4)) << i;
        EXPECT_EQ(range.baseVertex, base) << i;
        EXPECT_EQ(range.firstIndexByte, device.draws[0].ranges[0].firstIndexByte) << i;
        base += runs[i];
    }
    const std::vector<UInt16> firstQuads = DvboIndicesAt(device.draws[0].indexBuffer,
                                                         device.draws[0].ranges[0].firstIndexByte, 12);
    const std::vector<UInt16> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(firstQuads, expected);
    // The last quad the runs read is 4095: its indices were written.
    const std::vector<UInt16> lastQuad = DvboIndicesAt(
        device.draws[0].indexBuffer, device.draws[0].ranges[0].firstIndexByte + 12 * 4095, 6);
    const std::vector<UInt16> expectedLast = {16380, 16381, 16382, 16380, 16382, 16383};
    EXPECT_EQ(lastQuad, expectedLast);
}

TEST_F(DynamicVBOTest, NativeQuadsKeepTheirTopologyAndIndices)
{
    GetGraphicsCaps().hasNativeQuads = true;
    DvboWriteChunk(4, 4, kPrimitiveQuads, {3, 2, 1, 0});
    device.GetDynamicVBO().DrawCommittedChunk(nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    const DrawBuffersRange& range = device.draws[0].ranges[0];
    EXPECT_EQ(range.topology, UInt32(kPrimitiveQuads));
    EXPECT_EQ(range.indexCount, 4u);
    const std::vector<UInt16> expected = {3, 2, 1, 0};
    EXPECT_EQ(DvboIndicesAt(device.draws[0].indexBuffer, range.firstIndexByte, 4), expected);
}

TEST_F(DynamicVBOTest, ChunksThatDrawNothing)
{
    GetGraphicsCaps().hasNativeQuads = false;
    struct Case
    {
        const char* name;
        UInt32 vertices, indices, committedVertices, committedIndices;
        GfxPrimitiveType topology;
    };
    const Case cases[] = {
        {"indices acquired, none committed", 6, 6, 6, 0, kPrimitiveTriangles},
        {"no vertices committed", 6, 0, 0, 0, kPrimitiveTriangles},
        {"implicit quad with three corners", 3, 0, 3, 0, kPrimitiveQuads},
    };
    for (const Case& c : cases)
    {
        device.draws.clear();
        DynamicVBOChunkPointers out;
        ASSERT_TRUE(device.GetDynamicVBO().AcquireChunk(16, c.vertices, c.indices, c.topology, out)) << c.name;
        device.GetDynamicVBO().CommitChunk(c.committedVertices, c.committedIndices);
        device.GetDynamicVBO().DrawCommittedChunk(nullptr);
        EXPECT_TRUE(device.draws.empty()) << c.name;
    }
}

TEST_F(DynamicVBOTest, FailedAcquisitionsReturnNullAndLeaveNoWindowOpen)
{
    GetGraphicsCaps().hasNativeQuads = false;
    struct Case
    {
        const char* name;
        UInt32 indexStride;
        GfxPrimitiveType topology;
        UInt32 refuseTarget;
    };
    const Case cases[] = {
        {"quads with 32-bit indices", 4, kPrimitiveQuads, 0},
        {"vertex buffer cannot be mapped", 2, kPrimitiveTriangles, kGfxBufferTargetVertex},
        {"index buffer cannot be mapped", 2, kPrimitiveTriangles, kGfxBufferTargetIndex},
    };
    for (const Case& c : cases)
    {
        device.ClearRecords();
        device.draws.clear();
        device.refuseTarget = c.refuseTarget;
        DynamicVBOChunkPointers out;
        out.vertices = out.indices = &device;
        DynamicVBO& vbo = device.GetDynamicVBO();
        EXPECT_FALSE(vbo.AcquireChunk(16, 4, c.indexStride, 6, c.topology, out)) << c.name;
        EXPECT_EQ(out.vertices, nullptr) << c.name;
        EXPECT_EQ(out.indices, nullptr) << c.name;
        EXPECT_EQ(int(vbo.GetTopology()), -1) << c.name;
        EXPECT_FALSE(vbo.HasIndices()) << c.name;
        // A vertex window opened before the index mapping failed is closed again.
        const size_t begins = device.RecordsNamed("BeginBufferWrite").size();
        EXPECT_EQ(device.RecordsNamed("EndBufferWrite").size(), begins == 2 ? 1u : 0u) << c.name;
        vbo.DrawCommittedChunk(nullptr);
        EXPECT_TRUE(device.draws.empty()) << c.name;
    }
    device.refuseTarget = 0;
}

TEST_F(DynamicVBOTest, CommitAboveTheAcquiredCountsIsClampedAndReported)
{
    ScopedLogCapture capture;
    DynamicVBOChunkPointers out;
    DynamicVBO& vbo = device.GetDynamicVBO();
    ASSERT_TRUE(vbo.AcquireChunk(16, 4, 6, kPrimitiveTriangles, out));
    vbo.CommitChunk(100, 600);
    EXPECT_TRUE(capture.Contains("only 4 and 6 were acquired"));
    const std::vector<std::string> ends = device.RecordsNamed("EndBufferWrite");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NE(ends[0].find(", 64)"), std::string::npos) << ends[0];
    EXPECT_NE(ends[1].find(", 12)"), std::string::npos) << ends[1];
    vbo.DrawCommittedChunk(nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 4u);
    EXPECT_EQ(device.draws[0].ranges[0].indexCount, 6u);
}

TEST_F(DynamicVBOTest, DeclarationReadingStreamOneGetsTheDefaultStream)
{
    VertexChannelsInfo channels = {};
    channels.channels[0] = {0, 0, 0, 3};
    channels.channels[3] = {1, 0, 2, 4}; // colour from the second stream
    VertexDeclaration declaration(channels);
    DvboWriteChunk(3, 0, kPrimitiveTriangles);
    DvboWriteChunk(9, 0, kPrimitiveTriangles); // starts at vertex 3
    device.GetDynamicVBO().DrawCommittedChunk(&declaration);
    ASSERT_EQ(device.draws.size(), 1u);
    ASSERT_EQ(device.draws[0].streams.size(), 2u);
    UInt32 stride = 0;
    GfxBuffer* defaults = device.GetDefaultVertexBuffer(0, 1, stride);
    EXPECT_EQ(device.draws[0].streams[1].buffer, defaults);
    EXPECT_EQ(device.draws[0].streams[1].stride, stride);
    // Sized for the first vertex plus the chunk: 12 vertices of 16 bytes at least.
    EXPECT_GE(defaults->desc.size, 12u * 16u);
}

TEST_F(DynamicVBOTest, TwoThreadsAskingFirstShareOneDynamicVBO)
{
    for (int round = 0; round < 20; ++round)
    {
        DrawCapturingDevice fresh;
        DynamicVBO* seen[2] = {nullptr, nullptr};
        std::thread other([&] { seen[1] = &fresh.GetDynamicVBO(); });
        seen[0] = &fresh.GetDynamicVBO();
        other.join();
        EXPECT_EQ(seen[0], seen[1]);
    }
}

TEST_F(DynamicVBOTest, ChunksOfEachThreadUseTheirOwnBuffersAndAreAllReleased)
{
    ASSERT_TRUE(ReserveGeometryChunk(device, kGeometryChunkVertex, 4, 16));
    GfxBuffer* mine = GetThreadGeometryBuffer(device, kGeometryChunkVertex);
    GfxBuffer* theirs = nullptr;
    std::thread other([&] {
        if (ReserveGeometryChunk(device, kGeometryChunkVertex, 4, 16))
            theirs = GetThreadGeometryBuffer(device, kGeometryChunkVertex);
    });
    other.join();
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(mine, theirs);
    // The other thread's chunk did not move this thread's.
    EXPECT_EQ(GetThreadGeometryChunkOffset(device, kGeometryChunkVertex), 0u);

    device.ClearRecords();
    device.GetDynamicVBO().ReleaseBuffers();
    const std::vector<std::string> deleted = device.RecordsNamed("DeleteBuffer");
    ASSERT_EQ(deleted.size(), 2u);
    const std::string mineText = "#" + std::to_string(device.Ordinal(mine));
    const std::string theirsText = "#" + std::to_string(device.Ordinal(theirs));
    EXPECT_TRUE((deleted[0].find(mineText) != std::string::npos && deleted[1].find(theirsText) != std::string::npos) ||
                (deleted[1].find(mineText) != std::string::npos && deleted[0].find(theirsText) != std::string::npos));
    EXPECT_EQ(GetThreadGeometryBuffer(device, kGeometryChunkVertex), nullptr);
}

TEST(GeometryChunkMode, RenderersThatDiscard)
{
    struct Case
    {
        int renderer;
        bool canAppend;
        GeometryChunkMode expected;
    };
    const Case cases[] = {
        {16, true, kGeometryChunkDiscard}, {13, false, kGeometryChunkDiscard}, {23, true, kGeometryChunkDiscard},
        {8, false, kGeometryChunkDiscard},  {11, true, kGeometryChunkAppend},  {17, false, kGeometryChunkDiscard},
        {17, true, kGeometryChunkAppend},   {4, false, kGeometryChunkAppend},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeometryChunkModeForRenderer(c.renderer, c.canAppend), c.expected) << c.renderer;
}
} // namespace
