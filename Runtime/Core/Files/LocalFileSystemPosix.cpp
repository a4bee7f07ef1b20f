// LocalFileSystemPosix: open files are descriptors wrapped in an IFile; path operations are direct
// POSIX calls. Reads and writes retry on EINTR and loop over partial transfers, so a count short of
// the request means the end of the file (reads) or a real error (writes).
#include "Runtime/Core/Files/LocalFileSystemPosix.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileEnumerationList.h"
#include "Runtime/Core/Files/IFile.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
FileTime LocalFileSystem_ModifiedTime(const struct stat& info)
{
    return static_cast<FileTime>(info.st_mtim.tv_sec) * 1000000000ull +
           static_cast<FileTime>(info.st_mtim.tv_nsec);
}

class LocalFileSystemFile final : public IFile
{
public:
    LocalFileSystemFile(int descriptor, bool append)
        : m_Descriptor(descriptor), m_Append(append), m_Position(0)
    {
    }
    ~LocalFileSystemFile() override { Close(); }

    int GetDescriptor() const { return m_Descriptor; }

    bool IsOpen() const override { return m_Descriptor >= 0; }

    bool Close() override
    {
        if (m_Descriptor < 0)
            return true;
        const int result = close(m_Descriptor);
        m_Descriptor = -1;
        return result == 0;
    }

    bool ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* outCount) override
    {
        UInt64 done = 0;
        bool ok = m_Descriptor >= 0;
        while (ok && done < size)
        {
            const ssize_t n = pread(m_Descriptor, static_cast<char*>(buffer) + done, size - done,
                                    static_cast<off_t>(position + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                ok = n == 0;
                break;
            }
            done += static_cast<UInt64>(n);
        }
        if (outCount != nullptr)
            *outCount = done;
        return ok;
    }

    bool Read(UInt64 size, void* buffer, UInt64* outCount) override
    {
        UInt64 done = 0;
        const bool ok = ReadAt(m_Position, size, buffer, &done);
        m_Position += done;
        if (outCount != nullptr)
            *outCount = done;
        return ok;
    }

    bool WriteAt(UInt64 position, UInt64 size, const void* buffer, UInt64* outCount) override
    {
        UInt64 done = 0;
        bool ok = m_Descriptor >= 0;
        while (ok && done < size)
        {
            const char* from = static_cast<const char*>(buffer) + done;
            // Append mode always writes at the end, whatever position the caller tracks.
            const ssize_t n =
                m_Append ? write(m_Descriptor, from, size - done)
                         : pwrite(m_Descriptor, from, size - done, static_cast<off_t>(position + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                ok = false;
                break;
            }
            done += static_cast<UInt64>(n);
        }
        if (outCount != nullptr)
            *outCount = done;
        return ok;
    }

    bool Write(UInt64 size, const void* buffer, UInt64* outCount) override
    {
        UInt64 done = 0;
        const bool ok = WriteAt(m_Position, size, buffer, &done);
        m_Position = m_Append ? GetSize() : m_Position + done;
        if (outCount != nullptr)
            *outCount = done;
        return ok;
    }

    bool Seek(SInt64 offset, FileOrigin origin) override
    {
        SInt64 base = 0;
        switch (origin)
        {
        case kFileOriginBegin:
            base = 0;
            break;
        case kFileOriginCurrent:
            base = static_cast<SInt64>(m_Position);
            break;
        case kFileOriginEnd:
            base = static_cast<SInt64>(GetSize());
            break;
        default:
            return false;
        }
        if (m_Descriptor < 0 || (offset < 0 && -offset > base))
            return false;
        m_Position = static_cast<UInt64>(base + offset);
        return true;
    }

    UInt64 GetPosition() const override { return m_Position; }

    bool SetLength(UInt64 length) override
    {
        return m_Descriptor >= 0 && ftruncate(m_Descriptor, static_cast<off_t>(length)) == 0;
    }

    UInt64 GetSize() const override
    {
        struct stat info;
        if (m_Descriptor < 0 || fstat(m_Descriptor, &info) != 0)
            return 0;
        return static_cast<UInt64>(info.st_size);
    }

    bool Flush() override { return true; }

private:
    int m_Descriptor;
    bool m_Append;
    UInt64 m_Position;
};

bool LocalFileSystem_DeletePath(const char* path, bool recursive)
{
    struct stat info;
    if (lstat(path, &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return unlink(path) == 0;
    if (recursive)
    {
        DIR* dir = opendir(path);
        if (dir == nullptr)
            return false;
        bool ok = true;
        while (dirent* item = readdir(dir))
        {
            if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
                continue;
            const core::string child = JoinPath(path, item->d_name);
            ok = LocalFileSystem_DeletePath(child.c_str(), true) && ok;
        }
        closedir(dir);
        if (!ok)
            return false;
    }
    return rmdir(path) == 0;
}

// Lists systemPath; items are reported under reportedPath (the caller's spelling of the same
// folder), so a relative request answers relative paths.
bool LocalFileSystem_EnumeratePath(const char* systemPath, const char* reportedPath,
                                   FileEnumerationList& outList, bool recursive)
{
    DIR* dir = opendir(systemPath);
    if (dir == nullptr)
        return false;
    while (dirent* item = readdir(dir))
    {
        if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
            continue;
        const core::string child = JoinPath(systemPath, item->d_name);
        const core::string reportedChild = JoinPath(reportedPath, item->d_name);
        struct stat info;
        if (lstat(child.c_str(), &info) != 0)
            continue; // removed while listing
        const bool isDirectory = S_ISDIR(info.st_mode);
        outList.Add(reportedChild.c_str(), LocalFileSystem_ModifiedTime(info), isDirectory);
        if (recursive && isDirectory)
            LocalFileSystem_EnumeratePath(child.c_str(), reportedChild.c_str(), outList, true);
    }
    closedir(dir);
    return true;
}

// True when another open description holds a lock on the file (flock locks are per description,
// so this detects holders in this process as well as in others).
bool LocalFileSystem_IsFileLocked(const char* path)
{
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    int result;
    do
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    const bool locked = result != 0 && errno == EWOULDBLOCK;
    close(descriptor); // also drops the probe's lock when it got one
    return locked;
}

core::string LocalFileSystem_ExecutablePath()
{
    char buffer[kFilePathBufferSize];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return length > 0 ? core::string(buffer, static_cast<size_t>(length)) : core::string();
}
} // namespace

struct LocalFileSystemPosix::State
{
    Mutex lock; // guards the two paths below
    core::string applicationPath;
    core::string currentDirectory; // "" = not set
};

LocalFileSystemPosix::LocalFileSystemPosix() : m_State(KOVRA_NEW(State, kMemFile)())
{
    m_State->applicationPath = LocalFileSystem_ExecutablePath();
}

LocalFileSystemPosix::~LocalFileSystemPosix()
{
    KOVRA_DELETE(m_State, kMemFile);
}

core::string LocalFileSystemPosix::ToSystemPath(const char* path)
{
    if (path[0] == '/')
        return core::string(path);
    MutexLockGuard guard(m_State->lock);
    return m_State->currentDirectory.empty() ? core::string(path)
                                             : JoinPath(m_State->currentDirectory.c_str(), path);
}

bool LocalFileSystemPosix::Open(FileEntry& entry, FileOpenMode mode, UInt32)
{
    static const int kOpenFlags[] = {
        O_RDONLY,                      // read
        O_WRONLY | O_CREAT | O_TRUNC,  // write
        O_RDWR | O_CREAT,              // read-write
        O_WRONLY | O_CREAT | O_APPEND, // append
    };
    if (entry.GetFile() != nullptr || static_cast<UInt32>(mode) >= KOVRA_ARRAY_SIZE(kOpenFlags))
    {
        entry.SetError(kFileErrorOpenFailed);
        return false;
    }
    const core::string systemPath = ToSystemPath(entry.GetPath());
    int descriptor;
    do
        descriptor = open(systemPath.c_str(), kOpenFlags[mode] | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
    struct stat info;
    // A folder opens read-only on POSIX, but it is not a file anybody can read.
    if (descriptor >= 0 && (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)))
    {
        close(descriptor);
        descriptor = -1;
    }
    if (descriptor < 0)
    {
        entry.SetError(kFileErrorOpenFailed);
        return false;
    }
    entry.SetFile(KOVRA_NEW(LocalFileSystemFile, kMemFile)(descriptor, mode == kFileOpenAppend));
    entry.SetError(kFileErrorNone);
    return true;
}

UInt64 LocalFileSystemPosix::GetFileSize(FileEntry& entry)
{
    if (entry.GetFile() != nullptr)
        return entry.GetFile()->GetSize();
    struct stat info;
    if (stat(ToSystemPath(entry.GetPath()).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<UInt64>(info.st_size);
}

// The local disk is the last resort: it claims every path.
bool LocalFileSystemPosix::CanHandlePath(const char*)
{
    return true;
}

bool LocalFileSystemPosix::ToAbsolutePath(const char* path, core::string* outPath)
{
    if (IsAbsolutePath(path))
    {
        *outPath = path;
        return true;
    }
    core::string base = GetCurrentDirectory();
    if (base.empty())
    {
        char buffer[kFilePathBufferSize];
        if (getcwd(buffer, sizeof(buffer)) == nullptr)
            return false;
        base = buffer;
    }
    *outPath = JoinPath(base.c_str(), path);
    return true;
}

bool LocalFileSystemPosix::IsAbsolutePath(const char* path)
{
    return path[0] == '/';
}
const char* LocalFileSystemPosix::GetHandlerName() const
{
    return "LocalFileSystem";
}

bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    struct stat info;
    return stat(ToSystemPath(entry.GetPath()).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FileTime LocalFileSystemPosix::GetLastModified(FileEntry& entry)
{
    struct stat info;
    return stat(ToSystemPath(entry.GetPath()).c_str(), &info) == 0 ? LocalFileSystem_ModifiedTime(info) : 0;
}

bool LocalFileSystemPosix::Lock(FileEntry& entry, UInt32 mode)
{
    const LocalFileSystemFile* file = static_cast<const LocalFileSystemFile*>(entry.GetFile());
    if (file == nullptr)
        return false;
    // flock's operation bits are the FileLockMode values.
    static_assert(LOCK_SH == kFileLockShared && LOCK_EX == kFileLockExclusive &&
                  LOCK_NB == kFileLockNonBlocking && LOCK_UN == kFileLockUnlock);
    int result;
    do
        result = flock(file->GetDescriptor(), static_cast<int>(mode));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool LocalFileSystemPosix::IsLocked(FileEntry& entry)
{
    const core::string systemPath = ToSystemPath(entry.GetPath());
    struct stat info;
    if (stat(systemPath.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return LocalFileSystem_IsFileLocked(systemPath.c_str());
    FileEnumerationList items(kMemTempAlloc);
    LocalFileSystem_EnumeratePath(systemPath.c_str(), systemPath.c_str(), items, true);
    for (const FileEnumerationItem& item : items)
    {
        if (!item.isDirectory && LocalFileSystem_IsFileLocked(item.path))
            return true;
    }
    return false;
}

bool LocalFileSystemPosix::SetFileFlags(FileEntry&, UInt32, UInt32)
{
    return true;
}

bool LocalFileSystemPosix::CreateDirectory(FileEntry& entry)
{
    if (mkdir(ToSystemPath(entry.GetPath()).c_str(), 0777) == 0)
    {
        entry.SetError(kFileErrorNone);
        return true;
    }
    entry.SetError(errno == EEXIST ? kFileErrorAlreadyExists : kFileErrorOpenFailed);
    return false;
}

bool LocalFileSystemPosix::Delete(FileEntry& entry, bool recursive)
{
    return LocalFileSystem_DeletePath(ToSystemPath(entry.GetPath()).c_str(), recursive);
}

bool LocalFileSystemPosix::Move(FileEntry& source, FileEntry& destination)
{
    const core::string from = ToSystemPath(source.GetPath());
    const core::string to = ToSystemPath(destination.GetPath());
    if (rename(from.c_str(), to.c_str()) == 0)
    {
        source.SetError(kFileErrorNone);
        return true;
    }
    source.SetError(errno == EEXIST || errno == ENOTEMPTY ? kFileErrorAlreadyExists : kFileErrorOpenFailed);
    return false;
}

bool LocalFileSystemPosix::GetRealFileLocation(FileEntry& entry, core::string* outPath, UInt64* outOffset,
                                               UInt64* outSize)
{
    const core::string systemPath = ToSystemPath(entry.GetPath());
    struct stat info;
    if (stat(systemPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    *outPath = systemPath;
    *outOffset = 0;
    *outSize = static_cast<UInt64>(info.st_size);
    return true;
}

bool LocalFileSystemPosix::Enumerate(const char* path, FileEnumerationList& outList, bool recursive, void*,
                                     UInt32)
{
    return LocalFileSystem_EnumeratePath(ToSystemPath(path).c_str(), path, outList, recursive);
}

bool LocalFileSystemPosix::IsAccessible(FileEntry& entry)
{
    struct stat info;
    return stat(ToSystemPath(entry.GetPath()).c_str(), &info) == 0;
}

core::string LocalFileSystemPosix::GetApplicationPath()
{
    MutexLockGuard guard(m_State->lock);
    return m_State->applicationPath;
}

core::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return RemoveLastPathComponent(GetApplicationPath());
}

core::string LocalFileSystemPosix::GetManagedDirectory()
{
    return JoinPath(GetDataDirectory(), core::string("Managed"));
}

core::string LocalFileSystemPosix::GetDataDirectory()
{
    return JoinPath(GetApplicationContentsPath(), core::string("Data"));
}

bool LocalFileSystemPosix::GetAvailableSpace(const char* path, UInt64* outBytes)
{
    struct statvfs volume;
    if (statvfs(ToSystemPath(path).c_str(), &volume) != 0)
        return false;
    *outBytes = UInt64(volume.f_bavail) * UInt64(volume.f_frsize);
    return true;
}

void LocalFileSystemPosix::SetApplicationPath(const char* path)
{
    MutexLockGuard guard(m_State->lock);
    m_State->applicationPath = path;
}

void LocalFileSystemPosix::SetCurrentDirectory(const char* path)
{
    MutexLockGuard guard(m_State->lock);
    m_State->currentDirectory = path;
}

core::string LocalFileSystemPosix::GetCurrentDirectory()
{
    MutexLockGuard guard(m_State->lock);
    return m_State->currentDirectory;
}
