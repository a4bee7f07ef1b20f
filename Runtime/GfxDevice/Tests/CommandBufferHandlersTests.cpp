// What individual commands do: render-target action overrides, built-in and sheet globals, temporary
// render textures, blits, shadow sampling and its restore, random-write targets, view and
// projection changes, and plug-in events named by handle.
#include <iterator>

#include "Runtime/GfxDevice/Tests/CommandBufferTestSupport.h"

namespace
{
int s_cmdHandlersPluginEvents = 0;
int s_cmdHandlersLastEvent = 0;
UInt8 s_cmdHandlersBlitParams[32];

void CmdHandlers_PluginEvent(int eventId)
{
    ++s_cmdHandlersPluginEvents;
    s_cmdHandlersLastEvent = eventId;
}

void CmdHandlers_PluginBlit(int eventId, void* data)
{
    s_cmdHandlersLastEvent = eventId;
    std::memcpy(s_cmdHandlersBlitParams, data, sizeof(s_cmdHandlersBlitParams));
}
} // namespace

TEST_F(CommandBufferTest, SetRenderTargetOverridesOnlyWithDontCareActions)
{
    services.Add('R', 11);
    buffer.m_RenderTextureIDs.push_back(11);
    // The stand-in setup loads with clear (1) and stores with resolve (1).
    struct Case
    {
        UInt8 load, store;
        UInt8 expectLoad, expectStore;
    };
    const Case cases[] = {{1, 0, 1, 1}, {2, 3, 2, 3}, {0, 2, 1, 1}, {2, 1, 2, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.load) << "/" << int(c.store));
        CmdBytes commands;
        commands.SetRenderTarget(0, 0, -1, c.load, c.store);
        Run(commands);
        EXPECT_EQ(int(services.lastSetup.colourLoadAction[0]), int(c.expectLoad));
        EXPECT_EQ(int(services.lastSetup.colourStoreAction[0]), int(c.expectStore));
    }
}

TEST_F(CommandBufferTest, GlobalVectorsAndMatricesRouteBuiltinIDsToTheDevice)
{
    struct Case
    {
        bool matrix;
        UInt32 nameID;
        const char* sheetCall; // null: the device's table takes it
        const char* message;   // an ID that names no built-in
    };
    const Case cases[] = {
        {false, 0x40000003u, nullptr, nullptr},
        {false, 0x80000003u, "SetVector(-2147483645, 2.000000)", nullptr},
        {false, 0x00000007u, "SetVector(7, 2.000000)", nullptr},
        {false, 0xFFFFFFFFu, "SetVector(-1, 2.000000)", nullptr},
        {false, 0x40000000u | 5000u, nullptr, "built-in vector 5000 does not exist"},
        {true, 0x80000002u, nullptr, nullptr},
        {true, 0x40000002u, "SetMatrix(1073741826, 2.000000)", nullptr},
        {true, 0x80000000u | 21u, nullptr, "built-in matrix 21 does not exist"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.nameID);
        ClearLogMessageOnceHistory();
        device.ClearBuiltinValuesChanged();
        CmdBytes commands;
        if (c.matrix)
        {
            Matrix4x4f value;
            value.SetScale(Vector3f(2, 2, 2));
            commands.Begin(kCmdSetGlobalMatrix).Put(c.nameID).Matrix(value);
        }
        else
            commands.Begin(kCmdSetGlobalVector).Put(c.nameID).F32(2).F32(3).F32(4).F32(5);
        ScopedLogCapture log;
        Run(commands);
        const std::vector<std::string> sheetCalls = services.CallsNamed(c.matrix ? "SetMatrix" : "SetVector");
        if (c.sheetCall != nullptr)
        {
            EXPECT_EQ(sheetCalls, std::vector<std::string>{c.sheetCall});
            EXPECT_FALSE(device.GetBuiltinValuesChanged());
            continue;
        }
        EXPECT_TRUE(sheetCalls.empty());
        if (c.message != nullptr)
        {
            EXPECT_FALSE(device.GetBuiltinValuesChanged());
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_NE(log.Records()[0].message.find(c.message), std::string::npos);
            continue;
        }
        EXPECT_TRUE(device.GetBuiltinValuesChanged());
        const int index = int(c.nameID & 0x3FFFFFFFu);
        if (c.matrix)
            EXPECT_EQ(device.GetBuiltinMatrixValue(index)->m_Data[5], 2.0f);
        else
            EXPECT_EQ(device.GetBuiltinVectorValue(index)[3], 5.0f);
    }
}

TEST_F(CommandBufferTest, TemporaryRenderTexturesComeFromThePoolAndGoBack)
{
    CmdBytes commands;
    commands.GetTemporary(44).GetTemporary(45).ReleaseTemporary(44).ReleaseTemporary(44).ReleaseTemporary(46);
    ScopedLogCapture log;
    Run(commands);
    EXPECT_EQ(services.calls, (std::vector<std::string>{
                                  "GetTempBuffer(stereo 0) -> 900",
                                  "SetTexture(44, 900)",
                                  "GetTempBuffer(stereo 0) -> 901",
                                  "SetTexture(45, 901)",
                                  "ReleaseTempBuffer(900)",
                                  "UpdateDeviceViewProjection", // the end of the run's restore
                                  // The texture not released by the commands goes back with the state.
                                  "ReleaseTempBuffer(901)",
                              }));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(services.Find('R', 900)->filter, 1);
}

TEST_F(CommandBufferTest, TemporaryStereoUsageFollowsTheDeviceWhenAsked)
{
    device.SetSinglePassStereo(1);
    CmdBytes commands;
    commands.Begin(kCmdGetTemporaryRT).I32(44).Zeros(32).I32(7).Zeros(8).I32(0).U8(1).Zeros(3);
    commands.Begin(kCmdGetTemporaryRT).I32(45).Zeros(32).I32(7).Zeros(8).I32(0).U8(0).Zeros(3);
    Run(commands);
    const std::vector<std::string> taken = services.CallsNamed("GetTempBuffer");
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0], "GetTempBuffer(stereo 2) -> 900");
    EXPECT_EQ(taken[1], "GetTempBuffer(stereo 7) -> 901");
}

TEST_F(CommandBufferTest, BlitChoosesPlainOrMaterialBlitAndComputesItsFlags)
{
    services.Add('T', 20);
    services.Add('R', 21);
    services.Add('M', 30, "hasMainTex");
    services.Add('M', 31, "noMainTex");
    buffer.m_TextureIDs.push_back(20);
    buffer.m_RenderTextureIDs.push_back(21);
    buffer.m_MaterialIDs.push_back(30);
    buffer.m_MaterialIDs.push_back(31);
    struct Case
    {
        SInt32 material, destinationType;
        const char* call;
    };
    const Case cases[] = {
        {-1, 0, "Blit(20, 21, slice 0, scale 3.000000, flags 1)"},
        {0, 0, "BlitWithMaterial(20, 21, slice 0, material 30, (Unknown material), pass 2, flags 3)"},
        {1, 0, "BlitWithMaterial(20, 21, slice 0, material 31, (Unknown material), pass 2, flags 1)"},
        {-1, 1, "Blit(20, 0, slice 0, scale 3.000000, flags 0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        CmdBytes commands;
        commands.Begin(kCmdBlit).I32(0).I32(0).I32(-1).I32(0).I32(c.destinationType).I32(-1).I32(c.material);
        commands.I16(2).I16(0).F32(3).F32(3).F32(0.5f).F32(0.5f);
        Run(commands);
        std::vector<std::string> blits = services.CallsNamed("Blit");
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_EQ(blits[0], c.call);
        // A blit changes the targets: the saved ones come back after the run.
        EXPECT_EQ(services.CallsNamed("SetActiveSurfaces").size(), 1u);
    }
}

TEST_F(CommandBufferTest, ShadowSamplingChangesAreAllUndoneWithTheOriginalFilter)
{
    CmdFake& first = services.Add('R', 11);
    first.depthFormat = true;
    first.filter = 2;
    CmdFake& second = services.Add('R', 12);
    second.depthFormat = true;
    second.filter = 1;
    CmdFake& colour = services.Add('R', 13);
    colour.filter = 2;
    buffer.m_RenderTextureIDs.push_back(11);
    buffer.m_RenderTextureIDs.push_back(12);
    buffer.m_RenderTextureIDs.push_back(13);
    CmdBytes commands;
    for (int index : {0, 0, 1, 2})
        commands.Begin(kCmdSetShadowSamplingMode).I32(index).I32(0).I32(-1).I32(1);
    commands.Begin(kCmdSetShadowSamplingMode).I32(7).I32(0).I32(-1).I32(1);

    Run(commands, 1);
    EXPECT_EQ(first.shadowMode, 1);
    EXPECT_EQ(first.filter, 0);
    EXPECT_EQ(second.filter, 0);
    EXPECT_EQ(colour.shadowMode, 0); // not a depth format
    EXPECT_EQ(colour.filter, 2);

    Run(commands, 0);
    EXPECT_EQ(first.shadowMode, 0);
    EXPECT_EQ(first.filter, 0); // the earlier run with noRestore left it so
    first.filter = 2;
    first.shadowMode = 0;
    second.filter = 1;
    Run(commands, 0);
    EXPECT_EQ(first.filter, 2);
    EXPECT_EQ(second.filter, 1);
    EXPECT_EQ(second.shadowMode, 0);
}

TEST_F(CommandBufferTest, RandomWriteTargetNeedsRandomWrite)
{
    services.Add('R', 11, "Plain");
    services.Add('R', 12, "Writable").randomWrite = true;
    buffer.m_RenderTextureIDs.push_back(11);
    buffer.m_RenderTextureIDs.push_back(12);
    CmdBytes commands;
    commands.Begin(kCmdSetRandomWriteTarget).I32(1).I32(0).I32(0).I32(-1);
    commands.Begin(kCmdSetRandomWriteTarget).I32(2).I32(1).I32(0).I32(-1);
    commands.Begin(kCmdSetRandomWriteTarget).I32(3).I32(-1).I32(0).I32(-1);
    ScopedLogCapture log;
    Run(commands);
    EXPECT_EQ(DeviceRecordsNamed("SetRandomWriteTargetTexture"),
              (std::vector<std::string>{"SetRandomWriteTargetTexture(1, 0)", "SetRandomWriteTargetTexture(2, 1012)",
                                        "SetRandomWriteTargetTexture(3, 0)"}));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Records()[0].message, "CommandBuffer: RenderTexture 'Plain' cannot be used with SetRandomWriteTarget "
                                        "because it does not have random write enabled");
}

TEST_F(CommandBufferTest, ViewProjectionCommandSetsWhatItCarries)
{
    Matrix4x4f projection;
    projection.SetOrtho(-2, 2, -2, 2, 1, 5);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 1, 0));
    struct Case
    {
        UInt8 hasProjection, hasView;
        const char* expected;
    };
    // The last update is the device view-projection update that always follows (through the services).
    const Case cases[] = {{1, 1, "SetProjectionMatrix SetViewMatrix UpdateViewProjectionMatrix"},
                          {1, 0, "SetProjectionMatrix UpdateViewProjectionMatrix UpdateViewProjectionMatrix"},
                          {0, 1, "SetViewMatrix UpdateViewProjectionMatrix"},
                          {0, 0, "UpdateViewProjectionMatrix"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        CmdBytes commands;
        commands.Begin(kCmdSetViewProjectionMatrices).Matrix(projection).Matrix(view).U8(c.hasProjection).U8(c.hasView);
        commands.Zeros(2);
        Run(commands, 1);
        std::string got;
        for (const std::string& record : device.Records())
        {
            const std::string name = record.substr(0, record.find('('));
            if (name == "SetProjectionMatrix" || name == "SetViewMatrix" || name == "UpdateViewProjectionMatrix")
                got += (got.empty() ? "" : " ") + name;
        }
        EXPECT_EQ(services.CallsNamed("UpdateDeviceViewProjection").size(), 1u);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(CommandBufferTest, PluginCallbacksAreNamedByRegisteredHandlesOnly)
{
    services.pluginEvent = &CmdHandlers_PluginEvent;
    services.pluginEventAndData = &CmdHandlers_PluginBlit;
    s_cmdHandlersPluginEvents = 0;
    services.Add('R', 21);
    CmdBytes commands;
    commands.Begin(kCmdIssuePluginEvent).U64(77).I32(5).I32(0);
    commands.Begin(kCmdIssuePluginEvent).U64(0x7FFF12345678ull).I32(6).I32(0);
    commands.Begin(kCmdIssuePluginCustomBlit).U64(78).Put(UInt32(9)).I32(0).I32(-1).I32(21).I32(0).I32(-1).I32(21);
    commands.Put(UInt32(100)).Put(UInt32(200)).Zeros(4);
    ClearLogMessageOnceHistory();
    ScopedLogCapture log;
    Run(commands);
    EXPECT_EQ(s_cmdHandlersPluginEvents, 1);
    // The device brackets a plug-in event so the plug-in finds and leaves its state as expected.
    EXPECT_EQ(DeviceRecordsNamed("BeforePluginEvent").size(), 1u);
    EXPECT_EQ(DeviceRecordsNamed("AfterPluginEvent").size(), 1u);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Records()[0].message, "RenderingCommandBuffer: plug-in callback " +
                                            std::to_string(0x7FFF12345678ull) +
                                            " in TestBuffer is not registered; command skipped");
    // The custom blit reaches the plug-in as event 6 with its parameter block.
    EXPECT_EQ(s_cmdHandlersLastEvent, 6);
    UInt32 sourceTexture, command, user0, user1;
    RenderSurfaceBase* destination;
    std::memcpy(&sourceTexture, s_cmdHandlersBlitParams + 0, 4);
    std::memcpy(&destination, s_cmdHandlersBlitParams + 8, 8);
    std::memcpy(&command, s_cmdHandlersBlitParams + 16, 4);
    std::memcpy(&user0, s_cmdHandlersBlitParams + 20, 4);
    std::memcpy(&user1, s_cmdHandlersBlitParams + 24, 4);
    EXPECT_EQ(sourceTexture, 1021u);
    EXPECT_EQ(destination, &services.Find('R', 21)->colour);
    EXPECT_EQ(command, 9u);
    EXPECT_EQ(user0, 100u);
    EXPECT_EQ(user1, 200u);
}
