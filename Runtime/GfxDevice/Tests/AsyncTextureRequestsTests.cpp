// Asynchronous texture load requests: the pools (growth past 32, reuse, shutdown frees every free
// record), the read and buffer sizes for each image arrangement, and the request that is queued
// with the upload manager through stand-ins of the texture services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/AsyncTextureRequests.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Format 4 is 4 bytes per pixel; format 10 is block-compressed (4x4 blocks of 8 bytes).
UInt32 AtPixelSize(UInt32 format)
{
    return format == 4 ? 4 : 0;
}
UInt32 AtLevelSize(int width, int height, UInt32 format)
{
    if (format == 10)
        return UInt32((width + 3) / 4) * UInt32((height + 3) / 4) * 8;
    return UInt32(width) * UInt32(height) * AtPixelSize(format);
}
UInt32 AtChainSize(int width, int height, UInt32 format)
{
    UInt32 total = 0;
    for (;;)
    {
        total += AtLevelSize(width, height, format);
        if (width == 1 && height == 1)
            return total;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

struct AtQueued
{
    std::string path;
    UInt32 offset;
    UInt32 readSize;
    UInt32 extraSize;
    void* userData;
};
std::vector<AtQueued> s_AtQueued;
UInt64 s_AtFileOffset = 4096;
int s_AtCommand;

void AtFill(void* texture, AsyncTextureLoadRequest& request, UInt32, bool)
{
    request.textureID = 77;
    request.name = "Bricks";
    request.path = "textures.res";
    request.fileOffset = s_AtFileOffset;
    request.imageSize = 1024;
    request.imageCount = 2;
    request.format = 4;
    request.width = 16;
    request.height = 16;
    request.layout = 5 | (kTexDim2D << 14);
    request.flags = 0;
    (void)texture;
}
void AtNoCallback(void*) {}
AsyncUploadCommandHandle AtQueueRead(const char* path, UInt32 offset, UInt32 readSize, UInt32 extraSize,
                                     void (*)(void*), void (*)(void*), void* userData)
{
    s_AtQueued.push_back({path, offset, readSize, extraSize, userData});
    return {&s_AtCommand, 3};
}
const AsyncTextureServices kAtServices = {AtPixelSize, AtLevelSize, AtChainSize, AtFill,
                                          AtNoCallback, AtNoCallback, AtQueueRead};

class AsyncTextureRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        SetAsyncTextureServices(&kAtServices);
        CreateAsyncTextureRequestPools();
        s_AtQueued.clear();
        s_AtFileOffset = 4096;
    }
    void TearDown() override
    {
        DestroyAsyncTextureRequestPools();
        SetAsyncTextureServices(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    // Pops every free record and pushes them back in their order; answers how many there were.
    static size_t AtFreeCount(AsyncRequestPool& pool)
    {
        std::vector<void*> records;
        while (void* record = pool.freeRecords->Pop())
            records.push_back(record);
        for (size_t i = records.size(); i-- > 0;)
            pool.freeRecords->Push(records[i]);
        return records.size();
    }

private:
    GraphicsCaps m_SavedCaps;
};

AsyncTextureLoadRequest AtRequest(UInt32 imageSize, UInt32 imageCount, UInt32 format, TextureDimension dimension,
                                  UInt32 mipCount, UInt32 mipSkip, int size, UInt8 flags)
{
    AsyncTextureLoadRequest request;
    std::memset(static_cast<void*>(&request), 0, offsetof(AsyncTextureLoadRequest, path));
    request.imageSize = imageSize;
    request.imageCount = imageCount;
    request.format = format;
    request.layout = mipCount | (UInt32(dimension) << 14);
    request.mipSkip = mipSkip;
    request.width = request.height = size;
    request.flags = flags;
    request.secondImage = {nullptr, 100, 1, 4};
    request.thirdImage = {nullptr, 50, 2, 10};
    return request;
}
} // namespace

TEST_F(AsyncTextureRequestsTest, PoolGrowsUnderLoadAndKeepsEveryReturnedRecord)
{
    ASSERT_NE(s_AsyncTextureLoadRequestPool, nullptr);
    ASSERT_NE(s_AsyncTextureReleaseRequestPool, nullptr);
    EXPECT_EQ(AtFreeCount(*s_AsyncTextureReleaseRequestPool), 32u);
    std::vector<AsyncTextureLoadRequest*> taken;
    for (int i = 0; i < 33; ++i)
    {
        taken.push_back(AcquireAsyncTextureLoadRequest(*s_AsyncTextureLoadRequestPool));
        ASSERT_NE(taken.back(), nullptr);
        taken.back()->textureID = 100 + i;
        taken.back()->name = "used";
    }
    EXPECT_EQ(AtFreeCount(*s_AsyncTextureLoadRequestPool), 0u);
    for (AsyncTextureLoadRequest* request : taken)
        ReturnAsyncTextureLoadRequest(*s_AsyncTextureLoadRequestPool, request);
    EXPECT_EQ(AtFreeCount(*s_AsyncTextureLoadRequestPool), 33u);
    // The last returned comes back first, with the values of its last use.
    AsyncTextureLoadRequest* reused = AcquireAsyncTextureLoadRequest(*s_AsyncTextureLoadRequestPool);
    EXPECT_EQ(reused->textureID, 132u);
    EXPECT_EQ(std::string(reused->name.c_str()), "used");
    ReturnAsyncTextureLoadRequest(*s_AsyncTextureLoadRequestPool, reused);
    // TearDown destroys the pools: all 33 records (and their strings) are freed, which the
    // sanitizer build checks.
}

TEST_F(AsyncTextureRequestsTest, NewRecordsStartInTheInitialState)
{
    std::vector<AsyncTextureLoadRequest*> taken;
    for (int i = 0; i < 33; ++i)
        taken.push_back(AcquireAsyncTextureLoadRequest(*s_AsyncTextureLoadRequestPool));
    for (AsyncTextureLoadRequest* request : {taken.front(), taken.back()})
    {
        EXPECT_EQ(request->textureID, 0u);
        EXPECT_EQ(request->fileOffset, 0u);
        EXPECT_EQ(request->bufferSize, 0u);
        EXPECT_EQ(request->mipSkip, 0u);
        EXPECT_EQ(request->decodeKind, 0);
        EXPECT_TRUE(request->path.empty());
        EXPECT_TRUE(request->name.empty());
    }
    for (AsyncTextureLoadRequest* request : taken)
        ReturnAsyncTextureLoadRequest(*s_AsyncTextureLoadRequestPool, request);
}

TEST_F(AsyncTextureRequestsTest, ReadAndBufferSizes)
{
    struct SizeCase
    {
        const char* name;
        AsyncTextureLoadRequest request;
        bool ok;
        UInt32 read;
        UInt32 buffer;
        UInt32 secondEnd;
    };
    const UInt32 cubeFaces = 6 * AtChainSize(256, 256, 4);
    const SizeCase cases[] = {
        {"block-compressed 2D", AtRequest(1001, 1, 10, kTexDim2D, 1, 0, 64, 0), true, 1001, 1004, 0},
        {"two 4-byte images", AtRequest(1024, 2, 4, kTexDim2D, 1, 0, 16, 0), true, 2048, 2052, 0},
        {"cube without a skip", AtRequest(100, 6, 10, kTexDimCube, 10, 0, 512, 0), true, 600, 600, 0},
        {"cube skipping one level", AtRequest(100, 6, 4, kTexDimCube, 10, 1, 512, 0), true, 600,
         (600 + 4 + cubeFaces + 3) & ~3u, 0},
        {"extra images, even on a cube", AtRequest(10, 1, 4, kTexDimCube, 10, 1, 512, kAsyncTextureHasExtraImages),
         true, 10, (10 + 4 + 100 + 4 + 100 + 0 + 3) & ~3u, 10 + 4 + 100 + 4},
        {"past 32 bits", AtRequest(0x80000000u, 2, 10, kTexDim2D, 1, 0, 64, 0), false, 0, 0, 0},
    };
    for (const SizeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        UInt32 read = 0, buffer = 0, secondEnd = 0;
        EXPECT_EQ(ComputeAsyncTextureLoadSizes(c.request, read, buffer, secondEnd), c.ok);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(buffer, c.buffer);
        EXPECT_EQ(secondEnd, c.secondEnd);
    }
}

TEST_F(AsyncTextureRequestsTest, SkipMipLevelsHalvesAndCountsTheDroppedLevels)
{
    int width = 512, height = 256, skipped = 0;
    UInt64 dropped = 0;
    EXPECT_TRUE(SkipMipLevels(2, 4, 10, dropped, width, height, skipped, false));
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 64);
    EXPECT_EQ(dropped, UInt64(512 * 256 * 4 + 256 * 128 * 4));
}

TEST_F(AsyncTextureRequestsTest, RequestQueuesTheReadWithItsSizes)
{
    int texture = 0;
    const AsyncUploadCommandHandle handle = RequestAsyncTextureLoad(&texture, 0, false);
    EXPECT_EQ(handle.command, &s_AtCommand);
    EXPECT_EQ(handle.version, 3u);
    ASSERT_EQ(s_AtQueued.size(), 1u);
    EXPECT_EQ(s_AtQueued[0].path, "textures.res");
    EXPECT_EQ(s_AtQueued[0].offset, 4096u);
    EXPECT_EQ(s_AtQueued[0].readSize, 2048u);
    EXPECT_EQ(s_AtQueued[0].extraSize, 4u);
    AsyncTextureLoadRequest* request = static_cast<AsyncTextureLoadRequest*>(s_AtQueued[0].userData);
    EXPECT_EQ(request->textureID, 77u);
    EXPECT_EQ(request->notifyTexture, nullptr);
    ReturnAsyncTextureLoadRequest(*s_AsyncTextureLoadRequestPool, request);

    RequestAsyncTextureLoad(&texture, 0, true);
    ASSERT_EQ(s_AtQueued.size(), 2u);
    request = static_cast<AsyncTextureLoadRequest*>(s_AtQueued[1].userData);
    EXPECT_EQ(request->notifyTexture, &texture);
    ReturnAsyncTextureLoadRequest(*s_AsyncTextureLoadRequestPool, request);
}

TEST_F(AsyncTextureRequestsTest, OffsetsPastFourGigabytesAreRefused)
{
    s_AtFileOffset = 0x100000010ull;
    const size_t free = AtFreeCount(*s_AsyncTextureLoadRequestPool);
    ScopedLogCapture log;
    int texture = 0;
    const AsyncUploadCommandHandle handle = RequestAsyncTextureLoad(&texture, 0, false);
    EXPECT_EQ(handle.command, nullptr);
    EXPECT_TRUE(s_AtQueued.empty()) << "nothing is read from a wrapped offset";
    EXPECT_TRUE(log.Contains("Bricks cannot be read from textures.res"));
    EXPECT_EQ(AtFreeCount(*s_AsyncTextureLoadRequestPool), free) << "the request went back to its pool";
}
