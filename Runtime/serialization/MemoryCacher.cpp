// Memory-backed block caches (see MemoryCacher.h).
#include "Runtime/serialization/MemoryCacher.h"

#include <cstring>

#include "Runtime/Core/Memory/Memory.h"

void MemoryCacherReadBlocks::LockBlock(int blockIndex, UInt8** begin, UInt8** end)
{
    const size_t base = size_t(blockIndex) * m_BlockSize;
    if (blockIndex < 0 || base >= m_Length)
    {
        // Past the data (a cursor resting exactly at the end): an empty block, never a pointer
        // into memory that is not ours.
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[blockIndex];
    *end = *begin + (m_Length - base < m_BlockSize ? m_Length - base : m_BlockSize);
}

UInt8** MemoryBufferReader::BuildTable(dynamic_array<UInt8*>& table, const void* data, size_t length,
                                       size_t blockSize)
{
    const size_t count = (length + blockSize - 1) / blockSize;
    table.resize(count > 0 ? count : 1);
    for (size_t i = 0; i < count; ++i)
        table[i] = const_cast<UInt8*>(static_cast<const UInt8*>(data)) + i * blockSize;
    if (count == 0)
        table[0] = const_cast<UInt8*>(static_cast<const UInt8*>(data));
    return table.data();
}

MemoryBufferReader::MemoryBufferReader(const void* data, size_t length, size_t blockSize, const char* name)
    : MemoryCacherReadBlocks(nullptr, length, blockSize), m_Table(kMemSerialization), m_Name(name)
{
    m_Blocks = BuildTable(m_Table, data, length, blockSize);
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label) : m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (UInt8* block : m_Blocks)
        FreeMemory(block, m_Label);
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Size = size;
    const size_t keep = size / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        FreeMemory(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    return true;
}

void BlockMemoryCacheWriter::LockBlock(int blockIndex, UInt8** begin, UInt8** end)
{
    while (m_Blocks.size() <= size_t(blockIndex))
        m_Blocks.push_back(
            static_cast<UInt8*>(AllocateMemory(kBlockSize, 16, m_Label, 0, __FILE__, __LINE__)));
    *begin = m_Blocks[blockIndex];
    *end = *begin + kBlockSize;
    ++m_LockCount;
}

void BlockMemoryCacheWriter::CopyTo(dynamic_array<UInt8>& out) const
{
    out.resize_uninitialized(static_cast<size_t>(m_Size));
    for (size_t offset = 0; offset < m_Size; offset += kBlockSize)
    {
        const size_t part = m_Size - offset < kBlockSize ? static_cast<size_t>(m_Size - offset) : kBlockSize;
        std::memcpy(out.data() + offset, m_Blocks[offset / kBlockSize], part);
    }
}
