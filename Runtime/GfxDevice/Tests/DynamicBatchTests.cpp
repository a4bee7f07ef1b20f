// The base device's dynamic batch through the recording device: indices rebased, strips joined and
// quads expanded, vertices transformed, meshes that would overflow the chunk refused, statistics;
// draws of job-written chunks (ranges passed through or rebased, the default stream); the job that
// lays items out in shared chunks; the per-kind declaration caches.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/BatchVertexTransform.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/GfxDevice/Tests/DrawCapturingDevice.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

namespace
{
class DynamicBatchTest : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override
    {
        device.ReleaseDeviceResources();
        GetGraphicsCaps() = m_SavedCaps;
    }

    DrawCapturingDevice device;

private:
    GraphicsCaps m_SavedCaps;
};

// Positions only: 12-byte source vertices (x = index, y = 0, z = 0).
std::vector<float> DbPositions(int count)
{
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), {float(i), 0.0f, 0.0f});
    return out;
}

constexpr UInt64 kDbPositionsOnly = PackBatchSourceLayout(12, 0, 0);
} // namespace

TEST_F(DynamicBatchTest, StripsAreJoinedWithDegenerateIndices)
{
    const std::vector<float> positions = DbPositions(4);
    const UInt16 strip[4] = {0, 1, 2, 3};
    const UInt16 oddStrip[3] = {1, 2, 3};
    device.BeginDynamicBatch(1, 0, 12, nullptr, 11, 20, kPrimitiveTriangleStrip);
    device.DynamicBatchMesh(Matrix4x4f(), positions.data(), 0, 4, strip, 4, 0, kDbPositionsOnly);
    device.DynamicBatchMesh(Matrix4x4f(), positions.data(), 0, 4, strip, 4, 0, kDbPositionsOnly);
    ASSERT_EQ(device.GetDynamicBatchState().indicesWritten, 10u);
    device.DynamicBatchMesh(Matrix4x4f(), positions.data(), 1, 3, oddStrip + 0, 3, 0, kDbPositionsOnly);
    device.EndDynamicBatch(0);
    ASSERT_EQ(device.draws.size(), 1u);
    // Third mesh: source vertices 1..3 become 8..10 (indices rebased by 8 - 1); its odd end repeats.
    const std::vector<UInt16> expected = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7, 8, 8, 9, 10, 10};
    EXPECT_EQ(device.Indices(device.draws[0]), expected);
    EXPECT_EQ(device.draws[0].ranges[0].topology, UInt32(kPrimitiveTriangleStrip));
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 11u);
}

TEST_F(DynamicBatchTest, QuadsBecomeTrianglesAndVerticesMoveToWorldSpace)
{
    const std::vector<float> positions = DbPositions(8);
    const UInt16 quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0, 5, 0));
    device.BeginDynamicBatch(1, 0, 12, nullptr, 12, 12, kPrimitiveQuads);
    ASSERT_EQ(device.GetDynamicBatchState().indexCapacity, 18u);
    device.DynamicBatchMesh(world, positions.data(), 4, 4, quads + 4, 4, 0, kDbPositionsOnly);
    device.DynamicBatchMesh(Matrix4x4f(), positions.data(), 0, 8, quads, 8, 0, kDbPositionsOnly);
    device.EndDynamicBatch(0);
    ASSERT_EQ(device.draws.size(), 1u);
    const CapturedDraw& draw = device.draws[0];
    EXPECT_EQ(draw.ranges[0].topology, UInt32(kPrimitiveTriangles));
    const std::vector<UInt16> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
    EXPECT_EQ(device.Indices(draw), expected);
    // First mesh: source vertices 4..7 moved up by 5; second: vertices 0..7 unchanged.
    std::vector<float> vertices(36);
    vertices = device.Read<float>(draw.streams[0].buffer, size_t(draw.ranges[0].baseVertex) * 12, vertices.size());
    EXPECT_EQ(std::vector<float>(vertices.begin(), vertices.begin() + 6), (std::vector<float>{4, 5, 0, 5, 5, 0}));
    EXPECT_EQ(std::vector<float>(vertices.begin() + 12, vertices.begin() + 15), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(vertices[33], 7.0f);
}

TEST_F(DynamicBatchTest, EndCountsStatisticsAndDrawsWithIdentityWorld)
{
    const std::vector<float> positions = DbPositions(3);
    const UInt16 triangle[3] = {0, 1, 2};
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(1, 2, 3));
    device.SetWorldMatrix(moved);
    device.ResetFrameStats();
    device.BeginDynamicBatch(1, 0, 12, nullptr, 6, 6, kPrimitiveTriangles);
    device.DynamicBatchMesh(Matrix4x4f(), positions.data(), 0, 3, triangle, 3, 0, kDbPositionsOnly);
    device.DynamicBatchMesh(Matrix4x4f(), positions.data(), 0, 3, triangle, 3, 0, kDbPositionsOnly);
    device.EndDynamicBatch(4);
    const GfxDeviceDrawCounters& stats = device.GetFrameStats().draw;
    EXPECT_EQ(stats.dynamicBatches, 1u);
    EXPECT_EQ(stats.dynamicBatchedMeshes, 2u);
    EXPECT_EQ(stats.primitives, 2u);
    EXPECT_EQ(stats.vertices, 6u);
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(device.GetWorldMatrix(), Matrix4x4f(), 0.0f));
    EXPECT_TRUE(device.GetNegativeScaleWinding()) << "transform type 4 reaches the winding";
    EXPECT_FALSE(device.GetDynamicBatchState().active);
    // A second End without a Begin draws nothing more.
    device.EndDynamicBatch(0);
    EXPECT_EQ(device.draws.size(), 1u);
}

TEST_F(DynamicBatchTest, MeshesThatDoNotFitTheChunkAreRefused)
{
    const std::vector<float> positions = DbPositions(8);
    const UInt16 strip[5] = {0, 1, 2, 3, 4};
    struct FitCase
    {
        const char* name;
        UInt32 vertexCount;
        UInt32 indexCount;
        UInt64 source;
        UInt64 flags;
    };
    // Capacity: 6 vertices of 12 bytes, 6 indices; a strip of 5 writes 6 (its odd end repeated).
    const FitCase cases[] = {
        {"too many vertices", 7, 3, kDbPositionsOnly, 0},
        {"strip end pushes past the indices", 5, 5, kDbPositionsOnly, 0},
        {"other stride", 3, 3, kDbPositionsOnly, kBatchWriteDefaultNormal},
    };
    for (const FitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.draws.clear();
        device.BeginDynamicBatch(1, 0, 12, nullptr, 6, c.indexCount == 5 ? 5 : 6, kPrimitiveTriangleStrip);
        ScopedLogCapture log;
        device.DynamicBatchMesh(Matrix4x4f(), positions.data(), 0, c.vertexCount, strip, c.indexCount, c.flags,
                                c.source);
        device.DynamicBatchMesh(Matrix4x4f(), positions.data(), 0, c.vertexCount, strip, c.indexCount, c.flags,
                                c.source);
        EXPECT_EQ(log.Count(), 1u) << "logged once per batch";
        EXPECT_TRUE(log.Contains("does not fit the batch"));
        EXPECT_EQ(device.GetDynamicBatchState().meshCount, 0u);
        device.EndDynamicBatch(0);
        EXPECT_TRUE(device.draws.empty());
    }
}

TEST_F(DynamicBatchTest, FailedAcquisitionLeavesTheBatchInactive)
{
    const std::vector<float> positions = DbPositions(3);
    const UInt16 triangle[3] = {0, 1, 2};
    device.refuseTarget = kGfxBufferTargetVertex;
    device.BeginDynamicBatch(1, 0, 12, nullptr, 3, 3, kPrimitiveTriangles);
    EXPECT_FALSE(device.GetDynamicBatchState().active);
    device.ClearRecords();
    device.DynamicBatchMesh(Matrix4x4f(), positions.data(), 0, 3, triangle, 3, 0, kDbPositionsOnly);
    device.EndDynamicBatch(0);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_TRUE(device.RecordsNamed("SetWorldMatrixAndType").empty());
    EXPECT_EQ(device.GetFrameStats().draw.dynamicBatches, 0u);
}

namespace
{
struct DbJobLog
{
    std::atomic<int> items{0};
    std::atomic<int> combines{0};
};
DbJobLog s_DbJobLog;

void* DbFillItem(DynamicVBOJobItem* items, int index, void*)
{
    DynamicVBOJobItem& item = items[index];
    if (item.vertexData != nullptr)
        std::memset(item.vertexData, 0x10 + index, size_t(item.vertexCount) * item.vertexStride);
    if (item.indexData != nullptr)
        std::memset(item.indexData, 0x20 + index, size_t(item.indexCount) * item.indexStride);
    ++s_DbJobLog.items;
    return nullptr;
}

void DbCombine(DynamicVBOJobItem*, void*)
{
    ++s_DbJobLog.combines;
}
} // namespace

TEST_F(DynamicBatchTest, JobItemsAreLaidOutAtTheirStridesAndWindowsEndAtTheWait)
{
    s_DbJobLog.items = 0;
    s_DbJobLog.combines = 0;
    device.ReserveSharedGeometry(kGeometryChunkVertex, 8, 16);
    device.ReserveSharedGeometry(kGeometryChunkIndex, 9, 2);
    DynamicVBOChunkRef vertices;
    vertices.kind = kGeometryChunkVertex;
    DynamicVBOChunkRef indices;
    indices.kind = kGeometryChunkIndex;
    DynamicVBOJobItem items[3];
    items[0].vertexCount = 3;
    items[0].vertexStride = 12;
    items[0].indexCount = 3;
    items[0].indexStride = 2;
    items[1].vertexCount = 2;
    items[1].vertexStride = 16;
    items[1].indexCount = 6;
    items[1].indexStride = 2;
    items[2].vertexStride = 16; // no vertices: no pointer
    GeometryJobFence fence = AllocateGeometryFence(false);
    device.ClearRecords();
    EXPECT_EQ(device.ScheduleDynamicVBOGeometryJob(fence, DbFillItem, DbCombine, nullptr, items, 3, &vertices,
                                                   &indices),
              0);
    GfxBuffer* vertexBuffer = GetThreadGeometryBuffer(device, kGeometryChunkVertex);
    UInt8* window = device.BufferMemory(vertexBuffer).data() + GetThreadGeometryChunkOffset(device, kGeometryChunkVertex);
    EXPECT_EQ(items[0].vertexData, window);
    EXPECT_EQ(items[1].vertexData, window + 48) << "36 bytes rounded up to the next multiple of 16";
    EXPECT_EQ(items[2].vertexData, nullptr);
    EXPECT_EQ(static_cast<UInt8*>(items[1].indexData) - static_cast<UInt8*>(items[0].indexData), 6);

    // The draw waits for the job: its windows end (with the laid-out sizes) before anything is drawn.
    DrawBuffersRange range;
    range.indexCount = 9;
    range.vertexCount = 5;
    device.DrawBuffersWithFence(&vertices, 16, &indices, 2, fence, &range, 1, nullptr);
    EXPECT_EQ(s_DbJobLog.items, 3);
    EXPECT_EQ(s_DbJobLog.combines, 1);
    const std::vector<std::string> ends = device.RecordsNamed("EndBufferWrite");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NE(ends[0].find(", 80)"), std::string::npos) << ends[0];
    EXPECT_NE(ends[1].find(", 18)"), std::string::npos) << ends[1];
    const std::vector<std::string>& all = device.Records();
    EXPECT_EQ(all.back().rfind("DrawBuffers(", 0), 0u);
    EXPECT_EQ(window[35], 0x10) << "the first item's bytes";
    EXPECT_EQ(window[48], 0x11);
}

TEST_F(DynamicBatchTest, DrawBuffersWithFenceRebasesRangesOnlyForChunksAfterTheStart)
{
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.indexCount = 3;
    range.vertexCount = 3;
    range.baseVertex = 1;

    // Chunks at offset 0 of plain buffers: the caller's ranges go through untouched.
    GfxBufferDesc desc;
    desc.size = 256;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* plainVertices = device.CreateBuffer(desc);
    desc.target = kGfxBufferTargetIndex;
    GfxBuffer* plainIndices = device.CreateBuffer(desc);
    DynamicVBOChunkRef vertices;
    vertices.buffer = plainVertices;
    DynamicVBOChunkRef indices;
    indices.buffer = plainIndices;
    device.DrawBuffersWithFence(&vertices, 16, &indices, 2, kNoGeometryJobFence, &range, 1, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].rangesPointer, &range);

    // Shared chunks placed after earlier ones: vertex offset / stride and the index byte offset.
    device.ReserveSharedGeometry(kGeometryChunkVertex, 4, 16);
    device.ReserveSharedGeometry(kGeometryChunkIndex, 5, 2);
    device.ReserveSharedGeometry(kGeometryChunkVertex, 3, 16);
    device.ReserveSharedGeometry(kGeometryChunkIndex, 3, 2);
    DynamicVBOChunkRef shared;
    shared.kind = kGeometryChunkVertex;
    DynamicVBOChunkRef sharedIndices;
    sharedIndices.kind = kGeometryChunkIndex;
    device.DrawBuffersWithFence(&shared, 16, &sharedIndices, 2, kNoGeometryJobFence, &range, 1, nullptr);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[1].ranges[0].baseVertex, 1u + 4);
    EXPECT_EQ(device.draws[1].ranges[0].firstIndexByte, 10u);
    EXPECT_EQ(device.draws[1].ranges[0].firstVertex, 0u);
    // Without an index chunk the offset moves the first vertex instead.
    device.DrawBuffersWithFence(&shared, 16, nullptr, 2, kNoGeometryJobFence, &range, 1, nullptr);
    EXPECT_EQ(device.draws[2].ranges[0].firstVertex, 4u);
    EXPECT_EQ(device.draws[2].ranges[0].baseVertex, 1u);
    device.DeleteBuffer(plainVertices);
    device.DeleteBuffer(plainIndices);
}

TEST_F(DynamicBatchTest, DeclarationsReadingStreamOneGetTheDefaultStream)
{
    GetGraphicsCaps().hasZeroStrideVertexAttributes = false;
    VertexChannelsInfo layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[3] = {1, 0, 2, 4};
    VertexDeclaration declaration(layout);
    DrawBuffersRange ranges[2];
    ranges[0].vertexCount = 3;
    ranges[1].baseVertex = 4;
    ranges[1].firstVertex = 1;
    ranges[1].vertexCount = 4; // ends at 9: the default stream holds 16
    GfxBufferDesc desc;
    desc.size = 256;
    desc.target = kGfxBufferTargetVertex;
    DynamicVBOChunkRef vertices;
    vertices.buffer = device.CreateBuffer(desc);
    device.DrawBuffersWithFence(&vertices, 12, nullptr, 2, kNoGeometryJobFence, ranges, 2, &declaration);
    ASSERT_EQ(device.draws.size(), 1u);
    ASSERT_EQ(device.draws[0].streams.size(), 2u);
    EXPECT_EQ(device.draws[0].streams[1].stride, 16u);
    EXPECT_EQ(device.draws[0].streams[1].buffer->desc.size, 16u * 16);
    device.DeleteBuffer(vertices.buffer);
}

TEST_F(DynamicBatchTest, IndexBufferStrideComesFromItsDescription)
{
    GetGraphicsCaps().has32BitIndexBuffer = true;
    struct StrideCase
    {
        GfxBuffer* buffer;
        UInt32 stride;
    };
    const StrideCase cases[] = {
        {nullptr, 2},
        {device.GetQuadIndexBuffer(10), 2},
        {device.GetQuadIndexBuffer(20000), 4},
    };
    DrawBuffersRange range;
    for (const StrideCase& c : cases)
    {
        device.draws.clear();
        device.DrawBuffersWithIndexBuffer(c.buffer, nullptr, 0, &range, 1, nullptr);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].indexStride, c.stride);
    }
}

TEST_F(DynamicBatchTest, CachedDeclarationsAskTheDeviceOncePerLayoutAndKind)
{
    VertexChannelsInfo layouts[2];
    std::memset(layouts, 0, sizeof(layouts));
    layouts[0].channels[0] = {0, 0, 0, 3};
    layouts[1].channels[0] = {0, 0, 0, 4};
    VertexDeclaration* first = device.GetCachedVertexDeclaration(layouts[0], 1);
    EXPECT_EQ(device.GetCachedVertexDeclaration(layouts[0], 1), first);
    EXPECT_NE(device.GetCachedVertexDeclaration(layouts[1], 1), first);
    EXPECT_EQ(device.declarations.size(), 2u);
    // Each kind has its own cache.
    device.GetCachedVertexDeclaration(layouts[0], 2);
    EXPECT_EQ(device.declarations.size(), 3u);
    ScopedLogCapture log;
    device.GetCachedVertexDeclaration(layouts[0], 4);
    EXPECT_TRUE(log.Contains("no cache of kind 4"));
    EXPECT_EQ(device.declarations.size(), 4u);
}
