#include "Runtime/GfxDevice/GeometryJobs.h"

#include <atomic>
#include <vector>

#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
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

namespace
{
// What the parallel job needs besides the items; freed by the combine step.
struct DynamicVBOGeometryJobData
{
    DynamicVBOJobItem* items;
    DynamicVBOItemFunc* itemFn;
    DynamicVBOCombineFunc* combineFn;
};

void DynamicVBOGeometryJobItem(void* data, unsigned index)
{
    DynamicVBOGeometryJobData* job = static_cast<DynamicVBOGeometryJobData*>(data);
    job->itemFn(job->items, static_cast<int>(index), nullptr);
}

void DynamicVBOGeometryJobCombine(void* data)
{
    DynamicVBOGeometryJobData* job = static_cast<DynamicVBOGeometryJobData*>(data);
    if (job->combineFn != nullptr)
        job->combineFn(job->items, nullptr);
    FreeMemory(job, kMemTempJobAlloc);
}

// Bytes of the items laid out back to back, each item's start rounded up to its stride.
UInt64 DynamicVBOLayoutItems(DynamicVBOJobItem* items, int count, bool vertices, UInt8* window)
{
    UInt64 offset = 0;
    for (int i = 0; i < count; ++i)
    {
        DynamicVBOJobItem& item = items[i];
        const UInt64 stride = vertices ? item.vertexStride : item.indexStride;
        const UInt64 n = vertices ? item.vertexCount : item.indexCount;
        void*& pointer = vertices ? item.vertexData : item.indexData;
        if (stride == 0)
        {
            pointer = nullptr;
            continue;
        }
        offset = (offset + stride - 1) / stride * stride;
        pointer = window != nullptr && n != 0 ? window + offset : nullptr;
        offset += n * stride;
    }
    return offset;
}
} // namespace

void ScheduleDynamicVBOGeometryJobOnTable(GfxDevice& device, GeometryJobFence fence, DynamicVBOItemFunc* itemFn,
                                          DynamicVBOCombineFunc* combineFn, DynamicVBOBeforeFunc* beforeFn,
                                          DynamicVBOJobItem* items, int count, GfxBuffer* vertexBuffer,
                                          size_t vertexOffset, GfxBuffer* indexBuffer, size_t indexOffset)
{
    if (itemFn == nullptr || items == nullptr || count <= 0 || IsGeometryJobFenceNone(fence))
    {
        LOG_ERROR("ScheduleDynamicVBOGeometryJob: no items, no item function or no fence");
        if (combineFn != nullptr && items != nullptr)
            combineFn(items, nullptr); // the caller's clean-up still runs
        return;
    }
    const UInt64 vertexBytes = DynamicVBOLayoutItems(items, count, true, nullptr);
    const UInt64 indexBytes = DynamicVBOLayoutItems(items, count, false, nullptr);
    UInt8* vertexWindow = nullptr;
    UInt8* indexWindow = nullptr;
    if (vertexBuffer != nullptr && vertexBytes != 0)
        vertexWindow = static_cast<UInt8*>(device.BeginBufferWrite(vertexBuffer, vertexOffset, vertexBytes));
    if (indexBuffer != nullptr && indexBytes != 0)
        indexWindow = static_cast<UInt8*>(device.BeginBufferWrite(indexBuffer, indexOffset, indexBytes));
    DynamicVBOLayoutItems(items, count, true, vertexWindow);
    DynamicVBOLayoutItems(items, count, false, indexWindow);

    GeometryJobTable& table = GetGeometryJobTable();
    GeometryJobRequest request;
    request.fence = fence;
    std::vector<SInt32> real;
    GeometryResolveBatch(table, &request, 1, real);

    DynamicVBOGeometryJobData* job =
        static_cast<DynamicVBOGeometryJobData*>(AllocateMemory(sizeof(DynamicVBOGeometryJobData), 16, kMemTempJobAlloc));
    *job = {items, itemFn, combineFn};
    JobFence scheduled;
    {
        ReadWriteLock::ReadLockGuard lock(table.tableLock);
        GeometryJobRecord& record = table.records[real[0]];
        record.kind = 0;
        record.bufferA = vertexWindow != nullptr ? vertexBuffer : nullptr;
        record.sizeA = vertexWindow != nullptr ? static_cast<UInt32>(vertexBytes) : 0;
        record.bufferB = indexWindow != nullptr ? indexBuffer : nullptr;
        record.sizeB = indexWindow != nullptr ? static_cast<UInt32>(indexBytes) : 0;
        record.pending = 1;
        ScheduleParallelJobWithCombine(record.fence, DynamicVBOGeometryJobItem, job, static_cast<UInt32>(count),
                                       DynamicVBOGeometryJobCombine);
        scheduled = record.fence;
    }
    if (beforeFn != nullptr)
        beforeFn(scheduled, nullptr);
}
