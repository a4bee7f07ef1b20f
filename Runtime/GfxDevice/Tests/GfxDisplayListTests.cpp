// Display lists checked against the oracle device: a recorded list executed at the end of the
// recording and called twice more must leave the same device log as making the calls three times.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
const UInt32 kDisplayListTestRing = 4096;

struct DisplayListTestStates
{
    const DeviceBlendState* blend = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

DisplayListTestStates DisplayListTests_MakeStates(GfxDevice& api)
{
    GfxBlendState blend;
    blend.renderTarget[0].srcBlend = kBlendSrcAlpha;
    GfxStencilState stencil;
    stencil.stencilEnable = true;
    return {api.CreateBlendState(blend), api.CreateStencilState(stencil)};
}

// Fixed-size items, a bulk list and state pointers, so every kind of recorded item is replayed.
void DisplayListTests_Body(GfxDevice& api, const DisplayListTestStates& states)
{
    api.SetViewport(RectInt{1, 2, 300, 200});
    api.SetScissorRect(RectInt{4, 5, 60, 70});
    api.SetWireframe(true);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    api.Clear(3, colour, 0.5f, 9);
    Matrix4x4f world;
    for (int i = 0; i < 16; ++i)
        world.m_Data[i] = 0.5f * float(i) - 2.0f;
    api.SetWorldMatrix(world);
    api.SetBlendState(states.blend);
    api.SetStencilState(states.stencil, 4);
    GfxTextureBinding bindings[2] = {};
    bindings[0].texture = 11;
    bindings[0].bindPoint = 2;
    bindings[1].texture = 12;
    bindings[1].samplerSettings = 5;
    api.SetTextures(kShaderFragment, 2, bindings);
    api.SetWireframe(false);
    api.DisableScissor();
}

std::vector<std::string> DisplayListTests_DirectLog(int times)
{
    ClientOracleDevice device;
    const DisplayListTestStates states = DisplayListTests_MakeStates(device);
    for (int i = 0; i < times; ++i)
        DisplayListTests_Body(device, states);
    device.SyncWithGPU(); // as the client runs end with
    return device.WorkLog();
}

struct DisplayListTestRig
{
    explicit DisplayListTestRig(bool threaded)
        : device(new ClientOracleDevice()), client(device, threaded, kDisplayListTestRing)
    {
    }
    ClientOracleDevice* device; // owned by the client
    GfxDeviceClient client;
};
} // namespace

TEST(GfxDisplayList, RecordedListCalledTwiceGivesTheSameDeviceLogAsTheDirectCalls)
{
    const std::vector<std::string> direct = DisplayListTests_DirectLog(3);
    ASSERT_GT(direct.size(), 10u);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "with the render thread" : "without a thread");
        DisplayListTestRig rig(threaded);
        const DisplayListTestStates states = DisplayListTests_MakeStates(rig.client);
        ASSERT_TRUE(rig.client.BeginRecording());
        EXPECT_TRUE(rig.client.IsRecording());
        DisplayListTests_Body(rig.client, states);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(rig.client.EndRecording(list));
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(rig.client.IsRecording());
        list->Call(nullptr);
        list->Call(nullptr);
        // Released while the last call may still be queued: the queued call keeps it alive.
        list->Release();
        rig.client.SyncWithGPU();
        EXPECT_EQ(rig.device->WorkLog(), direct);
    }
}

TEST(GfxDisplayList, CallsMadeAfterTheRecordingGoToTheDeviceAgain)
{
    std::vector<std::string> direct = DisplayListTests_DirectLog(2);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "with the render thread" : "without a thread");
        DisplayListTestRig rig(threaded);
        const DisplayListTestStates states = DisplayListTests_MakeStates(rig.client);
        ASSERT_TRUE(rig.client.BeginRecording());
        DisplayListTests_Body(rig.client, states);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(rig.client.EndRecording(list));
        DisplayListTests_Body(rig.client, states);
        rig.client.SyncWithGPU();
        EXPECT_EQ(rig.device->WorkLog(), direct);
        list->Release();
    }
}

TEST(GfxDisplayList, EmptyRecordingHoldsOnlyTheEndOfList)
{
    for (bool threaded : {false, true})
    {
        DisplayListTestRig rig(threaded);
        const size_t before = rig.device->WorkLog().size();
        ASSERT_TRUE(rig.client.BeginRecording());
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(rig.client.EndRecording(list));
        ASSERT_NE(list, nullptr);
        const ThreadedDisplayList* recorded = static_cast<const ThreadedDisplayList*>(list);
        ASSERT_EQ(recorded->GetSize(), 4u);
        UInt32 command = 0;
        std::memcpy(&command, recorded->GetBytes(), 4);
        EXPECT_EQ(command, UInt32(kGfxCmdEndDisplayList));
        list->Call(nullptr);
        rig.client.SyncWithGPU();
        // SyncWithGPU itself is the only record added.
        EXPECT_EQ(rig.device->WorkLog().size(), before + 1);
        EXPECT_EQ(list->GetRefCount(), 1);
        list->Release();
    }
}

TEST(GfxDisplayList, RecordingWithACallThatTakesEffectAtOnceExecutesOnceAndGivesNoList)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "with the render thread" : "without a thread");
        DisplayListTestRig rig(threaded);
        GpuProgram* program = rig.client.CreateGpuProgram(1, "program", nullptr);
        ASSERT_TRUE(rig.client.BeginRecording());
        rig.client.SetViewport(RectInt{7, 8, 9, 10});
        rig.client.DestroyGpuProgram(program);
        GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(&rig); // must be overwritten
        EXPECT_FALSE(rig.client.EndRecording(list));
        EXPECT_EQ(list, nullptr);
        rig.client.SyncWithGPU();
        EXPECT_EQ(rig.device->CountNamed("SetViewport"), 1u);
        EXPECT_EQ(rig.device->CountNamed("DestroyGpuProgram"), 1u);

        // The context is clean again: the next recording is cacheable.
        ASSERT_TRUE(rig.client.BeginRecording());
        rig.client.SetViewport(RectInt{1, 1, 1, 1});
        EXPECT_TRUE(rig.client.EndRecording(list));
        ASSERT_NE(list, nullptr);
        list->Release();
    }
}

// A wait while recording would never end (the recorded bytes are not on the render thread yet);
// the recording is executed once instead, and its replayed wait must not satisfy a later wait.
TEST(GfxDisplayList, WaitingCallInARecordingNeitherHangsNorReleasesALaterWait)
{
    DisplayListTestRig rig(true);
    ASSERT_TRUE(rig.client.BeginRecording());
    rig.client.SetViewport(RectInt{3, 3, 3, 3});
    rig.client.SyncWithGPU();
    GfxDisplayList* list = nullptr;
    EXPECT_FALSE(rig.client.EndRecording(list));
    EXPECT_EQ(list, nullptr);
    for (int i = 0; i < 50; ++i)
    {
        rig.client.SetWireframe(i % 2 == 0);
        rig.client.SyncWithGPU();
        ASSERT_EQ(rig.device->CountNamed("SetWireframe"), size_t(i + 1)) << "a wait returned early at " << i;
    }
    EXPECT_EQ(rig.device->CountNamed("SetViewport"), 1u);
}

TEST(GfxDisplayList, SecondBeginRecordingIsRefusedAndTheOpenRecordingContinues)
{
    DisplayListTestRig rig(false);
    ASSERT_TRUE(rig.client.BeginRecording());
    rig.client.SetWireframe(true);
    EXPECT_FALSE(rig.client.BeginRecording());
    rig.client.SetWireframe(false);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(rig.client.EndRecording(list));
    ASSERT_NE(list, nullptr);
    list->Release();
    EXPECT_EQ(rig.device->CountNamed("SetWireframe"), 2u);
    GfxDisplayList* again = nullptr;
    EXPECT_FALSE(rig.client.EndRecording(again));
    EXPECT_EQ(again, nullptr);
    EXPECT_FALSE(rig.client.IsRecording());
}

TEST(GfxDisplayList, CallingAListRestoresItsDefaultStencilReference)
{
    for (bool threaded : {false, true})
    {
        DisplayListTestRig rig(threaded);
        ASSERT_TRUE(rig.client.BeginRecording());
        rig.client.SetDefaultStencilRef(9);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(rig.client.EndRecording(list));
        rig.client.SetDefaultStencilRef(2);
        list->Call(nullptr);
        EXPECT_EQ(rig.client.GetDefaultStencilRef(), 9);
        list->Release();
    }
}
