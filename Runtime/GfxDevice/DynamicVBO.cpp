#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

namespace
{
constexpr GfxPrimitiveType kNoTopology = static_cast<GfxPrimitiveType>(-1);

bool DynamicVBOConvertsQuads(GfxPrimitiveType topology)
{
    return topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads;
}

// Maps a window over the calling thread's current chunk of a kind, taking the chunk reference.
void* DynamicVBOMapChunk(GfxDevice& device, GeometryChunkKind kind, UInt64 count, UInt32 stride,
                         DynamicVBOChunkRef& chunk)
{
    device.ReserveSharedGeometry(kind, count, stride);
    chunk = DynamicVBOChunkRef();
    chunk.kind = static_cast<UInt32>(kind);
    chunk.buffer = GetThreadGeometryBuffer(device, kind);
    if (chunk.buffer == nullptr)
        return nullptr;
    return device.BeginBufferWrite(chunk.buffer, GetThreadGeometryChunkOffset(device, kind),
                                   static_cast<size_t>(count * stride));
}
} // namespace

DynamicVBO::DynamicVBO(GfxDevice& device) : m_Device(device)
{
    m_VertexChunk.kind = kGeometryChunkVertex;
    m_IndexChunk.kind = kGeometryChunkIndex;
}

DynamicVBO::~DynamicVBO() = default;

bool DynamicVBO::AcquireChunk(UInt32 vertexStride, UInt32 vertexCount, UInt32 indexStride, UInt32 indexCount,
                              GfxPrimitiveType topology, DynamicVBOChunkPointers& out)
{
    out = DynamicVBOChunkPointers();
    m_VertexChunk = DynamicVBOChunkRef();
    m_VertexChunk.kind = kGeometryChunkVertex;
    m_IndexChunk = DynamicVBOChunkRef();
    m_IndexChunk.kind = kGeometryChunkIndex;
    m_WritingVertices = m_WritingIndices = false;
    m_VertexStride = vertexStride;
    m_IndexStride = indexStride;
    m_VertexCount = m_AcquiredVertexCount = vertexCount;
    m_IndexCount = m_AcquiredIndexCount = indexCount;
    m_Topology = topology;
    m_HasIndices = indexCount != 0;
    m_Empty = true;
    m_QuadIndices.clear();

    UInt64 indexBytes = static_cast<UInt64>(indexCount) * indexStride;
    void* indices = nullptr;
    if (DynamicVBOConvertsQuads(topology))
    {
        if (indexStride != 2)
            return FailAcquisition(out);
        // The caller's quad indices stay on the CPU; the commit writes the triangle indices.
        m_QuadIndices.resize_uninitialized(indexCount);
        indices = m_QuadIndices.data();
        indexBytes = 0;
    }

    const UInt64 vertexBytes = static_cast<UInt64>(vertexCount) * vertexStride;
    void* vertices = nullptr;
    if (vertexBytes != 0)
    {
        vertices = DynamicVBOMapChunk(m_Device, kGeometryChunkVertex, vertexCount, vertexStride, m_VertexChunk);
        if (vertices == nullptr)
            return FailAcquisition(out);
        m_WritingVertices = true;
    }
    if (indexBytes != 0)
    {
        indices = DynamicVBOMapChunk(m_Device, kGeometryChunkIndex, indexCount, indexStride, m_IndexChunk);
        if (indices == nullptr)
            return FailAcquisition(out);
        m_WritingIndices = true;
    }
    out.vertices = vertices;
    out.indices = indices;
    return true;
}

bool DynamicVBO::FailAcquisition(DynamicVBOChunkPointers& out)
{
    // Close whatever window was opened before the failure.
    CommitChunk(0, 0);
    m_VertexChunk = DynamicVBOChunkRef();
    m_VertexChunk.kind = kGeometryChunkVertex;
    m_IndexChunk = DynamicVBOChunkRef();
    m_IndexChunk.kind = kGeometryChunkIndex;
    m_VertexCount = m_IndexCount = 0;
    m_AcquiredVertexCount = m_AcquiredIndexCount = 0;
    m_Topology = kNoTopology;
    m_HasIndices = false;
    m_Empty = true;
    m_QuadIndices.clear();
    out = DynamicVBOChunkPointers();
    return false;
}

void DynamicVBO::CommitChunk(UInt32 vertexCount, UInt32 indexCount)
{
    if (vertexCount > m_AcquiredVertexCount || indexCount > m_AcquiredIndexCount)
    {
        LOG_ERROR("DynamicVBO chunk committed with %u vertices and %u indices, but only %u and %u were acquired",
                  vertexCount, indexCount, m_AcquiredVertexCount, m_AcquiredIndexCount);
        vertexCount = vertexCount < m_AcquiredVertexCount ? vertexCount : m_AcquiredVertexCount;
        indexCount = indexCount < m_AcquiredIndexCount ? indexCount : m_AcquiredIndexCount;
    }
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
    m_Empty = false;
    if (DynamicVBOConvertsQuads(m_Topology))
    {
        ConvertQuads();
        m_QuadIndices.clear();
    }
    if (m_WritingVertices)
        m_Device.EndBufferWrite(m_VertexChunk.buffer, static_cast<size_t>(m_VertexCount) * m_VertexStride);
    if (m_WritingIndices)
        m_Device.EndBufferWrite(m_IndexChunk.buffer, static_cast<size_t>(m_IndexCount) * m_IndexStride);
    m_WritingVertices = m_WritingIndices = false;
}

void DynamicVBO::ConvertQuads()
{
    const bool explicitIndices = !m_QuadIndices.empty();
    UInt32 sourceCount = explicitIndices ? m_IndexCount : m_VertexCount;
    if (sourceCount > kMaxQuadSourceIndices)
    {
        // Implicit quads are drawn in runs that reuse the first run's indices, so converting more
        // would only write indices nobody reads (and wrap the 16-bit values). Caller indices beyond
        // the cap are dropped, which the caller must hear about.
        if (explicitIndices)
            LogMessageOnce("DynamicVBO: a quad chunk takes at most 16384 indices; the quads beyond are not drawn",
                           kLogModeScriptingWarning, 0);
        sourceCount = kMaxQuadSourceIndices;
    }
    const UInt32 quads = sourceCount / 4;
    m_IndexCount = 0;
    if (quads == 0)
    {
        // Fewer than four corners form no quad; drawing them as a triangle list would show a
        // triangle that was never asked for.
        m_Empty = true;
        return;
    }
    m_IndexStride = 2;
    void* window = DynamicVBOMapChunk(m_Device, kGeometryChunkIndex, 6ull * quads, 2, m_IndexChunk);
    if (window == nullptr)
    {
        LOG_ERROR("DynamicVBO could not map %u bytes of quad indices; the chunk is not drawn", 12 * quads);
        m_Empty = true;
        return;
    }
    m_WritingIndices = true;
    UInt16* out = static_cast<UInt16*>(window);
    for (UInt32 q = 0; q < quads; ++q)
    {
        UInt16 a, b, c, d;
        if (explicitIndices)
        {
            const UInt16* quad = m_QuadIndices.data() + 4 * q;
            a = quad[0];
            b = quad[1];
            c = quad[2];
            d = quad[3];
        }
        else
        {
            a = static_cast<UInt16>(4 * q);
            b = static_cast<UInt16>(a + 1);
            c = static_cast<UInt16>(a + 2);
            d = static_cast<UInt16>(a + 3);
        }
        UInt16* triangles = out + 6 * q;
        triangles[0] = a;
        triangles[1] = b;
        triangles[2] = c;
        triangles[3] = a;
        triangles[4] = c;
        triangles[5] = d;
    }
    m_IndexCount = 6 * quads;
    m_Topology = kPrimitiveTriangles;
}

void DynamicVBO::DrawCommittedChunk(VertexDeclaration* declaration)
{
    const bool indexed = m_IndexChunk.buffer != nullptr;
    if (m_Empty || m_VertexCount == 0 || (indexed && m_IndexCount == 0) || m_Topology == kNoTopology)
        return;
    const UInt32 stride = m_VertexStride != 0 ? m_VertexStride : 1;
    const size_t start = m_VertexChunk.buffer != nullptr ? GetThreadGeometryChunkOffset(m_Device, kGeometryChunkVertex) : 0;
    const UInt32 first = static_cast<UInt32>((start + stride - 1) / stride);

    DrawBuffersRange range;
    range.topology = static_cast<UInt32>(m_Topology);
    range.vertexCount = m_VertexCount;
    if (indexed)
    {
        range.firstIndexByte = static_cast<UInt32>(GetThreadGeometryChunkOffset(m_Device, kGeometryChunkIndex));
        range.indexCount = m_IndexCount;
        range.baseVertex = first;
    }
    else
    {
        range.firstVertex = first;
    }

    VertexStream streams[2];
    int streamCount = 1;
    streams[0].buffer = m_VertexChunk.buffer;
    streams[0].stride = m_VertexStride;
    if (declaration != nullptr && declaration->IsStreamUsed(1))
    {
        UInt32 defaultStride = 0;
        streams[1].buffer = m_Device.GetDefaultVertexBuffer(
            0, static_cast<int>(range.firstVertex + range.baseVertex + m_VertexCount), defaultStride);
        streams[1].stride = defaultStride;
        streamCount = 2;
    }

    if (m_HasIndices || !indexed)
    {
        m_Device.DrawBuffers(m_IndexChunk.buffer, m_IndexStride, streams, streamCount, &range, 1, declaration);
        return;
    }
    // Quads converted from implicit indices: every run of 4096 quads reads the same indices.
    for (UInt32 drawn = 0; drawn < m_VertexCount;)
    {
        const UInt32 left = m_VertexCount - drawn;
        const UInt32 run = left < kMaxQuadSourceIndices ? left : kMaxQuadSourceIndices;
        range.indexCount = 6 * (run / 4);
        range.vertexCount = run;
        if (range.indexCount != 0)
            m_Device.DrawBuffers(m_IndexChunk.buffer, m_IndexStride, streams, streamCount, &range, 1, declaration);
        range.baseVertex += run;
        drawn += run;
    }
}

void DynamicVBO::ReleaseBuffers()
{
    ReleaseThreadGeometryChunks(m_Device);
    m_VertexChunk.buffer = nullptr;
    m_IndexChunk.buffer = nullptr;
    m_WritingVertices = m_WritingIndices = false;
    m_Empty = true;
}
