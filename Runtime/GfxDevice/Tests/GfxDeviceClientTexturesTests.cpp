// Texture lifetime, read-backs, plug-in calls and the upload queue through the client: run directly
// on the oracle device, through the client without a thread and through the client with its render
// thread on a small ring, the device must see the same calls with the same contents, the callers
// must get the same answers, and the threaded client must not take the device for them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/AsyncTextureRequests.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
const UInt32 kTexTestRing = 4096;

const char* const kTexTestOperations[] = {
    "DeleteTexture(",       "RegisterNativeTexture(",          "UnregisterNativeTexture(",
    "CreateSparseTexture(", "ReadbackImageRGBA32(",           "ReadbackImage(",
    "GetBufferData(",       "IssuePluginCustomTextureUpdate(", "InvokeOnRenderThread(",
    "NotifyVRDevice(",      "SetFrameScaleInfo(",              "ProcessAsyncUploads(",
    "WaitForAsyncUpload(",
};

bool TexTests_IsOperation(const std::string& record)
{
    for (const char* name : kTexTestOperations)
        if (record.rfind(name, 0) == 0)
            return true;
    return false;
}

// Where each plug-in callback ran, and with which event and data.
struct TexTests_Calls
{
    std::vector<int> events;
    std::vector<void*> data;
    std::vector<std::thread::id> threads;
};
TexTests_Calls* s_TexTestsCalls = nullptr;

void TexTests_Callback(int eventId, void* data)
{
    if (s_TexTestsCalls == nullptr)
        return;
    s_TexTestsCalls->events.push_back(eventId);
    s_TexTestsCalls->data.push_back(data);
    s_TexTestsCalls->threads.push_back(std::this_thread::get_id());
}

// What the callers got back.
struct TexTests_Answers
{
    std::vector<int> tiles;
    std::vector<bool> readbacks;
    std::vector<UInt8> pixels;
    std::vector<UInt8> bufferBytes;

    bool operator==(const TexTests_Answers&) const = default;
};

struct TexTests_Result
{
    std::vector<std::string> log; // the operations under test, in order
    std::vector<std::string> full;
    TexTests_Answers answers;
    TexTests_Calls calls;
    std::thread::id readbackThread;
};

// Records the script keeps alive (by address) for the whole run.
struct TexTests_Fixed
{
    GfxFrameScaleInfo scale[3];
    int natives[4] = {};
    int payload = 0;
};

// Every operation with values that differ per round, null records, a 64-bit VR value, answers that
// depend on the arguments, and enough rounds that the small ring wraps inside the records.
void TexTests_Script(GfxDevice& api, TexTests_Fixed& fixed, TexTests_Answers& answers)
{
    GfxBufferDesc desc;
    desc.size = 96;
    GfxBuffer* buffer = api.CreateBuffer(desc);
    std::vector<UInt8> contents(96);
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = UInt8(200 - i);
    api.InitializeBuffer(buffer, contents.data(), 0);
    for (int i = 0; i < 3; ++i)
        fixed.scale[i] = {0.5f + 0.25f * float(i), 0.75f - 0.125f * float(i), i + 2};
    api.SetWireframe(true); // first marker: the operations under test follow
    for (int round = 0; round < 24; ++round)
    {
        const UInt32 n = UInt32(round);
        api.RegisterNativeTexture(100 + n, &fixed.natives[round % 4], TextureDimension(2 + round % 3));
        const SparseTextureTileSize tile = api.CreateSparseTexture(100 + n, 256 + round, 128 - round, round % 5, round % 4);
        answers.tiles.push_back(tile.tileWidth);
        answers.tiles.push_back(tile.tileHeight);
        UInt8 rgba[2 * 3 * 4] = {};
        // An empty rectangle every third round: the read-back fails and writes nothing.
        const int width = round % 3 == 0 ? 0 : 2;
        answers.readbacks.push_back(api.ReadbackImageRGBA32(round, round + 1, round + width, round + 4, rgba));
        answers.pixels.insert(answers.pixels.end(), rgba, rgba + sizeof(rgba));
        answers.readbacks.push_back(api.ReadbackImage(nullptr, round, -round, 8, 4, round % 2 == 0 ? 1 : -1, 3));
        UInt8 bytes[24];
        std::memset(bytes, 0xEE, sizeof(bytes));
        api.GetBufferData(buffer, bytes, round % 2 == 0 ? 24 : 7, size_t(round * 3));
        answers.bufferBytes.insert(answers.bufferBytes.end(), bytes, bytes + sizeof(bytes));
        UInt8 parameters[48];
        for (int i = 0; i < 48; ++i)
            parameters[i] = UInt8(i * 5 + round);
        api.IssuePluginCustomTextureUpdate(&TexTests_Callback, round % 6 == 0 ? nullptr : parameters);
        api.InvokeOnRenderThread(&TexTests_Callback, 40 + round, &fixed.payload);
        api.NotifyVRDevice(7 + n, 0x123456789ABCull + n);
        api.SetFrameScaleInfo(round % 5 == 0 ? nullptr : &fixed.scale[round % 3]);
        GfxAsyncUploadSettings settings;
        for (int i = 0; i < 8; ++i)
            settings.bytes[i] = UInt8(round * 8 + i);
        api.ProcessAsyncUploads(2 + round, round % 4 == 0 ? nullptr : &settings);
        AsyncUploadCommandHandle handle;
        handle.command = &fixed.natives[(round + 1) % 4];
        handle.version = 1 + n;
        api.WaitForAsyncUpload(handle, round % 4 == 1 ? nullptr : &settings);
        api.UnregisterNativeTexture(100 + n);
        api.DeleteTexture(100 + n);
    }
    api.SetWireframe(false); // second marker
    api.SyncWithGPU();
    api.DeleteBuffer(buffer);
}

// A value of the stream at a byte offset.
template <class T>
T TexTests_Read(const char* bytes, UInt32 offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

TexTests_Result TexTests_Run(ClientOracleMode mode)
{
    TexTests_Result result;
    s_TexTestsCalls = &result.calls;
    {
        ClientOracleRig rig(mode, kTexTestRing);
        TexTests_Fixed fixed;
        TexTests_Script(rig.Api(), fixed, result.answers);
        rig.Api().SyncWithGPU();
        result.full = rig.device->FullLog();
        for (const std::string& record : result.full)
            if (TexTests_IsOperation(record))
                result.log.push_back(record);
        result.readbackThread = rig.device->lastReadbackThread;
    }
    s_TexTestsCalls = nullptr;
    return result;
}
} // namespace

TEST(GfxDeviceClientTextures, OperationsReachTheDeviceAlikeAndAnswerAlikeInAllThreeModes)
{
    const TexTests_Result direct = TexTests_Run(kClientOracleDirect);
    for (const char* name : kTexTestOperations)
        EXPECT_EQ(24u, ClientOracleCount(direct.log, name)) << name;
    // The answers come from the device: tile sizes from the arguments, pixels and buffer bytes.
    ASSERT_EQ(48u, direct.answers.tiles.size());
    EXPECT_EQ(1 + 1, direct.answers.tiles[2]); // round 1: format 1 ...
    EXPECT_EQ(1 + 2, direct.answers.tiles[3]); // ... and mip count 1
    EXPECT_FALSE(direct.answers.readbacks[0]);  // round 0: an empty rectangle
    EXPECT_TRUE(direct.answers.readbacks[2]);   // round 1: two pixels wide
    EXPECT_EQ(UInt8(1 * 3 + 2 * 5 + 0), direct.answers.pixels[24]);
    EXPECT_EQ(UInt8(200 - 3), direct.answers.bufferBytes[24]); // round 1 reads from offset 3
    EXPECT_EQ(0xEE, direct.answers.bufferBytes[24 + 7]);       // ... 7 bytes only
    // Missing records arrive missing; the VR value arrives whole.
    EXPECT_EQ("IssuePluginCustomTextureUpdate(callback null)", direct.log[5]);
    EXPECT_EQ("NotifyVRDevice(7," + std::to_string(0x123456789ABCull) + ",)", direct.log[7]);
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        const TexTests_Result through = TexTests_Run(mode);
        EXPECT_EQ(direct.log, through.log);
        EXPECT_TRUE(direct.answers == through.answers);
        EXPECT_EQ(direct.calls.events, through.calls.events);
        EXPECT_EQ(direct.calls.data, through.calls.data);
    }
}

TEST(GfxDeviceClientTextures, ThreadedClientRunsThemOnTheRenderThreadWithoutTakingTheDevice)
{
    const TexTests_Result threaded = TexTests_Run(kClientOracleThreaded);
    std::vector<std::string> between;
    ASSERT_TRUE(ClientOracleBetweenMarkers(threaded.full, between));
    // Only the calls without their record (4 plug-in updates, 6 + 6 upload calls) take the device;
    // each hand-over and hand-back is one acquire and one release on the device.
    const size_t handOvers = 4 + 6 + 6;
    EXPECT_EQ(2 * handOvers, ClientOracleCount(between, "AcquireThreadOwnership("));
    EXPECT_EQ(2 * handOvers, ClientOracleCount(between, "ReleaseThreadOwnership("));
    EXPECT_EQ(13u * 24u + 4 * handOvers, between.size()) << "only the operations under test lie between the markers";
    // The callbacks and the read-backs ran where the real device runs.
    ASSERT_FALSE(threaded.calls.threads.empty());
    for (const std::thread::id& thread : threaded.calls.threads)
        EXPECT_NE(std::this_thread::get_id(), thread);
    EXPECT_NE(std::this_thread::get_id(), threaded.readbackThread);
    const TexTests_Result direct = TexTests_Run(kClientOraclePassThrough);
    for (const std::thread::id& thread : direct.calls.threads)
        EXPECT_EQ(std::this_thread::get_id(), thread);
}

// The calls without an answer replay from a list; a texture deletion cannot be replayed (the ID
// may name another texture by then), and the answering calls are answered at once.
TEST(GfxDeviceClientTextures, RecordingsReplayTheCommandsAndAnswerReadbacksAtOnce)
{
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        TexTests_Calls calls;
        s_TexTestsCalls = &calls;
        ClientOracleRig rig(mode, kTexTestRing);
        GfxDeviceClient& client = *rig.client;
        GfxFrameScaleInfo scale = {0.5f, 0.25f, 3};
        int payload = 0;
        GfxAsyncUploadSettings settings;
        settings.bytes[3] = 9;
        AsyncUploadCommandHandle handle;
        handle.command = &payload;
        handle.version = 4;

        ASSERT_TRUE(client.BeginRecording());
        client.RegisterNativeTexture(12, &payload, kTexDim2D);
        client.UnregisterNativeTexture(12);
        const UInt8 parameters[48] = {5, 6, 7};
        client.IssuePluginCustomTextureUpdate(&TexTests_Callback, parameters);
        client.InvokeOnRenderThread(&TexTests_Callback, 77, &payload);
        client.NotifyVRDevice(1, 2);
        client.SetFrameScaleInfo(&scale);
        client.ProcessAsyncUploads(5, &settings);
        client.WaitForAsyncUpload(handle, &settings);
        ASSERT_TRUE(ClientOracleEndRecordingAndCallTwice(client));
        client.SyncWithGPU();
        for (const char* name : {"RegisterNativeTexture", "UnregisterNativeTexture", "IssuePluginCustomTextureUpdate",
                                 "InvokeOnRenderThread", "NotifyVRDevice", "SetFrameScaleInfo", "ProcessAsyncUploads",
                                 "WaitForAsyncUpload"})
            EXPECT_EQ(3u, rig.device->CountNamed(name)) << name << ": run at the end and called twice";
        EXPECT_EQ((std::vector<int>{77, 77, 77}), calls.events);

        ASSERT_TRUE(client.BeginRecording());
        client.DeleteTexture(12);
        GfxDisplayList* deleting = nullptr;
        EXPECT_FALSE(client.EndRecording(deleting));
        EXPECT_EQ(nullptr, deleting);

        GfxBufferDesc desc;
        desc.size = 16;
        GfxBuffer* buffer = client.CreateBuffer(desc);
        const UInt8 contents[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        client.InitializeBuffer(buffer, contents, 0);
        ASSERT_TRUE(client.BeginRecording());
        const SparseTextureTileSize tile = client.CreateSparseTexture(3, 64, 64, 6, 2);
        UInt8 rgba[4] = {};
        const bool read = client.ReadbackImageRGBA32(1, 1, 2, 2, rgba);
        UInt8 bytes[4] = {};
        client.GetBufferData(buffer, bytes, 4, 10);
        GfxDisplayList* answering = nullptr;
        EXPECT_FALSE(client.EndRecording(answering));
        EXPECT_EQ(nullptr, answering);
        EXPECT_EQ(7, tile.tileWidth);
        EXPECT_EQ(4, tile.tileHeight);
        EXPECT_TRUE(read);
        EXPECT_EQ(UInt8(1 * 3 + 1 * 5 + 2), rgba[2]);
        EXPECT_EQ((std::vector<UInt8>{11, 12, 13, 14}), std::vector<UInt8>(bytes, bytes + 4));
        client.SyncWithGPU();
        EXPECT_EQ(1u, rig.device->CountNamed("DeleteTexture")) << "executed once";
        EXPECT_EQ(1u, rig.device->CountNamed("CreateSparseTexture"));
        EXPECT_EQ(1u, rig.device->CountNamed("ReadbackImageRGBA32"));
        EXPECT_EQ(1u, rig.device->CountNamed("GetBufferData"));
        client.DeleteBuffer(buffer);
        s_TexTestsCalls = nullptr;
    }
}

TEST(GfxDeviceClientTextures, TextureCommandsHaveTheirEncodings)
{
    ClientOracleDevice* device = new ClientOracleDevice();
    GfxDeviceClient client(device, true, 4096);
    // The creating thread's hand-over takes the first two words.
    const UInt32 start = 8;
    ThreadedStreamBuffer& s = *client.GetCurrentStream();
    int native = 0;
    GfxFrameScaleInfo scale;
    GfxAsyncUploadSettings settings;
    for (int i = 0; i < 8; ++i)
        settings.bytes[i] = UInt8(0xA0 + i);
    AsyncUploadCommandHandle handle;
    handle.command = &native;
    handle.version = 6;
    UInt8 parameters[48];
    for (int i = 0; i < 48; ++i)
        parameters[i] = UInt8(i);
    client.DeleteTexture(41);
    client.RegisterNativeTexture(42, &native, kTexDim3D);
    client.UnregisterNativeTexture(43);
    client.IssuePluginCustomTextureUpdate(&TexTests_Callback, parameters);
    client.InvokeOnRenderThread(&TexTests_Callback, 9, &native);
    client.NotifyVRDevice(5, 0x1122334455667788ull);
    client.SetFrameScaleInfo(&scale);
    client.ProcessAsyncUploads(16, &settings);
    client.WaitForAsyncUpload(handle, &settings);
    client.SyncWithGPU();
    const char* bytes = static_cast<const char*>(s.GetBuffer()) + start;
    auto word = [bytes](UInt32 offset) { return TexTests_Read<UInt32>(bytes, offset); };
    auto wide = [bytes](UInt32 offset) { return TexTests_Read<UInt64>(bytes, offset); };
    auto address = [](const void* pointer) { return UInt64(reinterpret_cast<uintptr_t>(pointer)); };
    const UInt64 callback = UInt64(reinterpret_cast<uintptr_t>(&TexTests_Callback));
    EXPECT_EQ(10088u, word(0)); // DeleteTexture: the ID
    EXPECT_EQ(41u, word(4));
    EXPECT_EQ(10080u, word(8)); // RegisterNativeTexture: [ID, pad, native, dimension, pad], 8-aligned
    EXPECT_EQ(42u, word(16));
    EXPECT_EQ(address(&native), wide(24));
    EXPECT_EQ(UInt32(kTexDim3D), word(32));
    EXPECT_EQ(10081u, word(40)); // UnregisterNativeTexture: the ID
    EXPECT_EQ(43u, word(44));
    EXPECT_EQ(10163u, word(48)); // IssuePluginCustomTextureUpdate: callback, then the 48 bytes
    EXPECT_EQ(callback, wide(56));
    EXPECT_EQ(0, std::memcmp(bytes + 64, parameters, 48));
    EXPECT_EQ(10165u, word(112)); // InvokeOnRenderThread: callback, event, length 0, data address
    EXPECT_EQ(callback, wide(120));
    EXPECT_EQ(9u, word(128));
    EXPECT_EQ(0u, wide(136));
    EXPECT_EQ(address(&native), wide(144));
    EXPECT_EQ(10198u, word(152)); // NotifyVRDevice: [event, pad, the 64-bit value]
    EXPECT_EQ(5u, word(160));
    EXPECT_EQ(0x1122334455667788ull, wide(168));
    EXPECT_EQ(10072u, word(176)); // SetFrameScaleInfo: the record's address
    EXPECT_EQ(address(&scale), wide(184));
    EXPECT_EQ(10211u, word(192)); // ProcessAsyncUploads: time slice, the 8 settings bytes 4-aligned
    EXPECT_EQ(16u, word(196));
    EXPECT_EQ(0, std::memcmp(bytes + 200, settings.bytes, 8));
    EXPECT_EQ(10212u, word(208)); // WaitForAsyncUpload: [command, version], then the settings
    EXPECT_EQ(address(&native), wide(216));
    EXPECT_EQ(6u, wide(224));
    EXPECT_EQ(0, std::memcmp(bytes + 232, settings.bytes, 8));
    EXPECT_EQ(10102u, word(240)); // the SyncWithGPU after them
}

// The answering commands carry the caller's result address; the worker fills it before the caller
// goes on.
TEST(GfxDeviceClientTextures, AnsweringCommandsHaveTheirEncodings)
{
    ClientOracleDevice* device = new ClientOracleDevice();
    GfxDeviceClient client(device, true, 4096);
    // The creating thread's hand-over takes the first two words.
    const UInt32 start = 8;
    ThreadedStreamBuffer& s = *client.GetCurrentStream();
    GfxBufferDesc desc;
    desc.size = 8;
    GfxBuffer* buffer = client.CreateBuffer(desc);
    const SparseTextureTileSize tile = client.CreateSparseTexture(5, 640, 320, 2, 9);
    UInt8 rgba[16];
    EXPECT_TRUE(client.ReadbackImageRGBA32(-1, -2, 1, 0, rgba));
    EXPECT_FALSE(client.ReadbackImage(nullptr, 3, 4, 5, 6, -7, 8));
    UInt8 out[8];
    client.GetBufferData(buffer, out, 8, 0);
    EXPECT_EQ(3, tile.tileWidth);
    EXPECT_EQ(11, tile.tileHeight);
    const char* bytes = static_cast<const char*>(s.GetBuffer()) + start;
    auto word = [bytes](UInt32 offset) { return TexTests_Read<UInt32>(bytes, offset); };
    auto wide = [bytes](UInt32 offset) { return TexTests_Read<UInt64>(bytes, offset); };
    // CreateSparseTexture: [ID, width, height, format, mipCount, pad, result], 8-aligned.
    EXPECT_EQ(10089u, word(0));
    EXPECT_EQ((std::vector<UInt32>{5, 640, 320, 2, 9}),
              (std::vector<UInt32>{word(8), word(12), word(16), word(20), word(24)}));
    EXPECT_NE(0u, wide(32));
    // ReadbackImageRGBA32: [x0, y0, x1, y1, rgba, result].
    EXPECT_EQ(10111u, word(40));
    EXPECT_EQ((std::vector<UInt32>{UInt32(-1), UInt32(-2), 1, 0}),
              (std::vector<UInt32>{word(48), word(52), word(56), word(60)}));
    EXPECT_EQ(UInt64(reinterpret_cast<uintptr_t>(rgba)), wide(64));
    EXPECT_NE(0u, wide(72));
    // ReadbackImage: [image, x, y, width, height, destX, destY, result] (40 bytes).
    EXPECT_EQ(10112u, word(80));
    EXPECT_EQ(0u, wide(88));
    EXPECT_EQ((std::vector<UInt32>{3, 4, 5, 6, UInt32(-7), 8}),
              (std::vector<UInt32>{word(96), word(100), word(104), word(108), word(112), word(116)}));
    EXPECT_NE(0u, wide(120));
    // GetBufferData: buffer | size | offset | destination, each 8-aligned.
    EXPECT_EQ(10168u, word(128));
    EXPECT_EQ(UInt64(reinterpret_cast<uintptr_t>(buffer)), wide(136));
    EXPECT_EQ(8u, wide(144));
    EXPECT_EQ(0u, wide(152));
    EXPECT_EQ(UInt64(reinterpret_cast<uintptr_t>(out)), wide(160));
    client.DeleteBuffer(buffer);
}
