// The memory file system: case-insensitive paths with the first spelling kept, copy-on-write copies,
// reader/writer exclusion, delete/move/touch/create rules and its registration with the global
// file system.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileEnumerationList.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

namespace
{
bool MemoryWriteText(MemoryFileSystem& fs, const char* path, const std::string& text,
                     FileOpenMode mode = kFileOpenWrite)
{
    FileEntry entry(path, fs);
    FileAccessor accessor;
    if (!accessor.Open(entry, mode))
        return false;
    UInt64 written = 0;
    return accessor.Write(text.size(), text.data(), &written) && written == text.size();
}

std::string MemoryReadText(MemoryFileSystem& fs, const char* path)
{
    FileEntry entry(path, fs);
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileOpenRead))
        return "<closed>";
    std::string text(size_t(accessor.Size()), '\0');
    UInt64 read = 0;
    accessor.Read(text.size(), text.data(), &read);
    return text;
}

std::set<std::string> MemoryListing(MemoryFileSystem& fs, const char* path, bool recursive)
{
    FileEnumerationList list;
    std::set<std::string> names;
    if (!fs.Enumerate(path, list, recursive, nullptr, 0))
        names.insert("<false>");
    for (const FileEnumerationItem& item : list)
        names.insert(std::string(item.path) + (item.isDirectory ? "/" : ""));
    return names;
}
} // namespace

TEST(MemoryFileSystem, PathsIgnoreCaseAndListingsKeepTheFirstSpelling)
{
    MemoryFileSystem fs;
    ASSERT_TRUE(MemoryWriteText(fs, "mem:/Assets/Level.DAT", "hello"));
    EXPECT_EQ(MemoryReadText(fs, "mem:/assets/level.dat"), "hello");
    EXPECT_EQ(MemoryReadText(fs, "MEM:/ASSETS/LEVEL.DAT"),
              "<closed>"); // the mount point itself is case-sensitive text
    EXPECT_EQ(MemoryReadText(fs, "/assets//level.dat/"), "hello"); // entries collapse separators first
    EXPECT_EQ(MemoryReadText(fs, "assets/LEVEL.dat"), "hello");
    ASSERT_TRUE(MemoryWriteText(fs, "mem:/assets/level.dat", " world", kFileOpenAppend));
    EXPECT_EQ(MemoryReadText(fs, "mem:/Assets/Level.DAT"), "hello world");
    EXPECT_EQ(MemoryListing(fs, "mem:/", true), (std::set<std::string>{"mem:/Assets/Level.DAT"}));
    EXPECT_EQ(MemoryListing(fs, "", true), (std::set<std::string>{"Assets/Level.DAT"}));
    FileEntry file("mem:/assets/level.dat", fs);
    EXPECT_EQ(fs.GetFileSize(file), 11u);
    EXPECT_FALSE(fs.IsDirectory(file));
    EXPECT_TRUE(fs.IsAccessible(file));
}

TEST(MemoryFileSystem, CopiesShareBytesUntilEitherSideIsWritten)
{
    MemoryFileSystem fs;
    ASSERT_TRUE(MemoryWriteText(fs, "mem:/a", "original"));
    FileEntry a("mem:/a", fs), b("mem:/b", fs), c("mem:/c", fs);
    ASSERT_TRUE(fs.Copy(a, b));
    ASSERT_TRUE(MemoryWriteText(fs, "mem:/b", "copy changed"));
    EXPECT_EQ(MemoryReadText(fs, "mem:/a"), "original");
    EXPECT_EQ(MemoryReadText(fs, "mem:/b"), "copy changed");
    // Writing the source after a copy leaves the copy as it was.
    ASSERT_TRUE(fs.Copy(a, c));
    ASSERT_TRUE(MemoryWriteText(fs, "mem:/a", "source changed"));
    EXPECT_EQ(MemoryReadText(fs, "mem:/c"), "original");
    FileEntry missing("mem:/none", fs), folder("mem:/folder", fs);
    EXPECT_FALSE(fs.Copy(missing, b));
    ASSERT_TRUE(fs.CreateDirectory(folder));
    EXPECT_FALSE(fs.Copy(folder, b));
}

TEST(MemoryFileSystem, ReadersAndWritersExcludeEachOther)
{
    MemoryFileSystem fs;
    FileEntry writerEntry("mem:/f", fs), readerEntry("mem:/F", fs), second("mem:/f", fs);
    FileAccessor writer, reader, another;
    ASSERT_TRUE(writer.Open(writerEntry, kFileOpenWrite));
    EXPECT_TRUE(fs.Lock(writerEntry, 2));
    EXPECT_FALSE(reader.Open(readerEntry, kFileOpenRead));
    EXPECT_FALSE(another.Open(second, kFileOpenReadWrite));
    FileEntry copy("mem:/g", fs);
    EXPECT_FALSE(fs.Copy(writerEntry, copy));
    writer.Close();
    EXPECT_TRUE(reader.Open(readerEntry, kFileOpenRead));
    EXPECT_FALSE(fs.Lock(writerEntry, 2));
    EXPECT_FALSE(writer.Open(writerEntry, FileOpenMode(4)));
}

TEST(MemoryFileSystem, DeleteTouchCreateAndMoveRules)
{
    MemoryFileSystem fs;
    FileEntry dir("mem:/dir", fs), sibling("mem:/dir-x", fs), root("mem:/", fs);
    ASSERT_TRUE(fs.CreateDirectory(dir));
    EXPECT_EQ(dir.GetError(), 0u);
    EXPECT_FALSE(fs.CreateDirectory(dir));
    EXPECT_EQ(dir.GetError(), UInt32(kFileErrorAlreadyExists));
    ASSERT_TRUE(MemoryWriteText(fs, "mem:/dir/file", "x"));
    ASSERT_TRUE(MemoryWriteText(fs, "mem:/dir-x", "sibling"));
    FileEntry file("mem:/dir/file", fs);
    EXPECT_FALSE(fs.Touch(file));
    EXPECT_EQ(MemoryReadText(fs, "mem:/dir/file"), "x");
    FileEntry fresh("mem:/fresh", fs);
    EXPECT_TRUE(fs.Touch(fresh));
    EXPECT_EQ(MemoryReadText(fs, "mem:/fresh"), "");

    EXPECT_FALSE(fs.Delete(dir, false));
    EXPECT_EQ(MemoryReadText(fs, "mem:/dir/file"), "x");
    EXPECT_FALSE(fs.Delete(root, true));

    // Move a folder with its file; the old paths are gone, the sibling untouched.
    FileEntry moved("mem:/Moved", fs);
    ASSERT_TRUE(fs.Move(dir, moved));
    EXPECT_EQ(MemoryReadText(fs, "mem:/moved/file"), "x");
    EXPECT_FALSE(fs.IsAccessible(file));
    EXPECT_EQ(MemoryListing(fs, "mem:/moved", false), (std::set<std::string>{"mem:/Moved/file"}));
    FileEntry into("mem:/moved/inner", fs);
    EXPECT_FALSE(fs.Move(moved, into));
    FileAccessor writer;
    FileEntry movedFile("mem:/moved/file", fs);
    ASSERT_TRUE(writer.Open(movedFile, kFileOpenReadWrite));
    FileEntry elsewhere("mem:/elsewhere", fs);
    EXPECT_FALSE(fs.Move(moved, elsewhere));
    writer.Close();

    EXPECT_TRUE(fs.Delete(moved, true));
    EXPECT_FALSE(fs.IsAccessible(movedFile));
    EXPECT_EQ(MemoryReadText(fs, "mem:/dir-x"), "sibling");
    EXPECT_EQ(MemoryListing(fs, "mem:/", false), (std::set<std::string>{"mem:/dir-x", "mem:/fresh"}));
}

TEST(MemoryFileSystem, FileFlagsKeepEveryBitAndHiddenIsReported)
{
    MemoryFileSystem fs;
    ASSERT_TRUE(MemoryWriteText(fs, "mem:/a", "x"));
    FileEntry file("mem:/a", fs), missing("mem:/none", fs);
    struct Case
    {
        UInt32 mask;
        UInt32 value;
        bool hidden;
    };
    // Applied in order: each step changes only the bits of its mask.
    const Case steps[] = {
        {kFileFlagHidden, kFileFlagHidden, true},
        {0x9, 0x9, true}, // other bits leave the hidden bit alone
        {kFileFlagHidden, 0, false},
        {0x8, 0x8 | kFileFlagHidden, true}, // value bits are taken as given, outside the mask too
        {~0u, 0x1, false},
    };
    for (const Case& c : steps)
    {
        SCOPED_TRACE(testing::Message() << c.mask << "/" << c.value);
        EXPECT_TRUE(fs.SetFileFlags(file, c.mask, c.value));
        EXPECT_EQ(fs.IsHidden(file), c.hidden);
    }
    EXPECT_FALSE(fs.SetFileFlags(missing, kFileFlagHidden, kFileFlagHidden));
    EXPECT_FALSE(fs.IsHidden(missing));

    // A moved file keeps its flags.
    ASSERT_TRUE(fs.SetFileFlags(file, kFileFlagHidden, kFileFlagHidden));
    FileEntry moved("mem:/b", fs);
    ASSERT_TRUE(fs.Move(file, moved));
    EXPECT_TRUE(fs.IsHidden(moved));
}

TEST(MemoryFileSystem, TableIsCountedUnderTheFileLabel)
{
    MemoryFileSystem fs;
    const MemoryLabelStats before = GetMemoryLabelStats(kMemFile);
    constexpr int kFolders = 50;
    for (int i = 0; i < kFolders; ++i)
    {
        char path[32];
        snprintf(path, sizeof(path), "mem:/f%d", i); // keys short enough to stay inside the string
        FileEntry folder(path, fs);
        ASSERT_TRUE(fs.CreateDirectory(folder));
    }
    // Each folder is its entry and its table node: both under File.
    const MemoryLabelStats during = GetMemoryLabelStats(kMemFile);
    EXPECT_EQ(during.allocationCount - before.allocationCount, 2 * kFolders);
    for (int i = 0; i < kFolders; ++i)
    {
        char path[32];
        snprintf(path, sizeof(path), "mem:/f%d", i);
        FileEntry folder(path, fs);
        ASSERT_TRUE(fs.Delete(folder, false));
    }
    const MemoryLabelStats after = GetMemoryLabelStats(kMemFile);
    EXPECT_EQ(after.allocationCount, before.allocationCount);
    EXPECT_EQ(after.allocatedBytes, before.allocatedBytes);
}

TEST(MemoryFileSystem, OpenFilesKeepTheirBytesAfterDelete)
{
    MemoryFileSystem fs;
    ASSERT_TRUE(MemoryWriteText(fs, "mem:/f", "kept"));
    FileEntry entry("mem:/f", fs);
    FileAccessor reader;
    ASSERT_TRUE(reader.Open(entry, kFileOpenRead));
    FileEntry other("mem:/f", fs);
    ASSERT_TRUE(fs.Delete(other, false));
    char text[4];
    UInt64 read = 0;
    ASSERT_TRUE(reader.Read(4, text, &read));
    EXPECT_EQ(std::string(text, 4), "kept");
}

TEST(MemoryFileSystem, InstalledFileSystemServesMemPathsWhileUsed)
{
    MemoryFileSystem& installed = InstallMemoryFileSystem();
    EXPECT_EQ(&installed, &InstallMemoryFileSystem());
    FileSystem& global = GetGlobalFileSystem();
    ASSERT_EQ(global.AcquireMemoryFileSystem(), &installed);
    {
        FileEntry entry("mem:/global/test.bin");
        EXPECT_EQ(entry.GetHandler(), &installed);
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kFileOpenWrite));
        UInt64 written = 0;
        EXPECT_TRUE(accessor.Write(3, "abc", &written));
        accessor.Close();
        EXPECT_EQ(entry.GetSize(), 3u);
        EXPECT_TRUE(global.Delete("mem:/global/test.bin", false));
    }
    global.ReleaseMemoryFileSystem();
    FileEntry after("mem:/global/test.bin");
    EXPECT_NE(after.GetHandler(), &installed);
}

// Random sequences of writes, copies, deletes, touches and folder creations on paths spelled
// in mixed case, checked after every step against a reference map of lower-cased paths.
TEST(MemoryFileSystem, RandomOperationSequencesMatchAReferenceModel)
{
    const char* names[] = {"a", "B", "dir/x", "Dir/Y", "dir/sub/z", "other"};
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        MemoryFileSystem fs;
        std::map<std::string, std::string> files; // lower-cased path -> contents
        std::set<std::string> folders;
        unsigned x = seed;
        auto next = [&x](unsigned n)
        {
            x = x * 1103515245u + 12345u;
            return (x >> 16) % n;
        };
        auto spell = [&](const std::string& name)
        {
            std::string out = "mem:/" + name;
            for (char& c : out)
                if (next(2) == 0)
                    c = char(toupper(c));
            out.replace(0, 5, "mem:/");
            return out;
        };
        auto lower = [](std::string s)
        {
            for (char& c : s)
                c = char(tolower(c));
            return s;
        };
        for (int step = 0; step < 60; ++step)
        {
            const std::string name = names[next(6)];
            const std::string key = lower(name);
            const std::string path = spell(name);
            FileEntry entry(path.c_str(), fs);
            switch (next(5))
            {
            case 0:
            {
                const std::string text = "v" + std::to_string(step);
                const bool ok = MemoryWriteText(fs, path.c_str(), text);
                EXPECT_EQ(ok, folders.count(key) == 0) << path;
                if (ok)
                    files[key] = text;
                break;
            }
            case 1:
            {
                const std::string other = names[next(6)];
                FileEntry destination(spell(other).c_str(), fs);
                const bool expected = files.count(key) != 0; // onto a folder too: it becomes the copy
                const bool ok = fs.Copy(entry, destination);
                EXPECT_EQ(ok, expected) << path << " -> " << other;
                if (ok)
                {
                    files[lower(other)] = files[key];
                    folders.erase(lower(other));
                }
                break;
            }
            case 2:
            {
                const bool ok = fs.Delete(entry, true);
                const bool exists = files.count(key) != 0 || folders.count(key) != 0;
                EXPECT_EQ(ok, exists) << path;
                if (ok)
                {
                    files.erase(key);
                    folders.erase(key);
                    for (auto it = files.begin(); it != files.end();)
                        it = it->first.rfind(key + "/", 0) == 0 ? files.erase(it) : std::next(it);
                    for (auto it = folders.begin(); it != folders.end();)
                        it = it->rfind(key + "/", 0) == 0 ? folders.erase(it) : std::next(it);
                }
                break;
            }
            case 3:
            {
                const bool exists = files.count(key) != 0 || folders.count(key) != 0;
                EXPECT_EQ(fs.Touch(entry), !exists) << path;
                if (!exists)
                    files[key] = "";
                break;
            }
            default:
            {
                const bool exists = files.count(key) != 0 || folders.count(key) != 0;
                EXPECT_EQ(fs.CreateDirectory(entry), !exists) << path;
                if (!exists)
                    folders.insert(key);
                break;
            }
            }
            for (const auto& file : files)
                ASSERT_EQ(MemoryReadText(fs, spell(file.first).c_str()), file.second)
                    << "seed " << seed << " step " << step;
        }
    }
}
