// The client's procedural draws: each is one command the render thread runs as soon as it is
// published, since draws are what the render thread is waiting for.
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

void GfxDeviceClient::DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (!m_Serialize)
        return m_RealDevice->DrawProcedural(topology, vertexCount, instanceCount);
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    GfxStream::WriteCommand(stream, kGfxCmdDrawProcedural);
    GfxStream::Write<UInt32>(stream, UInt32(topology));
    GfxStream::Write<UInt32>(stream, UInt32(vertexCount));
    GfxStream::Write<UInt32>(stream, UInt32(instanceCount));
    stream.WriteSubmitData();
}

void GfxDeviceClient::DrawProceduralIndirect(GfxPrimitiveType topology, UInt32 argsBufferID, UInt32 argsOffset)
{
    if (!m_Serialize)
        return m_RealDevice->DrawProceduralIndirect(topology, argsBufferID, argsOffset);
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    GfxStream::WriteCommand(stream, kGfxCmdDrawProceduralIndirect);
    GfxStream::Write<UInt32>(stream, UInt32(topology));
    GfxStream::Write<UInt32>(stream, argsBufferID);
    GfxStream::Write<UInt32>(stream, argsOffset);
    stream.WriteSubmitData();
}

void GfxDeviceClient::DrawProceduralIndexed(GfxPrimitiveType topology, GfxBuffer* indices, int indexCount,
                                            int instanceCount, UInt32 startIndex)
{
    if (!m_Serialize)
        return m_RealDevice->DrawProceduralIndexed(topology, indices, indexCount, instanceCount, startIndex);
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    GfxStream::WriteCommand(stream, kGfxCmdDrawProceduralIndexed);
    GfxStream::Write<UInt32>(stream, UInt32(topology));
    GfxStream::WritePointer(stream, indices);
    GfxStream::Write<UInt32>(stream, UInt32(indexCount));
    GfxStream::Write<UInt32>(stream, UInt32(instanceCount));
    GfxStream::Write<UInt32>(stream, startIndex);
    stream.WriteSubmitData();
}

void GfxDeviceClient::DrawProceduralIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indices, UInt32 argsBufferID,
                                                    UInt32 argsOffset)
{
    if (!m_Serialize)
        return m_RealDevice->DrawProceduralIndexedIndirect(topology, indices, argsBufferID, argsOffset);
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    GfxStream::WriteCommand(stream, kGfxCmdDrawProceduralIndexedIndirect);
    GfxStream::Write<UInt32>(stream, UInt32(topology));
    GfxStream::WritePointer(stream, indices);
    GfxStream::Write<UInt32>(stream, argsBufferID);
    GfxStream::Write<UInt32>(stream, argsOffset);
    stream.WriteSubmitData();
}
