// Compute programs through the client: the device must see its own programs, created from the same
// code, in the same calls, whether called directly, through the client without a thread, or through
// the client with its render thread on a small ring.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
const UInt32 kCsTestRing = 4096;

std::vector<UInt8> CsTests_Code(size_t size, UInt32 seed)
{
    std::vector<UInt8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = UInt8(i * 7u + seed * 31u);
    return bytes;
}

// Code inline, code larger than half the ring (streamed in pieces) and no code at all; every
// operation that names a program, interleaved so the programs cannot be confused.
void CsTests_Script(GfxDevice& api, bool clientClearsHandles)
{
    const std::vector<UInt8> small = CsTests_Code(40, 1), large = CsTests_Code(3000, 2);
    ComputeProgramHandle first = api.CreateComputeProgram(small.data(), small.size());
    ComputeProgramHandle second = api.CreateComputeProgram(large.data(), large.size());
    ComputeProgramHandle empty = api.CreateComputeProgram(nullptr, 0);
    api.SetComputeProgram(second);
    api.DispatchComputeProgram(first, 8, 4, 2);
    api.DispatchComputeProgramIndirect(second, 17, 64);
    api.SetComputeUniform(first, nullptr, 0, nullptr);
    api.ResolveComputeProgramResources(second, nullptr, nullptr, nullptr, true);
    api.SetComputeProgram(empty);
    api.DispatchComputeProgram(empty, 1, 1, 1);
    api.DestroyComputeProgram(second);
    api.DestroyComputeProgram(first);
    api.DestroyComputeProgram(empty);
    if (clientClearsHandles)
    {
        EXPECT_EQ(nullptr, first);
        EXPECT_EQ(nullptr, second);
        EXPECT_EQ(nullptr, empty);
    }
}

// Constant buffers: two creations, an update whose data block is larger than half the ring, null
// entries among the handles, and the destruction of all of them.
void CsTests_BufferScript(GfxDevice& api, bool clientClearsHandles)
{
    ComputeBufferHandle buffers[3] = {};
    const UInt32 sizes[3] = {16, 64, 2400};
    api.CreateComputeConstantBuffers(3, sizes, buffers);
    ComputeBufferHandle late[2] = {};
    const UInt32 lateSize = 32;
    api.CreateComputeConstantBuffers(1, &lateSize, late);
    const std::vector<UInt8> block = CsTests_Code(2480, 4);
    const UInt32 offsets[3] = {0, 16, 80};
    const int bindPoints[3] = {2, 0, 5};
    api.UpdateComputeConstantBuffers(3, buffers, 5, block.data(), sizes, offsets, bindPoints);
    ComputeBufferHandle mixed[2] = {late[0], nullptr};
    api.UpdateComputeConstantBuffers(2, mixed, 1, block.data(), sizes + 1, offsets + 1, bindPoints + 1);
    api.DestroyComputeConstantBuffers(3, buffers);
    api.DestroyComputeConstantBuffers(2, late);
    if (clientClearsHandles)
    {
        for (ComputeBufferHandle buffer : buffers)
            EXPECT_EQ(nullptr, buffer);
        EXPECT_EQ(nullptr, late[0]);
    }
}

std::vector<std::string> CsTests_Run(int mode, void (*script)(GfxDevice&, bool) = &CsTests_Script)
{
    return RunOnClientOracle(
        mode, kCsTestRing, [mode, script](GfxDevice& api) { script(api, mode != 0); },
        [](ClientOracleDevice& device) {
            std::vector<std::string> log;
            for (const std::string& record : device.WorkLog())
            {
                if (record.find("Compute") != std::string::npos)
                    log.push_back(record);
            }
            return log;
        });
}

size_t ClientOracleTests_CountPrefix(const std::vector<std::string>& log, const char* prefix)
{
    size_t count = 0;
    for (const std::string& record : log)
        count += record.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// "#n" of the object a record names first.
std::string CsTests_FirstObject(const std::string& record)
{
    const size_t open = record.find('(');
    return record.substr(open + 1, record.find(',', open) - open - 1);
}
} // namespace

TEST(GfxDeviceClientCompute, ProgramsReachTheDeviceAlikeInAllThreeModes)
{
    const std::vector<std::string> direct = CsTests_Run(0);
    std::set<std::string> created;
    size_t named = 0;
    for (const std::string& record : direct)
    {
        if (record.rfind("CreateComputeProgram(", 0) == 0)
        {
            const size_t mark = record.find(" #");
            ASSERT_NE(std::string::npos, mark) << record;
            created.insert(record.substr(mark + 1, record.find(' ', mark + 1) - mark - 1));
            continue;
        }
        EXPECT_EQ(1u, created.count(CsTests_FirstObject(record))) << "not a program of the device: " << record;
        ++named;
    }
    ASSERT_EQ(3u, created.size());
    ASSERT_EQ(10u, named);
    // The code is logged by content, so equal logs mean the streamed code arrived whole.
    const std::vector<UInt8> large = CsTests_Code(3000, 2);
    std::string hex;
    for (UInt8 byte : large)
        hex += "0123456789abcdef"[byte >> 4], hex += "0123456789abcdef"[byte & 15];
    ASSERT_EQ(hex.size(), direct[1].size() - direct[1].rfind(' ') - 1);
    EXPECT_EQ(hex, direct[1].substr(direct[1].rfind(' ') + 1));
    // Compared record by record: the code's bytes make whole logs too long to read.
    for (int mode : {1, 2})
    {
        const std::vector<std::string> client = CsTests_Run(mode);
        ASSERT_EQ(direct.size(), client.size()) << "mode " << mode;
        for (size_t i = 0; i < direct.size(); ++i)
            EXPECT_EQ(direct[i].substr(0, 120), client[i].substr(0, 120)) << "mode " << mode << " record " << i;
        EXPECT_TRUE(direct == client) << "mode " << mode;
    }
}

TEST(GfxDeviceClientCompute, ConstantBuffersReachTheDeviceAlikeInAllThreeModes)
{
    const std::vector<std::string> direct = CsTests_Run(0, &CsTests_BufferScript);
    std::set<std::string> created;
    for (const std::string& record : direct)
    {
        for (size_t mark = record.find(" #"); mark != std::string::npos; mark = record.find(" #", mark + 1))
        {
            const std::string object = record.substr(mark + 1, record.find_first_of(": ", mark + 1) - mark - 1);
            if (record.rfind("CreateComputeConstantBuffers(", 0) == 0)
                created.insert(object);
            else
                EXPECT_TRUE(created.count(object) == 1 || object == "#0") << object << " in " << record;
        }
    }
    ASSERT_EQ(4u, created.size());
    ASSERT_EQ(2u, ClientOracleTests_CountPrefix(direct, "UpdateComputeConstantBuffers("));
    ASSERT_EQ(2u, ClientOracleTests_CountPrefix(direct, "DestroyComputeConstantBuffers("));
    for (int mode : {1, 2})
    {
        const std::vector<std::string> client = CsTests_Run(mode, &CsTests_BufferScript);
        ASSERT_EQ(direct.size(), client.size()) << "mode " << mode;
        for (size_t i = 0; i < direct.size(); ++i)
            EXPECT_EQ(direct[i].substr(0, 160), client[i].substr(0, 160)) << "mode " << mode << " record " << i;
        EXPECT_TRUE(direct == client) << "mode " << mode;
    }
}

TEST(GfxDeviceClientCompute, MoreThanSixteenConstantBuffersAreRefused)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "with the render thread" : "without a thread");
        ClientOracleDevice* device = new ClientOracleDevice();
        GfxDeviceClient client(device, threaded, kCsTestRing);
        UInt32 sizes[17] = {};
        ComputeBufferHandle buffers[17];
        for (ComputeBufferHandle& buffer : buffers)
            buffer = reinterpret_cast<ComputeBufferHandle>(&sizes[0]);
        client.CreateComputeConstantBuffers(17, sizes, buffers);
        for (ComputeBufferHandle buffer : buffers)
            EXPECT_EQ(nullptr, buffer);
        client.CreateComputeConstantBuffers(16, sizes, buffers);
        client.DestroyComputeConstantBuffers(16, buffers);
        client.SyncWithGPU();
        EXPECT_EQ(1u, device->CountNamed("CreateComputeConstantBuffers"));
        EXPECT_EQ(1u, device->CountNamed("DestroyComputeConstantBuffers"));
    }
}

TEST(GfxDeviceClientCompute, NullProgramsAndEmptyUpdatesNeverReachTheDevice)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "with the render thread" : "without a thread");
        ClientOracleDevice* device = new ClientOracleDevice();
        GfxDeviceClient client(device, threaded, kCsTestRing);
        ComputeProgramHandle none = nullptr;
        client.SetComputeProgram(none);
        client.DispatchComputeProgram(none, 1, 2, 3);
        client.DispatchComputeProgramIndirect(none, 4, 8);
        client.ResolveComputeProgramResources(none, nullptr, nullptr, nullptr, false);
        client.DestroyComputeProgram(none);
        ComputeBufferHandle buffer = nullptr;
        const UInt32 size = 16;
        client.CreateComputeConstantBuffers(1, &size, &buffer);
        const UInt8 data[16] = {};
        const UInt32 offset = 0;
        const int bindPoint = 0;
        client.UpdateComputeConstantBuffers(0, &buffer, 1, data, &size, &offset, &bindPoint);
        client.DestroyComputeConstantBuffers(1, &buffer);
        client.SyncWithGPU();
        for (const char* name : {"SetComputeProgram", "DispatchComputeProgram", "DispatchComputeProgramIndirect",
                                 "ResolveComputeProgramResources", "DestroyComputeProgram",
                                 "UpdateComputeConstantBuffers"})
            EXPECT_EQ(0u, device->CountNamed(name)) << name;
    }
}

// Replaying a creation would create new real objects into the same records; replaying a
// destruction would destroy them and free their records a second time.
TEST(GfxDeviceClientCompute, CreatingOrDestroyingComputeObjectsInARecordingMakesItUnreplayable)
{
    for (bool threaded : {false, true})
    {
        for (bool buffers : {false, true})
        {
            for (bool destroyInside : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "threaded " << threaded << " buffers " << buffers
                                                << " destroy inside " << destroyInside);
                ClientOracleDevice* device = new ClientOracleDevice();
                GfxDeviceClient client(device, threaded, kCsTestRing);
                const std::vector<UInt8> code = CsTests_Code(12, 3);
                const UInt32 sizes[2] = {16, 48};
                ComputeProgramHandle program = nullptr;
                ComputeBufferHandle constants[2] = {};
                auto create = [&] {
                    if (buffers)
                        client.CreateComputeConstantBuffers(2, sizes, constants);
                    else
                        program = client.CreateComputeProgram(code.data(), code.size());
                };
                auto destroy = [&] {
                    if (buffers)
                        client.DestroyComputeConstantBuffers(2, constants);
                    else
                        client.DestroyComputeProgram(program);
                };
                if (destroyInside)
                    create();
                ASSERT_TRUE(client.BeginRecording());
                if (destroyInside)
                    destroy();
                else
                    create();
                GfxDisplayList* list = nullptr;
                EXPECT_FALSE(client.EndRecording(list));
                EXPECT_EQ(nullptr, list);
                if (list != nullptr)
                    list->Release();
                if (!destroyInside)
                {
                    // The objects made by the recording are usable afterwards.
                    client.DispatchComputeProgram(program, 2, 2, 2);
                    destroy();
                }
                client.SyncWithGPU();
                const char* kind = buffers ? "ComputeConstantBuffers" : "ComputeProgram";
                EXPECT_EQ(1u, device->CountNamed((std::string("Create") + kind).c_str()));
                EXPECT_EQ(1u, device->CountNamed((std::string("Destroy") + kind).c_str()));
                EXPECT_EQ(!buffers && !destroyInside ? 1u : 0u, device->CountNamed("DispatchComputeProgram"));
                EXPECT_EQ(nullptr, program);
                EXPECT_EQ(nullptr, constants[0]);
                EXPECT_EQ(nullptr, constants[1]);
            }
        }
    }
}
