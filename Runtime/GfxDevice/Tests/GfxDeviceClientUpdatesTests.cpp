// Buffer updates, sparse texture tiles, the plug-in broadcast and compute resource bindings through
// the client: run directly on the oracle device, through the client without a thread and through
// the client with its render thread on a small ring, the device logs (data by content) and buffer
// contents must be equal, the threaded client must stream them without taking the device, and a
// recording holding them replays them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/ComputeResourceBindings.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
const UInt32 kUpdTestRing = 4096;
const UInt32 kUpdTestLimit = kUpdTestRing / 2; // the largest block that travels inline

std::vector<UInt8> UpdTests_Bytes(size_t size, UInt32 seed)
{
    std::vector<UInt8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = UInt8((i * 37u + seed * 11u) ^ (i >> 8));
    return bytes;
}

// A bindings record over arrays it owns; every value differs, so a list read into the wrong
// array shows.
struct UpdTests_Bindings
{
    std::vector<UInt32> words;
    std::vector<UInt8> access;
    std::vector<UInt64> offsets;
    std::vector<ComputeBufferHandle> constants;
    ComputeResourceBindings record;

    UpdTests_Bindings(UInt32 textures, UInt32 samplers, std::vector<ComputeBufferHandle> constantBuffers,
                      UInt32 buffers, UInt32 seed)
        : constants(std::move(constantBuffers))
    {
        const UInt32 n[4] = {textures, samplers, UInt32(constants.size()), buffers};
        words.resize(4 * n[0] + 2 * n[1] + 2 * n[2] + 4 * n[3]);
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = seed * 1000u + UInt32(i) * 3u + 1u;
        access.resize(n[3]);
        offsets.resize(n[3]);
        for (UInt32 i = 0; i < n[3]; ++i)
        {
            access[i] = UInt8(1 + (i + seed) % 3);
            offsets[i] = (UInt64(seed + i) << 33) | (i * 16u + 4u);
        }
        const UInt32* w = words.data();
        const auto take = [&w](UInt32 count) {
            const UInt32* at = count != 0 ? w : nullptr;
            w += count;
            return at;
        };
        record.textures = {n[0], take(n[0]), take(n[0]), take(n[0]), take(n[0])};
        record.samplers = {n[1], take(n[1]), take(n[1])};
        record.constantBuffers = {n[2], take(n[2]), take(n[2]), n[2] != 0 ? constants.data() : nullptr};
        record.buffers = {n[3], take(n[3]), take(n[3]), take(n[3]), n[3] != 0 ? access.data() : nullptr, take(n[3]),
                          n[3] != 0 ? offsets.data() : nullptr};
    }
};

const size_t kUpdTestDataSizes[] = {0, 12, kUpdTestLimit, kUpdTestLimit + 1, 5000};

// Every data size class (none, inline, exactly the in-place limit, one byte more and more than
// the ring: streamed), and binding records from none to every list filled; between the two
// wireframe markers only streamed calls. After them, calls the stream cannot carry.
void UpdTests_Script(GfxDevice& api, GfxBuffer*& buffer)
{
    GfxBufferDesc desc;
    desc.size = 8192;
    buffer = api.CreateBuffer(desc);
    ComputeBufferHandle constants[2] = {};
    const UInt32 sizes[2] = {16, 32};
    api.CreateComputeConstantBuffers(2, sizes, constants);
    const std::vector<UInt8> data = UpdTests_Bytes(6000, 1);
    const UpdTests_Bindings empty(0, 0, {}, 0, 0);
    const UpdTests_Bindings full(3, 2, {constants[1], nullptr, constants[0]}, 5, 2);
    const UpdTests_Bindings buffersOnly(0, 0, {}, 1, 3);
    const UpdTests_Bindings constantsOnly(0, 1, {constants[0]}, 0, 4);

    api.SetWireframe(true); // first marker
    UInt32 round = 0;
    for (size_t size : kUpdTestDataSizes)
    {
        ++round;
        api.UpdateBuffer(buffer, data.data() + round, size, size / 3 + round * 4);
        api.UploadSparseTextureTile(40 + round, int(round), -int(round), int(round % 3), data.data() + 2 * round,
                                    int(size), int(7 * round));
    }
    api.UploadSparseTextureTile(50, 1, 1, 0, nullptr, 0, 0); // an empty tile without an address
    api.IssuePluginEventToAllPlugins(7);
    api.IssuePluginEventToAllPlugins(-3);
    api.UpdateComputeResources(nullptr);
    api.UpdateComputeResources(&empty.record);
    api.UpdateComputeResources(&full.record);
    api.UpdateComputeResources(&buffersOnly.record);
    api.UpdateComputeResources(&constantsOnly.record);
    api.SetWireframe(false); // second marker

    // No bytes to send, or a size with no stream form: asked of the device as they are.
    api.UpdateBuffer(buffer, nullptr, 16, 0);
    api.UploadSparseTextureTile(51, 0, 0, 0, data.data(), -4, 0);
    api.SyncWithGPU();
    api.DestroyComputeConstantBuffers(2, constants);
}

const size_t kUpdTestStreamedCalls = 2 * 5 + 1 + 2 + 5;

struct UpdTests_Result
{
    std::vector<std::string> work;
    std::vector<std::string> full;
    std::vector<UInt8> contents;
};

UpdTests_Result UpdTests_Run(ClientOracleMode mode)
{
    ClientOracleRig rig(mode, kUpdTestRing);
    GfxBuffer* buffer = nullptr;
    UpdTests_Script(rig.Api(), buffer);
    rig.Api().SyncWithGPU();
    UpdTests_Result result = {rig.device->WorkLog(), rig.device->FullLog(), rig.device->BufferContents(buffer)};
    // The work log leaves out every "Is..." record (questions elsewhere): the broadcasts go at its end.
    for (const std::string& record : result.full)
    {
        if (record.rfind("IssuePluginEventToAllPlugins(", 0) == 0)
            result.work.push_back(record);
    }
    return result;
}

// A client over the oracle device with one buffer and one compute constant buffer.
struct UpdTests_Rig
{
    UpdTests_Rig(ClientOracleMode mode, UInt64 bufferSize, UInt32 constantSize)
        : rig(mode, kUpdTestRing), client(*rig.client)
    {
        GfxBufferDesc desc;
        desc.size = bufferSize;
        buffer = client.CreateBuffer(desc);
        client.CreateComputeConstantBuffers(1, &constantSize, &constant);
    }
    ~UpdTests_Rig()
    {
        client.DestroyComputeConstantBuffers(1, &constant);
        client.DeleteBuffer(buffer);
    }
    ClientOracleRig rig;
    GfxDeviceClient& client;
    GfxBuffer* buffer = nullptr;
    ComputeBufferHandle constant = nullptr;
};

std::string UpdTests_Hex(const UInt8* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i)
        text += kDigits[data[i] >> 4], text += kDigits[data[i] & 15];
    return text;
}

template <class T>
T UpdTests_At(const ThreadedStreamBuffer& stream, UInt32 offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(stream.GetBuffer()) + offset, sizeof(T));
    return value;
}
} // namespace

TEST(GfxDeviceClientUpdates, UpdatesReachTheDeviceAlikeInAllThreeModes)
{
    const UpdTests_Result direct = UpdTests_Run(kClientOracleDirect);
    ASSERT_EQ(6u, ClientOracleCount(direct.work, "UpdateBuffer("));
    ASSERT_EQ(7u, ClientOracleCount(direct.work, "UploadSparseTextureTile("));
    ASSERT_EQ(2u, ClientOracleCount(direct.work, "IssuePluginEventToAllPlugins("));
    ASSERT_EQ(5u, ClientOracleCount(direct.work, "UpdateComputeResources("));
    // The log carries the bytes: the block one byte over the in-place limit arrived whole.
    const std::vector<UInt8> data = UpdTests_Bytes(6000, 1);
    const std::string streamed = UpdTests_Hex(data.data() + 4, kUpdTestLimit + 1);
    bool found = false;
    for (const std::string& record : direct.work)
        found = found || (record.rfind("UpdateBuffer(", 0) == 0 && record.substr(record.rfind(' ') + 1) == streamed + ")");
    EXPECT_TRUE(found);
    ASSERT_EQ(8192u, direct.contents.size());
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        const UpdTests_Result client = UpdTests_Run(mode);
        ASSERT_EQ(direct.work.size(), client.work.size());
        for (size_t i = 0; i < direct.work.size(); ++i)
            EXPECT_EQ(direct.work[i].substr(0, 160), client.work[i].substr(0, 160)) << "record " << i;
        EXPECT_TRUE(direct.work == client.work);
        EXPECT_TRUE(direct.contents == client.contents) << "buffer contents differ";
    }
}

TEST(GfxDeviceClientUpdates, ThreadedClientStreamsUpdatesWithoutTakingTheDevice)
{
    const std::vector<std::string> full = UpdTests_Run(kClientOracleThreaded).full;
    std::vector<std::string> between;
    ASSERT_TRUE(ClientOracleBetweenMarkers(full, between));
    EXPECT_EQ(kUpdTestStreamedCalls, between.size()) << "only the streamed calls lie between the markers";
    EXPECT_EQ(0u, ClientOracleCount(between, "AcquireThreadOwnership("));
    EXPECT_EQ(0u, ClientOracleCount(between, "ReleaseThreadOwnership("));
    // The calls after the markers that the stream cannot carry did take the device.
    const auto after = std::find_if(full.begin(), full.end(),
                                    [](const std::string& r) { return r.rfind("SetWireframe(false", 0) == 0; });
    EXPECT_LE(2u, ClientOracleCount(std::vector<std::string>(after, full.end()), "AcquireThreadOwnership("));
}

// A list keeps its own copy of the data: changing the caller's bytes after the recording changes
// nothing the list replays, and the constant-buffer records are translated on every replay.
TEST(GfxDeviceClientUpdates, RecordedUpdatesReplayTheirOwnCopyOfTheData)
{
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        UpdTests_Rig fixture(mode, 8192, 64);
        GfxDeviceClient& client = fixture.client;
        GfxBuffer* buffer = fixture.buffer;
        const ComputeBufferHandle constant = fixture.constant;
        std::vector<UInt8> data = UpdTests_Bytes(6000, 5);
        const UpdTests_Bindings bindings(1, 0, {constant}, 1, 6);

        ASSERT_TRUE(client.BeginRecording());
        client.UpdateBuffer(buffer, data.data(), 5000, 100); // more than the ring: inline in a list
        client.UploadSparseTextureTile(9, 1, 2, 0, data.data() + 1, int(kUpdTestLimit + 1), 3);
        client.UploadSparseTextureTile(9, 1, 2, 1, nullptr, 0, 3);
        client.IssuePluginEventToAllPlugins(11);
        client.UpdateComputeResources(&bindings.record);
        client.UpdateComputeResources(nullptr);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecording(list));
        ASSERT_NE(nullptr, list);
        client.SyncWithGPU();
        const std::vector<std::string> once = fixture.rig.device->FullLog();
        std::fill(data.begin(), data.end(), UInt8(0xEE));
        list->Call(nullptr);
        list->Call(nullptr);
        list->Release();
        client.SyncWithGPU();

        std::vector<std::string> recorded;
        for (const std::string& record : once)
        {
            for (const char* name : {"UpdateBuffer(", "UploadSparseTextureTile(", "IssuePluginEventToAllPlugins(",
                                     "UpdateComputeResources("})
                if (record.rfind(name, 0) == 0)
                    recorded.push_back(record);
        }
        ASSERT_EQ(6u, recorded.size()) << "the recording ran once at its end";
        const std::vector<std::string> all = fixture.rig.device->FullLog();
        for (const std::string& record : recorded)
            EXPECT_EQ(3u, size_t(std::count(all.begin(), all.end(), record))) << record.substr(0, 80);
    }
}

TEST(GfxDeviceClientUpdates, WhatTheStreamCannotFrameIsRefusedWithAnError)
{
    UpdTests_Rig fixture(kClientOracleThreaded, 64, 16);
    ClientOracleRig& rig = fixture.rig;
    GfxDeviceClient& client = fixture.client;
    const std::vector<UInt32> words(kUpdTestLimit / 4 + 1, 5u);
    const std::vector<UInt64> wide(kUpdTestLimit / 8 + 1, 6u);
    const std::vector<UInt8> access(wide.size(), 1);
    struct Case
    {
        const char* what;
        ComputeResourceBindings bindings;
        const char* message;
    };
    std::vector<Case> cases(4);
    cases[0] = {"textures over a stream item", {}, "does not fit the command stream"};
    cases[0].bindings.textures = {UInt32(words.size()), words.data(), words.data(), words.data(), words.data()};
    cases[1] = {"offsets over a stream item", {}, "does not fit the command stream"};
    cases[1].bindings.buffers = {UInt32(wide.size()), words.data(), words.data(), words.data(), access.data(), words.data(),
                                 wide.data()};
    cases[2] = {"a list without its array", {}, "missing array"};
    cases[2].bindings.samplers = {2, words.data(), nullptr};
    cases[3] = {"exactly one stream item", {}, nullptr};
    cases[3].bindings.textures = {kUpdTestLimit / 4, words.data(), words.data(), words.data(), words.data()};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScopedLogCapture log;
        const size_t before = rig.device->CountNamed("UpdateComputeResources");
        client.UpdateComputeResources(&c.bindings);
        client.SyncWithGPU();
        EXPECT_EQ(c.message == nullptr ? 1u : 0u, rig.device->CountNamed("UpdateComputeResources") - before);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
        }
    }
    {
        // Only the size is looked at before the call is refused: the four bytes are never read.
        ScopedLogCapture log;
        const UInt32 bytes = 0;
        client.UpdateBuffer(fixture.buffer, &bytes, size_t(0x100000000ull), 0);
        client.SyncWithGPU();
        EXPECT_EQ(0u, rig.device->CountNamed("UpdateBuffer"));
        EXPECT_TRUE(log.Contains("UpdateBuffer data of 4294967296 bytes is too large for the command stream"));
    }
}

// The recorded bytes of each command, item by item: a bare command first so the u64 items of the
// bindings land on 4-aligned offsets, where they stay (8-aligned only where the encoding says so).
TEST(GfxDeviceClientUpdates, CommandsAreEncodedItemByItem)
{
    UpdTests_Rig fixture(kClientOraclePassThrough, 64, 16);
    GfxDeviceClient& client = fixture.client;
    GfxBuffer* buffer = fixture.buffer;
    const ComputeBufferHandle constant = fixture.constant;
    const UInt8 bytes[5] = {1, 2, 3, 4, 5};
    const UInt32 textureWords[4] = {2, 33, 1, 4};
    const UInt32 cbWords[2] = {5, 16};
    const UInt32 bufferWords[4] = {6, 70, 7, 12};
    const UInt8 access[1] = {3};
    const UInt64 offset[1] = {0x100000002ull};
    ComputeResourceBindings bindings;
    bindings.textures = {1, textureWords, textureWords + 1, textureWords + 2, textureWords + 3};
    bindings.constantBuffers = {1, cbWords, cbWords + 1, &constant};
    bindings.buffers = {1, bufferWords, bufferWords + 1, bufferWords + 2, access, bufferWords + 3, offset};

    ASSERT_TRUE(client.BeginRecording());
    client.UpdateBuffer(buffer, bytes, 5, 40);
    client.InvalidateState();
    client.UpdateComputeResources(&bindings);
    client.UploadSparseTextureTile(7, 1, 2, 3, bytes, 3, 9);
    client.IssuePluginEventToAllPlugins(-4);
    const ThreadedStreamBuffer& s = *client.GetCurrentStream();
    ASSERT_EQ(164u, s.GetRecordedSize());
    // UpdateBuffer: id, (8) buffer, (8) u64 length, (8) u64 offset, the bytes padded to 4.
    EXPECT_EQ(10167u, UpdTests_At<UInt32>(s, 0));
    EXPECT_EQ(static_cast<void*>(buffer), UpdTests_At<void*>(s, 8));
    EXPECT_EQ(5u, UpdTests_At<UInt64>(s, 16));
    EXPECT_EQ(40u, UpdTests_At<UInt64>(s, 24));
    EXPECT_EQ(0, std::memcmp(bytes, static_cast<const char*>(s.GetBuffer()) + 32, 5));
    EXPECT_EQ(10001u, UpdTests_At<UInt32>(s, 40));
    // UpdateComputeResources: each list's count, then one item per array.
    EXPECT_EQ(10186u, UpdTests_At<UInt32>(s, 44));
    const UInt32 expectedWords[] = {1, 2, 33, 1, 4, /*samplers*/ 0, /*constants*/ 1, 5, 16};
    for (UInt32 i = 0; i < 9; ++i)
        EXPECT_EQ(expectedWords[i], UpdTests_At<UInt32>(s, 48 + 4 * i)) << "word " << i;
    EXPECT_EQ(static_cast<void*>(constant), UpdTests_At<void*>(s, 84)) << "the client's record, 4-aligned";
    const UInt32 bufferList[] = {1, 6, 70, 7};
    for (UInt32 i = 0; i < 4; ++i)
        EXPECT_EQ(bufferList[i], UpdTests_At<UInt32>(s, 92 + 4 * i)) << "buffer word " << i;
    EXPECT_EQ(3u, UpdTests_At<UInt32>(s, 108)) << "the access byte, padded with zeros";
    EXPECT_EQ(12u, UpdTests_At<UInt32>(s, 112));
    EXPECT_EQ(0x100000002ull, UpdTests_At<UInt64>(s, 116));
    // UploadSparseTextureTile: id, one 24-byte item, the bytes.
    EXPECT_EQ(10090u, UpdTests_At<UInt32>(s, 124));
    const UInt32 tile[6] = {7, 1, 2, 3, 3, 9};
    for (UInt32 i = 0; i < 6; ++i)
        EXPECT_EQ(tile[i], UpdTests_At<UInt32>(s, 128 + 4 * i)) << "tile word " << i;
    EXPECT_EQ(0x00030201u, UpdTests_At<UInt32>(s, 152));
    EXPECT_EQ(10162u, UpdTests_At<UInt32>(s, 156));
    EXPECT_EQ(-4, UpdTests_At<SInt32>(s, 160));
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(list));
    list->Release();
}

namespace
{
std::atomic<int> s_UpdTestsPluginCalls{0};
std::atomic<bool> s_UpdTestsPluginOnDeviceThread{false};
std::atomic<bool> s_UpdTestsPluginOnCallerThread{false};
std::thread::id s_UpdTestsCaller;

void UpdTests_Plugin(int eventId)
{
    if (eventId != 23)
        return;
    s_UpdTestsPluginOnDeviceThread = IsRealGfxDeviceThread();
    s_UpdTestsPluginOnCallerThread = std::this_thread::get_id() == s_UpdTestsCaller;
    ++s_UpdTestsPluginCalls;
}
} // namespace

// The broadcast runs where the real device runs: on the render thread when there is one, between
// the device's plug-in brackets.
TEST(GfxDeviceClientUpdates, PluginBroadcastRunsWhereTheRealDeviceRuns)
{
    RegisterLoadedPluginEventCallback(&UpdTests_Plugin);
    s_UpdTestsCaller = std::this_thread::get_id();
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        s_UpdTestsPluginCalls = 0;
        s_UpdTestsPluginOnDeviceThread = false;
        s_UpdTestsPluginOnCallerThread = false;
        ClientOracleRig rig(mode, kUpdTestRing);
        SetGfxDevice(rig.client.get());
        SetRealGfxDevice(rig.device);
        rig.client->IssuePluginEventToAllPlugins(23);
        rig.client->SyncWithGPU();
        EXPECT_EQ(1, s_UpdTestsPluginCalls.load());
        EXPECT_EQ(mode == kClientOraclePassThrough, s_UpdTestsPluginOnCallerThread.load());
        if (mode == kClientOracleThreaded)
        {
            EXPECT_TRUE(s_UpdTestsPluginOnDeviceThread.load()) << "run by the thread that holds the device";
        }
        EXPECT_EQ(1u, rig.device->CountNamed("BeforePluginEvent"));
        EXPECT_EQ(1u, rig.device->CountNamed("AfterPluginEvent"));
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    UnregisterLoadedPluginEventCallback(&UpdTests_Plugin);
}
