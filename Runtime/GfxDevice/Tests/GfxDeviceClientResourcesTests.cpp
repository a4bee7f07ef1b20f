// Resource operations streamed with payloads of their own: run directly on the oracle device,
// through the client without a thread and through the client with its render thread on a small
// ring, the device logs (ranges by content) must be equal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
const UInt32 kResTestRing = 4096;

std::vector<UInt8> ResTests_Bytes(size_t size, UInt32 seed)
{
    std::vector<UInt8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = UInt8((i * 29u + seed * 13u) >> 1);
    return bytes;
}

// Packed ranges of every size class (empty, small, more than half the ring so the block is
// streamed), an empty call, and the caller's array sent by reference.
void ResTests_RangesScript(GfxDevice& api)
{
    GfxBufferDesc desc;
    desc.size = 8192;
    GfxBuffer* buffer = api.CreateBuffer(desc);
    const std::vector<UInt8> a = ResTests_Bytes(12, 1), b = ResTests_Bytes(3000, 2), c = ResTests_Bytes(5, 3);
    const GfxBufferRange packed[4] = {{0, 12, a.data()}, {64, 0, nullptr}, {100, 3000, b.data()}, {4000, 5, c.data()}};
    api.UpdateBufferRanges(buffer, packed, 4, 0, 4005, 0);
    api.SetWireframe(true);
    api.UpdateBufferRanges(buffer, packed, 0, 16, 32, 0);
    api.UpdateBufferRanges(buffer, packed + 3, 1, 4000, 4005, 6);
    // By reference: the array and its data must outlive the call; the script's do, until the sync.
    api.UpdateBufferRanges(buffer, packed, 3, 0, 3100, kGfxBufferRangesByReference);
    api.SetWireframe(false);
    api.SyncWithGPU();
    api.DeleteBuffer(buffer);
}

void ResTests_PluginEvent(int) {}

// The small fixed-payload commands, each once, with the pointers and values they carry.
void ResTests_SmallCommandsScript(GfxDevice& api)
{
    GfxBufferDesc desc;
    desc.size = 256;
    GfxBuffer* first = api.CreateBuffer(desc);
    GfxBuffer* second = api.CreateBuffer(desc);
    api.SetBufferCounterValue(first, 17);
    api.CopyBufferCounterValue(first, second, 12);
    api.CopyBuffer(second, first);
    api.IssuePluginEvent(&ResTests_PluginEvent, 42);
    api.SetRandomWriteTargetTexture(1, 77);
    api.SetRandomWriteTargetBuffer(2, 88);
    api.ClearRandomWriteTargets();
    const UInt8 kernel[6] = {1, 2, 3, 4, 5, 6};
    ComputeProgramHandle program = api.CreateComputeProgram(kernel, sizeof(kernel));
    api.SetComputeProgram(program);
    api.DispatchComputeProgram(program, 8, 4, 2);
    api.SetTextureName(55, "ShLightmap");
    api.SetTextureName(56, nullptr);
    api.SetBufferName(first, "ShVertices");
    api.SetGpuProgramName(reinterpret_cast<GpuProgram*>(first), "ShProgram");
    api.SetGpuProgramName(reinterpret_cast<GpuProgram*>(second), nullptr);
    GfxSamplerSettings sampler;
    sampler.packed = 0x00C0FFEEu;
    api.SetTextureParams(31, &sampler);
    api.SetTextureParams(33, nullptr);
    api.CopyTexture(31, 32);
    api.CopyTextureElement(31, 1, 2, 32, 3, -4);
    api.CopyTextureRegion(31, 1, 2, 10, 20, 30, 40, 32, 5, 6, 7, -8);
    api.SetWireframe(true);
    api.DestroyComputeProgram(program);
    api.DeleteBuffer(first);
    api.DeleteBuffer(second);
}

// Whole-buffer data in every form: streamed (more than half the ring), inline, by reference and
// none, on two buffers so the contents logged after each call tell them apart.
void ResTests_WholeBufferScript(GfxDevice& api)
{
    GfxBufferDesc desc;
    desc.size = 3000;
    GfxBuffer* large = api.CreateBuffer(desc);
    desc.size = 24;
    GfxBuffer* small = api.CreateBuffer(desc);
    const std::vector<UInt8> a = ResTests_Bytes(3000, 5), b = ResTests_Bytes(24, 6), c = ResTests_Bytes(24, 7);
    api.InitializeBuffer(small, b.data(), 0);
    api.SetBufferData(large, a.data(), 0);
    api.SetBufferData(small, c.data(), kGfxBufferDataByReference);
    api.SetBufferData(small, nullptr, 0);
    api.SetBufferData(small, b.data(), 0);
    api.SyncWithGPU(); // the by-reference data lives until here
    api.DeleteBuffer(large);
    api.DeleteBuffer(small);
}

// A client (with or without its render thread) over a fresh oracle device, and one buffer.
struct ResTests_BufferClient
{
    ResTests_BufferClient(bool threaded, UInt64 bufferSize)
        : device(new ClientOracleDevice()), client(device, threaded, kResTestRing)
    {
        GfxBufferDesc desc;
        desc.size = bufferSize;
        buffer = client.CreateBuffer(desc);
    }
    ClientOracleDevice* device;
    GfxDeviceClient client;
    GfxBuffer* buffer = nullptr;
};

// Every upload form with distinct sizes and values: inline, streamed (more than half the ring),
// by reference, and without data (allocation only, which runs under thread ownership).
void ResTests_UploadScript(GfxDevice& api)
{
    const std::vector<UInt8> small = ResTests_Bytes(40, 9), large = ResTests_Bytes(3000, 10);
    api.UploadTexture2D(61, kTexDim2D, small.data(), 40, 4, 2, 5, 1, 0, 3);
    api.UploadTexture2D(62, kTexDim2D, large.data(), 3000, 50, 15, 5, 2, 0, 1);
    api.UploadTexture2D(63, kTexDim2D, nullptr, 64, 4, 4, 5, 1, 0, 0);
    api.UploadTextureSubData2D(61, small.data(), 24, 1, 2, 3, 2, 3, 5, kGfxUploadDataByReference);
    api.UploadTextureCube(64, small.data(), 36, 6, 1, 7, 1, 0);
    api.UploadTexture3D(65, large.data(), 2700, 9, 10, 30, 8, 1, 0);
    api.UploadTexture2DArray(66, small.data(), 10, 5, 2, 4, 9, 1, 0);
    api.UploadTextureCubeArray(67, large.data(), 200, 10, 2, 9, 1, 0);
    api.UploadTextureCubeArray(68, small.data(), 2, 1, 3, 9, 1, kGfxUploadDataByReference);
    api.SyncWithGPU(); // the by-reference data lives until here
}

std::vector<std::string> ResTests_Run(int mode, void (*script)(GfxDevice&) = &ResTests_RangesScript)
{
    return RunOnClientOracle(mode, kResTestRing, script, [](ClientOracleDevice& device) {
        std::vector<std::string> log = device.WorkLog();
        // The work log leaves out every "Is..." record (they are questions elsewhere): count these apart.
        log.push_back("plug-in events " + std::to_string(device.CountNamed("IssuePluginEvent")));
        return log;
    });
}
} // namespace

TEST(GfxDeviceClientResources, BufferRangesReachTheDeviceAlikeInAllThreeModes)
{
    const std::vector<std::string> direct = ResTests_Run(0);
    size_t ranges = 0;
    for (const std::string& record : direct)
        ranges += record.rfind("UpdateBufferRanges(", 0) == 0 ? 1 : 0;
    ASSERT_EQ(4u, ranges);
    EXPECT_EQ(direct, ResTests_Run(1)) << "without a thread";
    EXPECT_EQ(direct, ResTests_Run(2)) << "with the render thread";
}

TEST(GfxDeviceClientResources, SmallResourceCommandsReachTheDeviceAlikeInAllThreeModes)
{
    const std::vector<std::string> direct = ResTests_Run(0, &ResTests_SmallCommandsScript);
    EXPECT_EQ("plug-in events 1", direct.back());
    for (const char* name : {"SetBufferCounterValue(", "CopyBufferCounterValue(", "CopyBuffer(",
                             "SetRandomWriteTargetTexture(", "SetRandomWriteTargetBuffer(", "ClearRandomWriteTargets(",
                             "SetComputeProgram(", "DispatchComputeProgram(", "SetTextureName(", "SetBufferName(",
                             "SetGpuProgramName(", "SetTextureParams(", "CopyTexture(", "CopyTextureElement(", "CopyTextureRegion("})
    {
        size_t found = 0;
        for (const std::string& record : direct)
            found += record.rfind(name, 0) == 0 ? 1 : 0;
        const bool twice = name == std::string("SetTextureName(") || name == std::string("SetGpuProgramName(") ||
                           name == std::string("SetTextureParams(");
        EXPECT_EQ(twice ? 2u : 1u, found) << name;
    }
    EXPECT_EQ(direct, ResTests_Run(1, &ResTests_SmallCommandsScript)) << "without a thread";
    EXPECT_EQ(direct, ResTests_Run(2, &ResTests_SmallCommandsScript)) << "with the render thread";
}

TEST(GfxDeviceClientResources, WholeBufferDataReachesTheDeviceAlikeInAllThreeModes)
{
    const std::vector<std::string> direct = ResTests_Run(0, &ResTests_WholeBufferScript);
    size_t withBytes = 0;
    for (const std::string& record : direct)
        withBytes += record.rfind("SetBufferData(", 0) == 0 && record.back() != ' ' ? 1 : 0;
    ASSERT_EQ(3u, withBytes) << "all but the call without data store bytes";
    EXPECT_EQ(direct, ResTests_Run(1, &ResTests_WholeBufferScript)) << "without a thread";
    EXPECT_EQ(direct, ResTests_Run(2, &ResTests_WholeBufferScript)) << "with the render thread";
}

TEST(GfxDeviceClientResources, TextureUploadsReachTheDeviceAlikeInAllThreeModes)
{
    const std::vector<std::string> direct = ResTests_Run(0, &ResTests_UploadScript);
    size_t withBytes = 0;
    for (const std::string& record : direct)
        withBytes += record.rfind("Upload", 0) == 0 && record.find(") ") != std::string::npos ? 1 : 0;
    ASSERT_EQ(8u, withBytes) << "every upload but the allocation carries its bytes";
    EXPECT_EQ(direct, ResTests_Run(1, &ResTests_UploadScript)) << "without a thread";
    EXPECT_EQ(direct, ResTests_Run(2, &ResTests_UploadScript)) << "with the render thread";
}

// Data that travels inside the list replays; data sent by reference (the caller's memory, gone by
// the next replay) or an upload without data (run on the device directly) makes the list unreplayable.
TEST(GfxDeviceClientResources, DataSentByReferenceCannotBeRecorded)
{
    struct Case
    {
        const char* operation;
        UInt32 flags;
        bool withData;
        bool replayable;
    };
    const Case cases[] = {{"InitializeBuffer", 0, true, true},
                          {"InitializeBuffer", kGfxBufferDataByReference, true, false},
                          {"SetBufferData", 0, true, true},
                          {"SetBufferData", kGfxBufferDataByReference, true, false},
                          {"UploadTexture2D", 0, true, true},
                          {"UploadTexture2D", kGfxUploadDataByReference, true, false},
                          {"UploadTexture2D", 0, false, false}};
    for (bool threaded : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << threaded << " " << c.operation << " " << c.flags << c.withData);
            ResTests_BufferClient rig(threaded, 16);
            ClientOracleDevice* device = rig.device;
            GfxDeviceClient& client = rig.client;
            GfxBuffer* buffer = rig.buffer;
            const std::vector<UInt8> data = ResTests_Bytes(16, 8);
            const UInt8* bytes = c.withData ? data.data() : nullptr;
            ASSERT_TRUE(client.BeginRecording());
            if (c.operation == std::string("InitializeBuffer"))
                client.InitializeBuffer(buffer, bytes, c.flags);
            else if (c.operation == std::string("SetBufferData"))
                client.SetBufferData(buffer, bytes, c.flags);
            else
                client.UploadTexture2D(70, kTexDim2D, bytes, 16, 2, 2, 5, 1, c.flags, 0);
            GfxDisplayList* list = nullptr;
            EXPECT_EQ(c.replayable, client.EndRecording(list));
            EXPECT_EQ(c.replayable, list != nullptr);
            if (list != nullptr)
                list->Release();
            client.SyncWithGPU();
            EXPECT_EQ(1u, device->CountNamed(c.operation)) << "the recording ran once";
            if (c.operation != std::string("UploadTexture2D"))
            {
                EXPECT_EQ(data, device->BufferContents(buffer));
            }
            client.DeleteBuffer(buffer);
        }
    }
}

TEST(GfxDeviceClientResources, NamingARecordedResourceMakesTheRecordingUnreplayable)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "with the render thread" : "without a thread");
        ClientOracleDevice* device = new ClientOracleDevice();
        GfxDeviceClient client(device, threaded, kResTestRing);
        ASSERT_TRUE(client.BeginRecording());
        client.SetTextureName(9, "ShNamed");
        GfxDisplayList* list = nullptr;
        EXPECT_FALSE(client.EndRecording(list));
        EXPECT_EQ(nullptr, list);
        client.SyncWithGPU();
        EXPECT_EQ(1u, device->CountNamed("SetTextureName")) << "executed once";
    }
}

TEST(GfxDeviceClientResources, RangesSentByReferenceCannotBeRecorded)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "with the render thread" : "without a thread");
        ResTests_BufferClient rig(threaded, 64);
        ClientOracleDevice* device = rig.device;
        GfxDeviceClient& client = rig.client;
        GfxBuffer* buffer = rig.buffer;
        const std::vector<UInt8> data = ResTests_Bytes(8, 4);
        const GfxBufferRange range = {8, 8, data.data()};
        ASSERT_TRUE(client.BeginRecording());
        client.UpdateBufferRanges(buffer, &range, 1, 0, 64, 0);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecording(list)) << "packed ranges travel inside the list";
        list->Release();
        ASSERT_TRUE(client.BeginRecording());
        client.UpdateBufferRanges(buffer, &range, 1, 0, 64, kGfxBufferRangesByReference);
        EXPECT_FALSE(client.EndRecording(list));
        EXPECT_EQ(nullptr, list);
        client.SyncWithGPU();
        EXPECT_EQ(2u, device->CountNamed("UpdateBufferRanges")) << "each recording still ran once";
        client.DeleteBuffer(buffer);
    }
}

TEST(GfxDeviceClientResources, PackedRangesClaimingMoreBytesThanTheyCarryAreNotApplied)
{
    ClientOracleDevice* device = new ClientOracleDevice();
    GfxDeviceWorker worker(nullptr); // owns the device from here on
    worker.SetRealDevice(device);
    struct Case
    {
        const char* what;
        UInt32 secondSize;
        size_t expectedCalls;
    };
    for (const Case& c : {Case{"exactly the carried bytes", 4, 1}, Case{"one byte more", 5, 0},
                          Case{"a size that wraps the sum", 0xFFFFFFFFu, 0}})
    {
        SCOPED_TRACE(c.what);
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, ThreadedStreamBuffer::kMinGrowableSize,
                                    kMemGfxThread);
        GfxStream::WriteCommand(stream, kGfxCmdUpdateBufferRanges);
        const GfxBufferRangesHeader header = {nullptr, 0, 2, 0, 16};
        GfxStream::Write(stream, header, 8);
        // Two pairs and six bytes of data: 4 for the first range, the rest for the second.
        const UInt32 block[6] = {0, 2, 8, c.secondSize, 0x04030201u, 0};
        GfxStream::Write<UInt64>(stream, 22, 8);
        GfxStream::WriteBulkData(stream, block, 22, false);
        GfxStream::WriteCommand(stream, kGfxCmdEndDisplayList);
        const size_t before = device->CountNamed("UpdateBufferRanges");
        worker.PlayDisplayList(stream.GetBuffer(), stream.GetRecordedSize());
        EXPECT_EQ(c.expectedCalls, device->CountNamed("UpdateBufferRanges") - before);
    }
}
