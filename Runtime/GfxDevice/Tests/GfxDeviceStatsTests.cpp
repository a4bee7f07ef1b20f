#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

TEST(GfxDeviceStats, TimedSectionsAccumulateUntilTheClientReset)
{
    GfxDeviceStats stats;
    stats.draw.drawCalls = 7;
    StartStatsTimer(stats, 10.0);
    EXPECT_TRUE(stats.timing);
    GfxStatsTimerResult first = StopStatsTimer(stats, 10.002);
    EXPECT_FALSE(stats.timing);
    EXPECT_NEAR(first.total, 0.002f, 1e-6f);
    EXPECT_EQ(first.previousTotal, 0.0f);
    StartStatsTimer(stats, 11.0);
    GfxStatsTimerResult second = StopStatsTimer(stats, 11.003);
    EXPECT_NEAR(second.total, 0.005f, 1e-6f);
    EXPECT_NEAR(second.previousTotal, 0.002f, 1e-6f);

    stats.clientCounters[1] = 3;
    ResetClientFrameStats(stats);
    EXPECT_EQ(stats.timedTotal, 0.0f);
    EXPECT_EQ(stats.clientCounters[1], 0u);
    EXPECT_EQ(stats.draw.drawCalls, 7u); // draw counters are not the client's
}

TEST(GfxDeviceStats, DeviceSavesAndRestoresItsCountersAndStartsWithLimits)
{
    RecordingGfxDevice device;
    EXPECT_EQ(device.GetFrameStats().limits32[0], 64u);
    EXPECT_EQ(device.GetFrameStats().limits64[1], 49152u);
    device.GetFrameStats().draw.triangles = 1200;
    device.GetFrameStats().clientCounters[0] = 5;
    device.SaveFrameStats();
    device.ResetFrameStats();
    EXPECT_EQ(device.GetFrameStats().draw.triangles, 0u);
    EXPECT_EQ(device.GetFrameStats().limits32[2], 4u); // limits survive a reset
    device.RestoreFrameStats();
    EXPECT_EQ(device.GetFrameStats().draw.triangles, 1200u);
    EXPECT_EQ(device.GetFrameStats().clientCounters[0], 5u);
}

TEST(GfxDeviceStats, GlobalDepthBiasIsStoredAndMarksTheStateDirty)
{
    RecordingGfxDevice device;
    device.ClearStateDirty();
    device.SetGlobalDepthBias(2.5f, -1.0f);
    EXPECT_TRUE(device.IsStateDirty());
    float bias = 0.0f;
    float slope = 0.0f;
    device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 2.5f);
    EXPECT_EQ(slope, -1.0f);
}
