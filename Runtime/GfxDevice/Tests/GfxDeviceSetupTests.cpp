#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderingServices.h"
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
        SetGfxFrameHook(kGfxFrameHookAfterScriptUpdate, nullptr);
        SetGfxFrameHook(kGfxFrameHookAfterScriptLateUpdate, nullptr);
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

namespace
{
std::vector<std::string>* s_SetupSteps = nullptr;

void SetupTestStep(const std::string& step)
{
    if (s_SetupSteps != nullptr)
        s_SetupSteps->push_back(step);
}

GfxDevice* SetupTestCreateNotedDevice(GfxRendererKind)
{
    SetupTestStep("create");
    return new RecordingGfxDevice();
}

void SetupTestBeforeCreation()
{
    SetupTestStep("before creation");
}

void SetupTestCapsReady()
{
    SetupTestStep(IsGfxDevice() ? "caps ready with device" : "caps ready without device");
}

void SetupTestInitialized()
{
    SetupTestStep("initialised");
}

class SetupTestServices : public RenderingServices
{
public:
    void SetActiveRenderTexture(Texture* texture, int mip, int face, int slice, UInt32 flags) override
    {
        SetupTestStep("active " + std::string(texture == nullptr ? "back buffer" : "texture") + " " +
                      std::to_string(mip) + " " + std::to_string(face) + " " + std::to_string(slice) + " " +
                      std::to_string(flags));
    }
    void CreateObjectToObjectMap() override { SetupTestStep("object map"); }
    void DestroyObjectToObjectMap() override { SetupTestStep("object map gone"); }
    void ReloadAllTexturesOnDevice(bool unload, bool upload, int option) override
    {
        SetupTestStep("reload " + std::to_string(unload) + std::to_string(upload) + " " + std::to_string(option));
    }
    void ReleaseAllRenderTextures() override { SetupTestStep("release render textures"); }
};

// Installs the step log, the services and the callbacks for one test and takes them away again.
struct SetupTestStepScope
{
    std::vector<std::string> steps;
    SetupTestServices services;
    RenderingServices* previous;
    GraphicsCaps savedCaps = GetGraphicsCaps();
    SetupTestStepScope()
    {
        s_SetupSteps = &steps;
        previous = SetRenderingServices(&services);
        GetEngineCallbacks().beforeGraphicsDeviceCreation.Register(SetupTestBeforeCreation);
        GetEngineCallbacks().graphicsCapabilitiesReady.Register(SetupTestCapsReady);
    }
    ~SetupTestStepScope()
    {
        GetEngineCallbacks().beforeGraphicsDeviceCreation.Unregister(SetupTestBeforeCreation);
        GetEngineCallbacks().graphicsCapabilitiesReady.Unregister(SetupTestCapsReady);
        SetRenderingServices(previous);
        GetGraphicsCaps() = savedCaps;
        s_SetupSteps = nullptr;
    }
};
} // namespace

TEST(GfxDeviceSetup, StartUpRunsItsStepsInOrderAndShutdownUndoesThem)
{
    SetupTestGlobalsScope scope;
    SetupTestStepScope steps;
    GetGraphicsCaps().hasGPUFences = true;
    RegisterGfxBackEnd(kGfxRendererGLES3, SetupTestCreateNotedDevice);
    GfxDeviceStartOptions options;
    options.shellAPI = 3;
    options.graphicsInitialized = SetupTestInitialized;
    GfxDevice* device = InitializeGfxDevice(options);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(steps.steps, (std::vector<std::string>{"before creation", "create", "caps ready with device",
                                                      "object map", "active back buffer 0 -1 0 0", "initialised"}));
    EXPECT_NE(GetGPUFencePool(), nullptr);
    EXPECT_EQ(GetGfxFrameHook(kGfxFrameHookAfterScriptUpdate), &OnGfxAfterScriptUpdate);
    EXPECT_EQ(GetGfxFrameHook(kGfxFrameHookAfterScriptLateUpdate), &OnGfxAfterScriptLateUpdate);
    EXPECT_TRUE(IsRealGfxDeviceThread()) << "the direct device runs on the starting thread";

    int native = 0;
    device->RegisterNativeTexture(11, &native, kTexDim2D);
    steps.steps.clear();
    DestroyGfxDevice();
    EXPECT_EQ(steps.steps, (std::vector<std::string>{"object map gone"}));
    EXPECT_EQ(GetGPUFencePool(), nullptr);
    EXPECT_EQ(GetRegisteredNativeTexture(11), nullptr) << "the registry's pages went with the device";
}

TEST(GfxDeviceSetup, AFailedStartUpRunsNothingAfterTheCreation)
{
    SetupTestGlobalsScope scope;
    SetupTestStepScope steps;
    GetGraphicsCaps().hasGPUFences = true;
    GfxDeviceStartOptions options;
    options.shellAPI = 3; // no back end registered
    options.graphicsInitialized = SetupTestInitialized;
    ScopedLogCapture capture;
    EXPECT_EQ(InitializeGfxDevice(options), nullptr);
    EXPECT_EQ(steps.steps, (std::vector<std::string>{"before creation"}));
    EXPECT_EQ(GetGPUFencePool(), nullptr);
    EXPECT_EQ(GetGfxFrameHook(kGfxFrameHookAfterScriptUpdate), nullptr);
}

TEST(GfxDeviceSetup, WithoutGPUFencesNoFencePoolIsMade)
{
    SetupTestGlobalsScope scope;
    SetupTestStepScope steps;
    GetGraphicsCaps().hasGPUFences = false;
    RegisterGfxBackEnd(kGfxRendererGLES3, SetupTestCreateNotedDevice);
    GfxDeviceStartOptions options;
    options.shellAPI = 3;
    ASSERT_NE(InitializeGfxDevice(options), nullptr);
    EXPECT_EQ(GetGPUFencePool(), nullptr);
}

TEST(GfxDeviceSetup, TheFrameHooksSyncGraphicsJobsOnlyAtTheChosenPosition)
{
    SetupTestGlobalsScope scope;
    RegisterGfxBackEnd(kGfxRendererGLES3, SetupTestCreateRecordingDevice);
    GfxDeviceStartOptions options;
    options.shellAPI = 3;
    options.jobsSyncPoint = "after-script-late-update";
    RecordingGfxDevice* device = static_cast<RecordingGfxDevice*>(InitializeGfxDevice(options));
    ASSERT_NE(device, nullptr);
    device->ClearRecords();
    GetGfxFrameHook(kGfxFrameHookAfterScriptUpdate)();
    EXPECT_TRUE(device->RecordsNamed("SyncGfxJobs").empty());
    GetGfxFrameHook(kGfxFrameHookAfterScriptLateUpdate)();
    EXPECT_EQ(device->RecordsNamed("SyncGfxJobs").size(), 1u);
}

TEST(GfxDeviceSetup, DepthStencilFormatIsTheFirstRenderableCandidateOfTheKind)
{
    struct Case
    {
        UInt32 kind;
        std::vector<int> renderable;
        int expected;
    };
    const Case cases[] = {
        {0, {90, 92, 94}, 0}, {1, {90, 92, 94}, 90}, {1, {92, 94}, 92}, {1, {}, 94},
        {2, {90}, 94},        {2, {92}, 92},         {2, {94}, 94},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;
    for (const Case& c : cases)
    {
        std::fill(std::begin(caps.formatUsage), std::end(caps.formatUsage), 0u);
        for (int format : c.renderable)
            caps.formatUsage[format] = 1u << kGraphicsFormatUsageRender;
        EXPECT_EQ(GetDepthStencilFormatForKind(c.kind), c.expected) << c.kind << " " << c.renderable.size();
    }
    // Sampling alone does not make a format a render target.
    std::fill(std::begin(caps.formatUsage), std::end(caps.formatUsage), 0u);
    caps.formatUsage[90] = 1u << kGraphicsFormatUsageSample;
    caps.formatUsage[92] = 1u << kGraphicsFormatUsageRender;
    EXPECT_EQ(GetDepthStencilFormatForKind(1), 92);
    {
        ScopedLogCapture capture;
        EXPECT_EQ(GetDepthStencilFormatForKind(3), 0);
        EXPECT_TRUE(capture.Contains("GetDepthStencilFormatForKind: unknown depth kind 3"));
    }
    caps = saved;
}

TEST(GfxDeviceSetup, RecreatingResourcesReloadsTexturesRefusesShadersThenReleasesRenderTextures)
{
    struct Case
    {
        UInt32 flags;
        std::vector<std::string> steps;
        bool shaderError;
    };
    const Case cases[] = {
        {7, {"reload 11 0", "release render textures"}, true},
        {1, {"release render textures"}, false},
        {2, {}, true},
        {4, {"reload 11 0"}, false},
        {0, {}, false},
    };
    for (const Case& c : cases)
    {
        SetupTestStepScope steps;
        ScopedLogCapture capture;
        RecreateGraphicsResources(c.flags);
        EXPECT_EQ(steps.steps, c.steps) << c.flags;
        EXPECT_EQ(capture.Contains("Cannot reload shaders on this platform"), c.shaderError) << c.flags;
    }
}

TEST(GfxDeviceSetup, AClientWithoutRenderThreadLeavesTheStartingThreadExecutingCommands)
{
    SetupTestGlobalsScope scope;
    RegisterGfxBackEnd(kGfxRendererMetal, SetupTestCreateRecordingDevice);
    SetGfxRenderThread(0);
    GfxDeviceStartOptions options;
    options.threading.forceSingleThread = true;
    options.shellAPI = 4;
    GfxDevice* device = InitializeGfxDevice(options);
    RegisterGfxBackEnd(kGfxRendererMetal, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetGfxThreadMode(), kGfxThreadModeClient);
    EXPECT_NE(&GetRealGfxDevice(), device);
    EXPECT_TRUE(IsRealGfxDeviceThread());
}
