// The client side of dynamic geometry: staging on the client's thread, one copy into the stream
// at commit time. The render-thread side is the worker's handling of the three chunk commands.
#include "Runtime/GfxDevice/Internal/ThreadedDynamicVBO.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

namespace
{
// Sizes a staging array for count items of stride bytes; null when the size cannot be carried by
// one stream length or no storage could be had.
void* ThreadedDynamicVBOStage(dynamic_array<UInt8>& staging, UInt32 count, UInt32 stride)
{
    const UInt64 bytes = UInt64(count) * UInt64(stride);
    if (bytes == 0 || bytes > 0xFFFFFFFFull)
    {
        LOG_ERROR("DynamicVBO: a chunk of %u items of %u bytes cannot be staged", count, stride);
        return nullptr;
    }
    staging.resize_uninitialized(size_t(bytes));
    return staging.size() == size_t(bytes) ? staging.data() : nullptr;
}

void ThreadedDynamicVBOFreeStaging(dynamic_array<UInt8>& staging)
{
    dynamic_array<UInt8> empty(staging.get_memory_label());
    staging.swap(empty);
}
} // namespace

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client) : DynamicVBO(client), m_Client(client) {}

ThreadedDynamicVBO::~ThreadedDynamicVBO() = default;

DynamicVBO& ThreadedDynamicVBO::RealVBO()
{
    return m_Client.RealDevice().GetDynamicVBO();
}

bool ThreadedDynamicVBO::AcquireChunk(UInt32 vertexStride, UInt32 vertexCount, UInt32 indexStride, UInt32 indexCount,
                                      GfxPrimitiveType topology, DynamicVBOChunkPointers& out)
{
    if (!m_Client.IsSerializing())
        return RealVBO().AcquireChunk(vertexStride, vertexCount, indexStride, indexCount, topology, out);
    out = DynamicVBOChunkPointers();
    SetForwardedChunkState(vertexStride, indexStride, 0, 0, topology, false);
    // A previous chunk acquired but never committed leaves nothing behind.
    m_VertexStaging.resize_uninitialized(0);
    m_IndexStaging.resize_uninitialized(0);
    bool ok = true;
    if (vertexCount != 0)
    {
        out.vertices = ThreadedDynamicVBOStage(m_VertexStaging, vertexCount, vertexStride);
        ok = out.vertices != nullptr;
    }
    if (indexCount != 0)
    {
        out.indices = ThreadedDynamicVBOStage(m_IndexStaging, indexCount, indexStride);
        ok = ok && out.indices != nullptr;
    }
    if (!ok)
        SetForwardedChunkState(vertexStride, indexStride, 0, 0, static_cast<GfxPrimitiveType>(-1), false);
    return ok;
}

void ThreadedDynamicVBO::CommitChunk(UInt32 vertexCount, UInt32 indexCount)
{
    if (!m_Client.IsSerializing())
        return RealVBO().CommitChunk(vertexCount, indexCount);
    const UInt32 vertexStride = GetVertexStride();
    const UInt32 indexStride = GetIndexStride();
    // Counts above what was acquired would send bytes past the staging memory: clamp them, as the
    // real buffer clamps to its chunk.
    const UInt32 stagedVertices = vertexStride != 0 ? UInt32(m_VertexStaging.size() / vertexStride) : 0u;
    const UInt32 stagedIndices = indexStride != 0 ? UInt32(m_IndexStaging.size() / indexStride) : 0u;
    const UInt32 v = vertexCount < stagedVertices ? vertexCount : stagedVertices;
    const UInt32 i = indexCount < stagedIndices ? indexCount : stagedIndices;
    const bool indicesRequested = !m_IndexStaging.empty();
    SetForwardedChunkState(vertexStride, indexStride, v, i, GetTopology(), i != 0);
    if (v != 0 && (i != 0 || !indicesRequested))
    {
        ThreadedStreamBuffer& stream = *m_Client.GetCurrentStream();
        GfxDynamicVBOChunkPayload record{};
        record.vertexStride = vertexStride;
        record.indexStride = indexStride;
        record.vertexCount = v;
        record.indexCount = i;
        record.topology = SInt32(GetTopology());
        record.hasIndices = i != 0 ? 1 : 0;
        GfxStream::WriteCommand(stream, kGfxCmdDynamicVBOChunk);
        GfxStream::Write(stream, record, 8);
        stream.WriteStreamingData(m_VertexStaging.data(), v * vertexStride, false, 4, GfxStream::kStreamedChunkSize);
        if (i != 0)
            stream.WriteStreamingData(m_IndexStaging.data(), i * indexStride, false, 4,
                                      GfxStream::kStreamedChunkSize);
        stream.WriteSubmitData();
    }
    else
        SetForwardedChunkState(vertexStride, indexStride, 0, 0, GetTopology(), false); // nothing to draw
    ThreadedDynamicVBOFreeStaging(m_VertexStaging);
    ThreadedDynamicVBOFreeStaging(m_IndexStaging);
}

void ThreadedDynamicVBO::DrawCommittedChunk(VertexDeclaration* declaration)
{
    if (!m_Client.IsSerializing())
        return RealVBO().DrawCommittedChunk(declaration);
    if (GetVertexCount() == 0)
        return;
    ThreadedStreamBuffer& stream = *m_Client.GetCurrentStream();
    GfxStream::WriteCommand(stream, kGfxCmdDynamicVBODraw);
    GfxStream::WritePointer(stream, declaration);
    stream.WriteSubmitData();
}

void ThreadedDynamicVBO::ReleaseBuffers()
{
    if (!m_Client.IsSerializing())
        return RealVBO().ReleaseBuffers();
    ThreadedStreamBuffer& stream = *m_Client.GetCurrentStream();
    GfxStream::WriteCommand(stream, kGfxCmdDynamicVBORelease);
    stream.WriteSubmitData();
}
