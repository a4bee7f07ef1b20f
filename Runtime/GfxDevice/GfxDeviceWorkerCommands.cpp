// The render thread's side of the procedural draws, the end-of-frame callbacks and the stereo
// commands: the mirror of GfxDeviceClientDraws.cpp, GfxDeviceClientFrames.cpp and
// GfxDeviceClientStereo.cpp.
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

void GfxDeviceWorker::RunEndOfFrameCallbacks(ThreadedStreamBuffer& stream)
{
    const UInt64 count = Read<UInt64>(stream, 8);
    const UInt32 bytes = UInt32(count * sizeof(GfxEndOfFrameCallback));
    const void* list = ReadBytes(stream, bytes, 8);
    // Copied out first: a callback may write device work that needs the ring space back.
    dynamic_array<GfxEndOfFrameCallback> callbacks(kMemGfxThread);
    callbacks.resize_uninitialized(size_t(count));
    if (list != nullptr && bytes != 0)
        std::memcpy(callbacks.data(), list, bytes);
    stream.ReadReleaseData();
    for (GfxEndOfFrameCallback callback : callbacks)
        if (callback != nullptr)
            callback(*m_RealDevice, 1);
}

void GfxDeviceWorker::RunStereoCommand(UInt32 command, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_RealDevice;
    switch (command)
    {
    case kGfxCmdSetStereoConstantBufferBinding:
    {
        const GfxStereoBindingPayload p = Read<GfxStereoBindingPayload>(stream, 8);
        device.SetStereoConstantBufferBinding(p.names[0], p.names[1], p.names[2], int(SInt64(p.size)));
        return;
    }
    case kGfxCmdSetStereoTarget:
        device.SetStereoTarget(SInt32(Read<UInt32>(stream)));
        return;
    case kGfxCmdSetSinglePassStereo:
        device.SetSinglePassStereo(SInt32(Read<UInt32>(stream)));
        return;
    default:
        return;
    }
}
