// The stream converter: byte-for-byte copies when the source already has the wanted compression,
// recompression otherwise, threaded and unthreaded feeds in random piece sizes, and streams that end
// too early. The oracle is the source itself: every node of the output equals the node of the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageConverter.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/Tests/ArchiveTestUtilities.h"

namespace
{
struct ConvertListener : IArchiveStorageConverterListener
{
    std::string path;
    int compression = 2;
    bool acceptHeader = true;
    int headers = 0;
    int directories = 0;
    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        ++headers;
        return acceptHeader && converter.BeginOutput(path.c_str(), compression, 0x20000, 1, true);
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override
    {
        ++directories;
        return true;
    }
};

// Feeds the bytes in random pieces; answers End's result.
bool Convert(const ArchiveBytes& source, ConvertListener& listener, bool threaded, UInt32 seed,
             size_t feedUpTo)
{
    ArchiveStorageConverter converter(&listener, threaded);
    std::mt19937 random(seed);
    size_t at = 0;
    while (at < feedUpTo)
    {
        const size_t piece = std::min<size_t>(feedUpTo - at, 1 + random() % 50000);
        if (converter.FeedData(source.data() + at, piece) == ArchiveFeedResult::Failed)
            return false;
        at += piece;
    }
    UInt32 crc = 0;
    return converter.End(&crc);
}

void ExpectSameNodes(const ArchiveBytes& source, const ArchiveBytes& output)
{
    MemoryArchive in(source), out(output);
    ASSERT_EQ(in.Open(), ArchiveReadResult::Ok);
    ASSERT_EQ(out.Open(), ArchiveReadResult::Ok);
    if (!in.reader->IsDirectoryLoaded())
    {
        UInt8 head[4096];
        UInt64 read = 0;
        in.reader->Read(0, sizeof(head), head, &read);
    }
    const auto& a = in.reader->GetDirectory();
    const auto& b = out.reader->GetDirectory();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_STREQ(a[i].path.c_str(), b[i].path.c_str());
        ArchiveBytes x(size_t(a[i].size)), y(size_t(b[i].size));
        UInt64 read = 0;
        if (!x.empty())
        {
            ASSERT_TRUE(in.reader->Read(UInt64(a[i].offset), x.size(), x.data(), &read));
            ASSERT_TRUE(out.reader->Read(UInt64(b[i].offset), y.size(), y.data(), &read));
        }
        EXPECT_EQ(x, y) << a[i].path.c_str();
    }
    in.reader->ReleaseFile();
    out.reader->ReleaseFile();
}

ArchiveFileSet ConverterFiles()
{
    return {{"CAB-1", MakeArchiveTestContent(400000, 1, true)},
            {"CAB-1.resS", MakeArchiveTestContent(150000, 2, false)},
            {"x.assets", MakeArchiveTestContent(77, 3, true)}};
}
} // namespace

TEST(ArchiveConverter, MatchingBlocksAreCopiedByteForByteOthersRecompressed)
{
    const std::string folder = MakeArchiveTestDirectory("convert-copy");
    ArchiveBuildOptions options;
    options.compression = 3; // LZ4HC; every chunk compresses, so every block is LZ4HC
    const ArchiveBytes source = BuildArchiveBytes({{"CAB-1", MakeArchiveTestContent(400000, 1, true)},
                                                   {"CAB-1.resS", MakeArchiveTestContent(150000, 2, true)}},
                                                  options);
    ConvertListener listener;
    listener.path = folder + "/out.kovra";
    listener.compression = 2;
    ASSERT_TRUE(Convert(source, listener, false, 1, source.size()));
    EXPECT_EQ(ReadWholeFile(listener.path), source);
    EXPECT_EQ(listener.headers, 1);
    EXPECT_EQ(listener.directories, 1);

    listener.compression = 0;
    ASSERT_TRUE(Convert(source, listener, false, 2, source.size()));
    const ArchiveBytes stored = ReadWholeFile(listener.path);
    EXPECT_NE(stored, source);
    MemoryArchive check(stored);
    ASSERT_EQ(check.Open(), ArchiveReadResult::Ok);
    ASSERT_EQ(check.reader->GetBlockInfo().blocks.size(), 1u);
    EXPECT_EQ(check.reader->GetBlockInfo().blocks[0].flags, UInt32(kBlockStreamed));
    check.reader->ReleaseFile();
    ExpectSameNodes(source, stored);
    std::filesystem::remove_all(folder);
}

TEST(ArchiveConverter, EverySourceKindConvertsThreadedAndUnthreaded)
{
    const std::string folder = MakeArchiveTestDirectory("convert-all");
    ArchiveBuildOptions lz4;
    lz4.compression = 2;
    lz4.chunkSize = 50000;
    ArchiveBuildOptions lzma;
    lzma.compression = 1;
    lzma.blockInfoFirst = false;
    const struct
    {
        const char* name;
        ArchiveBytes bytes;
    } sources[] = {
        {"lz4 with stored chunks", BuildArchiveBytes(ConverterFiles(), lz4)},
        {"lzma blocks, info at end", BuildArchiveBytes(ConverterFiles(), lzma)},
        {"streamed lzma", BuildStreamedLzmaArchive(ConverterFiles())},
        {"legacy raw", BuildLegacyArchive(ConverterFiles(), false)},
        {"legacy web", BuildLegacyArchive(ConverterFiles(), true)},
    };
    UInt32 seed = 10;
    for (const auto& source : sources)
        for (bool threaded : {false, true})
            for (int compression : {0, 2})
            {
                SCOPED_TRACE(std::string(source.name) + (threaded ? " threaded" : " unthreaded") + " to " +
                             std::to_string(compression));
                ConvertListener listener;
                listener.path = folder + "/out-" + std::to_string(seed) + ".kovra";
                listener.compression = compression;
                ASSERT_TRUE(Convert(source.bytes, listener, threaded, seed++, source.bytes.size()));
                EXPECT_EQ(listener.directories, 1);
                ExpectSameNodes(source.bytes, ReadWholeFile(listener.path));
            }
    std::filesystem::remove_all(folder);
}

TEST(ArchiveConverter, StreamsThatEndEarlyOrAreRefusedFail)
{
    const std::string folder = MakeArchiveTestDirectory("convert-short");
    const ArchiveBytes source = BuildArchiveBytes(ConverterFiles(), ArchiveBuildOptions());
    for (bool threaded : {false, true})
    {
        ConvertListener listener;
        listener.path = folder + "/out.kovra";
        // Twelve bytes are never parsed.
        EXPECT_FALSE(Convert(source, listener, threaded, 1, 12));
        EXPECT_EQ(listener.headers, 0);
        // The stream stops before the end of the payload.
        EXPECT_FALSE(Convert(source, listener, threaded, 2, source.size() - 1000));
        EXPECT_EQ(listener.headers, 1);
        // A listener that refuses the header stops the conversion.
        listener.acceptHeader = false;
        EXPECT_FALSE(Convert(source, listener, threaded, 3, source.size()));
    }
    // Not an archive at all.
    ConvertListener listener;
    listener.path = folder + "/out.kovra";
    ArchiveBytes garbage(100000, 'x');
    ScopedLogCapture capture;
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.FeedData(garbage.data(), garbage.size()), ArchiveFeedResult::Failed);
    std::filesystem::remove_all(folder);
}

TEST(ArchiveConverter, ShortStreamIsParsedOnlyWhenItEnds)
{
    const std::string folder = MakeArchiveTestDirectory("convert-tiny");
    const ArchiveBytes source = BuildArchiveBytes({{"tiny", ArchiveBytes(100, 7)}}, ArchiveBuildOptions());
    ASSERT_LT(source.size(), 32768u);
    ConvertListener listener;
    listener.path = folder + "/out.kovra";
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.FeedData(source.data(), source.size()),
              ArchiveFeedResult::NeedsMoreData); // nothing readable yet
    EXPECT_EQ(listener.headers, 0);
    EXPECT_EQ(converter.GetConvertedSizeEstimate(), 0u);
    UInt32 crc = 0;
    EXPECT_TRUE(converter.End(&crc));
    EXPECT_EQ(listener.headers, 1);
    EXPECT_EQ(converter.GetArchiveSize(), source.size());
    EXPECT_FLOAT_EQ(converter.GetProgress(), 1.0f);
    ExpectSameNodes(source, ReadWholeFile(listener.path));
    std::filesystem::remove_all(folder);
}
