// Procedural and immediate mesh draws: the capability checks and the quad emulation of procedural
// draws, the counters they add, sub-mesh clamping and the restored world matrix of immediate mesh
// draws, and the sheet a render node binds per sub-mesh.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ImmediateDraws.h"
#include "Runtime/GfxDevice/MeshBatching.h"
#include "Runtime/GfxDevice/RenderNodeTypes.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
struct IdDraw
{
    std::string kind;
    int topology = -1;
    int count = 0; // vertices, or indices of an indexed draw
    int instances = 0;
    UInt32 indexStride = 0;
    UInt32 argsBuffer = 0;
};

// Keeps each draw, the world matrix at each draw and each bound sheet.
class IdTestDevice : public RecordingGfxDevice
{
public:
    bool IsShaderActive(ShaderType stage) override
    {
        RecordingGfxDevice::IsShaderActive(stage);
        return stage == tessellationStage;
    }
    void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount) override
    {
        RecordingGfxDevice::DrawProcedural(topology, vertexCount, instanceCount);
        draws.push_back({"procedural", topology, vertexCount, instanceCount, 0, 0});
    }
    void DrawProceduralIndexed(GfxPrimitiveType topology, GfxBuffer* indices, int indexCount, int instanceCount,
                               UInt32 startIndex) override
    {
        RecordingGfxDevice::DrawProceduralIndexed(topology, indices, indexCount, instanceCount, startIndex);
        // 16-bit index buffers leave the stride of their description at 0.
        const UInt32 stride = indices->desc.stride != 0 ? indices->desc.stride : 2;
        draws.push_back({"indexed", topology, indexCount, instanceCount, stride, startIndex});
    }
    void DrawProceduralIndirect(GfxPrimitiveType topology, UInt32 argsBufferID, UInt32 argsOffset) override
    {
        RecordingGfxDevice::DrawProceduralIndirect(topology, argsBufferID, argsOffset);
        draws.push_back({"indirect", topology, int(argsOffset), 0, 0, argsBufferID});
    }
    void DrawBuffers(GfxBuffer* indexBuffer, UInt32 indexStride, const VertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        RecordingGfxDevice::DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount,
                                        declaration);
        for (int i = 0; i < rangeCount; ++i)
            meshRanges.push_back(ranges[i]);
        drawWorlds.push_back(GetWorldMatrix().m_Data[12]);
    }
    void SetShaderPropertiesShared(const ShaderPropertySheet* sheet) override
    {
        RecordingGfxDevice::SetShaderPropertiesShared(sheet);
        sheets.push_back(sheet);
    }

    ShaderType tessellationStage = kShaderNone;
    std::vector<IdDraw> draws;
    std::vector<DrawBuffersRange> meshRanges;
    std::vector<float> drawWorlds;
    std::vector<const ShaderPropertySheet*> sheets;
};

class ImmediateDrawsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override
    {
        device.ReleaseDeviceResources();
        GetGraphicsCaps() = m_SavedCaps;
    }

    IdTestDevice device;
    GraphicsCaps m_SavedCaps;
};

GfxBuffer s_IdVertexBuffer;
GfxBuffer s_IdIndexBuffer;

bool IdPrepare(const BatchMesh&, UInt32, BatchMeshBuffers& out)
{
    out.indexBuffer = &s_IdIndexBuffer;
    out.streams[0].buffer = &s_IdVertexBuffer;
    out.streams[0].stride = 20;
    out.streamCount = 1;
    return true;
}

bool IdPrepareNothing(const BatchMesh&, UInt32, BatchMeshBuffers&)
{
    return false;
}

// Sub-mesh i draws 3 * (i + 1) indices from byte 100 * i; a count of zero vertices marks it empty.
struct IdMesh
{
    explicit IdMesh(UInt32 count, UInt32 emptySubMesh = 99)
    {
        for (UInt32 i = 0; i < count; ++i)
        {
            BatchSubMesh sub;
            sub.firstIndexByte = 100 * i;
            sub.indexCount = 3 * (i + 1);
            sub.vertexCount = i == emptySubMesh ? 0 : 8;
            subMeshes.push_back(sub);
        }
        mesh.subMeshes = subMeshes.data();
        mesh.subMeshCount = count;
        mesh.prepareBuffers = IdPrepare;
    }
    std::vector<BatchSubMesh> subMeshes;
    BatchMesh mesh;
};

Matrix4x4f IdTranslation(float x)
{
    Matrix4x4f m;
    m.m_Data[12] = x;
    return m;
}
} // namespace

TEST_F(ImmediateDrawsTest, ProceduralDrawsCheckCapabilitiesAndEmulateQuads)
{
    struct Case
    {
        const char* name;
        bool instancing, nativeQuads, indices32;
        ShaderType tessellation;
        GfxPrimitiveType topology;
        int vertexCount, instanceCount;
        const char* kind; // null: nothing drawn
        int drawnTopology, drawnCount;
        UInt32 indexStride;
        const char* error; // null: no message at all
    };
    const Case cases[] = {
        {"triangles", false, false, true, kShaderNone, kPrimitiveTriangles, 3, 1, "procedural", 0, 3, 0, nullptr},
        {"instanced without support", false, false, true, kShaderNone, kPrimitiveTriangles, 3, 2, nullptr, 0, 0, 0,
         "Can't do instanced Graphics.DrawProcedural"},
        {"instanced with support", true, false, true, kShaderNone, kPrimitiveLines, 4, 5, "procedural", 3, 4, 0,
         nullptr},
        {"native quads", false, true, true, kShaderNone, kPrimitiveQuads, 8, 1, "procedural", 2, 8, 0, nullptr},
        {"quads under a hull program", false, false, true, kShaderHull, kPrimitiveQuads, 8, 1, "procedural", 2, 8, 0,
         nullptr},
        {"quads under a domain program", false, false, true, kShaderDomain, kPrimitiveQuads, 8, 1, "procedural", 2,
         8, 0, nullptr},
        {"three quad vertices", false, false, true, kShaderNone, kPrimitiveQuads, 3, 1, nullptr, 0, 0, 0, nullptr},
        {"remainder dropped", false, false, true, kShaderNone, kPrimitiveQuads, 11, 1, "indexed", 0, 12, 2, nullptr},
        {"16384 quads on 16 bits", false, false, false, kShaderNone, kPrimitiveQuads, 65536, 1, "indexed", 0, 98304,
         2, nullptr},
        {"16385 quads without 32 bits", false, false, false, kShaderNone, kPrimitiveQuads, 65540, 1, nullptr, 0, 0,
         0, "Too much quads for DrawProcedural (platform does not support 32bits index buffer)"},
        {"16385 quads on 32 bits", false, false, true, kShaderNone, kPrimitiveQuads, 65540, 1, "indexed", 0, 98310,
         4, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasInstancing = c.instancing;
        caps.hasNativeQuads = c.nativeQuads;
        caps.has32BitIndexBuffer = c.indices32;
        device.tessellationStage = c.tessellation;
        device.draws.clear();
        device.ResetFrameStats();
        ScopedLogCapture log;
        DrawProceduralNow(device, c.topology, c.vertexCount, c.instanceCount);

        const GfxDeviceDrawCounters& stats = device.GetFrameStats().draw;
        if (c.kind == nullptr)
        {
            EXPECT_TRUE(device.draws.empty());
            EXPECT_EQ(stats.drawCalls, 0u);
            EXPECT_EQ(stats.vertices, 0u);
        }
        else
        {
            ASSERT_EQ(device.draws.size(), 1u);
            const IdDraw& d = device.draws[0];
            EXPECT_EQ(d.kind, c.kind);
            EXPECT_EQ(d.topology, c.drawnTopology);
            EXPECT_EQ(d.count, c.drawnCount);
            EXPECT_EQ(d.instances, c.instanceCount);
            EXPECT_EQ(d.indexStride, c.indexStride);
            EXPECT_EQ(d.argsBuffer, 0u) << "indexed draws start at index 0";
            const UInt64 vertices = UInt64(c.vertexCount) * UInt64(c.instanceCount);
            EXPECT_EQ(stats.drawCalls, 1u);
            EXPECT_EQ(stats.batches, 1u);
            EXPECT_EQ(stats.vertices, vertices);
            EXPECT_EQ(stats.triangles, vertices);
            EXPECT_EQ(stats.primitives, vertices);
        }
        if (c.error == nullptr)
            EXPECT_EQ(log.Count(), 0u);
        else
            EXPECT_TRUE(log.Contains(c.error));
    }
}

TEST_F(ImmediateDrawsTest, IndirectProceduralDrawsNeedBothFeaturesABufferAndDrawableQuads)
{
    struct Case
    {
        const char* name;
        bool computeBuffers, indirectArguments, nativeQuads;
        GfxPrimitiveType topology;
        UInt32 buffer;
        const char* error; // null: drawn
    };
    const Case cases[] = {
        {"drawn", true, true, false, kPrimitiveTriangles, 7, nullptr},
        {"without compute buffers", false, true, false, kPrimitiveTriangles, 7,
         "Can't do indirect Graphics.DrawProcedural"},
        {"without indirect arguments", true, false, false, kPrimitiveTriangles, 7,
         "Can't do indirect Graphics.DrawProcedural"},
        {"buffer 0", true, true, false, kPrimitiveTriangles, 0, "Graphics.DrawProceduralIndirect with invalid buffer"},
        {"emulated quads", true, true, false, kPrimitiveQuads, 7,
         "DrawProceduralIndirect can't draw quads if platform does not support quad topology"},
        {"native quads", true, true, true, kPrimitiveQuads, 7, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasComputeBuffers = c.computeBuffers;
        caps.hasIndirectArguments = c.indirectArguments;
        caps.hasNativeQuads = c.nativeQuads;
        device.draws.clear();
        device.ResetFrameStats();
        ScopedLogCapture log;
        DrawProceduralIndirectNow(device, c.topology, c.buffer, 48);
        const GfxDeviceDrawCounters& stats = device.GetFrameStats().draw;
        if (c.error != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.error));
            EXPECT_TRUE(device.draws.empty());
            EXPECT_EQ(stats.drawCalls, 0u);
            continue;
        }
        EXPECT_EQ(log.Count(), 0u);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].kind, "indirect");
        EXPECT_EQ(device.draws[0].topology, int(c.topology));
        EXPECT_EQ(device.draws[0].argsBuffer, c.buffer);
        EXPECT_EQ(device.draws[0].count, 48);
        EXPECT_EQ(stats.drawCalls, 1u);
        EXPECT_EQ(stats.batches, 1u);
        EXPECT_EQ(stats.vertices, 1u);
    }
}

TEST_F(ImmediateDrawsTest, MeshDrawsClampTheSubMeshAndRestoreTheWorldMatrix)
{
    IdMesh mesh(3, /*emptySubMesh*/ 1);
    struct Case
    {
        int subMesh;
        std::vector<UInt32> drawnFirstBytes;
    };
    const Case cases[] = {
        {7, {200}},     // clamped to the last sub-mesh
        {0, {0}},       //
        {1, {}},        // an empty range draws nothing
        {-1, {0, 200}}, // every sub-mesh in order, the empty one skipped
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        device.SetWorldMatrix(IdTranslation(5.0f));
        device.meshRanges.clear();
        device.drawWorlds.clear();
        DrawMeshNow(device, 0x3, mesh.mesh, IdTranslation(9.0f), c.subMesh);
        ASSERT_EQ(device.meshRanges.size(), c.drawnFirstBytes.size());
        for (size_t i = 0; i < c.drawnFirstBytes.size(); ++i)
        {
            EXPECT_EQ(device.meshRanges[i].firstIndexByte, c.drawnFirstBytes[i]);
            EXPECT_EQ(device.drawWorlds[i], 9.0f) << "drawn with the given world matrix";
        }
        EXPECT_EQ(device.GetWorldMatrix().m_Data[12], 5.0f) << "the previous world matrix is back";
    }
    const std::vector<std::string> types = device.RecordsNamed("SetWorldMatrixAndType");
    ASSERT_FALSE(types.empty());
    EXPECT_NE(types.back().find(", 1)"), std::string::npos) << types.back();
}

TEST_F(ImmediateDrawsTest, MeshesWithoutBuffersOrSubMeshesDrawNothing)
{
    IdMesh noSubMeshes(0);
    IdMesh noBuffers(2);
    noBuffers.mesh.prepareBuffers = IdPrepareNothing;
    EXPECT_FALSE(DrawMeshSubMesh(device, 0x3, noSubMeshes.mesh, 0));
    EXPECT_FALSE(DrawMeshSubMesh(device, 0x3, noBuffers.mesh, 0));
    DrawMeshNow(device, 0x3, noSubMeshes.mesh, IdTranslation(1.0f), -1);
    EXPECT_TRUE(device.meshRanges.empty());
    IdMesh one(1);
    EXPECT_TRUE(DrawMeshSubMesh(device, 0x3, one.mesh, 0));
    EXPECT_EQ(device.meshRanges.size(), 1u);
}

TEST_F(ImmediateDrawsTest, NodesBindTheirSheetOrTheEntryOfTheirSubMesh)
{
    const ShaderPropertySheet* shared = reinterpret_cast<const ShaderPropertySheet*>(0x100);
    CustomPropertyReference perMaterial[2];
    perMaterial[0].sheet = reinterpret_cast<const ShaderPropertySheet*>(0x200);
    perMaterial[1].sheet = reinterpret_cast<const ShaderPropertySheet*>(0x300);
    struct Case
    {
        bool perMaterialFlag;
        UInt32 subMesh;
        const ShaderPropertySheet* expected; // null: nothing bound
    };
    const Case cases[] = {
        {false, 5, shared},          {true, 3, perMaterial[0].sheet}, {true, 4, perMaterial[1].sheet},
        {true, 2, nullptr},          {true, 5, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        RenderNode node;
        node.customProperties.sheet = shared;
        node.customProperties.flags = c.perMaterialFlag ? kCustomPropertiesPerMaterial : 0;
        node.perMaterialProperties = perMaterial;
        node.perMaterialPropertyCount = 2;
        node.firstMaterialIndex = 3;
        device.sheets.clear();
        ApplySubMeshPropertySheet(device, node, c.subMesh);
        if (c.expected == nullptr)
            EXPECT_TRUE(device.sheets.empty());
        else
            EXPECT_EQ(device.sheets, std::vector<const ShaderPropertySheet*>{c.expected});
    }
}

TEST_F(ImmediateDrawsTest, MeshNodeDrawBindsTheSheetAndDrawsOnTheMainThreadDevice)
{
    IdMesh mesh(3);
    RenderNode nodes[2];
    nodes[1].rendererKind = kRendererKindMesh;
    nodes[1].mesh = &mesh.mesh;
    nodes[1].customProperties.sheet = reinterpret_cast<const ShaderPropertySheet*>(0x100);
    nodes[0].rendererKind = kRendererKindMesh; // no mesh: nothing to draw, nothing bound
    nodes[0].customProperties.sheet = nodes[1].customProperties.sheet;
    RenderNodeQueue queue{nodes, 2};
    SetGfxDevice(&device);
    MeshNodeDraw(queue, 0, 0x3, 0);
    MeshNodeDraw(queue, 1, 0x3, 9);
    MeshNodeDraw(queue, 2, 0x3, 0); // outside the queue
    SetGfxDevice(nullptr);
    ASSERT_EQ(device.meshRanges.size(), 1u);
    EXPECT_EQ(device.meshRanges[0].firstIndexByte, 200u);
    EXPECT_EQ(device.sheets.size(), 1u);
}
