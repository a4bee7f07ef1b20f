// The operations the client answers itself or hands straight to the real device: through the
// threaded client none of them may take the device from the render thread (except the native
// pointer getters, which must), and the answers must be the device's or the client's own as the
// operation requires.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
const UInt32 kQueryTestRing = 4096;

std::vector<std::string> QueryTests_Between(ClientOracleRig& rig)
{
    rig.Api().SyncWithGPU();
    std::vector<std::string> between;
    EXPECT_TRUE(ClientOracleBetweenMarkers(rig.device->FullLog(), between));
    return between;
}

// Keeps the process-wide capability as it was.
struct QueryTests_RandomWriteCaps
{
    explicit QueryTests_RandomWriteCaps(bool value) : saved(GetGraphicsCaps().hasRandomWriteTargets)
    {
        GetGraphicsCaps().hasRandomWriteTargets = value;
    }
    ~QueryTests_RandomWriteCaps() { GetGraphicsCaps().hasRandomWriteTargets = saved; }
    bool saved;
};
} // namespace

TEST(GfxDeviceClientQueries, DirectOperationsReachTheRealDeviceWithoutTakingIt)
{
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        ClientOracleRig rig(mode, kQueryTestRing);
        GfxDevice& api = rig.Api();
        api.SyncWithGPU();
        // Called at once on this thread, these land in the log before any streamed marker would:
        // the records after this point are theirs.
        const size_t before = rig.device->FullLog().size();
        DynamicVBOScratch* scratch = nullptr;
        GfxBuffer* chunk = api.CreateDynamicVBOChunkBuffer(&scratch, 64, 1, 2);
        api.BeginDynamicVBOScratchWrite(scratch, 0, 16);
        api.BeginDynamicVBOWrite(chunk);
        api.IsRenderTargetSizeSupported(640, 480);
        api.GetDefaultColorFormat(0);
        api.GetDefaultHDRColorFormat(0);
        api.IsSupportedFrameFeature();
        api.GetGfxJobsSyncPoint();
        const std::vector<std::string> log = rig.device->FullLog();
        const std::vector<std::string> between(log.begin() + std::ptrdiff_t(before), log.end());
        std::vector<std::string> names;
        for (const std::string& record : between)
            names.push_back(record.substr(0, record.find('(')));
        const std::vector<std::string> expected = {"CreateDynamicVBOChunkBuffer", "BeginDynamicVBOScratchWrite",
                                                   "BeginDynamicVBOWrite", "IsRenderTargetSizeSupported",
                                                   "GetDefaultColorFormat", "GetDefaultHDRColorFormat",
                                                   "IsSupportedFrameFeature", "GetGfxJobsSyncPoint"};
        // The default bodies make and map the chunk buffer through the device itself.
        std::vector<std::string> withoutInner;
        for (const std::string& name : names)
            if (name != "CreateBuffer" && name != "InitializeBuffer" && name != "BeginBufferWrite")
                withoutInner.push_back(name);
        EXPECT_EQ(expected, withoutInner);
        if (chunk != nullptr)
            api.DeleteBuffer(chunk);
        api.SyncWithGPU();
    }
}

TEST(GfxDeviceClientQueries, InheritedDefaultsDoNotReachTheRealDevice)
{
    ClientOracleRig rig(kClientOracleThreaded, kQueryTestRing);
    GfxDevice& api = rig.Api();
    api.SetWireframe(true);
    api.ReservedNoOpA();
    api.ReservedNoOpB();
    api.ReservedNoOpC();
    api.ReservedNoOpD();
    EXPECT_EQ(0, api.ReservedNoOpE());
    api.ReservedNoOpF();
    api.ReservedNoOpG();
    api.ReservedNoOpH();
    EXPECT_EQ(0, api.ReservedNoOpI());
    EXPECT_EQ(0, api.GetReservedValue());
    api.AfterDrawCall();
    api.OnRenderThreadChanged(77);
    // Defaults of the client itself: the GPU-fence pool asks the real device through its own
    // route, and surfaces get their texture ID from the real device when the client creates them.
    int platformFence = 0;
    EXPECT_TRUE(api.HasGPUFencePassed(&platformFence));
    api.ReleaseGPUFence(&platformFence);
    RenderSurfaceBase surface;
    api.AllocateSurfaceTextureID(&surface);
    api.AttachToThread(true);
    // Skinning and blend shapes run the base bodies, whose compute calls the client streams (with
    // no skinning shader loaded here they stop before any).
    api.SkinOnGPU(SkinSourceBuffers(), nullptr, nullptr, nullptr, 64, 2, 0x7);
    api.ApplyBlendShapesOnGPU(nullptr, nullptr, 0, 64, 0x7, 0.5f);
    // The plug-in brackets invalidate the calling device's state, which the client streams.
    api.BeforePluginEvent();
    api.AfterPluginEvent();
    api.SetWireframe(false);
    EXPECT_EQ((std::vector<std::string>{"InvalidateState()", "InvalidateState()"}), QueryTests_Between(rig));
}

TEST(GfxDeviceClientQueries, RandomWriteTargetsAreAnsweredFromTheClient)
{
    for (const bool supported : {true, false})
    {
        SCOPED_TRACE(supported ? "device has random-write targets" : "device has none");
        QueryTests_RandomWriteCaps caps(supported);
        for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
        {
            ClientOracleRig rig(mode, kQueryTestRing);
            GfxDevice& api = rig.Api();
            api.SetWireframe(true);
            EXPECT_FALSE(api.HasRandomWriteTargets());
            api.SetRandomWriteTargetTexture(8, 5); // refused by the devices: binds nothing
            api.SetRandomWriteTargetBuffer(-1, 5);
            EXPECT_FALSE(api.HasRandomWriteTargets());
            api.SetRandomWriteTargetTexture(7, 5);
            EXPECT_EQ(supported, api.HasRandomWriteTargets());
            api.ClearRandomWriteTargets();
            EXPECT_FALSE(api.HasRandomWriteTargets());
            api.SetRandomWriteTargetBuffer(0, 9);
            EXPECT_EQ(supported, api.HasRandomWriteTargets());
            api.SetWireframe(false);
            const std::vector<std::string> between = QueryTests_Between(rig);
            EXPECT_EQ(0u, ClientOracleCount(between, "HasRandomWriteTargets("));
            EXPECT_EQ(0u, ClientOracleCount(between, "AcquireThreadOwnership("));
            EXPECT_EQ(5u, between.size()) << "the three binds, the clear and the last bind";
        }
    }
}

TEST(GfxDeviceClientQueries, CacheGenerationIsTheDevicesAsOfTheLastFrameStart)
{
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        ClientOracleDevice* device = new ClientOracleDevice();
        device->cacheGeneration = 5;
        GfxDeviceClient client(device, mode == kClientOracleThreaded, kQueryTestRing);
        EXPECT_EQ(5u, client.GetCacheGeneration());
        device->cacheGeneration = 9;
        EXPECT_EQ(5u, client.GetCacheGeneration()) << "not asked of the device between frames";
        client.BeginFrame();
        EXPECT_EQ(9u, client.GetCacheGeneration());
        client.EndFrame();
        client.SyncWithGPU();
        EXPECT_EQ(2u, device->CountNamed("GetCacheGeneration")) << "at creation and at the frame start only";
    }
}

TEST(GfxDeviceClientQueries, NativeBufferPointerTakesTheDeviceOnlyForABuffer)
{
    ClientOracleRig rig(kClientOracleThreaded, kQueryTestRing);
    GfxDeviceClient& client = *rig.client;
    GfxBufferDesc desc;
    desc.size = 16;
    GfxBuffer* buffer = client.CreateBuffer(desc);
    client.SetWireframe(true);
    EXPECT_EQ(nullptr, client.GetNativeBufferPointer(nullptr));
    client.SetWireframe(false);
    std::vector<std::string> between = QueryTests_Between(rig);
    EXPECT_TRUE(between.empty()) << "a null buffer is answered without the device";
    client.SetWireframe(true);
    EXPECT_EQ(static_cast<void*>(buffer), client.GetNativeBufferPointer(buffer));
    client.SetWireframe(false);
    between = QueryTests_Between(rig);
    EXPECT_EQ(1u, ClientOracleCount(between, "GetNativeBufferPointer("));
    EXPECT_LT(0u, ClientOracleCount(between, "AcquireThreadOwnership(")) << "asked while holding the device";
    client.DeleteBuffer(buffer);
}

// Geometry-job waits travel to the thread that holds the device; a fence that reads as none is not
// sent, and the caller's fence reads as none afterwards in every mode.
TEST(GfxDeviceClientQueries, GeometryJobWaitsReachTheDeviceAlikeAndClearTheCallersFence)
{
    const GeometryJobFence sent[] = {5, GeometryJobFence(0x80000003u), 0x12345};
    const GeometryJobFence none[] = {kNoGeometryJobFence, 0x7FFFFFFF};
    std::vector<std::string> logs[3];
    for (const ClientOracleMode mode : {kClientOracleDirect, kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(int(mode));
        ClientOracleRig rig(mode, kQueryTestRing);
        GfxDevice& api = rig.Api();
        api.SetWireframe(true);
        for (GeometryJobFence fence : sent)
        {
            api.WaitOnGeometryJobFence(fence);
            EXPECT_EQ(0x7FFFFFFFu, UInt32(fence) & 0x7FFFFFFFu) << "reads as none";
        }
        for (GeometryJobFence fence : none)
        {
            const GeometryJobFence before = fence;
            if (mode == kClientOracleThreaded)
                api.WaitOnGeometryJobFence(fence);
            EXPECT_EQ(before, fence);
        }
        api.SetWireframe(false);
        logs[mode] = QueryTests_Between(rig);
    }
    ASSERT_EQ(3u, logs[0].size());
    EXPECT_EQ("WaitOnGeometryJobFence(" + std::to_string(SInt32(0x80000003u)) + ",)", logs[0][1]);
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(logs[0], logs[2]) << "no hand-over and nothing for the fences that read as none";
}

TEST(GfxDeviceClientQueries, GeometryJobWaitHasItsEncoding)
{
    ClientOracleDevice* device = new ClientOracleDevice();
    GfxDeviceClient client(device, true, kQueryTestRing);
    GeometryJobFence fence = 9;
    client.WaitOnGeometryJobFence(fence);
    client.SyncWithGPU();
    // After the creating thread's two hand-over words: the id, then the fence as it was.
    const UInt8* bytes = static_cast<const UInt8*>(client.GetCurrentStream()->GetBuffer());
    UInt32 words[3];
    std::memcpy(words, bytes + 8, sizeof(words));
    EXPECT_EQ(10045u, words[0]);
    EXPECT_EQ(9u, words[1]);
    EXPECT_EQ(10102u, words[2]) << "the next command follows the fence at once";
}
