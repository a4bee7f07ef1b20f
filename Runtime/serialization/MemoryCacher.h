// Block caches over memory. MemoryCacherReadBlocks reads a list of blocks somebody else owns (the
// blocks of a BlockMemoryCacheWriter after an object was written for a copy, or one contiguous
// buffer split into block-sized views). BlockMemoryCacheWriter is the growable 256-byte-block store
// that object copies write into.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/serialization/CacheReader.h"

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    // blocks: pointers to at least ceil(length / blockSize) blocks; not owned, not freed.
    MemoryCacherReadBlocks(UInt8** blocks, size_t length, size_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
    {
    }

    void ReadDirect(void* dst, size_t position, size_t size) override
    {
        ReadFileCache(*this, dst, position, size);
    }
    void LockBlock(int blockIndex, UInt8** begin, UInt8** end) override;
    void UnlockBlock(int) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return core::string("none"); }
    size_t GetFileLength() const override { return m_Length; }
    void* GetAddressOfMemory() override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

protected:
    UInt8** m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};

// One contiguous buffer read through MemoryCacherReadBlocks: owns only the block-pointer table.
// Used by tests, tools and fuzzing to feed serialized bytes to readers without a file.
class MemoryBufferReader : public MemoryCacherReadBlocks
{
public:
    MemoryBufferReader(const void* data, size_t length, size_t blockSize, const char* name = "memory");

    core::string GetPathName() const override { return m_Name; }

private:
    static UInt8** BuildTable(dynamic_array<UInt8*>& table, const void* data, size_t length,
                              size_t blockSize);

    dynamic_array<UInt8*> m_Table;
    core::string m_Name;
};

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;

    bool CompleteWriting(size_t size) override;
    void LockBlock(int blockIndex, UInt8** begin, UInt8** end) override;
    void UnlockBlock(int) override { --m_LockCount; }
    size_t GetBlockSize() const override { return kBlockSize; }
    core::string GetPathName() const override { return core::string("MemoryStream"); }
    size_t GetFileLength() const override { return static_cast<size_t>(m_Size); }

    UInt8** GetBlocks() { return m_Blocks.data(); }
    // Copies the written bytes into one array (test and tool support).
    void CopyTo(dynamic_array<UInt8>& out) const;

private:
    UInt64 m_Size = 0;
    int m_LockCount = 0;
    MemLabelId m_Label;
    dynamic_array<UInt8*> m_Blocks;
};
