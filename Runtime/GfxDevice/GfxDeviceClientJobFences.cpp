// Waiting for a geometry job through the client. The jobs run for the real device, so the wait is
// a command for the thread that holds it; the caller's fence reads as none at once, as after a
// direct wait.
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

using namespace GfxStream;

void GfxDeviceClient::WaitOnGeometryJobFence(GeometryJobFence& fence)
{
    // Without a render thread the wait is made now, also while recording; while this thread holds
    // the device, so is it (the render thread would only run the command after the hand-back).
    if (!m_Threaded || !m_Serialize)
        return m_RealDevice->WaitOnGeometryJobFence(fence);
    const UInt32 value = UInt32(fence);
    if ((value & 0x7FFFFFFFu) == 0x7FFFFFFFu)
        return; // no fence
    WriteCommand(*m_CurrentStream, kGfxCmdWaitOnGeometryJobFence);
    Write<UInt32>(*m_CurrentStream, value);
    fence = GeometryJobFence(value | 0x7FFFFFFFu);
}
