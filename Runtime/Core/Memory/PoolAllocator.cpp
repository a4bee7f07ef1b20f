// The pool hands out blocks from chunks and keeps no per-block bookkeeping beyond the free list.
#include "Runtime/Core/Memory/PoolAllocator.h"

#include <cstring>
#include <mutex>

#include "Runtime/Core/Memory/Internal/MemoryInternal.h"
#include "Runtime/Core/Memory/MemoryLog.h"

namespace
{
const size_t kPoolChunkGranularity = 4096;
const size_t kPoolMinBlockSize = 8;

std::mutex s_poolListMutex;
PoolAllocator** s_poolList = nullptr; // guarded by s_poolListMutex; kept for the process lifetime
size_t s_poolListCount = 0;
size_t s_poolListCapacity = 0;

void PoolList_Remove(PoolAllocator* pool)
{
    std::lock_guard<std::mutex> lock(s_poolListMutex);
    for (size_t i = 0; i < s_poolListCount; ++i)
    {
        if (s_poolList[i] == pool)
        {
            std::memmove(s_poolList + i, s_poolList + i + 1,
                         (s_poolListCount - i - 1) * sizeof(PoolAllocator*));
            --s_poolListCount;
            return;
        }
    }
}
} // namespace

PoolAllocator::PoolAllocator(MemLabelId label, const char* name, size_t blockSize, size_t chunkSize,
                             size_t alignment, bool grow)
    : m_Chunks(nullptr), m_ChunkCount(0), m_ChunkCapacity(0), m_FreeList(nullptr), m_AllocatedBlocks(0),
      m_Grow(grow), m_Label(label)
{
    // Blocks need their own alignment (at least a pointer's, for the free-list link), a power of two.
    size_t align = alignof(void*);
    while (align < alignment)
        align <<= 1;
    m_Alignment = align;
    if (blockSize < kPoolMinBlockSize)
        blockSize = kPoolMinBlockSize;
    m_BlockSize = memory_internal::AlignUp(blockSize, m_Alignment);
    if (chunkSize < m_BlockSize)
        chunkSize = m_BlockSize;
    m_ChunkSize = memory_internal::AlignUp(chunkSize, kPoolChunkGranularity);
    m_BlocksPerChunk = m_ChunkSize / m_BlockSize;
    const size_t nameLength = name ? strnlen(name, sizeof(m_Name) - 1) : 0;
    if (nameLength)
        std::memcpy(m_Name, name, nameLength);
    m_Name[nameLength] = '\0';
}

PoolAllocator::~PoolAllocator()
{
    PoolList_Remove(this);
    FreeAllChunks();
    FreeMemory(m_Chunks, m_Label);
}

bool PoolAllocator::AddChunk()
{
    if (m_ChunkCount == m_ChunkCapacity)
    {
        const size_t capacity = m_ChunkCapacity ? m_ChunkCapacity * 2 : 4;
        void** chunks =
            static_cast<void**>(ReallocateMemory(m_Chunks, capacity * sizeof(void*), alignof(void*), m_Label,
                                                 kAllocateOptionReturnNullIfOutOfMemory));
        if (chunks == nullptr)
            return false;
        m_Chunks = chunks;
        m_ChunkCapacity = capacity;
    }
    char* chunk = static_cast<char*>(AllocateMemory(
        m_ChunkSize, m_Alignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (chunk == nullptr)
        return false;
    m_Chunks[m_ChunkCount++] = chunk;
    // Thread the new blocks onto the free list in address order.
    for (size_t i = m_BlocksPerChunk; i-- > 0;)
    {
        void* block = chunk + i * m_BlockSize;
        *static_cast<void**>(block) = m_FreeList;
        m_FreeList = block;
    }
    return true;
}

void* PoolAllocator::Allocate(size_t size)
{
    if (size > m_BlockSize)
    {
        MEMORY_LOG_ERROR("requested larger amount than block size! requested: %d, blocksize: %d", int(size),
                         int(m_BlockSize));
        return nullptr;
    }
    if (m_FreeList == nullptr && ((m_ChunkCount != 0 && !m_Grow) || !AddChunk()))
        return nullptr;
    void* block = m_FreeList;
    m_FreeList = *static_cast<void**>(block);
    ++m_AllocatedBlocks;
    return block;
}

void PoolAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    *static_cast<void**>(block) = m_FreeList;
    m_FreeList = block;
    --m_AllocatedBlocks;
}

void PoolAllocator::FreeAllChunks()
{
    for (size_t i = 0; i < m_ChunkCount; ++i)
        FreeMemory(m_Chunks[i], m_Label);
    m_ChunkCount = 0;
    m_FreeList = nullptr;
    m_AllocatedBlocks = 0;
}

void RegisterPoolAllocator(PoolAllocator* pool)
{
    std::lock_guard<std::mutex> lock(s_poolListMutex);
    if (s_poolListCount == s_poolListCapacity)
    {
        const size_t capacity = s_poolListCapacity ? s_poolListCapacity * 2 : 16;
        s_poolList = static_cast<PoolAllocator**>(
            ReallocateMemory(s_poolList, capacity * sizeof(PoolAllocator*), alignof(void*), kMemPoolAlloc));
        s_poolListCapacity = capacity;
    }
    s_poolList[s_poolListCount++] = pool;
}

void VisitRegisteredPoolAllocators(void (*visit)(PoolAllocator* pool, void* userData), void* userData)
{
    std::lock_guard<std::mutex> lock(s_poolListMutex);
    for (size_t i = 0; i < s_poolListCount; ++i)
        visit(s_poolList[i], userData);
}
