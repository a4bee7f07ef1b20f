// The render-thread side of binding a pass: the parameter buffers the client wrote are gathered
// into one array the device reads while binding.
#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Internal/ShaderPropertySheetStream.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderPassData.h"

void GfxDeviceWorker::RunSetShaders(ThreadedStreamBuffer& stream)
{
    const GfxShaderStageSet stages = GfxStream::Read<GfxShaderStageSet>(stream, 8);
    UInt32 offsets[kShaderStageCount] = {};
    UInt32 sizes[kShaderStageCount] = {};
    m_ShaderValues.resize_uninitialized(0);
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (stages.programs[stage] == nullptr)
            continue;
        sizes[stage] = GfxStream::Read<UInt32>(stream);
        offsets[stage] = static_cast<UInt32>(m_ShaderValues.size());
        // Copied out: the next stage's block may hand this one's ring space back.
        const void* values = GfxStream::ReadBulkData(stream, sizes[stage], false, m_Scratch);
        if (sizes[stage] != 0 && values != nullptr)
        {
            m_ShaderValues.resize_uninitialized(offsets[stage] + sizes[stage]);
            std::memcpy(m_ShaderValues.data() + offsets[stage], values, sizes[stage]);
        }
        GfxStream::ReleaseBulkData(stream, m_Scratch);
    }
    const UInt8* pointers[kShaderStageCount] = {};
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        if (stages.programs[stage] != nullptr)
            pointers[stage] = m_ShaderValues.data() + offsets[stage];
    GfxDevice& device = *m_RealDevice;
    if (device.IsThreadable())
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(stages, pointers, sizes);
    else
        LOG_ERROR("GfxDevice: shader programs streamed to a device that cannot take them on its thread");
    device.ClearBuiltinValuesChanged();
}

void GfxDeviceWorker::RunSetShaderProperties(ThreadedStreamBuffer& stream)
{
    const UInt64 size = GfxStream::Read<UInt64>(stream, 8);
    const void* bytes = GfxStream::ReadBulkData(stream, UInt32(size), false, m_Scratch);
    // A sheet of the render thread's own, gone once the device has taken its values.
    ShaderPropertySheet sheet(kMemTempAlloc);
    if (ReadShaderPropertySheetStream(sheet, static_cast<const UInt8*>(bytes), size_t(size)))
        m_RealDevice->SetShaderProperties(&sheet);
    GfxStream::ReleaseBulkData(stream, m_Scratch);
}
