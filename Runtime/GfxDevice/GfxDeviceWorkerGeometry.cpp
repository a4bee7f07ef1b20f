// The render thread's side of geometry jobs, dynamic batches and their draws. Chunk references are
// resolved here, on the thread whose shared-geometry chunks the stream's reservations made; the
// records whose reference travelled with a command are released once the command has run.
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/MeshBatching.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"

using namespace GfxStream;

namespace
{
// A travelled reference that can only resolve to no buffer is passed as none, as the caller's
// missing reference was.
DynamicVBOChunkRef* GeoWorker_Chunk(DynamicVBOChunkRef& chunk)
{
    const bool pooled = chunk.kind == kGeometryChunkVertex || chunk.kind == kGeometryChunkIndex;
    return chunk.buffer != nullptr || pooled ? &chunk : nullptr;
}
} // namespace

void GfxDeviceWorker::RunGeometryCommand(UInt32 command, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_RealDevice;
    switch (command)
    {
    case kGfxCmdDrawBuffersWithFence:
    {
        GfxDrawBuffersWithFencePayload p = Read<GfxDrawBuffersWithFencePayload>(stream, 8);
        const UInt32 nRanges = UInt32(p.rangeCount);
        const void* ranges = ReadBytes(stream, nRanges * UInt32(sizeof(DrawBuffersRange)));
        device.DrawBuffersWithFence(GeoWorker_Chunk(p.vertexChunk), UInt32(p.vertexStride),
                                    GeoWorker_Chunk(p.indexChunk), UInt32(p.indexStride), p.fence,
                                    nRanges != 0 ? static_cast<const DrawBuffersRange*>(ranges) : nullptr,
                                    SInt32(nRanges), p.declaration);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmdScheduleGeometryJobs:
    {
        const GfxScheduleGeometryJobsHeader header = Read<GfxScheduleGeometryJobsHeader>(stream, 8);
        const UInt32 n = header.count > 0 ? UInt32(header.count) : 0u;
        const void* requests = ReadBytes(stream, n * UInt32(sizeof(GeometryJobRequest)), 8);
        // The real device's own scheduling, whatever the device adds to the operation.
        ScheduleGeometryJobsOnTable(device, header.function, static_cast<const GeometryJobRequest*>(requests),
                                    SInt32(n));
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmdScheduleDynamicVBOGeometryJob:
    {
        GfxDynamicVBOJobPayload p = Read<GfxDynamicVBOJobPayload>(stream, 8);
        stream.ReadReleaseData();
        size_t vertexOffset = 0;
        size_t indexOffset = 0;
        GfxBuffer* vertexBuffer = ResolveDynamicVBOChunk(device, GeoWorker_Chunk(p.vertexChunk), &vertexOffset);
        GfxBuffer* indexBuffer = ResolveDynamicVBOChunk(device, GeoWorker_Chunk(p.indexChunk), &indexOffset);
        ScheduleDynamicVBOGeometryJobOnTable(device, p.fence, p.itemFunction, p.combineFunction, p.beforeFunction,
                                             p.items, p.itemCount, vertexBuffer, vertexOffset, indexBuffer,
                                             indexOffset);
        break;
    }
    case kGfxCmdWaitOnGeometryJobFence:
    {
        GeometryJobFence fence = GeometryJobFence(Read<UInt32>(stream));
        device.WaitOnGeometryJobFence(fence);
        break;
    }
    case kGfxCmdDrawBuffersIndirect:
    {
        const GfxDrawBuffersIndirectHeader header = Read<GfxDrawBuffersIndirectHeader>(stream, 8);
        const UInt32 n = header.streamCount > 0 ? UInt32(header.streamCount) : 0u;
        const void* streams = ReadBytes(stream, n * UInt32(sizeof(VertexStream)), 8);
        device.DrawBuffersIndirect(header.indexBuffer, n != 0 ? static_cast<const VertexStream*>(streams) : nullptr,
                                   SInt32(n), header.declaration, GfxPrimitiveType(header.topology),
                                   header.argsBufferID, header.argsOffset);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmdBeginDynamicBatch:
    {
        const GfxBeginDynamicBatchPayload p = Read<GfxBeginDynamicBatchPayload>(stream, 8);
        device.BeginDynamicBatch(p.channels, p.secondValue, p.stride, p.declaration, UInt32(p.vertexCount),
                                 UInt32(p.indexCount), p.topology);
        break;
    }
    case kGfxCmdDynamicBatchMesh:
    {
        const GfxDynamicBatchMeshPayload p = Read<GfxDynamicBatchMeshPayload>(stream, 8);
        stream.ReadReleaseData();
        Matrix4x4f world;
        std::memcpy(static_cast<void*>(&world), p.world, sizeof(p.world));
        UInt64 channelLayout = 0;
        UInt64 sourceLayout = 0;
        std::memcpy(&channelLayout, p.channelLayout, 8);
        std::memcpy(&sourceLayout, p.sourceLayout, 8);
        device.DynamicBatchMesh(world, p.vertices, p.firstVertex, p.vertexCount, p.indices, p.indexCount,
                                channelLayout, sourceLayout);
        break;
    }
    case kGfxCmdEndDynamicBatch:
        device.EndDynamicBatch(Read<UInt32>(stream));
        break;
    case kGfxCmdDrawBatchedItems:
    {
        const GfxBatchedItemsPayload p = Read<GfxBatchedItemsPayload>(stream, 8);
        device.DrawBatchedItems(reinterpret_cast<const GfxBatchedItems*>(p.bytes));
        break;
    }
    case kGfxCmdCountSetPassCall:
        device.CountSetPassCall(nullptr);
        break;
    case kGfxCmdReleaseSharedMeshData:
        ReleaseGfxSharedMeshData(ReadPointer<GfxSharedMeshData>(stream));
        break;
    case kGfxCmdReleaseSharedTextureData:
        ReleaseGfxSharedTextureData(ReadPointer<GfxSharedTextureData>(stream));
        break;
    case kGfxCmdReleaseAsyncCommandArg:
        if (GfxDeviceAsyncCommandArg* arg = ReadPointer<GfxDeviceAsyncCommandArg>(stream))
            arg->Release();
        break;
    case kGfxCmdResetDrawBuffers:
        device.ResetDrawBuffers(Read<UInt32>(stream));
        break;
    default:
        break;
    }
}
