// Fixed-size block pool. Memory comes in chunks (a multiple of 4096 bytes) under the pool's label;
// free blocks form a list threaded through their first word. No memory is taken before the first
// block is asked for. Not thread-safe: each pool belongs to one owner that serialises its use.
#pragma once
#include "Runtime/Core/Memory/MemoryLabels.h"

class PoolAllocator
{
public:
    // blockSize is raised to at least 8 and to a multiple of alignment (so every block is aligned);
    // chunkSize is rounded up to a multiple of 4096 and raised to hold at least one block. Without
    // the grow flag the pool never takes a second chunk.
    PoolAllocator(MemLabelId label, const char* name, size_t blockSize, size_t chunkSize, size_t alignment,
                  bool grow = true);
    // Frees every chunk and the chunk list, and leaves the process-wide pool list.
    ~PoolAllocator();
    PoolAllocator(const PoolAllocator&) = delete;
    PoolAllocator& operator=(const PoolAllocator&) = delete;

    // A block of at least size bytes. A size above the block size logs "requested larger amount
    // than block size! ..." and answers null; so does a full pool without the grow flag.
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(m_BlockSize); }
    // Null does nothing.
    void Deallocate(void* block);
    // Frees every chunk; outstanding blocks become invalid. The pool stays usable.
    void FreeAllChunks();

    const char* GetName() const { return m_Name; }
    MemLabelId GetLabel() const { return m_Label; }
    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetChunkSize() const { return m_ChunkSize; }
    size_t GetBlocksPerChunk() const { return m_BlocksPerChunk; }
    size_t GetChunkCount() const { return m_ChunkCount; }
    size_t GetAllocatedBlockCount() const { return m_AllocatedBlocks; }

private:
    bool AddChunk();

    size_t m_BlockSize;
    size_t m_ChunkSize;
    size_t m_BlocksPerChunk;
    void** m_Chunks; // chunk list, m_ChunkCapacity entries
    size_t m_ChunkCount;
    size_t m_ChunkCapacity;
    void* m_FreeList; // head; each free block's first word links the next
    size_t m_AllocatedBlocks;
    bool m_Grow;
    size_t m_Alignment;
    MemLabelId m_Label; // chunk label
    char m_Name[32];
};

// Appends pool to the process-wide list of pools (memory reports walk it). A pool leaves the list
// when it is destroyed. Any thread.
void RegisterPoolAllocator(PoolAllocator* pool);
// Calls visit for every registered pool, under the list's lock (visit must not register pools).
void VisitRegisteredPoolAllocators(void (*visit)(PoolAllocator* pool, void* userData), void* userData);
