#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TextureIDPool.h"

TEST(GfxDeviceBase, EqualStateDescriptionsShareOneObjectAndPadBytesCount)
{
    RecordingGfxDevice device;
    GfxBlendState a;
    a.renderTarget[0].srcBlend = kBlendSrcAlpha;
    GfxBlendState b = a;
    EXPECT_EQ(device.CreateBlendState(a), device.CreateBlendState(b));
    b.pad[1] = 1;
    EXPECT_NE(device.CreateBlendState(a), device.CreateBlendState(b));

    GfxRasterState r;
    GfxRasterState r2 = r;
    r2.cullMode = kCullFront;
    EXPECT_EQ(device.CreateRasterState(r), device.CreateRasterState(r));
    EXPECT_NE(device.CreateRasterState(r), device.CreateRasterState(r2));
    EXPECT_EQ(device.CreateRasterState(r2)->sourceState.cullMode, kCullFront);
}

TEST(GfxDeviceBase, ThreadableDeviceRefusesMainThreadShaderBinding)
{
    RecordingGfxDevice device;
    ScopedLogCapture capture;
    device.SetShadersMainThread(nullptr, nullptr, nullptr);
    EXPECT_TRUE(capture.Contains("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
    EXPECT_TRUE(device.IsThreadable());
}

TEST(GfxDeviceBase, InvalidateStateForgetsForcedCullAndMarksDirty)
{
    RecordingGfxDevice device;
    device.ClearStateDirty();
    device.BeforePluginEvent();
    EXPECT_TRUE(device.IsStateDirty());
    EXPECT_EQ(device.GetStateValues().forcedCullMode, kCullUnknown);
    EXPECT_EQ(device.RecordsNamed("InvalidateState").size(), 1u); // the plug-in hook goes through the slot
}

TEST(GfxDeviceBase, ConstantBufferUploadsReachTheDeviceInOrderAndAreFreed)
{
    RecordingGfxDevice device;
    JobFence noFence;
    device.UpdateConstantBuffers(noFence, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(device.RecordsNamed("UpdateConstantBuffer").empty());

    const size_t sizes[2] = {16, 48};
    void* blocks[2] = {};
    device.AllocateConstantBufferUploads(blocks, sizes, 2);
    ASSERT_NE(blocks[0], nullptr);
    ASSERT_NE(blocks[1], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[1]) % 16, 0u);
    const UInt64 keys[2] = {(16ull << 32) | 7, (48ull << 32) | 9};
    device.ClearRecords();
    device.UpdateConstantBuffers(noFence, blocks, keys, sizes, 2);
    const std::vector<std::string> updates = device.RecordsNamed("UpdateConstantBuffer");
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0], "UpdateConstantBuffer(" + std::to_string(keys[0]) + ", #" +
                              std::to_string(device.Ordinal(blocks[0])) + ", 16)");
    EXPECT_EQ(updates[1].find("UpdateConstantBuffer(" + std::to_string(keys[1])), 0u);
}

TEST(GfxDeviceBase, RecordsAreCanonicalAndPointersGetStableOrdinals)
{
    RecordingGfxDevice device;
    const float colour[4] = {0, 0, 0, 1};
    int first = 0;
    int second = 0;
    device.Clear(kGfxClearColor | kGfxClearDepth, colour, 1.0f, 0);
    device.DestroyGpuProgram(reinterpret_cast<GpuProgram*>(&first));
    device.DestroyGpuProgram(reinterpret_cast<GpuProgram*>(&second));
    device.DestroyGpuProgram(reinterpret_cast<GpuProgram*>(&first));
    device.SetViewport(RectInt{1, 2, 30, 40});
    EXPECT_EQ(device.Records(), (std::vector<std::string>{"Clear(3, #1, 1, 0)", "DestroyGpuProgram(#2)",
                                                           "DestroyGpuProgram(#3)", "DestroyGpuProgram(#2)",
                                                           "SetViewport({1 2 30 40})"}));
    EXPECT_EQ(device.GetViewport(), (RectInt{1, 2, 30, 40}));
    EXPECT_EQ(device.GetStereoEyeViewport(), (RectInt{1, 2, 30, 40}));
}

namespace
{
GfxBuffer* BaseTestListOrder(const GfxDevice& device, std::vector<GfxBuffer*>& out)
{
    out.clear();
    for (GfxBuffer* b = device.GetFirstBuffer(); b != nullptr; b = device.GetNextBuffer(b))
        out.push_back(b);
    return out.empty() ? nullptr : out.front();
}
} // namespace

TEST(GfxDeviceBase, LinkBufferMovesToTheHeadAndKeepsTheHeadInPlace)
{
    RecordingGfxDevice device;
    GfxBuffer a, b, c;
    std::vector<GfxBuffer*> order;
    device.LinkBuffer(&a);
    device.LinkBuffer(&b);
    device.LinkBuffer(&c);
    BaseTestListOrder(device, order);
    EXPECT_EQ(order, (std::vector<GfxBuffer*>{&c, &b, &a}));

    device.LinkBuffer(&c); // already at the head
    BaseTestListOrder(device, order);
    EXPECT_EQ(order, (std::vector<GfxBuffer*>{&c, &b, &a}));

    device.LinkBuffer(&a); // from the tail to the head
    BaseTestListOrder(device, order);
    EXPECT_EQ(order, (std::vector<GfxBuffer*>{&a, &c, &b}));

    device.UnlinkBuffer(&c);
    device.UnlinkBuffer(&c); // not linked any more: nothing happens
    BaseTestListOrder(device, order);
    EXPECT_EQ(order, (std::vector<GfxBuffer*>{&a, &b}));
    EXPECT_FALSE(c.IsLinked());
}

namespace
{
std::vector<std::string>* s_BaseTestCallbackLog = nullptr;
void BaseTestCallbackA(GfxDevice&, int phase)
{
    s_BaseTestCallbackLog->push_back("A" + std::to_string(phase));
}
void BaseTestCallbackB(GfxDevice&, int phase)
{
    s_BaseTestCallbackLog->push_back("B" + std::to_string(phase));
}
} // namespace

TEST(GfxDeviceBase, EndOfFrameCallbacksRunPhaseZeroForAllThenPhaseOne)
{
    std::vector<std::string> log;
    s_BaseTestCallbackLog = &log;
    RecordingGfxDevice device;
    device.RegisterEndOfFrameCallback(BaseTestCallbackA);
    device.RegisterEndOfFrameCallback(BaseTestCallbackB);
    device.RunEndOfFrameCallbacks();
    EXPECT_EQ(log, (std::vector<std::string>{"A0", "B0", "A1", "B1"}));
    s_BaseTestCallbackLog = nullptr;
}

TEST(GfxDeviceBase, TrackedTextureIDsAreReleasedWithTheDevice)
{
    TextureID tracked = 0;
    {
        RecordingGfxDevice device;
        tracked = device.CreateTrackedTextureID();
        EXPECT_EQ(device.GetTrackedTextureIDCount(), 1u);
    }
    // Released: releasing it again is refused as an ID not in use.
    ScopedLogCapture capture;
    ReleaseTextureID(tracked);
    EXPECT_EQ(capture.Count(), 1u);
}

TEST(GfxDeviceBase, AccessorsAndDestroyWithoutADevice)
{
    ASSERT_FALSE(IsGfxDevice());
    DestroyGfxDevice(); // nothing to do
    EXPECT_FALSE(IsGfxDevice());

    RecordingGfxDevice* device = new RecordingGfxDevice();
    SetGfxDevice(device);
    SetRealGfxDevice(device);
    EXPECT_EQ(&GetGfxDevice(), device);
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_FALSE(IsRealGfxDevice()); // the real device was the same object: no dangling pointer
}

TEST(GfxDeviceBase, RecordingReadbackAnswersTheKnownPatternRowByRowFromTheBottom)
{
    RecordingGfxDevice device;
    UInt8 pixels[3 * 2 * 4];
    ASSERT_TRUE(device.ReadbackImageRGBA32(2, 3, 5, 5, pixels));
    const UInt8 expected[3 * 2 * 4] = {2, 3, 1, 255, 3, 3, 0, 255, 4, 3, 7, 255,  // row y 3
                                       2, 4, 6, 255, 3, 4, 7, 255, 4, 4, 0, 255}; // row y 4
    EXPECT_EQ(std::vector<UInt8>(pixels, pixels + sizeof(pixels)), std::vector<UInt8>(expected, expected + sizeof(expected)));

    UInt8 wide[4];
    ASSERT_TRUE(device.ReadbackImageRGBA32(300, 257, 301, 258, wide));
    EXPECT_EQ(std::vector<UInt8>(wide, wide + 4), (std::vector<UInt8>{44, 1, 45, 255})) << "positions past 255 wrap";
}

TEST(GfxDeviceBase, RecordingReadbackOfNoAreaReadsNothing)
{
    RecordingGfxDevice device;
    UInt8 untouched[4] = {9, 9, 9, 9};
    const int rects[][4] = {{5, 5, 5, 6}, {5, 5, 6, 5}, {6, 5, 5, 6}, {5, 6, 6, 5}};
    for (const auto& r : rects)
        EXPECT_FALSE(device.ReadbackImageRGBA32(r[0], r[1], r[2], r[3], untouched)) << r[0] << " " << r[1];
    EXPECT_EQ(std::vector<UInt8>(untouched, untouched + 4), (std::vector<UInt8>{9, 9, 9, 9}));
    EXPECT_FALSE(device.ReadbackImageRGBA32(0, 0, 1, 1, nullptr));
}
