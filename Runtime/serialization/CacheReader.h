// Block-cached byte I/O under every binary transfer. A CacheReaderBase serves fixed-size blocks of a
// file or of memory; CachedReader walks one object's permitted range [minimum, maximum) over it with
// an inline fast path inside the locked block and a slow path across block ends. Anything outside
// the range (or past the reader's length) is reported once as a corrupted file and reads as zeros
// from then on, so a bad object can never make a read leave its bytes.
#pragma once
#include <cstring>

#include "Runtime/Core/Strings/String.h"

class ResourceImage;

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;
    // Copies bytes at an absolute position without touching the block cache.
    virtual void ReadDirect(void* dst, size_t position, size_t size) = 0;
    // Makes a block available. A block past the end yields an empty range (begin == end).
    virtual void LockBlock(int blockIndex, UInt8** begin, UInt8** end) = 0;
    virtual void UnlockBlock(int blockIndex) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual core::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    virtual void* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;
    virtual bool CompleteWriting(size_t size) = 0;
    virtual bool IsMemoryStore() const { return false; }
    virtual void LockBlock(int blockIndex, UInt8** begin, UInt8** end) = 0;
    virtual void UnlockBlock(int blockIndex) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual core::string GetPathName() const = 0;
    virtual void* GetAddressOfMemory();
    virtual size_t GetFileLength() const = 0;
};

// Copies [position, position + size) through the block interface of any reader. Bytes beyond the
// reader's length are never read: the request is refused whole, dst zero-filled, and false returned.
bool ReadFileCache(CacheReaderBase& reader, void* dst, size_t position, size_t size);

class CachedReader
{
public:
    CachedReader() = default;
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    void InitRead(CacheReaderBase& reader, size_t position, size_t size);
    void SetPosition(size_t position);
    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Current - m_BlockStart) + size_t(m_Block) * m_BlockSize;
    }
    // Bytes between the cursor and the end of the permitted range (0 once out of bounds).
    size_t GetRemainingBytes() const;
    // Closes the read and answers the position where it ended.
    size_t End();

    template <class T>
    void Read(T& out)
    {
        if (static_cast<size_t>(m_BlockEnd - m_Current) >= sizeof(T))
        {
            std::memcpy(&out, m_Current, sizeof(T));
            m_Current += sizeof(T);
        }
        else
            ReadSlow(&out, sizeof(T));
    }
    // Reads at an absolute position; the cursor ends after the value.
    template <class T>
    void ReadAt(T& out, size_t position)
    {
        // Written without sums that could wrap: positions come from stored data.
        const size_t blockBase = size_t(m_Block) * m_BlockSize;
        const size_t valid = static_cast<size_t>(m_BlockEnd - m_BlockStart);
        if (!m_OutOfBounds && position >= blockBase && position - blockBase <= valid &&
            valid - (position - blockBase) >= sizeof(T))
        {
            m_Current = m_BlockStart + (position - blockBase);
            Read(out);
            return;
        }
        SetPosition(position);
        ReadSlow(&out, sizeof(T));
    }
    void Read(void* dst, size_t length);
    void ReadSlow(void* dst, size_t length);
    void Skip(size_t count);
    void Align();

    bool IsOutOfBounds() const { return m_OutOfBounds; }
    // Marks the read as corrupt (used by transfers that find a count the range cannot hold).
    void ReportCorruption();
    CacheReaderBase* GetCacheReader() const { return m_Reader; }
    size_t GetMinimumPosition() const { return m_MinimumPosition; }
    size_t GetMaximumPosition() const { return m_MaximumPosition; }

    void SetResourceImages(ResourceImage* const images[3])
    {
        for (int i = 0; i < 3; ++i)
            m_ResourceImages[i] = images != nullptr ? images[i] : nullptr;
    }
    ResourceImage* GetResourceImage(int kind) const { return m_ResourceImages[kind]; }

private:
    void CheckReadRange(size_t position, size_t size);
    void LockCurrentBlock();
    void UnlockCurrentBlock();

    UInt8* m_Current = nullptr;
    UInt8* m_BlockStart = nullptr;
    UInt8* m_BlockEnd = nullptr;
    CacheReaderBase* m_Reader = nullptr;
    int m_Block = -1;
    size_t m_BlockSize = 0;
    size_t m_MinimumPosition = 0;
    size_t m_MaximumPosition = 0;
    bool m_OutOfBounds = false;
    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};
};

class CachedWriter
{
public:
    CachedWriter() = default;
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    void InitWrite(CacheWriterBase& writer);
    template <class T>
    void Write(const T& value)
    {
        if (static_cast<size_t>(m_BlockEnd - m_Current) > sizeof(T))
        {
            std::memcpy(m_Current, &value, sizeof(T));
            m_Current += sizeof(T);
        }
        else
            Write(&value, sizeof(T));
    }
    // At most one block.
    void Write(const void* src, size_t length);
    void WriteLarge(const void* src, size_t length);
    void SetPosition(size_t position);
    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Current - m_BlockStart) + size_t(m_Block) * m_Writer->GetBlockSize();
    }
    void Align();
    bool CompleteWriting();

private:
    UInt8* m_Current = nullptr;
    UInt8* m_BlockStart = nullptr;
    UInt8* m_BlockEnd = nullptr;
    int m_Block = -1;
    CacheWriterBase* m_Writer = nullptr;
};
