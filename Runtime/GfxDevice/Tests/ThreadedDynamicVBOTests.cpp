// The client's dynamic vertex buffer: chunks written on the client's thread and replayed by the
// render thread (through a 4 KiB ring, so large chunks travel in pieces and wrap) draw exactly
// what the device's own buffer draws when called directly, and what the client draws while it
// does not serialise. Then a lost device, refused stagings and release.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Tests/DrawCapturingDevice.h"

namespace
{
// A device that can report itself lost.
class TdvboDevice : public DrawCapturingDevice
{
public:
    bool IsValidState() override { return !lost.load(std::memory_order_acquire); }
    std::atomic<bool> lost{false};
};

enum TdvboMode
{
    kTdvboDirect,
    kTdvboPassThrough,
    kTdvboThreaded,
};

struct TdvboRig
{
    explicit TdvboRig(TdvboMode mode)
    {
        device = new TdvboDevice();
        if (mode == kTdvboDirect)
            owned.reset(device);
        else
            client = std::make_unique<GfxDeviceClient>(device, mode == kTdvboThreaded, 4096);
    }
    ~TdvboRig()
    {
        if (owned)
            owned->ReleaseDeviceResources();
    }
    GfxDevice& Api() { return client ? static_cast<GfxDevice&>(*client) : *device; }
    void Sync()
    {
        if (client)
            client->SyncWithGPU();
    }

    TdvboDevice* device = nullptr;
    std::unique_ptr<TdvboDevice> owned;
    std::unique_ptr<GfxDeviceClient> client;
};

struct TdvboCase
{
    const char* name;
    GfxPrimitiveType topology;
    UInt32 stride;
    UInt32 acquireVertices;
    UInt32 acquireIndices;
    UInt32 commitVertices;
    UInt32 commitIndices;
    size_t expectedDraws;
};

// What one draw put in front of the device: its ranges and the bytes they cover.
struct TdvboDrawn
{
    std::vector<DrawBuffersRange> ranges;
    UInt32 stride = 0;
    UInt32 indexStride = 0;
    std::vector<UInt8> vertexBytes;
    std::vector<UInt8> indexBytes;
};

std::vector<TdvboDrawn> TdvboRun(TdvboMode mode, const TdvboCase& c)
{
    TdvboRig rig(mode);
    DynamicVBO& vbo = rig.Api().GetDynamicVBO();
    DynamicVBOChunkPointers out;
    EXPECT_TRUE(vbo.AcquireChunk(c.stride, c.acquireVertices, c.acquireIndices, c.topology, out)) << c.name;
    if (out.vertices != nullptr)
        for (UInt32 b = 0; b < c.acquireVertices * c.stride; ++b)
            static_cast<UInt8*>(out.vertices)[b] = UInt8(b * 7 + 3);
    if (out.indices != nullptr)
        for (UInt32 k = 0; k < c.acquireIndices; ++k)
            static_cast<UInt16*>(out.indices)[k] = UInt16((k * 5) % (c.acquireVertices ? c.acquireVertices : 1));
    vbo.CommitChunk(c.commitVertices, c.commitIndices);
    vbo.DrawCommittedChunk(nullptr);
    rig.Sync();

    std::vector<TdvboDrawn> drawn;
    for (const CapturedDraw& draw : rig.device->draws)
    {
        TdvboDrawn d;
        d.ranges = draw.ranges;
        d.indexStride = draw.indexStride;
        if (!draw.streams.empty() && draw.streams[0].buffer != nullptr)
        {
            d.stride = draw.streams[0].stride;
            UInt32 end = 0;
            for (const DrawBuffersRange& r : draw.ranges)
                end = std::max(end, (r.baseVertex + r.firstVertex + r.vertexCount) * d.stride);
            const std::vector<UInt8>& memory = rig.device->BufferMemory(draw.streams[0].buffer);
            d.vertexBytes.assign(memory.begin(), memory.begin() + std::min<size_t>(end, memory.size()));
        }
        if (draw.indexBuffer != nullptr)
        {
            UInt32 end = 0;
            for (const DrawBuffersRange& r : draw.ranges)
                end = std::max(end, r.firstIndexByte + r.indexCount * draw.indexStride);
            const std::vector<UInt8>& memory = rig.device->BufferMemory(draw.indexBuffer);
            d.indexBytes.assign(memory.begin(), memory.begin() + std::min<size_t>(end, memory.size()));
        }
        drawn.push_back(std::move(d));
    }
    return drawn;
}

void TdvboExpectSame(const std::vector<TdvboDrawn>& expected, const std::vector<TdvboDrawn>& actual,
                     const char* name, const char* mode)
{
    ASSERT_EQ(actual.size(), expected.size()) << name << ", " << mode;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_EQ(actual[i].ranges.size(), expected[i].ranges.size()) << name << ", " << mode;
        for (size_t r = 0; r < expected[i].ranges.size(); ++r)
            EXPECT_EQ(std::memcmp(&actual[i].ranges[r], &expected[i].ranges[r], sizeof(DrawBuffersRange)), 0)
                << name << ", " << mode << ": range " << r;
        EXPECT_EQ(actual[i].stride, expected[i].stride) << name << ", " << mode;
        EXPECT_EQ(actual[i].indexStride, expected[i].indexStride) << name << ", " << mode;
        EXPECT_EQ(actual[i].vertexBytes, expected[i].vertexBytes) << name << ", " << mode;
        EXPECT_EQ(actual[i].indexBytes, expected[i].indexBytes) << name << ", " << mode;
    }
}

TEST(ThreadedDynamicVBO, ChunksDrawTheSameThroughTheClientAsOnTheDeviceItself)
{
    const TdvboCase cases[] = {
        // 4800 vertex bytes: more than half the ring, so they travel in pieces and wrap.
        {"large indexed triangles", kPrimitiveTriangles, 16, 300, 450, 300, 450, 1},
        {"fewer written than acquired", kPrimitiveTriangles, 12, 40, 60, 10, 30, 1},
        {"counts above the acquired ones", kPrimitiveTriangles, 16, 4, 6, 10, 9, 1},
        {"quads converted on the device side", kPrimitiveQuads, 20, 8, 0, 8, 0, 1},
        {"indexed quads", kPrimitiveQuads, 16, 8, 8, 8, 8, 1},
        {"vertices only", kPrimitiveTriangleStrip, 24, 4, 0, 4, 0, 1},
        {"requested indices never written", kPrimitiveTriangles, 16, 4, 6, 4, 0, 0},
        {"indices without vertices", kPrimitiveTriangles, 16, 0, 6, 0, 6, 0},
    };
    for (const TdvboCase& c : cases)
    {
        const std::vector<TdvboDrawn> direct = TdvboRun(kTdvboDirect, c);
        ASSERT_EQ(direct.size(), c.expectedDraws) << c.name;
        TdvboExpectSame(direct, TdvboRun(kTdvboPassThrough, c), c.name, "pass-through");
        TdvboExpectSame(direct, TdvboRun(kTdvboThreaded, c), c.name, "threaded");
    }
}

TEST(ThreadedDynamicVBO, ThreadedAcquisitionHandsOutStagingNotDeviceMemory)
{
    TdvboRig rig(kTdvboThreaded);
    DynamicVBO& vbo = rig.Api().GetDynamicVBO();
    EXPECT_NE(&vbo, &rig.device->GetDynamicVBO());
    DynamicVBOChunkPointers out;
    ASSERT_TRUE(vbo.AcquireChunk(16, 0, 6, kPrimitiveTriangles, out));
    EXPECT_EQ(out.vertices, nullptr);
    ASSERT_NE(out.indices, nullptr);
    vbo.CommitChunk(0, 6);
    vbo.DrawCommittedChunk(nullptr);
    rig.Sync();
    // Nothing reached the device: no chunk was opened there at all.
    EXPECT_EQ(rig.device->RecordsNamed("BeginBufferWrite").size(), 0u);
    EXPECT_TRUE(rig.device->draws.empty());
}

TEST(ThreadedDynamicVBO, StagingThatCannotBeSizedFailsTheAcquisition)
{
    TdvboRig rig(kTdvboThreaded);
    DynamicVBO& vbo = rig.Api().GetDynamicVBO();
    DynamicVBOChunkPointers out;
    ScopedLogCapture capture;
    // 65536 x 65537 bytes overflow a 32-bit size: refused rather than wrapped to a tiny block.
    EXPECT_FALSE(vbo.AcquireChunk(65537, 65536, 2, 3, kPrimitiveTriangles, out));
    EXPECT_EQ(out.vertices, nullptr);
    EXPECT_EQ(vbo.GetTopology(), static_cast<GfxPrimitiveType>(-1));
    EXPECT_FALSE(vbo.HasIndices());
    EXPECT_TRUE(capture.Contains("cannot be staged"));
    vbo.CommitChunk(65536, 3);
    vbo.DrawCommittedChunk(nullptr);
    rig.Sync();
    EXPECT_TRUE(rig.device->draws.empty());
}

TEST(ThreadedDynamicVBO, AChunkCommittedWhileTheDeviceIsLostIsConsumedWithoutDrawing)
{
    TdvboRig rig(kTdvboThreaded);
    DynamicVBO& vbo = rig.Api().GetDynamicVBO();
    DynamicVBOChunkPointers out;
    rig.device->lost = true;
    ASSERT_TRUE(vbo.AcquireChunk(16, 300, 3, kPrimitiveTriangles, out));
    std::memset(out.vertices, 0x11, 300 * 16);
    std::memset(out.indices, 0, 6);
    vbo.CommitChunk(300, 3);
    vbo.DrawCommittedChunk(nullptr);
    rig.Sync();
    EXPECT_TRUE(rig.device->draws.empty());
    EXPECT_EQ(rig.device->RecordsNamed("BeginBufferWrite").size(), 0u);

    // The stream stayed in step: the next chunk arrives whole.
    rig.device->lost = false;
    ASSERT_TRUE(vbo.AcquireChunk(16, 3, 0, kPrimitiveTriangles, out));
    std::memset(out.vertices, 0x22, 3 * 16);
    vbo.CommitChunk(3, 0);
    vbo.DrawCommittedChunk(nullptr);
    rig.Sync();
    ASSERT_EQ(rig.device->draws.size(), 1u);
    const CapturedDraw& draw = rig.device->draws[0];
    ASSERT_EQ(draw.ranges.size(), 1u);
    EXPECT_EQ(draw.ranges[0].vertexCount, 3u);
    const std::vector<UInt8>& memory = rig.device->BufferMemory(draw.streams[0].buffer);
    const UInt32 first = (draw.ranges[0].baseVertex + draw.ranges[0].firstVertex) * 16;
    ASSERT_GE(memory.size(), first + 48u);
    for (UInt32 b = 0; b < 48; ++b)
        EXPECT_EQ(memory[first + b], 0x22) << b;
}

TEST(ThreadedDynamicVBO, ReleaseReachesTheDeviceThroughTheStream)
{
    TdvboRig rig(kTdvboThreaded);
    DynamicVBO& vbo = rig.Api().GetDynamicVBO();
    DynamicVBOChunkPointers out;
    ASSERT_TRUE(vbo.AcquireChunk(16, 3, 0, kPrimitiveTriangles, out));
    std::memset(out.vertices, 0, 48);
    vbo.CommitChunk(3, 0);
    rig.Sync();
    const size_t deletesBefore = rig.device->RecordsNamed("DeleteBuffer").size();
    vbo.ReleaseBuffers();
    rig.Sync();
    EXPECT_GT(rig.device->RecordsNamed("DeleteBuffer").size(), deletesBefore);
}
} // namespace
