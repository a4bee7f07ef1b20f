// Memory file kinds: block boundaries, borrowed buffers, seek limits, the ring buffer's release,
// reuse and blocking hand-over between a producer and a consumer thread.
#include <gtest/gtest.h>

#include <string.h>
#include <vector>

#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

TEST(MemoryFile, MultiBlockGapsReadAsZerosAndSpanBlocks)
{
    MultiBlocksMemoryFileData* data = KOVRA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
    std::vector<UInt8> head(100, 0xAA), tail(300, 0xBB);
    EXPECT_EQ(data->Write(0, head.size(), head.data()), head.size());
    const UInt64 tailAt = 2 * 8192 + 8000; // crosses into the fourth block; the second is never written
    EXPECT_EQ(data->Write(tailAt, tail.size(), tail.data()), tail.size());
    EXPECT_EQ(data->GetSize(), tailAt + tail.size());

    std::vector<UInt8> all(size_t(data->GetSize()), 0x11);
    EXPECT_EQ(data->Read(0, all.size() + 50, all.data()), all.size());
    for (size_t i = 0; i < all.size(); ++i)
    {
        const UInt8 expected = i < 100 ? 0xAA : (i >= tailAt ? 0xBB : 0);
        ASSERT_EQ(all[i], expected) << i;
    }
    // Lock gives one contiguous copy of a multi-block file.
    void* view = data->Lock();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(memcmp(view, all.data(), all.size()), 0);
    data->Unlock(view);

    MemoryFileData* copy = data->Clone();
    data->Write(0, 1, tail.data());
    std::vector<UInt8> copied(all.size());
    EXPECT_EQ(copy->Read(0, copied.size(), copied.data()), copied.size());
    EXPECT_EQ(copied, all);
    copy->Release();

    // Positions that would wrap the size are refused instead of sizing the block table.
    EXPECT_EQ(data->Write(~UInt64(0) - 3, 8, head.data()), 0u);
    data->Release();
}

TEST(MemoryFile, BorrowedSingleBlockNeverGrows)
{
    UInt8 buffer[12] = {};
    SingleBlockMemoryFileData* data =
        KOVRA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, buffer, 12, false);
    MemoryFile file(kMemFile, data, kFileOpenReadWrite);
    data->Release();
    const char text[] = "0123456789";
    UInt64 count = 0;
    EXPECT_TRUE(file.WriteAt(5, 10, text, &count));
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(memcmp(buffer + 5, "0123456", 7), 0);
    EXPECT_TRUE(file.WriteAt(12, 3, text, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file.GetSize(), 12u);
}

TEST(MemoryFile, SeekAndModeRules)
{
    MemoryFile file(kMemFile, nullptr, kFileOpenReadWrite);
    UInt64 count = 0;
    ASSERT_TRUE(file.Write(10, "abcdefghij", &count));
    struct SeekCase
    {
        SInt64 offset;
        FileOrigin origin;
        bool ok;
        UInt64 position;
    };
    const SeekCase cases[] = {
        {10, kFileOriginBegin, true, 10},  {11, kFileOriginBegin, false, 10},
        {-4, kFileOriginCurrent, true, 6}, {0, kFileOriginEnd, true, 10},
        {10, kFileOriginEnd, true, 0},     {11, kFileOriginEnd, false, 0},
        {-1, kFileOriginBegin, false, 0},  {0, FileOrigin(0), false, 0},
    };
    for (const SeekCase& c : cases)
    {
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.ok) << c.offset << " " << c.origin;
        EXPECT_EQ(file.GetPosition(), c.position) << c.offset << " " << c.origin;
    }
    char out[4];
    EXPECT_TRUE(file.ReadAt(10, 4, out, &count)); // at the end: nothing, but not an error
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(file.ReadAt(11, 4, out, &count));

    MemoryFile writeOnly(kMemFile, file.GetData(), kFileOpenWrite);
    EXPECT_FALSE(writeOnly.ReadAt(0, 4, out, &count));
    MemoryFile readOnly(kMemFile, file.GetData(), kFileOpenRead);
    EXPECT_FALSE(readOnly.WriteAt(0, 1, "x", &count));
    EXPECT_FALSE(readOnly.SetLength(0));
}

TEST(MemoryFile, EntryOverBufferReadsThroughAccessor)
{
    char text[] = "hello memory";
    ScopedMemoryFileEntry entry(kMemFile, kFileOpenRead, text, sizeof(text) - 1, false);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry.GetEntry(), kFileOpenRead));
    char out[32] = {};
    UInt64 count = 0;
    ASSERT_TRUE(accessor.ReadAtPosition(6, 32, out, &count));
    EXPECT_EQ(count, 6u);
    EXPECT_STREQ(out, "memory");
    accessor.Close();
    FileAccessor writer;
    EXPECT_FALSE(writer.Open(entry.GetEntry(), kFileOpenWrite));
    // Opening again after a close works: each open gets its own file over the shared bytes.
    ASSERT_TRUE(accessor.Open(entry.GetEntry(), kFileOpenRead));
    EXPECT_EQ(accessor.Size(), sizeof(text) - 1);
}

TEST(MemoryFile, RingBufferExposesWholeBlocksReleasesAndReuses)
{
    RingBufferMemoryFileData* ring = KOVRA_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile);
    std::vector<UInt8> bytes(40000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = UInt8(i * 7);
    EXPECT_EQ(ring->Write(0, bytes.size(), bytes.data()), bytes.size());
    EXPECT_EQ(ring->GetSize(), 32768u);
    std::vector<UInt8> out(bytes.size());
    EXPECT_EQ(ring->Read(0, out.size(), out.data()), 32768u); // not blocking: what is readable
    ring->Finish();
    EXPECT_EQ(ring->GetSize(), 40000u);
    EXPECT_EQ(ring->Read(0, out.size(), out.data()), 40000u);
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(ring->Write(0, 4, bytes.data()), 0u); // nothing is taken after the end
    ring->Release();

    // Release and reuse: a bounded, non-blocking buffer of one block can take a second block only
    // after the first was released.
    ring = KOVRA_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile);
    ring->SetUnbounded(false);
    EXPECT_EQ(ring->Write(0, 32768 * 4, std::vector<UInt8>(32768 * 5).data()), 32768u * 4);
    EXPECT_EQ(ring->Write(0, 10, bytes.data()), 0u); // limit of 4 blocks reached
    ring->ReleaseUpTo(32768);
    UInt8 one = 0;
    EXPECT_EQ(ring->Read(0, 1, &one), 0u);
    EXPECT_EQ(ring->Write(0, 10, bytes.data()), 10u); // the freed block was reused
    EXPECT_EQ(ring->GetReleasedPosition(), 32768u);
    ring->Release();
}

namespace
{
struct RingProducer
{
    RingBufferMemoryFileData* ring;
    const std::vector<UInt8>* bytes;
};
void* RingProducerMain(void* user)
{
    RingProducer* p = static_cast<RingProducer*>(user);
    size_t at = 0;
    size_t step = 1000;
    while (at < p->bytes->size())
    {
        size_t n = p->bytes->size() - at < step ? p->bytes->size() - at : step;
        at += size_t(p->ring->Write(0, n, p->bytes->data() + at));
        step = step * 3 % 70001 + 1;
    }
    p->ring->Finish();
    return nullptr;
}
} // namespace

TEST(MemoryFile, RingBufferBlockingHandOverBetweenThreads)
{
    RingBufferMemoryFileData* ring = KOVRA_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile);
    ring->SetUnbounded(false);
    ring->SetBlocking(true);
    std::vector<UInt8> bytes(32768 * 20 + 123);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = UInt8((i * 131) >> 3);
    RingProducer producer = {ring, &bytes};
    Thread thread;
    ASSERT_TRUE(thread.Run(RingProducerMain, &producer));
    std::vector<UInt8> out(bytes.size());
    UInt64 at = 0;
    size_t step = 777;
    while (at < bytes.size())
    {
        const UInt64 got = ring->Read(at, step, out.data() + at);
        if (got == 0)
            break;
        at += got;
        ring->ReleaseUpTo(at);
        step = step * 5 % 50000 + 1;
    }
    thread.Join(false);
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(out, bytes);
    ring->Release();
}
