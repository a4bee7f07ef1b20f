// The handler layer: default operations, mounting and lookup order, handler chains, the memory
// file system's use count, the single-file adapter, absolute paths and the local disk's
// application folders.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileAccessorHandler.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/HandlerChain.h"
#include "Runtime/Core/Files/IFile.h"
#include "Runtime/Core/Files/LocalFileSystemPosix.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Memory/Memory.h"

namespace
{
// An in-memory file; counts destructions so ownership can be checked.
class TestMemoryFile : public IFile
{
public:
    explicit TestMemoryFile(std::string data, int* destroyed = nullptr)
        : m_Data(std::move(data)), m_Destroyed(destroyed)
    {
    }
    ~TestMemoryFile() override
    {
        if (m_Destroyed != nullptr)
            ++*m_Destroyed;
    }
    bool failClose = false;

    bool IsOpen() const override { return m_Open; }
    bool Close() override
    {
        m_Open = false;
        return !failClose;
    }
    bool ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* outCount) override
    {
        const UInt64 available = position < m_Data.size() ? m_Data.size() - position : 0;
        *outCount = size < available ? size : available;
        memcpy(buffer, m_Data.data() + (position < m_Data.size() ? position : 0), *outCount);
        return true;
    }
    bool Read(UInt64 size, void* buffer, UInt64* outCount) override
    {
        ReadAt(m_Position, size, buffer, outCount);
        m_Position += *outCount;
        return true;
    }
    bool WriteAt(UInt64 position, UInt64 size, const void* buffer, UInt64* outCount) override
    {
        if (m_Data.size() < position + size)
            m_Data.resize(position + size);
        memcpy(&m_Data[position], buffer, size);
        *outCount = size;
        return true;
    }
    bool Write(UInt64 size, const void* buffer, UInt64* outCount) override
    {
        WriteAt(m_Position, size, buffer, outCount);
        m_Position += size;
        return true;
    }
    bool Seek(SInt64 offset, FileOrigin) override
    {
        m_Position = static_cast<UInt64>(offset);
        return true;
    }
    UInt64 GetPosition() const override { return m_Position; }
    bool SetLength(UInt64 length) override
    {
        m_Data.resize(length);
        return true;
    }
    UInt64 GetSize() const override { return m_Data.size(); }
    bool Flush() override { return true; }

    const std::string& Data() const { return m_Data; }

private:
    std::string m_Data;
    int* m_Destroyed;
    UInt64 m_Position = 0;
    bool m_Open = true;
};

// Implements only what a handler must; everything else is the base behaviour under test.
class MinimalHandler : public FileSystemHandler
{
public:
    bool deleteResult = true;
    int deleteCalls = 0;
    bool lastDeleteRecursive = false;

    bool Open(FileEntry&, FileOpenMode, UInt32) override { return false; }
    bool ReadAt(FileEntry&, UInt64, UInt64, void*, UInt64*) override { return false; }
    bool Read(FileEntry&, UInt64, void*, UInt64*) override { return false; }
    bool WriteAt(FileEntry&, UInt64, UInt64, const void*, UInt64*) override { return false; }
    bool Write(FileEntry&, UInt64, const void*, UInt64*) override { return false; }
    bool Close(FileEntry&) override { return true; }
    bool Seek(FileEntry&, SInt64, FileOrigin) override { return false; }
    UInt64 GetPosition(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, UInt64) override { return false; }
    UInt64 GetFileSize(FileEntry&) override { return 0; }
    bool CanHandlePath(const char*) override { return false; }
    bool ToAbsolutePath(const char*, core::string*) override { return false; }
    bool IsAbsolutePath(const char*) override { return false; }
    void BindEntry(FileEntry& entry) override { entry.SetHandler(this); }
    void UnbindEntry(FileEntry& entry) override { entry.SetHandler(nullptr); }
    const char* GetHandlerName() const override { return "Minimal"; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool recursive) override
    {
        ++deleteCalls;
        lastDeleteRecursive = recursive;
        return deleteResult;
    }
    bool GetRealFileLocation(FileEntry&, core::string*, UInt64*, UInt64*) override { return false; }
    bool Enumerate(const char*, FileEnumerationList&, bool, void*, UInt32) override { return false; }
    bool IsAccessible(FileEntry&) override { return false; }
};

// Claims the paths that start with its prefix and serves them from memory. A path containing
// "failclose" opens a file whose close fails.
class PrefixHandler : public FileAccessorHandler
{
public:
    explicit PrefixHandler(const char* prefix, const char* name = "Prefix") : m_Prefix(prefix), m_Name(name)
    {
    }

    bool Open(FileEntry& entry, FileOpenMode, UInt32) override
    {
        TestMemoryFile* file = KOVRA_NEW(TestMemoryFile, kMemFile)(std::string("served by ") + m_Name);
        file->failClose = strstr(entry.GetPath(), "failclose") != nullptr;
        entry.SetFile(file);
        return true;
    }
    bool CanHandlePath(const char* path) override
    {
        return strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
    }
    bool ToAbsolutePath(const char* path, core::string* outPath) override
    {
        if (!CanHandlePath(path))
            return false;
        *outPath = IsAbsolutePath(path)
                       ? path
                       : (m_Prefix + "abs/" + m_Name + "/" + (path + m_Prefix.size())).c_str();
        return true;
    }
    // Its absolute paths are the prefix followed by "abs/".
    bool IsAbsolutePath(const char* path) override
    {
        return CanHandlePath(path) && strncmp(path + m_Prefix.size(), "abs/", 4) == 0;
    }
    const char* GetHandlerName() const override { return m_Name.c_str(); }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool recursive) override
    {
        lastDeleteRecursive = recursive;
        return true;
    }
    bool GetRealFileLocation(FileEntry&, core::string*, UInt64*, UInt64*) override { return false; }
    bool Enumerate(const char*, FileEnumerationList&, bool, void*, UInt32) override { return false; }
    bool IsAccessible(FileEntry&) override { return true; }

    bool lastDeleteRecursive = false;

private:
    std::string m_Prefix;
    std::string m_Name;
};

// Unmounts on scope exit so a failing test does not leave handlers in the global file system.
struct ScopedMount
{
    explicit ScopedMount(FileSystemHandler* h) : handler(h)
    {
        mounted = GetGlobalFileSystem().MountHandler(h);
    }
    ~ScopedMount() { GetGlobalFileSystem().UnmountHandler(handler); }
    FileSystemHandler* handler;
    bool mounted;
};

std::string ReadAllThrough(FileEntry& entry)
{
    FileAccessor accessor;
    if (!accessor.Open(entry, kFileOpenRead))
        return "<open failed>";
    char buffer[64] = {};
    UInt64 read = 0;
    accessor.Read(sizeof(buffer) - 1, buffer, &read);
    return std::string(buffer, read);
}
} // namespace

TEST(FileSystemHandler, DefaultOperationsFailAsDocumented)
{
    struct Case
    {
        const char* name;
        std::function<bool(FileSystemHandler&, FileEntry&)> call;
        bool flagsNotSupported;
    };
    const Case cases[] = {
        {"GetParentDirectory",
         [](FileSystemHandler& h, FileEntry&)
         {
             core::string s;
             return h.GetParentDirectory("/a/b", &s);
         },
         false},
        {"GetLastPathComponent",
         [](FileSystemHandler& h, FileEntry&)
         {
             core::string s;
             return h.GetLastPathComponent("/a/b", &s);
         },
         false},
        {"IsHidden", [](FileSystemHandler& h, FileEntry& e) { return h.IsHidden(e); }, true},
        {"IsSymLink", [](FileSystemHandler& h, FileEntry& e) { return h.IsSymLink(e); }, true},
        {"IsReadOnly", [](FileSystemHandler& h, FileEntry& e) { return h.IsReadOnly(e); }, true},
        {"GetLastModified", [](FileSystemHandler& h, FileEntry& e) { return h.GetLastModified(e) != 0; },
         true},
        {"Lock", [](FileSystemHandler& h, FileEntry& e) { return h.Lock(e, kFileLockExclusive); }, true},
        {"IsLocked", [](FileSystemHandler& h, FileEntry& e) { return h.IsLocked(e); }, false},
        {"SetFileFlags", [](FileSystemHandler& h, FileEntry& e) { return h.SetFileFlags(e, 9, 9); }, false},
        {"Touch", [](FileSystemHandler& h, FileEntry& e) { return h.Touch(e); }, false},
        {"GetRealPath",
         [](FileSystemHandler& h, FileEntry& e)
         {
             core::string s;
             return h.GetRealPath(e, &s);
         },
         true},
        {"LockFile", [](FileSystemHandler& h, FileEntry& e) { return h.LockFile(e, kFileLockExclusive); },
         true},
        {"SetReadOnly", [](FileSystemHandler& h, FileEntry& e) { return h.SetReadOnly(e, true); }, true},
        {"Copy",
         [](FileSystemHandler& h, FileEntry& e)
         {
             FileEntry d("/d", h);
             return h.Copy(e, d);
         },
         true},
        {"Move",
         [](FileSystemHandler& h, FileEntry& e)
         {
             FileEntry d("/d", h);
             return h.Move(e, d);
         },
         true},
        {"SetLastModified", [](FileSystemHandler& h, FileEntry& e) { return h.SetLastModified(e, 5); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MinimalHandler handler;
        FileEntry entry("/some/file", handler);
        ASSERT_EQ(entry.GetHandler(), &handler);
        EXPECT_FALSE(c.call(handler, entry));
        EXPECT_EQ(entry.GetError(), c.flagsNotSupported ? kFileErrorNotSupported : kFileErrorNone);
    }
}

TEST(FileSystemHandler, DeleteRecursiveIsDeleteWithTheFlagAndKeepsItsAnswer)
{
    for (bool deleteResult : {true, false})
    {
        SCOPED_TRACE(deleteResult);
        MinimalHandler handler;
        handler.deleteResult = deleteResult;
        FileEntry entry("/folder", handler);
        EXPECT_EQ(handler.DeleteRecursive(entry), deleteResult);
        EXPECT_EQ(handler.deleteCalls, 1);
        EXPECT_TRUE(handler.lastDeleteRecursive);
    }
}

TEST(FileSystem, NewestMountedHandlerWinsAndDuplicatesAreRefused)
{
    FileSystem& fs = GetGlobalFileSystem();
    PrefixHandler older("vol:/", "older");
    PrefixHandler newer("vol:/", "newer");
    PrefixHandler other("other:/", "other");

    EXPECT_EQ(fs.FindHandler("vol:/x"), fs.GetRootHandler());
    ScopedMount a(&older), b(&newer), c(&other);
    ASSERT_TRUE(a.mounted && b.mounted && c.mounted);
    EXPECT_FALSE(fs.MountHandler(&older)); // already there: refused, not added twice

    struct Lookup
    {
        const char* path;
        FileSystemHandler* expected;
    };
    const Lookup lookups[] = {
        {"vol:/x", &newer},
        {"other:/y", &other},
        {"/tmp/z", fs.GetRootHandler()},
        {"vo", fs.GetRootHandler()},
    };
    for (const Lookup& l : lookups)
    {
        SCOPED_TRACE(l.path);
        EXPECT_EQ(fs.FindHandler(l.path), l.expected);
    }
    FileEntry entry("vol:/x");
    EXPECT_EQ(entry.GetHandler(), &newer);
    EXPECT_EQ(ReadAllThrough(entry), "served by newer");

    EXPECT_TRUE(fs.UnmountHandler(&newer));
    EXPECT_FALSE(fs.UnmountHandler(&newer)); // not there any more
    EXPECT_EQ(fs.FindHandler("vol:/x"), &older);
    // The refused duplicate mount left one copy: after one unmount the path falls to the root.
    EXPECT_TRUE(fs.UnmountHandler(&older));
    EXPECT_EQ(fs.FindHandler("vol:/x"), fs.GetRootHandler());
}

TEST(FileSystem, DeleteGoesToTheServingHandlerWithTheFlag)
{
    PrefixHandler handler("del:/");
    ScopedMount mount(&handler);
    for (bool recursive : {true, false})
    {
        handler.lastDeleteRecursive = !recursive;
        EXPECT_TRUE(GetGlobalFileSystem().Delete("del:/folder", recursive));
        EXPECT_EQ(handler.lastDeleteRecursive, recursive);
    }
}

TEST(FileSystem, AbsolutePathsAskNewestHandlerFirstThenTheRoot)
{
    FileSystem& fs = GetGlobalFileSystem();
    PrefixHandler archive("arc:/", "archive");
    ScopedMount mount(&archive);
    const core::string savedCurrent = fs.GetCurrentDirectory();
    fs.SetCurrentDirectory("/work/dir");

    struct Case
    {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"arc:/data/x", "arc:/abs/archive/data/x"}, // converted by the claiming handler
        {"arc:/abs/y", "arc:/abs/y"},               // reported absolute: unchanged
        {"/etc/hosts", "/etc/hosts"},               // absolute for the local disk
        {"rel/file.txt", "/work/dir/rel/file.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(PathToAbsolutePath(c.path).c_str(), c.expected);
    }
    EXPECT_STREQ(fs.ToAbsolutePath("arc:/q").c_str(), "arc:/abs/archive/q");
    EXPECT_STREQ(fs.ResolvePath("arc:/q").c_str(), "arc:/abs/archive/q");
    EXPECT_STREQ(fs.ResolvePath("rel").c_str(), "/work/dir/rel");
    EXPECT_TRUE(fs.IsAbsolutePath("/x"));
    EXPECT_TRUE(fs.IsAbsolutePath("arc:/abs/1"));
    EXPECT_FALSE(fs.IsAbsolutePath("x/y"));
    EXPECT_STREQ(GetCurrentDirectory().c_str(), "/work/dir");

    fs.SetCurrentDirectory(savedCurrent.c_str());
}

// A mounted handler that joins every path it is given to its prefix (as a bundle's does) must not
// claim local paths: they stay the local disk's in both conversions.
class JoinEverythingHandler : public PrefixHandler
{
public:
    JoinEverythingHandler() : PrefixHandler("join:/") {}
    bool ToAbsolutePath(const char* path, core::string* outPath) override
    {
        *outPath = core::string("join:/");
        outPath->append(path);
        return true;
    }
};

TEST(FileSystem, AHandlerConvertsOnlyThePathsItServes)
{
    FileSystem& fs = GetGlobalFileSystem();
    JoinEverythingHandler joiner;
    ScopedMount mount(&joiner);
    const core::string savedCurrent = fs.GetCurrentDirectory();
    fs.SetCurrentDirectory("/work/dir");
    EXPECT_STREQ(PathToAbsolutePath("/tmp/x").c_str(), "/tmp/x");
    EXPECT_STREQ(PathToAbsolutePath("rel").c_str(), "/work/dir/rel");
    EXPECT_STREQ(fs.ResolvePath("rel").c_str(), "/work/dir/rel");
    EXPECT_STREQ(PathToAbsolutePath("join:/a").c_str(), "join:/join:/a");
    fs.SetCurrentDirectory(savedCurrent.c_str());
}

TEST(FileSystem, MemoryFileSystemIsMountedWhileItHasUsers)
{
    FileSystem& fs = GetGlobalFileSystem();
    {
        ScopedLogCapture log;
        EXPECT_EQ(fs.AcquireMemoryFileSystem(), nullptr);
        EXPECT_TRUE(log.Contains("memory file system"));
        EXPECT_EQ(fs.GetMemoryFileSystemUseCount(), 0);
    }
    PrefixHandler memory("mem:/", "memory");
    fs.SetMemoryFileSystem(&memory);
    EXPECT_EQ(fs.FindHandler("mem:/a"), fs.GetRootHandler());
    EXPECT_EQ(fs.AcquireMemoryFileSystem(), &memory);
    EXPECT_EQ(fs.AcquireMemoryFileSystem(), &memory);
    EXPECT_EQ(fs.FindHandler("mem:/a"), &memory);
    fs.ReleaseMemoryFileSystem();
    EXPECT_EQ(fs.FindHandler("mem:/a"), &memory); // one user left
    fs.ReleaseMemoryFileSystem();
    EXPECT_EQ(fs.FindHandler("mem:/a"), fs.GetRootHandler());
    EXPECT_FALSE(fs.UnmountHandler(&memory)); // really gone, not mounted twice
    {
        ScopedLogCapture log;
        fs.ReleaseMemoryFileSystem(); // one release too many: refused
        EXPECT_EQ(fs.GetMemoryFileSystemUseCount(), 0);
        EXPECT_TRUE(log.Contains("memoryUseCount"));
    }
    fs.SetMemoryFileSystem(nullptr);
}

TEST(HandlerChain, NewestClaimingMemberServesAndEntriesBindToIt)
{
    PrefixHandler base("", "base"); // claims everything
    PrefixHandler data("data/", "data");
    HandlerChain chain;
    chain.AddHandler(&base);
    chain.AddHandler(&data);

    FileEntry viaData("data/level1", chain);
    FileEntry viaBase("other/file", chain);
    EXPECT_EQ(viaData.GetHandler(), &data);
    EXPECT_EQ(viaBase.GetHandler(), &base);
    EXPECT_EQ(ReadAllThrough(viaData), "served by data");

    // Operations called on the chain itself route the same way.
    core::string absolute;
    EXPECT_TRUE(chain.ToAbsolutePath("data/x", &absolute));
    EXPECT_STREQ(absolute.c_str(), "data/abs/data/x");
    EXPECT_TRUE(chain.CanHandlePath("anything"));

    HandlerChain empty;
    FileEntry unclaimed("x", empty);
    EXPECT_FALSE(unclaimed.IsBound());
    EXPECT_FALSE(empty.Open(unclaimed, kFileOpenRead, 0));
    EXPECT_EQ(unclaimed.GetError(), kFileErrorNotSupported);
}

TEST(IFileAdapter, ForwardsToItsFileAndDestroysAnOwnedFileOnClose)
{
    for (bool owns : {true, false})
    {
        SCOPED_TRACE(owns);
        int destroyed = 0;
        TestMemoryFile* file = KOVRA_NEW(TestMemoryFile, kMemFile)("ring buffer bytes", &destroyed);
        {
            IFileAdapter adapter(file, owns, kMemFile);
            FileEntry entry("ring", adapter);
            FileAccessor accessor;
            ASSERT_TRUE(accessor.Open(entry, kFileOpenRead));
            EXPECT_EQ(accessor.Size(), 17u);
            char buffer[8] = {};
            UInt64 read = 0;
            EXPECT_TRUE(accessor.ReadAtPosition(5, 6, buffer, &read));
            EXPECT_EQ(std::string(buffer, read), "buffer");
            FileEntry second("ring", adapter);
            FileAccessor other;
            EXPECT_FALSE(other.Open(second, kFileOpenRead)); // already handed out
            EXPECT_EQ(other.GetError(), kFileErrorOpenFailed);
            EXPECT_TRUE(accessor.Close());
            EXPECT_EQ(destroyed, owns ? 1 : 0);
            EXPECT_FALSE(accessor.Open(entry, kFileOpenRead)); // closed file cannot reopen
        }
        EXPECT_EQ(destroyed, owns ? 1 : 0); // the adapter does not destroy it twice
        if (!owns)
            KOVRA_DELETE(file, kMemFile);
    }
}

TEST(File, FailedCloseLogsThePath)
{
    PrefixHandler handler("closing:/");
    ScopedMount mount(&handler);
    for (const char* path : {"closing:/failclose.bin", "closing:/fine.bin"})
    {
        SCOPED_TRACE(path);
        const bool shouldFail = strstr(path, "failclose") != nullptr;
        ScopedLogCapture log;
        File file;
        ASSERT_TRUE(file.Open(path, kFileOpenRead));
        const std::string resolved = file.GetPath().c_str();
        EXPECT_EQ(resolved, std::string("closing:/abs/Prefix/") + (path + 9));
        EXPECT_EQ(file.Close(), !shouldFail);
        EXPECT_EQ(log.Contains(("Closing file " + resolved).c_str()), shouldFail);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(file.Close()); // nothing open any more
    }
}

TEST(LocalFileSystemPosix, ApplicationFoldersFollowTheApplicationPath)
{
    LocalFileSystemPosix local;
    EXPECT_FALSE(local.GetApplicationPath().empty()); // the running executable by default
    local.SetApplicationPath("/apps/Game.app/Game");
    EXPECT_STREQ(local.GetApplicationPath().c_str(), "/apps/Game.app/Game");
    EXPECT_STREQ(local.GetApplicationContentsPath().c_str(), "/apps/Game.app");
    EXPECT_STREQ(local.GetDataDirectory().c_str(), "/apps/Game.app/Data");
    EXPECT_STREQ(local.GetManagedDirectory().c_str(), "/apps/Game.app/Data/Managed");
    FileEntry entry("/anything", local);
    EXPECT_TRUE(local.SetFileFlags(entry, 0x9, 0x9));
}
