// The scaled surface registry: creation hands the first frame's scaling to the device, the set of
// surfaces, and the scaled size rule.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/ScaledSurfaceRegistry.h"

namespace
{
struct SsrDevice
{
    int scaleCalls = 0;
    std::vector<FrameScaleInfo> frames;
    static void Scale(void* device, RenderSurfaceBase*, float, float) { ++static_cast<SsrDevice*>(device)->scaleCalls; }
    static void SetFrame(void* device, const FrameScaleInfo& info) { static_cast<SsrDevice*>(device)->frames.push_back(info); }
    static int VSync() { return 2; }
};

class ScaledSurfaceRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DestroyScaledSurfaceRegistry();
        SetScaledSurfaceDeviceOps({&device, &SsrDevice::Scale, &SsrDevice::SetFrame, &SsrDevice::VSync});
    }
    void TearDown() override
    {
        DestroyScaledSurfaceRegistry();
        SetScaledSurfaceDeviceOps({});
    }
    SsrDevice device;
};

RenderSurfaceBase* SsrSurface(uintptr_t n)
{
    return reinterpret_cast<RenderSurfaceBase*>(n * 64);
}
} // namespace

TEST_F(ScaledSurfaceRegistryTest, CreationHandsTheFirstFrameToTheDeviceOnce)
{
    ScaledSurfaceRegistry& registry = GetScaledSurfaceRegistry();
    EXPECT_EQ(&registry, &GetScaledSurfaceRegistry());
    ASSERT_EQ(1u, device.frames.size());
    EXPECT_EQ(1.0f, device.frames[0].widthScale);
    EXPECT_EQ(1.0f, device.frames[0].heightScale);
    EXPECT_EQ(2, device.frames[0].vSyncCount);
    int next = -1;
    const FrameScaleInfo* history = GetFrameScaleHistory(registry, &next);
    EXPECT_EQ(1, next);
    EXPECT_EQ(2, history[0].vSyncCount);
    EXPECT_EQ(1.0f, GetWidthScale(registry));
    EXPECT_EQ(1.0f, GetHeightScale(registry));
}

TEST_F(ScaledSurfaceRegistryTest, SurfacesComeAndGoWithoutScalingAtFactorOne)
{
    ScaledSurfaceRegistry& registry = GetScaledSurfaceRegistry();
    AddScaledSurface(registry, SsrSurface(1));
    AddScaledSurface(registry, SsrSurface(2));
    AddScaledSurface(registry, SsrSurface(1));
    AddScaledSurface(registry, nullptr);
    EXPECT_EQ(2u, GetScaledSurfaceCount(registry));
    EXPECT_FALSE(RemoveScaledSurface(registry, SsrSurface(3)));
    EXPECT_EQ(2u, GetScaledSurfaceCount(registry));
    EXPECT_TRUE(RemoveScaledSurface(registry, SsrSurface(1)));
    EXPECT_FALSE(RemoveScaledSurface(registry, SsrSurface(1)));
    EXPECT_FALSE(IsScaledSurface(registry, SsrSurface(1)));
    EXPECT_TRUE(IsScaledSurface(registry, SsrSurface(2)));
    EXPECT_EQ(0, device.scaleCalls);
}

TEST(ScaledSurfaceSize, RoundsUp)
{
    const struct
    {
        int size;
        float factor;
        int expected;
    } cases[] = {{100, 1.0f, 100}, {100, 0.5f, 50}, {101, 0.5f, 51}, {1, 0.01f, 1}, {0, 0.5f, 0}, {1920, 0.75f, 1440}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ScaledSurfaceSize(c.size, c.factor)) << c.size << " x " << c.factor;
}
