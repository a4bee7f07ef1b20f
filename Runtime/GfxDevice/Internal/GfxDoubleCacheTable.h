// The open-addressing table behind the lock-free declaration cache. Readers probe it without a
// lock while one writer (holding the cache's mutex) may fill empty buckets in place: a bucket's
// key is written first and its state published with a release store, so a reader that sees a
// bucket as used always sees its whole key. Nothing is ever removed from a published table;
// growth copies the entries into a new one.
#pragma once
#include <atomic>

#include "Runtime/GfxDevice/VertexDeclaration.h"

struct GfxDoubleCacheBucket
{
    VertexChannelsInfo key;
    std::atomic<UInt32> used; // 0 until the key is complete
    std::atomic<VertexDeclaration*> value;
};

struct GfxDoubleCacheTable
{
    UInt32 bucketCount; // a power of two, at least kGfxDoubleCacheMinBuckets
    UInt32 elementCount;
    GfxDoubleCacheBucket* buckets;
    GfxDoubleCacheTable* nextRetired; // chain of retired tables kept by the cache
};

inline constexpr UInt32 kGfxDoubleCacheMinBuckets = 32;

// Buckets needed to hold `elements` with at most half of them used.
UInt32 GfxDoubleCacheBucketsFor(UInt32 elements);
GfxDoubleCacheTable* CreateGfxDoubleCacheTable(UInt32 bucketCount);
void DestroyGfxDoubleCacheTable(GfxDoubleCacheTable* table);
// Lock-free: the bucket holding the key, or null.
const GfxDoubleCacheBucket* FindGfxDoubleCacheBucket(const GfxDoubleCacheTable& table, const VertexChannelsInfo& key);
// Writer only: the bucket of the key, claiming an empty one when absent (*outInserted = true).
// The table must have room for one more element.
GfxDoubleCacheBucket* FindOrInsertGfxDoubleCacheBucket(GfxDoubleCacheTable& table, const VertexChannelsInfo& key,
                                                       bool* outInserted);

// Inspection of a cache's published table and retired tables, for diagnostics.
struct VertexDeclarationCacheInternals
{
    static const GfxDoubleCacheTable* PublishedTable(const VertexDeclarationCache& cache)
    {
        return cache.m_Table.load(std::memory_order_acquire);
    }
};
