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
