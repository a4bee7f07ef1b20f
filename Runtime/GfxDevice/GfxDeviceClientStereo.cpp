// The client's single-pass stereo commands. The client keeps its own stereo state current, so
// stereo matrices and modes are answered without the render thread.
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

void GfxDeviceClient::SetStereoConstantBufferBinding(UInt32 a, UInt32 b, UInt32 c, int set)
{
    if (!m_Serialize)
        return m_RealDevice->SetStereoConstantBufferBinding(a, b, c, set);
    const GfxStereoBindingPayload payload = {{a, b, c}, 0, UInt64(SInt64(set))};
    GfxStream::WriteCommand(*m_CurrentStream, kGfxCmdSetStereoConstantBufferBinding);
    GfxStream::Write(*m_CurrentStream, payload, 8);
}

void GfxDeviceClient::SetStereoTarget(int eye)
{
    if (!m_Serialize)
        return m_RealDevice->SetStereoTarget(eye);
    GfxStream::WriteCommand(*m_CurrentStream, kGfxCmdSetStereoTarget);
    GfxStream::Write<UInt32>(*m_CurrentStream, UInt32(eye));
}

void GfxDeviceClient::SetSinglePassStereo(int mode)
{
    if (GetStateValues().stereoMode == mode)
        return;
    GfxDevice::SetSinglePassStereo(mode);
    if (!m_Serialize)
        return m_RealDevice->SetSinglePassStereo(mode);
    GfxStream::WriteCommand(*m_CurrentStream, kGfxCmdSetSinglePassStereo);
    GfxStream::Write<UInt32>(*m_CurrentStream, UInt32(mode));
}
