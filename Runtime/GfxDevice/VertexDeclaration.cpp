// Vertex declarations, the declaration cache in its two modes and the per-kind MRU caches.
#include "Runtime/GfxDevice/VertexDeclaration.h"

#include <cstring>
#include <map>

#include "Runtime/Core/Hash/XXHash.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/GfxDevice/Internal/GfxDoubleCacheTable.h"

namespace
{
void LoadLayoutWords(const VertexChannelsInfo& layout, UInt64 (&words)[7])
{
    std::memcpy(words, &layout, sizeof(words));
}

// The map orders layouts by their seven 64-bit words, last word first.
struct LayoutWordsLess
{
    bool operator()(const VertexChannelsInfo& a, const VertexChannelsInfo& b) const
    {
        UInt64 wa[7], wb[7];
        LoadLayoutWords(a, wa);
        LoadLayoutWords(b, wb);
        for (int i = 6; i >= 0; --i)
        {
            if (wa[i] != wb[i])
                return wa[i] < wb[i];
        }
        return false;
    }
};

std::atomic<GfxDeferredFreeQueueFn> s_deferredFreeQueue{nullptr};

void FreeRetiredTable(void* data)
{
    DestroyGfxDoubleCacheTable(static_cast<GfxDoubleCacheTable*>(data));
}
} // namespace

bool operator==(const VertexChannelsInfo& a, const VertexChannelsInfo& b)
{
    return std::memcmp(&a, &b, sizeof(VertexChannelsInfo)) == 0;
}

UInt32 GfxGenericHash(const VertexChannelsInfo& key)
{
    return ComputeXXH32(&key, sizeof(key), kXXH32EngineSeed);
}

VertexDeclaration::VertexDeclaration(const VertexChannelsInfo& channels) : m_StreamUsed{0, 0, 0, 0}
{
    for (const VertexChannelInfo& channel : channels.channels)
    {
        const bool absent = channel.stream == 0 && channel.offset == 0 && channel.format == 0 && channel.dimension == 0;
        // A stream index past the last stream comes from bad data; it cannot name a stream.
        if (!absent && channel.stream < kVertexStreamCount)
            m_StreamUsed[channel.stream] = 1;
    }
}

// ---- hash table -------------------------------------------------------------------------------

UInt32 GfxDoubleCacheBucketsFor(UInt32 elements)
{
    UInt32 buckets = kGfxDoubleCacheMinBuckets;
    while (elements > buckets / 2)
        buckets *= 2;
    return buckets;
}

GfxDoubleCacheTable* CreateGfxDoubleCacheTable(UInt32 bucketCount)
{
    GfxDoubleCacheTable* table = KOVRA_NEW(GfxDoubleCacheTable, kMemGfxDevice)();
    table->bucketCount = bucketCount;
    table->elementCount = 0;
    table->nextRetired = nullptr;
    table->buckets = static_cast<GfxDoubleCacheBucket*>(
        KOVRA_MALLOC_ALIGNED(kMemGfxDevice, sizeof(GfxDoubleCacheBucket) * bucketCount, alignof(GfxDoubleCacheBucket)));
    for (UInt32 i = 0; i < bucketCount; ++i)
    {
        GfxDoubleCacheBucket* bucket = new (&table->buckets[i]) GfxDoubleCacheBucket;
        std::memset(&bucket->key, 0xFE, sizeof(bucket->key));
        bucket->used.store(0, std::memory_order_relaxed);
        bucket->value.store(nullptr, std::memory_order_relaxed);
    }
    return table;
}

void DestroyGfxDoubleCacheTable(GfxDoubleCacheTable* table)
{
    if (table == nullptr)
        return;
    KOVRA_FREE(kMemGfxDevice, table->buckets);
    KOVRA_DELETE(table, kMemGfxDevice);
}

const GfxDoubleCacheBucket* FindGfxDoubleCacheBucket(const GfxDoubleCacheTable& table, const VertexChannelsInfo& key)
{
    const UInt32 mask = table.bucketCount - 1;
    UInt32 index = GfxGenericHash(key) & mask;
    // Triangular probing visits every bucket of a power-of-two table once.
    for (UInt32 probe = 1; probe <= table.bucketCount; ++probe)
    {
        const GfxDoubleCacheBucket& bucket = table.buckets[index];
        if (bucket.used.load(std::memory_order_acquire) == 0)
            return nullptr;
        if (bucket.key == key)
            return &bucket;
        index = (index + probe) & mask;
    }
    return nullptr;
}

GfxDoubleCacheBucket* FindOrInsertGfxDoubleCacheBucket(GfxDoubleCacheTable& table, const VertexChannelsInfo& key,
                                                       bool* outInserted)
{
    *outInserted = false;
    const UInt32 mask = table.bucketCount - 1;
    UInt32 index = GfxGenericHash(key) & mask;
    for (UInt32 probe = 1; probe <= table.bucketCount; ++probe)
    {
        GfxDoubleCacheBucket& bucket = table.buckets[index];
        if (bucket.used.load(std::memory_order_relaxed) == 0)
        {
            bucket.key = key;
            bucket.value.store(nullptr, std::memory_order_relaxed);
            bucket.used.store(1, std::memory_order_release);
            ++table.elementCount;
            *outInserted = true;
            return &bucket;
        }
        if (bucket.key == key)
            return &bucket;
        index = (index + probe) & mask;
    }
    return nullptr; // full: the caller grows before it inserts, so this is not reached
}

// ---- cache -------------------------------------------------------------------------------------

struct VertexDeclarationCache::OrderedMap
{
    using Allocator = core::stl_allocator<std::pair<const VertexChannelsInfo, VertexDeclaration*>, kMemVertexDataId>;
    std::map<VertexChannelsInfo, VertexDeclaration*, LayoutWordsLess, Allocator> entries;
};

void SetGfxDeferredFreeQueue(GfxDeferredFreeQueueFn queue)
{
    s_deferredFreeQueue.store(queue, std::memory_order_release);
}

bool IsLockFreeVertexDeclarationMode(int gfxThreadMode)
{
    return gfxThreadMode >= 2 && gfxThreadMode <= 5;
}

VertexDeclarationCache::VertexDeclarationCache(int gfxThreadMode)
    : m_Map(KOVRA_NEW(OrderedMap, kMemVertexData)()), m_Table(CreateGfxDoubleCacheTable(kGfxDoubleCacheMinBuckets)),
      m_KeptRetired(nullptr), m_LockFree(IsLockFreeVertexDeclarationMode(gfxThreadMode))
{
}

VertexDeclarationCache::~VertexDeclarationCache()
{
    DestroyGfxDoubleCacheTable(m_Table.load(std::memory_order_acquire));
    while (m_KeptRetired != nullptr)
    {
        GfxDoubleCacheTable* next = m_KeptRetired->nextRetired;
        DestroyGfxDoubleCacheTable(m_KeptRetired);
        m_KeptRetired = next;
    }
    KOVRA_DELETE(m_Map, kMemVertexData);
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_LockFree ? GetLockFree(channels) : GetFromMap(channels);
}

VertexDeclaration* VertexDeclarationCache::GetFromMap(const VertexChannelsInfo& channels)
{
    auto found = m_Map->entries.find(channels);
    if (found != m_Map->entries.end())
        return found->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(channels);
    m_Map->entries.emplace(channels, declaration);
    return declaration;
}

void VertexDeclarationCache::RetireTable(GfxDoubleCacheTable* table)
{
    GfxDeferredFreeQueueFn queue = s_deferredFreeQueue.load(std::memory_order_acquire);
    if (queue != nullptr)
    {
        queue(&FreeRetiredTable, table);
        return;
    }
    table->nextRetired = m_KeptRetired;
    m_KeptRetired = table;
}

VertexDeclaration* VertexDeclarationCache::GetLockFree(const VertexChannelsInfo& channels)
{
    {
        const GfxDoubleCacheTable* table = m_Table.load(std::memory_order_acquire);
        const GfxDoubleCacheBucket* bucket = FindGfxDoubleCacheBucket(*table, channels);
        if (bucket != nullptr)
        {
            VertexDeclaration* declaration = bucket->value.load(std::memory_order_acquire);
            if (declaration != nullptr)
                return declaration;
        }
    }

    MutexLockGuard lock(m_Mutex);
    GfxDoubleCacheTable* table = m_Table.load(std::memory_order_acquire);
    if (const GfxDoubleCacheBucket* present = FindGfxDoubleCacheBucket(*table, channels))
        return present->value.load(std::memory_order_acquire);

    if (GfxDoubleCacheBucketsFor(table->elementCount + 1) > table->bucketCount)
    {
        GfxDoubleCacheTable* grown = CreateGfxDoubleCacheTable(GfxDoubleCacheBucketsFor(table->elementCount + 1));
        for (UInt32 i = 0; i < table->bucketCount; ++i)
        {
            const GfxDoubleCacheBucket& old = table->buckets[i];
            if (old.used.load(std::memory_order_relaxed) == 0)
                continue;
            bool inserted = false;
            GfxDoubleCacheBucket* copy = FindOrInsertGfxDoubleCacheBucket(*grown, old.key, &inserted);
            copy->value.store(old.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
        }
        m_Table.store(grown, std::memory_order_release);
        RetireTable(table);
        table = grown;
    }

    bool inserted = false;
    GfxDoubleCacheBucket* bucket = FindOrInsertGfxDoubleCacheBucket(*table, channels, &inserted);
    VertexDeclaration* declaration = CreateVertexDeclaration(channels);
    bucket->value.store(declaration, std::memory_order_release);
    return declaration;
}

void VertexDeclarationCache::Clear()
{
    if (m_LockFree)
    {
        MutexLockGuard lock(m_Mutex);
        GfxDoubleCacheTable* table = m_Table.load(std::memory_order_acquire);
        for (UInt32 i = 0; i < table->bucketCount; ++i)
        {
            if (table->buckets[i].used.load(std::memory_order_relaxed) != 0)
                DestroyVertexDeclaration(table->buckets[i].value.load(std::memory_order_relaxed));
        }
        m_Table.store(CreateGfxDoubleCacheTable(kGfxDoubleCacheMinBuckets), std::memory_order_release);
        DestroyGfxDoubleCacheTable(table);
    }
    for (auto& entry : m_Map->entries)
        DestroyVertexDeclaration(entry.second);
    m_Map->entries.clear();
}

// ---- MRU ---------------------------------------------------------------------------------------

void ResetVertexDeclarationMRU(VertexDeclarationMRU& cache)
{
    std::memset(&cache, 0, sizeof(cache));
    std::memset(cache.order, 255, sizeof(cache.order));
}

VertexDeclaration* LookupVertexDeclaration(VertexDeclarationMRU& cache, void* device, GetVertexDeclarationFn lookup,
                                           const VertexChannelsInfo& channels)
{
    int position = 0;
    for (; position < 4; ++position)
    {
        const UInt8 slot = cache.order[position];
        if (slot == 255)
            break;
        if (cache.layouts[slot] != channels)
            continue;
        for (int i = position; i > 0; --i)
            cache.order[i] = cache.order[i - 1];
        cache.order[0] = slot;
        return cache.declarations[slot];
    }

    // Empty positions only ever trail the used ones, so a free position p means slot p is unused.
    const UInt8 slot = position < 4 ? static_cast<UInt8>(position) : cache.order[3];
    cache.layouts[slot] = channels;
    cache.declarations[slot] = lookup(device, channels);
    for (int i = 3; i > 0; --i)
        cache.order[i] = cache.order[i - 1];
    cache.order[0] = slot;
    return cache.declarations[slot];
}
