// HandlerChain: a handler made of other handlers. Each operation goes to the first of them, newest
// added first, that claims the path. Entries bound through the chain are bound directly to that
// handler, so later operations on them skip the chain. The chain does not own its handlers, and
// the list is fixed once it is in use (it is built at start-up, before other threads ask it).
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    HandlerChain();
    ~HandlerChain() override;

    void AddHandler(FileSystemHandler* handler);
    // The newest handler that claims the path, or null.
    FileSystemHandler* FindHandler(const char* path) const;

    bool Open(FileEntry& entry, FileOpenMode mode, UInt32 flags) override;
    bool ReadAt(FileEntry& entry, UInt64 position, UInt64 size, void* buffer, UInt64* outCount) override;
    bool Read(FileEntry& entry, UInt64 size, void* buffer, UInt64* outCount) override;
    bool WriteAt(FileEntry& entry, UInt64 position, UInt64 size, const void* buffer,
                 UInt64* outCount) override;
    bool Write(FileEntry& entry, UInt64 size, const void* buffer, UInt64* outCount) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, SInt64 offset, FileOrigin origin) override;
    UInt64 GetPosition(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, UInt64 length) override;
    UInt64 GetFileSize(FileEntry& entry) override;
    bool CanHandlePath(const char* path) override;
    bool ToAbsolutePath(const char* path, core::string* outPath) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void UnbindEntry(FileEntry& entry) override;
    const char* GetHandlerName() const override;
    bool GetParentDirectory(const char* path, core::string* outParent) override;
    bool GetLastPathComponent(const char* path, core::string* outComponent) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsSymLink(FileEntry& entry) override;
    bool IsReadOnly(FileEntry& entry) override;
    FileTime GetLastModified(FileEntry& entry) override;
    bool Lock(FileEntry& entry, UInt32 mode) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetFileFlags(FileEntry& entry, UInt32 mask, UInt32 value) override;
    bool Touch(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool GetRealPath(FileEntry& entry, core::string* outPath) override;
    bool LockFile(FileEntry& entry, UInt32 mode) override;
    bool SetReadOnly(FileEntry& entry, bool readOnly) override;
    bool Copy(FileEntry& source, FileEntry& destination) override;
    bool Move(FileEntry& source, FileEntry& destination) override;
    bool GetRealFileLocation(FileEntry& entry, core::string* outPath, UInt64* outOffset,
                             UInt64* outSize) override;
    bool Enumerate(const char* path, FileEnumerationList& outList, bool recursive, void* unused,
                   UInt32 flags) override;
    bool SetLastModified(FileEntry& entry, FileTime time) override;
    bool IsAccessible(FileEntry& entry) override;

private:
    dynamic_array<FileSystemHandler*> m_Handlers; // in the order added
};
