#include "Runtime/GfxDevice/ImmediateDraws.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshBatching.h"
#include "Runtime/GfxDevice/RenderNodeTypes.h"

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
