// Files on the local disk through the whole stack: entries, accessors in every mode, File's
// position rules and locks, the convenience operations and temporary folders. Each test works in
// its own scratch folder under /tmp and checks results against the standard library's view.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileEnumerationList.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/LocalFileSystemPosix.h"
#include "Runtime/Core/Files/Internal/TemporaryDirectory.h"
#include "Runtime/Core/Files/Tests/FilesTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
std::vector<std::string> ToStdStrings(const dynamic_array<core::string>& strings)
{
    std::vector<std::string> result;
    for (const core::string& s : strings)
        result.emplace_back(s.c_str());
    return result;
}
} // namespace

TEST(FileEntry, NormalisesSeparators)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"/", "/"},
        {"a\\b\\c", "a/b/c"},
        {"/a//b///c/", "/a/b/c"},
        {"mem://x//y", "mem://x/y"},
        {"mem:/", "mem:/"},
        {"a/", "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        char buffer[kFilePathBufferSize];
        EXPECT_TRUE(FileEntry::NormalizePath(c.in, buffer, sizeof(buffer)));
        EXPECT_STREQ(buffer, c.out);
    }
}

TEST(FileEntry, OverlongPathStaysUnboundInsteadOfNamingAnotherFile)
{
    const std::string longest(kFilePathBufferSize - 1, 'a');
    FileEntry fits(longest.c_str());
    EXPECT_TRUE(fits.IsBound());
    EXPECT_EQ(strlen(fits.GetPath()), kFilePathBufferSize - 1);

    ScopedLogCapture log;
    const std::string tooLong(kFilePathBufferSize, 'a');
    FileEntry entry(tooLong.c_str());
    EXPECT_FALSE(entry.IsBound());
    EXPECT_STREQ(entry.GetPath(), "");
    EXPECT_EQ(entry.GetSize(), 0u);
    EXPECT_TRUE(log.Contains("longer than"));
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(entry, kFileOpenRead));
    EXPECT_EQ(accessor.GetError(), kFileErrorOpenFailed);

    // Re-pointing an open entry at such a path closes the file; the accessor then answers false.
    ScratchFolder folder;
    WriteTestFile(folder / "f", "data");
    FileEntry reused((folder / "f").c_str());
    ASSERT_TRUE(accessor.Open(reused, kFileOpenRead));
    reused.Set(tooLong.c_str());
    char buffer[4];
    UInt64 read = 7;
    EXPECT_FALSE(accessor.Read(4, buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(accessor.Size(), 0u);
    EXPECT_TRUE(accessor.Close());
}

TEST(FileAccessor, ModesTruncateKeepOrAppend)
{
    struct Case
    {
        FileOpenMode mode;
        bool existedBefore;
        const char* write;
        const char* expected; // file contents afterwards
    };
    const Case cases[] = {
        {kFileOpenWrite, true, "ab", "ab"},        // truncates
        {kFileOpenReadWrite, true, "ab", "abllo"}, // keeps the rest
        {kFileOpenAppend, true, "ab", "helloab"},  // writes at the end
        {kFileOpenWrite, false, "ab", "ab"},       // creates
        {kFileOpenReadWrite, false, "ab", "ab"},   {kFileOpenAppend, false, "ab", "ab"},
    };
    ScratchFolder folder;
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index);
        const std::string path = folder / ("file" + std::to_string(index++));
        if (c.existedBefore)
            WriteTestFile(path, "hello");
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(path.c_str(), c.mode));
        UInt64 written = 0;
        EXPECT_TRUE(accessor.Write(2, c.write, &written));
        EXPECT_EQ(written, 2u);
        EXPECT_TRUE(accessor.Close());
        EXPECT_EQ(ReadTestFile(path), c.expected);
    }
}

TEST(FileAccessor, ReadsToTheEndAndAnswersFalseWhenNothingIsOpen)
{
    ScratchFolder folder;
    const std::string path = folder / "data.bin";
    WriteTestFile(path, "0123456789");

    FileAccessor accessor;
    char buffer[16] = {};
    UInt64 count = 99;
    EXPECT_FALSE(accessor.Read(4, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(accessor.Seek(0, kFileOriginBegin));
    EXPECT_EQ(accessor.Size(), 0u);
    EXPECT_TRUE(accessor.Close()); // nothing open: fine

    EXPECT_FALSE(accessor.Open((folder / "missing").c_str(), kFileOpenRead));
    EXPECT_EQ(accessor.GetError(), kFileErrorOpenFailed);
    EXPECT_FALSE(accessor.Open(folder.Path().c_str(), kFileOpenRead)); // a folder is no file

    ASSERT_TRUE(accessor.Open(path.c_str(), kFileOpenRead));
    EXPECT_EQ(accessor.Size(), 10u);
    EXPECT_TRUE(accessor.Seek(-3, kFileOriginEnd));
    EXPECT_TRUE(accessor.Read(16, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "789");
    EXPECT_TRUE(accessor.Read(16, buffer, &count));
    EXPECT_EQ(count, 0u);                             // at the end
    EXPECT_FALSE(accessor.Seek(-11, kFileOriginEnd)); // before the start
    EXPECT_TRUE(accessor.Seek(2, kFileOriginBegin));
    EXPECT_TRUE(accessor.Seek(3, kFileOriginCurrent));
    EXPECT_EQ(accessor.GetPosition(), 5u);
    UInt64 written = 0;
    EXPECT_FALSE(accessor.Write(1, "x", &written)); // opened for reading
}

TEST(File, ReadAtLeavesThePositionAfterTheBytes)
{
    ScratchFolder folder;
    const std::string path = folder / "digits";
    WriteTestFile(path, "0123456789");
    File file;
    ASSERT_TRUE(file.Open(path.c_str(), kFileOpenRead));
    EXPECT_EQ(file.GetLength(), 10u);

    char buffer[16] = {};
    EXPECT_EQ(file.ReadAt(3, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    EXPECT_EQ(file.GetPosition(), 7u);
    EXPECT_EQ(file.Read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "78");
    EXPECT_EQ(file.GetPosition(), 9u);
    EXPECT_EQ(file.ReadAt(1, nullptr, 0), 0u); // only moves
    EXPECT_EQ(file.GetPosition(), 1u);
    EXPECT_EQ(file.Read(buffer, 16), 9u); // short at the end
    EXPECT_EQ(std::string(buffer, 9), "123456789");
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.Read(buffer, 16), 0u);
}

TEST(File, WritesAtItsPositionAndExclusiveLockIsSeenUntilUnlocked)
{
    ScratchFolder folder;
    const std::string path = folder / "sub/locked.txt";
    WriteTestFile(path, "");
    File file;
    ASSERT_TRUE(file.Open(path.c_str(), kFileOpenWrite));
    EXPECT_TRUE(file.Write("abc", 3));
    EXPECT_TRUE(file.Write("def", 3));
    EXPECT_EQ(file.GetPosition(), 6u);

    FileEntry fileEntry(path.c_str());
    FileEntry folderEntry(folder.Path().c_str());
    EXPECT_FALSE(fileEntry.GetHandler()->IsLocked(fileEntry));
    EXPECT_TRUE(file.Lock(kFileLockExclusive));
    EXPECT_TRUE(fileEntry.GetHandler()->IsLocked(fileEntry));
    EXPECT_TRUE(folderEntry.GetHandler()->IsLocked(folderEntry)); // a file below is locked
    EXPECT_TRUE(file.Lock(kFileLockUnlock));
    EXPECT_FALSE(fileEntry.GetHandler()->IsLocked(fileEntry));
    EXPECT_FALSE(folderEntry.GetHandler()->IsLocked(folderEntry));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadTestFile(path), "abcdef");
    EXPECT_FALSE(file.Lock(kFileLockExclusive)); // nothing open
}

TEST(FileUtilities, ReadQueryCreateAndDelete)
{
    ScratchFolder folder;
    const std::string text = folder / "text.txt";
    WriteTestFile(text, "line one\nline two");

    char buffer[8] = {};
    EXPECT_TRUE(ReadFromFile(text.c_str(), buffer, 5, 3));
    EXPECT_EQ(std::string(buffer, 3), "one");
    EXPECT_FALSE(ReadFromFile(text.c_str(), buffer, 15, 5)); // only 2 bytes left: a short read fails
    EXPECT_FALSE(ReadFromFile((folder / "none").c_str(), buffer, 0, 1));

    core::string contents;
    EXPECT_TRUE(ReadTextFile(text.c_str(), &contents));
    EXPECT_STREQ(contents.c_str(), "line one\nline two");
    EXPECT_FALSE(ReadTextFile((folder / "none").c_str(), &contents));
    EXPECT_TRUE(contents.empty());

    EXPECT_EQ(GetFileLength(text.c_str()), 17u);
    EXPECT_EQ(GetFileLengthOfPath(text.c_str()), 17u);
    EXPECT_EQ(GetFileLengthOfPath((folder / "none").c_str()), 0u);
    EXPECT_EQ(GetFileLength(folder.Path().c_str()), 0u);

    struct Query
    {
        std::string path;
        bool isFile;
        bool isFolder;
    };
    const Query queries[] = {
        {text, true, false}, {folder.Path(), false, true}, {folder / "none", false, false}};
    for (const Query& q : queries)
    {
        SCOPED_TRACE(q.path);
        EXPECT_EQ(IsFileCreated(q.path.c_str()), q.isFile);
        EXPECT_EQ(IsDirectoryCreated(q.path.c_str()), q.isFolder);
    }

    const std::string deep = folder / "x/y/z";
    EXPECT_FALSE(CreateDirectory(deep.c_str())); // parents missing
    EXPECT_TRUE(CreateDirectoryRecursive(deep.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_TRUE(CreateDirectory(deep.c_str())); // exists afterwards: true
    EXPECT_TRUE(CreateDirectoryRecursive(deep.c_str()));
    EXPECT_FALSE(CreateDirectory(text.c_str())); // a file is in the way
    WriteTestFile(folder / "x/y/z/leaf", "1");
    EXPECT_TRUE(DeleteFileOrDirectory((folder / "x").c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder / "x"));
    EXPECT_FALSE(DeleteFileOrDirectory((folder / "x").c_str())); // nothing left to delete
    EXPECT_TRUE(DeleteFileOrDirectory(text.c_str()));
    EXPECT_FALSE(std::filesystem::exists(text));
}

TEST(FileUtilities, DirectoryContentsAreOrderedByPath)
{
    ScratchFolder folder;
    for (const char* name : {"b", "a-b", "c/d", "a", "c/a/e"})
        WriteTestFile(folder / name, name);
    const std::string root = folder.Path();

    dynamic_array<core::string> flat;
    ASSERT_TRUE(GetDirectoryContents(root.c_str(), &flat, false));
    EXPECT_EQ(ToStdStrings(flat),
              (std::vector<std::string>{root + "/a", root + "/a-b", root + "/b", root + "/c"}));

    dynamic_array<core::string> deep;
    ASSERT_TRUE(GetDirectoryContents(root.c_str(), &deep, true));
    EXPECT_EQ(ToStdStrings(deep),
              (std::vector<std::string>{root + "/a", root + "/a-b", root + "/b", root + "/c", root + "/c/a",
                                        root + "/c/a/e", root + "/c/d"}));

    dynamic_array<core::string> none;
    EXPECT_FALSE(GetDirectoryContents((folder / "missing").c_str(), &none, false));
    EXPECT_TRUE(none.empty());

    FileSystemOperations operations;
    EXPECT_EQ(ToStdStrings(operations.ListEntries(root.c_str(), 1)),
              (std::vector<std::string>{"a", "a-b", "b", "c"}));
    EXPECT_EQ(ToStdStrings(operations.ListEntries(root.c_str(), 2)),
              (std::vector<std::string>{"a", "a-b", "b", "c", "c/a", "c/d"}));
    EXPECT_TRUE(operations.ListEntries(root.c_str(), 0).empty());
}

TEST(FileSystemOperations, EnsureRegularFileAndExistence)
{
    ScratchFolder folder;
    WriteTestFile(folder / "existing", "keep me");
    FileSystemOperations operations;
    struct Case
    {
        std::string path;
        bool result;
        bool fileAfterwards;
    };
    const Case cases[] = {
        {folder / "existing", true, true},
        {folder.Path(), false, false},
        {folder / "new", true, true},
        {folder / "missing/parent/new", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(operations.EnsureRegularFile(c.path.c_str()), c.result);
        EXPECT_EQ(std::filesystem::is_regular_file(c.path), c.fileAfterwards);
    }
    EXPECT_EQ(ReadTestFile(folder / "existing"), "keep me");
    EXPECT_EQ(std::filesystem::file_size(folder / "new"), 0u);
    EXPECT_TRUE(operations.Exists((folder / "new").c_str()));
    EXPECT_FALSE(operations.Exists((folder / "nope").c_str()));
    EXPECT_TRUE(operations.CreateDirectoryWithParents((folder / "p/q").c_str()));
    EXPECT_TRUE(operations.SetAttributes((folder / "p/q").c_str(), 10, 10));
    EXPECT_TRUE(operations.Delete((folder / "p").c_str(), true));
    EXPECT_FALSE(std::filesystem::exists(folder / "p"));
}

namespace
{
int s_identifierCalls = 0;
// Identifiers 0, 0, 1, 2, ...: the second call repeats the first.
void RepeatingIdentifier(UInt8 out[16])
{
    memset(out, 0, 16);
    out[0] = static_cast<UInt8>(s_identifierCalls > 0 ? s_identifierCalls - 1 : 0);
    ++s_identifierCalls;
}
} // namespace

TEST(CreateUniqueTemporaryDirectory, RetriesOnExistingAndFailedFolders)
{
    ScratchFolder folder;
    const std::string base = folder.Path() + "/cache-";
    s_identifierCalls = 0;
    const core::string first = CreateUniqueTemporaryDirectoryWith(base.c_str(), 5, RepeatingIdentifier);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(std::filesystem::is_directory(first.c_str()));
    {
        ScopedLogCapture log;
        const core::string second = CreateUniqueTemporaryDirectoryWith(base.c_str(), 5, RepeatingIdentifier);
        EXPECT_TRUE(
            log.Contains((std::string("Temporary cache directory '") + first.c_str() + "' exists").c_str()));
        EXPECT_EQ(log.Count(), 1u);
        ASSERT_FALSE(second.empty());
        EXPECT_NE(std::string(second.c_str()), std::string(first.c_str()));
        EXPECT_TRUE(std::filesystem::is_directory(second.c_str()));
    }
    {
        ScopedLogCapture log;
        const std::string unreachable = folder / "no/such/parent/";
        EXPECT_TRUE(CreateUniqueTemporaryDirectory(unreachable.c_str(), 3).empty());
        EXPECT_EQ(log.Count(), 3u);
        EXPECT_TRUE(log.Contains("Failed to create temporary cache directory '"));
    }
    const core::string real = CreateUniqueTemporaryDirectory(base.c_str());
    ASSERT_EQ(real.size(), base.size() + 32);
    EXPECT_TRUE(std::filesystem::is_directory(real.c_str()));
    EXPECT_STREQ(GetDefaultCacheName().c_str(), "Shared");
}

TEST(FileEnumerationList, GrowsInChunksAndCutsLongPaths)
{
    FileEnumerationList list;
    for (int i = 0; i < 33; ++i)
        list.Add("p", static_cast<FileTime>(i), i % 2 == 0);
    EXPECT_EQ(list.size(), 33u);
    EXPECT_EQ(list.capacity(), 64u);
    EXPECT_EQ(list[32].lastModified, 32u);
    EXPECT_TRUE(list[32].isDirectory);
    const std::string tooLong(kFilePathBufferSize + 10, 'x');
    list.Add(tooLong.c_str(), 0, false);
    EXPECT_EQ(strlen(list[33].path), kFilePathBufferSize - 1);
    EXPECT_EQ(list[33].reserved[0] | list[33].reserved[1], 0);
}

TEST(LocalFileSystemPosix, RealFileLocationIsThePathItself)
{
    ScratchFolder folder;
    const std::string path = folder / "real.bin";
    WriteTestFile(path, "12345");
    FileEntry entry(path.c_str());
    core::string realPath;
    UInt64 offset = 9, size = 0;
    ASSERT_TRUE(entry.GetHandler()->GetRealFileLocation(entry, &realPath, &offset, &size));
    EXPECT_STREQ(realPath.c_str(), path.c_str());
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 5u);
    FileEntry missing((folder / "missing").c_str());
    EXPECT_FALSE(missing.GetHandler()->GetRealFileLocation(missing, &realPath, &offset, &size));
}

TEST(LocalFileSystemPosix, RelativePathsFollowTheCurrentFolder)
{
    ScratchFolder folder;
    WriteTestFile(folder / "sub/rel.txt", "relative");
    FileSystem& fs = GetGlobalFileSystem();
    const core::string saved = fs.GetCurrentDirectory();
    fs.SetCurrentDirectory(folder.Path().c_str());

    core::string text;
    EXPECT_TRUE(ReadTextFile("sub/rel.txt", &text));
    EXPECT_STREQ(text.c_str(), "relative");
    EXPECT_TRUE(IsFileCreated("sub/rel.txt"));
    EXPECT_TRUE(IsDirectoryCreated("sub"));
    EXPECT_EQ(GetFileLength("sub/rel.txt"), 8u);
    dynamic_array<core::string> contents;
    ASSERT_TRUE(GetDirectoryContents("sub", &contents, false));
    EXPECT_EQ(ToStdStrings(contents), (std::vector<std::string>{"sub/rel.txt"}));
    FileSystemOperations operations;
    EXPECT_EQ(ToStdStrings(operations.ListEntries("sub", 1)), (std::vector<std::string>{"rel.txt"}));
    EXPECT_TRUE(CreateDirectoryRecursive("made/here"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "made/here"));

    fs.SetCurrentDirectory(saved.c_str());
    EXPECT_FALSE(IsFileCreated("sub/rel.txt")); // the process's own working folder again
}

TEST(LocalFileSystemPosix, MoveReplacesFilesButNeverAFolderWithContents)
{
    struct Case
    {
        const char* name;
        const char* from;      // created as a file "f" or a folder "d/" (with one file inside)
        const char* to;        // "" = absent, else created the same way
        bool moved;
        UInt32 error;
    };
    const Case cases[] = {
        {"file to nothing", "f", "", true, kFileErrorNone},
        {"file over file", "f", "f", true, kFileErrorNone},
        {"folder to nothing", "d/", "", true, kFileErrorNone},
        {"folder over full folder", "d/", "d/", false, kFileErrorAlreadyExists},
        {"missing source", "", "", false, kFileErrorOpenFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string from = folder / "from";
        const std::string to = folder / "to";
        auto make = [](const std::string& path, const char* kind, const char* text) {
            if (strcmp(kind, "f") == 0)
                WriteTestFile(path, text);
            else if (strcmp(kind, "d/") == 0)
                WriteTestFile(path + "/inside", text);
        };
        make(from, c.from, "new");
        make(to, c.to, "old");
        FileEntry source(from.c_str());
        FileEntry destination(to.c_str());
        EXPECT_EQ(source.GetHandler()->Move(source, destination), c.moved);
        EXPECT_EQ(source.GetError(), c.error);
        const std::string moved = strcmp(c.from, "d/") == 0 ? to + "/inside" : to;
        if (c.to[0] != '\0' || c.moved)
        {
            EXPECT_EQ(ReadTestFile(moved), c.moved ? "new" : "old");
        }
        // The path-based form goes through the same handler: back again where it could move.
        EXPECT_EQ(MoveFileOrDirectory(to.c_str(), from.c_str()), c.moved);
    }
}

TEST(LocalFileSystemPosix, AvailableSpaceIsAnsweredForExistingFoldersOnly)
{
    ScratchFolder folder;
    LocalFileSystemPosix& local = GetGlobalFileSystem().GetLocalFileSystem();
    UInt64 bytes = 0;
    EXPECT_TRUE(local.GetAvailableSpace(folder.Path().c_str(), &bytes));
    // The scratch file below takes room from the same volume, so there was some.
    WriteTestFile(folder / "one", "1");
    EXPECT_GT(bytes, 0u);
    EXPECT_FALSE(local.GetAvailableSpace((folder / "missing/deeper").c_str(), &bytes));
}
