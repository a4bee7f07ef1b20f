// FileEntry: a path bound to the handler that serves it. Construction normalises the path into a
// fixed buffer, asks the global file system for the claiming handler and lets it bind the entry;
// destruction (and Set) let the handler unbind, which closes anything it still keeps open.
// While open, the entry carries the handler's IFile. The error code reports the last operation.
// An entry is owned and used by one thread at a time.
#pragma once
#include "Runtime/Core/Files/FileSystemTypes.h"

class FileEntry
{
public:
    FileEntry();
    explicit FileEntry(const char* path);
    // Binds to a given handler instead of asking the global file system (adapters, tests).
    FileEntry(const char* path, FileSystemHandler& handler);
    ~FileEntry();
    FileEntry(const FileEntry&) = delete;
    FileEntry& operator=(const FileEntry&) = delete;

    // Unbinds from the current handler, then binds the new path as the constructor does.
    void Set(const char* path);
    void Set(const char* path, FileSystemHandler& handler);

    const char* GetPath() const { return m_Path; }
    FileSystemHandler* GetHandler() const { return m_Handler; }
    bool IsBound() const { return m_Handler != nullptr; }
    // Size of the file at the path (open or not); 0 when no handler serves it.
    UInt64 GetSize();

    UInt32 GetError() const { return m_Error; }
    void SetError(UInt32 error) { m_Error = error; }

    // Handler side: the handler records itself in BindEntry and its open file in Open.
    void SetHandler(FileSystemHandler* handler) { m_Handler = handler; }
    IFile* GetFile() const { return m_File; }
    void SetFile(IFile* file) { m_File = file; }

    // Copies path into buffer with separators normalised: '\' becomes '/', runs of '/' collapse
    // (except the "//" of a "scheme://" prefix) and a trailing '/' is dropped (except for "/" and
    // "scheme:/"). False, with buffer holding "", when the result does not fit.
    static bool NormalizePath(const char* path, char* buffer, size_t bufferSize);

private:
    void Unbind();
    bool CopyPath(const char* path);

    char m_Path[kFilePathBufferSize];
    FileSystemHandler* m_Handler;
    IFile* m_File;  // the handler's open-file record; null while closed
    UInt32 m_Error; // FileError
};
