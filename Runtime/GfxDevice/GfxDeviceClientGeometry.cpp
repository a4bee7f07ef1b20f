// The client's geometry jobs, dynamic batches and their draws. These are written whenever the client
// serialises, so inside a recording they keep their place among the other recorded calls. Calls
// whose effect must not happen twice (scheduling jobs that write into the caller's memory, dropping
// a reference the caller handed over) or that point at memory a list does not own make a recording
// unreplayable: the list then runs once and is discarded.
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

using namespace GfxStream;

namespace
{
// A chunk reference as it travels: every byte defined, zero for a missing reference.
void GeoClient_CopyChunk(DynamicVBOChunkRef& out, const DynamicVBOChunkRef* chunk)
{
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    if (chunk == nullptr)
        return;
    out.buffer = chunk->buffer;
    out.resolved = chunk->resolved;
    out.kind = chunk->kind;
    out.words[0] = chunk->words[0];
    out.words[1] = chunk->words[1];
}

// The job's chunks can be mapped on the render thread: at least one is given and not yet mapped
// by its owner (its last word is still 0).
bool GeoClient_ChunksStreamable(const DynamicVBOChunkRef* vertices, const DynamicVBOChunkRef* indices)
{
    return (vertices != nullptr && vertices->words[1] == 0) || (indices != nullptr && indices->words[1] == 0);
}
} // namespace

void GfxDeviceClient::DrawBuffersWithFence(DynamicVBOChunkRef* vertices, UInt32 vertexStride,
                                           DynamicVBOChunkRef* indices, UInt32 indexStride, GeometryJobFence fence,
                                           const DrawBuffersRange* ranges, int rangeCount,
                                           VertexDeclaration* declaration)
{
    if (!m_Serialize)
        return m_RealDevice->DrawBuffersWithFence(vertices, vertexStride, indices, indexStride, fence, ranges,
                                                  rangeCount, declaration);
    const UInt32 nRanges = rangeCount > 0 && ranges != nullptr ? UInt32(rangeCount) : 0u;
    if (!ListItemFits(*m_CurrentStream, size_t(nRanges) * sizeof(DrawBuffersRange), "DrawBuffersWithFence"))
        return;
    GfxDrawBuffersWithFencePayload payload;
    std::memset(static_cast<void*>(&payload), 0, sizeof(payload));
    GeoClient_CopyChunk(payload.vertexChunk, vertices);
    payload.vertexStride = vertexStride;
    GeoClient_CopyChunk(payload.indexChunk, indices);
    payload.indexStride = indexStride;
    payload.fence = fence;
    payload.rangeCount = nRanges;
    payload.declaration = declaration;
    WriteCommand(*m_CurrentStream, kGfxCmdDrawBuffersWithFence);
    Write(*m_CurrentStream, payload, 8);
    WriteBytes(*m_CurrentStream, ranges, nRanges * UInt32(sizeof(DrawBuffersRange)));
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc* function, const GeometryJobRequest* requests, int count)
{
    if (!m_Serialize)
        return m_RealDevice->ScheduleGeometryJobs(function, requests, count);
    const UInt32 n = count > 0 && requests != nullptr ? UInt32(count) : 0u;
    if (!ListItemFits(*m_CurrentStream, size_t(n) * sizeof(GeometryJobRequest), "ScheduleGeometryJobs"))
        return;
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("ScheduleGeometryJobs");
    const GfxScheduleGeometryJobsHeader header = {function, SInt32(n), 0};
    WriteCommand(*m_CurrentStream, kGfxCmdScheduleGeometryJobs);
    Write(*m_CurrentStream, header, 8);
    WriteBytes(*m_CurrentStream, requests, n * UInt32(sizeof(GeometryJobRequest)), 8);
    m_CurrentStream->WriteSubmitData();
}

int GfxDeviceClient::ScheduleDynamicVBOGeometryJob(GeometryJobFence fence, DynamicVBOItemFunc* itemFn,
                                                   DynamicVBOCombineFunc* combineFn, DynamicVBOBeforeFunc* beforeFn,
                                                   DynamicVBOJobItem* items, int itemCount,
                                                   DynamicVBOChunkRef* vertices, DynamicVBOChunkRef* indices)
{
    if (!m_Serialize)
        return m_RealDevice->ScheduleDynamicVBOGeometryJob(fence, itemFn, combineFn, beforeFn, items, itemCount,
                                                           vertices, indices);
    // Chunks already mapped by their owner are written on the real device while the calling thread
    // holds it, never beside the render thread.
    if (!GeoClient_ChunksStreamable(vertices, indices))
        return GfxDeviceClientSlots::ScheduleDynamicVBOGeometryJob(fence, itemFn, combineFn, beforeFn, items,
                                                                   itemCount, vertices, indices);
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("ScheduleDynamicVBOGeometryJob");
    GfxDynamicVBOJobPayload payload;
    std::memset(static_cast<void*>(&payload), 0, sizeof(payload));
    payload.fence = fence;
    payload.itemFunction = itemFn;
    payload.combineFunction = combineFn;
    payload.beforeFunction = beforeFn;
    payload.items = items;
    payload.itemCount = itemCount;
    GeoClient_CopyChunk(payload.vertexChunk, vertices);
    GeoClient_CopyChunk(payload.indexChunk, indices);
    WriteCommand(*m_CurrentStream, kGfxCmdScheduleDynamicVBOGeometryJob);
    Write(*m_CurrentStream, payload, 8);
    m_CurrentStream->WriteSubmitData();
    return 0;
}

void GfxDeviceClient::WaitOnGeometryJobFence(GeometryJobFence& fence)
{
    if (!m_Serialize)
        return m_RealDevice->WaitOnGeometryJobFence(fence);
    if ((UInt32(fence) & 0x7FFFFFFFu) != 0x7FFFFFFFu)
    {
        WriteCommand(*m_CurrentStream, kGfxCmdWaitOnGeometryJobFence);
        Write<UInt32>(*m_CurrentStream, UInt32(fence));
    }
    // The render thread waits for it in stream order; for the caller the fence is done with.
    fence = GeometryJobFence(UInt32(fence) | 0x7FFFFFFFu);
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount,
                                          VertexDeclaration* declaration, GfxPrimitiveType topology,
                                          UInt32 argsBufferID, UInt32 argsOffset)
{
    if (!m_Serialize)
        return m_RealDevice->DrawBuffersIndirect(indexBuffer, streams, streamCount, declaration, topology,
                                                 argsBufferID, argsOffset);
    const UInt32 nStreams = streamCount > 0 && streams != nullptr ? UInt32(streamCount) : 0u;
    if (!ListItemFits(*m_CurrentStream, size_t(nStreams) * sizeof(VertexStream), "DrawBuffersIndirect"))
        return;
    const GfxDrawBuffersIndirectHeader header = {indexBuffer,      SInt32(nStreams), 0, declaration,
                                                 UInt32(topology), argsBufferID,     argsOffset, 0};
    WriteCommand(*m_CurrentStream, kGfxCmdDrawBuffersIndirect);
    Write(*m_CurrentStream, header, 8);
    WriteBytes(*m_CurrentStream, streams, nStreams * UInt32(sizeof(VertexStream)), 8);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::BeginDynamicBatch(UInt32 channels, UInt32 secondValue, UInt32 stride,
                                        VertexDeclaration* declaration, UInt32 vertexCount, UInt32 indexCount,
                                        UInt32 topology)
{
    if (!m_Serialize)
        return m_RealDevice->BeginDynamicBatch(channels, secondValue, stride, declaration, vertexCount, indexCount,
                                               topology);
    const GfxBeginDynamicBatchPayload payload = {channels,    secondValue, stride,   0, declaration,
                                                 vertexCount, indexCount,  topology, 0};
    WriteCommand(*m_CurrentStream, kGfxCmdBeginDynamicBatch);
    Write(*m_CurrentStream, payload, 8);
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& world, const void* vertices, UInt32 firstVertex,
                                       UInt32 vertexCount, const UInt16* indices, UInt32 indexCount,
                                       UInt64 channelLayout, UInt64 sourceLayout)
{
    if (!m_Serialize)
        return m_RealDevice->DynamicBatchMesh(world, vertices, firstVertex, vertexCount, indices, indexCount,
                                              channelLayout, sourceLayout);
    // A list would read the mesh from the caller's memory again at every later call.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("DynamicBatchMesh");
    GfxDynamicBatchMeshPayload payload;
    std::memset(static_cast<void*>(&payload), 0, sizeof(payload));
    std::memcpy(payload.world, &world, sizeof(payload.world));
    payload.vertices = vertices;
    payload.firstVertex = firstVertex;
    payload.vertexCount = vertexCount;
    payload.indices = indices;
    payload.indexCount = indexCount;
    std::memcpy(payload.channelLayout, &channelLayout, 8);
    std::memcpy(payload.sourceLayout, &sourceLayout, 8);
    WriteCommand(*m_CurrentStream, kGfxCmdDynamicBatchMesh);
    Write(*m_CurrentStream, payload, 8);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::EndDynamicBatch(UInt32 transformType)
{
    if (!m_Serialize)
        return m_RealDevice->EndDynamicBatch(transformType);
    WriteCommand(*m_CurrentStream, kGfxCmdEndDynamicBatch);
    Write<UInt32>(*m_CurrentStream, transformType);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::DrawBatchedItems(const GfxBatchedItems* batch)
{
    if (!m_Serialize)
        return m_RealDevice->DrawBatchedItems(batch);
    if (batch == nullptr)
        return; // nothing to draw, and no record to copy
    GfxBatchedItemsPayload payload;
    std::memcpy(payload.bytes, batch, sizeof(payload.bytes));
    WriteCommand(*m_CurrentStream, kGfxCmdDrawBatchedItems);
    Write(*m_CurrentStream, payload, 8);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::CountSetPassCall(const void* passArguments)
{
    if (!m_Serialize)
        return m_RealDevice->CountSetPassCall(passArguments);
    WriteCommand(*m_CurrentStream, kGfxCmdCountSetPassCall);
}

void GfxDeviceClient::WriteReleaseCommand(GfxCommand command, const void* record, const char* operation)
{
    // Replaying the list would drop the reference a second time.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable(operation);
    WriteCommand(*m_CurrentStream, command);
    WritePointer(*m_CurrentStream, record);
}

void GfxDeviceClient::ReleaseSharedMeshData(GfxSharedMeshData* data)
{
    if (!m_Serialize)
        return m_RealDevice->ReleaseSharedMeshData(data);
    WriteReleaseCommand(kGfxCmdReleaseSharedMeshData, data, "ReleaseSharedMeshData");
}

void GfxDeviceClient::ReleaseSharedTextureData(GfxSharedTextureData* data)
{
    if (!m_Serialize)
        return m_RealDevice->ReleaseSharedTextureData(data);
    WriteReleaseCommand(kGfxCmdReleaseSharedTextureData, data, "ReleaseSharedTextureData");
}

void GfxDeviceClient::ReleaseAsyncCommandArg(GfxDeviceAsyncCommandArg* arg)
{
    if (!m_Serialize)
        return m_RealDevice->ReleaseAsyncCommandArg(arg);
    WriteReleaseCommand(kGfxCmdReleaseAsyncCommandArg, arg, "ReleaseAsyncCommandArg");
}

void GfxDeviceClient::ResetDrawBuffers(UInt32 value)
{
    if (!m_Serialize)
        return m_RealDevice->ResetDrawBuffers(value);
    WriteCommand(*m_CurrentStream, kGfxCmdResetDrawBuffers);
    Write<UInt32>(*m_CurrentStream, value);
}
