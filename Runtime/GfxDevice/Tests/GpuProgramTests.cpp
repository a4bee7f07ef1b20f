// GPU program creation by type and renderer: the back end chosen, the Metal placeholder with the
// creation output's vertex inputs, silent refusals and the warning for unrecognised types, and the
// support test shader code runs first.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
constexpr const char* kGpUnrecognised = "GpuProgram creation error: shader program type is unrecognised. You might "
                                        "have a precompiled shader asset from an old Kovra version.";

class GpBackEndProgram : public GpuProgram
{
public:
    explicit GpBackEndProgram(int backEnd) : backEnd(backEnd) {}
    int backEnd;
};

GpuProgram* GpMakeGles(int, const char*, size_t, GpuProgramCreateOutput&)
{
    return new GpBackEndProgram(45);
}
GpuProgram* GpMakeMetal(int, const char*, size_t, GpuProgramCreateOutput&)
{
    return new GpBackEndProgram(10);
}

// A current device of the given renderer, GLES program types 5 and 6 in the capabilities.
class GpuProgramCreation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGlesGpuProgramConstructor(&GpMakeGles);
        SetMetalGpuProgramConstructor(&GpMakeMetal);
        GraphicsCaps& caps = GetGraphicsCaps();
        m_SavedCaps = caps;
        caps.supportedProgramTypes[0] = 5;
        caps.supportedProgramTypes[1] = 6;
        caps.supportedProgramTypeCount = 2;
    }
    void TearDown() override
    {
        UseRenderer(-1);
        GetGraphicsCaps() = m_SavedCaps;
        SetGlesGpuProgramConstructor(nullptr);
        SetMetalGpuProgramConstructor(nullptr);
    }
    void UseRenderer(SInt32 renderer)
    {
        if (IsGfxDevice())
            DestroyGfxDevice();
        if (renderer < 0)
            return;
        RecordingGfxDevice* device = new RecordingGfxDevice();
        device->SetRenderer(renderer);
        SetGfxDevice(device);
    }
    GraphicsCaps m_SavedCaps;
};

enum GpExpect
{
    kGpNull,
    kGpDummy,
    kGpGles,
    kGpMetal,
};
} // namespace

TEST_F(GpuProgramCreation, TypeAndRendererPickTheProgramClass)
{
    struct Case
    {
        SInt32 renderer;
        int type;
        const char* source;
        GpExpect expect;
        bool warns;
    };
    const Case cases[] = {
        {16, 23, "", kGpDummy, false},      {16, 23, "vertex", kGpMetal, false}, {16, 24, "", kGpMetal, false},
        {11, 23, "vertex", kGpNull, false}, {16, 5, "glsl", kGpNull, false},     {11, 5, "glsl", kGpGles, false},
        {17, 6, "glsl", kGpGles, false},    {11, 7, "glsl", kGpNull, false},     {16, 18, "x", kGpNull, false},
        {16, 9, "x", kGpNull, false},       {16, 25, "x", kGpNull, false},       {16, 13, "x", kGpNull, true},
        {16, 0, "x", kGpNull, true},        {11, 26, "x", kGpNull, true},
    };
    for (const Case& c : cases)
    {
        UseRenderer(c.renderer);
        GpuProgramCreateOutput output;
        output.vertexInputMask = 0x5;
        output.vertexInputBindings[2] = 7;
        ScopedLogCapture capture;
        GpuProgram* program = CreateGpuProgram(c.type, c.source, std::strlen(c.source), output);
        const auto* backEnd = dynamic_cast<GpBackEndProgram*>(program);
        switch (c.expect)
        {
            case kGpNull: EXPECT_EQ(nullptr, program) << c.renderer << "/" << c.type; break;
            case kGpDummy: EXPECT_NE(nullptr, dynamic_cast<GpuProgramDummyMetal*>(program)) << c.type; break;
            case kGpGles: ASSERT_NE(nullptr, backEnd); EXPECT_EQ(45, backEnd->backEnd); break;
            case kGpMetal: ASSERT_NE(nullptr, backEnd); EXPECT_EQ(10, backEnd->backEnd); break;
        }
        if (c.expect == kGpDummy || c.expect == kGpMetal)
        {
            ASSERT_NE(nullptr, program);
            EXPECT_EQ(0x5u, program->m_VertexInputMask) << "Metal programs take the output's vertex inputs";
            EXPECT_EQ(7, program->m_VertexInputBindings[2]);
            EXPECT_TRUE(program->IsSupported());
        }
        EXPECT_EQ(c.warns ? 1u : 0u, capture.Count()) << c.renderer << "/" << c.type;
        if (c.warns && capture.Count() == 1)
        {
            EXPECT_EQ(kGpUnrecognised, capture.Records()[0].message);
        }
        delete program;
    }
}

TEST_F(GpuProgramCreation, SupportTestPerRenderer)
{
    struct Case
    {
        SInt32 renderer;
        int type;
        bool unsupported;
    };
    const Case cases[] = {
        {4, 13, false}, {4, 23, false}, {4, 5, false},  {16, 23, false}, {11, 23, true}, {11, 5, false},
        {11, 7, true},  {16, 5, true},  {16, 20, true}, {16, 13, true},  {16, 0, false}, {16, 30, false},
        {16, 25, true}, {16, 1, true},
    };
    for (const Case& c : cases)
    {
        UseRenderer(c.renderer);
        EXPECT_EQ(c.unsupported, IsGpuProgramTypeUnsupported(c.type)) << c.renderer << "/" << c.type;
    }
}

TEST(GpuProgramObject, DefaultsAndSupportFlag)
{
    GpuProgramDummyMetal program;
    EXPECT_EQ(-1, program.m_ProgramCode);
    EXPECT_EQ(1, program.m_ProgramLevel);
    EXPECT_EQ(0xFFFFFFFFu, program.m_VertexInputMask);
    EXPECT_EQ(-1, program.m_VertexInputBindings[13]);
    EXPECT_TRUE(program.IsSupported());
    program.m_NotSupported = 1;
    EXPECT_FALSE(program.IsSupported());

    GpuProgramCreateOutput output;
    EXPECT_EQ(-1, output.embeddedParameters.builtinMatrices[5].index);
    GpuProgramParameters& created = output.GetOrCreateParameters();
    EXPECT_EQ(&created, &output.GetOrCreateParameters()) << "created once";
}
