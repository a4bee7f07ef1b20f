// FileSystem: the process-wide file system. It owns the local disk handler, keeps the root handler
// (the local disk, or a chain that start-up installs over it) and a list of mounted handlers that
// are asked first, newest first, whether they claim a path. Mounting and unmounting take the
// list's write lock; lookups take its read lock, so any thread may resolve paths. The lock is not
// recursive and a waiting writer holds back new readers: a handler's CanHandlePath, IsAbsolutePath
// and ToAbsolutePath run under the read lock and must not call back into the file system.
// The in-memory file system ("mem:/") is built and registered by the layer above; it is mounted
// while somebody uses it (AcquireMemoryFileSystem / ReleaseMemoryFileSystem count the uses).
#pragma once
#include "Runtime/Core/Files/FileSystemTypes.h"
#include "Runtime/Core/Strings/String.h"

class LocalFileSystemPosix;

class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // False, with nothing added, when the handler is already mounted. The caller keeps the
    // handler alive until it is unmounted.
    bool MountHandler(FileSystemHandler* handler);
    // False when the handler is not mounted.
    bool UnmountHandler(FileSystemHandler* handler);
    // The newest mounted handler that claims the path, else the root handler.
    FileSystemHandler* FindHandler(const char* path);

    FileSystemHandler* GetRootHandler();
    // Installs the handler asked last (null restores the local disk). Start-up only.
    void SetRootHandler(FileSystemHandler* handler);
    LocalFileSystemPosix& GetLocalFileSystem();

    // Registers the in-memory handler ("mem:/"); it is mounted while its use count is above 0.
    void SetMemoryFileSystem(FileSystemHandler* handler);
    // Counts one use and mounts the handler on the first; null when none is registered.
    FileSystemHandler* AcquireMemoryFileSystem();
    // Drops one use and unmounts the handler when none is left.
    void ReleaseMemoryFileSystem();
    int GetMemoryFileSystemUseCount();

    // The absolute form from the handler that serves the path (the path itself when it has none).
    core::string ToAbsolutePath(const char* path);
    // True when some handler (mounted or root) reports the path absolute.
    bool IsAbsolutePath(const char* path);
    // The first handler, newest mounted first and the root last, that can make the path absolute
    // answers; the path itself when none can.
    core::string ResolvePath(const char* path);

    // The form PathToAbsolutePath (below) answers.
    core::string PathToAbsolutePath(const char* path);

    // Deletes through the serving handler; recursive also removes a folder's contents.
    bool Delete(const char* path, bool recursive);

    // The folder relative paths are taken from; "" when none is set.
    core::string GetCurrentDirectory();
    void SetCurrentDirectory(const char* path);

private:
    struct State;
    State* m_State;
};

FileSystem& GetGlobalFileSystem();

// The absolute form of a path: mounted handlers are asked from the last mounted to the first; one
// that reports the path absolute answers it unchanged, the first that can convert it answers the
// conversion; else the root handler converts it.
core::string PathToAbsolutePath(const char* path);
// The global file system's current folder; "" when none is set.
core::string GetCurrentDirectory();
