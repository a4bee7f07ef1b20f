// Instanced draws on the recording device: run splitting over mesh changes and full windows, one
// fill and upload per window with the right instances in it, base instances and their shader value,
// array draws in chunks, a failing mesh set-up, and default instance data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancedDraws.h"
#include "Runtime/GfxDevice/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/InstancedProgramSupport.h"
#include "Runtime/GfxDevice/Tests/DrawCapturingDevice.h"

namespace
{
// Also keeps the base-instance value each draw saw and the names of the last shared sheet.
class IdDevice : public DrawCapturingDevice
{
public:
    void SetShaderProperties(const ShaderPropertySheet* sheet) override
    {
        DrawCapturingDevice::SetShaderProperties(sheet);
        const int index = sheet->Find(GetBaseInstanceIDName(), kShaderPropertyFloat);
        lastBaseInstanceValue =
            index >= 0 ? *sheet->GetValueAt(ShaderPropertyValueOffset(sheet->GetDescriptor(index))) : -1.0f;
        sharedNames.clear();
        for (int i = 0; i < sheet->GetPropertyCount(); ++i)
            sharedNames.push_back(sheet->GetName(i).GetName());
    }
    void DrawBuffers(GfxBuffer* indexBuffer, UInt32 indexStride, const VertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        DrawCapturingDevice::DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount,
                                         declaration);
        baseInstanceValues.push_back(lastBaseInstanceValue);
    }
    std::vector<float> baseInstanceValues;
    std::vector<std::string> sharedNames;
    float lastBaseInstanceValue = -1.0f;
};

// An instanced buffer of rendering-layer values (4 bytes per instance), maxInstances fixed.
struct IdLayout
{
    GpuProgramParameters program;
    InstancingLayout layout;
    explicit IdLayout(int maxInstances, const char* member = "kovra_RenderingLayerArray")
    {
        AddInstancedArrayProgram(program, "_IdInstanced", member, maxInstances);
        AddValueParam(program, "_IdShared", 0, 1, 0, 4, -1, -1);
        const GpuProgramParameters* stages[1] = {&program};
        SetupInstancingLayout(layout, stages, 1);
    }
};

// Nodes 0..n-1 with rendering layer 100 + i and batch key from keyOf; one slot per instance.
struct IdBatch
{
    std::vector<RenderNode> nodes;
    std::vector<Vector4f> slots;
    IdBatch(UInt32 n, UInt32 (*keyOf)(UInt32)) : nodes(n), slots(n)
    {
        for (UInt32 i = 0; i < n; ++i)
        {
            nodes[i].renderingLayerMask = 100 + i;
            nodes[i].batchKey = keyOf(i);
            std::memcpy(&slots[i].x, &i, 4);
        }
    }
};

bool IdSetupMesh(void* user, const RenderNode& node, UInt32, PreparedMeshDraw& out)
{
    std::vector<UInt32>& setups = *static_cast<std::vector<UInt32>*>(user);
    setups.push_back(static_cast<UInt32>(node.batchKey));
    out.range.indexCount = 3 * static_cast<UInt32>(node.batchKey + 1);
    return node.batchKey != 99;
}

// A renderer batch of n instances drawn with a layout of maxInstances per window.
struct IdBatchDraw
{
    IdLayout fixture;
    IdBatch batch;
    IdDevice device;
    std::vector<UInt32> setups;
    IdBatchDraw(int maxInstances, UInt32 n, UInt32 (*keyOf)(UInt32)) : fixture(maxInstances), batch(n, keyOf)
    {
        DrawInstancedBatch(fixture.layout, device, RenderNodeQueue{batch.nodes.data(), n}, batch.slots.data(), n, &setups,
                           &IdSetupMesh);
    }
};

UInt32 IdLayerAt(const std::vector<UInt8>& upload, UInt32 element)
{
    UInt32 value;
    std::memcpy(&value, upload.data() + 4 * element, 4);
    return value;
}
} // namespace

TEST(InstancedDraws, RunsSplitAtMeshChangesAndFullWindows)
{
    struct Case
    {
        const char* what;
        UInt32 count, maxInstances;
        UInt32 (*keyOf)(UInt32);
        std::vector<InstancedRun> runs;
    };
    const Case cases[] = {
        {"one mesh, windows of 4", 10, 4, [](UInt32) { return 0u; }, {{0, 4, 0, 1}, {4, 4, 0, 0}, {8, 2, 0, 0}}},
        {"two meshes in one window", 6, 8, [](UInt32 i) { return i < 3 ? 0u : 1u; }, {{0, 3, 0, 1}, {3, 3, 3, 1}}},
        {"mesh change then a full window", 6, 4, [](UInt32 i) { return i < 2 ? 0u : 1u; },
         {{0, 2, 0, 1}, {2, 2, 2, 1}, {4, 2, 0, 0}}},
        {"one instance", 1, 4, [](UInt32) { return 0u; }, {{0, 1, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        IdBatch batch(c.count, c.keyOf);
        dynamic_array<InstancedRun> runs;
        SplitInstancedRuns(batch.nodes.data(), c.count, batch.slots.data(), 1, c.count, c.maxInstances, runs);
        ASSERT_EQ(c.runs.size(), runs.size()) << c.what;
        for (size_t r = 0; r < runs.size(); ++r)
        {
            EXPECT_EQ(c.runs[r].firstInstance, runs[r].firstInstance) << c.what << " run " << r;
            EXPECT_EQ(c.runs[r].instanceCount, runs[r].instanceCount) << c.what << " run " << r;
            EXPECT_EQ(c.runs[r].windowOffset, runs[r].windowOffset) << c.what << " run " << r;
            EXPECT_EQ(c.runs[r].newMesh, runs[r].newMesh) << c.what << " run " << r;
        }
    }
}

TEST(InstancedDraws, BatchFillsOneWindowPerUploadAndDrawsEachRun)
{
    IdBatchDraw run(4, 10, [](UInt32) { return 0u; });
    ASSERT_EQ(4, run.fixture.layout.maxInstances);
    const IdDevice& device = run.device;
    const std::vector<UInt32>& setups = run.setups;

    ASSERT_EQ(3u, device.uploads.size());
    const UInt32 firstOfWindow[3] = {100, 104, 108};
    for (int w = 0; w < 3; ++w)
        EXPECT_EQ(firstOfWindow[w], IdLayerAt(device.uploads[w], 0)) << "window " << w;
    EXPECT_EQ(109u, IdLayerAt(device.uploads[2], 1));
    EXPECT_EQ(8u, device.uploads[2].size()) << "the last window uploads two instances";
    ASSERT_EQ(3u, device.draws.size());
    const UInt32 counts[3] = {4, 4, 2};
    for (int d = 0; d < 3; ++d)
    {
        EXPECT_EQ(counts[d], device.draws[d].ranges[0].instanceCount);
        EXPECT_EQ(0u, device.draws[d].ranges[0].instanceParam);
        EXPECT_EQ(0.5f, device.baseInstanceValues[d]);
    }
    EXPECT_EQ(1u, setups.size()) << "one mesh set-up for one mesh";
    EXPECT_EQ(1u, device.RecordsNamed("SetWorldMatrixAndType").size());
}

TEST(InstancedDraws, SecondMeshInTheWindowDrawsFromItsBaseInstance)
{
    IdBatchDraw run(8, 6, [](UInt32 i) { return i < 3 ? 0u : 1u; });
    const IdDevice& device = run.device;
    const std::vector<UInt32>& setups = run.setups;
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(105u, IdLayerAt(device.uploads[0], 5));
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(3u, device.draws[1].ranges[0].instanceParam);
    EXPECT_EQ(3.5f, device.baseInstanceValues[1]);
    EXPECT_EQ(6u, device.draws[1].ranges[0].indexCount) << "the second run draws the second mesh";
    EXPECT_EQ((std::vector<UInt32>{0, 1}), setups);
}

TEST(InstancedDraws, AFailedMeshSetupSkipsItsRunsButStillUploads)
{
    IdBatchDraw run(8, 4, [](UInt32 i) { return i < 2 ? 99u : 0u; });
    const IdDevice& device = run.device;
    EXPECT_EQ(1u, device.uploads.size());
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(2u, device.draws[0].ranges[0].instanceParam);
}

TEST(InstancedDraws, ArrayDrawRunsInChunksEachFilledFromItsStart)
{
    IdLayout fixture(500, "_IdValue");
    ShaderPropertySheet sheet;
    std::vector<float> matrices(1000 * 16, 0.0f);
    std::vector<float> values(1000);
    for (UInt32 i = 0; i < 1000; ++i)
        values[i] = static_cast<float>(i);
    // Arrays hold at most 1023 elements: 1000 instances fit.
    sheet.SetArray(FastPropertyName("kovra_ObjectToWorldArray"), kShaderPropertyMatrix, matrices.data(), 1000);
    sheet.SetArray(FastPropertyName("_IdValue"), kShaderPropertyFloat, values.data(), 1000);
    const float shared[4] = {1, 2, 3, 4};
    sheet.SetVector(FastPropertyName("_IdShared"), shared);
    sheet.SetVector(FastPropertyName("_IdUnused"), shared);
    sheet.SetTexture(FastPropertyName("_IdTex"), 5, 2);
    PreparedMeshDraw mesh;
    mesh.range.indexCount = 36;
    IdDevice device;
    DrawInstancedWithArrays(fixture.layout, device, sheet, nullptr, nullptr, nullptr, -1, &mesh);

    ASSERT_EQ(2u, device.uploads.size());
    float first;
    std::memcpy(&first, device.uploads[1].data(), 4);
    EXPECT_EQ(500.0f, first) << "the second chunk starts at instance 500";
    std::memcpy(&first, device.uploads[1].data() + 4 * 499, 4);
    EXPECT_EQ(999.0f, first);
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(500u, device.draws[0].ranges[0].instanceCount);
    EXPECT_EQ(500u, device.draws[1].ranges[0].instanceCount);
    // The shared sheet holds the base-instance value, the pass's shared vector and the texture only.
    EXPECT_EQ((std::vector<std::string>{"kovra_BaseInstanceID", "_IdShared", "_IdTex"}), device.sharedNames);

    IdDevice none;
    ShaderPropertySheet withoutMatrices;
    DrawInstancedWithArrays(fixture.layout, none, withoutMatrices, nullptr, nullptr, nullptr, -1, &mesh);
    EXPECT_TRUE(none.draws.empty());
    EXPECT_TRUE(none.uploads.empty());
}

TEST(InstancedDraws, DefaultBuffersOnlyInDynamicMode)
{
    IdLayout fixed(4);
    IdDevice device;
    EXPECT_FALSE(FillDefaultInstancingBuffers(fixed.layout, device));
    EXPECT_TRUE(device.Records().empty());

    GraphicsCaps caps;
    caps.hasInstancing = true;
    ComputeInstancingSupport(caps, 16);
    GpuProgramParameters program;
    const int cb = AddConstantBuffer(program, "_IdDynamic", 0, 32, kInstancedConstantBufferMode);
    const int array = AddStructParam(program, cb, "_IdArray", 0, 2, 16);
    AddValueParam(program, "kovra_ProbesOcclusionArray", 0, 1, 0, 4, cb, array);
    const GpuProgramParameters* stages[1] = {&program};
    InstancingLayout layout;
    SetupInstancingLayout(layout, stages, 1);
    ASSERT_EQ(1, layout.dynamicCount);
    EXPECT_TRUE(FillDefaultInstancingBuffers(layout, device));
    ASSERT_EQ(1u, device.uploads.size());
    float occlusion[4];
    std::memcpy(occlusion, device.uploads[0].data(), 16);
    EXPECT_EQ(1.0f, occlusion[0]) << "instance 0 gets the default probe occlusion";
    EXPECT_EQ(1u, device.RecordsNamed("SetConstantBuffers").size());
    ComputeInstancingSupport(GraphicsCaps(), 4);
}

// The fills run on worker threads: every window's upload still holds its own instances, and the
// owner outlives the jobs that read through it.
TEST(InstancedDraws, FillJobsOnWorkerThreadsKeepTheOwnerAlive)
{
    struct IdOwner : InstancingOwner
    {
        ShaderPropertySheet sheet;
        int* fences;
        explicit IdOwner(int* counter) : fences(counter) {}
        const ShaderPropertySheet& GetFallbackSheet() const override { return sheet; }
        void AddJobFence(const JobFence&) override { ++*fences; }
    };
    CreateJobQueue(2);
    {
        IdLayout fixture(16);
        int fences = 0;
        IdOwner* owner = new IdOwner(&fences);
        fixture.layout.owner = owner;
        IdBatch batch(100, [](UInt32) { return 0u; });
        IdDevice device;
        std::vector<UInt32> setups;
        DrawInstancedBatch(fixture.layout, device, RenderNodeQueue{batch.nodes.data(), 100}, batch.slots.data(), 100, &setups,
                           &IdSetupMesh);
        ASSERT_EQ(7u, device.uploads.size());
        for (UInt32 w = 0; w < 7; ++w)
            EXPECT_EQ(100u + 16 * w, IdLayerAt(device.uploads[w], 0)) << w;
        EXPECT_EQ(7, fences);
        EXPECT_EQ(1, owner->GetRefCount()) << "every job dropped its reference";
        owner->Release();
    }
    DestroyJobQueue();
}

TEST(InstancedDraws, BatchReadsTheQueuesGatheredRecordsOnlyWhenTheyCoverEveryNode)
{
    struct Case
    {
        const char* what;
        UInt32 gathered;
        UInt32 firstLayer;
    };
    const Case cases[] = {
        {"records of every node: the values as queued", 6, 100},
        {"records of some nodes only: the nodes as they are now", 5, 500},
    };
    for (const Case& c : cases)
    {
        IdLayout fixture(8);
        IdBatch batch(6, [](UInt32) { return 0u; });
        RenderNodeInstanceInputs inputs;
        for (UInt32 i = 0; i < c.gathered; ++i)
            inputs.Add(batch.nodes[i]);
        for (RenderNode& node : batch.nodes)
            node.renderingLayerMask += 400;
        RenderNodeQueue queue{batch.nodes.data(), 6, &inputs};
        IdDevice device;
        std::vector<UInt32> setups;
        DrawInstancedBatch(fixture.layout, device, queue, batch.slots.data(), 6, &setups, &IdSetupMesh);
        ASSERT_EQ(1u, device.uploads.size()) << c.what;
        for (UInt32 i = 0; i < 6; ++i)
            EXPECT_EQ(c.firstLayer + i, IdLayerAt(device.uploads[0], i)) << c.what << " instance " << i;
    }
}
