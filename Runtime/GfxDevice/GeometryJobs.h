// Fence numbers for jobs that write generated geometry straight into mapped device buffers. The
// main thread may take provisional numbers while it records commands (bit 31 set); they are mapped
// to real numbers when their jobs are scheduled. -1 and 0x7FFFFFFF mean "no fence".
#pragma once
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GfxBuffer;
class GfxDevice;

typedef SInt32 GeometryJobFence;
constexpr GeometryJobFence kNoGeometryJobFence = -1;
constexpr UInt32 kGeometryFenceProvisionalBit = 0x80000000u;

// Filled before the job runs and passed to it: where to write and how much.
struct GeometryJobOutput
{
    void* dataA = nullptr;
    void* dataB = nullptr;
    UInt32 sizeA = 0;
    UInt32 sizeB = 0;
};

struct GeometryJobRequest
{
    GeometryJobFence fence = kNoGeometryJobFence;
    UInt32 pad = 0;
    GeometryJobOutput* output = nullptr;
    GfxBuffer* bufferA = nullptr; // null: no window
    UInt32 offsetA = 0;
    UInt32 sizeA = 0;
    GfxBuffer* bufferB = nullptr;
    UInt32 offsetB = 0;
    UInt32 sizeB = 0;
};
static_assert(sizeof(GeometryJobRequest) == 48);

// The job receives its GeometryJobOutput* as data.
typedef JobFunc GeometryJobFunc;

// One item of a job that writes several pieces of geometry into one vertex and one index chunk
// (32 bytes). The caller fills the counts and strides; scheduling fills the two write pointers
// (null for an item without vertices or indices, or when its chunk could not be mapped).
struct DynamicVBOJobItem
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    UInt32 vertexCount = 0;
    UInt32 indexCount = 0;
    UInt32 vertexStride = 0;
    UInt32 indexStride = 0;
};
static_assert(sizeof(DynamicVBOJobItem) == 32);

// Called once per item index on job threads, then the combine function once after all of them; the
// before function runs on the scheduling thread with the job's fence. The state is the caller's.
typedef void* DynamicVBOItemFunc(DynamicVBOJobItem* items, int index, void* state);
typedef void DynamicVBOCombineFunc(DynamicVBOJobItem* items, void* state);
typedef void* DynamicVBOBeforeFunc(const JobFence& fence, void* state);

// Provisional numbers only for the main thread (others always get real ones).
GeometryJobFence AllocateGeometryFence(bool allowProvisional);
// End of a graphics-jobs frame: provisional numbers start again at 0.
void ResetProvisionalGeometryFences();
bool IsGeometryJobFenceNone(GeometryJobFence fence);

// The table operations behind the device's geometry-job slots.
void ScheduleGeometryJobsOnTable(GfxDevice& device, GeometryJobFunc* function, const GeometryJobRequest* requests,
                                 int count);
void WaitOnGeometryJobFenceOnTable(GfxDevice& device, GeometryJobFence& fence);
void CompleteAllGeometryJobsOnTable(GfxDevice& device);
// Lays the items out back to back in the two windows (each item's start rounded up to its stride),
// maps the windows over the chunks and schedules one parallel job over the items into the fence's
// record. The windows are ended when the fence is waited for.
void ScheduleDynamicVBOGeometryJobOnTable(GfxDevice& device, GeometryJobFence fence, DynamicVBOItemFunc* itemFn,
                                          DynamicVBOCombineFunc* combineFn, DynamicVBOBeforeFunc* beforeFn,
                                          DynamicVBOJobItem* items, int count, GfxBuffer* vertexBuffer,
                                          size_t vertexOffset, GfxBuffer* indexBuffer, size_t indexOffset);
