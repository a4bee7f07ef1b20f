// MemoryFileSystem: whole files and folders kept in memory under "mem:/". Paths compare without
// regard to ASCII case (keys are lower-cased; the first spelling is kept for listings). Files are
// MemoryFile objects over shared multi-block data; a copy shares the bytes until one side is
// opened for writing. One recursive lock guards the table and the entries; reads and writes of
// open files go through the data's own lock, so open files can be used from several threads.
#pragma once
#include "Runtime/Core/Files/FileAccessorHandler.h"
#include "Runtime/Core/Threads/Mutex.h"

struct MemoryFileEntry;
struct MemoryFileSystemData;

class MemoryFileSystem final : public FileAccessorHandler
{
public:
    explicit MemoryFileSystem(const char* mountPoint = "mem:/");
    ~MemoryFileSystem() override;
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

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
    bool IsHidden(FileEntry& entry) override;
    FileTime GetLastModified(FileEntry& entry) override;
    // Locks nothing: answers whether the file is opened for writing.
    bool Lock(FileEntry& entry, UInt32 mode) override;
    bool SetFileFlags(FileEntry& entry, UInt32 mask, UInt32 value) override;
    bool Touch(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    // Not supported: a recursive delete is Delete with the flag set.
    bool DeleteRecursive(FileEntry& entry) override { return AnswerNotSupported(entry); }
    bool Copy(FileEntry& source, FileEntry& destination) override;
    bool Move(FileEntry& source, FileEntry& destination) override;
    // False: the bytes live in memory, nowhere a path could name.
    bool GetRealFileLocation(FileEntry&, core::string*, UInt64*, UInt64*) override { return false; }
    bool Enumerate(const char* path, FileEnumerationList& outList, bool recursive, void* unused,
                   UInt32 flags) override;
    bool IsAccessible(FileEntry& entry) override;

private:
    void FreeEntry(MemoryFileEntry* entry);

    core::string m_MountPoint;
    MemoryFileSystemData* m_Data; // guarded by m_Lock
    Mutex m_Lock;
};

// Creates the process's memory file system once and registers it with the global file system,
// which mounts it while somebody uses it (FileSystem::AcquireMemoryFileSystem).
MemoryFileSystem& InstallMemoryFileSystem();
