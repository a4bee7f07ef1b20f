// FileAccessorHandler: a handler whose per-entry file operations forward to the IFile stored in the
// entry, so a concrete handler only has to open (create the IFile) and answer path queries.
// IFileAdapter serves one IFile made elsewhere (an in-memory or ring-buffer file): entries bound
// to it open that file; with ownership, the file is destroyed when an entry closes it.
#pragma once
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class FileAccessorHandler : public FileSystemHandler
{
public:
    bool ReadAt(FileEntry& entry, UInt64 position, UInt64 size, void* buffer, UInt64* outCount) override;
    bool Read(FileEntry& entry, UInt64 size, void* buffer, UInt64* outCount) override;
    bool WriteAt(FileEntry& entry, UInt64 position, UInt64 size, const void* buffer,
                 UInt64* outCount) override;
    bool Write(FileEntry& entry, UInt64 size, const void* buffer, UInt64* outCount) override;
    // Closes the entry's file, hands it to ReleaseFile and clears the entry's error.
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, SInt64 offset, FileOrigin origin) override;
    UInt64 GetPosition(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, UInt64 length) override;
    UInt64 GetFileSize(FileEntry& entry) override;
    void BindEntry(FileEntry& entry) override;
    // Closes an entry left open, so a destroyed entry never leaks its file.
    void UnbindEntry(FileEntry& entry) override;

protected:
    // Disposes of a file after Close: by default the file was made by Open under kMemFile.
    virtual void ReleaseFile(IFile* file);
};

class IFileAdapter : public FileAccessorHandler
{
public:
    // With ownsFile the adapter destroys the file (allocated under label) when an entry closes it.
    IFileAdapter(IFile* file, bool ownsFile, MemLabelId label);
    ~IFileAdapter() override;

    // Fails while another entry has the file open: they would share one position.
    bool Open(FileEntry& entry, FileOpenMode mode, UInt32 flags) override;
    bool Close(FileEntry& entry) override;
    bool CanHandlePath(const char* path) override;
    bool ToAbsolutePath(const char* path, core::string* outPath) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetHandlerName() const override;
    bool IsDirectory(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool GetRealFileLocation(FileEntry& entry, core::string* outPath, UInt64* outOffset,
                             UInt64* outSize) override;
    bool Enumerate(const char* path, FileEnumerationList& outList, bool recursive, void* unused,
                   UInt32 flags) override;
    bool IsAccessible(FileEntry& entry) override;

protected:
    void ReleaseFile(IFile* file) override;

private:
    IFile* m_File;          // null once an owned file was destroyed
    FileEntry* m_OpenEntry; // the entry that has the file open, or null
    bool m_OwnsFile;
    MemLabelId m_Label;
};
