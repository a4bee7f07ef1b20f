// Block cursors over memory and files: the fast/slow path boundary, out-of-range reads, large reads
// that bypass the block cache, block-end writes, and files that shrink under the reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/serialization/Internal/FileCacherRead.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/ResourceImage.h"

namespace
{
// Counts the calls that leave the inline fast path.
class CountingReader : public MemoryBufferReader
{
public:
    using MemoryBufferReader::MemoryBufferReader;
    void LockBlock(int blockIndex, UInt8** begin, UInt8** end) override
    {
        ++locks;
        MemoryBufferReader::LockBlock(blockIndex, begin, end);
    }
    void ReadDirect(void* dst, size_t position, size_t size) override
    {
        ++directReads;
        directBytes += size;
        MemoryBufferReader::ReadDirect(dst, position, size);
    }
    int locks = 0;
    int directReads = 0;
    size_t directBytes = 0;
};

std::vector<UInt8> MakeBytes(size_t count)
{
    std::vector<UInt8> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<UInt8>(i * 7 + 1);
    return bytes;
}
} // namespace

TEST(CachedReader, BlockBoundaryTable)
{
    const std::vector<UInt8> bytes = MakeBytes(64);
    struct Case
    {
        size_t start;
        size_t skip;
        size_t readLength;
        int extraLocks;
    };
    // Block size 16. A read that ends exactly at the block end stays on the fast path; one byte
    // more crosses into the next block through the slow path (one more lock).
    const Case cases[] = {
        {0, 12, 4, 0}, {0, 12, 5, 1}, {0, 0, 16, 0}, {0, 15, 2, 1},
        {20, 8, 4, 0}, {20, 8, 8, 1}, {0, 31, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "start " << c.start << " skip " << c.skip << " len " << c.readLength);
        CountingReader reader(bytes.data(), bytes.size(), 16);
        CachedReader cursor;
        cursor.InitRead(reader, c.start, bytes.size() - c.start);
        cursor.Skip(c.skip);
        const int locksBefore = reader.locks;
        UInt8 out[16] = {};
        cursor.Read(out, c.readLength);
        EXPECT_EQ(reader.locks - locksBefore, c.extraLocks);
        EXPECT_EQ(0, std::memcmp(out, bytes.data() + c.start + c.skip, c.readLength));
        EXPECT_EQ(cursor.End(), c.start + c.skip + c.readLength);
    }
}

TEST(CachedReader, TypedReadsAcrossBlocksMatchTheBytes)
{
    const std::vector<UInt8> bytes = MakeBytes(40);
    MemoryBufferReader reader(bytes.data(), bytes.size(), 8);
    CachedReader cursor;
    cursor.InitRead(reader, 2, 38);
    for (size_t position = 2; position + 8 <= 40; position += 3)
    {
        UInt64 value = 0;
        cursor.ReadAt(value, position);
        UInt64 expected;
        std::memcpy(&expected, bytes.data() + position, 8);
        EXPECT_EQ(value, expected) << position;
    }
}

TEST(CachedReader, ReadPastMaximumLogsOnceAndYieldsZeros)
{
    const std::vector<UInt8> bytes = MakeBytes(64);
    MemoryBufferReader reader(bytes.data(), bytes.size(), 16, "objects.bin");
    ScopedLogCapture log;
    CachedReader cursor;
    cursor.InitRead(reader, 8, 8);
    UInt32 first = 0;
    cursor.Read(first);
    EXPECT_NE(first, 0u);
    cursor.Skip(1);
    UInt32 past = 0xFFFFFFFF;
    cursor.Read(past); // bytes 13..16: one byte past the maximum
    EXPECT_EQ(past, 0u);
    EXPECT_TRUE(cursor.IsOutOfBounds());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains(
        "The file 'objects.bin' is corrupted! Remove it and launch kovra again!\n[Position out of bounds!]"));
    // Everything after reads zeros, also from positions that are in range, and logs nothing more.
    UInt32 again = 0xFFFFFFFF;
    cursor.ReadAt(again, 8);
    UInt8 block[20];
    std::memset(block, 0xAB, sizeof(block));
    cursor.Read(block, sizeof(block));
    EXPECT_EQ(again, 0u);
    for (UInt8 b : block)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(log.Count(), 1u);
}

TEST(CachedReader, ReadAtHugePositionIsOutOfRange)
{
    // Positions computed from stored strides can be anywhere, also near the top of size_t.
    const std::vector<UInt8> bytes = MakeBytes(32);
    MemoryBufferReader reader(bytes.data(), bytes.size(), 16);
    ScopedLogCapture log;
    for (size_t position : {SIZE_MAX - 1, SIZE_MAX - 16, size_t(33)})
    {
        CachedReader cursor;
        cursor.InitRead(reader, 0, bytes.size());
        UInt32 value = 0xFFFFFFFF;
        cursor.ReadAt(value, position);
        EXPECT_EQ(value, 0u);
        EXPECT_TRUE(cursor.IsOutOfBounds());
    }
    EXPECT_TRUE(log.Contains("is corrupted!"));
}

TEST(CachedReader, ReadPastFileAndRangeReportsEachReason)
{
    const std::vector<UInt8> bytes = MakeBytes(32);
    MemoryBufferReader reader(bytes.data(), bytes.size(), 16);
    ScopedLogCapture log;
    CachedReader cursor;
    cursor.InitRead(reader, 24, 8);
    UInt8 out[16];
    cursor.Read(out, sizeof(out)); // past the maximum and past the reader's length
    EXPECT_EQ(log.Count(), 2u);
}

TEST(CachedReader, LargeReadCopiesRestThenWholeBlocksDirectThenRemainder)
{
    const std::vector<UInt8> bytes = MakeBytes(16 * 8);
    CountingReader reader(bytes.data(), bytes.size(), 16);
    CachedReader cursor;
    cursor.InitRead(reader, 8, bytes.size() - 8);
    std::vector<UInt8> out(56); // 3.5 blocks from the middle of block 0
    cursor.Read(out.data(), out.size());
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data() + 8, out.size()));
    EXPECT_EQ(reader.directReads, 1);
    EXPECT_EQ(reader.directBytes, 48u); // blocks 1..3 after the 8 bytes left in block 0
    EXPECT_EQ(cursor.End(), 64u);
}

TEST(MemoryCacherReadBlocks, LastBlockEndsAtTotalLength)
{
    const std::vector<UInt8> bytes = MakeBytes(40);
    MemoryBufferReader reader(bytes.data(), bytes.size(), 16);
    UInt8* begin = nullptr;
    UInt8* end = nullptr;
    reader.LockBlock(2, &begin, &end);
    EXPECT_EQ(end - begin, 8);
    reader.LockBlock(3, &begin, &end);
    EXPECT_EQ(end - begin, 0); // past the data: empty, no pointer into foreign memory
}

TEST(ReadFileCache, RefusesBytesBeyondTheReader)
{
    const std::vector<UInt8> bytes = MakeBytes(40);
    MemoryBufferReader reader(bytes.data(), bytes.size(), 16);
    UInt8 out[12];
    EXPECT_TRUE(ReadFileCache(reader, out, 14, 12));
    EXPECT_EQ(0, std::memcmp(out, bytes.data() + 14, 12));
    std::memset(out, 0xCC, sizeof(out));
    EXPECT_FALSE(ReadFileCache(reader, out, 30, 12));
    for (UInt8 b : out)
        EXPECT_EQ(b, 0);
}

TEST(CachedWriter, WriteEndingAtBlockEndMovesIntoNextBlock)
{
    BlockMemoryCacheWriter store(kMemTempAlloc);
    CachedWriter writer;
    writer.InitWrite(store);
    std::vector<UInt8> bytes = MakeBytes(300);
    writer.Write(bytes.data(), 252);
    const UInt32 last = 0x01020304;
    writer.Write(last); // ends exactly at byte 256
    EXPECT_EQ(writer.GetPosition(), 256u);
    writer.Align();
    writer.Write(UInt8(9));
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 260u);
    EXPECT_TRUE(writer.CompleteWriting());
    dynamic_array<UInt8> out;
    store.CopyTo(out);
    ASSERT_EQ(out.size(), 260u);
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data(), 252));
    UInt32 read;
    std::memcpy(&read, out.data() + 252, 4);
    EXPECT_EQ(read, last);
    EXPECT_EQ(out[256], 9);
    EXPECT_EQ(out[257] | out[258] | out[259], 0);
}

namespace
{
std::string WriteTempFile(const std::vector<UInt8>& bytes)
{
    char name[] = "/tmp/kovra_cacher_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return name;
}
} // namespace

TEST(FileCacherRead, ReadsWholeFileWithAndWithoutReadAhead)
{
    const std::vector<UInt8> bytes = MakeBytes(1000);
    const std::string path = WriteTempFile(bytes);
    for (bool readAhead : {false, true})
    {
        FileCacherRead reader(kMemTempAlloc, core::string(path.c_str()), 64, readAhead);
        ASSERT_EQ(reader.GetFileLength(), bytes.size());
        CachedReader cursor;
        cursor.InitRead(reader, 0, bytes.size());
        std::vector<UInt8> out(bytes.size());
        for (size_t i = 0; i < out.size(); i += 5)
            cursor.Read(out.data() + i, 5);
        EXPECT_EQ(out, bytes);
        EXPECT_EQ(cursor.End(), bytes.size());
    }
    unlink(path.c_str());
}

TEST(FileCacherRead, FileThatShrinksReadsZerosNotStaleBlocks)
{
    const std::vector<UInt8> bytes = MakeBytes(256);
    const std::string path = WriteTempFile(bytes);
    FileCacherRead reader(kMemTempAlloc, core::string(path.c_str()), 64, false);
    UInt8* begin;
    UInt8* end;
    reader.LockBlock(0, &begin, &end); // fills a buffer with real bytes first
    reader.UnlockBlock(0);
    reader.LockBlock(1, &begin, &end);
    reader.UnlockBlock(1);
    ASSERT_EQ(truncate(path.c_str(), 100), 0);
    ScopedLogCapture log;
    reader.LockBlock(2, &begin, &end);
    ASSERT_EQ(end - begin, 64);
    for (UInt8* p = begin; p < end; ++p)
        EXPECT_EQ(*p, 0);
    reader.UnlockBlock(2);
    EXPECT_TRUE(log.Contains("Could not read block 2"));
    unlink(path.c_str());
}

TEST(ResourceImage, WholeFileOrNothing)
{
    const std::vector<UInt8> bytes = MakeBytes(300);
    const std::string path = WriteTempFile(bytes);
    {
        ResourceImage image(path.c_str());
        ASSERT_TRUE(image.IsComplete());
        ASSERT_EQ(image.GetSize(), bytes.size());
        EXPECT_EQ(0, std::memcmp(image.GetData(), bytes.data(), bytes.size()));
    }
    unlink(path.c_str());
    {
        const std::string emptyPath = WriteTempFile({});
        ScopedLogCapture emptyLog;
        ResourceImage empty(emptyPath.c_str());
        EXPECT_TRUE(empty.IsComplete());
        EXPECT_EQ(empty.GetSize(), 0u);
        EXPECT_FALSE(emptyLog.Contains("Resource image couldn't be loaded completely"));
        unlink(emptyPath.c_str());
    }
    ScopedLogCapture log;
    ResourceImage missing(path.c_str());
    EXPECT_FALSE(missing.IsComplete());
    EXPECT_EQ(missing.GetSize(), 0u); // never a partly filled image
    EXPECT_TRUE(log.Contains("Resource image couldn't be loaded completely"));
}
