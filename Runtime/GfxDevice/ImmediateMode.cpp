#include "Runtime/GfxDevice/ImmediateMode.h"

#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

namespace
{
// The channels of the immediate vertex: {stream, offset, format (32-bit float), dimension}.
VertexChannelsInfo ImmediateChannelsForMask(UInt32 channelMask)
{
    VertexChannelsInfo channels = {};
    const struct
    {
        int channel;
        UInt8 offset;
        UInt8 dimension;
    } kLayout[] = {{0, 0, 3}, {1, 12, 3}, {3, 24, 4}, {4, 40, 3}, {5, 52, 3}, {6, 64, 3}, {7, 76, 3}};
    for (const auto& entry : kLayout)
        if (channelMask & (1u << entry.channel))
            channels.channels[entry.channel] = {0, entry.offset, 0, entry.dimension};
    return channels;
}
} // namespace

UInt32 ImmediatePrimitiveCount(GfxPrimitiveType primitive, UInt32 vertexCount)
{
    switch (primitive)
    {
        case kPrimitiveTriangles: return vertexCount / 3;
        case kPrimitiveTriangleStrip: return vertexCount < 2 ? 0 : vertexCount - 2;
        case kPrimitiveQuads: return vertexCount / 4;
        case kPrimitiveLines: return vertexCount / 2;
        case kPrimitiveLineStrip: return vertexCount == 0 ? 0 : vertexCount - 1;
        case kPrimitivePoints: return vertexCount;
        default: return 0;
    }
}

ImmediateModeState::ImmediateModeState(GfxDevice& device) : m_Device(device)
{
    ResetAttributes();
    m_Saved = m_Current;
}

void ImmediateModeState::ResetAttributes()
{
    std::memset(&m_Current, 0, sizeof(m_Current));
    for (float& c : m_Current.colour)
        c = 1.0f;
}

void ImmediateModeState::OpenChunk()
{
    m_Count = 0;
    if (!m_Device.GetDynamicVBO().AcquireChunk(sizeof(ImmediateModeVertex), kChunkVertices, 0, m_Primitive, m_Chunk))
        m_Chunk = DynamicVBOChunkPointers();
    m_Cursor = static_cast<UInt8*>(m_Chunk.vertices);
}

void ImmediateModeState::Begin(GfxPrimitiveType primitive, UInt32 channelMask)
{
    if (m_Cursor != nullptr)
        return;
    m_Primitive = primitive;
    m_ChannelMask = channelMask;
    OpenChunk();
    ResetAttributes();
}

void ImmediateModeState::Emit(const ImmediateModeVertex& vertex)
{
    std::memcpy(m_Cursor, &vertex, sizeof(vertex));
    m_Cursor += sizeof(vertex);
    ++m_Count;
}

void ImmediateModeState::Vertex(float x, float y, float z)
{
    if (m_Cursor == nullptr)
        return;
    m_Current.position[0] = x;
    m_Current.position[1] = y;
    m_Current.position[2] = z;
    Emit(m_Current);
    if (m_Count == kChunkVertices - 1 && m_Primitive == kPrimitiveTriangleStrip)
        m_Saved = m_Current;
    if (m_Count < kChunkVertices)
        return;
    // The chunk is full: draw it and go on in a new one. 768 is a multiple of 2, 3 and 4, so
    // lists never split a primitive; strips repeat the vertices the next primitive shares.
    const GfxPrimitiveType primitive = m_Primitive;
    const UInt32 channelMask = m_ChannelMask;
    End();
    m_Primitive = primitive;
    m_ChannelMask = channelMask;
    OpenChunk();
    if (m_Cursor == nullptr)
        return;
    if (primitive == kPrimitiveTriangleStrip)
    {
        Emit(m_Saved);
        Emit(m_Current);
    }
    else if (primitive == kPrimitiveLineStrip)
    {
        // Without the last point again, the segment across the chunk boundary would be lost.
        Emit(m_Current);
    }
}

void ImmediateModeState::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void ImmediateModeState::Colour(float r, float g, float b, float a)
{
    m_Current.colour[0] = r;
    m_Current.colour[1] = g;
    m_Current.colour[2] = b;
    m_Current.colour[3] = a;
}

void ImmediateModeState::TexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < 4; ++unit)
        TexCoord(unit, x, y, z);
}

void ImmediateModeState::TexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit > 3)
        return;
    m_Current.texCoords[unit][0] = x;
    m_Current.texCoords[unit][1] = y;
    m_Current.texCoords[unit][2] = z;
}

void ImmediateModeState::End()
{
    if (m_Cursor == nullptr)
        return;
    const UInt32 primitives = ImmediatePrimitiveCount(m_Primitive, m_Count);
    bool failed = false;
    if (!m_Device.IsShaderActive(kShaderVertex))
    {
        LOG_ERROR("GL.End requires material.SetPass before!");
        failed = true;
    }
    VertexDeclaration* declaration = m_Device.GetVertexDeclaration(ImmediateChannelsForMask(m_ChannelMask));
    DynamicVBO& vbo = m_Device.GetDynamicVBO();
    vbo.CommitChunk(m_Count, 0);
    if (primitives > 0 && !failed)
        vbo.DrawCommittedChunk(declaration);
    m_Count = 0;
    m_Chunk = DynamicVBOChunkPointers();
    m_Cursor = nullptr;
}
