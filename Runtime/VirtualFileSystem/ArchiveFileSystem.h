// ArchiveFileSystem: a read-only file-system handler that serves the files inside mounted archives
// under ordinary paths. The data folder's instance mounts "data.kovra3d"; bundle loading adds the
// readers of loaded bundles. A node's key is its reader's mount prefix followed by its path; the
// reader mounted last serves a key several readers supply. Open files (ArchiveReadFile) read
// through the archive's storage reader without taking the file system's lock, so threads can read
// different files of one archive at once.
#pragma once
#include "Runtime/Core/Files/FileAccessorHandler.h"
#include "Runtime/Core/Files/IFile.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/ArchiveTypes.h"

class ArchiveStorageReader;
struct ArchiveMountTables;

class ArchiveReadFile final : public IFile
{
public:
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode& node); // takes a reference
    ~ArchiveReadFile() override;
    bool IsOpen() const override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* outCount) override;
    bool Read(UInt64 size, void* buffer, UInt64* outCount) override;
    bool WriteAt(UInt64, UInt64, const void*, UInt64* outCount) override;
    bool Write(UInt64, const void*, UInt64* outCount) override;
    bool Seek(SInt64 offset, FileOrigin origin) override;
    UInt64 GetPosition() const override { return m_Position; }
    bool SetLength(UInt64) override { return false; }
    UInt64 GetSize() const override { return UInt64(m_Size); }
    bool Flush() override { return true; }

private:
    ArchiveStorageReader* m_Reader;
    SInt64 m_Offset;
    SInt64 m_Size;
    UInt64 m_Position;
};

class ArchiveFileSystem final : public FileAccessorHandler
{
public:
    ArchiveFileSystem(MemLabelId label, const char* mountPoint);
    ~ArchiveFileSystem() override;
    ArchiveFileSystem(const ArchiveFileSystem&) = delete;
    ArchiveFileSystem& operator=(const ArchiveFileSystem&) = delete;

    // Opens and mounts the archive at path (prefix null means ""); false when it cannot be read
    // or is mounted already.
    bool MountArchive(const char* archivePath, const char* prefix);
    bool AddReader(ArchiveStorageReader* reader);
    bool RemoveReader(ArchiveStorageReader* reader);
    bool HasMountedReaders();
    // Caller holds GetLock(). Null when no node has the path.
    const ArchiveNode* FindNode(const char* path, ArchiveStorageReader** outReader);
    Mutex& GetLock() { return m_Lock; }
    const core::string& GetMountPoint() const { return m_MountPoint; }

    // Read only. Operations that would change files, and queries of attributes archives do not
    // keep, are the base's (mostly "not supported") or answer "not supported" here.
    bool Open(FileEntry& entry, FileOpenMode mode, UInt32 flags) override;
    bool SetLength(FileEntry& entry, UInt64) override { return AnswerNotSupported(entry); }
    UInt64 GetFileSize(FileEntry& entry) override;
    bool CanHandlePath(const char* path) override;
    bool ToAbsolutePath(const char* path, core::string* outPath) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetHandlerName() const override { return "Archive"; }
    bool GetParentDirectory(const char* path, core::string* outParent) override;
    bool GetLastPathComponent(const char* path, core::string* outComponent) override;
    bool IsDirectory(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override { return AnswerNotSupported(entry); }
    bool Delete(FileEntry& entry, bool) override { return AnswerNotSupported(entry); }
    bool GetRealFileLocation(FileEntry& entry, core::string* outPath, UInt64* outOffset,
                             UInt64* outSize) override;
    bool Enumerate(const char* path, FileEnumerationList& outList, bool recursive, void* unused,
                   UInt32 flags) override;
    bool IsAccessible(FileEntry& entry) override;

private:
    core::string ToArchiveRelativePath(const char* path);
    void AddReaderNodes(ArchiveStorageReader* reader);

    core::string m_MountPoint;
    MemLabelId m_Label;
    ArchiveMountTables* m_Tables; // guarded by m_Lock
    Mutex m_Lock;
};
