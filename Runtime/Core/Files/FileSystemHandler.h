// FileSystemHandler: one provider of paths (the local disk, the data archive, in-memory files, a
// chain of those). Entries (FileEntry) are bound to the handler that claims their path and every
// operation on them goes through that handler.
// The defaults below are what a handler gets for an operation it does not provide: a few plain
// queries answer false, the rest flag the entry "not supported" (kFileErrorNotSupported) so a
// caller can tell an operation the handler lacks from one that failed. A handler that cannot do
// an operation it must declare answers through AnswerNotSupported the same way.
#pragma once
#include "Runtime/Core/Files/FileSystemTypes.h"
#include "Runtime/Core/Strings/String.h"

class FileSystemHandler
{
public:
    virtual ~FileSystemHandler();

    // Per-entry file operations: they act on the IFile the handler stored in the entry at Open.
    virtual bool Open(FileEntry& entry, FileOpenMode mode, UInt32 flags) = 0;
    virtual bool ReadAt(FileEntry& entry, UInt64 position, UInt64 size, void* buffer, UInt64* outCount) = 0;
    virtual bool Read(FileEntry& entry, UInt64 size, void* buffer, UInt64* outCount) = 0;
    virtual bool WriteAt(FileEntry& entry, UInt64 position, UInt64 size, const void* buffer,
                         UInt64* outCount) = 0;
    virtual bool Write(FileEntry& entry, UInt64 size, const void* buffer, UInt64* outCount) = 0;
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, SInt64 offset, FileOrigin origin) = 0;
    virtual UInt64 GetPosition(FileEntry& entry) = 0;
    virtual bool SetLength(FileEntry& entry, UInt64 length) = 0;
    // Size of the open file, or of the file at the entry's path when it is not open; 0 when absent.
    virtual UInt64 GetFileSize(FileEntry& entry) = 0;

    // Path ownership and naming.
    virtual bool CanHandlePath(const char* path) = 0;
    // True (and *outPath set) when this handler knows how to make the path absolute.
    virtual bool ToAbsolutePath(const char* path, core::string* outPath) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    // BindEntry makes the entry refer to this handler; UnbindEntry is called when the entry is
    // destroyed or re-pointed and must release whatever the handler keeps for it (an open file).
    virtual void BindEntry(FileEntry& entry) = 0;
    virtual void UnbindEntry(FileEntry& entry) = 0;
    virtual const char* GetHandlerName() const = 0;

    // Path queries and maintenance.
    virtual bool GetParentDirectory(const char* path, core::string* outParent);
    virtual bool GetLastPathComponent(const char* path, core::string* outComponent);
    virtual bool IsDirectory(FileEntry& entry) = 0;
    // True when the entry carries kFileFlagHidden.
    virtual bool IsHidden(FileEntry& entry);
    virtual bool IsSymLink(FileEntry& entry);
    virtual bool IsReadOnly(FileEntry& entry);
    virtual FileTime GetLastModified(FileEntry& entry);
    // flock-style lock of the entry's open file (FileLockMode bits).
    virtual bool Lock(FileEntry& entry, UInt32 mode);
    // True when the file, or any file below the folder, cannot be locked exclusively right now.
    virtual bool IsLocked(FileEntry& entry);
    virtual bool SetFileFlags(FileEntry& entry, UInt32 mask, UInt32 value);
    virtual bool Touch(FileEntry& entry);
    // Creates one folder. An existing path answers false with kFileErrorAlreadyExists.
    virtual bool CreateDirectory(FileEntry& entry) = 0;
    virtual bool Delete(FileEntry& entry, bool recursive) = 0;
    virtual bool DeleteRecursive(FileEntry& entry);
    virtual bool GetRealPath(FileEntry& entry, core::string* outPath);
    // Locks by path rather than through an open file.
    virtual bool LockFile(FileEntry& entry, UInt32 mode);
    virtual bool SetReadOnly(FileEntry& entry, bool readOnly);
    virtual bool Copy(FileEntry& source, FileEntry& destination);
    virtual bool Move(FileEntry& source, FileEntry& destination);
    // Where the bytes of the entry really are: a path on disk, the byte offset in it and the size.
    virtual bool GetRealFileLocation(FileEntry& entry, core::string* outPath, UInt64* outOffset,
                                     UInt64* outSize) = 0;
    // Appends the entries below path (paths joined to it) to the list; false when it cannot list.
    virtual bool Enumerate(const char* path, FileEnumerationList& outList, bool recursive, void* unused,
                           UInt32 flags) = 0;
    virtual bool SetLastModified(FileEntry& entry, FileTime time);
    // True when something exists at the entry's path.
    virtual bool IsAccessible(FileEntry& entry) = 0;

protected:
    // Flags the entry kFileErrorNotSupported and answers false.
    static bool AnswerNotSupported(FileEntry& entry);
};
