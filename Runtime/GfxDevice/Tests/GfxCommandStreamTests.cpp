// The command stream's bytes: where items land at the end of the ring, how a command straddles a
// wrap, the three bulk-data forms on both sides of the in-place limit, and the packed payloads the
// client writes.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
UInt32 StreamTests_Word(const ThreadedStreamBuffer& stream, UInt32 offset)
{
    UInt32 word;
    std::memcpy(&word, static_cast<const char*>(stream.GetBuffer()) + offset, 4);
    return word;
}

float StreamTests_Float(const ThreadedStreamBuffer& stream, UInt32 offset)
{
    float value;
    std::memcpy(&value, static_cast<const char*>(stream.GetBuffer()) + offset, 4);
    return value;
}

// Fills the ring up to offset 252 of its 256 bytes and has the reader take it all back.
void StreamTests_FillTo252(ThreadedStreamBuffer& stream)
{
    for (UInt32 i = 0; i < 63; ++i)
        GfxStream::Write<UInt32>(stream, i);
    stream.WriteSubmitData();
    for (UInt32 i = 0; i < 63; ++i)
        EXPECT_EQ(GfxStream::Read<UInt32>(stream), i);
    stream.ReadReleaseData();
}

TEST(GfxCommandStream, ItemEndingAtTheRingEndStaysAndALongerOneStartsAtZero)
{
    struct Case
    {
        UInt32 size;
        UInt32 expectedOffset;
    };
    const Case cases[] = {{4, 252}, {8, 0}, {12, 0}};
    for (const Case& c : cases)
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 256, kMemGfxThread);
        StreamTests_FillTo252(stream);
        std::vector<UInt8> item(c.size, UInt8(0xC0 + c.size));
        GfxStream::WriteBytes(stream, item.data(), c.size);
        stream.WriteSubmitData();
        const char* base = static_cast<const char*>(stream.GetBuffer());
        EXPECT_EQ(std::memcmp(base + c.expectedOffset, item.data(), c.size), 0) << c.size;
        const void* read = GfxStream::ReadBytes(stream, c.size);
        EXPECT_EQ(read, base + c.expectedOffset) << c.size;
    }
}

TEST(GfxCommandStream, CommandIdAtTheEndOfOneLapAndItsPayloadAtTheStartOfTheNext)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 256, kMemGfxThread);
    StreamTests_FillTo252(stream);
    ClientOracleDevice* device = new ClientOracleDevice();
    GfxDeviceWorker worker(nullptr);
    worker.SetRealDevice(device);

    const GfxClearPayload payload = {kGfxClearColor, {0.5f, 0.25f, 1.0f, 0.0f}, 0.75f, 4};
    GfxStream::WriteCommand(stream, kGfxCmdClear);
    GfxStream::Write(stream, payload);
    stream.WriteSubmitData();
    EXPECT_EQ(StreamTests_Word(stream, 252), UInt32(kGfxCmdClear));
    EXPECT_EQ(StreamTests_Word(stream, 0), UInt32(kGfxClearColor));
    EXPECT_EQ(StreamTests_Float(stream, 4), 0.5f);
    EXPECT_EQ(StreamTests_Float(stream, 20), 0.75f);
    EXPECT_EQ(StreamTests_Word(stream, 24), 4u);

    EXPECT_FALSE(worker.RunCommand(stream));
    const std::vector<std::string> log = device->FullLog();
    ASSERT_EQ(log.size(), 1u);
    const float colour[4] = {0.5f, 0.25f, 1.0f, 0.0f};
    ClientOracleDevice expected;
    expected.Clear(kGfxClearColor, colour, 0.75f, 4);
    EXPECT_EQ(log, expected.FullLog());
}

TEST(GfxCommandStream, BulkDataTravelsInlineUpToHalfTheRingAndStreamedBeyond)
{
    struct Case
    {
        UInt32 ring;
        UInt32 length;
        bool streamed;
    };
    const Case cases[] = {
        {4096, 2048, false}, {4096, 2049, true}, {4096, 0, false}, {4096, 7, false},
        {0x800000, 0x400000, false}, {0x800000, 0x400001, true},
    };
    for (const Case& c : cases)
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, c.ring, kMemGfxThread);
        std::vector<UInt8> data(c.length);
        for (UInt32 i = 0; i < c.length; ++i)
            data[i] = UInt8(i * 7 + 1);
        GfxStream::WriteCommand(stream, kGfxCmdUpdateConstantBuffer);
        GfxStream::WriteBulkData(stream, data.data(), c.length, false);
        GfxStream::Write<UInt32>(stream, 0xFEEDu);
        stream.WriteSubmitData();

        const char* base = static_cast<const char*>(stream.GetBuffer());
        UInt32 marker = 4 + GfxStream::AlignUp4(c.length);
        if (c.streamed)
        {
            // A u32 length, then pieces of at most the in-place limit, each padded to 4.
            EXPECT_EQ(StreamTests_Word(stream, 4), c.length);
            EXPECT_EQ(std::memcmp(base + 8, data.data(), c.length), 0);
            marker = 8 + GfxStream::AlignUp4(c.length);
        }
        else if (c.length != 0)
        {
            EXPECT_EQ(std::memcmp(base + 4, data.data(), c.length), 0);
        }
        EXPECT_EQ(StreamTests_Word(stream, marker), 0xFEEDu) << c.ring << " " << c.length;

        dynamic_array<UInt8> scratch(kMemTempAlloc);
        EXPECT_EQ(GfxStream::Read<UInt32>(stream), UInt32(kGfxCmdUpdateConstantBuffer));
        const void* read = GfxStream::ReadBulkData(stream, c.length, false, scratch);
        if (c.length != 0)
        {
            EXPECT_EQ(std::memcmp(read, data.data(), c.length), 0);
        }
        EXPECT_EQ(read == scratch.data() && c.length != 0, c.streamed);
        GfxStream::ReleaseBulkData(stream, scratch);
        EXPECT_EQ(scratch.capacity(), 0u);
        EXPECT_EQ(GfxStream::Read<UInt32>(stream), 0xFEEDu);
    }
}

TEST(GfxCommandStream, ByReferenceSendsTheAddressAndZeroLengthInlineStillPublishes)
{
    ThreadedStreamBuffer recorded(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    const UInt8 block[5] = {1, 2, 3, 4, 5};
    GfxStream::WriteCommand(recorded, kGfxCmdInitializeBuffer);
    GfxStream::WriteBulkData(recorded, block, 5, true);
    EXPECT_EQ(recorded.GetRecordedSize(), 16u); // id, 4 skipped to align, the 8-byte address
    const void* address;
    std::memcpy(&address, static_cast<const char*>(recorded.GetBuffer()) + 8, 8);
    EXPECT_EQ(address, block);

    // A growable stream reads nothing that was not published: the header can be read at once.
    ThreadedStreamBuffer empty(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    GfxStream::WriteCommand(empty, kGfxCmdUpdateConstantBuffer);
    GfxStream::WriteBulkData(empty, nullptr, 0, false);
    EXPECT_EQ(empty.GetRecordedSize(), 4u); // no payload item
    EXPECT_EQ(GfxStream::Read<UInt32>(empty), UInt32(kGfxCmdUpdateConstantBuffer));

    // In a growable stream blocks of any size travel inline.
    ThreadedStreamBuffer big(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    std::vector<UInt8> data(100000, 9);
    GfxStream::WriteBulkData(big, data.data(), UInt32(data.size()), false);
    EXPECT_EQ(big.GetRecordedSize(), 100000u);
}

TEST(GfxCommandStream, ClientWritesThePackedPayloads)
{
    ClientOracleDevice* device = new ClientOracleDevice();
    GfxDeviceClient client(device, true, 4096);
    GfxStencilState description;
    description.readMask = 3;
    const DeviceStencilState* stencil = client.CreateStencilState(description);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    client.Clear(kGfxClearAll, colour, 1.0f, 3);
    client.SetStencilState(stencil, 9);
    client.PresentFrameEx(5);
    client.SetNegativeScaleWinding(true);
    client.SyncWithGPU();
    const ThreadedStreamBuffer& s = *client.GetCurrentStream();

    // Creation hands the device to the creating thread and back: 10151 at 0, 10150 at 4.
    EXPECT_EQ(StreamTests_Word(s, 0), 10151u);
    EXPECT_EQ(StreamTests_Word(s, 4), 10150u);
    // CreateStencilState: id, 4 bytes skipped, the record's address.
    EXPECT_EQ(StreamTests_Word(s, 8), 10010u);
    const void* record;
    std::memcpy(&record, static_cast<const char*>(s.GetBuffer()) + 16, 8);
    EXPECT_EQ(record, stencil);
    // Clear: one 28-byte item.
    EXPECT_EQ(StreamTests_Word(s, 24), 10003u);
    EXPECT_EQ(StreamTests_Word(s, 28), UInt32(kGfxClearAll));
    const float expected[6] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(StreamTests_Float(s, 32 + 4 * i), expected[i]) << i;
    EXPECT_EQ(StreamTests_Word(s, 52), 3u);
    // SetStencilState: id at 56, the record at 64, the reference at 72.
    EXPECT_EQ(StreamTests_Word(s, 56), 10014u);
    std::memcpy(&record, static_cast<const char*>(s.GetBuffer()) + 64, 8);
    EXPECT_EQ(record, stencil);
    EXPECT_EQ(StreamTests_Word(s, 72), 9u);
    // PresentFrameEx: the signal byte (no present pending), three zero bytes, index, number.
    EXPECT_EQ(StreamTests_Word(s, 76), 10098u);
    EXPECT_EQ(StreamTests_Word(s, 80), 1u);
    EXPECT_EQ(StreamTests_Word(s, 84), 5u);
    EXPECT_EQ(StreamTests_Word(s, 88), 1u);
    // A bool is one byte in a 4-byte item.
    EXPECT_EQ(StreamTests_Word(s, 92), 10026u);
    EXPECT_EQ(static_cast<const UInt8*>(s.GetBuffer())[96], 1u);
    EXPECT_EQ(StreamTests_Word(s, 100), 10102u);
}

TEST(GfxCommandStream, RenderPassListsAreCountsThenItems)
{
    ClientOracleDevice* device = new ClientOracleDevice();
    GfxDeviceClient client(device, true, 4096);
    RenderPassSetup setup;
    setup.attachments.resize(1);
    RenderSurfaceBase surface;
    surface.width = surface.height = 8;
    setup.attachments[0].surface = &surface;
    setup.attachments[0].clearValue[2] = 2.0f;
    setup.subPasses.resize(1);
    setup.subPasses[0].colorOutputs = {0};
    client.GetRenderPassState().setup = setup; // the stream only, no device work is checked here
    client.BeginRenderPassImpl(setup);
    client.AcquireThreadOwnership(); // the worker has read everything: the bytes are settled
    const ThreadedStreamBuffer& s = *client.GetCurrentStream();
    EXPECT_EQ(StreamTests_Word(s, 8), 10199u);
    EXPECT_EQ(StreamTests_Word(s, 16), 1u);  // u64 subpass count, 8-aligned
    EXPECT_EQ(StreamTests_Word(s, 24), 0u);  // u64 input count; no input item follows
    EXPECT_EQ(StreamTests_Word(s, 32), 1u);  // u64 colour-output count
    EXPECT_EQ(StreamTests_Word(s, 40), 0u);  // the output index
    EXPECT_EQ(StreamTests_Word(s, 44), 0u);  // readOnlyDepth
    EXPECT_EQ(StreamTests_Word(s, 48), 1u);  // u64 attachment count
    const void* address; // the 40-byte attachment, 8-aligned, starting with the surface
    std::memcpy(&address, static_cast<const char*>(s.GetBuffer()) + 56, 8);
    EXPECT_EQ(address, &surface);
    EXPECT_EQ(StreamTests_Float(s, 56 + 24), 2.0f);
    EXPECT_EQ(SInt32(StreamTests_Word(s, 96)), -1); // depthAttachmentIndex
    EXPECT_EQ(StreamTests_Word(s, 100), 10151u);    // the hand-over that followed
    client.ReleaseThreadOwnership();
}

TEST(GfxCommandStream, WorkerEndsOnStopSignallingOnceAndReleasesEvery64Commands)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 1024, kMemGfxThread);
    ClientOracleDevice* device = new ClientOracleDevice();
    GfxDeviceWorker worker(&stream);
    worker.SetRealDevice(device);
    // 300 four-byte commands are more than the ring holds: the writer can only finish because
    // the loop hands space back as it goes, without any command asking for it.
    std::thread writer(
        [&stream]
        {
            for (int i = 0; i < 300; ++i)
            {
                GfxStream::WriteCommand(stream, kGfxCmdBlendBarrier);
                stream.WriteSubmitData();
            }
            GfxStream::WriteCommand(stream, kGfxCmdQuit);
            stream.WriteSubmitData();
        });
    worker.RunCommandLoop(stream);
    writer.join();
    worker.WaitForSignal(); // exactly one signal: a second wait here would block
    EXPECT_EQ(device->CountNamed("BlendBarrier"), 300u);
    EXPECT_EQ(worker.GetLastCommand(), UInt32(kGfxCmdQuit));
}
} // namespace
