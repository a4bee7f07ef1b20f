#include "Runtime/GfxDevice/SharedGeometryBuffers.h"

#include <atomic>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// One thread's chunks on one device. Records are never freed: a released record is cleared and
// taken again by the next device the thread writes for.
struct GeometryChunkRecord
{
    std::atomic<GfxDevice*> device{nullptr};
    GfxBuffer* buffers[2] = {nullptr, nullptr};
    UInt64 chunkStart[2] = {0, 0};
    UInt64 chunkEnd[2] = {0, 0};
    bool reserved[2] = {false, false};
    GeometryChunkRecord* nextInThread = nullptr;
    GeometryChunkRecord* nextInProcess = nullptr;
};

struct GeometryModeEntry
{
    const GfxDevice* device;
    GeometryChunkMode mode;
};

Mutex s_GeometryRecordsMutex;
GeometryChunkRecord* s_GeometryRecords = nullptr; // every thread's records, under the mutex
GeometryModeEntry s_GeometryModes[8];
int s_GeometryModeCount = 0;
thread_local GeometryChunkRecord* t_GeometryRecords = nullptr;

int GeometryKindSlot(GeometryChunkKind kind)
{
    return kind == kGeometryChunkVertex ? 0 : 1;
}

GeometryChunkRecord* FindThreadGeometryRecord(const GfxDevice& device)
{
    for (GeometryChunkRecord* record = t_GeometryRecords; record != nullptr; record = record->nextInThread)
        if (record->device.load(std::memory_order_acquire) == &device)
            return record;
    return nullptr;
}

GeometryChunkRecord& AcquireThreadGeometryRecord(GfxDevice& device)
{
    if (GeometryChunkRecord* record = FindThreadGeometryRecord(device))
        return *record;
    MutexLockGuard lock(s_GeometryRecordsMutex);
    for (GeometryChunkRecord* record = t_GeometryRecords; record != nullptr; record = record->nextInThread)
    {
        if (record->device.load(std::memory_order_relaxed) == nullptr)
        {
            record->device.store(&device, std::memory_order_release);
            return *record;
        }
    }
    GeometryChunkRecord* record = new GeometryChunkRecord();
    record->device.store(&device, std::memory_order_relaxed);
    record->nextInThread = t_GeometryRecords;
    t_GeometryRecords = record;
    record->nextInProcess = s_GeometryRecords;
    s_GeometryRecords = record;
    return *record;
}

UInt64 RoundUpTo(UInt64 value, UInt64 multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}
} // namespace

GeometryChunkMode GeometryChunkModeForRenderer(int renderer, bool canAppendToBuffers)
{
    switch (renderer)
    {
        case 13:
        case kGfxRendererMetal:
        case 18:
        case 21:
        case 22:
        case 23:
            return kGeometryChunkDiscard;
        case kGfxRendererGLES2:
        case kGfxRendererGLES3:
        case kGfxRendererGLES:
            return canAppendToBuffers ? kGeometryChunkAppend : kGeometryChunkDiscard;
        default:
            return kGeometryChunkAppend;
    }
}

void SetGeometryChunkMode(GfxDevice& device, GeometryChunkMode mode)
{
    MutexLockGuard lock(s_GeometryRecordsMutex);
    for (int i = 0; i < s_GeometryModeCount; ++i)
    {
        if (s_GeometryModes[i].device == &device)
        {
            s_GeometryModes[i].mode = mode;
            return;
        }
    }
    if (s_GeometryModeCount == static_cast<int>(sizeof(s_GeometryModes) / sizeof(s_GeometryModes[0])))
    {
        LOG_ERROR("Too many graphics devices set a geometry chunk mode; this one keeps appending");
        return;
    }
    s_GeometryModes[s_GeometryModeCount++] = {&device, mode};
}

GeometryChunkMode GetGeometryChunkMode(const GfxDevice& device)
{
    MutexLockGuard lock(s_GeometryRecordsMutex);
    for (int i = 0; i < s_GeometryModeCount; ++i)
        if (s_GeometryModes[i].device == &device)
            return s_GeometryModes[i].mode;
    return kGeometryChunkAppend;
}

bool ReserveGeometryChunk(GfxDevice& device, GeometryChunkKind kind, UInt64 count, UInt64 stride)
{
    GeometryChunkRecord& record = AcquireThreadGeometryRecord(device);
    const int slot = GeometryKindSlot(kind);
    record.reserved[slot] = false;
    const UInt64 step = stride != 0 ? stride : 1;
    // Keep every chunk addressable with size_t windows and its end representable.
    const UInt64 kMaxChunkBytes = UInt64(1) << 40;
    if (count != 0 && stride > kMaxChunkBytes / count)
    {
        LOG_ERROR("Shared geometry chunk of %llu x %llu bytes is too large", static_cast<unsigned long long>(count),
                  static_cast<unsigned long long>(stride));
        return false;
    }
    const UInt64 bytes = count * stride;
    GfxBuffer*& buffer = record.buffers[slot];
    UInt64 start = 0;
    if (buffer != nullptr && buffer->desc.size >= bytes)
    {
        if (GetGeometryChunkMode(device) == kGeometryChunkAppend)
        {
            const UInt64 appended = RoundUpTo(record.chunkEnd[slot], step);
            start = appended <= buffer->desc.size && bytes <= buffer->desc.size - appended ? appended : 0;
        }
    }
    else
    {
        if (buffer != nullptr)
            device.DeleteBuffer(buffer);
        buffer = nullptr;
        record.chunkEnd[slot] = 0;
        const bool vertices = kind == kGeometryChunkVertex;
        const UInt64 minimum = vertices ? kGeometryVertexBufferMinSize : kGeometryIndexBufferMinSize;
        GfxBufferDesc desc;
        desc.size = RoundUpTo(bytes > minimum ? bytes : minimum,
                              vertices ? kGeometryVertexBufferGranularity : kGeometryIndexBufferGranularity);
        desc.target = vertices ? kGfxBufferTargetVertex : kGfxBufferTargetIndex;
        desc.internalUse = 1;
        buffer = device.CreateBuffer(desc);
        if (buffer == nullptr)
        {
            LOG_ERROR("Could not create a shared geometry buffer of %llu bytes",
                      static_cast<unsigned long long>(desc.size));
            return false;
        }
        device.InitializeBuffer(buffer, nullptr, 0);
    }
    record.chunkStart[slot] = start;
    record.chunkEnd[slot] = start + bytes;
    record.reserved[slot] = true;
    return true;
}

GfxBuffer* GetThreadGeometryBuffer(GfxDevice& device, GeometryChunkKind kind)
{
    const GeometryChunkRecord* record = FindThreadGeometryRecord(device);
    const int slot = GeometryKindSlot(kind);
    return record != nullptr && record->reserved[slot] ? record->buffers[slot] : nullptr;
}

size_t GetThreadGeometryChunkOffset(GfxDevice& device, GeometryChunkKind kind)
{
    const GeometryChunkRecord* record = FindThreadGeometryRecord(device);
    const int slot = GeometryKindSlot(kind);
    return record != nullptr && record->reserved[slot] ? static_cast<size_t>(record->chunkStart[slot]) : 0;
}

namespace
{
void ClearGeometryRecords(const GfxDevice& device, GfxDevice* deleter)
{
    MutexLockGuard lock(s_GeometryRecordsMutex);
    for (GeometryChunkRecord* record = s_GeometryRecords; record != nullptr; record = record->nextInProcess)
    {
        if (record->device.load(std::memory_order_acquire) != &device)
            continue;
        for (int slot = 0; slot < 2; ++slot)
        {
            if (deleter != nullptr && record->buffers[slot] != nullptr)
                deleter->DeleteBuffer(record->buffers[slot]);
            record->buffers[slot] = nullptr;
            record->chunkStart[slot] = record->chunkEnd[slot] = 0;
            record->reserved[slot] = false;
        }
        record->device.store(nullptr, std::memory_order_release);
    }
}
} // namespace

void ReleaseThreadGeometryChunks(GfxDevice& device)
{
    ClearGeometryRecords(device, &device);
}

void ForgetThreadGeometryChunks(const GfxDevice& device)
{
    ClearGeometryRecords(device, nullptr);
    MutexLockGuard lock(s_GeometryRecordsMutex);
    for (int i = 0; i < s_GeometryModeCount; ++i)
    {
        if (s_GeometryModes[i].device == &device)
        {
            s_GeometryModes[i] = s_GeometryModes[--s_GeometryModeCount];
            break;
        }
    }
}
