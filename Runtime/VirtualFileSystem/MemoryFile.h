// Memory files: open files (IFile) whose bytes live in memory. The contents are a shared,
// reference-counted MemoryFileData of one of three kinds: one contiguous block (over a caller's
// buffer or growing on demand), a list of fixed-size blocks (memory file system files, scratch
// buffers) and a ring buffer through which one producer streams bytes to one consumer thread.
// ScopedMemoryFileEntry binds a FileEntry to memory so code that reads through FileAccessor can
// read memory too.
#pragma once
#include "Runtime/Core/Files/FileAccessorHandler.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/IFile.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

class MemoryFileData : public ThreadSharedObject<MemoryFileData>
{
public:
    MemoryFileData(MemLabelId label, MemLabelId dataLabel) : ThreadSharedObject(label), m_DataLabel(dataLabel)
    {
    }
    // Contiguous view of the bytes, held until Unlock (null when empty or unsupported).
    virtual void* Lock() = 0;
    virtual void Unlock(void* pointer) = 0;
    // Copies up to size bytes at position; answers the bytes copied.
    virtual UInt64 Read(UInt64 position, UInt64 size, void* destination) = 0;
    // Answers the bytes written.
    virtual UInt64 Write(UInt64 position, UInt64 size, const void* source) = 0;
    virtual void SetSize(UInt64 size) = 0;
    virtual UInt64 GetSize() = 0;
    // A private copy (label File), or null when the kind cannot be copied.
    virtual MemoryFileData* Clone() = 0;

protected:
    MemLabelId m_DataLabel;
};

class SingleBlockMemoryFileData final : public MemoryFileData
{
public:
    // With a buffer and size the caller's bytes are used in place (freed with label only when
    // takeOwnership); without a buffer size bytes are reserved.
    SingleBlockMemoryFileData(MemLabelId label, void* buffer, UInt64 size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;
    void* Lock() override;
    void Unlock(void* pointer) override;
    UInt64 Read(UInt64 position, UInt64 size, void* destination) override;
    UInt64 Write(UInt64 position, UInt64 size, const void* source) override;
    void SetSize(UInt64 size) override;
    UInt64 GetSize() override;
    MemoryFileData* Clone() override;

private:
    bool Grow(UInt64 capacity);
    UInt8* m_Bytes;
    UInt64 m_Size;
    UInt64 m_Capacity;
    bool m_Borrowed; // the bytes belong to the caller: never freed, never grown
    Mutex m_Mutex;
};

class MultiBlocksMemoryFileData final : public MemoryFileData
{
public:
    static constexpr UInt64 kDefaultBlockSize = 8192;
    MultiBlocksMemoryFileData(MemLabelId label, UInt64 blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;
    void* Lock() override;
    void Unlock(void* pointer) override;
    UInt64 Read(UInt64 position, UInt64 size, void* destination) override;
    UInt64 Write(UInt64 position, UInt64 size, const void* source) override;
    void SetSize(UInt64 size) override;
    UInt64 GetSize() override;
    MemoryFileData* Clone() override;

private:
    bool ResizeBlockTable(UInt64 count);
    UInt64 m_BlockSize;
    UInt8** m_Blocks; // null entries are blocks never written
    UInt64 m_BlockCount;
    UInt64 m_BlockCapacity;
    UInt64 m_Size;
    Mutex m_Mutex;
};

class RingBufferMemoryFileData final : public MemoryFileData
{
public:
    static constexpr UInt64 kBlockSize = 0x8000;
    explicit RingBufferMemoryFileData(MemLabelId label);
    ~RingBufferMemoryFileData() override;
    void* Lock() override { return nullptr; }
    void Unlock(void*) override {}
    // Waits for data while blocking; positions below the released point read nothing.
    UInt64 Read(UInt64 position, UInt64 size, void* destination) override;
    // Appends at the end whatever the position; waits for a free block while bounded and blocking.
    UInt64 Write(UInt64 position, UInt64 size, const void* source) override;
    void SetSize(UInt64) override {}
    // Released plus readable bytes; the block being filled does not count until Finish.
    UInt64 GetSize() override;
    MemoryFileData* Clone() override { return nullptr; }

    void SetBlocking(bool blocking);
    void SetUnbounded(bool unbounded);
    void RaiseBlockLimit(UInt32 count);
    void ReleaseUpTo(UInt64 position);
    void Finish();
    UInt64 GetReleasedPosition();

private:
    UInt8* AllocateBlock();
    struct State;
    State* m_State;
};

class MemoryFile final : public IFile
{
public:
    // Takes a reference to data; without data a multi-block data object is created under label.
    MemoryFile(MemLabelId label, MemoryFileData* data, FileOpenMode mode);
    ~MemoryFile() override;
    bool IsOpen() const override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* outCount) override;
    bool Read(UInt64 size, void* buffer, UInt64* outCount) override;
    bool WriteAt(UInt64 position, UInt64 size, const void* buffer, UInt64* outCount) override;
    bool Write(UInt64 size, const void* buffer, UInt64* outCount) override;
    bool Seek(SInt64 offset, FileOrigin origin) override;
    UInt64 GetPosition() const override { return m_Position; }
    bool SetLength(UInt64 length) override;
    UInt64 GetSize() const override;
    bool Flush() override { return true; }
    MemoryFileData* GetData() const { return m_Data; }

private:
    MemoryFileData* m_Data;
    FileOpenMode m_Mode;
    MemLabelId m_Label;
    UInt64 m_Position;
};

// A handler that opens one shared MemoryFileData: every entry that opens gets its own MemoryFile
// (its own position) over the same bytes, so the data can be closed and opened again.
class MemoryFileDataAdapter final : public FileAccessorHandler
{
public:
    MemoryFileDataAdapter(MemoryFileData* data, FileOpenMode mode); // takes a reference
    ~MemoryFileDataAdapter() override;
    bool Open(FileEntry& entry, FileOpenMode mode, UInt32 flags) override;
    bool CanHandlePath(const char*) override { return false; }
    bool ToAbsolutePath(const char*, core::string*) override { return false; }
    bool IsAbsolutePath(const char*) override { return false; }
    const char* GetHandlerName() const override { return "MemoryData"; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool GetRealFileLocation(FileEntry&, core::string*, UInt64*, UInt64*) override { return false; }
    bool Enumerate(const char*, FileEnumerationList&, bool, void*, UInt32) override { return false; }
    bool IsAccessible(FileEntry&) override { return true; }
    UInt64 GetFileSize(FileEntry& entry) override;
    MemoryFileData* GetData() const { return m_Data; }

private:
    MemoryFileData* m_Data;
    FileOpenMode m_Mode; // the widest mode entries may open with
};

// A file entry over memory: a single block over a caller's buffer (CreateMemoryFileEntry) or any
// data object. Keep it alive while the entry is used.
class ScopedMemoryFileEntry
{
public:
    ScopedMemoryFileEntry(MemLabelId label, FileOpenMode mode, void* buffer, UInt64 size, bool takeOwnership);
    ScopedMemoryFileEntry(MemoryFileData* data, FileOpenMode mode, const char* path = "memory");
    ScopedMemoryFileEntry(const ScopedMemoryFileEntry&) = delete;
    ScopedMemoryFileEntry& operator=(const ScopedMemoryFileEntry&) = delete;
    FileEntry& GetEntry() { return m_Entry; }
    MemoryFileData* GetData() const { return m_Adapter.GetData(); }

private:
    MemoryFileDataAdapter m_Adapter;
    FileEntry m_Entry; // declared after the adapter: unbound before the adapter goes
};
