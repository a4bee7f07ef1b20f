// Small-object pool of a world: bodies, fixtures, shapes, proxy arrays, contacts and joints come
// from 14 size classes carved out of 16 KB chunks, so creating and destroying them during play
// never reaches the general heap after warm-up. Blocks above 640 bytes go to the memory manager.
// The caller passes the same size to Free as to Allocate. Not thread-safe (main thread only).
#pragma once
#include "Modules/Physics2D/solver/b2Settings.h"

namespace physics2d
{
inline constexpr int b2_chunkSize = 16 * 1024;
inline constexpr int b2_maxBlockSize = 640;
inline constexpr int b2_blockSizes = 14;
inline constexpr int b2_chunkArrayIncrement = 128;

struct b2Block;
struct b2Chunk;

class b2BlockAllocator
{
public:
    explicit b2BlockAllocator(MemLabelId label);
    ~b2BlockAllocator();
    b2BlockAllocator(const b2BlockAllocator&) = delete;
    b2BlockAllocator& operator=(const b2BlockAllocator&) = delete;

    void* Allocate(int size);
    void Free(void* p, int size);

    int GetChunkCount() const { return m_chunkCount; }
    // Size class (bytes) a request is served from; 0 for sizes the pool does not hold.
    static int GetBlockSizeFor(int size);

private:
    b2Chunk* m_chunks;
    int m_chunkCount;
    int m_chunkSpace;
    MemLabelId m_label;
    b2Block* m_freeLists[b2_blockSizes];
};
} // namespace physics2d
