// The render-node callbacks of line and mesh renderers: a line node's strip drawn in world space
// behind its job's fence with the vertex declaration of its form, batches of line nodes drawn with
// one fenced call per chunk, job and form (ranges off the heap only past 62 entries), the line
// vertex formats against what the line builder writes, and a mesh node's clean-up dropping its
// references to shared mesh data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/ImmediateDraws.h"
#include "Runtime/GfxDevice/LineBuilder.h"
#include "Runtime/GfxDevice/LineRenderGeometry.h"
#include "Runtime/GfxDevice/MeshBatching.h"
#include "Runtime/GfxDevice/RenderNodeTypes.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/GfxDevice/Tests/DrawCapturingDevice.h"
#include "Runtime/GfxDevice/VertexFormat.h"

namespace
{
struct LnFencedDraw
{
    DynamicVBOChunkRef vertexChunk;
    UInt32 vertexStride;
    DynamicVBOChunkRef indexChunk;
    UInt32 indexStride;
    GeometryJobFence fence;
    std::vector<DrawBuffersRange> ranges;
    VertexDeclaration* declaration;
    SInt64 liveTempAllocations; // kMemTempAlloc blocks alive while the device had the draw
    size_t sheetsBound;         // sheets bound before the draw
    bool worldIsIdentity;
    UInt32 worldType;
};

class LnDevice : public DrawCapturingDevice
{
public:
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, UInt32 type) override
    {
        DrawCapturingDevice::SetWorldMatrixAndType(matrix, type);
        const Matrix4x4f identity;
        worldIsIdentity = std::memcmp(matrix.m_Data, identity.m_Data, sizeof(identity.m_Data)) == 0;
        worldType = type;
    }
    void SetShaderPropertiesShared(const ShaderPropertySheet* sheet) override
    {
        DrawCapturingDevice::SetShaderPropertiesShared(sheet);
        sheets.push_back(sheet);
    }
    void DrawBuffersWithFence(DynamicVBOChunkRef* vertices, UInt32 vertexStride, DynamicVBOChunkRef* indices,
                              UInt32 indexStride, GeometryJobFence fence, const DrawBuffersRange* ranges,
                              int rangeCount, VertexDeclaration* declaration) override
    {
        fencedDraws.push_back({*vertices, vertexStride, *indices, indexStride, fence,
                               std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), declaration,
                               GetMemoryLabelStats(kMemTempAlloc).allocationCount, sheets.size(), worldIsIdentity,
                               worldType});
        DrawCapturingDevice::DrawBuffersWithFence(vertices, vertexStride, indices, indexStride, fence, ranges,
                                                  rangeCount, declaration);
    }
    // The layout the device was asked to declare when it created `declaration`.
    const VertexChannelsInfo* LayoutOf(const VertexDeclaration* declaration) const
    {
        for (size_t i = 0; i < declarations.size(); ++i)
            if (declarations[i].get() == declaration)
                return &layouts[i];
        return nullptr;
    }

    std::vector<LnFencedDraw> fencedDraws;
    std::vector<const ShaderPropertySheet*> sheets;
    bool worldIsIdentity = false;
    UInt32 worldType = 99;
};

// Bits of the channel mask: position, normal, tangent, colour, first texture coordinate.
constexpr UInt32 kLnPosition = 1u << 0;
constexpr UInt32 kLnNormal = 1u << 1;
constexpr UInt32 kLnTangent = 1u << 2;
constexpr UInt32 kLnColor = 1u << 3;
constexpr UInt32 kLnUV = 1u << 4;
constexpr UInt32 kLnAll = kLnPosition | kLnNormal | kLnTangent | kLnColor | kLnUV;

// The layouts the line builder's vertices have, written out channel by channel {offset, format,
// dimension} (format 0: float, 2: normalised byte); a channel outside `mask` is absent.
VertexChannelsInfo LnExpectedLayout(bool extended, UInt32 mask)
{
    VertexChannelsInfo layout = {};
    auto put = [&](int channel, UInt8 offset, UInt8 format, UInt8 dimension) {
        if (mask & (1u << channel))
            layout.channels[channel] = {0, offset, format, dimension};
    };
    put(0, 0, 0, 3);
    if (extended)
    {
        put(1, 12, 0, 3);
        put(2, 24, 0, 4);
        put(3, 40, 2, 4);
        put(4, 44, 0, 2);
    }
    else
    {
        put(3, 12, 2, 4);
        put(4, 16, 0, 2);
    }
    return layout;
}

const ShaderPropertySheet* LnSheet(int n)
{
    return reinterpret_cast<const ShaderPropertySheet*>(static_cast<uintptr_t>(0x1000 + 0x10 * n));
}

class RenderNodeCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lines' chunk is the thread's current vertex chunk, placed at the start of its buffer.
        ASSERT_TRUE(ReserveGeometryChunk(device, kGeometryChunkVertex, 4096, 52));
        SetGfxDevice(&device);
        Matrix4x4f moved;
        moved.m_Data[12] = 3.0f;
        device.SetWorldMatrixAndType(moved, 5);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        device.ReleaseDeviceResources();
    }

    // A line node whose geometry lies in the thread's vertex chunk; its sheet names it.
    LineRenderGeometry& AddLine(bool extended, UInt32 chunkStart, UInt32 vertexCount, GeometryJobFence fence = 77)
    {
        LineRenderGeometry& geometry = geometries[lineCount++];
        geometry.fence = fence;
        geometry.vertexChunk.kind = kGeometryChunkVertex;
        geometry.chunkStart = chunkStart;
        geometry.vertexCount = vertexCount;
        geometry.extendedVertices = extended;
        RenderNode node;
        node.customData = &geometry;
        node.customProperties.sheet = LnSheet(static_cast<int>(nodes.size()));
        nodes.push_back(node);
        return geometry;
    }
    void AddNodeWithoutGeometry()
    {
        RenderNode node;
        node.customProperties.sheet = LnSheet(static_cast<int>(nodes.size()));
        nodes.push_back(node);
    }
    RenderNodeQueue Queue() { return RenderNodeQueue{nodes.data(), static_cast<UInt32>(nodes.size())}; }
    void DrawBatch(const std::vector<UInt32>& nodeIndices, UInt32 channels)
    {
        std::vector<BatchItem> items(nodeIndices.size());
        for (size_t i = 0; i < items.size(); ++i)
            items[i].nodeIndex = nodeIndices[i];
        MeshBatch batch;
        batch.items = items.data();
        batch.itemCount = static_cast<UInt32>(items.size());
        RenderNodeQueue queue = Queue();
        LineNodeDrawBatch(queue, batch, channels);
    }

    LnDevice device;
    LineRenderGeometry geometries[128];
    int lineCount = 0;
    std::vector<RenderNode> nodes;
};
} // namespace

TEST_F(RenderNodeCallbacksTest, LineNodeDrawsItsStripInWorldSpaceBehindItsJob)
{
    struct Case
    {
        bool extended;
        UInt32 chunkStart, vertexCount, channels;
        UInt32 stride, firstVertex;
    };
    const Case cases[] = {
        {false, 0, 10, kLnAll, 24, 0},
        {false, 48, 6, kLnPosition | kLnColor | kLnUV, 24, 2},
        {false, 50, 6, kLnPosition | kLnUV, 24, 3}, // a start inside a vertex rounds up
        {true, 52, 4, kLnAll, 52, 1},
        {true, 100, 4, kLnPosition | kLnNormal | kLnColor, 52, 2},
        {true, 1, 8, kLnAll, 52, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.extended ? "extended " : "short ") << c.chunkStart);
        nodes.clear();
        lineCount = 0;
        device.fencedDraws.clear();
        device.draws.clear();
        device.sheets.clear();
        AddNodeWithoutGeometry();
        AddLine(c.extended, c.chunkStart, c.vertexCount, 300 + static_cast<int>(c.chunkStart));
        Matrix4x4f scaled;
        scaled.m_Data[0] = 2.0f;
        device.SetWorldMatrixAndType(scaled, 4);
        RenderNodeQueue queue = Queue();
        LineNodeDraw(queue, 1, c.channels, 0);

        ASSERT_EQ(device.fencedDraws.size(), 1u);
        const LnFencedDraw& draw = device.fencedDraws[0];
        EXPECT_TRUE(draw.worldIsIdentity);
        EXPECT_EQ(draw.worldType, 0u) << "line vertices are already in world space";
        EXPECT_EQ(draw.sheetsBound, 1u);
        EXPECT_EQ(device.sheets, std::vector<const ShaderPropertySheet*>{LnSheet(1)});
        EXPECT_EQ(draw.vertexStride, c.stride);
        EXPECT_EQ(draw.fence, 300 + static_cast<int>(c.chunkStart));
        EXPECT_EQ(draw.vertexChunk.kind, UInt32(kGeometryChunkVertex));
        EXPECT_EQ(draw.indexChunk.buffer, nullptr);
        EXPECT_EQ(draw.indexChunk.kind, 0u);
        ASSERT_EQ(draw.ranges.size(), 1u);
        const DrawBuffersRange& range = draw.ranges[0];
        EXPECT_EQ(range.topology, UInt32(kPrimitiveTriangleStrip));
        EXPECT_EQ(range.indexCount, 0u);
        EXPECT_EQ(range.firstVertex, c.firstVertex);
        EXPECT_EQ(range.vertexCount, c.vertexCount);
        const VertexChannelsInfo* layout = device.LayoutOf(draw.declaration);
        ASSERT_NE(layout, nullptr) << "the declaration comes from the device";
        EXPECT_TRUE(*layout == LnExpectedLayout(c.extended, c.channels));

        // The device drew the thread's chunk buffer without indices.
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].indexBuffer, nullptr);
        EXPECT_EQ(device.draws[0].streams[0].buffer, GetThreadGeometryBuffer(device, kGeometryChunkVertex));
        EXPECT_EQ(device.draws[0].streams[0].stride, c.stride);
        EXPECT_EQ(device.draws[0].ranges[0].firstVertex, c.firstVertex);
    }

    // No geometry, or a node outside the queue: nothing is drawn and nothing is bound.
    device.fencedDraws.clear();
    device.sheets.clear();
    RenderNodeQueue queue = Queue();
    LineNodeDraw(queue, 0, kLnAll, 0);
    LineNodeDraw(queue, 2, kLnAll, 0);
    EXPECT_TRUE(device.fencedDraws.empty());
    EXPECT_TRUE(device.sheets.empty());
}

TEST_F(RenderNodeCallbacksTest, LineBatchIsOneFencedDrawWithARangePerEntryAndEachEntrysSheet)
{
    // Per-material sheets: each entry's sub-mesh picks its own.
    CustomPropertyReference perMaterial[3];
    for (int i = 0; i < 3; ++i)
        perMaterial[i].sheet = LnSheet(50 + i);
    const UInt32 vertexCounts[] = {6, 14, 4};
    for (UInt32 i = 0; i < 3; ++i)
    {
        // Each strip follows the previous one in the chunk, the first at 2 vertices in.
        AddLine(true, 52 * (2 + 6 * i + (i == 2 ? 8 : 0)), vertexCounts[i], 41);
        nodes.back().customProperties.flags = kCustomPropertiesPerMaterial;
        nodes.back().perMaterialProperties = perMaterial;
        nodes.back().perMaterialPropertyCount = 3;
    }
    std::vector<BatchItem> items(3);
    const UInt32 subMeshes[] = {2, 0, 1};
    for (UInt32 i = 0; i < 3; ++i)
        items[i] = {i, subMeshes[i], {}};
    MeshBatch batch;
    batch.items = items.data();
    batch.itemCount = 3;
    RenderNodeQueue queue = Queue();
    LineNodeDrawBatch(queue, batch, kLnPosition | kLnColor);

    ASSERT_EQ(device.fencedDraws.size(), 1u);
    const LnFencedDraw& draw = device.fencedDraws[0];
    EXPECT_TRUE(draw.worldIsIdentity);
    EXPECT_EQ(draw.worldType, 0u);
    EXPECT_EQ(draw.vertexStride, 52u);
    EXPECT_EQ(draw.fence, 41);
    EXPECT_EQ(draw.sheetsBound, 3u) << "every entry's sheet is bound before the draw";
    EXPECT_EQ(device.sheets, (std::vector<const ShaderPropertySheet*>{LnSheet(52), LnSheet(50), LnSheet(51)}));
    const UInt32 firstVertices[] = {2, 8, 22};
    ASSERT_EQ(draw.ranges.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(draw.ranges[i].topology, UInt32(kPrimitiveTriangleStrip));
        EXPECT_EQ(draw.ranges[i].firstVertex, firstVertices[i]);
        EXPECT_EQ(draw.ranges[i].vertexCount, vertexCounts[i]);
    }
    const VertexChannelsInfo* layout = device.LayoutOf(draw.declaration);
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(*layout == LnExpectedLayout(true, kLnPosition | kLnColor));
}

TEST_F(RenderNodeCallbacksTest, LineBatchesPast62EntriesTakeTheirRangesFromTheHeapAndDrawTheSame)
{
    // Strip i (short vertices) starts one byte past vertex 10 * i: its first vertex is 10 * i + 1.
    for (UInt32 i = 0; i < 63; ++i)
        AddLine(false, 24 * 10 * i + 1, 3 + i % 5);
    for (UInt32 count : {62u, 63u})
    {
        SCOPED_TRACE(count);
        device.fencedDraws.clear();
        std::vector<UInt32> indices;
        for (UInt32 i = 0; i < count; ++i)
            indices.push_back(i);
        const SInt64 before = GetMemoryLabelStats(kMemTempAlloc).allocationCount;
        DrawBatch(indices, kLnAll);
        EXPECT_EQ(GetMemoryLabelStats(kMemTempAlloc).allocationCount, before) << "no block outlives the call";

        ASSERT_EQ(device.fencedDraws.size(), 1u);
        const LnFencedDraw& draw = device.fencedDraws[0];
        EXPECT_EQ(draw.liveTempAllocations, before + (count > 62 ? 1 : 0));
        ASSERT_EQ(draw.ranges.size(), count);
        for (UInt32 i = 0; i < count; ++i)
        {
            EXPECT_EQ(draw.ranges[i].firstVertex, 10 * i + 1) << i;
            EXPECT_EQ(draw.ranges[i].vertexCount, 3 + i % 5) << i;
        }
        EXPECT_EQ(draw.vertexStride, 24u);
    }
}

TEST_F(RenderNodeCallbacksTest, LineBatchSplitsWhereChunkJobOrVertexFormChanges)
{
    AddLine(false, 0, 4, 7);           // 0
    AddLine(false, 96, 4, 7);          // 1: same run
    AddLine(true, 52 * 10, 6, 7);      // 2: other vertex size
    AddLine(false, 24 * 30, 4, 9);     // 3: other job
    AddNodeWithoutGeometry();          // 4: skipped
    AddLine(false, 24 * 40, 5, 9);     // 5: joins 3
    LineRenderGeometry& other = AddLine(false, 24 * 50, 4, 9); // 6: another chunk
    GfxBuffer otherBuffer;
    other.vertexChunk.buffer = &otherBuffer;
    other.vertexChunk.kind = 0;
    DrawBatch({0, 1, 2, 3, 4, 99, 5, 6}, kLnAll);

    struct Expected
    {
        UInt32 stride;
        GeometryJobFence fence;
        std::vector<UInt32> firstVertices;
        size_t sheetsBound;
    };
    const Expected expected[] = {
        {24, 7, {0, 4}, 2},
        {52, 7, {10}, 3},
        {24, 9, {30, 40}, 5},
        {24, 9, {50}, 6},
    };
    ASSERT_EQ(device.fencedDraws.size(), std::size(expected));
    for (size_t d = 0; d < std::size(expected); ++d)
    {
        SCOPED_TRACE(d);
        const LnFencedDraw& draw = device.fencedDraws[d];
        EXPECT_EQ(draw.vertexStride, expected[d].stride);
        EXPECT_EQ(draw.fence, expected[d].fence);
        EXPECT_EQ(draw.sheetsBound, expected[d].sheetsBound);
        ASSERT_EQ(draw.ranges.size(), expected[d].firstVertices.size());
        for (size_t r = 0; r < draw.ranges.size(); ++r)
            EXPECT_EQ(draw.ranges[r].firstVertex, expected[d].firstVertices[r]);
        const VertexChannelsInfo* layout = device.LayoutOf(draw.declaration);
        ASSERT_NE(layout, nullptr);
        EXPECT_TRUE(*layout == LnExpectedLayout(expected[d].stride == 52, kLnAll));
    }
    EXPECT_EQ(device.fencedDraws[3].vertexChunk.buffer, &otherBuffer);
    EXPECT_EQ(device.sheets,
              (std::vector<const ShaderPropertySheet*>{LnSheet(0), LnSheet(1), LnSheet(2), LnSheet(3), LnSheet(5),
                                                       LnSheet(6)}));

    // Nothing to draw: no call at all.
    device.fencedDraws.clear();
    DrawBatch({4, 99}, kLnAll);
    DrawBatch({}, kLnAll);
    EXPECT_TRUE(device.fencedDraws.empty());
}

TEST(LineVertexFormat, ChannelsSitWhereTheLineBuilderWritesThem)
{
    for (bool extended : {false, true})
    {
        SCOPED_TRACE(extended);
        LineParameters parameters; // white, width 1, stretched texture
        parameters.generateLightingData = extended;
        const float positions[] = {0, 0, 5, 2, 0, 5};
        const Matrix4x4f identity;
        const int count = ComputeLineVertexCount(2, 0, 0, false);
        ASSERT_EQ(count, 4);
        const UInt32 stride = GetLineVertexStride(extended);
        std::vector<UInt8> vertices(stride * count);
        UInt8* cursor = vertices.data();
        LineBuildInput input{&identity, &identity, positions, nullptr, 2, false, 0.0f};
        ASSERT_EQ(BuildLine(&cursor, parameters, input), count);
        ASSERT_EQ(cursor, vertices.data() + vertices.size()) << "the stride is the builder's vertex size";

        const VertexFormat& format = GetLineVertexFormat(extended);
        const VertexChannelsInfo layout = format.GetLayout(kLnAll);
        EXPECT_EQ(format.GetAvailableChannels(), extended ? kLnAll : (kLnPosition | kLnColor | kLnUV));
        auto read = [&](int vertex, int channel, int component) {
            float value;
            std::memcpy(&value, &vertices[stride * vertex + layout.channels[channel].offset + 4 * component], 4);
            return value;
        };
        for (int v = 0; v < count; ++v)
        {
            SCOPED_TRACE(v);
            EXPECT_EQ(read(v, 0, 0), v < 2 ? 0.0f : 2.0f) << "position x";
            EXPECT_EQ(read(v, 0, 2), 5.0f) << "position z";
            UInt8 colour[4];
            std::memcpy(colour, &vertices[stride * v + layout.channels[3].offset], 4);
            EXPECT_EQ(colour[0] & colour[1] & colour[2] & colour[3], 255) << "opaque white";
            EXPECT_EQ(read(v, 4, 0), v < 2 ? 0.0f : 1.0f) << "u runs along the line";
            EXPECT_EQ(read(v, 4, 1), v % 2 == 0 ? 1.0f : 0.0f) << "v across it";
            if (extended)
            {
                EXPECT_EQ(read(v, 1, 2), 1.0f) << "normal: the output matrix's z axis";
                EXPECT_EQ(read(v, 2, 3), 1.0f) << "tangent w";
            }
        }
    }
}

namespace
{
std::vector<GfxSharedMeshData*> s_LnDestroyed;

void LnDestroyArrays(GfxSharedMeshData* data)
{
    s_LnDestroyed.push_back(data);
}

// A record as the mesh owns it: one reference, the owner's.
GfxSharedMeshData* LnNewSharedData()
{
    GfxSharedMeshData* data = new (AllocateMemory(sizeof(GfxSharedMeshData), 16, kMemTempAlloc)) GfxSharedMeshData();
    data->label = kMemTempAlloc;
    data->destroyArrays = LnDestroyArrays;
    return data;
}
} // namespace

TEST(MeshNodeCleanup, DropsTheNodesReferencesAndTheLastOneDestroys)
{
    s_LnDestroyed.clear();
    GfxSharedMeshData* vertexData = LnNewSharedData();
    GfxSharedMeshData* indexData = LnNewSharedData();
    GfxSharedMeshData* extraVertexData = LnNewSharedData();
    GfxSharedMeshData* extraIndexData = LnNewSharedData();

    MeshRenderData plain;
    MeshRenderData withExtraStream;
    plain.Init(vertexData, indexData, nullptr, nullptr);
    withExtraStream.Init(vertexData, indexData, extraVertexData, extraIndexData);
    EXPECT_EQ(vertexData->refCount.load(), 3);
    EXPECT_EQ(extraIndexData->refCount.load(), 2);

    RenderNode nodes[3];
    nodes[0].customData = &plain;
    nodes[1].customData = &withExtraStream;
    RenderNodeQueue queue{nodes, 3};
    MeshNodeCleanup(queue, 2); // no render data
    MeshNodeCleanup(queue, 3); // outside the queue
    MeshNodeCleanup(queue, 0);
    EXPECT_EQ(vertexData->refCount.load(), 2);
    EXPECT_EQ(indexData->refCount.load(), 2);
    MeshNodeCleanup(queue, 0); // a second clean-up drops nothing more
    EXPECT_EQ(vertexData->refCount.load(), 2);
    EXPECT_TRUE(s_LnDestroyed.empty());

    // The meshes go first: the node then holds the last references and its clean-up destroys all four.
    for (GfxSharedMeshData* data : {vertexData, indexData, extraVertexData, extraIndexData})
        ReleaseGfxSharedMeshData(data);
    EXPECT_TRUE(s_LnDestroyed.empty());
    MeshNodeCleanup(queue, 1);
    EXPECT_EQ(s_LnDestroyed,
              (std::vector<GfxSharedMeshData*>{vertexData, indexData, extraVertexData, extraIndexData}));
}

TEST(MeshNodeCleanup, InitAgainWithTheRecordsItHoldsKeepsThemAlive)
{
    s_LnDestroyed.clear();
    GfxSharedMeshData* vertexData = LnNewSharedData();
    GfxSharedMeshData* indexData = LnNewSharedData();
    MeshRenderData data;
    data.Init(vertexData, indexData, nullptr, nullptr);
    ReleaseGfxSharedMeshData(vertexData);
    ReleaseGfxSharedMeshData(indexData);
    // The node holds the only references; taking the same records again must not free them between.
    data.Init(vertexData, indexData, nullptr, nullptr);
    EXPECT_TRUE(s_LnDestroyed.empty());
    EXPECT_EQ(vertexData->refCount.load(), 1);
    data.Init(vertexData, nullptr, nullptr, nullptr); // the index data is no longer held
    EXPECT_EQ(s_LnDestroyed, std::vector<GfxSharedMeshData*>{indexData});
    data.Release();
    EXPECT_EQ(s_LnDestroyed, (std::vector<GfxSharedMeshData*>{indexData, vertexData}));
}
