// The world's two pools: the size-class block allocator and the LIFO stack allocator.
#include <cstring>
#include <mutex>

#include "Modules/Physics2D/solver/Internal/b2BlockAllocator.h"
#include "Modules/Physics2D/solver/Internal/b2StackAllocator.h"
#include "Modules/Physics2D/solver/b2Math.h"
#include "Runtime/Core/Logging/Log.h"

namespace physics2d
{
struct b2Chunk
{
    int blockSize;
    b2Block* blocks;
};

struct b2Block
{
    b2Block* next;
};

namespace
{
const int s_blockSizeTable[b2_blockSizes] = {16,  32,  64,  96,  128, 160, 192,
                                             224, 256, 320, 384, 448, 512, 640};
unsigned char s_blockSizeLookup[b2_maxBlockSize + 1];
std::once_flag s_blockSizeLookupOnce;

// Built once per process; call_once because worlds may be created from several threads.
void BlockAllocator_BuildLookup()
{
    int j = 0;
    for (int i = 1; i <= b2_maxBlockSize; ++i)
    {
        if (i > s_blockSizeTable[j])
            ++j;
        s_blockSizeLookup[i] = (unsigned char)j;
    }
}
} // namespace

b2BlockAllocator::b2BlockAllocator(MemLabelId label) : m_label(label)
{
    std::call_once(s_blockSizeLookupOnce, BlockAllocator_BuildLookup);
    m_chunkSpace = b2_chunkArrayIncrement;
    m_chunkCount = 0;
    m_chunks = (b2Chunk*)b2Alloc(m_chunkSpace * sizeof(b2Chunk), m_label);
    std::memset(m_chunks, 0, m_chunkSpace * sizeof(b2Chunk));
    std::memset(m_freeLists, 0, sizeof(m_freeLists));
}

b2BlockAllocator::~b2BlockAllocator()
{
    for (int i = 0; i < m_chunkCount; ++i)
        b2Free(m_chunks[i].blocks, m_label);
    b2Free(m_chunks, m_label);
}

int b2BlockAllocator::GetBlockSizeFor(int size)
{
    std::call_once(s_blockSizeLookupOnce, BlockAllocator_BuildLookup);
    if (size <= 0 || size > b2_maxBlockSize)
        return 0;
    return s_blockSizeTable[s_blockSizeLookup[size]];
}

void* b2BlockAllocator::Allocate(int size)
{
    if (size == 0)
        return nullptr;
    if (size > b2_maxBlockSize)
        return b2Alloc(size, m_label);

    int index = s_blockSizeLookup[size];
    if (m_freeLists[index])
    {
        b2Block* block = m_freeLists[index];
        m_freeLists[index] = block->next;
        return block;
    }

    if (m_chunkCount == m_chunkSpace)
    {
        b2Chunk* oldChunks = m_chunks;
        m_chunkSpace += b2_chunkArrayIncrement;
        m_chunks = (b2Chunk*)b2Alloc(m_chunkSpace * sizeof(b2Chunk), m_label);
        std::memcpy(m_chunks, oldChunks, m_chunkCount * sizeof(b2Chunk));
        std::memset(m_chunks + m_chunkCount, 0, b2_chunkArrayIncrement * sizeof(b2Chunk));
        b2Free(oldChunks, m_label);
    }

    b2Chunk* chunk = m_chunks + m_chunkCount;
    chunk->blocks = (b2Block*)b2Alloc(b2_chunkSize, m_label);
    int blockSize = s_blockSizeTable[index];
    chunk->blockSize = blockSize;
    int blockCount = b2_chunkSize / blockSize;
    for (int i = 0; i < blockCount - 1; ++i)
    {
        b2Block* block = (b2Block*)((char*)chunk->blocks + blockSize * i);
        block->next = (b2Block*)((char*)chunk->blocks + blockSize * (i + 1));
    }
    ((b2Block*)((char*)chunk->blocks + blockSize * (blockCount - 1)))->next = nullptr;
    m_freeLists[index] = chunk->blocks->next;
    ++m_chunkCount;
    return chunk->blocks;
}

void b2BlockAllocator::Free(void* p, int size)
{
    if (size == 0 || p == nullptr)
        return;
    if (size > b2_maxBlockSize)
    {
        b2Free(p, m_label);
        return;
    }
    int index = s_blockSizeLookup[size];
    b2Block* block = (b2Block*)p;
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
}

b2StackAllocator::b2StackAllocator(MemLabelId spillLabel)
    : m_index(0), m_allocation(0), m_maxAllocation(0), m_spillLabel(spillLabel), m_entryCount(0)
{
}

b2StackAllocator::~b2StackAllocator()
{
    ENGINE_ASSERT(m_index == 0 && m_entryCount == 0);
}

void* b2StackAllocator::Allocate(int size)
{
    ENGINE_ASSERT(m_entryCount < b2_maxStackEntries);
    // Keep every block 16-byte aligned so constraint records can be read with wide loads.
    int rounded = (size + 15) & ~15;
    b2StackEntry* entry = m_entries + m_entryCount;
    entry->size = rounded;
    if (m_index + rounded > b2_stackSize)
    {
        entry->data = (char*)b2Alloc(rounded > 0 ? rounded : 1, m_spillLabel);
        entry->usedMalloc = true;
    }
    else
    {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += rounded;
    }
    m_allocation += rounded;
    m_maxAllocation = b2Max(m_maxAllocation, m_allocation);
    ++m_entryCount;
    return entry->data;
}

void b2StackAllocator::Free(void* p)
{
    ENGINE_ASSERT(m_entryCount > 0);
    b2StackEntry* entry = m_entries + m_entryCount - 1;
    ENGINE_ASSERT(p == entry->data);
    if (entry->usedMalloc)
        b2Free(p, m_spillLabel);
    else
        m_index -= entry->size;
    m_allocation -= entry->size;
    --m_entryCount;
}
} // namespace physics2d
