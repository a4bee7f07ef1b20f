// Render-surface operations with commands of their own: run directly on the oracle device, through
// the client without a thread and through the client with its render thread on a small ring, the
// device logs must be equal, and the threaded client must not take the device for them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
};

SurfTests_Result SurfTests_Run(ClientOracleMode mode)
{
    ClientOracleRig rig(mode, kSurfTestRing);
    SurfTests_Script(rig.Api());
    rig.Api().SyncWithGPU();
    return {rig.device->WorkLog(), rig.device->FullLog()};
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
    EXPECT_EQ(direct.work, SurfTests_Run(kClientOraclePassThrough).work) << "without a thread";
    EXPECT_EQ(direct.work, SurfTests_Run(kClientOracleThreaded).work) << "with the render thread";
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
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecording(list));
        ASSERT_NE(nullptr, list);
        list->Call(nullptr);
        list->Call(nullptr);
        list->Release();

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
