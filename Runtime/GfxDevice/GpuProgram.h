// The device-side object of one compiled shader stage, and its creation: the program type code
// from the serialized shader and the renderer pick the back end's program class. Back ends register
// their program constructors; a type no built back end creates gives null.
#pragma once
#include "Runtime/GfxDevice/GpuProgramParameters.h"

inline constexpr int kGpuProgramVertexChannelCount = 14;

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // False when the program was created but cannot run on this device.
    virtual bool IsSupported() const { return m_NotSupported == 0; }

    SInt32 m_ProgramCode = -1;
    UInt8 m_NotSupported = 0;
    UInt8 m_SecondFlag = 0;
    SInt32 m_ProgramLevel = 1;
    UInt32 m_VertexInputMask = 0xFFFFFFFFu;
    SInt32 m_VertexInputBindings[kGpuProgramVertexChannelCount] = {-1, -1, -1, -1, -1, -1, -1,
                                                                   -1, -1, -1, -1, -1, -1, -1};
};

// Stands in for a Metal vertex program that has no code.
class GpuProgramDummyMetal : public GpuProgram
{
};

// Filled by the program and the parameter set-up; owned by the caller.
struct GpuProgramCreateOutput
{
    GpuProgramCreateOutput();
    ~GpuProgramCreateOutput();
    GpuProgramCreateOutput(const GpuProgramCreateOutput&) = delete;
    GpuProgramCreateOutput& operator=(const GpuProgramCreateOutput&) = delete;

    // The owned parameter set, created on the first request.
    GpuProgramParameters& GetOrCreateParameters();

    GpuProgramParameters* parameters = nullptr;
    GpuProgramParameters embeddedParameters;
    UInt32 vertexInputMask = 0;
    SInt32 vertexInputBindings[kGpuProgramVertexChannelCount] = {};
    const char* shaderName = "";
};

// Program constructors of the back ends (the OpenGL ES and Metal devices register theirs).
typedef GpuProgram* GpuProgramConstructor(int programType, const char* source, size_t length,
                                          GpuProgramCreateOutput& output);
void SetGlesGpuProgramConstructor(GpuProgramConstructor* constructor);
void SetMetalGpuProgramConstructor(GpuProgramConstructor* constructor);

// Creates the program for the current device's renderer; null when this device cannot have it.
GpuProgram* CreateGpuProgram(int programType, const char* source, size_t length, GpuProgramCreateOutput& output);
// True when a program of this type cannot be created on the current device (shader code skips
// such variants without a message).
bool IsGpuProgramTypeUnsupported(int programType);
