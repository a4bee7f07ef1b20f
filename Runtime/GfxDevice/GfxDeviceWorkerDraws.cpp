// The render thread's side of the procedural draw commands: the mirror of GfxDeviceClientDraws.cpp.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"

using namespace GfxStream;

void GfxDeviceWorker::RunProceduralDraw(UInt32 command, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_RealDevice;
    const GfxPrimitiveType topology = GfxPrimitiveType(SInt32(Read<UInt32>(stream)));
    switch (command)
    {
    case kGfxCmdDrawProcedural:
    {
        const SInt32 vertexCount = SInt32(Read<UInt32>(stream));
        device.DrawProcedural(topology, vertexCount, SInt32(Read<UInt32>(stream)));
        return;
    }
    case kGfxCmdDrawProceduralIndirect:
    {
        const UInt32 argsBufferID = Read<UInt32>(stream);
        device.DrawProceduralIndirect(topology, argsBufferID, Read<UInt32>(stream));
        return;
    }
    case kGfxCmdDrawProceduralIndexed:
    {
        GfxBuffer* indices = ReadPointer<GfxBuffer>(stream);
        const SInt32 indexCount = SInt32(Read<UInt32>(stream));
        const SInt32 instanceCount = SInt32(Read<UInt32>(stream));
        device.DrawProceduralIndexed(topology, indices, indexCount, instanceCount, Read<UInt32>(stream));
        return;
    }
    case kGfxCmdDrawProceduralIndexedIndirect:
    {
        GfxBuffer* indices = ReadPointer<GfxBuffer>(stream);
        const UInt32 argsBufferID = Read<UInt32>(stream);
        device.DrawProceduralIndexedIndirect(topology, indices, argsBufferID, Read<UInt32>(stream));
        return;
    }
    default:
        return;
    }
}
