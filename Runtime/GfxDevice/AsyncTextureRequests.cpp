#include "Runtime/GfxDevice/AsyncTextureRequests.h"

#include <new>

#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

AsyncRequestPool* s_AsyncTextureLoadRequestPool = nullptr;
AsyncRequestPool* s_AsyncTextureReleaseRequestPool = nullptr;

namespace
{
const AsyncTextureServices* s_AsyncTextureServices = nullptr;

AsyncTextureLoadRequest* AsyncTexture_NewLoadRequest(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(AsyncTextureLoadRequest), 16, label);
    AsyncTextureLoadRequest* request = static_cast<AsyncTextureLoadRequest*>(memory);
    // Only these fields have an initial state; the texture code's fill sets the rest.
    request->link.next = nullptr;
    request->textureID = 0;
    request->fileOffset = 0;
    request->bufferSize = 0;
    request->mipSkip = 0;
    new (&request->path) core::string(kMemString);
    new (&request->name) core::string(kMemString);
    request->decodeKind = 0;
    return request;
}

void AsyncTexture_FreeLoadRequest(AsyncTextureLoadRequest* request, MemLabelId label)
{
    request->name.~basic_string();
    request->path.~basic_string();
    FreeMemory(request, label);
}

AsyncTextureReleaseRequest* AsyncTexture_NewReleaseRequest(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(AsyncTextureReleaseRequest), 16, label);
    return new (memory) AsyncTextureReleaseRequest{{nullptr}, {}, {0, 0}};
}

AsyncRequestPool* AsyncTexture_NewPool()
{
    AsyncRequestPool* pool = static_cast<AsyncRequestPool*>(AllocateMemory(sizeof(AsyncRequestPool), 8, kMemGfxDevice));
    new (pool) AsyncRequestPool();
    pool->label = kMemGfxDevice;
    pool->freeRecords = CreateLockFreeStack();
    return pool;
}

template <class Record>
void AsyncTexture_DestroyPool(AsyncRequestPool*& pool, void (*freeRecord)(Record*, MemLabelId))
{
    if (pool == nullptr)
        return;
    if (pool->freeRecords != nullptr)
    {
        while (void* record = pool->freeRecords->Pop())
            freeRecord(static_cast<Record*>(record), pool->label);
        DestroyLockFreeStack(pool->freeRecords);
        pool->freeRecords = nullptr;
    }
    FreeMemory(pool, kMemGfxDevice);
    pool = nullptr;
}

void AsyncTexture_FreeReleaseRequest(AsyncTextureReleaseRequest* request, MemLabelId label)
{
    FreeMemory(request, label);
}

void AsyncTexture_Start(void*)
{
    CreateAsyncTextureRequestPools();
}
void AsyncTexture_Stop(void*)
{
    DestroyAsyncTextureRequestPools();
}
StaticInitRegistration s_AsyncTextureRegistration(AsyncTexture_Start, AsyncTexture_Stop, 0);
} // namespace

void SetAsyncTextureServices(const AsyncTextureServices* services)
{
    s_AsyncTextureServices = services;
}

void CreateAsyncTextureRequestPools()
{
    if (s_AsyncTextureLoadRequestPool == nullptr)
    {
        AsyncRequestPool* pool = AsyncTexture_NewPool();
        for (int i = 0; i < kAsyncTextureRequestPoolSize; ++i)
            pool->freeRecords->Push(AsyncTexture_NewLoadRequest(pool->label));
        s_AsyncTextureLoadRequestPool = pool;
    }
    if (s_AsyncTextureReleaseRequestPool == nullptr)
    {
        AsyncRequestPool* pool = AsyncTexture_NewPool();
        for (int i = 0; i < kAsyncTextureRequestPoolSize; ++i)
            pool->freeRecords->Push(AsyncTexture_NewReleaseRequest(pool->label));
        s_AsyncTextureReleaseRequestPool = pool;
    }
}

void DestroyAsyncTextureRequestPools()
{
    AsyncTexture_DestroyPool<AsyncTextureLoadRequest>(s_AsyncTextureLoadRequestPool, AsyncTexture_FreeLoadRequest);
    AsyncTexture_DestroyPool<AsyncTextureReleaseRequest>(s_AsyncTextureReleaseRequestPool,
                                                         AsyncTexture_FreeReleaseRequest);
}

AsyncTextureLoadRequest* AcquireAsyncTextureLoadRequest(AsyncRequestPool& pool)
{
    if (void* record = pool.freeRecords->Pop())
        return static_cast<AsyncTextureLoadRequest*>(record);
    return AsyncTexture_NewLoadRequest(pool.label);
}

void ReturnAsyncTextureLoadRequest(AsyncRequestPool& pool, AsyncTextureLoadRequest* request)
{
    if (request != nullptr)
        pool.freeRecords->Push(request);
}

bool SkipMipLevels(int requestedSkip, UInt32 format, int mipCount, UInt64& droppedBytes, int& width, int& height,
                   int& skipped, bool keepOneMoreLevel)
{
    skipped = ComputeMipSkip(requestedSkip, mipCount, width, height, keepOneMoreLevel);
    for (int i = 0; i < skipped; ++i)
    {
        if (s_AsyncTextureServices != nullptr && s_AsyncTextureServices->mipLevelSize != nullptr)
            droppedBytes += s_AsyncTextureServices->mipLevelSize(width, height, format);
        width = width / 2 > 1 ? width / 2 : 1;
        height = height / 2 > 1 ? height / 2 : 1;
    }
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    return width <= maxSize && height <= maxSize;
}

bool ComputeAsyncTextureLoadSizes(const AsyncTextureLoadRequest& request, UInt32& readBytes, UInt32& bufferBytes,
                                  UInt32& secondBlockEnd)
{
    const AsyncTextureServices* services = s_AsyncTextureServices;
    auto pixelBytes = [services](UInt32 format) -> UInt64 {
        return services != nullptr && services->uncompressedPixelSize != nullptr ? services->uncompressedPixelSize(format)
                                                                                 : 0;
    };
    // In 64 bits: image size x count can pass 4 GiB, and a buffer sized from the wrapped value would
    // be too small for the read.
    const UInt64 read = UInt64(request.imageSize) * request.imageCount;
    UInt64 total = read + pixelBytes(request.format);
    UInt64 secondEnd = 0;
    const bool extraImages = (request.flags & kAsyncTextureHasExtraImages) != 0;
    if (extraImages)
    {
        total += UInt64(request.secondImage.imageSize) * request.secondImage.imageCount +
                 pixelBytes(request.secondImage.format);
        secondEnd = total;
        total += UInt64(request.thirdImage.imageSize) * request.thirdImage.imageCount +
                 pixelBytes(request.thirdImage.format);
    }
    else if (((request.layout >> 14) & 0xF) == kTexDimCube && request.mipSkip != 0)
    {
        int width = request.width;
        int height = request.height;
        UInt64 dropped = 0;
        int skipped = 0;
        SkipMipLevels(static_cast<int>(request.mipSkip), request.format, static_cast<int>(request.layout & 0xFF),
                      dropped, width, height, skipped, false);
        const UInt64 chain = services != nullptr && services->mipChainSize != nullptr
                                 ? services->mipChainSize(width, height, request.format)
                                 : 0;
        total += 6 * chain;
    }
    const UInt64 buffer = (total + 3) & ~UInt64(3);
    if (buffer > 0xFFFFFFFFull)
        return false;
    readBytes = static_cast<UInt32>(read);
    bufferBytes = static_cast<UInt32>(buffer);
    if (extraImages)
        secondBlockEnd = static_cast<UInt32>(secondEnd);
    return true;
}

AsyncUploadCommandHandle RequestAsyncTextureLoad(void* texture, UInt32 mipSkip, bool notifyTexture)
{
    const AsyncTextureServices* services = s_AsyncTextureServices;
    if (s_AsyncTextureLoadRequestPool == nullptr || services == nullptr || services->queueRead == nullptr)
    {
        LOG_ERROR("Asynchronous texture loading is not available (no request pool or upload manager)");
        return AsyncUploadCommandHandle();
    }
    AsyncTextureLoadRequest* request = AcquireAsyncTextureLoadRequest(*s_AsyncTextureLoadRequestPool);
    request->mipSkip = mipSkip;
    request->decodeKind = 0;
    request->notifyTexture = notifyTexture ? texture : nullptr;
    if (services->fillRequest != nullptr)
        services->fillRequest(texture, *request, mipSkip, notifyTexture);
    UInt32 readBytes = 0;
    UInt32 bufferBytes = 0;
    UInt32 secondBlockEnd = 0;
    const bool sized = ComputeAsyncTextureLoadSizes(*request, readBytes, bufferBytes, secondBlockEnd);
    // The manager keeps file offsets in 32 bits: data past 4 GiB would be read from the wrong place.
    if (!sized || request->fileOffset > 0xFFFFFFFFull)
    {
        LOG_ERROR("async texture load: %s cannot be read from %s (offset %llu, %u x %u bytes)", request->name.c_str(),
                  request->path.c_str(), static_cast<unsigned long long>(request->fileOffset), request->imageSize,
                  request->imageCount);
        ReturnAsyncTextureLoadRequest(*s_AsyncTextureLoadRequestPool, request);
        return AsyncUploadCommandHandle();
    }
    return services->queueRead(request->path.c_str(), static_cast<UInt32>(request->fileOffset), readBytes,
                               bufferBytes - readBytes, services->readCompleted, services->processing, request);
}
