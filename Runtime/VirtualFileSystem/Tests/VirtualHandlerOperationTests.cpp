// What the archive and memory file systems answer for operations they do not provide: the base
// handler's answer, "not supported" on the entry, so a caller can tell a missing operation from a
// failed one; and nothing in the file system changes.
#include <gtest/gtest.h>

#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/Tests/ArchiveTestUtilities.h"

namespace
{
// How a handler answers one operation on an existing file.
enum class VirtualAnswer
{
    Provided,     // a real operation, tested with the handler's own rules
    NotSupported, // false, entry error kFileErrorNotSupported
    PlainFalse,   // false, entry error untouched (the base's answer for plain queries)
};

struct VirtualOperationCase
{
    const char* name;
    bool (*call)(FileSystemHandler& handler, FileEntry& entry);
    VirtualAnswer archive;
    VirtualAnswer memory;
};

const VirtualOperationCase kVirtualOperationCases[] = {
    {"SetLength", [](FileSystemHandler& h, FileEntry& e) { return h.SetLength(e, 1); },
     VirtualAnswer::NotSupported, VirtualAnswer::Provided},
    {"IsHidden", [](FileSystemHandler& h, FileEntry& e) { return h.IsHidden(e); },
     VirtualAnswer::NotSupported, VirtualAnswer::Provided},
    {"IsSymLink", [](FileSystemHandler& h, FileEntry& e) { return h.IsSymLink(e); },
     VirtualAnswer::NotSupported, VirtualAnswer::NotSupported},
    {"IsReadOnly", [](FileSystemHandler& h, FileEntry& e) { return h.IsReadOnly(e); },
     VirtualAnswer::NotSupported, VirtualAnswer::NotSupported},
    {"GetLastModified", [](FileSystemHandler& h, FileEntry& e) { return h.GetLastModified(e) != 0; },
     VirtualAnswer::NotSupported, VirtualAnswer::Provided},
    {"Lock", [](FileSystemHandler& h, FileEntry& e) { return h.Lock(e, kFileLockExclusive); },
     VirtualAnswer::NotSupported, VirtualAnswer::Provided},
    {"IsLocked", [](FileSystemHandler& h, FileEntry& e) { return h.IsLocked(e); }, VirtualAnswer::PlainFalse,
     VirtualAnswer::PlainFalse},
    {"SetFileFlags", [](FileSystemHandler& h, FileEntry& e) { return h.SetFileFlags(e, 4, 4); },
     VirtualAnswer::PlainFalse, VirtualAnswer::Provided},
    {"Touch", [](FileSystemHandler& h, FileEntry& e) { return h.Touch(e); }, VirtualAnswer::PlainFalse,
     VirtualAnswer::Provided},
    {"CreateDirectory", [](FileSystemHandler& h, FileEntry& e) { return h.CreateDirectory(e); },
     VirtualAnswer::NotSupported, VirtualAnswer::Provided},
    {"Delete", [](FileSystemHandler& h, FileEntry& e) { return h.Delete(e, false); },
     VirtualAnswer::NotSupported, VirtualAnswer::Provided},
    {"DeleteRecursive", [](FileSystemHandler& h, FileEntry& e) { return h.DeleteRecursive(e); },
     VirtualAnswer::NotSupported, VirtualAnswer::NotSupported},
    {"GetRealPath",
     [](FileSystemHandler& h, FileEntry& e)
     {
         core::string path;
         return h.GetRealPath(e, &path);
     },
     VirtualAnswer::NotSupported, VirtualAnswer::NotSupported},
    {"LockFile", [](FileSystemHandler& h, FileEntry& e) { return h.LockFile(e, kFileLockExclusive); },
     VirtualAnswer::NotSupported, VirtualAnswer::NotSupported},
    {"SetReadOnly", [](FileSystemHandler& h, FileEntry& e) { return h.SetReadOnly(e, true); },
     VirtualAnswer::NotSupported, VirtualAnswer::NotSupported},
    {"Copy",
     [](FileSystemHandler& h, FileEntry& e)
     {
         FileEntry destination("vfs:/copy", h);
         return h.Copy(e, destination);
     },
     VirtualAnswer::NotSupported, VirtualAnswer::Provided},
    {"Move",
     [](FileSystemHandler& h, FileEntry& e)
     {
         FileEntry destination("vfs:/moved", h);
         return h.Move(e, destination);
     },
     VirtualAnswer::NotSupported, VirtualAnswer::Provided},
    {"SetLastModified", [](FileSystemHandler& h, FileEntry& e) { return h.SetLastModified(e, 5); },
     VirtualAnswer::NotSupported, VirtualAnswer::NotSupported},
};

// Runs every case the handler does not provide on the file at path, whose bytes must survive.
void ExpectVirtualAnswers(FileSystemHandler& handler, const char* path, bool archive)
{
    for (const VirtualOperationCase& c : kVirtualOperationCases)
    {
        const VirtualAnswer answer = archive ? c.archive : c.memory;
        if (answer == VirtualAnswer::Provided)
            continue;
        SCOPED_TRACE(c.name);
        FileEntry entry(path, handler);
        ASSERT_EQ(entry.GetHandler(), &handler);
        entry.SetError(kFileErrorOpenFailed); // a stale code the plain answers leave in place
        EXPECT_FALSE(c.call(handler, entry));
        EXPECT_EQ(entry.GetError(), UInt32(answer == VirtualAnswer::NotSupported ? kFileErrorNotSupported
                                                                                 : kFileErrorOpenFailed));
        EXPECT_TRUE(handler.IsAccessible(entry));
        EXPECT_EQ(handler.GetFileSize(entry), 3u);
    }
}
} // namespace

TEST(VirtualFileSystemHandlers, ArchiveAnswersNotSupportedForWhatItDoesNotProvide)
{
    MemoryArchive archive(BuildArchiveBytes({{"f", ArchiveBytes(3, 7)}}, ArchiveBuildOptions()));
    ASSERT_EQ(archive.Open(), ArchiveReadResult::Ok);
    ArchiveFileSystem fs(kMemFile, "vfs:");
    fs.AddReader(archive.reader);
    ExpectVirtualAnswers(fs, "vfs:/f", true);
    FileEntry copy("vfs:/copy", fs);
    EXPECT_FALSE(fs.IsAccessible(copy));
    fs.RemoveReader(archive.reader);
    archive.reader->ReleaseFile();
}

TEST(VirtualFileSystemHandlers, MemoryAnswersNotSupportedForWhatItDoesNotProvide)
{
    MemoryFileSystem fs("vfs:/");
    {
        FileEntry entry("vfs:/f", fs);
        FileAccessor writer;
        ASSERT_TRUE(writer.Open(entry, kFileOpenWrite));
        UInt64 written = 0;
        ASSERT_TRUE(writer.Write(3, "abc", &written));
    }
    ExpectVirtualAnswers(fs, "vfs:/f", false);
}
