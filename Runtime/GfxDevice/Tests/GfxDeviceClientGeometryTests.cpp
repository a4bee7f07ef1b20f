// Geometry jobs, dynamic batches, their draws and the records released after them, through the
// client: the device must see the same calls with the same data whether called directly, through
// the client without a thread, or through the client with its render thread on a small ring; the
// threaded client never takes the device for them; handed-over references are dropped exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/MeshBatching.h"
#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

namespace
{
const UInt32 kGeoTestRing = 4096;

VertexDeclaration* GeoTests_Declaration(uintptr_t n)
{
    return reinterpret_cast<VertexDeclaration*>(n * 64); // never dereferenced by the calls below
}

// Batches of meshes whose bytes differ per round, indirect draws, batched items, set-pass counts
// and draw-buffer resets, draws of job-written chunks with and without chunk references, and waits
// on fences that were never scheduled; enough rounds that the small ring wraps inside records. The
// meshes stay in memory (kept) until the render thread has run them, as the operation requires.
const int kGeoTestRounds = 24;
struct GeoTests_Meshes
{
    float positions[kGeoTestRounds][12];
    UInt16 quads[kGeoTestRounds][4];
};

void GeoTests_DrawScript(GfxDevice& api, GfxBuffer* a, GfxBuffer* b, GeoTests_Meshes& kept)
{
    api.SetWireframe(true); // first marker
    for (int round = 0; round < kGeoTestRounds; ++round)
    {
        const UInt32 n = UInt32(round);
        float* positions = kept.positions[round];
        for (int i = 0; i < 12; ++i)
            positions[i] = float(round * 100 + i) * 0.5f;
        UInt16* quad = kept.quads[round];
        quad[0] = UInt16(n % 3);
        quad[1] = 1;
        quad[2] = 2;
        quad[3] = 3;
        Matrix4x4f world;
        world.SetIdentity();
        world.m_Data[12] = float(round);
        // Positions only, 12 bytes a vertex: the batch is drawn from the dynamic buffer at its end.
        api.BeginDynamicBatch(1, 7 + n, 12, nullptr, 8 + n, 12 + n, kPrimitiveQuads);
        api.DynamicBatchMesh(world, positions, n % 2, 4 - n % 2, quad, 4, 0, 12);
        api.EndDynamicBatch(n % 4);

        VertexStream streams[2];
        streams[0].buffer = a;
        streams[0].stride = 12 + n;
        streams[1].buffer = round % 3 == 0 ? nullptr : b;
        streams[1].stride = 4;
        api.DrawBuffersIndirect(round % 2 == 0 ? b : nullptr, streams, 1 + round % 2, GeoTests_Declaration(3),
                                GfxPrimitiveType(round % 4), 20 + n, 16 * n);

        UInt8 record[64];
        for (int i = 0; i < 64; ++i)
            record[i] = UInt8(round * 7 + i);
        api.DrawBatchedItems(reinterpret_cast<const GfxBatchedItems*>(record));
        api.CountSetPassCall(record);
        api.ResetDrawBuffers(0xD0 + n);

        DynamicVBOChunkRef vertices;
        vertices.buffer = a;
        vertices.kind = 0; // a buffer of the caller's own: drawn from offset 0
        vertices.words[0] = 0xAB00 + n;
        DrawBuffersRange ranges[3];
        for (int i = 0; i < 3; ++i)
        {
            ranges[i].topology = kPrimitiveTriangles;
            ranges[i].firstVertex = n + UInt32(i);
            ranges[i].vertexCount = 3;
            ranges[i].firstIndexByte = 2 * n;
        }
        api.DrawBuffersWithFence(&vertices, 12, round % 2 == 0 ? nullptr : &vertices, 2, GeometryJobFence(500 + n),
                                 ranges, 1 + round % 3, nullptr);
        api.DrawBuffersWithFence(nullptr, 12, nullptr, 2, kNoGeometryJobFence, ranges, 1, nullptr);
        GeometryJobFence unscheduled = GeometryJobFence(900 + n);
        api.WaitOnGeometryJobFence(unscheduled);
        EXPECT_TRUE(IsGeometryJobFenceNone(unscheduled)) << "the caller's fence is done with after the wait";
    }
    api.SetWireframe(false); // second marker
}

struct GeoTests_Result
{
    std::vector<std::string> work;
    std::vector<std::string> full;
};

GeoTests_Result GeoTests_RunDraws(ClientOracleMode mode)
{
    ClientOracleRig rig(mode, kGeoTestRing);
    GfxBufferDesc desc;
    desc.size = 256;
    GfxBuffer* a = rig.Api().CreateBuffer(desc);
    GfxBuffer* b = rig.Api().CreateBuffer(desc);
    std::unique_ptr<GeoTests_Meshes> kept = std::make_unique<GeoTests_Meshes>();
    GeoTests_DrawScript(rig.Api(), a, b, *kept);
    rig.Api().DeleteBuffer(a);
    rig.Api().DeleteBuffer(b);
    rig.Api().SyncWithGPU();
    return {rig.device->WorkLog(), rig.device->FullLog()};
}
} // namespace

TEST(GfxDeviceClientGeometry, DrawsAndBatchesReachTheDeviceAlikeInAllThreeModesWithoutTakingTheDevice)
{
    const GeoTests_Result direct = GeoTests_RunDraws(kClientOracleDirect);
    std::vector<std::string> between;
    ASSERT_TRUE(ClientOracleBetweenMarkers(direct.full, between));
    // Per round: the batch (drawn at its end), the indirect draw, items, set pass, reset, two fenced
    // draws (each waiting, only the one with a vertex chunk drawing), and the wait.
    EXPECT_EQ(24u, ClientOracleCount(between, "DynamicBatchMesh("));
    EXPECT_EQ(48u, ClientOracleCount(between, "DrawBuffersWithFence("));
    EXPECT_EQ(48u, ClientOracleCount(between, "DrawBuffers(")) << "the batches' and the fenced draws with vertices";
    EXPECT_EQ(24u, ClientOracleCount(between, "CountSetPassCall("));
    EXPECT_EQ(24u, ClientOracleCount(between, "DrawBatchedItems("));
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        const GeoTests_Result through = GeoTests_RunDraws(mode);
        EXPECT_EQ(direct.work, through.work);
        ASSERT_TRUE(ClientOracleBetweenMarkers(through.full, between));
        EXPECT_EQ(0u, ClientOracleCount(between, "AcquireThreadOwnership("));
        EXPECT_EQ(0u, ClientOracleCount(between, "ReleaseThreadOwnership("));
    }
}

// ---------------------------------------------------------------- geometry jobs

namespace
{
// Writes the request's window with a byte of its own: the low byte of the window's size.
void GeoTests_FillJob(void* data)
{
    GeometryJobOutput* output = static_cast<GeometryJobOutput*>(data);
    if (output->dataA != nullptr)
        std::memset(output->dataA, int(0x40 + output->sizeA), output->sizeA);
}

std::atomic<int> s_GeoTestsCombined{0};

// Each item's vertices become its index plus 1, each index the item's index.
void* GeoTests_Item(DynamicVBOJobItem* items, int index, void*)
{
    DynamicVBOJobItem& item = items[index];
    if (item.vertexData != nullptr)
        std::memset(item.vertexData, index + 1, size_t(item.vertexCount) * item.vertexStride);
    if (item.indexData != nullptr)
        std::memset(item.indexData, 0x70 + index, size_t(item.indexCount) * item.indexStride);
    return nullptr;
}

void GeoTests_Combine(DynamicVBOJobItem*, void*)
{
    ++s_GeoTestsCombined;
}

// Jobs scheduled through the device write into two buffers; a fenced draw and a wait end them.
// The scheduling calls themselves run the device's own scheduling on the render thread, so they
// are compared by their effects: the windows opened and ended, the draws and the bytes written.
struct GeoTests_JobResult
{
    std::vector<std::string> work;
    std::vector<UInt8> vertexBytes;
    std::vector<UInt8> itemBytes;
    std::vector<UInt8> indexBytes;
    int combined = 0;
};

GeoTests_JobResult GeoTests_RunJobs(ClientOracleMode mode)
{
    SetCurrentThreadAsMainThread();
    ResetProvisionalGeometryFences();
    s_GeoTestsCombined = 0;
    ClientOracleRig rig(mode, kGeoTestRing);
    GfxDevice& api = rig.Api();
    api.CompleteAllGeometryJobs(); // the fence table is process-wide: start from fresh numbers
    GfxBufferDesc desc;
    desc.size = 96;
    GfxBuffer* vertexBuffer = api.CreateBuffer(desc);
    GfxBuffer* indexBuffer = api.CreateBuffer(desc);
    GfxBuffer* itemBuffer = api.CreateBuffer(desc);

    GeometryJobOutput outputs[2];
    GeometryJobRequest requests[2];
    const GeometryJobFence first = AllocateGeometryFence(true);
    const GeometryJobFence second = AllocateGeometryFence(true);
    requests[0].fence = first;
    requests[0].output = &outputs[0];
    requests[0].bufferA = vertexBuffer;
    requests[0].offsetA = 0;
    requests[0].sizeA = 24;
    requests[1].fence = second;
    requests[1].output = &outputs[1];
    requests[1].bufferA = vertexBuffer;
    requests[1].offsetA = 32;
    requests[1].sizeA = 8;
    api.ScheduleGeometryJobs(GeoTests_FillJob, requests, 2);

    DynamicVBOChunkRef vertices;
    vertices.buffer = vertexBuffer;
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 3;
    api.DrawBuffersWithFence(&vertices, 8, nullptr, 2, first, &range, 1, nullptr);
    GeometryJobFence waited = second;
    api.WaitOnGeometryJobFence(waited);

    // Three items laid out back to back in a vertex buffer of their own and in the index buffer.
    DynamicVBOJobItem items[3];
    for (int i = 0; i < 3; ++i)
    {
        items[i].vertexCount = UInt32(2 + i);
        items[i].vertexStride = 4;
        items[i].indexCount = UInt32(i);
        items[i].indexStride = 2;
    }
    DynamicVBOChunkRef jobVertices;
    jobVertices.buffer = itemBuffer;
    DynamicVBOChunkRef jobIndices;
    jobIndices.buffer = indexBuffer;
    const GeometryJobFence third = AllocateGeometryFence(true);
    EXPECT_EQ(0, api.ScheduleDynamicVBOGeometryJob(third, GeoTests_Item, GeoTests_Combine, nullptr, items, 3,
                                                   &jobVertices, &jobIndices));
    GeometryJobFence jobFence = third;
    api.WaitOnGeometryJobFence(jobFence);
    api.SyncWithGPU();

    GeoTests_JobResult result;
    for (const std::string& record : rig.device->WorkLog())
    {
        if (record.rfind("ScheduleGeometryJobs(", 0) != 0 && record.rfind("ScheduleDynamicVBOGeometryJob(", 0) != 0)
            result.work.push_back(record);
    }
    result.vertexBytes = rig.device->BufferContents(vertexBuffer);
    result.itemBytes = rig.device->BufferContents(itemBuffer);
    result.indexBytes = rig.device->BufferContents(indexBuffer);
    result.combined = s_GeoTestsCombined.load();
    api.DeleteBuffer(vertexBuffer);
    api.DeleteBuffer(indexBuffer);
    api.DeleteBuffer(itemBuffer);
    return result;
}
} // namespace

TEST(GfxDeviceClientGeometry, GeometryJobsWriteAndEndTheirWindowsAlikeInAllThreeModes)
{
    const GeoTests_JobResult direct = GeoTests_RunJobs(kClientOracleDirect);
    // The first job's window and the second's; the item job's layout: 2 + 3 + 4 vertices of 4 bytes
    // from 0, and 0 + 1 + 2 indices of 2 bytes.
    ASSERT_EQ(96u, direct.vertexBytes.size());
    std::vector<UInt8> expected(96, 0);
    for (size_t i = 0; i < 24; ++i)
        expected[i] = 0x40 + 24;
    for (size_t i = 32; i < 40; ++i)
        expected[i] = 0x40 + 8;
    EXPECT_EQ(expected, direct.vertexBytes);
    std::vector<UInt8> items(96, 0);
    for (size_t i = 0; i < 8; ++i)
        items[i] = 1;
    for (size_t i = 8; i < 20; ++i)
        items[i] = 2;
    for (size_t i = 20; i < 36; ++i)
        items[i] = 3;
    EXPECT_EQ(items, direct.itemBytes);
    std::vector<UInt8> indices(96, 0);
    indices[0] = indices[1] = 0x71;
    for (size_t i = 2; i < 6; ++i)
        indices[i] = 0x72;
    EXPECT_EQ(indices, direct.indexBytes);
    EXPECT_EQ(1, direct.combined);
    EXPECT_EQ(4u, ClientOracleCount(direct.work, "EndBufferWrite(")) << "each window is ended once";

    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        const GeoTests_JobResult through = GeoTests_RunJobs(mode);
        EXPECT_EQ(direct.work, through.work);
        EXPECT_EQ(direct.vertexBytes, through.vertexBytes);
        EXPECT_EQ(direct.itemBytes, through.itemBytes);
        EXPECT_EQ(direct.indexBytes, through.indexBytes);
        EXPECT_EQ(1, through.combined);
    }
}

TEST(GfxDeviceClientGeometry, AJobOnChunksAlreadyMappedRunsOnTheDeviceUnderOwnership)
{
    SetCurrentThreadAsMainThread();
    ClientOracleRig rig(kClientOracleThreaded, kGeoTestRing);
    rig.Api().CompleteAllGeometryJobs();
    DynamicVBOJobItem item;
    item.vertexCount = 1;
    item.vertexStride = 4;
    DynamicVBOChunkRef mapped;
    mapped.words[1] = 1; // its owner mapped it already
    s_GeoTestsCombined = 0;
    const GeometryJobFence fence = AllocateGeometryFence(false);
    rig.Api().SetWireframe(true);
    rig.Api().ScheduleDynamicVBOGeometryJob(fence, GeoTests_Item, GeoTests_Combine, nullptr, &item, 1, &mapped,
                                            nullptr);
    rig.Api().SetWireframe(false);
    rig.Api().CompleteAllGeometryJobs();
    rig.Api().SyncWithGPU();
    std::vector<std::string> between;
    ASSERT_TRUE(ClientOracleBetweenMarkers(rig.device->FullLog(), between));
    // The render thread hands the device over, the caller runs the job's scheduling and hands it back.
    ASSERT_EQ(5u, between.size());
    EXPECT_EQ(0u, between[2].rfind("ScheduleDynamicVBOGeometryJob(", 0));
    EXPECT_EQ(2u, ClientOracleCount({between.begin(), between.begin() + 2}, "ReleaseThreadOwnership(") +
                      ClientOracleCount({between.begin(), between.begin() + 2}, "AcquireThreadOwnership("));
    EXPECT_EQ(2u, ClientOracleCount({between.begin() + 3, between.end()}, "ReleaseThreadOwnership(") +
                      ClientOracleCount({between.begin() + 3, between.end()}, "AcquireThreadOwnership("));
    EXPECT_EQ(1, s_GeoTestsCombined.load());
}

// ---------------------------------------------------------------- handed-over references

namespace
{
int s_GeoTestsMeshDestroyed = 0;
int s_GeoTestsTextureDestroyed = 0;
int s_GeoTestsArgDestroyed = 0;

void GeoTests_DestroyMesh(GfxSharedMeshData*)
{
    ++s_GeoTestsMeshDestroyed;
}

void GeoTests_DestroyTexture(GfxSharedTextureData*)
{
    ++s_GeoTestsTextureDestroyed;
}

class GeoTests_Arg : public GfxDeviceAsyncCommandArg
{
public:
    GeoTests_Arg();
    ~GeoTests_Arg() override { ++s_GeoTestsArgDestroyed; }
};

GeoTests_Arg::GeoTests_Arg() : GfxDeviceAsyncCommandArg(kMemGfxThread) {}

struct GeoTests_Records
{
    GfxSharedMeshData* mesh;
    GfxSharedTextureData* texture;
    GeoTests_Arg* arg;
};

// Each record with the given number of references, freed with its own label by the last release
// (a label of their own: the render thread frees what this thread allocated, which moves per-thread
// counts that other tests compare).
const MemLabelId kGeoTestsLabel = kMemGfxThread;

GeoTests_Records GeoTests_MakeRecords(SInt32 references)
{
    GeoTests_Records records;
    records.mesh = new (AllocateMemory(sizeof(GfxSharedMeshData), 16, kGeoTestsLabel)) GfxSharedMeshData();
    records.mesh->label = kGeoTestsLabel;
    records.mesh->refCount = references;
    records.mesh->destroyArrays = GeoTests_DestroyMesh;
    records.texture = new (AllocateMemory(sizeof(GfxSharedTextureData), 16, kGeoTestsLabel)) GfxSharedTextureData();
    records.texture->label = kGeoTestsLabel;
    records.texture->refCount = references;
    records.texture->destroyImageData = GeoTests_DestroyTexture;
    records.arg = new (AllocateMemory(sizeof(GeoTests_Arg), 16, kGeoTestsLabel)) GeoTests_Arg();
    records.arg->refCount = references;
    return records;
}

void GeoTests_ReleaseAll(GfxDevice& api, const GeoTests_Records& records)
{
    api.ReleaseSharedMeshData(records.mesh);
    api.ReleaseSharedTextureData(records.texture);
    api.ReleaseAsyncCommandArg(records.arg);
}
} // namespace

TEST(GfxDeviceClientGeometry, HandedOverReferencesAreDroppedExactlyOnceInEveryMode)
{
    for (const ClientOracleMode mode : {kClientOracleDirect, kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(int(mode));
        s_GeoTestsMeshDestroyed = s_GeoTestsTextureDestroyed = s_GeoTestsArgDestroyed = 0;
        ClientOracleRig rig(mode, kGeoTestRing);
        const GeoTests_Records shared = GeoTests_MakeRecords(2);
        GeoTests_ReleaseAll(rig.Api(), shared);
        rig.Api().ReleaseAsyncCommandArg(nullptr);
        rig.Api().SyncWithGPU();
        EXPECT_EQ(1, shared.mesh->refCount.load()) << "the caller's other reference stays";
        EXPECT_EQ(1, shared.texture->refCount.load());
        EXPECT_EQ(1, shared.arg->refCount.load());
        EXPECT_EQ(0, s_GeoTestsMeshDestroyed + s_GeoTestsTextureDestroyed + s_GeoTestsArgDestroyed);
        GeoTests_ReleaseAll(rig.Api(), shared); // the last references: destroyed and freed
        rig.Api().SyncWithGPU();
        EXPECT_EQ(1, s_GeoTestsMeshDestroyed);
        EXPECT_EQ(1, s_GeoTestsTextureDestroyed);
        EXPECT_EQ(1, s_GeoTestsArgDestroyed);
    }
}

// ---------------------------------------------------------------- recordings

TEST(GfxDeviceClientGeometry, RecordedDrawsReplayAndCallsThatMustNotRepeatMakeTheRecordingUnreplayable)
{
    for (const ClientOracleMode mode : {kClientOraclePassThrough, kClientOracleThreaded})
    {
        SCOPED_TRACE(mode == kClientOracleThreaded ? "with the render thread" : "without a thread");
        ClientOracleRig rig(mode, kGeoTestRing);
        GfxDeviceClient& client = *rig.client;
        UInt8 record[64] = {1, 2, 3};
        VertexStream stream;
        ASSERT_TRUE(client.BeginRecording());
        client.BeginDynamicBatch(1, 0, 12, nullptr, 4, 6, kPrimitiveTriangles);
        client.EndDynamicBatch(0);
        client.DrawBuffersIndirect(nullptr, &stream, 1, nullptr, kPrimitiveTriangles, 3, 0);
        client.DrawBatchedItems(reinterpret_cast<const GfxBatchedItems*>(record));
        client.CountSetPassCall(nullptr);
        client.ResetDrawBuffers(2);
        GfxDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndRecording(list));
        ASSERT_NE(nullptr, list);
        record[0] = 9; // the list keeps its own copy of the batch record
        list->Call(nullptr);
        list->Call(nullptr);
        list->Release();
        client.SyncWithGPU();
        for (const char* name : {"BeginDynamicBatch", "EndDynamicBatch", "DrawBuffersIndirect", "DrawBatchedItems",
                                 "CountSetPassCall", "ResetDrawBuffers"})
            EXPECT_EQ(3u, rig.device->CountNamed(name)) << name << ": run at the end and called twice";
        EXPECT_EQ(0u, ClientOracleCount(rig.device->FullLog(), "DrawBatchedItems(09"));

        // Each of these once in a recording of its own: executed once, no list.
        s_GeoTestsMeshDestroyed = s_GeoTestsTextureDestroyed = s_GeoTestsArgDestroyed = 0;
        const GeoTests_Records shared = GeoTests_MakeRecords(1);
        const float positions[3] = {1, 2, 3};
        const UInt16 index = 0;
        GeometryJobRequest request;
        DynamicVBOJobItem item;
        DynamicVBOChunkRef chunk;
        const std::vector<std::pair<const char*, std::function<void()>>> cases = {
            {"ReleaseSharedMeshData", [&] { client.ReleaseSharedMeshData(shared.mesh); }},
            {"ReleaseSharedTextureData", [&] { client.ReleaseSharedTextureData(shared.texture); }},
            {"ReleaseAsyncCommandArg", [&] { client.ReleaseAsyncCommandArg(shared.arg); }},
            {"DynamicBatchMesh",
             [&] { client.DynamicBatchMesh(Matrix4x4f(), positions, 0, 1, &index, 1, 0, 12); }},
            {"ScheduleGeometryJobs", [&] { client.ScheduleGeometryJobs(GeoTests_FillJob, &request, 0); }},
            {"ScheduleDynamicVBOGeometryJob",
             [&] {
                 client.ScheduleDynamicVBOGeometryJob(AllocateGeometryFence(false), GeoTests_Item, nullptr, nullptr,
                                                      &item, 1, &chunk, nullptr);
             }},
        };
        for (const auto& entry : cases)
        {
            SCOPED_TRACE(entry.first);
            ASSERT_TRUE(client.BeginRecording());
            entry.second();
            GfxDisplayList* refused = nullptr;
            EXPECT_FALSE(client.EndRecording(refused));
            EXPECT_EQ(nullptr, refused);
        }
        client.CompleteAllGeometryJobs();
        client.SyncWithGPU();
        EXPECT_EQ(1, s_GeoTestsMeshDestroyed) << "released by the one execution";
        EXPECT_EQ(1, s_GeoTestsTextureDestroyed);
        EXPECT_EQ(1, s_GeoTestsArgDestroyed);
        EXPECT_EQ(1u, rig.device->CountNamed("DynamicBatchMesh"));
    }
}

// ---------------------------------------------------------------- encodings

TEST(GfxDeviceClientGeometry, GeometryCommandsHaveTheirEncodings)
{
    SetCurrentThreadAsMainThread();
    ClientOracleDevice* device = new ClientOracleDevice();
    GfxDeviceClient client(device, true, 4096);
    client.CompleteAllGeometryJobs();
    client.SyncWithGPU();
    const ThreadedStreamBuffer& s = *client.GetCurrentStream();
    const UInt32 start = s.GetRecordedSize();

    Matrix4x4f world;
    for (int i = 0; i < 16; ++i)
        world.m_Data[i] = float(i + 1);
    const float positions[9] = {};
    const UInt16 index[3] = {};
    UInt8 record[64];
    for (int i = 0; i < 64; ++i)
        record[i] = UInt8(0xC0 + i);
    GfxBuffer buffer;
    VertexStream stream;
    stream.buffer = &buffer;
    stream.stride = 28;
    DynamicVBOChunkRef chunk;
    chunk.buffer = &buffer;
    chunk.kind = 5;
    chunk.words[0] = 0x1122334455667788ull;
    DrawBuffersRange range;
    range.topology = kPrimitiveLines;
    range.vertexCount = 2;
    GeometryJobOutput output;
    GeometryJobRequest request;
    request.fence = AllocateGeometryFence(false);
    request.output = &output;
    DynamicVBOJobItem item;
    DynamicVBOChunkRef empty;
    GfxSharedMeshData* mesh = new (AllocateMemory(sizeof(GfxSharedMeshData), 16, kMemGfxThread)) GfxSharedMeshData();
    mesh->label = kMemGfxThread;

    client.BeginDynamicBatch(3, 4, 12, nullptr, 6, 9, kPrimitiveQuads);
    // Positions of 12 bytes (the low 16 bits), the top bits distinct.
    client.DynamicBatchMesh(world, positions, 1, 2, index, 3, 0x0102030405060708ull, 0x111200000000000Cull);
    client.EndDynamicBatch(7);
    client.CountSetPassCall(record);
    client.ResetDrawBuffers(0x55);
    client.ReleaseSharedMeshData(mesh);
    client.DrawBatchedItems(reinterpret_cast<const GfxBatchedItems*>(record));
    client.DrawBuffersIndirect(&buffer, &stream, 1, GeoTests_Declaration(6), kPrimitiveLineStrip, 41, 42);
    GeometryJobFence waited = 0x1234;
    client.WaitOnGeometryJobFence(waited);
    GeometryJobFence none = GeometryJobFence(0x80000000u | 0x7FFFFFFFu);
    client.WaitOnGeometryJobFence(none); // no fence: nothing is written
    client.DrawBuffersWithFence(&chunk, 24, nullptr, 4, 0x4321, &range, 1, nullptr);
    client.ScheduleGeometryJobs(GeoTests_FillJob, &request, 1);
    client.ScheduleDynamicVBOGeometryJob(AllocateGeometryFence(false), GeoTests_Item, nullptr, nullptr, &item, 1,
                                         &empty, nullptr);
    client.SyncWithGPU();
    client.CompleteAllGeometryJobs();
    client.SyncWithGPU();

    const char* bytes = static_cast<const char*>(s.GetBuffer()) + start;
    const ClientStreamBytes at{bytes};
    ASSERT_EQ(0u, start % 8) << "offsets below are relative to an 8-aligned start";
    // BeginDynamicBatch: [channels, second value, stride, pad, declaration, u64 counts, topology, pad].
    EXPECT_EQ(10051u, at.Word(0));
    EXPECT_EQ(3u, at.Word(8));
    EXPECT_EQ(4u, at.Word(12));
    EXPECT_EQ(12u, at.Word(16));
    EXPECT_EQ(nullptr, at.Pointer(24));
    EXPECT_EQ(6u, at.Wide(32));
    EXPECT_EQ(9u, at.Wide(40));
    EXPECT_EQ(UInt32(kPrimitiveQuads), at.Word(48));
    // DynamicBatchMesh: 112 bytes from 64; the layouts unaligned at 92 and 100 within the record.
    EXPECT_EQ(10052u, at.Word(56));
    EXPECT_EQ(0, std::memcmp(bytes + 64, world.m_Data, 64));
    EXPECT_EQ(positions, at.Pointer(128));
    EXPECT_EQ(1u, at.Word(136));
    EXPECT_EQ(2u, at.Word(140));
    EXPECT_EQ(index, at.Pointer(144));
    EXPECT_EQ(3u, at.Word(152));
    EXPECT_EQ(0x0102030405060708ull, at.Wide(64 + 92));
    EXPECT_EQ(0x111200000000000Cull, at.Wide(64 + 100));
    // EndDynamicBatch, CountSetPassCall (no payload), ResetDrawBuffers.
    EXPECT_EQ(10053u, at.Word(176));
    EXPECT_EQ(7u, at.Word(180));
    EXPECT_EQ(10054u, at.Word(184));
    EXPECT_EQ(10196u, at.Word(188));
    EXPECT_EQ(0x55u, at.Word(192));
    // ReleaseSharedMeshData: the record, 8-aligned.
    EXPECT_EQ(10055u, at.Word(196));
    EXPECT_EQ(mesh, at.Pointer(200));
    // DrawBatchedItems: the 64-byte record as is.
    EXPECT_EQ(10129u, at.Word(208));
    EXPECT_EQ(0, std::memcmp(bytes + 216, record, 64));
    // DrawBuffersIndirect: [index buffer, stream count, pad, declaration, topology, args id, args
    // offset, pad] then the streams.
    EXPECT_EQ(10132u, at.Word(280));
    EXPECT_EQ(&buffer, at.Pointer(288));
    EXPECT_EQ(1u, at.Word(296));
    EXPECT_EQ(GeoTests_Declaration(6), at.Pointer(304));
    EXPECT_EQ(UInt32(kPrimitiveLineStrip), at.Word(312));
    EXPECT_EQ(41u, at.Word(316));
    EXPECT_EQ(42u, at.Word(320));
    EXPECT_EQ(&buffer, at.Pointer(328));
    EXPECT_EQ(28u, at.Word(336));
    // WaitOnGeometryJobFence: the value; the caller's word marked done.
    EXPECT_EQ(10045u, at.Word(344));
    EXPECT_EQ(0x1234u, at.Word(348));
    EXPECT_EQ(GeometryJobFence(0x7FFFFFFF), waited);
    // DrawBuffersWithFence: 104 bytes from 360, then the range.
    EXPECT_EQ(10047u, at.Word(352));
    EXPECT_EQ(&buffer, at.Pointer(360));
    EXPECT_EQ(5u, at.Word(360 + 12));
    EXPECT_EQ(0x1122334455667788ull, at.Wide(360 + 16));
    EXPECT_EQ(24u, at.Wide(360 + 32));
    EXPECT_EQ(nullptr, at.Pointer(360 + 40)) << "a missing index chunk travels as zeros";
    EXPECT_EQ(0u, at.Wide(360 + 56));
    EXPECT_EQ(4u, at.Wide(360 + 72));
    EXPECT_EQ(0x4321u, at.Word(360 + 80));
    EXPECT_EQ(1u, at.Wide(360 + 88));
    EXPECT_EQ(nullptr, at.Pointer(360 + 96));
    EXPECT_EQ(0, std::memcmp(bytes + 464, &range, sizeof(range)));
    // ScheduleGeometryJobs: [function, count, pad], then the 48-byte requests.
    EXPECT_EQ(10048u, at.Word(496));
    EXPECT_EQ(reinterpret_cast<const void*>(&GeoTests_FillJob), at.Pointer(504));
    EXPECT_EQ(1u, at.Word(512));
    EXPECT_EQ(0, std::memcmp(bytes + 520, &request, sizeof(request)));
    // ScheduleDynamicVBOGeometryJob: 112 bytes from 576.
    EXPECT_EQ(10049u, at.Word(568));
    EXPECT_EQ(reinterpret_cast<const void*>(&GeoTests_Item), at.Pointer(584));
    EXPECT_EQ(nullptr, at.Pointer(592));
    EXPECT_EQ(&item, at.Pointer(608));
    EXPECT_EQ(1u, at.Word(616));
    EXPECT_EQ(10102u, at.Word(688)) << "the next command follows the 112 bytes";
}
