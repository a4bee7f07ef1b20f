// Skinning, GPU fences, constant-buffer uploads and shared property sheets through the client: the
// device must see the same calls whichever way it is reached, nothing may take the device from the
// render thread, and every reference or block handed over with a call must be given back exactly
// once, also when the call was recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
const UInt32 kSkinTestRing = 4096;

// Stand-ins for device buffers the calls only pass along (logged by ordinal).
GfxBuffer* SkinTests_Buffer(int index)
{
    static UInt64 s_skinTestsBuffers[4];
    return reinterpret_cast<GfxBuffer*>(&s_skinTestsBuffers[index]);
}

MemLabelId SkinTests_PoseLabel()
{
    static const MemLabelId s_label = CreateMemLabel("SkinTestsPoses");
    return s_label;
}

// A pose of boneCount matrices filled with distinct values, with references references.
SkinPoseData* SkinTests_NewPose(UInt64 boneCount, SInt32 references, float seed)
{
    const MemLabelId label = SkinTests_PoseLabel();
    const size_t bytes = sizeof(SkinPoseData) + size_t(boneCount) * sizeof(Matrix4x4f);
    void* memory = AllocateMemory(bytes, alignof(SkinPoseData), label);
    SkinPoseData* pose = new (memory) SkinPoseData();
    pose->label = label;
    pose->refCount.store(references);
    float* values = reinterpret_cast<float*>(static_cast<UInt8*>(memory) + sizeof(SkinPoseData));
    for (size_t i = 0; i < size_t(boneCount) * 16; ++i)
        values[i] = seed + float(i);
    pose->matrices = reinterpret_cast<const Matrix4x4f*>(values);
    pose->boneCount = boneCount;
    return pose;
}

SInt64 SkinTests_LiveCount(MemLabelId label)
{
    return GetMemoryLabelStats(label).allocationCount;
}

void SkinTests_InitFence(GPUFence& fence)
{
    fence.link.next = nullptr;
    fence.platformFence = nullptr;
    fence.refCount.store(1); // the test's own: any other reference left or taken twice shows
    fence.passedCount.store(1);
}

struct SkinTestsUploadJob
{
    void* blocks[2];
    size_t sizes[2];
};

void SkinTests_FillUploads(void* data)
{
    SkinTestsUploadJob* job = static_cast<SkinTestsUploadJob*>(data);
    for (int b = 0; b < 2; ++b)
        for (size_t i = 0; i < job->sizes[b]; ++i)
            static_cast<UInt8*>(job->blocks[b])[i] = UInt8(17 * b + 3 * i + 1);
}

// What a script leaves behind for the checks after the device ran everything.
struct SkinTestsOutcome
{
    SInt32 heldPoseReferences = -1;
    SInt32 fenceReferences = -1;
    int sheetReferences = -1;
    bool callerFenceCleared = false;
    SInt64 uploadBlocksLeft = -1;
    SInt64 posesLeft = -1;
};

// Every operation of the family between the two markers; pose buffers are made first, so that the
// calls made on the caller's thread precede every streamed one in the device's log.
void SkinTests_Script(GfxDevice& api, SkinTestsOutcome& outcome, ShaderPropertySheet& sheet, GPUFence& fence,
                      SkinPoseData* held)
{
    const SInt64 blocksBefore = SkinTests_LiveCount(kMemTempJobAlloc);
    GPUSkinPoseBuffer* second = api.CreateGPUSkinPoseBuffer();
    GPUSkinPoseBuffer* first = api.CreateAndInitializeGPUSkinPoseBuffer();
    const std::vector<UInt8> code(24, 5);
    ComputeProgramHandle program = api.CreateComputeProgram(code.data(), code.size());
    api.SetWireframe(true);
    api.InitializeGPUSkinPoseBuffer(second);
    api.UpdateSkinPoseBuffer(first, held);
    {
        // A temporary description: what the device sees must not depend on it outliving the call.
        const SkinSourceBuffers source = {SkinTests_Buffer(0), nullptr, SkinTests_Buffer(1)};
        api.SkinOnGPUTransformFeedback(SkinTests_Buffer(2), 2, source, first, 300, kGpuSkinNormals | kGpuSkinTangents);
    }
    api.UpdateSkinBoneBuffer(SkinTests_Buffer(3), held);                     // the pose outlives the call
    api.UpdateSkinBoneBuffer(SkinTests_Buffer(3), SkinTests_NewPose(2, 1, 100.0f)); // freed by the call
    api.InsertGPUFence(&fence, 1);
    api.SetActiveComputeQueue(0);
    api.WaitOnGPUFence(&fence, 0);
    api.SetActiveComputeQueue(3);
    api.SetShaderPropertiesShared(&sheet);
    api.ResolveComputeProgramResources(program, nullptr, nullptr, nullptr, true);

    SkinTestsUploadJob job = {{nullptr, nullptr}, {48, 20}};
    api.AllocateConstantBufferUploads(job.blocks, job.sizes, 2);
    JobFence filled;
    ScheduleJob(filled, &SkinTests_FillUploads, &job);
    const UInt64 keys[2] = {(UInt64(48) << 32) | 7u, (UInt64(20) << 32) | 9u};
    api.UpdateConstantBuffers(filled, job.blocks, keys, job.sizes, 2);
    outcome.callerFenceCleared = !filled.IsSet();

    api.DeleteGPUSkinPoseBuffer(second);
    api.DeleteGPUSkinPoseBuffer(first);
    api.DestroyComputeProgram(program);
    api.SetWireframe(false);
    api.SyncWithGPU();
    outcome.uploadBlocksLeft = SkinTests_LiveCount(kMemTempJobAlloc) - blocksBefore;
}

struct SkinTestsRun
{
    std::vector<std::string> work; // without the records only a direct call makes
    std::vector<std::string> full;
    SkinTestsOutcome outcome;
};

SkinTestsRun SkinTests_Run(int mode)
{
    SkinTestsRun run;
    ShaderPropertySheet* sheet = ShaderPropertySheet::CreateShared();
    const float tint[4] = {0.5f, 0.25f, 1.0f, 2.0f};
    sheet->SetVector(FastPropertyName("_SkinTestsTint"), tint);
    GPUFence fence;
    SkinTests_InitFence(fence);
    const SInt64 posesBefore = SkinTests_LiveCount(SkinTests_PoseLabel());
    SkinPoseData* held = SkinTests_NewPose(3, 3, 1.0f); // ours, and one for each bone-buffer update
    {
        ClientOracleRig rig(static_cast<ClientOracleMode>(mode), kSkinTestRing);
        SkinTests_Script(rig.Api(), run.outcome, *sheet, fence, held);
        // The base device keeps a forwarding record where a client calls the two steps itself, and
        // the client hands the blocks over one by one.
        for (const std::string& record : rig.device->WorkLog())
        {
            if (record.rfind("CreateAndInitializeGPUSkinPoseBuffer(", 0) != 0 &&
                record.rfind("AllocateConstantBufferUploads(", 0) != 0 &&
                record.rfind("UpdateConstantBuffers(", 0) != 0)
                run.work.push_back(record);
        }
        run.full = rig.device->FullLog();
    }
    run.outcome.heldPoseReferences = held->refCount.load();
    run.outcome.fenceReferences = fence.refCount.load();
    run.outcome.sheetReferences = sheet->GetRefCount();
    held->~SkinPoseData();
    FreeMemory(held, SkinTests_PoseLabel());
    run.outcome.posesLeft = SkinTests_LiveCount(SkinTests_PoseLabel()) - posesBefore;
    sheet->Release();
    return run;
}
} // namespace

TEST(GfxDeviceClientSkinning, SkinningFencesAndUploadsReachTheDeviceAlikeInAllThreeModes)
{
    const SkinTestsRun direct = SkinTests_Run(kClientOracleDirect);
    // The direct log holds the work itself, so equal logs below mean equal work.
    std::vector<std::string> between;
    ASSERT_TRUE(ClientOracleBetweenMarkers(direct.work, between));
    const char* const expected[] = {"InitializeGPUSkinPoseBuffer(#", "UpdateSkinPoseBuffer(#",
                                    "SkinOnGPUTransformFeedback(#",  "UpdateSkinBoneBuffer(#",
                                    "UpdateBuffer(#",                "UpdateSkinBoneBuffer(#",
                                    "UpdateBuffer(#",                "InsertGPUFence(#",
                                    "SetActiveComputeQueue(0,",      "WaitOnGPUFence(#",
                                    "SetActiveComputeQueue(3,",      "SetShaderPropertiesShared(#",
                                    "SetShaderProperties(",         "ResolveComputeProgramResources(#",
                                    "UpdateConstantBuffer(",         "UpdateConstantBuffer(",
                                    "DeleteGPUSkinPoseBuffer(#",     "DeleteGPUSkinPoseBuffer(#",
                                    "DestroyComputeProgram(#"};
    ASSERT_EQ(std::size(expected), between.size());
    for (size_t i = 0; i < between.size(); ++i)
        EXPECT_EQ(0u, between[i].rfind(expected[i], 0)) << between[i];
    // The bone matrices (3 x 64 bytes), and the job's bytes in the uploads.
    EXPECT_NE(std::string::npos, between[4].find("192,0,")) << between[4];
    EXPECT_NE(std::string::npos, between[14].find("0104")) << between[14];
    EXPECT_NE(std::string::npos, between[15].find("1215")) << between[15];

    for (int mode : {kClientOracleDirect, kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        const SkinTestsRun run = mode == kClientOracleDirect ? direct : SkinTests_Run(mode);
        EXPECT_EQ(direct.work, run.work);
        EXPECT_EQ(2, run.outcome.heldPoseReferences) << "one update gave back exactly its own reference";
        EXPECT_EQ(0, run.outcome.posesLeft) << "the pose of one reference was freed, ours after it";
        EXPECT_EQ(1, run.outcome.fenceReferences);
        EXPECT_EQ(1, run.outcome.sheetReferences);
        EXPECT_TRUE(run.outcome.callerFenceCleared);
        EXPECT_EQ(0, run.outcome.uploadBlocksLeft) << "every upload block was freed after its upload";
    }
    std::vector<std::string> threaded;
    ASSERT_TRUE(ClientOracleBetweenMarkers(SkinTests_Run(kClientOracleThreaded).full, threaded));
    EXPECT_EQ(between.size(), threaded.size()) << "only the family's work lies between the markers";
    EXPECT_EQ(0u, ClientOracleCount(threaded, "AcquireThreadOwnership("));
    EXPECT_EQ(0u, ClientOracleCount(threaded, "ReleaseThreadOwnership("));
}

// ---------------------------------------------------------------- recordings

namespace
{
// One call that hands something over, with what the device must have seen afterwards.
struct SkinTestsRecordedCase
{
    const char* name;   // the device operation
    bool threadedOnly;  // written only while a render thread runs: direct (and not recorded) without
};

struct SkinTestsHandOvers
{
    GPUSkinPoseBuffer* poseBuffer = nullptr;
    SkinPoseData* pose = nullptr;
    GPUFence fence;
    ShaderPropertySheet* sheet = nullptr;
    SInt64 blocksBefore = 0;
};

void SkinTests_CallHandingOver(GfxDevice& api, const std::string& name, SkinTestsHandOvers& h)
{
    if (name == "InitializeGPUSkinPoseBuffer")
        api.InitializeGPUSkinPoseBuffer(h.poseBuffer);
    else if (name == "DeleteGPUSkinPoseBuffer")
        api.DeleteGPUSkinPoseBuffer(h.poseBuffer);
    else if (name == "UpdateSkinPoseBuffer")
        api.UpdateSkinPoseBuffer(h.poseBuffer, h.pose);
    else if (name == "UpdateSkinBoneBuffer")
        api.UpdateSkinBoneBuffer(SkinTests_Buffer(0), h.pose);
    else if (name == "InsertGPUFence")
        api.InsertGPUFence(&h.fence, 1);
    else if (name == "WaitOnGPUFence")
        api.WaitOnGPUFence(&h.fence, 0);
    else if (name == "SetShaderPropertiesShared")
        api.SetShaderPropertiesShared(h.sheet);
    else if (name == "UpdateConstantBuffer")
    {
        void* block = nullptr;
        const size_t size = 32;
        api.AllocateConstantBufferUploads(&block, &size, 1);
        std::memset(block, 0x5a, size);
        JobFence none;
        const UInt64 key = (UInt64(32) << 32) | 4u;
        api.UpdateConstantBuffers(none, &block, &key, &size, 1);
    }
}
} // namespace

// Replaying any of these would give back a reference, or free memory, a second time: the recording
// runs once and no list is kept. Without a render thread the calls written only for one take
// effect at once and are not part of the list, which then replays as an empty one.
TEST(GfxDeviceClientSkinning, RecordedCallsThatHandSomethingOverRunOnceAndLeaveNoList)
{
    const SkinTestsRecordedCase cases[] = {
        {"InitializeGPUSkinPoseBuffer", true}, {"DeleteGPUSkinPoseBuffer", true},
        {"UpdateSkinPoseBuffer", true},        {"UpdateSkinBoneBuffer", true},
        {"InsertGPUFence", false},             {"WaitOnGPUFence", false},
        {"SetShaderPropertiesShared", false},  {"UpdateConstantBuffer", false},
    };
    for (const SkinTestsRecordedCase& c : cases)
    {
        for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
        {
            SCOPED_TRACE(testing::Message() << c.name << (mode == kClientOracleThreaded ? " threaded" : " direct"));
            SkinTestsHandOvers h;
            SkinTests_InitFence(h.fence);
            h.sheet = ShaderPropertySheet::CreateShared();
            h.sheet->SetFloat(FastPropertyName("_SkinTestsScale"), 3.0f);
            h.pose = SkinTests_NewPose(1, 2, 7.0f);
            h.blocksBefore = SkinTests_LiveCount(kMemTempJobAlloc);
            {
                ClientOracleRig rig(mode, kSkinTestRing);
                GfxDeviceClient& client = *rig.client;
                h.poseBuffer = client.CreateGPUSkinPoseBuffer();
                ASSERT_TRUE(client.BeginRecording());
                SkinTests_CallHandingOver(client, c.name, h);
                GfxDisplayList* list = nullptr;
                const bool kept = client.EndRecording(list);
                const bool expectKept = c.threadedOnly && mode == kClientOraclePassThrough;
                EXPECT_EQ(expectKept, kept);
                EXPECT_EQ(expectKept, list != nullptr);
                if (list != nullptr)
                {
                    list->Call(nullptr);
                    list->Call(nullptr);
                    list->Release();
                }
                client.SyncWithGPU();
                EXPECT_EQ(1u, rig.device->CountNamed(c.name)) << "executed exactly once";
            }
            const bool poseGivenBack = std::string(c.name) == "UpdateSkinBoneBuffer";
            EXPECT_EQ(poseGivenBack ? 1 : 2, h.pose->refCount.load());
            EXPECT_EQ(1, h.fence.refCount.load());
            EXPECT_EQ(1, h.sheet->GetRefCount());
            EXPECT_EQ(0, SkinTests_LiveCount(kMemTempJobAlloc) - h.blocksBefore);
            h.pose->~SkinPoseData();
            FreeMemory(h.pose, SkinTests_PoseLabel());
            h.sheet->Release();
        }
    }
}

// Skinning draws and queue switches hand nothing over: a recorded list replays them at every call
// (with a render thread; without one the skinning draw is made at once and only the queue switch
// is recorded).
TEST(GfxDeviceClientSkinning, RecordedSkinningDrawsAndQueueSwitchesReplayAtEveryCall)
{
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "threaded" : "direct");
        ClientOracleRig rig(mode, kSkinTestRing);
        GfxDeviceClient& client = *rig.client;
        GPUSkinPoseBuffer* poseBuffer = client.CreateGPUSkinPoseBuffer();
        ASSERT_TRUE(client.BeginRecording());
        {
            const SkinSourceBuffers source = {SkinTests_Buffer(0), nullptr, SkinTests_Buffer(1)};
            client.SkinOnGPUTransformFeedback(SkinTests_Buffer(2), 4, source, poseBuffer, 64, kGpuSkinNormals);
        }
        client.SetActiveComputeQueue(2);
        ASSERT_TRUE(ClientOracleEndRecordingAndCallTwice(client));
        client.SyncWithGPU();
        const std::vector<std::string> draws = [&] {
            std::vector<std::string> found;
            for (const std::string& record : rig.device->WorkLog())
                if (record.rfind("SkinOnGPUTransformFeedback(", 0) == 0)
                    found.push_back(record);
            return found;
        }();
        ASSERT_EQ(mode == kClientOracleThreaded ? 3u : 1u, draws.size());
        for (const std::string& draw : draws)
            EXPECT_EQ(draws[0], draw) << "the description arrives whole at every replay";
        EXPECT_EQ(3u, rig.device->CountNamed("SetActiveComputeQueue"));
    }
}

TEST(GfxDeviceClientSkinning, MissingOrEmptySharedSheetsAreNotSent)
{
    for (const ClientOracleMode mode : {kClientOracleDirect, kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        ShaderPropertySheet* empty = ShaderPropertySheet::CreateShared();
        {
            ClientOracleRig rig(mode, kSkinTestRing);
            rig.Api().SetShaderPropertiesShared(nullptr);
            rig.Api().SetShaderPropertiesShared(empty);
            rig.Api().SyncWithGPU();
            // Calls that reach the device at once pass everything on; the stream carries no sheet.
            EXPECT_EQ(mode == kClientOracleThreaded ? 0u : 2u, rig.device->CountNamed("SetShaderPropertiesShared"));
        }
        EXPECT_EQ(1, empty->GetRefCount());
        empty->Release();
    }
}

// ---------------------------------------------------------------- encodings

TEST(GfxDeviceClientSkinning, CommandsHaveTheirEncodings)
{
    ClientOracleDevice* device = new ClientOracleDevice();
    GfxDeviceClient client(device, true, kSkinTestRing);
    GPUSkinPoseBuffer* poseBuffer = client.CreateGPUSkinPoseBuffer();
    SkinPoseData* pose = SkinTests_NewPose(1, 3, 0.0f);
    GPUFence fence;
    SkinTests_InitFence(fence);
    ShaderPropertySheet* sheet = ShaderPropertySheet::CreateShared();
    sheet->SetFloat(FastPropertyName("_SkinTestsScale"), 1.0f);
    const SkinSourceBuffers source = {SkinTests_Buffer(0), nullptr, SkinTests_Buffer(1)};
    ClientComputeProgram program;
    void* blocks[2] = {};
    const size_t sizes[2] = {16, 48};
    client.AllocateConstantBufferUploads(blocks, sizes, 2);
    const UInt64 keys[2] = {0x1000000005ull, 0x3000000006ull};
    JobFence noFence;

    client.InitializeGPUSkinPoseBuffer(poseBuffer);
    client.DeleteGPUSkinPoseBuffer(poseBuffer);
    client.UpdateSkinPoseBuffer(poseBuffer, pose);
    client.UpdateSkinBoneBuffer(SkinTests_Buffer(3), pose);
    client.SkinOnGPUTransformFeedback(SkinTests_Buffer(2), 2, source, poseBuffer, 300, 6);
    client.InsertGPUFence(&fence, 1);
    client.WaitOnGPUFence(&fence, 2);
    client.SetActiveComputeQueue(3);
    client.SetShaderPropertiesShared(sheet);
    client.UpdateConstantBuffers(noFence, blocks, keys, sizes, 2);
    client.ResolveComputeProgramResources(reinterpret_cast<ComputeProgramHandle>(&program), nullptr, nullptr,
                                          reinterpret_cast<const ComputeResourceList*>(&fence), true);
    client.SyncWithGPU();

    const char* bytes = static_cast<const char*>(client.GetCurrentStream()->GetBuffer());
    auto word = [bytes](UInt32 offset) {
        UInt32 value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    };
    auto pointer = [bytes](UInt32 offset) {
        const void* value;
        std::memcpy(&value, bytes + offset, 8);
        return value;
    };
    // 0 and 4: the creating thread's hand-over. Each pose-buffer command: id, the 8-aligned object(s).
    EXPECT_EQ(10058u, word(8));
    EXPECT_EQ(poseBuffer, pointer(16));
    EXPECT_EQ(10059u, word(24));
    EXPECT_EQ(poseBuffer, pointer(32));
    EXPECT_EQ(10060u, word(40));
    EXPECT_EQ(poseBuffer, pointer(48));
    EXPECT_EQ(pose, pointer(56));
    EXPECT_EQ(10062u, word(64));
    EXPECT_EQ(SkinTests_Buffer(3), pointer(72));
    EXPECT_EQ(pose, pointer(80));
    // The 48-byte record: bones per vertex, destination, pose buffer, vertex count, flags; the rest
    // zero. The description follows, copied.
    EXPECT_EQ(10061u, word(88));
    EXPECT_EQ(2u, word(96));
    EXPECT_EQ(0u, word(100));
    EXPECT_EQ(SkinTests_Buffer(2), pointer(104));
    EXPECT_EQ(poseBuffer, pointer(112));
    EXPECT_EQ(300u, word(120));
    EXPECT_EQ(0u, word(124));
    EXPECT_EQ(nullptr, pointer(128));
    EXPECT_EQ(6u, word(136));
    EXPECT_EQ(0u, word(140));
    EXPECT_EQ(SkinTests_Buffer(0), pointer(144));
    EXPECT_EQ(nullptr, pointer(152));
    EXPECT_EQ(SkinTests_Buffer(1), pointer(160));
    // Fences: id, the record (8-aligned), the stage.
    EXPECT_EQ(10214u, word(168));
    EXPECT_EQ(&fence, pointer(176));
    EXPECT_EQ(1u, word(184));
    EXPECT_EQ(10215u, word(188));
    EXPECT_EQ(&fence, pointer(192));
    EXPECT_EQ(2u, word(200));
    EXPECT_EQ(10213u, word(204));
    EXPECT_EQ(3u, word(208));
    EXPECT_EQ(10036u, word(212));
    EXPECT_EQ(sheet, pointer(216));
    // Constant-buffer uploads: [fence (16 bytes), count], then the blocks, keys and sizes.
    EXPECT_EQ(10041u, word(224));
    EXPECT_EQ(nullptr, pointer(232));
    EXPECT_EQ(0u, word(240));
    EXPECT_EQ(2u, word(248));
    EXPECT_EQ(blocks[0], pointer(256));
    EXPECT_EQ(blocks[1], pointer(264));
    EXPECT_EQ(reinterpret_cast<const void*>(keys[0]), pointer(272));
    EXPECT_EQ(reinterpret_cast<const void*>(keys[1]), pointer(280));
    EXPECT_EQ(16u, word(288));
    EXPECT_EQ(48u, word(296));
    // Resolution: [program, kernel, constant buffers, resources, flag byte, 7 zero bytes].
    EXPECT_EQ(10181u, word(304));
    EXPECT_EQ(&program, pointer(312));
    EXPECT_EQ(nullptr, pointer(320));
    EXPECT_EQ(nullptr, pointer(328));
    EXPECT_EQ(&fence, pointer(336));
    EXPECT_EQ(1u, word(344));
    EXPECT_EQ(0u, word(348));
    EXPECT_EQ(10102u, word(352));

    EXPECT_EQ(2, pose->refCount.load()) << "the bone-buffer update gave back the reference it was given";
    EXPECT_EQ(1, fence.refCount.load());
    EXPECT_EQ(1, sheet->GetRefCount());
    pose->~SkinPoseData();
    FreeMemory(pose, SkinTests_PoseLabel());
    sheet->Release();
}

// While this thread holds the device, the calls written only for the render thread go to the
// device at once, in order with the other direct calls; upload blocks may be allocated on one side
// of the hand-over and uploaded on the other.
TEST(GfxDeviceClientSkinning, CallsMadeWhileHoldingTheDeviceTakeEffectAtOnce)
{
    ClientOracleRig rig(kClientOracleThreaded, kSkinTestRing);
    GfxDeviceClient& client = *rig.client;
    SkinPoseData* pose = SkinTests_NewPose(2, 2, 4.0f);
    const SInt64 blocksBefore = SkinTests_LiveCount(kMemTempJobAlloc);
    void* early = nullptr;
    const size_t size = 16;
    client.AllocateConstantBufferUploads(&early, &size, 1); // while the render thread holds the device
    std::memset(early, 0x11, size);

    client.AcquireThreadOwnership();
    client.UpdateSkinBoneBuffer(SkinTests_Buffer(1), pose);
    EXPECT_EQ(1u, rig.device->CountNamed("UpdateSkinBoneBuffer")) << "made before the device is given back";
    EXPECT_EQ(1, pose->refCount.load());
    JobFence none;
    const UInt64 key = (UInt64(16) << 32) | 2u;
    client.UpdateConstantBuffers(none, &early, &key, &size, 1);
    EXPECT_EQ(1u, rig.device->CountNamed("UpdateConstantBuffer"));
    void* late = nullptr;
    client.AllocateConstantBufferUploads(&late, &size, 1);
    std::memset(late, 0x22, size);
    client.ReleaseThreadOwnership();

    client.UpdateConstantBuffers(none, &late, &key, &size, 1);
    client.SyncWithGPU();
    EXPECT_EQ(2u, rig.device->CountNamed("UpdateConstantBuffer"));
    EXPECT_EQ(0, SkinTests_LiveCount(kMemTempJobAlloc) - blocksBefore) << "both blocks freed, under their label";
    pose->~SkinPoseData();
    FreeMemory(pose, SkinTests_PoseLabel());
}

// Pose buffers are made by the real device on the calling thread, without taking the device from
// the render thread; initialising one is the render thread's work.
TEST(GfxDeviceClientSkinning, PoseBuffersAreMadeWithoutTakingTheDevice)
{
    ClientOracleRig rig(kClientOracleThreaded, kSkinTestRing);
    GfxDeviceClient& client = *rig.client;
    client.SyncWithGPU();
    const size_t handOvers = rig.device->CountNamed("AcquireThreadOwnership");
    GPUSkinPoseBuffer* made = client.CreateGPUSkinPoseBuffer();
    GPUSkinPoseBuffer* ready = client.CreateAndInitializeGPUSkinPoseBuffer();
    client.SyncWithGPU();
    EXPECT_NE(nullptr, made);
    EXPECT_NE(made, ready);
    EXPECT_EQ(2u, rig.device->CountNamed("CreateGPUSkinPoseBuffer"));
    EXPECT_EQ(0u, rig.device->CountNamed("CreateAndInitializeGPUSkinPoseBuffer"));
    EXPECT_EQ(1u, rig.device->CountNamed("InitializeGPUSkinPoseBuffer"));
    EXPECT_EQ(handOvers, rig.device->CountNamed("AcquireThreadOwnership"));
}
