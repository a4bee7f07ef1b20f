// The archive writer's own rules: node conflicts, call order, stored fallback for chunks that do not
// shrink, streamed stored blocks and the payload CRC.
#include <gtest/gtest.h>

#include <filesystem>

#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"
#include "Runtime/VirtualFileSystem/Tests/ArchiveTestUtilities.h"

TEST(ArchiveWriter, NodeConflictsAndCallOrderAreReported)
{
    const std::string folder = MakeArchiveTestDirectory("writer-nodes");
    const std::string path = folder + "/a.kovra";
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), false, false));
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(writer.AddData("x", 1));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Records()[0].message,
                  "BeginBlock must be called before adding any data to the archive '" + path + "'!");
    }
    ASSERT_TRUE(writer.AddNode("first", 0, 10, 20));
    ASSERT_TRUE(writer.AddNode("empty", 0, 30, 0)); // touching the end is no overlap
    struct Case
    {
        const char* path;
        SInt64 offset, size;
        const char* message; // null: accepted
    };
    const Case cases[] = {
        {"first", 100, 5, "Node 'first' already exists in the archive"},
        {"inside", 15, 2, "Node 'inside' overlaps with existing node 'first' in the archive"},
        {"head", 0, 11, "Node 'head' overlaps with existing node 'first' in the archive"},
        {"zero-inside", 12, 0, "Node 'zero-inside' overlaps with existing node 'first' in the archive"},
        {"zero-at-start", 10, 0, nullptr},
        {"before", 0, 10, nullptr},
        {"covering-empty", 29, 3, "Node 'covering-empty' overlaps with existing node 'first' in the archive"},
        {"after", 30, 5, nullptr},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        EXPECT_EQ(writer.AddNode(c.path, 0, c.offset, c.size), c.message == nullptr) << c.path;
        if (c.message != nullptr)
        {
            ASSERT_EQ(capture.Count(), 1u) << c.path;
            EXPECT_EQ(capture.Records()[0].message, c.message);
        }
    }
    std::filesystem::remove_all(folder);

    ScopedLogCapture capture;
    ArchiveStorageWriter failing;
    const std::string bad = folder + "/no/such/folder/b.kovra";
    EXPECT_FALSE(failing.Open(bad.c_str(), false, false));
    EXPECT_TRUE(
        capture.Contains(("Unable to open archive file for writing: '" + bad + "', error: 14").c_str()));
}

TEST(ArchiveWriter, ChunksThatDoNotShrinkAreStoredAndCrcCoversThePayload)
{
    const std::string folder = MakeArchiveTestDirectory("writer-chunks");
    const std::string path = folder + "/a.kovra";
    const ArchiveBytes text = MakeArchiveTestContent(1000, 1, true);
    const ArchiveBytes noise = MakeArchiveTestContent(1000, 2, false);
    for (bool blockInfoFirst : {false, true})
    {
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Open(path.c_str(), blockInfoFirst, true));
        ASSERT_TRUE(writer.BeginBlock(false, 2, 1, 1000));
        ASSERT_TRUE(writer.AddData(text.data(), 600));           // buffered ...
        ASSERT_TRUE(writer.AddData(text.data() + 600, 400));     // ... then one full chunk
        ASSERT_TRUE(writer.AddData(noise.data(), noise.size())); // lent whole chunk
        ASSERT_TRUE(writer.AddNode("text", 0, 0, 1000));
        ASSERT_TRUE(writer.AddNode("noise", 0, 1000, 1000));
        UInt32 crc = 0;
        ASSERT_TRUE(writer.Finalize(&crc));
        UInt32 expected = CRC32Update(CRC32Begin(), text.data(), text.size());
        expected = CRC32End(CRC32Update(expected, noise.data(), noise.size()));
        EXPECT_EQ(crc, expected);
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

        MemoryArchive archive(ReadWholeFile(path));
        ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
        const dynamic_array<ArchiveStorageBlock>& blocks = archive.reader->GetBlockInfo().blocks;
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[0].flags, 2u);
        EXPECT_LT(blocks[0].compressedSize, 1000u);
        EXPECT_EQ(blocks[1].flags, 0u);
        EXPECT_EQ(blocks[1].compressedSize, 1000u);
        EXPECT_EQ(archive.reader->GetHeader().totalSize, archive.bytes.size());
        archive.reader->ReleaseFile();
    }

    // Without a CRC request and with the block information at the end, the CRC is 0.
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), false, false));
    ASSERT_TRUE(writer.BeginBlock(false, 0, 0, 64));
    ASSERT_TRUE(writer.AddData(text.data(), 100));
    UInt32 crc = 7;
    ASSERT_TRUE(writer.Finalize(&crc));
    EXPECT_EQ(crc, 0u);
    std::filesystem::remove_all(folder);
}

TEST(ArchiveWriter, StreamedStoredBlockIsOneBlockAndStreamedLz4IsRefused)
{
    const std::string folder = MakeArchiveTestDirectory("writer-stream");
    const std::string path = folder + "/s.kovra";
    const ArchiveBytes data = MakeArchiveTestContent(100000, 3, true);
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(path.c_str(), false, false));
    EXPECT_FALSE(writer.BeginBlock(true, 2, 1, 0)); // LZ4 has no streaming compression
    ASSERT_TRUE(writer.BeginBlock(true, 0, 1, 0xFFFFFFFF));
    for (size_t at = 0; at < data.size(); at += 7777)
        ASSERT_TRUE(writer.AddData(data.data() + at, std::min<size_t>(7777, data.size() - at)));
    ASSERT_TRUE(writer.AddNode("all", 0, 0, SInt64(data.size())));
    ASSERT_TRUE(writer.Finalize(nullptr));

    MemoryArchive archive(ReadWholeFile(path));
    ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
    ASSERT_EQ(archive.reader->GetBlockInfo().blocks.size(), 1u);
    EXPECT_EQ(archive.reader->GetBlockInfo().blocks[0].flags, UInt32(kBlockStreamed));
    ArchiveBytes out(data.size());
    UInt64 read = 0;
    ASSERT_TRUE(archive.reader->Read(0, out.size(), out.data(), &read));
    EXPECT_EQ(out, data);
    archive.reader->ReleaseFile();
    std::filesystem::remove_all(folder);
}
