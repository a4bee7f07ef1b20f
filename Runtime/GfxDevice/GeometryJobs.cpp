#include "Runtime/GfxDevice/GeometryJobs.h"

#include <atomic>
#include <vector>

#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
struct GeometryJobRecord
{
    UInt8 kind = 0;
    JobFence fence;
    UInt8 pending = 0;
    GfxBuffer* bufferA = nullptr;
    GfxBuffer* bufferB = nullptr;
    UInt32 sizeA = 0;
    UInt32 sizeB = 0;
};

struct GeometryJobTable
{
    std::vector<GeometryJobRecord> records;
    std::vector<SInt32> remap;
    SInt32 mainThreadCounter = 0;
    std::atomic<SInt32> sharedCounter{0};
    ReadWriteLock tableLock;
    Mutex completionLock;
};

GeometryJobTable& GetGeometryJobTable()
{
    static GeometryJobTable s_Table;
    return s_Table;
}

SInt32 GeometryTakeRealNumber(GeometryJobTable& table)
{
    ReadWriteLock::ReadLockGuard lock(table.tableLock);
    return table.sharedCounter.fetch_add(1) & 0x7FFFFFFF;
}

void GeometryGrowRemap(GeometryJobTable& table, size_t size)
{
    {
        ReadWriteLock::ReadLockGuard lock(table.tableLock);
        if (table.remap.size() >= size)
            return;
    }
    ReadWriteLock::WriteLockGuard lock(table.tableLock);
    if (table.remap.size() < size)
        table.remap.resize(size, -1);
}

void GeometryGrowRecords(GeometryJobTable& table, size_t size)
{
    {
        ReadWriteLock::ReadLockGuard lock(table.tableLock);
        if (table.records.size() >= size)
            return;
    }
    ReadWriteLock::WriteLockGuard lock(table.tableLock);
    if (table.records.size() < size)
        table.records.resize((size + 127) / 128 * 128);
}

// The real number behind a fence; -1 when it names none or a provisional number never scheduled.
SInt32 GeometryRealNumber(GeometryJobTable& table, GeometryJobFence fence)
{
    if (IsGeometryJobFenceNone(fence))
        return -1;
    const UInt32 bits = static_cast<UInt32>(fence);
    if ((bits & kGeometryFenceProvisionalBit) == 0)
        return fence;
    ReadWriteLock::ReadLockGuard lock(table.tableLock);
    const UInt32 index = bits & 0x7FFFFFFF;
    return index < table.remap.size() ? table.remap[index] : -1;
}

// Gives every provisional fence of the batch a real number (in request order) and makes the
// records table long enough; answers each request's real number in realOut.
void GeometryResolveBatch(GeometryJobTable& table, const GeometryJobRequest* requests, int count,
                          std::vector<SInt32>& realOut)
{
    UInt32 largestProvisional = 0;
    bool anyProvisional = false;
    for (int i = 0; i < count; ++i)
    {
        const UInt32 bits = static_cast<UInt32>(requests[i].fence);
        if (!IsGeometryJobFenceNone(requests[i].fence) && (bits & kGeometryFenceProvisionalBit))
        {
            anyProvisional = true;
            largestProvisional = (bits & 0x7FFFFFFF) > largestProvisional ? (bits & 0x7FFFFFFF) : largestProvisional;
        }
    }
    if (anyProvisional)
        GeometryGrowRemap(table, static_cast<size_t>(largestProvisional) + 1);
    realOut.assign(count, -1);
    SInt32 highest = -1;
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobFence fence = requests[i].fence;
        if (IsGeometryJobFenceNone(fence))
            continue;
        const UInt32 bits = static_cast<UInt32>(fence);
        SInt32 real = fence;
        if (bits & kGeometryFenceProvisionalBit)
        {
            real = GeometryTakeRealNumber(table);
            ReadWriteLock::ReadLockGuard lock(table.tableLock);
            table.remap[bits & 0x7FFFFFFF] = real;
        }
        realOut[i] = real;
        highest = real > highest ? real : highest;
    }
    if (highest >= 0)
        GeometryGrowRecords(table, static_cast<size_t>(highest) + 1);
}

void GeometryCompleteRecord(GfxDevice& device, GeometryJobRecord& record)
{
    if (record.bufferA != nullptr)
        device.EndBufferWrite(record.bufferA, record.sizeA);
    if (record.bufferB != nullptr)
        device.EndBufferWrite(record.bufferB, record.sizeB);
    record.bufferA = nullptr;
    record.bufferB = nullptr;
    record.pending = 0;
}
} // namespace

bool IsGeometryJobFenceNone(GeometryJobFence fence)
{
    return fence == -1 || fence == 0x7FFFFFFF;
}

GeometryJobFence AllocateGeometryFence(bool allowProvisional)
{
    GeometryJobTable& table = GetGeometryJobTable();
    if (allowProvisional && IsMainThread())
        return static_cast<GeometryJobFence>(static_cast<UInt32>(table.mainThreadCounter++) |
                                             kGeometryFenceProvisionalBit);
    return GeometryTakeRealNumber(table);
}

void ResetProvisionalGeometryFences()
{
    GetGeometryJobTable().mainThreadCounter = 0;
}

void ScheduleGeometryJobsOnTable(GfxDevice& device, GeometryJobFunc* function, const GeometryJobRequest* requests,
                                 int count)
{
    if (function == nullptr || requests == nullptr || count <= 0)
        return;
    GeometryJobTable& table = GetGeometryJobTable();
    std::vector<SInt32> real;
    GeometryResolveBatch(table, requests, count, real);
    ReadWriteLock::ReadLockGuard lock(table.tableLock);
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobRequest& request = requests[i];
        if (real[i] < 0 || request.output == nullptr)
        {
            LOG_ERROR("ScheduleGeometryJobs: request %d has no fence or no output", i);
            continue;
        }
        GeometryJobRecord& record = table.records[real[i]];
        record.kind = 0;
        *request.output = GeometryJobOutput();
        if (request.bufferA != nullptr)
        {
            if (void* data = device.BeginBufferWrite(request.bufferA, request.offsetA, request.sizeA))
            {
                record.bufferA = request.bufferA;
                record.sizeA = request.sizeA;
                request.output->dataA = data;
                request.output->sizeA = request.sizeA;
            }
        }
        if (request.bufferB != nullptr)
        {
            if (void* data = device.BeginBufferWrite(request.bufferB, request.offsetB, request.sizeB))
            {
                record.bufferB = request.bufferB;
                record.sizeB = request.sizeB;
                request.output->dataB = data;
                request.output->sizeB = request.sizeB;
            }
        }
        record.pending = 1;
        ScheduleJob(record.fence, function, request.output);
    }
}

void WaitOnGeometryJobFenceOnTable(GfxDevice& device, GeometryJobFence& fence)
{
    if (IsGeometryJobFenceNone(fence))
        return;
    GeometryJobTable& table = GetGeometryJobTable();
    const SInt32 real = GeometryRealNumber(table, fence);
    // Only the low 31 bits set: the caller's fence reads as none from now on.
    fence = static_cast<GeometryJobFence>(static_cast<UInt32>(fence) | 0x7FFFFFFF);
    if (real < 0)
        return;
    JobFence jobFence;
    {
        ReadWriteLock::ReadLockGuard lock(table.tableLock);
        if (static_cast<size_t>(real) >= table.records.size() || !table.records[real].pending)
            return;
        jobFence = table.records[real].fence;
    }
    WaitForFence(jobFence);
    ReadWriteLock::ReadLockGuard lock(table.tableLock);
    MutexLockGuard completion(table.completionLock);
    GeometryJobRecord& record = table.records[real];
    if (record.pending)
    {
        record.fence.Clear();
        GeometryCompleteRecord(device, record);
    }
}

void CompleteAllGeometryJobsOnTable(GfxDevice& device)
{
    GeometryJobTable& table = GetGeometryJobTable();
    std::vector<GeometryJobRecord> pending;
    {
        ReadWriteLock::ReadLockGuard lock(table.tableLock);
        MutexLockGuard completion(table.completionLock);
        const SInt32 n = table.sharedCounter.exchange(0);
        for (SInt32 i = 0; i < n && static_cast<size_t>(i) < table.records.size(); ++i)
        {
            if (!table.records[i].pending)
                continue;
            pending.push_back(table.records[i]);
            table.records[i] = GeometryJobRecord();
        }
    }
    for (GeometryJobRecord& record : pending)
    {
        if (record.fence.IsSet())
            WaitForFence(record.fence);
        GeometryCompleteRecord(device, record);
    }
}
