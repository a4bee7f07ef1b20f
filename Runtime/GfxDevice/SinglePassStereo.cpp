#include "Runtime/GfxDevice/SinglePassStereo.h"

#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"

namespace
{
DefaultGfxDeviceImpl s_DefaultStereoImpl;

// Devices that report this renderer keep their eye index in a buffer of their own.
const SInt32 kRendererOwnEyeIndex = 21;

// A constant-buffer ID: the name's property ID with the buffer size in the upper 32 bits.
UInt64 StereoBufferID(const char* name, UInt32 size)
{
    return UInt64(UInt32(FastPropertyName(name).index)) | UInt64(size) << 32;
}
UInt32 StereoNameID(const char* name)
{
    return UInt32(FastPropertyName(name).index);
}

void StereoSetVector(UInt8* set, UInt32 offset, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    std::memcpy(set + offset, v, sizeof(v));
}
} // namespace

void SinglePassStereoSupport::Init()
{
    std::memset(m_Sets, 0, sizeof(m_Sets));
    for (int eye = 0; eye < 2; ++eye)
        m_Viewports[eye] = m_Scissors[eye] = RectInt{0, 0, 0, 0};
    m_Impl = &s_DefaultStereoImpl;
    m_Device = nullptr;
    m_ActiveEye = kStereoEyeMono;
    m_Enabled = m_Saved = false;
    m_SingleEyeInstancing = true;
}

int SinglePassStereoSupport::Mode() const
{
    return m_Device != nullptr ? m_Device->GetStateValues().stereoMode : 0;
}

int SinglePassStereoSupport::Mask() const
{
    return m_Device != nullptr ? m_Device->GetStateValues().stereoEyeMask : 3;
}

Matrix4x4f SinglePassStereoSupport::ReadSetMatrix(int set, UInt32 offset) const
{
    Matrix4x4f m;
    std::memcpy(m.m_Data, m_Sets[set] + offset, sizeof(m.m_Data));
    return m;
}

void SinglePassStereoSupport::WriteSetMatrix(int set, UInt32 offset, const Matrix4x4f& matrix)
{
    std::memcpy(m_Sets[set] + offset, matrix.m_Data, sizeof(matrix.m_Data));
}

void SinglePassStereoSupport::UploadSetMatrix(int set, UInt32 offset, const Matrix4x4f& matrix)
{
    WriteSetMatrix(set, offset, matrix);
    m_Impl->UpdateStereoMatrix(set, offset, matrix);
}

void SinglePassStereoSupport::Attach(ISinglePassStereoImpl* impl, GfxDevice& device)
{
    if (impl != nullptr)
        m_Impl = impl;
    m_Device = &device;
    static const UInt64 kGlobals = StereoBufferID("KovraStereoGlobals", kSetSize);
    static const UInt64 kGlobalsLeftRight = StereoBufferID("KovraStereoGlobals_LeftRight", kSetSize);
    static const UInt64 kEyeIndex = StereoBufferID("KovraStereoEyeIndex", 16);
    static const UInt64 kEyeIndexLeft = StereoBufferID("KovraEyeIndex_Left", 16);
    static const UInt64 kEyeIndexRight = StereoBufferID("KovraEyeIndex_Right", 16);
    static const UInt64 kEyeIndices = StereoBufferID("KovraStereoEyeIndices", 32);
    static const UInt64 kEyeIndicesLeftRight = StereoBufferID("KovraStereoEyeIndices_LeftRight", 32);
    static const UInt64 kDrawCallInfo [[maybe_unused]] = StereoBufferID("KovraDrawCallInfo", 0);

    // Mono: the whole target for both eyes; stereo: the left and the right half.
    for (int eye = 0; eye < 2; ++eye)
        StereoSetVector(m_Sets[kSetMono], kOffsetScaleOffset + 16 * eye, 1.0f, 1.0f, 0.0f, 0.0f);
    StereoSetVector(m_Sets[kSetStereo], kOffsetScaleOffset, 0.5f, 1.0f, 0.0f, 0.0f);
    StereoSetVector(m_Sets[kSetStereo], kOffsetScaleOffset + 16, 0.5f, 1.0f, 0.5f, 0.0f);
    m_Impl->CreateStereoConstantBuffer(kSetMono, kGlobals, m_Sets[kSetMono]);
    m_Impl->CreateStereoConstantBuffer(kSetStereo, kGlobalsLeftRight, m_Sets[kSetStereo]);
    device.SetStereoConstantBufferBinding(UInt32(kGlobalsLeftRight), UInt32(kGlobalsLeftRight), UInt32(kGlobals),
                                          int(kSetSize));

    if (m_Impl->instancedEyeIndices != 0)
    {
        UInt8 block[32] = {};
        device.UpdateConstantBuffer(kEyeIndices, block, sizeof(block));
        StereoSetVector(block, 0, 0.0f, 0.0f, 0.0f, 0.0f);
        device.UpdateConstantBuffer(kEyeIndicesLeftRight, block, sizeof(block));
        StereoSetVector(block, 16, 1.0f, 1.0f, 1.0f, 1.0f);
        device.UpdateConstantBuffer(kEyeIndicesLeftRight, block, sizeof(block));
        device.SetStereoConstantBufferBinding(UInt32(kEyeIndicesLeftRight), UInt32(kEyeIndicesLeftRight),
                                              UInt32(kEyeIndices), 32);
    }
    else
    {
        if (device.GetRenderer() != kRendererOwnEyeIndex)
        {
            const UInt32 zero[4] = {0, 0, 0, 0};
            const UInt32 right[4] = {1, 0, 0, 0};
            device.UpdateConstantBuffer(kEyeIndex, zero, sizeof(zero));
            device.UpdateConstantBuffer(kEyeIndexLeft, zero, sizeof(zero));
            device.UpdateConstantBuffer(kEyeIndexRight, right, sizeof(right));
        }
        device.SetStereoConstantBufferBinding(StereoNameID("KovraEyeIndex_Left"), StereoNameID("KovraEyeIndex_Right"),
                                              StereoNameID("KovraStereoEyeIndex"), 16);
    }
    device.SetSinglePassStereo(0);
    m_ActiveEye = kStereoEyeMono;
    device.SetStereoActiveEyeMask(3);
    m_Saved = false;
}

void SinglePassStereoSupport::SetMode(int mode)
{
    if (mode == 0)
    {
        if (Mode() == 1 && m_Device != nullptr)
            m_Impl->SetViewport(m_Device->GetStereoEyeViewport());
        m_ActiveEye = kStereoEyeMono;
    }
    else if (mode == 1)
    {
        m_Impl->SetViewport(m_Viewports[0]);
        m_ActiveEye = kStereoEyeLeft;
    }
    else
    {
        m_ActiveEye = kStereoEyeLeft;
    }
}

void SinglePassStereoSupport::SetStereoViewport(int eye, const RectInt& rect, bool storeOnly)
{
    m_Viewports[EyeSlot(eye)] = rect;
    if (!storeOnly && Mode() == 1 && eye == m_ActiveEye)
        m_Impl->SetViewport(m_Viewports[EyeSlot(eye)]);
}

void SinglePassStereoSupport::SetStereoScissorRects(const RectInt* rects)
{
    if (rects == nullptr)
        return;
    m_Impl->EnableScissor();
    m_Scissors[0] = rects[0];
    m_Scissors[1] = rects[1];
    // With no single eye active the left eye's rectangle stands for both.
    m_Impl->SetScissorRect(m_Scissors[EyeSlot(m_ActiveEye)]);
}

void SinglePassStereoSupport::SetStereoMatrix(int eye, int type, const Matrix4x4f& matrix)
{
    const int e = EyeSlot(eye);
    switch (type)
    {
    case kStereoMatrixProjection:
    {
        m_Matrices[kUnconvertedProjection][e] = matrix;
        m_Matrices[kDeviceProjection][e] = matrix;
        // The real device decides the clip-space convention, as for the mono projection.
        GfxDevice* real = IsRealGfxDevice() ? &GetRealGfxDevice() : m_Device;
        if (real != nullptr)
            real->AdjustProjectionMatrixForDevice(m_Matrices[kDeviceProjection][e],
                                                  GetGraphicsCaps().keepsClipDepthRange,
                                                  m_Device != nullptr && m_Device->GetStateValues().flipProjectionY);
        break;
    }
    case kStereoMatrixView:
        m_Matrices[kView][e] = matrix;
        UpdateStereoViewProjection(eye, false);
        // A mono view while stereo is on is the view of both eyes.
        if (eye == kStereoEyeMono && m_Enabled)
        {
            m_Matrices[kView][0] = matrix;
            UpdateStereoViewProjection(kStereoEyeLeft, false);
            m_Matrices[kView][1] = matrix;
            UpdateStereoViewProjection(kStereoEyeRight, false);
        }
        break;
    case kStereoMatrixWorldToCamera:
        m_Matrices[kWorldToCamera][e] = matrix;
        break;
    case kStereoMatrixCameraToWorld:
        m_Matrices[kCameraToWorld][e] = matrix;
        break;
    case kStereoMatrixCameraProjection:
        m_Matrices[kCameraProjection][e] = matrix;
        break;
    case kStereoMatrixCameraInverseProjection:
        m_Matrices[kCameraInverseProjection][e] = matrix;
        break;
    default:
        LOG_ERROR("Trying to set an unsupported stereo matrix.");
        break;
    }

    const int set = SetOfEye(eye);
    const UInt32 eyeOffset = 64u * UInt32(e);
    switch (type)
    {
    case kStereoMatrixProjection:
    {
        Matrix4x4f projection = matrix;
        if (m_Device != nullptr)
            m_Device->AdjustProjectionMatrixForDevice(projection, GetGraphicsCaps().keepsClipDepthRange,
                                                      m_Device->GetStateValues().flipProjectionY);
        UploadSetMatrix(set, kOffsetProjection + eyeOffset, projection);
        break;
    }
    case kStereoMatrixView:
    {
        Matrix4x4f inverse;
        if (!Matrix4x4f::InvertGeneral(matrix, &inverse))
            inverse.SetIdentity(); // a singular view has no inverse to offer
        UploadSetMatrix(set, kOffsetView + eyeOffset, matrix);
        UploadSetMatrix(set, kOffsetInverseView + eyeOffset, inverse);
        UploadSetMatrix(set, kOffsetViewProjection + eyeOffset, ReadSetMatrix(set, kOffsetViewProjection + eyeOffset));
        UpdateStereoViewProjection(eye, false);
        break;
    }
    case kStereoMatrixWorldToCamera:
        UploadSetMatrix(set, kOffsetWorldToCamera + eyeOffset, matrix);
        break;
    case kStereoMatrixCameraProjection:
        UploadSetMatrix(set, kOffsetCameraProjection + eyeOffset, matrix);
        break;
    case kStereoMatrixCameraInverseProjection:
        UploadSetMatrix(set, kOffsetCameraInverseProjection + eyeOffset, matrix);
        break;
    case kStereoMatrixCameraToWorld:
    {
        UploadSetMatrix(set, kOffsetCameraToWorld + eyeOffset, matrix);
        const UInt32 offset = kOffsetCameraPosition + 16u * UInt32(e);
        StereoSetVector(m_Sets[set], offset, matrix.m_Data[12], matrix.m_Data[13], matrix.m_Data[14], 1.0f);
        m_Impl->UpdateStereoVector(set, offset, reinterpret_cast<const float*>(m_Sets[set] + offset));
        break;
    }
    default:
        LOG_ERROR("Invalid param to SetStereoMatrix()");
        break;
    }
}

void SinglePassStereoSupport::GetStereoMatrix(int eye, int type, Matrix4x4f& out) const
{
    const int e = EyeSlot(eye);
    switch (type)
    {
    case kStereoMatrixProjection: out = m_Matrices[kUnconvertedProjection][e]; return;
    case kStereoMatrixView: out = m_Matrices[kView][e]; return;
    case kStereoMatrixViewProjection: out = m_Matrices[kViewProjection][e]; return;
    case kStereoMatrixWorldToCamera: out = m_Matrices[kWorldToCamera][e]; return;
    case kStereoMatrixCameraToWorld: out = m_Matrices[kCameraToWorld][e]; return;
    case kStereoMatrixCameraProjection: out = m_Matrices[kCameraProjection][e]; return;
    case kStereoMatrixCameraInverseProjection: out = m_Matrices[kCameraInverseProjection][e]; return;
    default: LOG_ERROR("Trying to get an unsupported stereo matrix."); return;
    }
}

void SinglePassStereoSupport::UpdateStereoViewProjection(int eye, bool skipUpload)
{
    const int e = EyeSlot(eye);
    m_Matrices[kViewProjection][e] = m_Matrices[kDeviceProjection][e] * m_Matrices[kView][e];
    if (skipUpload)
        return;
    const int set = SetOfEye(eye);
    const UInt32 eyeOffset = 64u * UInt32(e);
    UploadSetMatrix(set, kOffsetViewProjection + eyeOffset,
                    ReadSetMatrix(set, kOffsetProjection + eyeOffset) * ReadSetMatrix(set, kOffsetView + eyeOffset));
}

void SinglePassStereoSupport::SaveStereoState()
{
    std::memcpy(m_Sets[kSetSaved], m_Sets[kSetStereo], kSetSize);
    m_Saved = true;
}

void SinglePassStereoSupport::RestoreStereoState()
{
    std::memcpy(m_Sets[kSetStereo], m_Sets[kSetSaved], kSetSize);
    m_Impl->UploadStereoConstants(kSetStereo, m_Sets[kSetSaved]);
    m_Saved = false;
}

void SinglePassStereoSupport::UploadMonoProjection()
{
    if (m_Device != nullptr)
        UploadSetMatrix(kSetMono, kOffsetProjection, m_Device->GetBuiltinMatrices().deviceProjectionMatrix);
}

void SinglePassStereoSupport::UploadMonoView()
{
    if (m_Device == nullptr)
        return;
    const GfxBuiltinMatrices& builtins = m_Device->GetBuiltinMatrices();
    UploadSetMatrix(kSetMono, kOffsetView, builtins.viewMatrix);
    UploadSetMatrix(kSetMono, kOffsetInverseView, builtins.inverseViewMatrix);
    UploadSetMatrix(kSetMono, kOffsetViewProjection, builtins.viewProjectionMatrix);
}

void SinglePassStereoSupport::UploadMonoViewProjection()
{
    if (m_Device != nullptr)
        UploadSetMatrix(kSetMono, kOffsetViewProjection, m_Device->GetBuiltinMatrices().viewProjectionMatrix);
}

void SinglePassStereoSupport::UploadMonoProjectionAndViewProjection()
{
    UploadMonoProjection();
    UploadMonoViewProjection();
}

// One eye of an instanced pass: the eye not drawn gets zero matrices (its triangles collapse), and
// gets its own back afterwards. The CPU copy keeps the real matrices throughout.
void SinglePassStereoSupport::CollapseOrRestoreEye(bool collapse)
{
    const int mask = Mask();
    const int mode = Mode();
    if (mask == 3 || (mode != 2 && mode != 3))
        return;
    m_SingleEyeInstancing = collapse ? mask != 1 : true;
    const UInt32 i = UInt32(mask & 1);
    const UInt32 projection = kOffsetProjection + 64u * i;
    const UInt32 viewProjection = i == 1 ? kOffsetViewProjection + 64 : kOffsetViewProjection;
    Matrix4x4f zero;
    std::memset(zero.m_Data, 0, sizeof(zero.m_Data));
    m_Impl->UpdateStereoMatrix(kSetStereo, projection, collapse ? zero : ReadSetMatrix(kSetStereo, projection));
    m_Impl->UpdateStereoMatrix(kSetStereo, viewProjection,
                               collapse ? zero : ReadSetMatrix(kSetStereo, viewProjection));
    if (mask == 2)
    {
        const int eye = collapse ? 1 : 0;
        m_Impl->SetViewport(m_Viewports[eye]);
        if (m_Device != nullptr && m_Device->IsScissorEnabled())
            m_Impl->SetScissorRect(m_Scissors[eye]);
    }
}

void SinglePassStereoSupport::BeginStereoFrame()
{
    CollapseOrRestoreEye(true);
    if (Mode() == 1 && m_Device != nullptr && m_Device->GetRenderer() == kRendererOwnEyeIndex &&
        m_ActiveEye != kStereoEyeMono)
        m_Impl->SetViewport(m_Viewports[m_ActiveEye]);
    m_Impl->SetActiveEye(m_ActiveEye, false);
}

void SinglePassStereoSupport::RestoreSingleEyeConstants()
{
    CollapseOrRestoreEye(false);
}

void SinglePassStereoSupport::NextEye()
{
    // The eyes alternate; from no single eye the next is the right one, as from the left.
    m_ActiveEye = m_ActiveEye == kStereoEyeRight ? kStereoEyeLeft : kStereoEyeRight;
    m_Impl->SetViewport(m_Viewports[m_ActiveEye]);
    if (m_Device != nullptr && m_Device->IsScissorEnabled())
        m_Impl->SetScissorRect(m_Scissors[m_ActiveEye]);
    m_Impl->SetActiveEye(m_ActiveEye, true);
}

void SinglePassStereoSupport::DrawSinglePassStereo(const StereoDrawArguments& arguments)
{
    const int mode = Mode();
    if (mode > 3)
        return;
    if (mode == 2)
        return m_Impl->DrawStereo(arguments, m_SingleEyeInstancing);
    if (mode == 1)
    {
        const int mask = Mask();
        if (!(mask == 3 && QueryRenderingHooks(8, 1)))
        {
            // Eye bits: 1 the left eye, 2 the right eye.
            const int activeBit = m_ActiveEye == kStereoEyeRight ? 2 : 1;
            if ((mask & activeBit) != 0)
                m_Impl->DrawStereo(arguments, false);
            if ((mask & (3 ^ activeBit)) == 0)
                return;
            NextEye();
        }
    }
    m_Impl->DrawStereo(arguments, false);
}
