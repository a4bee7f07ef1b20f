#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

TEST(GfxDeviceSetup, ThreadModeFollowsTheOptionsAndTheMachine)
{
    struct Case
    {
        GfxThreadModeOptions options;
        GfxThreadMode expected;
    };
    auto make = [](bool direct, bool st, bool mt, bool disable, bool interactive, int processors) {
        GfxThreadModeOptions o;
        o.forceDirect = direct;
        o.forceSingleThread = st;
        o.forceMultiThread = mt;
        o.disableMTRendering = disable;
        o.interactive = interactive;
        o.processorCount = processors;
        return o;
    };
    const Case cases[] = {
        {make(false, false, false, false, true, 4), kGfxThreadModeThreaded},
        {make(false, false, false, false, true, 1), kGfxThreadModeDirect},
        {make(false, false, false, true, true, 8), kGfxThreadModeDirect},
        {make(false, false, false, false, false, 8), kGfxThreadModeClient}, // batch run
        {make(true, false, true, false, true, 8), kGfxThreadModeDirect},    // direct wins
        {make(false, true, true, false, true, 8), kGfxThreadModeClient},
        {make(false, false, true, false, false, 1), kGfxThreadModeThreaded},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseGfxThreadMode(c.options), c.expected)
            << c.options.forceDirect << c.options.forceSingleThread << c.options.forceMultiThread
            << c.options.disableMTRendering << c.options.interactive << c.options.processorCount;
}

TEST(GfxDeviceSetup, RendererNarrowsTheThreadMode)
{
    struct Case
    {
        GfxThreadMode mode;
        int renderer;
        GfxThreadMode expected;
    };
    const Case cases[] = {
        {kGfxThreadModeThreaded, kGfxRendererMetal, kGfxThreadModeThreaded},
        {kGfxThreadModeClient, kGfxRendererMetal, kGfxThreadModeClient},
        {kGfxThreadModeThreaded, kGfxRendererGLES3, kGfxThreadModeDirect},
        {kGfxThreadModeClient, kGfxRendererGLES2, kGfxThreadModeDirect},
        {kGfxThreadModeDirectNativeJobs, kGfxRendererGLES2, kGfxThreadModeDirect},
        {kGfxThreadModeThreadedNativeJobs, kGfxRendererMetal, kGfxThreadModeThreadedJobs},
        {kGfxThreadModeThreadedNativeJobs, 21, kGfxThreadModeThreadedNativeJobs},
        {kGfxThreadModeThreaded, kGfxRendererGLES, kGfxThreadModeDirect},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyRendererToThreadMode(c.mode, static_cast<GfxRendererKind>(c.renderer)), c.expected)
            << c.mode << " " << c.renderer;
    EXPECT_TRUE(IsThreadedGfxThreadMode(kGfxThreadModeThreadedNativeJobs));
    EXPECT_FALSE(IsThreadedGfxThreadMode(kGfxThreadModeDirectNativeJobs));
}

TEST(GfxDeviceSetup, JobsSyncPointTextIgnoresCaseAndUnknownTextKeepsTheDefault)
{
    EXPECT_EQ(ParseGfxJobsSyncPoint("WAIT-FOR-PRESENT", kGfxJobsSyncEndOfFrame), kGfxJobsSyncWaitForPresent);
    EXPECT_EQ(ParseGfxJobsSyncPoint("after-script-late-update", kGfxJobsSyncEndOfFrame),
              kGfxJobsSyncAfterScriptLateUpdate);
    EXPECT_EQ(ParseGfxJobsSyncPoint("after-script-update", kGfxJobsSyncWaitForPresent),
              kGfxJobsSyncAfterScriptUpdate);
    EXPECT_EQ(ParseGfxJobsSyncPoint("after-script", kGfxJobsSyncAfterScriptUpdate), kGfxJobsSyncAfterScriptUpdate);
    EXPECT_EQ(ParseGfxJobsSyncPoint(nullptr, kGfxJobsSyncWaitForPresent), kGfxJobsSyncWaitForPresent);
}

namespace
{
GfxDevice* SetupTestCreateRecordingDevice(GfxRendererKind)
{
    return new RecordingGfxDevice();
}

struct SetupTestGlobalsScope
{
    ~SetupTestGlobalsScope()
    {
        RegisterGfxBackEnd(kGfxRendererGLES3, nullptr);
        DestroyGfxDevice();
        SetRealGfxDevice(nullptr);
        SetGfxThreadMode(kGfxThreadModeDirect);
    }
};
} // namespace

TEST(GfxDeviceSetup, ABackEndThatIsNotBuiltFailsAndRestoresTheMode)
{
    SetupTestGlobalsScope scope;
    GfxDeviceStartOptions options;
    options.threading.processorCount = 4;
    for (int api : {3, 4, 9})
    {
        options.shellAPI = api;
        ScopedLogCapture capture;
        EXPECT_EQ(InitializeGfxDevice(options), nullptr) << api;
        EXPECT_FALSE(IsGfxDevice());
        EXPECT_FALSE(IsRealGfxDevice());
        // The mode chosen from the options stays; the renderer's narrowing is undone.
        EXPECT_EQ(GetGfxThreadMode(), kGfxThreadModeThreaded) << api;
        // Renderer numbers 4 (no renderer) and 16 keep the threaded mode and so go through the
        // client, which is given up when its real device cannot be made.
        EXPECT_TRUE(capture.Contains("is not built into this program")) << api;
        EXPECT_EQ(capture.Contains("GfxDevice: creating device client; threaded=1"), api != 3) << api;
    }
}

TEST(GfxDeviceSetup, AThreadedRendererGetsTheClientWithItsRenderThread)
{
    SetupTestGlobalsScope scope;
    RegisterGfxBackEnd(kGfxRendererMetal, SetupTestCreateRecordingDevice);
    GfxDeviceStartOptions options;
    options.threading.processorCount = 4;
    options.shellAPI = 4;
    GfxDevice* device = InitializeGfxDevice(options);
    RegisterGfxBackEnd(kGfxRendererMetal, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetGfxThreadMode(), kGfxThreadModeThreaded);
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->IsThreaded());
    EXPECT_NE(&GetRealGfxDevice(), device);
    EXPECT_FALSE(IsRealGfxDeviceThread()); // the render thread holds the device
    DestroyGfxDevice();                    // stops the thread and destroys the real device
    EXPECT_FALSE(IsRealGfxDevice());
}

TEST(GfxDeviceSetup, ARegisteredBackEndIsCreatedDirectAndInstalled)
{
    SetupTestGlobalsScope scope;
    RegisterGfxBackEnd(kGfxRendererGLES3, SetupTestCreateRecordingDevice);
    GfxDeviceStartOptions options;
    options.threading.processorCount = 4; // would be threaded, but this renderer always runs direct
    options.shellAPI = 3;
    options.jobsSyncPoint = "Wait-For-Present";
    GfxDevice* device = InitializeGfxDevice(options);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetGfxThreadMode(), kGfxThreadModeDirect);
    EXPECT_EQ(&GetGfxDevice(), device);
    EXPECT_EQ(&GetRealGfxDevice(), device);
    EXPECT_EQ(device->GetActiveGfxJobsSyncPoint(), kGfxJobsSyncWaitForPresent);
}
