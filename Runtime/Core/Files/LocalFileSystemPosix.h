// LocalFileSystemPosix: the handler for the device's own disk, over POSIX calls. The global file
// system owns one and falls back to it for every path no mounted handler claims. Relative paths
// are taken from the current folder when one is set, else from the process's working folder.
// It also answers where the application and its data live, from a recorded application path
// (the executable) that start-up or tests may replace.
#pragma once
#include "Runtime/Core/Files/FileAccessorHandler.h"

class LocalFileSystemPosix : public FileAccessorHandler
{
public:
    LocalFileSystemPosix();
    ~LocalFileSystemPosix() override;

    bool Open(FileEntry& entry, FileOpenMode mode, UInt32 flags) override;
    UInt64 GetFileSize(FileEntry& entry) override;
    bool CanHandlePath(const char* path) override;
    bool ToAbsolutePath(const char* path, core::string* outPath) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetHandlerName() const override;
    bool IsDirectory(FileEntry& entry) override;
    FileTime GetLastModified(FileEntry& entry) override;
    bool Lock(FileEntry& entry, UInt32 mode) override;
    bool IsLocked(FileEntry& entry) override;
    // Accepts every request. The only flags the device honours (backup exclusion) have no
    // meaning on this disk, so nothing is changed.
    bool SetFileFlags(FileEntry& entry, UInt32 mask, UInt32 value) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    // rename(2): a file replaces an existing file atomically (readers see the old or the new
    // one, never a mix); a folder never replaces a folder that has contents. Both paths must be
    // on this disk (the destination entry's own handler is not asked).
    bool Move(FileEntry& source, FileEntry& destination) override;
    bool GetRealFileLocation(FileEntry& entry, core::string* outPath, UInt64* outOffset,
                             UInt64* outSize) override;
    bool Enumerate(const char* path, FileEnumerationList& outList, bool recursive, void* unused,
                   UInt32 flags) override;
    bool IsAccessible(FileEntry& entry) override;

    // Where the application lives: the recorded application path, its folder, and the data and
    // managed-code folders inside that.
    virtual core::string GetApplicationPath();
    virtual core::string GetApplicationContentsPath();
    virtual core::string GetManagedDirectory();
    virtual core::string GetDataDirectory();

    // Bytes an unprivileged writer can still store on the volume that holds path; false when the
    // volume cannot be asked.
    bool GetAvailableSpace(const char* path, UInt64* outBytes);

    void SetApplicationPath(const char* path);
    // "" clears it (relative paths then follow the process's working folder).
    void SetCurrentDirectory(const char* path);
    core::string GetCurrentDirectory();

private:
    struct State;
    // The path the kernel should see: relative paths joined to the current folder when set.
    core::string ToSystemPath(const char* path);

    State* m_State;
};
