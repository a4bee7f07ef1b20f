#include "Runtime/GfxDevice/ImmediateDraws.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/LineRenderGeometry.h"
#include "Runtime/GfxDevice/MeshBatching.h"
#include "Runtime/GfxDevice/RenderNodeTypes.h"
#include "Runtime/GfxDevice/VertexFormat.h"

namespace
{
// Both draw-call counters and the three vertex counters of the frame statistics.
void ImmediateDraws_Count(GfxDevice& device, UInt64 vertices)
{
    GfxDeviceDrawCounters& stats = device.GetFrameStats().draw;
    stats.drawCalls += 1;
    stats.batches += 1;
    stats.vertices += vertices;
    stats.triangles += vertices;
    stats.primitives += vertices;
}

// Batches up to this many lines keep their ranges on the stack (just under 2 KiB).
constexpr UInt32 kLineBatchStackRanges = 62;

const LineRenderGeometry* LineDraw_Geometry(const RenderNodeQueue& queue, UInt32 nodeIndex)
{
    return nodeIndex < queue.count ? static_cast<const LineRenderGeometry*>(queue.nodes[nodeIndex].customData)
                                   : nullptr;
}

// Strips that one fenced draw can take together: same chunk, same job, same vertex size.
bool LineDraw_SameSource(const LineRenderGeometry& a, const LineRenderGeometry& b)
{
    const DynamicVBOChunkRef& x = a.vertexChunk;
    const DynamicVBOChunkRef& y = b.vertexChunk;
    return a.fence == b.fence && a.extendedVertices == b.extendedVertices && x.buffer == y.buffer &&
           x.resolved == y.resolved && x.kind == y.kind && x.words[0] == y.words[0] && x.words[1] == y.words[1];
}

DrawBuffersRange LineDraw_Range(const LineRenderGeometry& geometry, UInt32 stride)
{
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangleStrip;
    // Chunk space is handed out at multiples of the stride, rounded up from where the previous
    // writer stopped: the strip starts at the first whole vertex at or after chunkStart.
    range.firstVertex = static_cast<UInt32>((UInt64(geometry.chunkStart) + stride - 1) / stride);
    range.vertexCount = geometry.vertexCount;
    return range;
}

// The strips are in world space and carry no indices; the device waits for the writing job.
void LineDraw_Issue(GfxDevice& device, const LineRenderGeometry& source, UInt32 channels,
                    const DrawBuffersRange* ranges, int rangeCount)
{
    DynamicVBOChunkRef vertexChunk = source.vertexChunk;
    DynamicVBOChunkRef noIndices;
    VertexDeclaration* declaration =
        GetLineVertexFormat(source.extendedVertices).GetVertexDeclaration(device, channels);
    device.DrawBuffersWithFence(&vertexChunk, GetLineVertexStride(source.extendedVertices), &noIndices, 0,
                                source.fence, ranges, rangeCount, declaration);
}
} // namespace

void DrawProceduralNow(GfxDevice& device, GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (instanceCount >= 2 && !caps.hasInstancing)
    {
        LOG_ERROR("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    if (topology != kPrimitiveQuads || caps.hasNativeQuads || device.IsShaderActive(kShaderHull) ||
        device.IsShaderActive(kShaderDomain))
    {
        device.DrawProcedural(topology, vertexCount, instanceCount);
    }
    else
    {
        if (vertexCount < 4)
            return;
        const int quads = vertexCount / 4;
        if (quads > GfxDevice::kQuadIndexBuffer16Quads && !caps.has32BitIndexBuffer)
        {
            LOG_ERROR("Too much quads for DrawProcedural (platform does not support 32bits index buffer)");
            return;
        }
        GfxBuffer* indices = device.GetQuadIndexBuffer(quads);
        if (indices == nullptr)
        {
            LOG_ERROR("Unable to create ProceduralQuad Index Buffer");
            return;
        }
        device.DrawProceduralIndexed(kPrimitiveTriangles, indices, 6 * quads, instanceCount, 0);
    }
    // Negative counts are the caller's error; they count as nothing drawn.
    const UInt64 vertices = vertexCount > 0 && instanceCount > 0 ? UInt64(vertexCount) * UInt64(instanceCount) : 0;
    ImmediateDraws_Count(device, vertices);
}

void DrawProceduralIndirectNow(GfxDevice& device, GfxPrimitiveType topology, UInt32 argsBufferID, UInt32 argsOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasComputeBuffers || !caps.hasIndirectArguments)
    {
        LOG_ERROR("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argsBufferID == 0)
    {
        LOG_ERROR("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    if (topology == kPrimitiveQuads && !caps.hasNativeQuads)
    {
        LOG_ERROR("DrawProceduralIndirect can't draw quads if platform does not support quad topology");
        return;
    }
    device.DrawProceduralIndirect(topology, argsBufferID, argsOffset);
    ImmediateDraws_Count(device, 1);
}

bool DrawMeshSubMesh(GfxDevice& device, UInt32 channels, const BatchMesh& mesh, UInt32 subMesh)
{
    BatchMeshBuffers buffers;
    DrawBuffersRange range;
    // A mesh without sub-meshes has nothing the clamp could select: nothing is drawn.
    if (!PrepareBatchMeshDraw(device, mesh, subMesh, channels, buffers, range) || buffers.streamCount == 0 ||
        range.vertexCount == 0)
        return false;
    device.DrawBuffersWithIndexBuffer(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                                      buffers.declaration);
    return true;
}

void DrawMeshNowWithTransform(GfxDevice& device, UInt32 channels, const BatchMesh& mesh, int subMesh,
                              const Matrix4x4f& world, UInt32 transformType)
{
    const Matrix4x4f saved = device.GetWorldMatrix(); // a copy: the reference changes below
    device.SetWorldMatrixAndType(world, transformType);
    if (subMesh == -1)
    {
        for (UInt32 i = 0; i < mesh.subMeshCount; ++i)
            DrawMeshSubMesh(device, channels, mesh, i);
    }
    else
    {
        DrawMeshSubMesh(device, channels, mesh, subMesh < 0 ? 0u : UInt32(subMesh));
    }
    device.SetWorldMatrix(saved);
}

void DrawMeshNow(GfxDevice& device, UInt32 channels, const BatchMesh& mesh, const Matrix4x4f& world, int subMesh)
{
    DrawMeshNowWithTransform(device, channels, mesh, subMesh, world, 1);
}

void ApplySubMeshPropertySheet(GfxDevice& device, const RenderNode& node, UInt32 subMesh)
{
    const ShaderPropertySheet* sheet = node.customProperties.sheet;
    if ((node.customProperties.flags & kCustomPropertiesPerMaterial) != 0)
    {
        // An index outside the array selects no sheet rather than memory past it.
        const UInt32 entry = subMesh - node.firstMaterialIndex;
        sheet = subMesh >= node.firstMaterialIndex && entry < node.perMaterialPropertyCount &&
                        node.perMaterialProperties != nullptr
                    ? node.perMaterialProperties[entry].sheet
                    : nullptr;
    }
    if (sheet != nullptr)
        device.SetShaderPropertiesShared(sheet);
}

void MeshNodeDraw(RenderNodeQueue& queue, UInt32 nodeIndex, UInt32 channels, UInt32 subMesh)
{
    if (nodeIndex >= queue.count || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const RenderNode& node = queue.nodes[nodeIndex];
    BatchMeshBuffers buffers;
    DrawBuffersRange range;
    if (!PrepareBatchNodeMesh(device, node, subMesh, channels, buffers, range) || buffers.streamCount == 0)
        return;
    ApplySubMeshPropertySheet(device, node, subMesh);
    device.DrawBuffersWithIndexBuffer(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                                      buffers.declaration);
}

void MeshRenderData::Init(GfxSharedMeshData* vertexData, GfxSharedMeshData* indexData,
                          GfxSharedMeshData* additionalVertexData, GfxSharedMeshData* additionalIndexData)
{
    GfxSharedMeshData* const taken[kMaxSharedData] = {vertexData, indexData, additionalVertexData,
                                                       additionalIndexData};
    // New references first: a record held before and given again must not reach zero in between.
    for (GfxSharedMeshData* data : taken)
        if (data != nullptr)
            data->refCount.fetch_add(1, std::memory_order_relaxed);
    Release();
    for (int i = 0; i < kMaxSharedData; ++i)
        sharedData[i] = taken[i];
}

void MeshRenderData::Release()
{
    for (GfxSharedMeshData*& data : sharedData)
    {
        ReleaseGfxSharedMeshData(data);
        data = nullptr;
    }
}

void MeshNodeCleanup(RenderNodeQueue& queue, UInt32 nodeIndex)
{
    if (nodeIndex >= queue.count)
        return;
    MeshRenderData* data = static_cast<MeshRenderData*>(queue.nodes[nodeIndex].customData);
    if (data != nullptr)
        data->Release();
}

void LineNodeDraw(RenderNodeQueue& queue, UInt32 nodeIndex, UInt32 channels, UInt32 subMesh)
{
    const LineRenderGeometry* geometry = LineDraw_Geometry(queue, nodeIndex);
    if (geometry == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f(), 0);
    ApplySubMeshPropertySheet(device, queue.nodes[nodeIndex], subMesh);
    const DrawBuffersRange range = LineDraw_Range(*geometry, GetLineVertexStride(geometry->extendedVertices));
    LineDraw_Issue(device, *geometry, channels, &range, 1);
}

void LineNodeDrawBatch(RenderNodeQueue& queue, const MeshBatch& batch, UInt32 channels)
{
    if (batch.items == nullptr || batch.itemCount == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f(), 0);
    DrawBuffersRange stackRanges[kLineBatchStackRanges];
    DrawBuffersRange* ranges =
        batch.itemCount <= kLineBatchStackRanges
            ? stackRanges
            : static_cast<DrawBuffersRange*>(
                  AllocateMemory(sizeof(DrawBuffersRange) * batch.itemCount, alignof(DrawBuffersRange), kMemTempAlloc));
    // The first strip of a run names the chunk, fence and vertex form of the run's draw. A strip from
    // another chunk or job, or in the other vertex size, would be read from the wrong place or before
    // it is written: it starts a run of its own.
    const LineRenderGeometry* runSource = nullptr;
    int runCount = 0;
    for (UInt32 i = 0; i < batch.itemCount; ++i)
    {
        const BatchItem& item = batch.items[i];
        const LineRenderGeometry* geometry = LineDraw_Geometry(queue, item.nodeIndex);
        if (geometry == nullptr)
            continue;
        if (runCount != 0 && !LineDraw_SameSource(*runSource, *geometry))
        {
            LineDraw_Issue(device, *runSource, channels, ranges, runCount);
            runCount = 0;
        }
        if (runCount == 0)
            runSource = geometry;
        ApplySubMeshPropertySheet(device, queue.nodes[item.nodeIndex], item.subMeshIndex);
        ranges[runCount++] = LineDraw_Range(*geometry, GetLineVertexStride(runSource->extendedVertices));
    }
    if (runCount != 0)
        LineDraw_Issue(device, *runSource, channels, ranges, runCount);
    if (ranges != stackRanges)
        FreeMemory(ranges, kMemTempAlloc);
}
