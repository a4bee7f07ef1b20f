// Render-surface operations with commands of their own: run directly on the oracle device, through
// the client without a thread and through the client with its render thread on a small ring, the
// device logs must be equal, and the threaded client must not take the device for them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
const UInt32 kSurfTestRing = 4096;

// Each operation with values that differ per field, a null surface, and enough repeats that the
// small ring wraps in the middle of a record.
void SurfTests_Script(GfxDevice& api)
{
    RenderSurfaceBase* colour = api.AllocRenderSurface(true);
    RenderSurfaceBase* depth = api.AllocRenderSurface(false);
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
    }
    api.SetWireframe(false); // second marker
    api.SyncWithGPU();
    api.DeallocRenderSurface(depth);
    api.DeallocRenderSurface(colour);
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
                             "SetDepthSurfaceLoadHint(", "SetSurfaceResolveFlags(", "GenerateMips("})
        EXPECT_EQ(60u, SurfTests_Count(direct.work, name)) << name;
    EXPECT_EQ(direct.work, SurfTests_Run(kClientOraclePassThrough).work) << "without a thread";
    EXPECT_EQ(direct.work, SurfTests_Run(kClientOracleThreaded).work) << "with the render thread";
}

TEST(GfxDeviceClientSurfaces, ThreadedClientStreamsSurfaceHintsWithoutTakingTheDevice)
{
    const std::vector<std::string> full = SurfTests_Run(kClientOracleThreaded).full;
    size_t first = full.size(), second = full.size();
    for (size_t i = 0; i < full.size(); ++i)
    {
        if (full[i].rfind("SetWireframe(true", 0) == 0)
            first = i;
        else if (full[i].rfind("SetWireframe(false", 0) == 0)
            second = i;
    }
    ASSERT_LT(first, second);
    EXPECT_EQ(6u * 60u, second - first - 1) << "only the surface operations lie between the markers";
    const std::vector<std::string> between(full.begin() + std::ptrdiff_t(first), full.begin() + std::ptrdiff_t(second));
    EXPECT_EQ(0u, SurfTests_Count(between, "AcquireThreadOwnership("));
    EXPECT_EQ(0u, SurfTests_Count(between, "ReleaseThreadOwnership("));
}
