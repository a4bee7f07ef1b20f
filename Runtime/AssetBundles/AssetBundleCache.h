// The asset-bundle cache: folders on the device's storage that keep converted bundles so a later
// load can read them in place. Each Cache is one folder ("KovraCache/<name>" under the platform's
// caches folder) with an index of its entries, built by a background thread at start, a size
// limit, an expiry of unused entries and a set of entries that loaded bundles use. The caching
// manager owns the caches and chooses the one new entries go to.
// Invariant: nothing an index, a stored "__info" file or a caller names can make the cache delete
// outside its own folder, and no entry a loaded bundle uses is ever deleted.
#pragma once
#include <atomic>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Platform/PlatformTypes.h"
#include "Runtime/Core/Strings/String.h"

// One indexed entry: a folder of the cache whose files directly inside it hold size bytes.
struct CacheIndexEntry
{
    core::string path;
    UInt64 size = 0;      // bytes of the files directly in the folder
    SInt32 number = 0;    // the number after the last '@' of the folder's name, else 0
    UInt64 timeStamp = 0; // Unix seconds the entry was written; 0 = unknown (never expires)
};

class Cache
{
public:
    // Unused entries older than this (150 days) are deleted when the index is built.
    static const UInt64 kExpirationDelaySeconds = 12960000;
    // The expiration time of a cache before start.
    static const UInt64 kInitialExpirationTime = 2147483647;

    // One reference, held by the creator; Release frees the cache with label at the last one.
    explicit Cache(MemLabelId label);
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    void Retain();
    void Release();

    // Process-wide: 0 for the first cache created, then 1, 2, ...
    UInt32 GetIdentifier() const { return m_Identifier; }
    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name);
    // The cache folder, absolute, without a trailing '/'. Set before Start.
    const core::string& GetPath() const { return m_Path; }
    void SetPath(const char* path);
    bool IsReadOnly() const { return m_ReadOnly; }
    void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly; }
    UInt64 GetMaximumSpace() const;
    void SetMaximumSpace(UInt64 bytes);
    UInt64 GetExpirationTime() const;

    // Takes the expiration time from the folder's "__info" and, with buildIndex, starts the thread
    // "ReadCacheIndex" that indexes every entry (deleting the expired ones). Call once.
    void Start(bool buildIndex);
    // False while the index thread still walks the folder: space checks see only what it indexed.
    bool IsIndexReady() const { return m_IndexReady.load(std::memory_order_acquire); }

    // The cache folder joined with a relative path made of plain names ("a", "a/b"); with create
    // the folder is made with its parents. Empty (logged) for a path that could leave the cache
    // folder (absolute, "..", ".", empty names, '\') or when the folder cannot be made.
    core::string GetEntryPath(const char* relativePath, bool create);

    // Room left under the maximum, or the volume's free space when that is smaller.
    UInt64 GetFreeSpace() const;
    UInt64 GetBytesUsed() const;
    // Evicts unused entries, oldest first, until bytes are free; false when it cannot.
    bool MakeRoom(UInt64 bytes);
    // The in-use set: entries a loaded bundle reads. They are never evicted or expired.
    void MarkInUse(const char* path);
    // True when the path was in use.
    bool ReleaseEntry(const char* path);
    bool IsInUse(const char* path) const;
    // Indexes the folder at path (inside the cache folder) with size bytes, replacing an entry of
    // the same path; an entry whose "__info" says it expired is deleted instead (unless in use).
    void AddIndexEntry(const char* path, UInt64 size);
    // Drops the entry of the path from the index (after its folder was deleted).
    void RemoveIndexEntry(const char* path);
    // The index, oldest first (equal stamps in the order they were added).
    dynamic_array<CacheIndexEntry> GetIndexEntries() const;

    // Writes the cache folder's "__info" (expiration, format, oldest stamp); with renew the
    // expiration moves to now plus the delay first. False when read-only, the folder is missing
    // or the write failed.
    bool WriteInfo(bool renewExpiration);

    // Only Release destroys a cache (public for the labelled delete it uses).
    ~Cache();

private:
    struct State;
    static void* IndexThreadMain(void* self);
    void BuildIndex();
    bool WriteInfoLocked(bool renewExpiration);

    MemLabelId m_Label;
    std::atomic<SInt32> m_RefCount{1};
    UInt32 m_Identifier;
    bool m_ReadOnly = false;
    core::string m_Name;
    core::string m_Path;
    std::atomic<bool> m_IndexReady{true};
    State* m_State; // the index, counters, in-use set and thread, under one mutex
};

// Owns the caches. Created and initialised on first use (the default cache "Shared", the clean-up
// of temporary conversions left by earlier runs, compression on); destroyed at shutdown.
class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    void Initialize();
    // The cache new entries go to, and the one read-only caches redirect to. Valid while the
    // manager lives (the manager keeps a reference on every cache it added).
    Cache* GetCacheForWriting() const;
    Cache* GetDefaultCache() const;
    bool IsCompressionEnabled() const;
    // Adds, starts and selects a cache named name (a plain folder name: no separators, not "." or
    // "..", not the temporary folder's name). Null (logged) when the name is refused.
    Cache* AddCache(const char* name, UInt64 maximumSpace);
    // Ends the use of a cached entry by a bundle: asks each cache until one had it in use. The
    // entry stays on storage and in the index.
    bool ReleaseCachedPath(const char* path);
    // Deletes every temporary conversion folder whose writer is gone (no held "__lock").
    void CleanTemporaryFolders();

private:
    struct State;
    State* m_State;
};

CachingManager& GetCachingManager();
// Null while no caching manager exists (asking for it would create it).
CachingManager* GetCachingManagerPtr();
// Releases every cache; a later GetCachingManager starts again. Shutdown runs it.
void DestroyCachingManager();

// "KovraCache" under the platform's caches folder; empty when the platform gives none.
core::string GetCachingRootFolder();
// A new folder for one conversion: "KovraCache/Temp/<32 hex digits>". Empty (logged) when the
// temporary folder cannot be had.
core::string CreateCacheTemporaryFolder();
