// File: the engine's simple open-file object for code that reads or writes a whole file by path
// (caches, logs, movie and save data). It keeps its own position, so reads and writes are
// positioned calls on the accessor and a File can be re-positioned without a seek. Closing logs
// when the file did not close cleanly; destroying a File closes it.
#pragma once
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Strings/String.h"

class File
{
public:
    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Resolves the path through the global file system and opens it; closes a file already open.
    bool Open(const char* path, FileOpenMode mode, UInt32 flags = 0);
    // Reads at the current position, advances it; answers the bytes read (0 at the end or on error).
    size_t Read(void* buffer, size_t count);
    // Reads at offset and leaves the position just after the bytes read; count 0 only moves it.
    size_t ReadAt(UInt64 offset, void* buffer, size_t count);
    // Writes at the current position and advances it; false unless every byte was written.
    bool Write(const void* buffer, size_t count);
    UInt64 GetLength() const;
    // flock-style: kFileLockExclusive, kFileLockShared, kFileLockUnlock, optionally | kFileLockNonBlocking.
    bool Lock(UInt32 mode);
    // Logs "Closing file <path>" when the close fails. True when nothing was open.
    bool Close();

    bool IsOpen() const { return m_Entry != nullptr; }
    UInt64 GetPosition() const { return m_Position; }
    const core::string& GetPath() const { return m_Path; }

private:
    core::string m_Path;
    FileEntry* m_Entry; // owned while open (label kMemFile)
    FileAccessor m_Accessor;
    UInt64 m_Position;
};
