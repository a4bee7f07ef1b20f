// What a pass binds: one GPU program per shader stage with the parameter set that program reads,
// and the global property sheet its values fall back on. Binding goes through the device's shader
// operation; a device that runs on a render thread instead takes the programs with their parameter
// buffers already written, because the property sheets live on the main thread.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class GfxDevice;
class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;

inline constexpr int kShaderStageCount = 6;

// The programs and their parameter sets of the six stages, indexed by ShaderType (null where a
// stage has no program);
// it travels through the command stream as is (96 bytes).
struct GfxShaderStageSet
{
    GpuProgram* programs[kShaderStageCount] = {};
    const GpuProgramParameters* parameters[kShaderStageCount] = {};
};
static_assert(sizeof(GfxShaderStageSet) == 96 || sizeof(void*) != 8);

struct ShaderPassData
{
    GfxShaderStageSet stages;
    const ShaderPropertySheet* globalProperties = nullptr;
};

// A program of this type code is one linked program for both the vertex and the fragment stage.
inline constexpr SInt32 kGpuProgramTypeCombined = 6;

// The pass's stages with a missing pass or program giving null program and parameters.
GfxShaderStageSet GetPassStages(const ShaderPassData* pass);
// Which of the six stages the set binds a program for (indexed by ShaderType) into hasProgram.
void GetStagesWithProgram(const GfxShaderStageSet& stages, bool* hasProgram);

// Binds a pass on the device that executes it: a threadable device gets every stage's parameter
// buffer written from the pass's own sheet and the global sheet; any other device gets the call
// as it was made. Either way the device's built-in values count as applied afterwards.
void SetShadersOnDevice(GfxDevice& device, const ShaderPassData* pass, const ShaderPropertySheet* sheet,
                        const GpuProgramParameters* parameters);
