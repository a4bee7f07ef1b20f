// The base device's stereo operations: thin wrappers over its single-pass stereo state.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SinglePassStereo.h"

void GfxDevice::UpdateStereoViewProjection(int eye)
{
    m_Stereo->UpdateStereoViewProjection(eye, false);
}

void GfxDevice::SetStereoMatrix(int eye, int matrixType, const Matrix4x4f& matrix)
{
    m_Stereo->SetStereoMatrix(eye, matrixType, matrix);
}

void GfxDevice::GetStereoMatrix(int eye, int matrixType, Matrix4x4f& out)
{
    m_Stereo->GetStereoMatrix(eye, matrixType, out);
}

void GfxDevice::SetStereoViewport(int eye, const RectInt& rect)
{
    m_Stereo->SetStereoViewport(eye, rect, false);
}

void GfxDevice::SetStereoScissorRects(const RectInt* rects)
{
    m_Stereo->SetStereoScissorRects(rects);
}

void GfxDevice::SaveStereoState()
{
    m_Stereo->SaveStereoState();
}

void GfxDevice::RestoreStereoState()
{
    m_Stereo->RestoreStereoState();
}
