// Render-surface operations with commands of their own: run directly on the oracle device, through
// the client without a thread and through the client with its render thread on a small ring, the
// device logs must be equal, and the threaded client must not take the device for them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
const UInt32 kSurfTestRing = 4096;

// Each operation with values that differ per field, a null surface, names (one missing), and enough repeats that the
// small ring wraps in the middle of a record.
void SurfTests_Script(GfxDevice& api)
{
    RenderSurfaceBase* colour = api.AllocRenderSurface(true);
    RenderSurfaceBase* depth = api.AllocRenderSurface(false);
    RenderSurfaceBase* other = api.AllocRenderSurface(true);
    api.SetWireframe(true); // first marker: the surface operations follow
    for (int round = 0; round < 60; ++round)
    {
        const UInt32 n = UInt32(round);
        api.SetColorSurfaceKeepHint(colour, (round & 1) != 0);
        api.SetDepthSurfaceKeepHint(depth, (round & 1) == 0);
        api.SetColorSurfaceLoadHint(colour, 3 + n, 70 + n, (round & 2) != 0, 0.25f * float(round));
        api.SetDepthSurfaceLoadHint(depth, (round & 4) != 0, 11 + n, 90 + n, (round & 1) != 0, -1.5f - float(round));
        api.SetSurfaceResolveFlags(round % 3 == 0 ? nullptr : colour, 0xA0000000u + n);
        api.GenerateMips(round % 5 == 0 ? nullptr : colour);
        api.ResolveColorSurface(colour, round % 4 == 0 ? other : colour);
        api.ResolveDepthSurface(depth, round % 7 == 0 ? nullptr : depth);
        api.GrabIntoRenderTexture(colour, round % 3 == 0 ? nullptr : depth, round, -round, 16 + round, 8 + round);
    }
    api.SetRenderSurfaceName(colour, "ShColourTarget");
    api.SetRenderSurfaceName(depth, nullptr);
    api.SetWireframe(false); // second marker
    api.SyncWithGPU();
    api.DeallocRenderSurface(depth);
    api.DeallocRenderSurface(colour);
    api.DeallocRenderSurface(other);
}

struct SurfTests_Result
{
    std::vector<std::string> work;
    std::vector<std::string> full;
    int clientRecordsSeen = 0;
};

SurfTests_Result SurfTests_Run(ClientOracleMode mode)
{
    ClientOracleRig rig(mode, kSurfTestRing);
    SurfTests_Script(rig.Api());
    rig.Api().SyncWithGPU();
    return {rig.device->WorkLog(), rig.device->FullLog(), rig.device->ClientRecordsSeen()};
}

size_t SurfTests_Count(const std::vector<std::string>& log, const char* prefix)
{
    size_t found = 0;
    for (const std::string& record : log)
        found += record.rfind(prefix, 0) == 0 ? 1 : 0;
    return found;
}
} // namespace

TEST(GfxDeviceClientSurfaces, SurfaceHintsReachTheDeviceAlikeInAllThreeModes)
{
    const SurfTests_Result direct = SurfTests_Run(kClientOracleDirect);
    for (const char* name : {"SetColorSurfaceKeepHint(", "SetDepthSurfaceKeepHint(", "SetColorSurfaceLoadHint(",
                             "SetDepthSurfaceLoadHint(", "SetSurfaceResolveFlags(", "GenerateMips(", "ResolveColorSurface(",
                             "ResolveDepthSurface(", "GrabIntoRenderTexture("})
        EXPECT_EQ(60u, SurfTests_Count(direct.work, name)) << name;
    ASSERT_EQ(2u, SurfTests_Count(direct.work, "SetRenderSurfaceName("));
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        const SurfTests_Result through = SurfTests_Run(mode);
        EXPECT_EQ(direct.work, through.work) << (mode == kClientOracleThreaded ? "with the render thread" : "without");
        EXPECT_EQ(0, through.clientRecordsSeen) << "the real device saw only its own surfaces";
    }
}

// Hints replay from a list like any streamed state; a name is taken at once and cannot be replayed.
TEST(GfxDeviceClientSurfaces, RecordedHintsReplayButANameMakesTheRecordingUnreplayable)
{
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        ClientOracleRig rig(mode, kSurfTestRing);
        GfxDeviceClient& client = *rig.client;
        RenderSurfaceBase* colour = client.AllocRenderSurface(true);

        ASSERT_TRUE(client.BeginRecording());
        client.GenerateMips(colour);
        client.SetColorSurfaceLoadHint(colour, 4, 5, true, 2.5f);
        ASSERT_TRUE(ClientOracleEndRecordingAndCallTwice(client));

        ASSERT_TRUE(client.BeginRecording());
        client.SetRenderSurfaceName(colour, "ShNamed");
        GfxDisplayList* named = nullptr;
        EXPECT_FALSE(client.EndRecording(named));
        EXPECT_EQ(nullptr, named);
        client.SyncWithGPU();
        EXPECT_EQ(3u, rig.device->CountNamed("GenerateMips")) << "run at the end and called twice";
        EXPECT_EQ(3u, rig.device->CountNamed("SetColorSurfaceLoadHint"));
        EXPECT_EQ(1u, rig.device->CountNamed("SetRenderSurfaceName")) << "executed once";
        client.DeallocRenderSurface(colour);
    }
}

TEST(GfxDeviceClientSurfaces, ThreadedClientStreamsSurfaceHintsWithoutTakingTheDevice)
{
    std::vector<std::string> between;
    ASSERT_TRUE(ClientOracleBetweenMarkers(SurfTests_Run(kClientOracleThreaded).full, between));
    EXPECT_EQ(9u * 60u + 2u, between.size()) << "only the surface operations lie between the markers";
    EXPECT_EQ(0u, SurfTests_Count(between, "AcquireThreadOwnership("));
    EXPECT_EQ(0u, SurfTests_Count(between, "ReleaseThreadOwnership("));
}

// ---------------------------------------------------------------- surface records and targets

namespace
{
int s_SurfTestsBlits = 0;
void SurfTests_Blit(int, void*)
{
    ++s_SurfTestsBlits;
}

// Creation (one failing), a multi-sampled target linked to the surface it resolves into, targets,
// clears and draws, an alias, description copies, scaling, discards, a custom blit, a render pass
// that resolves, and destruction.
void SurfTests_LifetimeScript(GfxDevice& api, std::vector<std::string>& answers, std::vector<std::string>& bound)
{
    RenderSurfaceHandle colour = api.CreateRenderColorSurface(7, 64, 32, 1, 1, kTexDim2D, 4, kSurfaceMipmaps);
    RenderSurfaceHandle depth = api.CreateRenderDepthSurface(8, 64, 32, 1, 1, kTexDim2D, 5, 0);
    RenderSurfaceHandle msaa = api.CreateRenderColorSurface(9, 64, 32, 4, 1, kTexDim2D, 4, 0);
    RenderSurfaceHandle failing =
        api.CreateRenderColorSurface(10, 16, 16, 1, 1, kTexDim2D, ClientOracleDevice::kFailingSurfaceFormat, 0);
    msaa->resolveSurface = colour;
    RenderSurfaceHandle alias = AliasRenderSurface(api, 11, *msaa);

    RenderTargetSetup targets;
    targets.colour[0] = msaa;
    targets.colour[1] = colour;
    targets.depth = depth;
    targets.colourCount = 2;
    targets.colourLoadAction[1] = kGfxLoadActionClear;
    SetRenderTargets(api, targets);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    api.Clear(kGfxClearAll, grey, 1.0f, 0);
    api.DrawProcedural(kPrimitiveTriangles, 3, 1);
    // The client answers these itself (the oracle device does not keep targets).
    bound.push_back(std::to_string(api.GetActiveRenderTargetCount()) + " " +
                    std::to_string(api.GetActiveRenderColorSurface(1) == colour) + " " +
                    std::to_string(api.GetActiveRenderDepthSurface() == depth) + " " +
                    std::to_string(api.GetActiveRenderTargetWidth()) + " " +
                    std::to_string(api.IsActiveRenderTargetBackBuffer()));

    api.CopyRenderSurfaceDesc(alias, colour);
    api.ScaleRenderSurface(colour, 0.5f, 0.25f);
    api.DiscardContents(depth);
    UInt8 blit[32] = {};
    std::memcpy(blit + 8, &colour, sizeof(colour));
    blit[16] = 0x5A;
    api.IssuePluginCustomBlit(&SurfTests_Blit, blit);

    RenderPassSetup pass;
    pass.attachments.resize(1);
    pass.attachments[0].surface = msaa;
    pass.attachments[0].storeAction = kGfxStoreActionResolve;
    pass.subPasses.resize(1);
    pass.subPasses[0].colorOutputs = {0};
    BeginRenderPass(api, pass);
    bound.push_back(std::to_string(api.GetActiveRenderColorSurface(0) == msaa) + " " +
                    std::to_string(api.GetActiveRenderTargetCount()));
    EndRenderPass(api);

    api.SyncWithGPU();
    answers.push_back(std::to_string(failing->flags & kSurfaceCreationFailed) + " " +
                      std::to_string(colour->flags & kSurfaceCreationFailed));
    for (RenderSurfaceHandle* surface : {&alias, &failing, &msaa, &depth, &colour})
        api.DestroyRenderSurface(*surface);
    answers.push_back(std::to_string(colour == nullptr));
}
} // namespace

// An 8x8 colour and depth surface and the setup that binds them.
RenderTargetSetup SurfTests_Pair(GfxDevice& api, RenderSurfaceHandle& colour, RenderSurfaceHandle& depth)
{
    colour = api.CreateRenderColorSurface(1, 8, 8, 1, 1, kTexDim2D, 4, 0);
    depth = api.CreateRenderDepthSurface(3, 8, 8, 1, 1, kTexDim2D, 5, 0);
    RenderTargetSetup targets;
    targets.colour[0] = colour;
    targets.depth = depth;
    targets.colourCount = 1;
    return targets;
}

// The direct log without the device's own record helpers, which the client runs on its records.
std::vector<std::string> SurfTests_WithoutRecordHelpers(const std::vector<std::string>& log)
{
    std::vector<std::string> out;
    for (const std::string& record : log)
    {
        bool keep = true;
        for (const char* prefix : {"CreateRenderColorSurface(", "CreateRenderDepthSurface(", "DestroyRenderSurface("})
            keep = keep && record.rfind(prefix, 0) != 0;
        if (keep)
            out.push_back(record);
    }
    return out;
}

TEST(GfxDeviceClientSurfaces, SurfaceLifetimeTargetsAndPassesReachTheDeviceAlikeInAllThreeModes)
{
    std::vector<std::string> directAnswers;
    std::vector<std::string> direct;
    for (const ClientOracleMode mode : {kClientOracleDirect, kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleDirect ? "direct" : mode == kClientOracleThreaded ? "threaded" : "without");
        s_SurfTestsBlits = 0;
        std::vector<std::string> answers;
        std::vector<std::string> bound;
        ClientOracleRig rig(mode, kSurfTestRing);
        const size_t handOvers = rig.device->CountNamed("AcquireThreadOwnership");
        SurfTests_LifetimeScript(rig.Api(), answers, bound);
        rig.Api().SyncWithGPU();
        EXPECT_EQ(handOvers, rig.device->CountNamed("AcquireThreadOwnership")) << "no call took the device";
        EXPECT_EQ(1, s_SurfTestsBlits);
        EXPECT_EQ(0, rig.device->ClientRecordsSeen()) << "the real device saw only its own surfaces";
        if (mode == kClientOracleDirect)
        {
            direct = SurfTests_WithoutRecordHelpers(rig.device->WorkLog());
            directAnswers = answers;
            // What the script must have produced for the comparison to mean something.
            EXPECT_EQ(5u, SurfTests_Count(direct, "DestroyRenderSurfacePlatform("));
            EXPECT_EQ(1u, SurfTests_Count(direct, "ResolveColorSurface(#3,#1,")) << "msaa resolved into colour";
            EXPECT_EQ(1u, SurfTests_Count(direct, "AliasRenderSurfacePlatform("));
            EXPECT_EQ((std::vector<std::string>{"64 0", "1"}), answers);
            continue;
        }
        EXPECT_EQ(direct, rig.device->WorkLog());
        EXPECT_EQ(directAnswers, answers);
        EXPECT_EQ((std::vector<std::string>{"2 1 1 64 0", "1 1"}), bound);
    }
}

TEST(GfxDeviceClientSurfaces, TargetsWithoutARealSurfaceStandForTheRealBackBuffer)
{
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        ClientOracleRig rig(mode, kSurfTestRing);
        GfxDeviceClient& client = *rig.client;
        // A record with no real surface behind it yet.
        void* pending = client.AllocSurfaceProxy();
        static_cast<RenderSurfaceBase*>(pending)->isColor = true;
        RenderSurfaceHandle made = client.CreateRenderColorSurface(3, 8, 8, 1, 1, kTexDim2D, 4, 0);
        RenderTargetSetup targets;
        targets.colour[0] = static_cast<RenderSurfaceBase*>(pending);
        targets.colour[1] = nullptr;
        targets.colour[2] = made;
        targets.colourCount = 3;
        SetRenderTargets(client, targets);
        client.SyncWithGPU();
        const RenderTargetSetup seen = rig.device->LastTargets();
        EXPECT_EQ(rig.device->GetBackBufferColorSurface(), seen.colour[0]) << "not created yet";
        EXPECT_EQ(rig.device->GetBackBufferColorSurface(), seen.colour[1]) << "null";
        EXPECT_EQ(static_cast<ClientDeviceRenderSurface*>(made)->realSurface, seen.colour[2]);
        EXPECT_EQ(rig.device->GetBackBufferDepthSurface(), seen.depth) << "no depth surface";
        EXPECT_EQ(0, rig.device->ClientRecordsSeen());
        client.DestroyRenderSurface(made);
        client.FreeSurfaceProxy(&pending);
        EXPECT_EQ(nullptr, pending);
    }
}

TEST(GfxDeviceClientSurfaces, MismatchedColourAndDepthSizesAreReportedButTheTargetsAreStillSet)
{
    const char* const kMessage = "Dimensions of color surface does not match dimensions of depth surface";
    struct Case
    {
        const char* name;
        UInt16 colourWidth, colourHeight, depthWidth, depthHeight;
        bool backBufferColour;
        bool reported;
    };
    const Case cases[] = {
        {"equal sizes", 64, 32, 64, 32, false, false},
        {"other width", 64, 32, 32, 32, false, true},
        {"other height", 64, 32, 64, 16, false, true},
        {"the back buffer as first colour", 0, 0, 64, 16, true, false},
    };
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            ClientOracleRig rig(mode, kSurfTestRing);
            GfxDeviceClient& client = *rig.client;
            RenderSurfaceHandle colour =
                c.backBufferColour ? client.GetBackBufferColorSurface()
                                   : client.CreateRenderColorSurface(1, c.colourWidth, c.colourHeight, 1, 1, kTexDim2D, 4, 0);
            RenderSurfaceHandle depth =
                client.CreateRenderDepthSurface(2, c.depthWidth, c.depthHeight, 1, 1, kTexDim2D, 5, 0);
            RenderTargetSetup targets;
            targets.colour[0] = colour;
            targets.depth = depth;
            targets.colourCount = 1;
            {
                ScopedLogCapture capture;
                SetRenderTargets(client, targets);
                EXPECT_EQ(c.reported, capture.Contains(kMessage));
            }
            client.SyncWithGPU();
            EXPECT_EQ(1u, rig.device->CountNamed("SetRenderTargetsImpl")) << "set all the same";
            client.DestroyRenderSurface(depth);
            client.DestroyRenderSurface(colour); // the back buffer is never destroyed
        }
    }
}

TEST(GfxDeviceClientSurfaces, LoadStatesAreTrackedOnlyWhileTheStatsTimerIsOpen)
{
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        ClientOracleRig rig(mode, kSurfTestRing);
        GfxDeviceClient& client = *rig.client;
        auto state = [](RenderSurfaceHandle s) { return static_cast<ClientDeviceRenderSurface*>(s)->loadState; };
        RenderSurfaceHandle a = nullptr;
        RenderSurfaceHandle d = nullptr;
        const RenderTargetSetup first = SurfTests_Pair(client, a, d);
        RenderSurfaceHandle b = client.CreateRenderColorSurface(2, 8, 8, 1, 1, kTexDim2D, 4, 0);
        RenderTargetSetup second = first;
        second.colour[0] = b;

        // Closed timer: nothing is recorded.
        SetRenderTargets(client, first);
        client.Clear(kGfxClearAll, nullptr, 1.0f, 0);
        client.BeforeDrawCall();
        EXPECT_EQ(0u, state(a));
        EXPECT_EQ(0u, state(d));

        client.StartStatsTimer();
        client.Clear(kGfxClearColor, nullptr, 1.0f, 0);
        EXPECT_EQ(1u, state(a));
        EXPECT_EQ(0u, state(d)) << "colour only";
        client.Clear(kGfxClearStencil, nullptr, 1.0f, 0);
        EXPECT_EQ(1u, state(d));
        client.BeforeDrawCall();
        EXPECT_EQ(2u, state(a));
        EXPECT_EQ(2u, state(d));
        SetRenderTargets(client, second);
        EXPECT_EQ(3u, state(a)) << "unbound after it was drawn into";
        EXPECT_EQ(0u, state(b));
        EXPECT_EQ(2u, state(d)) << "still bound";
        SetRenderTargets(client, first);
        EXPECT_EQ(0u, state(b)) << "unbound without anything recorded";
        client.NotifyRenderTargetSet();
        EXPECT_EQ(0u, state(a));
        EXPECT_EQ(0u, state(d));
        client.BeforeDrawCall();
        client.DiscardContents(a);
        EXPECT_EQ(0u, state(a));
        EXPECT_EQ(kGfxLoadActionDontCare, a->loadAction);
        client.NotifyDepthSurfaceDiscard(d);
        EXPECT_EQ(0u, state(d));
        client.BeforeDrawCall();
        client.StopStatsTimer();

        client.Clear(kGfxClearAll, nullptr, 1.0f, 0);
        SetRenderTargets(client, second);
        EXPECT_EQ(2u, state(a)) << "closed timer: unchanged";
        EXPECT_EQ(2u, state(d));
        client.SyncWithGPU();
        for (RenderSurfaceHandle* s : {&a, &b, &d})
            client.DestroyRenderSurface(*s);
    }
}

TEST(GfxDeviceClientSurfaces, BackBufferRecordsFollowTheRealDevicesBackBuffer)
{
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        ClientOracleRig rig(mode, kSurfTestRing);
        GfxDeviceClient& client = *rig.client;
        auto record = [&client](int i)
        {
            return static_cast<ClientDeviceRenderSurface*>(i == 0 ? client.GetBackBufferColorSurface()
                                                                  : client.GetBackBufferDepthSurface());
        };
        RenderSurfaceHandle realColour = rig.device->GetBackBufferColorSurface();
        RenderSurfaceHandle realDepth = rig.device->GetBackBufferDepthSurface();
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(1, record(i)->isClientProxy);
            EXPECT_TRUE(record(i)->isBackBuffer);
            EXPECT_EQ(i == 0, record(i)->isColor);
        }
        EXPECT_EQ(realColour, record(0)->realSurface);
        EXPECT_EQ(realDepth, record(1)->realSurface);

        client.SetDisplayTarget(1);
        client.SyncWithGPU();
        EXPECT_NE(realColour, rig.device->GetBackBufferColorSurface()) << "display 1 has its own";
        EXPECT_EQ(rig.device->GetBackBufferColorSurface(), record(0)->realSurface);
        EXPECT_EQ(rig.device->GetBackBufferDepthSurface(), record(1)->realSurface);
        client.ResetContextState(true); // waits: the records are current without a sync
        EXPECT_EQ(realColour, record(0)->realSurface);
        EXPECT_EQ(realDepth, record(1)->realSurface);

        // A swap: the real back buffer takes the descriptions of the given surfaces, and so do
        // the client's records, which stay client back-buffer records.
        RenderSurfaceHandle colour = client.CreateRenderColorSurface(5, 320, 200, 1, 1, kTexDim2D, 4, 0);
        RenderSurfaceHandle depth = client.CreateRenderDepthSurface(6, 320, 200, 1, 1, kTexDim2D, 5, 0);
        static_cast<ClientDeviceRenderSurface*>(colour)->proxyValue = 42;
        client.SetBackBufferSurfaces(*colour, *depth);
        EXPECT_EQ(320, record(0)->width);
        EXPECT_EQ(42u, record(0)->proxyValue);
        EXPECT_EQ(6u, record(1)->textureID);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(record(i)->isBackBuffer);
            EXPECT_EQ(1, record(i)->isClientProxy);
        }
        client.SyncWithGPU();
        EXPECT_EQ(320, realColour->width);
        EXPECT_TRUE(realColour->isBackBuffer);
        EXPECT_EQ(6u, realDepth->textureID);
        EXPECT_EQ(0, realColour->isClientProxy);
        EXPECT_EQ(0, rig.device->ClientRecordsSeen());
        client.DestroyRenderSurface(colour);
        client.DestroyRenderSurface(depth);
    }
}

TEST(GfxDeviceClientSurfaces, DescriptionCopiesKeepTheProxyValueAndLoadStateButNotTheRealSurface)
{
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        ClientOracleRig rig(mode, kSurfTestRing);
        GfxDeviceClient& client = *rig.client;
        auto* source = static_cast<ClientDeviceRenderSurface*>(client.CreateRenderColorSurface(1, 30, 20, 1, 1, kTexDim2D, 4, 0));
        auto* destination = static_cast<ClientDeviceRenderSurface*>(client.AllocRenderSurface(true));
        source->proxyValue = 9;
        source->loadState = kClientSurfaceDrawn;
        client.SyncWithGPU();
        RenderSurfaceHandle realDestination = destination->realSurface;
        RenderSurfaceHandle realSource = source->realSurface;
        ASSERT_NE(nullptr, realDestination);
        client.CopyRenderSurfaceDesc(destination, source);
        EXPECT_EQ(30, destination->width);
        EXPECT_EQ(9u, destination->proxyValue);
        EXPECT_EQ(UInt32(kClientSurfaceDrawn), destination->loadState);
        client.SyncWithGPU();
        EXPECT_EQ(realDestination, destination->realSurface);
        EXPECT_EQ(30, realDestination->width) << "the real surfaces were copied too";
        EXPECT_NE(realSource, realDestination);
        EXPECT_EQ(0, rig.device->ClientRecordsSeen());
        RenderSurfaceHandle s = source;
        client.DestroyRenderSurface(s);
        client.DeallocRenderSurface(destination);
    }
}

TEST(GfxDeviceClientSurfaces, SurfaceProxiesAreClientBookkeepingOnly)
{
    ClientOracleRig rig(kClientOracleThreaded, kSurfTestRing);
    GfxDeviceClient& client = *rig.client;
    client.SyncWithGPU();
    const size_t before = rig.device->FullLog().size();
    void* proxy = client.AllocSurfaceProxy();
    ASSERT_NE(nullptr, proxy);
    auto* record = static_cast<ClientDeviceRenderSurface*>(proxy);
    EXPECT_EQ(1, record->isClientProxy);
    EXPECT_FALSE(record->isColor);
    EXPECT_EQ(1, record->samples);
    EXPECT_EQ(1, record->mipCount);
    EXPECT_EQ(kTexDim2D, record->dimension);
    EXPECT_EQ(nullptr, record->realSurface);

    RenderSurfaceBase real;
    real.width = 77;
    real.isColor = true;
    client.InitSurfaceProxy(&proxy, &real, 1234);
    EXPECT_EQ(&real, record->realSurface);
    EXPECT_EQ(&real, GetRealRenderSurface(record));
    EXPECT_EQ(77, record->width);
    EXPECT_EQ(1234u, record->proxyValue);
    EXPECT_EQ(0u, record->loadState);
    EXPECT_EQ(1, record->isClientProxy) << "still a client record";

    {
        // A proxy stands for a real surface, never for another client record.
        void* other = client.AllocSurfaceProxy();
        ScopedLogCapture capture;
        client.InitSurfaceProxy(&other, record, 5);
        EXPECT_TRUE(capture.Contains("InitSurfaceProxy"));
        EXPECT_EQ(nullptr, static_cast<ClientDeviceRenderSurface*>(other)->realSurface);
        client.FreeSurfaceProxy(&other);
    }
    client.FreeSurfaceProxy(&proxy);
    EXPECT_EQ(nullptr, proxy);
    EXPECT_EQ(&real, GetRealRenderSurface(&real));
    EXPECT_EQ(nullptr, GetRealRenderSurface(nullptr));
    client.SyncWithGPU();
    EXPECT_EQ(before + 1, rig.device->FullLog().size()) << "only the sync reached the device";
}

TEST(GfxDeviceClientSurfaces, RecordedTargetChangesReplayButSurfaceCreationIsRefused)
{
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        ClientOracleRig rig(mode, kSurfTestRing);
        GfxDeviceClient& client = *rig.client;
        RenderSurfaceHandle colour = nullptr;
        RenderSurfaceHandle depth = nullptr;
        const RenderTargetSetup targets = SurfTests_Pair(client, colour, depth);

        ASSERT_TRUE(client.BeginRecording());
        SetRenderTargets(client, targets);
        client.DiscardContents(depth);
        client.CopyRenderSurfaceDesc(depth, depth);
        client.SetBackBufferSurfaces(*client.GetBackBufferColorSurface(), *client.GetBackBufferDepthSurface());
        client.SetDisplayTarget(0);
        ASSERT_TRUE(ClientOracleEndRecordingAndCallTwice(client));
        client.SyncWithGPU();
        EXPECT_EQ(3u, rig.device->CountNamed("SetRenderTargetsImpl"));
        EXPECT_EQ(3u, rig.device->CountNamed("DiscardContents"));
        EXPECT_EQ(3u, rig.device->CountNamed("SetBackBufferSurfaces"));
        EXPECT_EQ(3u, rig.device->CountNamed("SetDisplayTarget"));

        for (int kind = 0; kind < 3; ++kind)
        {
            SCOPED_TRACE(kind);
            const size_t allocations = rig.device->CountNamed("AllocRenderSurface");
            ASSERT_TRUE(client.BeginRecording());
            RenderSurfaceHandle made = nullptr;
            if (kind == 0)
                made = client.CreateRenderColorSurface(3, 8, 8, 1, 1, kTexDim2D, 4, 0);
            else if (kind == 1)
                client.DestroyRenderSurface(depth);
            else
                client.ResetContextState(false);
            GfxDisplayList* refused = nullptr;
            EXPECT_FALSE(client.EndRecording(refused)) << "cannot be replayed";
            EXPECT_EQ(nullptr, refused);
            client.SyncWithGPU();
            EXPECT_EQ(allocations + (kind == 0 ? 1 : 0), rig.device->CountNamed("AllocRenderSurface"))
                << "executed once";
            if (made != nullptr)
            {
                EXPECT_NE(nullptr, static_cast<ClientDeviceRenderSurface*>(made)->realSurface);
                client.DestroyRenderSurface(made);
            }
        }
        EXPECT_EQ(nullptr, depth);
        EXPECT_EQ(0, rig.device->ClientRecordsSeen());
        client.DestroyRenderSurface(colour);
    }
}

TEST(GfxDeviceClientSurfaces, CopyingStateKeepsBoundSurfacesOnlyWhenTheyAreTheOtherDevicesToo)
{
    ClientOracleRig rig(kClientOraclePassThrough, kSurfTestRing);
    ClientOracleRig otherRig(kClientOraclePassThrough, kSurfTestRing);
    GfxDeviceClient& client = *rig.client;
    GfxDeviceClient& other = *otherRig.client;
    RenderSurfaceHandle colour = client.CreateRenderColorSurface(1, 8, 8, 1, 1, kTexDim2D, 4, 0);
    RenderTargetSetup targets;
    targets.colour[0] = colour;
    targets.colourCount = 1;
    SetRenderTargets(client, targets);
    SetRenderTargets(other, targets); // the same records bound on both

    client.CopyStateFrom(other);
    EXPECT_EQ(colour, client.GetActiveRenderColorSurface(0)) << "the same surfaces: kept";
    client.CopyStateFrom(client);
    EXPECT_EQ(1, client.GetActiveRenderTargetCount());

    RenderSurfaceHandle another = other.CreateRenderColorSurface(2, 8, 8, 1, 1, kTexDim2D, 4, 0);
    targets.colour[0] = another;
    SetRenderTargets(other, targets);
    client.CopyStateFrom(other);
    EXPECT_EQ(nullptr, client.GetActiveRenderColorSurface(0)) << "another device's surfaces are never adopted";
    EXPECT_EQ(nullptr, client.GetActiveRenderDepthSurface());
    EXPECT_EQ(0, client.GetActiveRenderTargetCount());
    other.DestroyRenderSurface(another);
    client.DestroyRenderSurface(colour);
}

TEST(GfxDeviceClientSurfaces, SurfaceCommandsHaveTheirEncodings)
{
    ClientOracleDevice* device = new ClientOracleDevice();
    GfxDeviceClient client(device, true, 4096);
    RenderSurfaceHandle a = client.AllocRenderSurface(true);
    RenderSurfaceHandle b = client.AllocRenderSurface(false);
    client.CopyRenderSurfaceDesc(a, a); // the same record: nothing is written
    a->width = 300;
    client.CreateColorSurfacePlatform(a, 4);
    RenderTargetSetup targets;
    targets.colour[0] = a;
    targets.depth = b;
    targets.colourCount = 1;
    targets.mipLevel = 2;
    SetRenderTargets(client, targets);
    client.SetBackBufferSurfaces(*a, *b);
    client.SetDisplayTarget(3);
    client.SyncWithGPU();
    const ThreadedStreamBuffer& s = *client.GetCurrentStream();
    const char* bytes = static_cast<const char*>(s.GetBuffer());
    const ClientStreamBytes at{bytes};
    // 0 and 4: the creating thread's hand-over. AllocRenderSurface: id, the record (8-aligned), colour.
    EXPECT_EQ(10147u, at.Word(8));
    EXPECT_EQ(a, at.Pointer(16));
    EXPECT_EQ(1u, at.Word(24));
    EXPECT_EQ(10147u, at.Word(28));
    EXPECT_EQ(b, at.Pointer(32));
    EXPECT_EQ(0u, at.Word(40));
    // CreateColorSurfacePlatform: [format, pad, record], then the description as it was sent.
    EXPECT_EQ(10063u, at.Word(44));
    EXPECT_EQ(4u, at.Word(48));
    EXPECT_EQ(a, at.Pointer(56));
    UInt16 width;
    std::memcpy(&width, bytes + 64 + offsetof(RenderSurfaceBase, width), 2);
    EXPECT_EQ(300, width);
    // SetRenderTargetsImpl: the 112-byte setup as is, 8-aligned.
    EXPECT_EQ(10074u, at.Word(104));
    EXPECT_EQ(a, at.Pointer(112));
    EXPECT_EQ(b, at.Pointer(112 + 64));
    EXPECT_EQ(1u, at.Word(112 + 72));
    EXPECT_EQ(2u, at.Word(112 + 76));
    // SetBackBufferSurfaces: the two given surfaces, then the client's two back-buffer records.
    EXPECT_EQ(10077u, at.Word(224));
    EXPECT_EQ(a, at.Pointer(232));
    EXPECT_EQ(b, at.Pointer(240));
    EXPECT_EQ(client.GetBackBufferColorSurface(), at.Pointer(248));
    EXPECT_EQ(client.GetBackBufferDepthSurface(), at.Pointer(256));
    // SetDisplayTarget: the index, then the back-buffer records.
    EXPECT_EQ(10210u, at.Word(264));
    EXPECT_EQ(3u, at.Word(268));
    EXPECT_EQ(client.GetBackBufferColorSurface(), at.Pointer(272));
    EXPECT_EQ(client.GetBackBufferDepthSurface(), at.Pointer(280));
    EXPECT_EQ(10102u, at.Word(288));
    client.DeallocRenderSurface(a);
    client.DeallocRenderSurface(b);
}
