#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
// Fills both windows with the byte 0x5A; a missing window is left alone.
void GeometryTestFillJob(void* data)
{
    GeometryJobOutput* output = static_cast<GeometryJobOutput*>(data);
    if (output->dataA != nullptr)
        std::memset(output->dataA, 0x5A, output->sizeA);
    if (output->dataB != nullptr)
        std::memset(output->dataB, 0x5A, output->sizeB);
}

class GeometryJobTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetCurrentThreadAsMainThread();
        device.CompleteAllGeometryJobs(); // the table is process-wide: start from fresh numbers
        ResetProvisionalGeometryFences();
        vertices.desc.size = 64;
        indices.desc.size = 16;
        device.ClearRecords();
    }
    RecordingGfxDevice device;
    GfxBuffer vertices;
    GfxBuffer indices;
};
} // namespace

TEST_F(GeometryJobTest, ProvisionalFencesAreRemappedAndWaitingEndsTheWritesOnce)
{
    const GeometryJobFence first = AllocateGeometryFence(true);
    const GeometryJobFence second = AllocateGeometryFence(true);
    EXPECT_EQ(static_cast<UInt32>(first), kGeometryFenceProvisionalBit | 0u);
    EXPECT_EQ(static_cast<UInt32>(second), kGeometryFenceProvisionalBit | 1u);

    GeometryJobOutput outputs[2];
    GeometryJobRequest requests[2];
    requests[0].fence = first;
    requests[0].output = &outputs[0];
    requests[0].bufferA = &vertices;
    requests[0].offsetA = 8;
    requests[0].sizeA = 16;
    requests[1].fence = second;
    requests[1].output = &outputs[1];
    requests[1].bufferA = &vertices;
    requests[1].offsetA = 32;
    requests[1].sizeA = 8;
    requests[1].bufferB = &indices;
    requests[1].offsetB = 8;
    requests[1].sizeB = 64; // past the end: refused, the job gets no index window
    device.ScheduleGeometryJobs(GeometryTestFillJob, requests, 2);

    GeometryJobFence fence = second;
    device.WaitOnGeometryJobFence(fence);
    EXPECT_TRUE(IsGeometryJobFenceNone(fence));
    EXPECT_EQ(outputs[1].dataB, nullptr);
    EXPECT_EQ(device.RecordsNamed("EndBufferWrite"),
              (std::vector<std::string>{"EndBufferWrite(#" + std::to_string(device.Ordinal(&vertices)) + ", 8)"}));
    const std::vector<UInt8>& memory = device.BufferMemory(&vertices);
    for (size_t i = 32; i < 40; ++i)
        EXPECT_EQ(memory[i], 0x5A) << i;

    fence = second; // waiting again touches nothing
    device.WaitOnGeometryJobFence(fence);
    EXPECT_EQ(device.RecordsNamed("EndBufferWrite").size(), 1u);

    device.CompleteAllGeometryJobs(); // completes the first job only
    EXPECT_EQ(device.RecordsNamed("EndBufferWrite").size(), 2u);
    EXPECT_EQ(device.RecordsNamed("EndBufferWrite").back(),
              "EndBufferWrite(#" + std::to_string(device.Ordinal(&vertices)) + ", 16)");
    for (size_t i = 8; i < 24; ++i)
        EXPECT_EQ(memory[i], 0x5A) << i;
    EXPECT_EQ(memory[7], 0);

    fence = first; // already completed by CompleteAllGeometryJobs
    device.WaitOnGeometryJobFence(fence);
    EXPECT_EQ(device.RecordsNamed("EndBufferWrite").size(), 2u);
}

TEST_F(GeometryJobTest, RealNumbersRestartAfterCompletingAllAndOtherThreadsGetRealOnes)
{
    const GeometryJobFence a = AllocateGeometryFence(false);
    const GeometryJobFence b = AllocateGeometryFence(false);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    device.CompleteAllGeometryJobs();
    EXPECT_EQ(AllocateGeometryFence(false), 0);

    GeometryJobFence fromWorker = kNoGeometryJobFence;
    std::thread worker([&] { fromWorker = AllocateGeometryFence(true); });
    worker.join();
    EXPECT_EQ(static_cast<UInt32>(fromWorker) & kGeometryFenceProvisionalBit, 0u);

    for (GeometryJobFence none : {kNoGeometryJobFence, GeometryJobFence(0x7FFFFFFF)})
    {
        GeometryJobFence fence = none;
        device.WaitOnGeometryJobFence(fence);
        EXPECT_EQ(fence, none);
    }
    EXPECT_TRUE(device.RecordsNamed("EndBufferWrite").empty());
}
