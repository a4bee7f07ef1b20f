// Immediate-mode drawing: primitives emitted one vertex at a time between a begin and an end,
// written straight into dynamic vertex buffer chunks of 768 vertices and drawn at the end. Long
// runs are flushed chunk by chunk; strips carry their last vertices into the next chunk so they
// continue without a gap.
#pragma once
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;

// The vertex every immediate call builds: position, normal, colour, four texture coordinates.
struct ImmediateModeVertex
{
    float position[3];
    float normal[3];
    float colour[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateModeVertex) == 88);

class ImmediateModeState
{
public:
    static constexpr UInt32 kChunkVertices = 768;

    explicit ImmediateModeState(GfxDevice& device);

    void Begin(GfxPrimitiveType primitive, UInt32 channelMask);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Colour(float r, float g, float b, float a);
    void TexCoordAll(float x, float y, float z);
    void TexCoord(int unit, float x, float y, float z);
    void End();
    void ResetAttributes();

    bool IsOpen() const { return m_Cursor != nullptr; }

private:
    void OpenChunk();
    void Emit(const ImmediateModeVertex& vertex);

    GfxDevice& m_Device;
    UInt32 m_ChannelMask = 0;
    UInt8* m_Cursor = nullptr;
    DynamicVBOChunkPointers m_Chunk;
    ImmediateModeVertex m_Current;
    ImmediateModeVertex m_Saved;
    GfxPrimitiveType m_Primitive = kPrimitiveTriangles;
    UInt32 m_Count = 0;
};

// Primitives a vertex count forms for a topology (strips share vertices, lists do not).
UInt32 ImmediatePrimitiveCount(GfxPrimitiveType primitive, UInt32 vertexCount);
