// The device client's dynamic vertex buffer. The main thread cannot write into device memory,
// which belongs to the render thread: chunks are written into staging memory here and the
// committed geometry travels through the command stream, where the worker replays acquire,
// commit and draw on the real device's dynamic vertex buffer. While the client does not
// serialise, every call goes straight to the real device's buffer.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;

    // Hands out staging memory; quads travel as written and are converted on the render thread.
    bool AcquireChunk(UInt32 vertexStride, UInt32 vertexCount, UInt32 indexStride, UInt32 indexCount,
                      GfxPrimitiveType topology, DynamicVBOChunkPointers& out) override;
    // Copies the written geometry into the stream (the caller may reuse its memory at once) and
    // frees the staging storage. A chunk without vertices, or whose requested indices were not
    // written, is not sent: it would draw nothing.
    void CommitChunk(UInt32 vertexCount, UInt32 indexCount) override;
    void DrawCommittedChunk(VertexDeclaration* declaration) override;
    void ReleaseBuffers() override;

    using DynamicVBO::AcquireChunk;

private:
    DynamicVBO& RealVBO();

    GfxDeviceClient& m_Client;
    dynamic_array<UInt8> m_VertexStaging{kMemTempAlloc};
    dynamic_array<UInt8> m_IndexStaging{kMemTempAlloc};
};
