// Runs of hand-built command buffers: the walk (empty buffers, unknown types, async-compute
// checks, truncated and malformed payloads), the save and restore of device state, the draw
// commands (passes, sub-meshes, transform types, keywords) and the compute texture binding.
#include <iterator>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/CommandBufferTestSupport.h"
#include "Runtime/GfxDevice/Tests/InstancedProgramSupport.h"

namespace
{
size_t CmdExecute_CountMessages(const ScopedLogCapture& log, const char* text)
{
    size_t count = 0;
    for (const CapturedLogRecord& record : log.Records())
        count += record.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

struct CmdExecute_BadDataCase
{
    const char* name;
    CmdBytes commands; // one SetViewport and one bad command
    const char* message;
};

class CommandBufferBadDataTest : public CommandBufferTest
{
protected:
    // Each case logs its message once and runs its one viewport command, and nothing else.
    void RunCases(const CmdExecute_BadDataCase* cases, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const CmdExecute_BadDataCase& c = cases[i];
            SCOPED_TRACE(c.name);
            ClearLogMessageOnceHistory();
            ScopedLogCapture log;
            Run(c.commands);
            EXPECT_EQ(CmdExecute_CountMessages(log, c.message), 1u);
            EXPECT_EQ(DeviceRecordsNamed("SetViewport").size(), 1u);
            EXPECT_TRUE(services.CallsNamed("SetArray").empty());
            EXPECT_TRUE(services.CallsNamed("ApplyPass").empty());
            EXPECT_TRUE(services.CallsNamed("SetTexture").empty());
            EXPECT_TRUE(DeviceRecordsNamed("InsertGPUFence").empty());
        }
    }
};
} // namespace

TEST_F(CommandBufferTest, EmptyBufferLeavesTheDeviceUntouched)
{
    Run(CmdBytes(), 0, 0);
    EXPECT_TRUE(device.Records().empty());
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(CommandBufferTest, UnknownTypeStopsTheRunAndNamesThePreviousCommand)
{
    struct Case
    {
        CmdBytes commands;
        const char* message;
        size_t viewports;
    };
    CmdBytes third;
    third.Viewport(0, 0, 8, 8).DepthBias(0.5f, 1.0f).Begin(60).Viewport(1, 1, 2, 2);
    CmdBytes first;
    first.Begin(60).Viewport(1, 1, 2, 2);
    const Case cases[] = {
        {third, "Unknown RenderingCommandBuffer command: 60 (previous command: 35) in TestBuffer", 1},
        {first, "Unknown RenderingCommandBuffer command: 60 (previous command: 50) in TestBuffer", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        ClearLogMessageOnceHistory();
        ScopedLogCapture log;
        Run(c.commands);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Records()[0].message, c.message);
        EXPECT_EQ(LogTypeFromMode(log.Records()[0].mode), kLogTypeError);
        EXPECT_EQ(DeviceRecordsNamed("SetViewport").size(), c.viewports);
    }
    // Logged once per text while the de-duplication set lives: a buffer run every frame does not flood.
    ScopedLogCapture again;
    Run(cases[1].commands);
    EXPECT_EQ(again.Count(), 0u);
}

TEST_F(CommandBufferTest, AsyncComputeBufferFlagsCommandsThatAreNotAsyncAndReturnsToTheGraphicsQueue)
{
    services.Add('C', 40);
    CmdBytes commands;
    commands.Dispatch(40, 1, 2, 3, 4).Viewport(0, 0, 4, 4);
    for (UInt32 noRestore : {0u, 1u})
    {
        SCOPED_TRACE(noRestore);
        ClearLogMessageOnceHistory();
        ScopedLogCapture log;
        Run(commands, noRestore, 0);
        EXPECT_EQ(services.CallsNamed("Dispatch").size(), 1u);
        EXPECT_EQ(DeviceRecordsNamed("SetViewport").size(), 1u);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Records()[0].message,
                  "Command buffer TestBuffer contains at least one command (command type: 16) that is not suitable to "
                  "be executed in async compute: (previous command: 9)");
        const std::vector<std::string> queues = DeviceRecordsNamed("SetActiveComputeQueue");
        ASSERT_EQ(queues.size(), 2u);
        EXPECT_EQ(queues[0], "SetActiveComputeQueue(0)");
        EXPECT_EQ(queues[1], "SetActiveComputeQueue(3)");
    }
    // On the graphics queue nothing is flagged and the queue is set once.
    ScopedLogCapture log;
    Run(commands);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(DeviceRecordsNamed("SetActiveComputeQueue").size(), 1u);
}

TEST_F(CommandBufferTest, RunRestoresTargetsScissorAndMatricesUnlessAskedNotTo)
{
    services.Add('R', 11);
    buffer.m_RenderTextureIDs.push_back(11);
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -5));
    CmdBytes commands;
    commands.SetRenderTarget(0, 0, -1).Scissor(1, 2, 3, 4);
    commands.Begin(kCmdSetViewProjectionMatrices).Matrix(projection).Matrix(view).U8(1).U8(1).Zeros(2);

    for (UInt32 noRestore : {0u, 1u})
    {
        SCOPED_TRACE(noRestore);
        Matrix4x4f savedView;
        savedView.SetTranslate(Vector3f(7, 8, 9));
        device.SetViewMatrix(savedView);
        device.SetProjectionMatrix(Matrix4x4f());
        device.DisableScissor();
        services.activeTexture = nullptr;
        context.insideCommandBuffer = 0;
        Run(commands, noRestore);
        EXPECT_EQ(services.CallsNamed("ActivateSetup").size(), 1u);
        EXPECT_EQ(context.insideCommandBuffer, 0);
        if (noRestore == 0)
        {
            EXPECT_EQ(services.CallsNamed("SetActiveSurfaces").size(), 1u);
            EXPECT_EQ(services.activeTexture, nullptr);
            EXPECT_FALSE(device.IsScissorEnabled());
            EXPECT_TRUE(Matrix4x4f::CompareApproximately(device.GetViewMatrix(), savedView, 0.0f));
            EXPECT_TRUE(Matrix4x4f::CompareApproximately(device.GetProjectionMatrix(), Matrix4x4f(), 0.0f));
        }
        else
        {
            EXPECT_TRUE(services.CallsNamed("SetActiveSurfaces").empty());
            EXPECT_EQ(CmdTestServices::IdOf(services.activeTexture), 11);
            EXPECT_TRUE(device.IsScissorEnabled());
            EXPECT_EQ(device.GetScissorRect(), (RectInt{1, 2, 3, 4}));
            EXPECT_TRUE(Matrix4x4f::CompareApproximately(device.GetViewMatrix(), view, 0.0f));
            EXPECT_TRUE(Matrix4x4f::CompareApproximately(device.GetProjectionMatrix(), projection, 0.0f));
        }
    }
}

TEST_F(CommandBufferTest, ScissorIsRestoredOnlyWhenACommandTouchedIt)
{
    device.SetScissorRect(RectInt{5, 5, 5, 5});
    CmdBytes viewportOnly;
    viewportOnly.Viewport(0, 0, 2, 2);
    Run(viewportOnly);
    EXPECT_TRUE(DeviceRecordsNamed("SetScissorRect").empty());
    EXPECT_TRUE(DeviceRecordsNamed("DisableScissor").empty());

    CmdBytes disable;
    disable.Begin(kCmdDisableScissorRect);
    Run(disable);
    EXPECT_TRUE(device.IsScissorEnabled());
    EXPECT_EQ(device.GetScissorRect(), (RectInt{5, 5, 5, 5}));
}

// The viewport before the bad command ran; nothing after it did.
TEST_F(CommandBufferBadDataTest, MalformedBytesStopTheRunWithoutReadingPastTheEnd)
{
    CmdBytes truncated;
    truncated.Viewport(0, 0, 1, 1).Begin(kCmdSetViewport).I32(0).I32(0);
    CmdBytes negativeCount;
    negativeCount.Viewport(0, 0, 1, 1).Begin(kCmdSetGlobalFloatArray).I32(5).I32(-1).Viewport(0, 0, 1, 1);
    CmdBytes hugeCount;
    hugeCount.Viewport(0, 0, 1, 1).Begin(kCmdSetGlobalMatrixArray).I32(5).I32(0x7FFFFFFF).F32(1);
    CmdBytes strayBytes;
    strayBytes.Viewport(0, 0, 1, 1).U8(1).U8(2);
    CmdBytes valueBytes;
    valueBytes.Viewport(0, 0, 1, 1).Begin(kCmdSetComputeValueParam).I32(1).I32(2).I32(400).I32(0);
    const CmdExecute_BadDataCase cases[] = {
        {"truncated payload", truncated, "runs past the end of the commands"},
        {"negative element count", negativeCount, "has -1 elements"},
        {"element count past the end", hugeCount, "has 2147483647 elements"},
        {"stray bytes", strayBytes, "stray bytes at the end of TestBuffer"},
        {"value bytes past the end", valueBytes, "has 400 elements"},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(CommandBufferTest, GlobalArraysPassTheirElements)
{
    CmdBytes commands;
    commands.Begin(kCmdSetGlobalVectorArray).I32(9).I32(2);
    for (int i = 0; i < 8; ++i)
        commands.F32(float(i + 1));
    commands.Begin(kCmdSetGlobalFloatArray).I32(10).I32(0);
    Run(commands);
    const std::vector<std::string> arrays = services.CallsNamed("SetArray");
    ASSERT_EQ(arrays.size(), 2u);
    EXPECT_EQ(arrays[0], "SetArray(9, 1, 2, 1.000000..8.000000)");
    EXPECT_EQ(arrays[1], "SetArray(10, 0, 0)");
}

TEST_F(CommandBufferTest, DrawRendererPassSelectionAndSubMeshClamp)
{
    CmdFake& material = services.Add('M', 30);
    material.passCount = 2;
    material.keywords.Enable(40);
    services.Add('N', 60);
    buffer.m_MaterialIDs.push_back(30);
    buffer.m_DrawEntries.push_back(CommandBufferDrawEntry{60, 0, 0, 0});

    struct Case
    {
        int pass, subMesh, first, count;
        const char* draws; // CallNodeDraw sub-mesh arguments, in order
        bool invalidPass;
    };
    const Case cases[] = {
        {-1, 1, 0, 4, "1 1", false},  {1, 1, 0, 4, "1", false},   {5, 1, 0, 4, "", true},
        {-2, 1, 0, 4, "", true},      {0, 7, 10, 3, "12", false}, {0, 7, 10, 0, "17", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pass " << c.pass << " sub-mesh " << c.subMesh << " count " << c.count);
        ClearLogMessageOnceHistory();
        services.nodeFirstSubMesh = c.first;
        services.nodeSubMeshCount = c.count;
        const ShaderKeywordSet before = context.keywords;
        CmdBytes commands;
        commands.DrawRenderer(0, c.subMesh, c.pass, 0);
        ScopedLogCapture log;
        Run(commands);
        std::string draws;
        for (const std::string& call : services.CallsNamed("CallNodeDraw"))
            draws += (draws.empty() ? "" : " ") + call.substr(call.rfind(", ") + 2, call.size() - call.rfind(", ") - 3);
        EXPECT_EQ(draws, c.draws);
        if (c.invalidPass)
        {
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Records()[0].message,
                      "RenderingCommandBuffer: invalid pass index " + std::to_string(c.pass) + " in DrawRenderer");
            EXPECT_TRUE(services.CallsNamed("ApplyPass").empty());
        }
        EXPECT_TRUE(context.keywords == before);
    }
    // The material's keywords are on while its passes apply, and only then.
    ASSERT_FALSE(services.keywordsAtPass.empty());
    EXPECT_TRUE(services.keywordsAtPass.back().IsEnabled(40));
    EXPECT_FALSE(context.keywords.IsEnabled(40));
}

TEST_F(CommandBufferTest, PassesThatCannotBeAppliedAreSkipped)
{
    services.Add('M', 30).passCount = 3;
    services.Add('N', 60);
    buffer.m_MaterialIDs.push_back(30);
    buffer.m_DrawEntries.push_back(CommandBufferDrawEntry{60, 0, 0, 0});
    services.failPass = 1;
    CmdBytes commands;
    commands.DrawRenderer(0, 0, -1, 0);
    Run(commands);
    EXPECT_EQ(services.CallsNamed("ApplyPass").size(), 3u);
    EXPECT_EQ(services.CallsNamed("CallNodeDraw").size(), 2u);
}

TEST_F(CommandBufferTest, DrawMeshTransformTypeFollowsTheMatrixScale)
{
    services.Add('M', 30).passCount = 1;
    services.Add('H', 70);
    buffer.m_MaterialIDs.push_back(30);
    buffer.m_DrawEntries.push_back(CommandBufferDrawEntry{0, 70, 0, 0});

    Matrix4x4f uniform, nonUniform, rotation, mirror;
    uniform.SetScale(Vector3f(2, 2, 2));
    nonUniform.SetScale(Vector3f(1, 1, 3));
    rotation.SetTR(Vector3f(1, 2, 3), Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    mirror.SetScale(Vector3f(-1, 1, 1));
    const struct
    {
        const char* name;
        Matrix4x4f matrix;
        UInt32 type;
    } cases[] = {{"uniform", uniform, 1}, {"non-uniform", nonUniform, 2}, {"rotation", rotation, 0}, {"mirror", mirror, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.transformTypes.clear();
        CmdBytes commands;
        commands.DrawMesh(c.matrix, 0, 0, -1, -1, 0);
        Run(commands);
        ASSERT_EQ(device.transformTypes.size(), 1u);
        EXPECT_EQ(device.transformTypes[0], c.type);
        EXPECT_EQ(DeviceRecordsNamed("DrawBuffers").size(), 1u);
    }
}

TEST_F(CommandBufferTest, InstancedDrawsSetTheirKeywordsOnlyWhileTheyRun)
{
    services.Add('M', 30).passCount = 1;
    services.Add('H', 70);
    services.Add('S', 80);
    buffer.m_MaterialIDs.push_back(30);
    buffer.m_PropertySheets.push_back(reinterpret_cast<ShaderPropertySheet*>(services.Find('S', 80)));
    buffer.m_DrawEntries.push_back(CommandBufferDrawEntry{0, 70, 0, 0});
    context.keywords.Enable(kKeywordProceduralInstancingOn);
    CmdBytes commands;
    commands.Begin(kCmdDrawMeshInstanced).I32(0).I16(0).I16(-1).I32(0).I32(0);
    commands.Begin(kCmdDrawMeshInstancedIndirect).I32(0).I16(0).I16(0).I32(5).I32(16).I32(-1).I32(0);
    const ShaderKeywordSet before = context.keywords;
    Run(commands);
    ASSERT_EQ(services.keywordsAtPass.size(), 2u);
    EXPECT_TRUE(services.keywordsAtPass[0].IsEnabled(kKeywordInstancingOn));
    EXPECT_FALSE(services.keywordsAtPass[0].IsEnabled(kKeywordProceduralInstancingOn));
    EXPECT_TRUE(services.keywordsAtPass[1].IsEnabled(kKeywordProceduralInstancingOn));
    EXPECT_TRUE(context.keywords == before);
    // The pass names no instanced buffers: the instanced draw draws nothing.
    EXPECT_TRUE(device.draws.empty());
    const std::vector<std::string> indirect = DeviceRecordsNamed("DrawBuffersIndirect");
    ASSERT_EQ(indirect.size(), 1u);
    EXPECT_NE(indirect[0].find(", 5, 16)"), std::string::npos);
}

TEST_F(CommandBufferTest, InstancedDrawFillsThePassBuffersFromTheSheetArraysAndDrawsThePreparedMesh)
{
    // The pass's vertex program declares an instanced buffer of one float per instance.
    GpuProgramParameters program;
    AddInstancedArrayProgram(program, "_CmdInstanced", "_CmdValue", 16);
    services.instancingStages[0] = &program;

    ShaderPropertySheet sheet;
    const std::vector<float> matrices(3 * 16, 0.0f);
    const float values[3] = {5.0f, 6.0f, 7.0f};
    sheet.SetArray(FastPropertyName("kovra_ObjectToWorldArray"), kShaderPropertyMatrix, matrices.data(), 3);
    sheet.SetArray(FastPropertyName("_CmdValue"), kShaderPropertyFloat, values, 3);
    services.Add('M', 30).passCount = 1;
    services.Add('H', 70);
    buffer.m_MaterialIDs.push_back(30);
    buffer.m_PropertySheets.push_back(&sheet);
    buffer.m_DrawEntries.push_back(CommandBufferDrawEntry{0, 70, 0, 0});
    CmdBytes commands;
    commands.Begin(kCmdDrawMeshInstanced).I32(0).I16(0).I16(-1).I32(0).I32(0);
    Run(commands);

    ASSERT_EQ(device.uploads.size(), 1u);
    ASSERT_EQ(device.uploads[0].size(), sizeof(values));
    EXPECT_EQ(std::memcmp(device.uploads[0].data(), values, sizeof(values)), 0);
    ASSERT_EQ(device.draws.size(), 1u);
    ASSERT_EQ(device.draws[0].ranges.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].instanceCount, 3u);
    EXPECT_EQ(device.draws[0].ranges[0].indexCount, 6u) << "the prepared mesh's range";
    EXPECT_EQ(services.CallsNamed("PrepareNodeMesh"), std::vector<std::string>{"PrepareNodeMesh(0, 0)"});
}

TEST_F(CommandBufferTest, MeshDrawTakesTheIndexStrideFromTheIndexBuffer)
{
    services.Add('M', 30).passCount = 1;
    services.Add('H', 70);
    buffer.m_MaterialIDs.push_back(30);
    buffer.m_DrawEntries.push_back(CommandBufferDrawEntry{0, 70, 0, 0});
    Matrix4x4f identity;
    identity.SetIdentity();
    CmdBytes commands;
    commands.DrawMesh(identity, 0, 0, -1, -1, 0);
    // A 32-bit index buffer names its stride; a 16-bit one leaves it 0.
    const UInt32 strides[2] = {4, 0}, expected[2] = {4, 2};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        GfxBuffer indexBuffer;
        indexBuffer.desc.stride = strides[i];
        services.preparedIndexBuffer = &indexBuffer;
        device.draws.clear();
        Run(commands);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].indexBuffer, &indexBuffer);
        EXPECT_EQ(device.draws[0].indexStride, expected[i]);
    }
    services.preparedIndexBuffer = nullptr;
}

// The bad command is skipped and the run goes on with the viewport after it.
TEST_F(CommandBufferBadDataTest, TableIndicesFromDataAreChecked)
{
    services.Add('M', 30).passCount = 1;
    services.Add('N', 60);
    buffer.m_MaterialIDs.push_back(30);
    buffer.m_DrawEntries.push_back(CommandBufferDrawEntry{60, 0, 0, 0});
    CmdBytes material, entry, sheet, fence, texture;
    material.DrawRenderer(3, 0, -1, 0).Viewport(0, 0, 1, 1);
    entry.DrawRenderer(0, 0, -1, -7).Viewport(0, 0, 1, 1);
    sheet.DrawMesh(Matrix4x4f(), 0, 0, -1, 2, 0).Viewport(0, 0, 1, 1);
    fence.Begin(kCmdInsertGPUFence).U64(0).I32(1).I32(0).Viewport(0, 0, 1, 1);
    texture.Begin(kCmdSetGlobalTexture).I32(5).I32(4).I32(-1).I32(0).Viewport(0, 0, 1, 1);
    const CmdExecute_BadDataCase cases[] = {
        {"material", material, "material index 3 is outside the buffer's 1 entries in TestBuffer; command 0 skipped"},
        {"draw entry", entry, "draw entry index -7 is outside the buffer's 1 entries"},
        {"sheet", sheet, "property sheet index 2 is outside the buffer's 0 entries"},
        {"fence", fence, "GPU fence 0 is not one of the 0 fences of TestBuffer"},
        {"texture", texture, "texture index 4 is outside the buffer's 0 entries"},
    };
    RunCases(cases, std::size(cases));
}

TEST_F(CommandBufferTest, ComputeTextureMipOutsideTheTextureBindsMipZero)
{
    services.Add('C', 40);
    CmdFake& texture = services.Add('T', 41);
    texture.mipCount = 3;
    CmdFake& writable = services.Add('R', 42);
    writable.mipCount = 3;
    writable.randomWrite = true;
    struct Case
    {
        SInt32 texture;
        int mip;
        const char* bound;
        bool message;
    };
    const Case cases[] = {
        {41, 4, "SetComputeTexture(2, 9, 1041, mip 0, 1)", true},
        {41, -1, "SetComputeTexture(2, 9, 1041, mip 0, 1)", true},
        {41, 2, "SetComputeTexture(2, 9, 1041, mip 2, 1)", false},
        {42, 1, "SetComputeTexture(2, 9, 1042, mip 1, 0)", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bound);
        CmdBytes commands;
        commands.Begin(kCmdSetComputeTextureParam).I32(40).I32(2).I32(9).I32(c.texture).I32(0).I32(-1).I32(c.mip);
        ScopedLogCapture log;
        Run(commands);
        EXPECT_EQ(services.CallsNamed("SetComputeTexture"), std::vector<std::string>{c.bound});
        if (c.message)
        {
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Records()[0].message, "Attempting to bind MIP " + std::to_string(c.mip) +
                                                    " of Texture ID 1041 as an UAV, but the texture only has 3 MIP "
                                                    "levels!");
        }
        else
            EXPECT_EQ(log.Count(), 0u);
    }
    // An unknown compute shader skips the command.
    CmdBytes unknown;
    unknown.Begin(kCmdSetComputeTextureParam).I32(99).I32(2).I32(9).I32(41).I32(0).I32(-1).I32(0);
    Run(unknown);
    EXPECT_TRUE(services.CallsNamed("SetComputeTexture").empty());
}
