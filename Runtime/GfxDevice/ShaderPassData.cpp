#include "Runtime/GfxDevice/ShaderPassData.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

GfxShaderStageSet GetPassStages(const ShaderPassData* pass)
{
    GfxShaderStageSet stages;
    if (pass == nullptr)
        return stages;
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (pass->stages.programs[stage] == nullptr)
            continue;
        stages.programs[stage] = pass->stages.programs[stage];
        stages.parameters[stage] = pass->stages.parameters[stage];
    }
    return stages;
}

void GetStagesWithProgram(const GfxShaderStageSet& stages, bool* hasProgram)
{
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        hasProgram[stage] = false;
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (stages.programs[stage] == nullptr)
            continue;
        hasProgram[stage] = true;
        if (stages.programs[stage]->m_ProgramCode == kGpuProgramTypeCombined)
            hasProgram[kShaderVertex] = hasProgram[kShaderFragment] = true;
    }
}

void SetShadersOnDevice(GfxDevice& device, const ShaderPassData* pass, const ShaderPropertySheet* sheet,
                        const GpuProgramParameters* parameters)
{
    if (!device.IsThreadable())
    {
        device.SetShadersMainThread(pass, sheet, parameters);
        device.ClearBuiltinValuesChanged();
        return;
    }
    const GfxShaderStageSet stages = GetPassStages(pass);
    const ShaderPropertySource source{sheet, pass != nullptr ? pass->globalProperties : nullptr};
    dynamic_array<UInt8> values(kMemTempAlloc);
    size_t offsets[kShaderStageCount] = {};
    UInt32 sizes[kShaderStageCount] = {};
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        offsets[stage] = values.size();
        if (stages.parameters[stage] != nullptr)
            WriteAllParameters(*stages.parameters[stage], source, values);
        sizes[stage] = static_cast<UInt32>(values.size() - offsets[stage]);
    }
    // Pointers only once every stage is written: the array may move while it grows.
    const UInt8* pointers[kShaderStageCount] = {};
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        pointers[stage] = stages.programs[stage] != nullptr ? values.data() + offsets[stage] : nullptr;
    // Only threadable devices are marked threadable.
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(stages, pointers, sizes);
    device.ClearBuiltinValuesChanged();
}

void GfxThreadableDevice::SetShadersThreadable(const GfxShaderStageSet&, const UInt8* const*, const UInt32*) {}
