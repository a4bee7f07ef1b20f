// The client's end-of-frame work: the end-of-frame callbacks registered with the client, and the
// recovery of a lost device.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

void GfxDeviceClient::RunEndOfFrameCallbacks()
{
    const dynamic_array<GfxEndOfFrameCallback>& callbacks = GetEndOfFrameCallbacks();
    if (!m_Serialize)
    {
        // Callbacks are registered with the device the main thread talks to, the client; the real
        // device only knows its own. Both lists run, each callback in both phases, as threaded.
        // A callback may register another: that one waits for the next frame.
        m_RealDevice->RunEndOfFrameCallbacks();
        const size_t count = callbacks.size();
        for (size_t i = 0; i < count; ++i)
            callbacks[i](*this, 0);
        for (size_t i = 0; i < count; ++i)
            callbacks[i](*m_RealDevice, 1);
        return;
    }
    if (callbacks.empty())
        return;
    const UInt64 count = callbacks.size();
    const size_t bytes = size_t(count) * sizeof(GfxEndOfFrameCallback);
    if (bytes > GfxStream::InlineLimit(*m_CurrentStream))
    {
        LOG_ERROR("GfxDevice: %llu end-of-frame callbacks do not fit the command stream; none ran",
                  static_cast<unsigned long long>(count));
        return;
    }
    for (size_t i = 0; i < count; ++i)
        callbacks[i](*this, 0);
    // The phase-0 calls may have registered further callbacks: only the ones counted travel.
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    GfxStream::WriteCommand(stream, kGfxCmdRunEndOfFrameCallbacks);
    GfxStream::Write<UInt64>(stream, count, 8);
    GfxStream::WriteBytes(stream, callbacks.data(), UInt32(bytes), 8);
    stream.WriteSubmitData();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // The frame's end work, as at the end of every frame, before the device is reset.
    CompleteAllGeometryJobs();
    RunEndOfFrameCallbacks();
    const bool frameOpen = GetStateValues().insideFrame;
    if (frameOpen)
        EndFrame();
    const bool acquired = BeginDirectCall();
    const bool recovered = m_RealDevice->HandleInvalidState();
    EndDirectCall(acquired);
    if (frameOpen && recovered)
        BeginFrame();
    return recovered;
}
