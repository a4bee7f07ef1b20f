// Binding a pass through the client: the parameter buffers are written on the client's thread,
// where the property sheets live, and travel behind the programs.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/ShaderPropertySheetStream.h"
#include "Runtime/GfxDevice/Internal/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/ShaderPassData.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

bool* GfxDeviceClient::CurrentStageHasProgram()
{
    return m_RecordingDepth != 0 ? m_Recording->stageHasProgram : m_StageHasProgram;
}

bool GfxDeviceClient::IsShaderActive(ShaderType stage)
{
    if (stage < 0 || stage >= kShaderStageCount)
        return false;
    return CurrentStageHasProgram()[stage];
}

void GfxDeviceClient::SetShadersMainThread(const ShaderPassData* pass, const ShaderPropertySheet* sheet,
                                           const GpuProgramParameters* parameters)
{
    const GfxShaderStageSet stages = GetPassStages(pass);
    GetStagesWithProgram(stages, CurrentStageHasProgram());
    if (m_RecordingDepth != 0)
        m_Recording->shadersSet = true;

    // A device that cannot bind on its render thread gets the call itself, under ownership.
    if (!m_Serialize || !m_RealDevice->IsThreadable())
    {
        const bool acquired = BeginDirectCall();
        SetShadersOnDevice(*m_RealDevice, pass, sheet, parameters);
        EndDirectCall(acquired);
        return;
    }

    ThreadedStreamBuffer& stream = *m_CurrentStream;
    GfxStream::WriteCommand(stream, kGfxCmdSetShadersMainThread);
    GfxStream::Write(stream, stages, 8);
    const ShaderPropertySource source{sheet, pass != nullptr ? pass->globalProperties : nullptr};
    GpuParamPatchCollector* patches = m_RecordingDepth != 0 ? &m_Recording->patches : nullptr;
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (stages.programs[stage] == nullptr)
            continue;
        m_ParameterScratch.resize_uninitialized(0);
        bool unresolved = false;
        // A recording's values land right behind the size item: the growable stream never wraps.
        if (patches != nullptr)
            patches->baseOffset = stream.GetRecordedSize() + 4;
        if (stages.parameters[stage] != nullptr)
            WriteAllParameters(*stages.parameters[stage], source, m_ParameterScratch, patches, &unresolved);
        if (unresolved && m_RecordingDepth != 0)
            MarkRecordingNotCacheable("a texture no property sheet holds");
        const UInt32 size = static_cast<UInt32>(m_ParameterScratch.size());
        GfxStream::Write<UInt32>(stream, size);
        ENGINE_ASSERT(patches == nullptr || stream.GetRecordedSize() == patches->baseOffset);
        GfxStream::WriteBulkData(stream, m_ParameterScratch.data(), size, false);
    }
    stream.WriteSubmitData();
}

void GfxDeviceClient::SetShaderProperties(const ShaderPropertySheet* sheet)
{
    if (!m_Serialize)
        return m_RealDevice->SetShaderProperties(sheet);
    if (sheet == nullptr || sheet->IsEmpty())
        return;
    const UInt32 size = GetShaderPropertySheetStreamSize(*sheet);
    m_ParameterScratch.resize_uninitialized(size);
    WriteShaderPropertySheetStream(*sheet, m_ParameterScratch.data());
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    GfxStream::WriteCommand(stream, kGfxCmdSetShaderProperties);
    GfxStream::Write<UInt64>(stream, size, 8);
    GfxStream::WriteBulkData(stream, m_ParameterScratch.data(), size, false);
}
