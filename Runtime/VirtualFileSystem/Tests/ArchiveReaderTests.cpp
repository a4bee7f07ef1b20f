// The archive reader against the engine's writer: round trips over random file sets and chunk
// sizes, cache behaviour under concurrent readers, streamed blocks, older containers, and every
// check that keeps a crafted archive from crashing or allocating beyond its file.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string.h>
#include <thread>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/Compression.h"
#include "Runtime/VirtualFileSystem/Internal/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/Tests/ArchiveTestUtilities.h"

namespace
{
ArchiveBytes ReadNode(ArchiveStorageReader& reader, const ArchiveNode& node)
{
    ArchiveBytes out(size_t(node.size));
    UInt64 read = 0;
    if (node.size != 0)
    {
        EXPECT_TRUE(reader.Read(UInt64(node.offset), UInt64(node.size), out.data(), &read))
            << node.path.c_str();
        EXPECT_EQ(read, UInt64(node.size)) << node.path.c_str();
    }
    return out;
}

void ExpectReaderServes(ArchiveStorageReader& reader, const ArchiveFileSet& files, std::mt19937& random)
{
    const dynamic_array<ArchiveNode>& nodes = reader.GetDirectory();
    ASSERT_EQ(nodes.size(), files.size());
    size_t i = 0;
    for (const auto& file : files)
    {
        const ArchiveNode& node = nodes[i++];
        ASSERT_STREQ(node.path.c_str(), file.first.c_str());
        ASSERT_EQ(node.size, SInt64(file.second.size()));
        ASSERT_EQ(ReadNode(reader, node), file.second) << file.first;
        // Sub-ranges at random positions go through the block cache.
        for (int r = 0; r < 3 && !file.second.empty(); ++r)
        {
            const size_t at = random() % file.second.size();
            const size_t length = 1 + random() % (file.second.size() - at);
            ArchiveBytes part(length);
            UInt64 read = 0;
            ASSERT_TRUE(reader.Read(UInt64(node.offset) + at, length, part.data(), &read));
            ASSERT_EQ(read, length);
            ASSERT_EQ(memcmp(part.data(), file.second.data() + at, length), 0) << file.first << " @" << at;
        }
    }
}
} // namespace

TEST(ArchiveReader, WriterRoundTripOverRandomFileSetsAndChunkSizes)
{
    const UInt32 chunkSizes[] = {1, 13, 4096, 65536, 0x20000, 1 << 20};
    const int compressions[] = {0, 1, 2, 3};
    for (UInt32 seed = 1; seed <= 24; ++seed)
    {
        std::mt19937 random(seed);
        ArchiveBuildOptions options;
        options.compression = compressions[seed % 4];
        options.chunkSize = chunkSizes[random() % 6];
        options.blockInfoFirst = (random() & 1) != 0;
        // Tiny chunks make one block per byte: keep those payloads small.
        const size_t maxFile = options.chunkSize < 4096 ? 600 : 300000;
        ArchiveFileSet files;
        const int fileCount = 1 + int(random() % 20);
        for (int f = 0; f < fileCount; ++f)
        {
            std::string path;
            const int depth = int(random() % 4);
            for (int d = 0; d < depth; ++d)
                path += "dir" + std::to_string(random() % 3) + "/";
            path += "file" + std::to_string(f) + (random() % 2 ? ".assets" : ".resS");
            const size_t size = (random() % 8 == 0) ? 0 : random() % maxFile;
            files[path] = MakeArchiveTestContent(size, UInt32(random()), random() % 3 != 0);
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + " compression " + std::to_string(options.compression) +
                     " chunk " + std::to_string(options.chunkSize));
        MemoryArchive archive(BuildArchiveBytes(files, options));
        ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
        EXPECT_EQ(archive.reader->GetHeader().signature, "KovraFS");
        EXPECT_EQ(archive.reader->GetHeader().formatVersion, 6u);
        EXPECT_EQ((archive.reader->GetHeader().flags & kHeaderBlockInfoAtEnd) != 0, !options.blockInfoFirst);
        ExpectReaderServes(*archive.reader, files, random);
        archive.reader->ReleaseFile();
    }
}

TEST(ArchiveReader, ReadsAtAndPastTheEndOfThePayload)
{
    ArchiveFileSet files = {{"a", MakeArchiveTestContent(1000, 1, true)}};
    MemoryArchive archive(BuildArchiveBytes(files, ArchiveBuildOptions()));
    ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
    UInt8 buffer[64];
    UInt64 read = 99;
    EXPECT_FALSE(archive.reader->Read(1000, 1, buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(archive.reader->Read(990, 64, buffer, &read));
    EXPECT_EQ(read, 10u);
    EXPECT_EQ(memcmp(buffer, files["a"].data() + 990, 10), 0);
    archive.reader->ReleaseFile();

    MemoryArchive empty(BuildArchiveBytes({}, ArchiveBuildOptions()));
    ASSERT_EQ(empty.Open(), ArchiveReadResult::Ok);
    EXPECT_TRUE(empty.reader->IsDirectoryLoaded());
    EXPECT_EQ(empty.reader->GetMaxChunkEstimate(), 0u);
    EXPECT_FALSE(empty.reader->Read(0, 1, buffer, &read));
    empty.reader->ReleaseFile();
}

TEST(ArchiveReader, SameBlockReadConcurrentlyIsDecompressedOnce)
{
    for (int compression : {1, 2})
    {
        ArchiveFileSet files = {{"big", MakeArchiveTestContent(0x20000, 5, true)}};
        ArchiveBuildOptions options;
        options.compression = compression;
        MemoryArchive archive(BuildArchiveBytes(files, options));
        ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
        ASSERT_EQ(archive.reader->GetBlockInfo().blocks.size(), 1u);
        ASSERT_EQ(archive.reader->GetBlockInfo().blocks[0].flags & kBlockCompressionMask,
                  UInt32(compression));
        std::atomic<int> go{0};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back(
                [&, t]
                {
                    while (go.load() == 0)
                    {
                    }
                    for (int r = 0; r < 20; ++r)
                    {
                        const size_t at = size_t(t * 1000 + r * 37);
                        UInt8 part[300];
                        UInt64 read = 0;
                        if (!archive.reader->Read(at, sizeof(part), part, &read) || read != sizeof(part) ||
                            memcmp(part, files["big"].data() + at, sizeof(part)) != 0)
                            failures.fetch_add(1);
                    }
                });
        go.store(1);
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(failures.load(), 0);
        EXPECT_EQ(archive.reader->GetBlockDecompressionCount(), 1u) << "compression " << compression;

        // Closing when idle empties the cache: the next read reopens and decompresses again.
        archive.reader->ReleaseFile();
        ASSERT_TRUE(archive.reader->OpenFile(true));
        UInt8 part[16];
        UInt64 read = 0;
        EXPECT_TRUE(archive.reader->Read(100, sizeof(part), part, &read));
        EXPECT_EQ(archive.reader->GetBlockDecompressionCount(), 2u);
        archive.reader->ReleaseFile();
    }
}

TEST(ArchiveReader, StreamedLzmaBlockIsDecodedInWindows)
{
    ArchiveFileSet files = {{"one", MakeArchiveTestContent(300000, 9, true)},
                            {"two", MakeArchiveTestContent(70000, 4, false)}};
    MemoryArchive archive(BuildStreamedLzmaArchive(files));
    ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
    EXPECT_TRUE(archive.reader->HasStreamedCompressedBlocks());
    // Far inside first (windows before it are decoded and dropped), then back to the start.
    const ArchiveNode& two = archive.reader->GetDirectory()[1];
    ASSERT_STREQ(two.path.c_str(), "two");
    UInt8 part[1000];
    UInt64 read = 0;
    ASSERT_TRUE(archive.reader->Read(UInt64(two.offset) + 5000, sizeof(part), part, &read));
    ASSERT_EQ(read, sizeof(part));
    EXPECT_EQ(memcmp(part, files["two"].data() + 5000, sizeof(part)), 0);
    ASSERT_TRUE(archive.reader->Read(10, sizeof(part), part, &read));
    EXPECT_EQ(memcmp(part, files["one"].data() + 10, sizeof(part)), 0);
    std::mt19937 random(3);
    ExpectReaderServes(*archive.reader, files, random);
    archive.reader->ReleaseFile();
}

TEST(ArchiveReader, OlderContainersServeTheirDirectories)
{
    ArchiveFileSet files = {{"level0", MakeArchiveTestContent(5000, 1, true)},
                            {"data/shared.sharedAssets", MakeArchiveTestContent(3000, 2, true)},
                            {"res.resource", MakeArchiveTestContent(40000, 3, false)}};
    const UInt32 expectedFlags[] = {kNodeSerializedFile, kNodeSerializedFile, 0}; // map order
    for (bool web : {false, true})
    {
        MemoryArchive archive(BuildLegacyArchive(files, web));
        ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok) << web;
        EXPECT_EQ(archive.reader->IsDirectoryLoaded(), !web);
        if (web)
        {
            // The directory lies in the compressed stream: it appears once the first read delivered it.
            UInt8 head[256];
            UInt64 read = 0;
            ASSERT_TRUE(archive.reader->Read(0, sizeof(head), head, &read));
            EXPECT_TRUE(archive.reader->IsDirectoryLoaded());
        }
        const dynamic_array<ArchiveNode>& nodes = archive.reader->GetDirectory();
        ASSERT_EQ(nodes.size(), 3u);
        size_t i = 0;
        for (const auto& file : files)
        {
            EXPECT_STREQ(nodes[i].path.c_str(), file.first.c_str());
            EXPECT_EQ(nodes[i].flags, expectedFlags[i]) << file.first;
            EXPECT_EQ(ReadNode(*archive.reader, nodes[i]), file.second) << file.first << " web " << web;
            ++i;
        }
        archive.reader->ReleaseFile();
    }
}

TEST(ArchiveReader, FormatVersionsUpToSixAreAccepted)
{
    const ArchiveBytes base = BuildArchiveBytes({{"x", ArchiveBytes(10, 1)}}, ArchiveBuildOptions());
    for (UInt32 version = 0; version <= 8; ++version)
    {
        ArchiveBytes bytes = base;
        PutBigEndian32(bytes, 8, version); // right after "KovraFS\0"
        MemoryArchive archive(bytes);
        ScopedLogCapture capture;
        const ArchiveReadResult result = archive.Open();
        if (version <= 6)
        {
            EXPECT_EQ(result, ArchiveReadResult::Ok) << version;
            EXPECT_EQ(capture.Count(), 0u);
            archive.reader->ReleaseFile();
        }
        else
        {
            EXPECT_EQ(result, ArchiveReadResult::Invalid) << version;
            EXPECT_TRUE(capture.Contains("Unable to read header from archive file: memory")) << version;
        }
    }
}

// Offsets in the fixture below: header "KovraFS\0" + u32 + "5.x.x\0" + "Kovra 1.0.0\0" + u64 + 3 x u32
// = 50 bytes, then the block information: 16 hash bytes, block count at 66, blocks from 70.
TEST(ArchiveReader, CraftedHeadersAndTablesAreRefused)
{
    ArchiveBuildOptions options;
    options.compression = 0;
    options.chunkSize = 64;
    const ArchiveBytes base = BuildArchiveBytes({{"a", MakeArchiveTestContent(100, 1, true)}}, options);
    ASSERT_EQ(base.size() > 200, true);
    constexpr size_t kBlockCount = 66;
    const size_t nodeCountAt = 70 + 2 * 10; // two blocks of 64 and 36 bytes
    const size_t nodeAt = nodeCountAt + 4;
    ASSERT_EQ(GetBigEndian32(base, kBlockCount), 2u);
    ASSERT_EQ(GetBigEndian32(base, nodeCountAt), 1u);

    struct Case
    {
        const char* name;
        void (*patch)(ArchiveBytes&);
        ArchiveReadResult expected;
        const char* message; // null: nothing logged
    };
    static size_t s_NodeAt;
    s_NodeAt = nodeAt;
    const Case cases[] = {
        {"block count beyond the block information",
         [](ArchiveBytes& b) { PutBigEndian32(b, 66, 0xFFFFFFFF); }, ArchiveReadResult::Invalid,
         "Unable to read header"},
        {"node count beyond the block information",
         [](ArchiveBytes& b) { PutBigEndian32(b, 90, 0x10000000); }, ArchiveReadResult::Invalid,
         "Unable to read header"},
        {"negative node offset", [](ArchiveBytes& b) { PutBigEndian64(b, s_NodeAt, ~UInt64(0)); },
         ArchiveReadResult::Invalid, "Unable to read header"},
        {"node past the payload", [](ArchiveBytes& b) { PutBigEndian64(b, s_NodeAt + 8, 101); },
         ArchiveReadResult::Invalid, "Unable to read header"},
        {"node range that wraps",
         [](ArchiveBytes& b)
         {
             PutBigEndian64(b, s_NodeAt, 50);
             PutBigEndian64(b, s_NodeAt + 8, 0x7FFFFFFFFFFFFFF0ull);
         },
         ArchiveReadResult::Invalid, "Unable to read header"},
        {"compressed block information above uncompressed",
         [](ArchiveBytes& b) { PutBigEndian32(b, 42, 10); }, ArchiveReadResult::Invalid,
         "Unable to read header"},
        {"huge uncompressed block information",
         [](ArchiveBytes& b)
         {
             PutBigEndian32(b, 42, 0xFFFFFFF0);
             PutBigEndian32(b, 46, 0x40 | 2);
         },
         ArchiveReadResult::Invalid, "Unable to read header"},
        {"block information beyond the file",
         [](ArchiveBytes& b)
         {
             PutBigEndian32(b, 38, 0x100000);
             PutBigEndian32(b, 42, 0x100000);
         },
         ArchiveReadResult::ShortData, nullptr},
        {"block information at end with total size 0",
         [](ArchiveBytes& b)
         {
             PutBigEndian32(b, 46, 0x40 | 0x80);
             PutBigEndian64(b, 30, 0);
         },
         ArchiveReadResult::Invalid, "Unable to read header"},
        {"block information at end below the header",
         [](ArchiveBytes& b)
         {
             PutBigEndian32(b, 46, 0x40 | 0x80);
             PutBigEndian64(b, 30, 60);
         },
         ArchiveReadResult::Invalid, "Unable to read header"},
        {"block information compression without codec",
         [](ArchiveBytes& b) { PutBigEndian32(b, 46, 0x40 | 9); }, ArchiveReadResult::Invalid,
         "Decompressing this format (9) is not supported on this platform."},
        {"unknown signature", [](ArchiveBytes& b) { b[0] = 'X'; }, ArchiveReadResult::Invalid,
         "Unable to read header"},
        {"truncated header", [](ArchiveBytes& b) { b.resize(20); }, ArchiveReadResult::ShortData, nullptr},
    };
    for (const Case& c : cases)
    {
        ArchiveBytes bytes = base;
        c.patch(bytes);
        MemoryArchive archive(bytes);
        ScopedLogCapture capture;
        EXPECT_EQ(archive.Open(), c.expected) << c.name;
        if (c.message == nullptr)
            EXPECT_EQ(capture.Count(), 0u) << c.name;
        else
            EXPECT_TRUE(capture.Contains(c.message)) << c.name;
    }
}

TEST(ArchiveReader, OverlongPathsAndSignaturesAreRefused)
{
    // A node path longer than a file entry can hold.
    std::string longName(1100, 'p');
    ArchiveBuildOptions options;
    const ArchiveBytes bytes = BuildArchiveBytes({{longName, ArchiveBytes(4, 1)}}, options);
    MemoryArchive archive(bytes);
    ScopedLogCapture capture;
    EXPECT_EQ(archive.Open(), ArchiveReadResult::Invalid);
    EXPECT_TRUE(capture.Contains("Unable to read header from archive file"));

    // A signature that runs to the end of the data is taken as complete and matches nothing.
    MemoryArchive unterminated(ArchiveBytes{'K', 'o', 'v', 'r', 'a'});
    EXPECT_EQ(unterminated.Open(), ArchiveReadResult::Invalid);

    // A missing file is a logged open failure.
    ArchiveStorageReader* reader = KOVRA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    FileEntry missing((MakeArchiveTestDirectory("missing") + "/none.kovra").c_str());
    capture.Clear();
    EXPECT_EQ(reader->Initialize(missing, 0, true, true), ArchiveReadResult::Invalid);
    EXPECT_TRUE(capture.Contains("Unable to open archive file: "));
    reader->Release();
}

TEST(ArchiveReader, CorruptOrOversizedBlocksFailTheReadWithAMessage)
{
    ArchiveFileSet files = {{"a", MakeArchiveTestContent(5000, 1, true)}};
    ArchiveBuildOptions options;
    options.compression = 2;
    const ArchiveBytes base = BuildArchiveBytes(files, options);
    ASSERT_EQ(GetBigEndian32(base, 66), 1u);
    const UInt32 compressedSize = GetBigEndian32(base, 74);
    const size_t dataAt = base.size() - compressedSize;

    struct Case
    {
        const char* name;
        int patch;
        const char* message;
    };
    const Case cases[] = {
        {"garbage in the block", 0, "Failed to decompress block 0 of archive file: memory"},
        {"uncompressed size LZ4 cannot reach", 1, "Failed to decompress block 0 of archive file: memory"},
        {"uncompressed size beyond the block limit", 2,
         "Failed to decompress block 0 of archive file: memory"},
        {"compression number without codec", 3,
         "Decompressing this format (7) is not supported on this platform."},
    };
    for (const Case& c : cases)
    {
        ArchiveBytes bytes = base;
        if (c.patch == 0)
            memset(bytes.data() + dataAt, 0xF0, compressedSize);
        else if (c.patch == 1)
            PutBigEndian32(bytes, 70, 100 * 1024 * 1024);
        else if (c.patch == 2)
            PutBigEndian32(bytes, 70, 0xF0000000);
        else
            bytes[79] = 7; // low byte of the block's flags
        MemoryArchive archive(bytes);
        ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok) << c.name;
        ScopedLogCapture capture;
        UInt8 part[100];
        UInt64 read = 0;
        EXPECT_FALSE(archive.reader->Read(10, sizeof(part), part, &read)) << c.name;
        EXPECT_TRUE(capture.Contains(c.message)) << c.name;
        archive.reader->ReleaseFile();
    }

    // A file cut inside the block: the read delivers nothing, and that is short data, not an error.
    ArchiveBytes truncated = base;
    truncated.resize(base.size() - 10);
    MemoryArchive archive(truncated);
    ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
    ScopedLogCapture capture;
    UInt8 part[100];
    UInt64 read = 7;
    EXPECT_TRUE(archive.reader->Read(10, sizeof(part), part, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(capture.Count(), 0u);
    archive.reader->ReleaseFile();
}

TEST(ArchiveReader, LegacyContainersRefuseImpossibleTables)
{
    ArchiveFileSet files = {{"level0", ArchiveBytes(100, 3)}};
    ArchiveBytes raw = BuildLegacyArchive(files, false);
    // "KovraRaw\0" + u32 + "5.x.x\0" + "test\0" = 24; then minimum, header size, levels to download, level
    // count.
    ArchiveBytes noLevels = raw;
    PutBigEndian32(noLevels, 36, 0);
    PutBigEndian32(noLevels, 32, 0);
    MemoryArchive archive(noLevels);
    ScopedLogCapture capture;
    EXPECT_EQ(archive.Open(), ArchiveReadResult::Invalid);
    EXPECT_TRUE(capture.Contains("Unable to read header from archive file"));

    ArchiveBytes manyLevels = raw;
    PutBigEndian32(manyLevels, 36, 0x40000000);
    MemoryArchive many(manyLevels);
    EXPECT_EQ(many.Open(), ArchiveReadResult::ShortData);
}

TEST(ArchiveReader, WebSignatureBlockArchivesAndStoredLzmaBlocksRead)
{
    ArchiveBuildOptions options;
    options.compression = 0;
    options.chunkSize = 300;
    const ArchiveFileSet files = {{"a", MakeArchiveTestContent(1000, 4, true)}};
    const ArchiveBytes base = BuildArchiveBytes(files, options);

    // "KovraWeb" with version 6 is a block archive whose header counts the 9 signature bytes.
    ArchiveBytes web(base.begin() + 8, base.end());
    const char signature[] = "KovraWeb";
    web.insert(web.begin(), signature, signature + sizeof(signature));
    // Its header size is counted as 36 + the two texts: the signature's 9 bytes on top of the
    // three NULs, so the block information starts one byte after the header fields.
    web.insert(web.begin() + 51, UInt8(0));
    // A block whose sizes are equal is stored, whatever compression number it carries.
    ArchiveBytes lzmaFlagged = base;
    PutBigEndian32(lzmaFlagged, 76, (GetBigEndian32(lzmaFlagged, 76) & 0xFFFF0000u) | kBlockCompressionLzma);

    for (const ArchiveBytes* bytes : {&web, &lzmaFlagged})
    {
        MemoryArchive archive(*bytes);
        ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
        EXPECT_EQ(archive.reader->GetHeader().signature, "KovraFS");
        ArchiveBytes out(1000);
        UInt64 read = 0;
        ASSERT_TRUE(archive.reader->Read(0, out.size(), out.data(), &read));
        EXPECT_EQ(out, files.at("a"));
        ASSERT_TRUE(archive.reader->Read(250, 100, out.data(), &read)); // through the cache path
        EXPECT_EQ(memcmp(out.data(), files.at("a").data() + 250, 100), 0);
        archive.reader->ReleaseFile();
    }
    MemoryArchive web6(web);
    ASSERT_EQ(web6.Open(), ArchiveReadResult::Ok);
    EXPECT_NE(web6.reader->GetHeader().flags & kHeaderWebSignature, 0u);
    EXPECT_EQ(GetArchiveHeaderSize(web6.reader->GetHeader()), 52u);
    web6.reader->ReleaseFile();
}

namespace
{
void OldArchiveAppendBE(ArchiveBytes& out, UInt64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(UInt8(value >> (8 * i)));
}
void OldArchiveAppendRaw(ArchiveBytes& out, const char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out.push_back(UInt8(bytes[i]));
}

// "KovraArchive" version 5 with one node over two stored blocks of 6 and 4 bytes.
ArchiveBytes BuildOldArchive(SInt64 secondPosition)
{
    ArchiveBytes out;
    const char signature[] = "KovraArchive";
    OldArchiveAppendRaw(out, signature, sizeof(signature));
    OldArchiveAppendBE(out, 21, 8); // version header right after this field
    OldArchiveAppendBE(out, 5, 4);
    OldArchiveAppendRaw(out, "5.x.x\0t\0", 8);
    OldArchiveAppendBE(out, 0, 8); // 16 ignored bytes and two ignored u32
    OldArchiveAppendBE(out, 0, 8);
    OldArchiveAppendBE(out, 0, 8);
    const size_t directoryAt = out.size() + 4;
    OldArchiveAppendBE(out, directoryAt - 21, 4);
    const size_t dataOffsetAt = out.size();
    OldArchiveAppendBE(out, 0, 4); // data offset, patched below
    OldArchiveAppendBE(out, 1, 4);
    OldArchiveAppendBE(out, 0, 8);
    OldArchiveAppendBE(out, 10, 8);
    OldArchiveAppendBE(out, kNodeSerializedFile, 4);
    OldArchiveAppendRaw(out, "n", 2);
    OldArchiveAppendBE(out, 2, 4);
    for (SInt64 end : {0, 6, 10})
        OldArchiveAppendBE(out, UInt64(end), 8);
    for (SInt64 position : {SInt64(0), secondPosition, SInt64(10)})
    {
        OldArchiveAppendBE(out, UInt64(position), 8);
        OldArchiveAppendBE(out, 0, 4);
        OldArchiveAppendBE(out, 0, 4);
    }
    PutBigEndian32(out, dataOffsetAt, UInt32(out.size()));
    OldArchiveAppendRaw(out, "0123456789", 10);
    return out;
}
} // namespace

TEST(ArchiveReader, OldArchiveContainerNeedsGrowingPositions)
{
    MemoryArchive archive(BuildOldArchive(6));
    ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
    ASSERT_EQ(archive.reader->GetDirectory().size(), 1u);
    EXPECT_EQ(archive.reader->GetBlockInfo().blocks.size(), 2u);
    char text[10];
    UInt64 read = 0;
    ASSERT_TRUE(archive.reader->Read(0, 10, text, &read));
    EXPECT_EQ(std::string(text, 10), "0123456789");
    archive.reader->ReleaseFile();

    // A position that goes backwards would wrap the block's size.
    MemoryArchive backwards(BuildOldArchive(11));
    ScopedLogCapture capture;
    EXPECT_EQ(backwards.Open(), ArchiveReadResult::Invalid);
    EXPECT_TRUE(capture.Contains("Unable to read header from archive file: memory"));
}
