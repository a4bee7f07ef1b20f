// MemoryFileSystem: whole files and folders kept in memory under "mem:/". Paths compare without
// regard to ASCII case (keys are lower-cased; the first spelling is kept for listings). Files are
// MemoryFile objects over shared multi-block data; a copy shares the bytes until one side is
// opened for writing. One recursive lock guards the table and the entries; reads and writes of
// open files go through the data's own lock, so open files can be used from several threads.
#pragma once
#include <map>

#include "Runtime/Core/Files/FileAccessorHandler.h"
#include "Runtime/Core/Threads/Mutex.h"

struct MemoryFileEntry;

class MemoryFileSystem final : public FileAccessorHandler
{
public:
    explicit MemoryFileSystem(const char* mountPoint = "mem:/");
    ~MemoryFileSystem() override;

    // Caller holds the lock (or accepts the race); the entry of the path, created when missing.
    MemoryFileEntry* GetOrCreateEntry(const char* path, bool asDirectory);
    MemoryFileEntry* FindEntry(const char* path);
    // The lower-cased key of a path (mount point, leading and trailing '/' dropped).
    core::string NormalizePath(const char* path, core::string* outSpelling = nullptr) const;
    Mutex& GetLock() { return m_Lock; }

    bool Open(FileEntry& entry, FileOpenMode mode, UInt32 flags) override;
    bool Close(FileEntry& entry) override;
    UInt64 GetFileSize(FileEntry& entry) override;
    bool CanHandlePath(const char* path) override;
    bool ToAbsolutePath(const char* path, core::string* outPath) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetHandlerName() const override { return "Memory"; }
    bool GetParentDirectory(const char* path, core::string* outParent) override;
    bool GetLastPathComponent(const char* path, core::string* outComponent) override;
    bool IsDirectory(FileEntry& entry) override;
    bool ReservedSlot21(FileEntry& entry) override;
    bool IsSymLink(FileEntry&) override { return false; }
    FileTime GetLastModified(FileEntry& entry) override;
    bool Lock(FileEntry& entry, UInt32 mode) override;
    bool IsLocked(FileEntry&) override { return false; }
    bool SetFileFlags(FileEntry& entry, UInt32 mask, UInt32 value) override;
    bool Touch(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry&) override { return false; }
    bool GetRealPath(FileEntry&, core::string*) override { return false; }
    bool LockFile(FileEntry& entry, UInt32 mode) override;
    bool Copy(FileEntry& source, FileEntry& destination) override;
    bool Move(FileEntry& source, FileEntry& destination) override;
    core::string ReservedSlot37(FileEntry&) override { return core::string(); }
    core::string ReservedSlot38(FileEntry&) override { return core::string(); }
    bool GetRealFileLocation(FileEntry&, core::string*, UInt64*, UInt64*) override { return false; }
    bool Enumerate(const char* path, FileEnumerationList& outList, bool recursive, void* unused,
                   UInt32 flags) override;
    bool SetLastModified(FileEntry& entry, FileTime time) override;
    bool IsAccessible(FileEntry& entry) override;

private:
    struct KeyLess
    {
        bool operator()(const core::string& a, const core::string& b) const;
    };
    typedef std::map<core::string, MemoryFileEntry*, KeyLess> EntryMap;
    void FreeEntry(MemoryFileEntry* entry);

    core::string m_MountPoint;
    EntryMap m_Entries;
    Mutex m_Lock;
};

// Creates the process's memory file system once and registers it with the global file system,
// which mounts it while somebody uses it (FileSystem::AcquireMemoryFileSystem).
MemoryFileSystem& InstallMemoryFileSystem();
