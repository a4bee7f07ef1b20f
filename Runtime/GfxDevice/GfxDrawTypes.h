// Records of the device's buffer draws: the vertex buffers bound for a draw and the ranges drawn.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

struct GfxBuffer;
class VertexDeclaration;

// One bound vertex buffer (16 bytes); a null buffer leaves the stream unbound.
struct VertexStream
{
    GfxBuffer* buffer = nullptr;
    UInt32 stride = 0;
    UInt32 pad = 0;
};
static_assert(sizeof(VertexStream) == 16 || sizeof(void*) != 8);

// One draw of a DrawBuffers call (32 bytes). Devices take the largest vertexCount of a call's
// ranges as the vertex count of the call; an instanceCount of 0 draws one instance.
struct DrawBuffersRange
{
    UInt32 topology = 0; // GfxPrimitiveType
    UInt32 firstIndexByte = 0;
    UInt32 indexCount = 0;
    UInt32 baseVertex = 0;  // added to every index (indexed draws)
    UInt32 firstVertex = 0; // non-indexed draws
    UInt32 vertexCount = 0;
    UInt32 instanceCount = 0;
    UInt32 instanceParam = 0;
};
static_assert(sizeof(DrawBuffersRange) == 32);

inline constexpr int kPreparedMeshMaxStreams = 4;

// A mesh prepared for one sub-mesh draw: what the draw binds and the one range it draws. The index
// stride comes from the index buffer's description when it is drawn.
struct PreparedMeshDraw
{
    GfxBuffer* indexBuffer = nullptr;
    VertexStream streams[kPreparedMeshMaxStreams];
    int streamCount = 0;
    VertexDeclaration* declaration = nullptr;
    DrawBuffersRange range;
};
