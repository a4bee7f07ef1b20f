// FileAccessor: opens a FileEntry through its handler and forwards reads, writes, seeks and size
// queries to it. Opened with an entry, the accessor borrows it (the caller keeps it alive until
// Close); opened with a path, it makes and owns its entry. Every call answers false (or 0) while
// nothing is open. Used by one thread at a time.
#pragma once
#include "Runtime/Core/Files/FileSystemTypes.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class FileAccessor
{
public:
    // label: where an entry the accessor makes for a path-based Open is allocated.
    explicit FileAccessor(MemLabelId label = kMemFile);
    ~FileAccessor(); // closes
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Closes what is open first. False (and the entry's error code kept) when the open fails.
    bool Open(FileEntry& entry, FileOpenMode mode, UInt32 flags = 0);
    bool Open(const char* path, FileOpenMode mode, UInt32 flags = 0);
    // True when nothing is open or the file closed cleanly.
    bool Close();
    bool IsOpen() const { return m_Entry != nullptr; }

    // Reads at the current position; *outRead is 0 at the end of the file.
    bool Read(UInt64 count, void* buffer, UInt64* outRead);
    bool Write(UInt64 count, const void* data, UInt64* outWritten);
    bool Seek(SInt64 offset, FileOrigin origin);
    bool ReadAtPosition(UInt64 position, UInt64 size, void* buffer, UInt64* outRead);
    bool WriteAtPosition(UInt64 position, UInt64 size, const void* data, UInt64* outWritten);
    UInt64 GetPosition() const;
    UInt64 Size() const;
    bool SetLength(UInt64 length);

    // The error code of the last operation (FileError).
    UInt32 GetError() const;
    FileEntry* GetEntry() const { return m_Entry; }

private:
    // The handler of the open entry; null when nothing is open or the entry lost its handler.
    FileSystemHandler* OpenHandler() const;
    void ReleaseOwnedEntry();

    MemLabelId m_Label;
    FileEntry* m_Entry;      // the open entry; null while closed
    FileEntry* m_OwnedEntry; // made by the path-based Open, under m_Label
    UInt32 m_LastError;      // kept when the entry is gone (failed open, close)
};
