// The archive file system: the data folder's archive served through a handler chain, key
// precedence and fallback between mounted readers, open-file seek and read rules, enumeration,
// real file locations and a failed archive open.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string.h>

#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileEnumerationList.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/HandlerChain.h"
#include "Runtime/Core/Files/LocalFileSystemPosix.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/Tests/ArchiveTestUtilities.h"

namespace
{
ArchiveBytes ReadThrough(FileEntry& entry)
{
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileOpenRead))
        return ArchiveBytes{0xDE, 0xAD};
    ArchiveBytes out(size_t(accessor.Size()));
    UInt64 read = 0;
    EXPECT_TRUE(accessor.Read(out.size(), out.data(), &read));
    EXPECT_EQ(read, out.size());
    return out;
}

std::set<std::string> ArchiveListing(ArchiveFileSystem& fs, const char* path, bool recursive,
                                     UInt32 flags = 0)
{
    FileEnumerationList list;
    std::set<std::string> names;
    if (!fs.Enumerate(path, list, recursive, nullptr, flags))
        names.insert("<false>");
    for (const FileEnumerationItem& item : list)
        names.insert(item.path);
    return names;
}
} // namespace

TEST(ArchiveFileSystem, DataFolderArchiveIsServedThroughTheRootChain)
{
    const std::string folder = MakeArchiveTestDirectory("data");
    ArchiveFileSet files = {{"globalgamemanagers", MakeArchiveTestContent(3000, 1, true)},
                            {"level0", MakeArchiveTestContent(70000, 2, false)},
                            {"sharedassets0.assets", MakeArchiveTestContent(0, 3, true)}};
    ArchiveBuildOptions options;
    options.chunkSize = 4096;
    ASSERT_TRUE(WriteArchiveFile(folder + "/data.kovra3d", files, options));
    // Paths outside the data folder still reach the local disk through the chain.
    const std::string elsewhere = MakeArchiveTestDirectory("elsewhere");
    WriteWholeFile(elsewhere + "/loose.txt", ArchiveBytes{'o', 'k'});

    ArchiveFileSystem archive(kMemFile, (folder + "/").c_str());
    EXPECT_FALSE(archive.HasMountedReaders());
    ASSERT_TRUE(archive.MountArchive((folder + "/data.kovra3d").c_str(), nullptr));
    EXPECT_TRUE(archive.HasMountedReaders());
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(archive.MountArchive((folder + "/data.kovra3d").c_str(), nullptr)); // already there
        EXPECT_EQ(capture.Count(), 0u);
        EXPECT_FALSE(archive.MountArchive((folder + "/none.kovra3d").c_str(), nullptr));
        EXPECT_TRUE(capture.Contains(("Unable to open archive file: " + folder + "/none.kovra3d").c_str()));
    }

    HandlerChain chain;
    chain.AddHandler(&GetGlobalFileSystem().GetLocalFileSystem());
    chain.AddHandler(&archive);
    for (const auto& file : files)
    {
        FileEntry entry((folder + "/" + file.first).c_str(), chain);
        EXPECT_EQ(entry.GetSize(), file.second.size()) << file.first;
        EXPECT_EQ(ReadThrough(entry), file.second) << file.first;
    }
    FileEntry loose((elsewhere + "/loose.txt").c_str(), chain);
    EXPECT_EQ(ReadThrough(loose), (ArchiveBytes{'o', 'k'}));

    FileEntry missing((folder + "/nothing").c_str(), archive);
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(missing, kFileOpenRead));
    FileEntry level((folder + "/level0").c_str(), archive);
    EXPECT_FALSE(accessor.Open(level, kFileOpenWrite));
    EXPECT_TRUE(archive.IsAccessible(level));
    EXPECT_FALSE(archive.IsDirectory(level));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(elsewhere);
}

TEST(ArchiveFileSystem, LastMountedReaderServesAKeyAndRemovalFallsBack)
{
    MemoryArchive first(BuildArchiveBytes(
        {{"shared", ArchiveBytes(10, 1)}, {"only-first", ArchiveBytes(5, 2)}}, ArchiveBuildOptions()));
    MemoryArchive second(BuildArchiveBytes({{"shared", ArchiveBytes(20, 3)}}, ArchiveBuildOptions()));
    ASSERT_EQ(first.Open(), ArchiveReadResult::Ok);
    ASSERT_EQ(second.Open(), ArchiveReadResult::Ok);
    ArchiveFileSystem fs(kMemFile, "archive:/");
    EXPECT_TRUE(fs.AddReader(first.reader));
    EXPECT_TRUE(fs.AddReader(second.reader));
    FileEntry shared("archive:/shared", fs);
    EXPECT_EQ(ReadThrough(shared), ArchiveBytes(20, 3));

    EXPECT_TRUE(fs.RemoveReader(second.reader));
    EXPECT_FALSE(fs.RemoveReader(second.reader));
    // The key stays reachable through the reader that still supplies it.
    EXPECT_EQ(ReadThrough(shared), ArchiveBytes(10, 1));
    EXPECT_TRUE(fs.RemoveReader(first.reader));
    EXPECT_FALSE(fs.IsAccessible(shared));
    first.reader->ReleaseFile();
    second.reader->ReleaseFile();
}

TEST(ArchiveFileSystem, NodeMapIsCountedUnderTheFileLabel)
{
    ArchiveFileSet files;
    constexpr int kNodes = 40;
    for (int i = 0; i < kNodes; ++i)
        files["n" + std::to_string(i)] = ArchiveBytes(1, UInt8(i));
    MemoryArchive archive(BuildArchiveBytes(files, ArchiveBuildOptions()));
    ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
    const MemoryLabelStats before = GetMemoryLabelStats(kMemFile);
    {
        // Tables under another label, so only the node map's nodes count under File.
        ArchiveFileSystem fs(kMemDefault, "archive:");
        fs.AddReader(archive.reader);
        const MemoryLabelStats during = GetMemoryLabelStats(kMemFile);
        EXPECT_EQ(during.allocationCount - before.allocationCount, kNodes);
        fs.RemoveReader(archive.reader);
        const MemoryLabelStats removed = GetMemoryLabelStats(kMemFile);
        EXPECT_EQ(removed.allocationCount, before.allocationCount);
        EXPECT_EQ(removed.allocatedBytes, before.allocatedBytes);
    }
    archive.reader->ReleaseFile();
}

TEST(ArchiveFileSystem, OpenFileSeekAndReadRules)
{
    MemoryArchive archive(
        BuildArchiveBytes({{"f", MakeArchiveTestContent(100, 1, true)}}, ArchiveBuildOptions()));
    ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
    ArchiveFileSystem fs(kMemFile, "archive:");
    fs.AddReader(archive.reader);
    FileEntry entry("archive:/f", fs);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileOpenRead));
    struct Case
    {
        SInt64 offset;
        FileOrigin origin;
        bool ok;
        UInt64 position;
    };
    const Case cases[] = {
        {0, kFileOriginEnd, false, 0},      {1, kFileOriginEnd, true, 99},
        {-9, kFileOriginCurrent, true, 90}, {5, kFileOriginCurrent, true, 95},
        {100, kFileOriginBegin, false, 95}, {-1, kFileOriginBegin, false, 95},
        {0, FileOrigin(7), false, 95},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(accessor.Seek(c.offset, c.origin), c.ok) << c.offset << "/" << c.origin;
        EXPECT_EQ(accessor.GetPosition(), c.position) << c.offset << "/" << c.origin;
    }
    UInt8 buffer[16];
    UInt64 read = 9;
    EXPECT_TRUE(accessor.ReadAtPosition(100, sizeof(buffer), buffer, &read)); // at the end: 0 bytes
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(accessor.ReadAtPosition(101, sizeof(buffer), buffer, &read));
    EXPECT_TRUE(accessor.ReadAtPosition(95, sizeof(buffer), buffer, &read));
    EXPECT_EQ(read, 5u);
    UInt64 written = 0;
    EXPECT_FALSE(accessor.Write(1, buffer, &written));
    accessor.Close();
    archive.reader->ReleaseFile();
}

TEST(ArchiveFileSystem, EnumerationListsBelowAKeyOnly)
{
    ArchiveFileSet files = {{"a", {}},
                            {"a-b", ArchiveBytes(1, 1)},
                            {"a/x", ArchiveBytes(1, 2)},
                            {"a/y/z", ArchiveBytes(1, 3)},
                            {"ab", ArchiveBytes(1, 4)},
                            {"a/.hidden", ArchiveBytes(1, 5)},
                            {"a/t.TMP", ArchiveBytes(1, 6)}};
    MemoryArchive archive(BuildArchiveBytes(files, ArchiveBuildOptions()));
    ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
    archive.reader->SetArchiveDirectory(core::string("/games/x"));
    ArchiveFileSystem fs(kMemFile, "archive:");
    fs.AddReader(archive.reader);
    EXPECT_EQ(ArchiveListing(fs, "a", false), (std::set<std::string>{"a/x", "a/.hidden", "a/t.TMP"}));
    EXPECT_EQ(ArchiveListing(fs, "a/", true),
              (std::set<std::string>{"a/x", "a/y/z", "a/.hidden", "a/t.TMP"}));
    EXPECT_EQ(ArchiveListing(fs, "a", false, 0x20 | 0x40), (std::set<std::string>{"a/x"}));
    EXPECT_EQ(ArchiveListing(fs, "a", false, 0x8), (std::set<std::string>{}));
    EXPECT_EQ(ArchiveListing(fs, "archive:/a", false, 0x20 | 0x40), (std::set<std::string>{"/games/x/a/x"}));
    EXPECT_EQ(ArchiveListing(fs, "missing", false), (std::set<std::string>{"<false>"}));
    EXPECT_EQ(ArchiveListing(fs, "", false), (std::set<std::string>{"a", "a-b", "ab"}));
    archive.reader->ReleaseFile();
}

TEST(ArchiveFileSystem, RealLocationOnlyForStoredNodesAndFailedOpensAreReported)
{
    const std::string folder = MakeArchiveTestDirectory("real");
    const ArchiveBytes noise = MakeArchiveTestContent(5000, 9, false); // stays stored under LZ4
    const ArchiveBytes text = MakeArchiveTestContent(5000, 9, true);   // compresses
    ArchiveBuildOptions options;
    options.chunkSize = 1000;
    ASSERT_TRUE(WriteArchiveFile(folder + "/a.kovra", {{"noise", noise}, {"text", text}}, options));
    ArchiveFileSystem fs(kMemFile, "archive:");
    ASSERT_TRUE(fs.MountArchive((folder + "/a.kovra").c_str(), nullptr));

    FileEntry stored("archive:/noise", fs);
    core::string realPath;
    UInt64 offset = 0, size = 0;
    ASSERT_TRUE(fs.GetRealFileLocation(stored, &realPath, &offset, &size));
    EXPECT_EQ(size, noise.size());
    const ArchiveBytes file = ReadWholeFile(realPath.c_str());
    ASSERT_LE(offset + size, file.size());
    EXPECT_EQ(memcmp(file.data() + offset, noise.data(), noise.size()), 0);
    FileEntry compressed("archive:/text", fs);
    EXPECT_FALSE(fs.GetRealFileLocation(compressed, &realPath, &offset, &size));

    // The archive disappears after mounting: opening one of its files fails at once.
    std::filesystem::remove(folder + "/a.kovra");
    ScopedLogCapture capture;
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(stored, kFileOpenRead));
    EXPECT_EQ(stored.GetError(), UInt32(kFileErrorOpenFailed));
    EXPECT_TRUE(capture.Contains(("Unable to open archive file: " + folder + "/a.kovra").c_str()));
    std::filesystem::remove_all(folder);
}
