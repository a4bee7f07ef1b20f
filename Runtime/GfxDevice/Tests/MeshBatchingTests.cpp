// Mesh batching over render nodes and meshes built in code: small meshes merged into one dynamic
// draw (with the job writing world-space vertices and rebased indices), the limits and conditions
// that send nodes to their own draw, static-batch ranges merged or split, the static index cap, the
// references held on shared mesh data, and the hand-over of instanced passes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/BatchVertexTransform.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshBatching.h"
#include "Runtime/GfxDevice/Tests/DrawCapturingDevice.h"
#include "Runtime/GfxDevice/Tests/InstancedProgramSupport.h"

namespace
{
struct MbSingleDraw
{
    UInt32 node;
    UInt32 channels;
    UInt32 subMesh;
};
std::vector<MbSingleDraw> s_MbSingleDraws;

void MbDrawNode(RenderNodeQueue&, UInt32 nodeIndex, UInt32 channels, UInt32 subMesh)
{
    s_MbSingleDraws.push_back({nodeIndex, channels, subMesh});
}

GfxBuffer s_MbIndexBuffer;
GfxBuffer s_MbVertexBuffer;

// Every mesh of these tests shares one set of device buffers, as the sub-meshes of one combined
// static mesh do; the batch key tells static batches apart.
bool MbPrepare(const BatchMesh&, UInt32, BatchMeshBuffers& out)
{
    out.indexBuffer = &s_MbIndexBuffer;
    out.streams[0].buffer = &s_MbVertexBuffer;
    out.streams[0].stride = 20;
    out.streamCount = 1;
    return true;
}

// A mesh of position (3 floats) and one texture coordinate (2 floats): 20-byte vertices; vertex i
// sits at x = i.
struct MbMesh
{
    std::vector<float> vertices;
    std::vector<UInt16> indices;
    std::vector<BatchSubMesh> subMeshes;
    BatchMesh mesh;
};

std::unique_ptr<MbMesh> MbMakeMesh(UInt32 vertexCount, UInt32 indexCount, UInt32 topology = kPrimitiveTriangles)
{
    auto m = std::make_unique<MbMesh>();
    for (UInt32 v = 0; v < vertexCount; ++v)
        m->vertices.insert(m->vertices.end(), {float(v), 0, 0, 0.5f, 0.25f});
    for (UInt32 i = 0; i < indexCount; ++i)
        m->indices.push_back(static_cast<UInt16>(i % vertexCount));
    BatchSubMesh sub;
    sub.indexCount = indexCount;
    sub.topology = topology;
    sub.vertexCount = vertexCount;
    m->subMeshes.push_back(sub);
    BatchMesh& mesh = m->mesh;
    mesh.subMeshes = m->subMeshes.data();
    mesh.subMeshCount = 1;
    mesh.indexData = m->indices.data();
    mesh.vertexData = reinterpret_cast<const UInt8*>(m->vertices.data());
    mesh.vertexCount = vertexCount;
    mesh.vertexStride = 20;
    std::memset(&mesh.layout, 0, sizeof(mesh.layout));
    mesh.layout.channels[0] = {0, 0, 0, 3};
    mesh.layout.channels[4] = {0, 12, 0, 2};
    mesh.batchableLayout = IsBatchableVertexLayout(mesh.layout);
    mesh.availableChannels = 0x11;
    mesh.prepareBuffers = MbPrepare;
    return m;
}

class MeshBatchingTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        s_MbSingleDraws.clear();
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        device.ReleaseDeviceResources();
        GetGraphicsCaps() = m_SavedCaps;
    }

    // One node per mesh at x = 100 * node index, kind mesh renderer.
    void AddNode(BatchMesh& mesh, UInt32 transformType = 0)
    {
        RenderNode node;
        node.localToWorld.SetTranslate(Vector3f(100.0f * float(nodes.size()), 0, 0));
        node.transformType = transformType;
        node.rendererKind = kRendererKindMesh;
        node.mesh = &mesh;
        node.drawCallback = MbDrawNode;
        nodes.push_back(node);
        BatchItem item;
        item.nodeIndex = static_cast<UInt32>(nodes.size() - 1);
        items.push_back(item);
    }

    void Draw(UInt32 channels = 0x11)
    {
        RenderNodeQueue queue{nodes.data(), static_cast<UInt32>(nodes.size())};
        MeshBatch batch{items.data(), static_cast<UInt32>(items.size()), &pass};
        DrawMeshRendererBatch(device, queue, batch, channels, nullptr);
    }

    DrawCapturingDevice device;
    std::vector<RenderNode> nodes;
    std::vector<BatchItem> items;
    BatchPass pass;

private:
    GraphicsCaps m_SavedCaps;
};
} // namespace

TEST_F(MeshBatchingTest, ThreeCubesBecomeOneDynamicDraw)
{
    std::vector<std::unique_ptr<MbMesh>> cubes;
    for (int i = 0; i < 3; ++i)
    {
        cubes.push_back(MbMakeMesh(24, 36));
        AddNode(cubes.back()->mesh);
    }
    Draw();
    EXPECT_TRUE(s_MbSingleDraws.empty());
    ASSERT_EQ(device.draws.size(), 1u);
    const CapturedDraw& draw = device.draws[0];
    EXPECT_EQ(draw.ranges[0].vertexCount, 72u);
    EXPECT_EQ(draw.ranges[0].indexCount, 108u);
    EXPECT_EQ(draw.indexStride, 2u);
    EXPECT_TRUE(Matrix4x4f::CompareApproximately(device.GetWorldMatrix(), Matrix4x4f(), 0.0f));
    // Second cube: indices rebased by 24, vertices moved by its node's world matrix.
    const std::vector<UInt16> indices = device.Indices(draw);
    EXPECT_EQ(indices[36], 24);
    EXPECT_EQ(indices[107], 48 + 35 % 24);
    const std::vector<float> vertices = device.Read<float>(draw.streams[0].buffer, 0, 72 * 5);
    EXPECT_EQ(vertices[5 * 25 + 0], 101.0f) << "vertex 1 of the second cube at x = 100 + 1";
    EXPECT_EQ(vertices[5 * 25 + 3], 0.5f) << "texture coordinate copied unchanged";
    EXPECT_EQ(vertices[5 * 71 + 0], 223.0f);
    // The batch layout: position then the texture coordinate at byte 12 of a 20-byte vertex.
    ASSERT_FALSE(device.layouts.empty());
    EXPECT_EQ(device.layouts.back().channels[4].offset, 12);
    EXPECT_EQ(draw.streams[0].stride, 20u);
}

TEST_F(MeshBatchingTest, NodesThatCannotBeBatchedAreDrawnSingly)
{
    struct SingleCase
    {
        const char* name;
        UInt32 vertexCount;
        UInt32 channels;
        void (*change)(MeshBatchingTest& test, MbMesh& middle);
        size_t singles;
        size_t batchedDraws;
    };
    const SingleCase cases[] = {
        {"all batch", 24, 0x11, [](MeshBatchingTest&, MbMesh&) {}, 0, 1},
        {"301 vertices", 301, 0x11, [](MeshBatchingTest&, MbMesh&) {}, 3, 0},
        {"200 vertices with 5 channels", 200, 0x1F, [](MeshBatchingTest&, MbMesh&) {}, 3, 0},
        {"mirrored middle", 24, 0x11, [](MeshBatchingTest& t, MbMesh&) { t.nodes[1].transformType = 4; }, 3, 0},
        {"32-bit indices in the middle", 24, 0x11, [](MeshBatchingTest&, MbMesh& m) { m.mesh.indexFormat = 1; }, 3, 0},
        {"no CPU vertices in the middle", 24, 0x11, [](MeshBatchingTest&, MbMesh& m) { m.mesh.vertexData = nullptr; },
         3, 0},
        {"pass without dynamic batching", 24, 0x11,
         [](MeshBatchingTest& t, MbMesh&) { t.pass.allowsDynamicBatching = false; }, 3, 0},
        {"additional stream on the first", 24, 0x11,
         [](MeshBatchingTest& t, MbMesh&) { t.nodes[0].hasAdditionalStream = true; }, 1, 1},
        {"a renderer that draws no mesh first", 24, 0x11,
         [](MeshBatchingTest& t, MbMesh&) { t.nodes[0].rendererKind = 5; }, 1, 1},
        {"other topology in the middle", 24, 0x11,
         [](MeshBatchingTest&, MbMesh& m) { m.subMeshes[0].topology = kPrimitiveLines; }, 3, 0},
    };
    for (const SingleCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_MbSingleDraws.clear();
        nodes.clear();
        items.clear();
        pass = BatchPass();
        device.draws.clear();
        std::vector<std::unique_ptr<MbMesh>> meshes;
        for (int i = 0; i < 3; ++i)
        {
            meshes.push_back(MbMakeMesh(c.vertexCount, 36));
            AddNode(meshes.back()->mesh);
        }
        c.change(*this, *meshes[1]);
        Draw(c.channels);
        EXPECT_EQ(s_MbSingleDraws.size(), c.singles);
        EXPECT_EQ(device.draws.size(), c.batchedDraws);
        for (const MbSingleDraw& single : s_MbSingleDraws)
            EXPECT_EQ(single.channels, c.channels) << "node callbacks get the caller's channel mask";
    }
}

TEST_F(MeshBatchingTest, QuadAndStripMeshesAreMergedWithTheirIndexRules)
{
    struct TopologyCase
    {
        UInt32 topology;
        UInt32 indexCount;
        UInt32 drawnTopology;
        std::vector<UInt16> expected;
    };
    const TopologyCase cases[] = {
        {kPrimitiveQuads, 4, kPrimitiveTriangles, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {kPrimitiveTriangleStrip, 4, kPrimitiveTriangleStrip, {0, 1, 2, 3, 3, 4, 4, 5, 6, 7}},
        {kPrimitiveTriangleStrip, 3, kPrimitiveTriangleStrip, {0, 1, 2, 2, 2, 4, 4, 5, 6, 6}},
    };
    for (const TopologyCase& c : cases)
    {
        SCOPED_TRACE(c.topology);
        nodes.clear();
        items.clear();
        device.draws.clear();
        std::vector<std::unique_ptr<MbMesh>> meshes;
        for (int i = 0; i < 2; ++i)
        {
            meshes.push_back(MbMakeMesh(4, c.indexCount, c.topology));
            AddNode(meshes.back()->mesh);
        }
        Draw();
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].ranges[0].topology, c.drawnTopology);
        EXPECT_EQ(device.Indices(device.draws[0]), c.expected);
    }
}

TEST_F(MeshBatchingTest, MissingRequestedChannelsGetDefaults)
{
    std::vector<std::unique_ptr<MbMesh>> meshes;
    for (int i = 0; i < 2; ++i)
    {
        meshes.push_back(MbMakeMesh(3, 3));
        AddNode(meshes.back()->mesh);
    }
    // Normal and colour requested, neither present: default normal, constant white colour.
    Draw(0x1B);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].streams[0].stride, 12u + 12 + 4 + 8);
    const std::vector<float> first = device.Read<float>(device.draws[0].streams[0].buffer, 0, 6);
    EXPECT_EQ(first, (std::vector<float>{0, 0, 0, 0, 0, 1}));
    const std::vector<UInt32> colour = device.Read<UInt32>(device.draws[0].streams[0].buffer, 24, 1);
    EXPECT_EQ(colour[0], 0xFFFFFFFFu);
    const VertexChannelsInfo& layout = device.layouts.back();
    EXPECT_EQ(layout.channels[1].offset, 12);
    EXPECT_EQ(layout.channels[3].offset, 24);
    EXPECT_EQ(layout.channels[4].offset, 28);
}

namespace
{
// One combined static mesh with four sub-meshes: 0 and 1 contiguous triangles, 2 after a gap, 3 quads.
std::unique_ptr<MbMesh> MbMakeStaticMesh()
{
    auto m = MbMakeMesh(40, 60);
    m->subMeshes = {
        {0, 6, kPrimitiveTriangles, 0, 0, 4, 0, 0},
        {12, 6, kPrimitiveTriangles, 0, 4, 6, 0, 0},
        {40, 3, kPrimitiveTriangles, 0, 20, 3, 0, 0},
        {60, 8, kPrimitiveQuads, 0, 30, 8, 100, 12},
    };
    m->mesh.subMeshes = m->subMeshes.data();
    m->mesh.subMeshCount = 4;
    return m;
}
} // namespace

TEST_F(MeshBatchingTest, StaticBatchMergesContiguousSubMeshesOnly)
{
    auto mesh = MbMakeStaticMesh();
    for (UInt32 s = 0; s < 4; ++s)
    {
        AddNode(mesh->mesh);
        nodes.back().staticBatched = true;
        nodes.back().batchKey = 7;
        items.back().subMeshIndex = s;
    }
    Draw();
    // The quad sub-mesh has another topology: it starts a run of its own.
    ASSERT_EQ(device.draws.size(), 2u);
    const std::vector<DrawBuffersRange>& ranges = device.draws[0].ranges;
    ASSERT_EQ(ranges.size(), 2u) << "a gap in the index buffer gives two ranges in the same call";
    EXPECT_EQ(ranges[0].indexCount, 12u);
    EXPECT_EQ(ranges[0].firstVertex, 0u);
    EXPECT_EQ(ranges[0].vertexCount, 10u);
    EXPECT_EQ(ranges[1].firstIndexByte, 40u);
    EXPECT_EQ(ranges[1].indexCount, 3u);
    // Quads without tessellation: the triangle-list alternative.
    const DrawBuffersRange& quads = device.draws[1].ranges[0];
    EXPECT_EQ(quads.topology, UInt32(kPrimitiveTriangles));
    EXPECT_EQ(quads.firstIndexByte, 100u);
    EXPECT_EQ(quads.indexCount, 12u);
    EXPECT_EQ(device.draws[0].indexBuffer, &s_MbIndexBuffer);
    EXPECT_EQ(device.GetWorldMatrix().GetPosition().x, 300.0f) << "each run drawn with its first node's matrix";
}

TEST_F(MeshBatchingTest, StaticRunStopsBeforeTheIndexCap)
{
    auto mesh = MbMakeMesh(40, 60);
    mesh->subMeshes = {{0, 200000, kPrimitiveTriangles, 0, 0, 40, 0, 0}, {400000, 193216, kPrimitiveTriangles, 0, 0, 40, 0, 0},
                       {0, 1, kPrimitiveTriangles, 0, 0, 40, 0, 0}};
    mesh->mesh.subMeshes = mesh->subMeshes.data();
    mesh->mesh.subMeshCount = 3;
    for (UInt32 s = 0; s < 3; ++s)
    {
        AddNode(mesh->mesh);
        nodes.back().staticBatched = true;
        items.back().subMeshIndex = s;
    }
    Draw();
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].ranges.size(), 1u) << "200000 + 193216 = 393216 stays in one merged range";
    EXPECT_EQ(device.draws[0].ranges[0].indexCount, 393216u);
    EXPECT_EQ(device.draws[1].ranges[0].indexCount, 1u);
}

namespace
{
int s_MbArraysDestroyed = 0;
void MbDestroyArrays(GfxSharedMeshData*)
{
    ++s_MbArraysDestroyed;
}
} // namespace

TEST_F(MeshBatchingTest, SharedMeshDataIsReferencedWhileBatchedAndReleasedAfterwards)
{
    s_MbArraysDestroyed = 0;
    GfxSharedMeshData* shared = new (AllocateMemory(sizeof(GfxSharedMeshData), 16, kMemTempAlloc)) GfxSharedMeshData();
    shared->label = kMemTempAlloc;
    shared->destroyArrays = MbDestroyArrays;
    auto mesh = MbMakeMesh(8, 12);
    mesh->mesh.sharedData = shared;
    for (int i = 0; i < 3; ++i)
        AddNode(mesh->mesh);
    Draw();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.RecordsNamed("ReleaseSharedMeshData").size(), 1u) << "one reference per distinct mesh";
    EXPECT_EQ(shared->refCount.load(), 1);
    EXPECT_EQ(s_MbArraysDestroyed, 0);
    // A second holder's release leaves the record; the last one destroys the arrays exactly once
    // (and frees the record: a leak or a double free shows under the sanitizers).
    shared->refCount.fetch_add(1);
    ReleaseGfxSharedMeshData(shared);
    EXPECT_EQ(s_MbArraysDestroyed, 0);
    ReleaseGfxSharedMeshData(shared);
    EXPECT_EQ(s_MbArraysDestroyed, 1);
}

TEST_F(MeshBatchingTest, InstancedPassDrawsEachMeshRunInstancedWithItsNodesValues)
{
    // A pass whose instanced buffer holds each instance's rendering layer (4 bytes per instance).
    GpuProgramParameters program;
    AddInstancedArrayProgram(program, "_MbInstanced", "kovra_RenderingLayerArray", 8);
    const GpuProgramParameters* stages[1] = {&program};
    InstancingLayout layout;
    SetupInstancingLayout(layout, stages, 1);
    ASSERT_EQ(layout.maxInstances, 8);
    pass.instancingLayout = &layout;

    // Nodes 0 and 1 draw mesh A (6 indices), node 2 mesh B (9 indices): two runs in one window.
    auto meshA = MbMakeMesh(4, 6);
    auto meshB = MbMakeMesh(5, 9);
    AddNode(meshA->mesh);
    AddNode(meshA->mesh);
    AddNode(meshB->mesh);
    for (UInt32 i = 0; i < 3; ++i)
    {
        nodes[i].renderingLayerMask = 100 + i;
        nodes[i].batchKey = nodes[i].mesh == &meshA->mesh ? 1 : 2;
    }
    Draw();

    EXPECT_TRUE(s_MbSingleDraws.empty()) << "no node draws on its own";
    ASSERT_EQ(device.uploads.size(), 1u);
    ASSERT_EQ(device.uploads[0].size(), 12u);
    for (UInt32 i = 0; i < 3; ++i)
    {
        UInt32 layer;
        std::memcpy(&layer, device.uploads[0].data() + 4 * i, 4);
        EXPECT_EQ(layer, 100 + i) << "instance " << i;
    }
    ASSERT_EQ(device.draws.size(), 2u);
    const UInt32 instances[2] = {2, 1}, bases[2] = {0, 2}, indexCounts[2] = {6, 9};
    for (int d = 0; d < 2; ++d)
    {
        SCOPED_TRACE(d);
        const CapturedDraw& draw = device.draws[d];
        EXPECT_EQ(draw.indexBuffer, &s_MbIndexBuffer);
        EXPECT_EQ(draw.indexStride, 2u);
        ASSERT_EQ(draw.streams.size(), 1u);
        EXPECT_EQ(draw.streams[0].buffer, &s_MbVertexBuffer);
        ASSERT_EQ(draw.ranges.size(), 1u);
        EXPECT_EQ(draw.ranges[0].instanceCount, instances[d]);
        EXPECT_EQ(draw.ranges[0].instanceParam, bases[d]);
        EXPECT_EQ(draw.ranges[0].indexCount, indexCounts[d]);
    }
}

TEST(MeshBatchingLimits, CanDynamicBatchMeshTable)
{
    struct CanCase
    {
        const char* name;
        UInt32 vertices;
        UInt32 channels;
        UInt32 baseVertex;
        bool can;
    };
    const CanCase cases[] = {
        {"300 vertices", 300, 0x1, 0, true},
        {"301 vertices", 301, 0x1, 0, false},
        {"900 attributes", 300, 0x7, 0, true},
        {"903 attributes", 301, 0x7, 0, false},
        {"1000 attributes", 200, 0x1F, 0, false},
        {"base vertex", 10, 0x1, 1, false},
    };
    auto mesh = MbMakeMesh(300, 3);
    for (const CanCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CanDynamicBatchMesh(mesh->mesh, c.channels, c.vertices, c.baseVertex), c.can);
    }
    mesh->mesh.batchableLayout = false;
    EXPECT_FALSE(CanDynamicBatchMesh(mesh->mesh, 0x1, 10, 0));
}

TEST_F(MeshBatchingTest, ManyMeshesAreSplitIntoTasksFilledOnWorkerThreads)
{
    CreateJobQueue(3);
    std::vector<std::unique_ptr<MbMesh>> meshes;
    for (int i = 0; i < 200; ++i)
    {
        meshes.push_back(MbMakeMesh(24, 36));
        AddNode(meshes.back()->mesh);
    }
    Draw();
    DestroyJobQueue();
    ASSERT_EQ(device.draws.size(), 1u);
    const CapturedDraw& draw = device.draws[0];
    ASSERT_EQ(draw.ranges[0].vertexCount, 4800u);
    ASSERT_EQ(draw.ranges[0].indexCount, 7200u);
    // Tasks of 64 meshes each write their own part: every mesh's indices and vertices land where a
    // single sequential fill would put them.
    const std::vector<UInt16> indices = device.Indices(draw);
    const std::vector<float> vertices = device.Read<float>(draw.streams[0].buffer, 0, 4800 * 5);
    for (int m = 0; m < 200; ++m)
    {
        SCOPED_TRACE(m);
        ASSERT_EQ(indices[36 * m + 35], 24 * m + 35 % 24);
        ASSERT_EQ(vertices[5 * (24 * m + 23)], 100.0f * float(m) + 23.0f);
    }
}

TEST_F(MeshBatchingTest, ADrawClosesBeforeItsIndicesReach32000)
{
    std::vector<std::unique_ptr<MbMesh>> meshes;
    for (int i = 0; i < 2; ++i)
    {
        meshes.push_back(MbMakeMesh(24, 16000));
        AddNode(meshes.back()->mesh);
    }
    Draw();
    ASSERT_EQ(device.draws.size(), 2u) << "one run of 32000 indices, drawn as two calls";
    EXPECT_EQ(device.draws[0].ranges[0].indexCount, 16000u);
    EXPECT_EQ(device.draws[1].ranges[0].indexCount, 16000u);
    EXPECT_EQ(device.Indices(device.draws[1])[15999], 15999 % 24) << "the second draw starts its own chunk";
}
