// Vertex declarations: the device object describing how a draw's vertex streams are laid out, the
// per-device cache that creates one only the first time a channel layout is seen, and the tiny
// most-recently-used caches that sit in front of it for callers building layouts on the fly.
// The cache has two modes fixed at construction: an ordered map when one thread drives the device,
// and a published hash table that any thread reads without a lock when a render thread or graphics
// jobs exist. A published table is never changed in a way that moves entries: growth builds a new
// table and the old one is retired, to be freed only after every reader has moved on.
#pragma once
#include <atomic>

#include "Runtime/Core/Platform/PlatformTypes.h"
#include "Runtime/Core/Threads/Mutex.h"

inline constexpr int kVertexChannelCount = 14;
inline constexpr int kVertexStreamCount = 4;

// One channel of a layout: all four bytes zero marks an absent channel.
struct VertexChannelInfo
{
    UInt8 stream;    // 0..3
    UInt8 offset;    // bytes within the stream's vertex
    UInt8 format;
    UInt8 dimension; // component count in the low 4 bits
};

// A full layout, compared and hashed as its 56 raw bytes.
struct VertexChannelsInfo
{
    VertexChannelInfo channels[kVertexChannelCount];
};
static_assert(sizeof(VertexChannelsInfo) == 56, "layouts are compared as seven 64-bit words");

bool operator==(const VertexChannelsInfo& a, const VertexChannelsInfo& b);
inline bool operator!=(const VertexChannelsInfo& a, const VertexChannelsInfo& b) { return !(a == b); }
// XXH32 of the 56 bytes with the engine seed.
UInt32 GfxGenericHash(const VertexChannelsInfo& key);

// Base of the devices' declarations: which streams the layout reads from.
class VertexDeclaration
{
public:
    explicit VertexDeclaration(const VertexChannelsInfo& channels);
    virtual ~VertexDeclaration() = default;

    bool IsStreamUsed(int stream) const { return stream >= 0 && stream < kVertexStreamCount && m_StreamUsed[stream] != 0; }
    const UInt8* GetStreamUsedFlags() const { return m_StreamUsed; }

private:
    UInt8 m_StreamUsed[kVertexStreamCount];
};

struct GfxDoubleCacheTable;

// Retired hash tables are freed by a deferred pass one frame after they were replaced. The engine
// installs the function that queues that pass (the end-of-frame list of the player loop, next
// frame); `run(data)` frees the table. Without a queue the cache keeps its retired tables and
// frees them when it is destroyed, which is late but never under a reader.
using GfxDeferredFreeQueueFn = void (*)(void (*run)(void* data), void* data);
void SetGfxDeferredFreeQueue(GfxDeferredFreeQueueFn queue);

// True for the thread modes in which a render thread or graphics jobs issue device calls (2..5).
bool IsLockFreeVertexDeclarationMode(int gfxThreadMode);

class VertexDeclarationCache
{
public:
    // `gfxThreadMode` is the process-wide device thread mode; it fixes the storage mode for life.
    explicit VertexDeclarationCache(int gfxThreadMode);
    virtual ~VertexDeclarationCache();
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    // The declaration of a layout, created through CreateVertexDeclaration on first use. In
    // lock-free mode any thread may call it; in map mode only the thread driving the device.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels);
    // Destroys every cached declaration and empties the cache. Not while other threads use it.
    void Clear();

    bool IsLockFree() const { return m_LockFree; }

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    VertexDeclaration* GetFromMap(const VertexChannelsInfo& channels);
    VertexDeclaration* GetLockFree(const VertexChannelsInfo& channels);
    void RetireTable(GfxDoubleCacheTable* table);

    struct OrderedMap;
    OrderedMap* m_Map;
    std::atomic<GfxDoubleCacheTable*> m_Table;
    GfxDoubleCacheTable* m_KeptRetired; // retired tables when no deferred-free queue is installed
    Mutex m_Mutex;
    bool m_LockFree;

    friend struct VertexDeclarationCacheInternals;
};

// A four-entry most-recently-used cache in front of the device's declaration lookup, one per
// caller kind. Zero-initialise, then call ResetVertexDeclarationMRU.
struct VertexDeclarationMRU
{
    VertexDeclaration* declarations[4];
    VertexChannelsInfo layouts[4];
    UInt8 order[4]; // slots from most to least recently used; 255 = empty position
};
void ResetVertexDeclarationMRU(VertexDeclarationMRU& cache);

// The device's own lookup (its GetVertexDeclaration operation) as the MRU cache calls it.
using GetVertexDeclarationFn = VertexDeclaration* (*)(void* device, const VertexChannelsInfo& channels);
VertexDeclaration* LookupVertexDeclaration(VertexDeclarationMRU& cache, void* device, GetVertexDeclarationFn lookup,
                                           const VertexChannelsInfo& channels);
