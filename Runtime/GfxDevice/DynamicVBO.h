// The device's dynamic vertex buffer: code that generates geometry every frame (immediate mode,
// sprites, GUI, text) asks for a chunk, writes vertices and 16-bit indices straight into device
// memory, commits how much it wrote and draws the committed chunk. The memory behind a chunk is
// the calling thread's shared geometry buffer (SharedGeometryBuffers.h). Quads are turned into
// triangle lists here when the device cannot draw them itself.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDrawTypes.h"

class GfxDevice;
class VertexDeclaration;
struct GfxBuffer;

// Where the caller writes an acquired chunk; both null after a failed acquisition.
struct DynamicVBOChunkPointers
{
    void* vertices = nullptr;
    void* indices = nullptr;
};

// A chunk of a shared geometry buffer: the buffer, whether the reference has been resolved to a
// thread's buffer, and its kind (1 vertices, 2 indices).
struct DynamicVBOChunkRef
{
    GfxBuffer* buffer = nullptr;
    UInt8 resolved = 0;
    UInt32 kind = 0;
    UInt64 words[2] = {0, 0};
};

// The buffer behind a chunk reference and the chunk's start in it: a shared-geometry chunk without
// a buffer of its own is the calling thread's current chunk of its kind; other references start at 0.
GfxBuffer* ResolveDynamicVBOChunk(GfxDevice& device, const DynamicVBOChunkRef* chunk, size_t* outOffset);

class DynamicVBO
{
public:
    explicit DynamicVBO(GfxDevice& device);
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // True with both write pointers filled when room was found; false with null pointers, and the
    // chunk closed, when the device could not map a buffer or a quad chunk asked for indices that
    // are not 16-bit.
    virtual bool AcquireChunk(UInt32 vertexStride, UInt32 vertexCount, UInt32 indexStride, UInt32 indexCount,
                              GfxPrimitiveType topology, DynamicVBOChunkPointers& out);
    // Closes the writes with the counts actually written. Counts above the acquired ones are
    // clamped to them (the memory behind the chunk ends there).
    virtual void CommitChunk(UInt32 vertexCount, UInt32 indexCount);
    // Draws the committed chunk; nothing for a chunk without vertices, or with an index chunk but
    // no indices.
    virtual void DrawCommittedChunk(VertexDeclaration* declaration);
    // Releases every thread's chunk buffers of the device.
    virtual void ReleaseBuffers();

    // 16-bit indices.
    bool AcquireChunk(UInt32 vertexStride, UInt32 vertexCount, UInt32 indexCount, GfxPrimitiveType topology,
                      DynamicVBOChunkPointers& out)
    {
        return AcquireChunk(vertexStride, vertexCount, 2, indexCount, topology, out);
    }

    // A converted quad chunk takes at most this many caller indices; implicit quads are drawn in
    // runs of this many vertices.
    static constexpr UInt32 kMaxQuadSourceIndices = 16384;

    GfxPrimitiveType GetTopology() const { return m_Topology; }
    UInt32 GetVertexCount() const { return m_VertexCount; }
    UInt32 GetIndexCount() const { return m_IndexCount; }
    bool HasIndices() const { return m_HasIndices; }

protected:
    GfxDevice& GetDevice() const { return m_Device; }
    UInt32 GetVertexStride() const { return m_VertexStride; }
    UInt32 GetIndexStride() const { return m_IndexStride; }
    // For a buffer that keeps the chunk somewhere else: no chunk of a shared geometry buffer is
    // open, only the shape of the chunk is recorded.
    void SetForwardedChunkState(UInt32 vertexStride, UInt32 indexStride, UInt32 vertexCount, UInt32 indexCount,
                                GfxPrimitiveType topology, bool hasIndices)
    {
        m_VertexChunk = DynamicVBOChunkRef();
        m_IndexChunk = DynamicVBOChunkRef();
        m_VertexStride = vertexStride;
        m_IndexStride = indexStride;
        m_VertexCount = vertexCount;
        m_IndexCount = indexCount;
        m_Topology = topology;
        m_HasIndices = hasIndices;
    }

private:
    bool FailAcquisition(DynamicVBOChunkPointers& out);
    void ConvertQuads();
    void DrawRange(const DrawBuffersRange& range, const VertexStream* streams, int streamCount,
                   VertexDeclaration* declaration);

    GfxDevice& m_Device;
    DynamicVBOChunkRef m_VertexChunk;
    DynamicVBOChunkRef m_IndexChunk;
    UInt32 m_VertexStride = 0;
    UInt32 m_IndexStride = 0;
    UInt32 m_VertexCount = 0;
    UInt32 m_IndexCount = 0;
    UInt32 m_AcquiredVertexCount = 0;
    UInt32 m_AcquiredIndexCount = 0;
    GfxPrimitiveType m_Topology = static_cast<GfxPrimitiveType>(-1);
    bool m_HasIndices = false;
    bool m_WritingVertices = false; // a vertex window is open until the commit
    bool m_WritingIndices = false;
    bool m_Empty = true; // the committed chunk has nothing to draw
    dynamic_array<UInt16> m_QuadIndices{kMemGfxDevice};
};
