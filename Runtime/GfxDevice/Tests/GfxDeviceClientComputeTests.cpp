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

std::vector<std::string> CsTests_Run(int mode)
{
    return RunOnClientOracle(
        mode, kCsTestRing, [mode](GfxDevice& api) { CsTests_Script(api, mode != 0); },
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

TEST(GfxDeviceClientCompute, NullProgramsNeverReachTheDevice)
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
        client.SyncWithGPU();
        for (const char* name : {"SetComputeProgram", "DispatchComputeProgram", "DispatchComputeProgramIndirect",
                                 "ResolveComputeProgramResources", "DestroyComputeProgram"})
            EXPECT_EQ(0u, device->CountNamed(name)) << name;
    }
}

// Replaying either would create a second real program into the one record, or destroy a program
// and free its record twice.
TEST(GfxDeviceClientCompute, CreatingOrDestroyingAProgramInARecordingMakesItUnreplayable)
{
    for (bool threaded : {false, true})
    {
        for (bool destroyInside : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "threaded " << threaded << " destroy inside " << destroyInside);
            ClientOracleDevice* device = new ClientOracleDevice();
            GfxDeviceClient client(device, threaded, kCsTestRing);
            const std::vector<UInt8> code = CsTests_Code(12, 3);
            ComputeProgramHandle program = nullptr;
            if (destroyInside)
                program = client.CreateComputeProgram(code.data(), code.size());
            ASSERT_TRUE(client.BeginRecording());
            if (destroyInside)
                client.DestroyComputeProgram(program);
            else
                program = client.CreateComputeProgram(code.data(), code.size());
            GfxDisplayList* list = nullptr;
            EXPECT_FALSE(client.EndRecording(list));
            EXPECT_EQ(nullptr, list);
            if (list != nullptr)
                list->Release();
            if (!destroyInside)
            {
                client.DispatchComputeProgram(program, 2, 2, 2);
                client.DestroyComputeProgram(program);
            }
            client.SyncWithGPU();
            EXPECT_EQ(1u, device->CountNamed("CreateComputeProgram"));
            EXPECT_EQ(1u, device->CountNamed("DestroyComputeProgram"));
            EXPECT_EQ(destroyInside ? 0u : 1u, device->CountNamed("DispatchComputeProgram"));
        }
    }
}
