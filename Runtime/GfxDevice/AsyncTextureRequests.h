// Asynchronous texture load requests: the two process-wide pools of request records (created by a
// start-up registration, destroyed at shutdown), the acquisition of a load request, the sizes of the
// read and of the buffer it is read into, and the entry point that fills a request from a texture
// and queues its read with the upload manager. Records travel: free on the pool's stack -> filled ->
// queued -> read -> processed by the texture code -> pushed back. Acquire and push back are
// lock-free, so the upload manager's threads return records while the main thread takes them.
#pragma once
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/LockFreeStack.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct AsyncRequestPool
{
    LockFreeStack* freeRecords = nullptr;
    MemLabelId label;
};

struct AsyncTextureImageDesc
{
    const void* data = nullptr;
    UInt32 imageSize = 0;
    UInt32 imageCount = 0;
    UInt32 format = 0;
};

struct AsyncTextureLoadRequest
{
    LockFreeStackNode link;
    TextureID textureID;
    UInt32 imageSize;  // bytes of one image of the main image data
    UInt32 imageCount;
    SInt32 width;      // top level (a cube's full size before the mip skip)
    SInt32 height;
    UInt32 format;
    UInt32 layout;     // bits 0-7 mip count, bits 14-17 texture dimension
    UInt8 flags;       // bit 2: two further image blocks follow the main one
    AsyncTextureImageDesc thirdImage;
    AsyncTextureImageDesc secondImage;
    UInt64 fileOffset;
    UInt32 bufferSize; // written by the texture code after the read
    UInt32 mipSkip;
    core::string path;
    core::string name;
    UInt8 decodeKind; // 0: no decoding step chosen yet
    void* notifyTexture;
};

inline constexpr UInt8 kAsyncTextureHasExtraImages = 0x4;

// A handle of a command queued with the upload manager: {its command record, version >= 1}.
struct AsyncUploadCommandHandle
{
    void* command = nullptr;
    UInt32 version = 0;
};

struct AsyncTextureReleaseRequest
{
    LockFreeStackNode link;
    AsyncUploadCommandHandle command;
    TextureID textures[2];
};

// The texture subsystem's side of the path; installed at start-up.
struct AsyncTextureServices
{
    UInt32 (*uncompressedPixelSize)(UInt32 format); // 0 for block-compressed formats
    UInt32 (*mipLevelSize)(int width, int height, UInt32 format);
    UInt32 (*mipChainSize)(int width, int height, UInt32 format);
    // Fills the request from the texture (ID, name, image description, layout, path, file offset...).
    void (*fillRequest)(void* texture, AsyncTextureLoadRequest& request, UInt32 mipSkip, bool notifyTexture);
    void (*readCompleted)(void* request);
    void (*processing)(void* request);
    AsyncUploadCommandHandle (*queueRead)(const char* path, UInt32 fileOffset, UInt32 readSize, UInt32 extraSize,
                                          void (*readCompleted)(void*), void (*processing)(void*), void* userData);
};
void SetAsyncTextureServices(const AsyncTextureServices* services);

inline constexpr int kAsyncTextureRequestPoolSize = 32;
extern AsyncRequestPool* s_AsyncTextureLoadRequestPool;
extern AsyncRequestPool* s_AsyncTextureReleaseRequestPool;

void CreateAsyncTextureRequestPools();
// Frees the records on the pools' stacks; a record still in flight is its holder's.
void DestroyAsyncTextureRequestPools();

// Pops a free record (it keeps the values of its last use) or allocates a new one in the initial
// state; never null. The pool grows under load and never shrinks before shutdown.
AsyncTextureLoadRequest* AcquireAsyncTextureLoadRequest(AsyncRequestPool& pool);
void ReturnAsyncTextureLoadRequest(AsyncRequestPool& pool, AsyncTextureLoadRequest* request);

// readBytes: the main block; bufferBytes: every block with one pixel of slack after each, room for
// the faces of a reduced cube, rounded up to 4; secondBlockEnd is written only for requests with
// extra images. False (nothing written) when the sizes do not fit 32 bits.
bool ComputeAsyncTextureLoadSizes(const AsyncTextureLoadRequest& request, UInt32& readBytes, UInt32& bufferBytes,
                                  UInt32& secondBlockEnd);

// Leaves out the top levels ComputeMipSkip allows, adding each one's bytes to droppedBytes and
// halving the size; answers whether the remaining top level fits the maximum texture size.
bool SkipMipLevels(int requestedSkip, UInt32 format, int mipCount, UInt64& droppedBytes, int& width, int& height,
                   int& skipped, bool keepOneMoreLevel);

// Acquires and fills a request and queues its read. An empty handle (with the request back on its
// pool and an error logged) when the sizes overflow or the file offset lies beyond what the
// manager can address (4 GiB).
AsyncUploadCommandHandle RequestAsyncTextureLoad(void* texture, UInt32 mipSkip, bool notifyTexture);
