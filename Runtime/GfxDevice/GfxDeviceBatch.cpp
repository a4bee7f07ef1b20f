// The base device's dynamic batch (one chunk of the dynamic vertex buffer filled mesh by mesh), the
// draw of geometry that jobs wrote into shared chunks, and the vertex-declaration caches per caller.
#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/GfxDevice/BatchVertexTransform.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshBatching.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"

namespace
{
VertexDeclaration* GfxDeviceBatch_Lookup(void* device, const VertexChannelsInfo& layout)
{
    return static_cast<GfxDevice*>(device)->GetVertexDeclaration(layout);
}

UInt64 GfxDeviceBatch_PrimitiveCount(UInt32 topology, UInt64 n)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStrip: return n > 2 ? n - 2 : 0;
    case kPrimitiveQuads: return (n / 2) & ~1ull;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n > 1 ? n - 1 : 0;
    case kPrimitivePoints: return n;
    default: return 0;
    }
}
} // namespace

GfxBuffer* ResolveDynamicVBOChunk(GfxDevice& device, const DynamicVBOChunkRef* chunk, size_t* outOffset)
{
    *outOffset = 0;
    if (chunk == nullptr)
        return nullptr;
    const bool pooled = chunk->kind == kGeometryChunkVertex || chunk->kind == kGeometryChunkIndex;
    if (!pooled)
        return chunk->buffer;
    const GeometryChunkKind kind = static_cast<GeometryChunkKind>(chunk->kind);
    GfxBuffer* threadBuffer = GetThreadGeometryBuffer(device, kind);
    GfxBuffer* buffer = chunk->buffer != nullptr ? chunk->buffer : threadBuffer;
    // Only the calling thread's own chunk has a current offset; another buffer is read from 0.
    if (buffer != nullptr && buffer == threadBuffer)
        *outOffset = GetThreadGeometryChunkOffset(device, kind);
    return buffer;
}

VertexDeclaration* GfxDevice::GetCachedVertexDeclaration(const VertexChannelsInfo& layout, int kind)
{
    if (kind < 0 || kind >= kVertexDeclarationCacheKinds)
    {
        LOG_ERROR("GetCachedVertexDeclaration: no cache of kind %d; asking the device directly", kind);
        return GetVertexDeclaration(layout);
    }
    return LookupVertexDeclaration(m_VertexDeclarationCaches[kind], this, GfxDeviceBatch_Lookup, layout);
}

void GfxDevice::DrawBuffersWithIndexBuffer(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount,
                                           const DrawBuffersRange* ranges, int rangeCount,
                                           VertexDeclaration* declaration)
{
    // 16-bit index buffers carry stride 0 in their description (only 32-bit ones name theirs).
    const UInt32 stride = indexBuffer != nullptr && indexBuffer->desc.stride != 0 ? indexBuffer->desc.stride : 2;
    DrawBuffers(indexBuffer, stride, streams, streamCount, ranges, rangeCount, declaration);
}

void GfxDevice::DrawBuffersWithFence(DynamicVBOChunkRef* vertices, UInt32 vertexStride, DynamicVBOChunkRef* indices,
                                     UInt32 indexStride, GeometryJobFence fence, const DrawBuffersRange* ranges,
                                     int rangeCount, VertexDeclaration* declaration)
{
    GeometryJobFence waited = fence;
    WaitOnGeometryJobFence(waited);
    size_t vertexOffset = 0;
    size_t indexOffset = 0;
    GfxBuffer* vertexBuffer = ResolveDynamicVBOChunk(*this, vertices, &vertexOffset);
    GfxBuffer* indexBuffer = ResolveDynamicVBOChunk(*this, indices, &indexOffset);
    if (vertexBuffer == nullptr || ranges == nullptr || rangeCount <= 0)
        return;

    VertexStream streams[2];
    int streamCount = 1;
    streams[0].buffer = vertexBuffer;
    streams[0].stride = vertexStride;
    if (declaration != nullptr && declaration->IsStreamUsed(1))
    {
        UInt64 largest = 0;
        for (int i = 0; i < rangeCount; ++i)
        {
            const UInt64 end = UInt64(ranges[i].baseVertex) + ranges[i].firstVertex + ranges[i].vertexCount;
            largest = end > largest ? end : largest;
        }
        UInt32 defaultStride = 0;
        streams[1].buffer = GetDefaultVertexBuffer(0, static_cast<int>(largest), defaultStride);
        streams[1].stride = defaultStride;
        streamCount = 2;
    }
    if (vertexOffset == 0 && indexOffset == 0)
    {
        DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount, declaration);
        return;
    }
    const size_t bytes = sizeof(DrawBuffersRange) * static_cast<size_t>(rangeCount);
    DrawBuffersRange stackRanges[62];
    DrawBuffersRange* moved = bytes <= sizeof(stackRanges)
                                  ? stackRanges
                                  : static_cast<DrawBuffersRange*>(AllocateMemory(bytes, 16, kMemTempAlloc));
    std::memcpy(moved, ranges, bytes);
    const UInt32 firstVertex = vertexStride != 0 ? static_cast<UInt32>(vertexOffset / vertexStride) : 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        if (indexBuffer != nullptr)
            moved[i].baseVertex += firstVertex;
        else
            moved[i].firstVertex += firstVertex;
        moved[i].firstIndexByte += static_cast<UInt32>(indexOffset);
    }
    DrawBuffers(indexBuffer, indexStride, streams, streamCount, moved, rangeCount, declaration);
    if (moved != stackRanges)
        FreeMemory(moved, kMemTempAlloc);
}

int GfxDevice::ScheduleDynamicVBOGeometryJob(GeometryJobFence fence, DynamicVBOItemFunc* itemFn,
                                             DynamicVBOCombineFunc* combineFn, DynamicVBOBeforeFunc* beforeFn,
                                             DynamicVBOJobItem* items, int itemCount, DynamicVBOChunkRef* vertices,
                                             DynamicVBOChunkRef* indices)
{
    size_t vertexOffset = 0;
    size_t indexOffset = 0;
    GfxBuffer* vertexBuffer = ResolveDynamicVBOChunk(*this, vertices, &vertexOffset);
    GfxBuffer* indexBuffer = ResolveDynamicVBOChunk(*this, indices, &indexOffset);
    ScheduleDynamicVBOGeometryJobOnTable(*this, fence, itemFn, combineFn, beforeFn, items, itemCount, vertexBuffer,
                                         vertexOffset, indexBuffer, indexOffset);
    return 0;
}

void GfxDevice::BeginDynamicBatch(UInt32 channels, UInt32 secondValue, UInt32 stride, VertexDeclaration* declaration,
                                  UInt32 vertexCount, UInt32 indexCount, UInt32 topology)
{
    GfxDynamicBatchState& batch = m_Batch;
    batch = GfxDynamicBatchState();
    batch.startTicks = GetPlatformTicks();
    batch.channels = channels;
    batch.secondValue = secondValue;
    batch.vertexCapacity = vertexCount;
    batch.topology = topology;
    batch.stride = stride;
    batch.declaration = declaration;
    batch.indexCapacity = topology == kPrimitiveQuads ? indexCount / 4 * 6 : indexCount;
    const GfxPrimitiveType acquired =
        topology == kPrimitiveQuads ? kPrimitiveTriangles : static_cast<GfxPrimitiveType>(topology);
    DynamicVBOChunkPointers out;
    batch.active = GetDynamicVBO().AcquireChunk(stride, vertexCount, 2, batch.indexCapacity, acquired, out);
    batch.vertexWrite = static_cast<UInt8*>(out.vertices);
    batch.indexWrite = static_cast<UInt16*>(out.indices);
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& world, const void* vertices, UInt32 firstVertex,
                                 UInt32 vertexCount, const UInt16* indices, UInt32 indexCount, UInt64 channelLayout,
                                 UInt64 sourceLayout)
{
    GfxDynamicBatchState& batch = m_Batch;
    if (!batch.active)
        return;
    const bool quads = batch.topology == kPrimitiveQuads;
    const bool strip = batch.topology == kPrimitiveTriangleStrip;
    const bool joined = strip && batch.meshCount != 0 && batch.indicesWritten != 0;
    const UInt64 written = quads ? UInt64(indexCount) / 4 * 6
                                 : UInt64(indexCount) + (joined ? 2 : 0) + (strip && (indexCount & 1) ? 1 : 0);
    const UInt32 sourceStride = static_cast<UInt32>(sourceLayout & 0xFFFF);
    const UInt32 furtherOffset = static_cast<UInt32>((sourceLayout >> 16) & 0xFFFF);
    const UInt32 furtherSize = static_cast<UInt32>((sourceLayout >> 32) & 0xFFFF);
    // The chunk was acquired for the counts and the stride given to BeginDynamicBatch: a mesh that
    // would write past it (strip joins and quad expansion add indices) or in another layout is left
    // out rather than written over memory the chunk does not own.
    const bool fits = batch.verticesWritten + vertexCount <= batch.vertexCapacity &&
                      batch.indicesWritten + written <= batch.indexCapacity &&
                      GetBatchVertexStride(channelLayout, furtherSize) == batch.stride;
    if (!fits || (vertexCount != 0 && vertices == nullptr) || (indexCount != 0 && indices == nullptr))
    {
        if (!batch.overflowLogged)
            LOG_ERROR("Dynamic batch: a mesh of %u vertices and %u indices does not fit the batch (%llu of %llu "
                      "vertices, %llu of %u indices written, stride %u); it is not drawn",
                      vertexCount, indexCount, static_cast<unsigned long long>(batch.verticesWritten),
                      static_cast<unsigned long long>(batch.vertexCapacity),
                      static_cast<unsigned long long>(batch.indicesWritten), batch.indexCapacity, batch.stride);
        batch.overflowLogged = true;
        return;
    }

    const UInt16 rebase = static_cast<UInt16>(batch.verticesWritten - firstVertex);
    UInt16* out = batch.indexWrite;
    if (quads)
    {
        for (UInt32 q = 0; q + 4 <= indexCount; q += 4)
        {
            const UInt16 a = UInt16(indices[q] + rebase), b = UInt16(indices[q + 1] + rebase);
            const UInt16 c = UInt16(indices[q + 2] + rebase), d = UInt16(indices[q + 3] + rebase);
            *out++ = a;
            *out++ = b;
            *out++ = c;
            *out++ = a;
            *out++ = c;
            *out++ = d;
        }
    }
    else
    {
        if (joined && indexCount != 0)
        {
            *out = out[-1];
            ++out;
            *out++ = UInt16(indices[0] + rebase);
        }
        for (UInt32 i = 0; i < indexCount; ++i)
            *out++ = UInt16(indices[i] + rebase);
        if (strip && (indexCount & 1))
        {
            *out = out[-1];
            ++out;
        }
    }
    const UInt8* source = static_cast<const UInt8*>(vertices) + size_t(firstVertex) * sourceStride;
    UInt8* end = TransformBatchVertices(batch.vertexWrite, world, vertexCount, source, sourceStride,
                                        furtherSize != 0 ? source + furtherOffset : nullptr, sourceStride,
                                        furtherSize, channelLayout);
    const UInt64 indicesWritten = static_cast<UInt64>(out - batch.indexWrite);
    batch.indexWrite = out;
    batch.vertexWrite = end;
    batch.indicesWritten += indicesWritten;
    batch.verticesWritten += vertexCount;
    batch.meshCount += 1;
}

void GfxDevice::EndDynamicBatch(UInt32 transformType)
{
    GfxDynamicBatchState& batch = m_Batch;
    if (!batch.active)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.CommitChunk(static_cast<UInt32>(batch.verticesWritten), static_cast<UInt32>(batch.indicesWritten));
    SetWorldMatrixAndType(Matrix4x4f(), transformType);
    vbo.DrawCommittedChunk(batch.declaration);

    GfxDeviceDrawCounters& stats = GetFrameStats().draw;
    stats.dynamicBatches += 1;
    stats.dynamicBatchedMeshes += batch.meshCount;
    stats.dynamicBatchTicks += GetPlatformTicks() - batch.startTicks;
    stats.primitives += GfxDeviceBatch_PrimitiveCount(batch.topology, batch.indicesWritten);
    stats.vertices += batch.verticesWritten;
    batch.active = false;
    batch.vertexWrite = nullptr;
    batch.indexWrite = nullptr;
}

void GfxDevice::ReleaseSharedMeshData(GfxSharedMeshData* data)
{
    ReleaseGfxSharedMeshData(data);
}
