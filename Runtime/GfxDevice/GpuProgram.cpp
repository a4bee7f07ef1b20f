#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
GpuProgramConstructor* s_glesConstructor = nullptr;
GpuProgramConstructor* s_metalConstructor = nullptr;

constexpr SInt32 kRendererNone = 4;
constexpr SInt32 kRendererMetal = 16;

SInt32 CurrentRenderer()
{
    return IsGfxDevice() ? GetGfxDevice().GetRenderer() : kRendererNone;
}

bool IsGlesProgramType(int type) { return type >= 2 && type <= 8; }
bool IsMetalProgramType(int type) { return type == 23 || type == 24; }
bool IsOtherBackEndProgramType(int type) { return type >= 15 && type <= 22; }
bool IsGlesRenderer(SInt32 renderer) { return renderer == 8 || renderer == 11 || renderer == 17; }

bool CapsListProgramType(int type)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int count = caps.supportedProgramTypeCount < 10 ? caps.supportedProgramTypeCount : 10;
    for (int i = 0; i < count; ++i)
        if (caps.supportedProgramTypes[i] == type)
            return true;
    return false;
}

void CopyVertexInputs(GpuProgram& program, const GpuProgramCreateOutput& output)
{
    program.m_VertexInputMask = output.vertexInputMask;
    for (int i = 0; i < kGpuProgramVertexChannelCount; ++i)
        program.m_VertexInputBindings[i] = output.vertexInputBindings[i];
}
} // namespace

GpuProgramCreateOutput::GpuProgramCreateOutput() = default;

GpuProgramCreateOutput::~GpuProgramCreateOutput()
{
    delete parameters;
}

GpuProgramParameters& GpuProgramCreateOutput::GetOrCreateParameters()
{
    if (parameters == nullptr)
        parameters = new GpuProgramParameters();
    return *parameters;
}

void SetGlesGpuProgramConstructor(GpuProgramConstructor* constructor)
{
    s_glesConstructor = constructor;
}

void SetMetalGpuProgramConstructor(GpuProgramConstructor* constructor)
{
    s_metalConstructor = constructor;
}

GpuProgram* CreateGpuProgram(int programType, const char* source, size_t length, GpuProgramCreateOutput& output)
{
    const SInt32 renderer = CurrentRenderer();
    if (source == nullptr)
        length = 0;
    if (IsGlesProgramType(programType))
    {
        if (!IsGlesRenderer(renderer) || !CapsListProgramType(programType) || s_glesConstructor == nullptr)
            return nullptr;
        return s_glesConstructor(programType, source, length, output);
    }
    if (IsOtherBackEndProgramType(programType))
        return nullptr;
    if (IsMetalProgramType(programType))
    {
        if (renderer != kRendererMetal)
            return nullptr;
        GpuProgram* program = nullptr;
        if (programType == 24 || length != 0)
        {
            if (s_metalConstructor == nullptr)
                return nullptr;
            program = s_metalConstructor(programType, source, length, output);
        }
        else
            program = new GpuProgramDummyMetal();
        if (program != nullptr)
            CopyVertexInputs(*program, output);
        return program;
    }
    const bool otherBackEnd = programType == 1 || (programType >= 9 && programType <= 12) || programType == 25;
    if (!otherBackEnd)
        LOG_WARNING("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
                    "shader asset from an old Kovra version.");
    return nullptr;
}

bool IsGpuProgramTypeUnsupported(int programType)
{
    const SInt32 renderer = CurrentRenderer();
    if (renderer == kRendererNone)
        return false;
    if (IsGlesProgramType(programType))
        return !(IsGlesRenderer(renderer) && CapsListProgramType(programType));
    if (IsOtherBackEndProgramType(programType))
        return true;
    if (IsMetalProgramType(programType))
        return renderer != kRendererMetal;
    return programType == 1 || (programType >= 9 && programType <= 14) || programType == 25;
}
