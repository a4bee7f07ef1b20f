// One cache folder: its index (built by the thread "ReadCacheIndex"), the bytes its entries use,
// eviction to make room and the entries loaded bundles use. The index thread and loading threads
// meet only under the cache's mutex.
// The cache folder itself is never an entry: it holds entries (and its own "__info"), so evicting
// or expiring it would delete every entry at once, those in use included.
#include "Runtime/AssetBundles/AssetBundleCache.h"

#include <map>
#include <set>

#include "Runtime/AssetBundles/Internal/AssetBundleCacheFiles.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/LocalFileSystemPosix.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
std::atomic<UInt32> s_CacheNextIdentifier{0};

// Oldest first; a multiset inserts equal keys after the ones already there, so equal stamps keep
// the order they were added in.
struct CacheIndex_OlderFirst
{
    bool operator()(const CacheIndexEntry& a, const CacheIndexEntry& b) const { return a.timeStamp < b.timeStamp; }
};

SInt32 CacheIndex_NumberOfFolder(const core::string& path)
{
    const core::string name = GetPathFileName(path);
    const char* at = strrchr(name.c_str(), '@');
    SInt64 value = 0;
    if (at == nullptr || !CacheInfo_ParseNumber(core::string(at + 1), &value) || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return SInt32(value);
}

bool CacheIndex_IsLockedByOther(const core::string& path)
{
    FileEntry entry(path.c_str());
    return entry.IsBound() && entry.GetHandler()->IsLocked(entry);
}
} // namespace

struct Cache::State
{
    mutable Mutex mutex;
    UInt64 bytesUsed = 0;
    UInt64 maximumSpace = 0;
    UInt64 maximumSpaceCopy = 0; // set together with maximumSpace
    std::atomic<UInt64> expirationTime{Cache::kInitialExpirationTime};
    std::multiset<CacheIndexEntry, CacheIndex_OlderFirst> index;
    std::set<core::string> inUse; // byte order
    Thread thread;
    bool threadStarted = false;

    // The helpers below run with the mutex held.
    void Subtract(UInt64 size) { bytesUsed -= size < bytesUsed ? size : bytesUsed; }
    // True when the folder is an entry in use or holds one: deleting it would take that with it.
    bool HoldsEntryInUse(const core::string& folder) const
    {
        for (const core::string& used : inUse)
            if (used == folder || CacheFiles_IsInside(used, folder))
                return true;
        return false;
    }
    void EraseRecord(const core::string& path)
    {
        for (auto it = index.begin(); it != index.end(); ++it)
        {
            if (it->path != path)
                continue;
            Subtract(it->size);
            index.erase(it);
            return;
        }
    }
};

Cache::Cache(MemLabelId label)
    : m_Label(label), m_Identifier(s_CacheNextIdentifier.fetch_add(1)), m_State(KOVRA_NEW(State, kMemDefault)())
{
}

Cache::~Cache()
{
    // Setting the ready flag ends the walk at its next entry; the thread may still be inside one.
    m_IndexReady.store(true, std::memory_order_release);
    if (m_State->threadStarted)
        m_State->thread.Join(true);
    KOVRA_DELETE(m_State, kMemDefault);
}

void Cache::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void Cache::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelId label = m_Label;
    Cache* self = this;
    KOVRA_DELETE(self, label);
}

void Cache::SetName(const char* name)
{
    m_Name = name != nullptr ? name : "";
}

void Cache::SetPath(const char* path)
{
    m_Path = path != nullptr ? path : "";
    while (m_Path.size() > 1 && m_Path[m_Path.size() - 1] == '/')
        m_Path.resize(m_Path.size() - 1);
}

UInt64 Cache::GetMaximumSpace() const
{
    MutexLockGuard guard(m_State->mutex);
    return m_State->maximumSpace;
}

void Cache::SetMaximumSpace(UInt64 bytes)
{
    MutexLockGuard guard(m_State->mutex);
    m_State->maximumSpace = bytes;
    m_State->maximumSpaceCopy = bytes;
}

UInt64 Cache::GetExpirationTime() const
{
    return m_State->expirationTime.load(std::memory_order_relaxed);
}

void Cache::Start(bool buildIndex)
{
    m_State->expirationTime.store(CacheFiles_Now() + kExpirationDelaySeconds, std::memory_order_relaxed);
    UInt64 stored = 0;
    if (CacheInfo_ReadCacheExpiration(m_Path.c_str(), &stored))
        m_State->expirationTime.store(stored, std::memory_order_relaxed);
    if (!buildIndex || m_State->threadStarted)
    {
        m_IndexReady.store(true, std::memory_order_release);
        return;
    }
    m_IndexReady.store(false, std::memory_order_release);
    {
        MutexLockGuard guard(m_State->mutex);
        m_State->bytesUsed = 0;
        m_State->index.clear();
    }
    m_State->thread.SetName("ReadCacheIndex");
    m_State->threadStarted = m_State->thread.Run(&Cache::IndexThreadMain, this);
    if (!m_State->threadStarted)
        m_IndexReady.store(true, std::memory_order_release);
}

void* Cache::IndexThreadMain(void* self)
{
    static_cast<Cache*>(self)->BuildIndex();
    return nullptr;
}

void Cache::BuildIndex()
{
    // Every folder with files directly inside it is one record, visited in path byte order.
    dynamic_array<core::string> paths(kMemTempAlloc);
    std::map<core::string, UInt64> folderBytes;
    if (GetDirectoryContents(m_Path.c_str(), &paths, true))
    {
        for (const core::string& path : paths)
        {
            if (CacheFiles_IsDirectory(path.c_str()))
                continue;
            const UInt64 length = GetFileLength(path.c_str());
            if (length > 0)
                folderBytes[GetPathParent(path)] += length;
        }
    }
    for (const auto& record : folderBytes)
    {
        if (IsIndexReady() || m_State->thread.IsQuitRequested())
            break;
        if (record.first == m_Path)
        {
            // The folder's own files (its "__info") count as used, but they are no entry.
            MutexLockGuard guard(m_State->mutex);
            m_State->bytesUsed += record.second;
            continue;
        }
        if (CacheFiles_IsInside(record.first, m_Path))
            AddIndexEntry(record.first.c_str(), record.second);
    }
    MutexLockGuard guard(m_State->mutex);
    WriteInfoLocked(false);
    m_IndexReady.store(true, std::memory_order_release);
}

core::string Cache::GetEntryPath(const char* relativePath, bool create)
{
    if (!CacheFiles_IsSafeRelativePath(relativePath))
    {
        LOG_ERROR("Cache entry path '%s' is not a relative path of plain names; refused",
                  relativePath != nullptr ? relativePath : "");
        return core::string();
    }
    const core::string path = JoinPath(m_Path, core::string(relativePath));
    if (create)
        return CreateDirectoryRecursiveIfMissing(path);
    return path;
}

UInt64 Cache::GetFreeSpace() const
{
    MutexLockGuard guard(m_State->mutex);
    UInt64 free = m_State->bytesUsed < m_State->maximumSpace ? m_State->maximumSpace - m_State->bytesUsed : 0;
    // The cache folder may not exist yet: ask for the nearest folder that does.
    core::string probe = m_Path;
    while (!probe.empty() && !CacheFiles_IsDirectory(probe.c_str()))
        probe = GetPathParent(probe);
    UInt64 volume = 0;
    if (!probe.empty() && GetGlobalFileSystem().GetLocalFileSystem().GetAvailableSpace(probe.c_str(), &volume) &&
        volume < free)
        free = volume;
    return free;
}

UInt64 Cache::GetBytesUsed() const
{
    MutexLockGuard guard(m_State->mutex);
    return m_State->bytesUsed;
}

bool Cache::MakeRoom(UInt64 bytes)
{
    MutexLockGuard guard(m_State->mutex);
    UInt64 free = GetFreeSpace();
    if (free >= bytes)
        return true;
    for (auto it = m_State->index.begin(); it != m_State->index.end() && free < bytes;)
    {
        const core::string& path = it->path;
        if (!CacheFiles_IsDirectory(path.c_str()))
        {
            // Somebody removed the folder: its bytes are free already, the record is stale.
            free += it->size;
            m_State->Subtract(it->size);
            it = m_State->index.erase(it);
            continue;
        }
        // A folder holding an entry in use (or being one) stays, whatever its age.
        if (m_State->HoldsEntryInUse(path) || !CacheFiles_IsInside(path, m_Path) || CacheIndex_IsLockedByOther(path) ||
            !DeleteFileOrDirectory(path.c_str()))
        {
            ++it;
            continue;
        }
        // Entries nested in the deleted folder went with it.
        const core::string deleted = path;
        for (auto other = m_State->index.begin(); other != m_State->index.end();)
        {
            if (other->path == deleted || CacheFiles_IsInside(other->path, deleted))
            {
                free += other->size;
                m_State->Subtract(other->size);
                if (other == it)
                    ++it;
                other = m_State->index.erase(other);
            }
            else
                ++other;
        }
    }
    return free >= bytes;
}

void Cache::MarkInUse(const char* path)
{
    MutexLockGuard guard(m_State->mutex);
    m_State->inUse.insert(core::string(path));
}

bool Cache::ReleaseEntry(const char* path)
{
    MutexLockGuard guard(m_State->mutex);
    return m_State->inUse.erase(core::string(path)) != 0;
}

bool Cache::IsInUse(const char* path) const
{
    MutexLockGuard guard(m_State->mutex);
    return m_State->inUse.count(core::string(path)) != 0;
}

void Cache::AddIndexEntry(const char* path, UInt64 size)
{
    const core::string folder(path);
    // Gone since it was listed (an expired folder around it was deleted): nothing to count.
    if (!CacheFiles_IsDirectory(path))
        return;
    const CacheEntryInfo info = CacheInfo_ReadEntry(path);
    // An entry without a readable "__info" is kept with stamp 0: it never expires (eviction may
    // still take it, oldest first).
    const UInt64 stamp = info.valid ? info.timeStamp : 0;
    const UInt64 now = CacheFiles_Now();
    const bool expired = stamp > 0 && now > kExpirationDelaySeconds && stamp < now - kExpirationDelaySeconds;
    if (expired && CacheFiles_IsInside(folder, m_Path))
    {
        MutexLockGuard guard(m_State->mutex);
        if (!m_State->HoldsEntryInUse(folder) && !CacheIndex_IsLockedByOther(folder) && DeleteFileOrDirectory(folder.c_str()))
            return;
    }
    CacheIndexEntry entry;
    entry.path = folder;
    entry.size = size;
    entry.number = CacheIndex_NumberOfFolder(folder);
    entry.timeStamp = stamp;
    MutexLockGuard guard(m_State->mutex);
    // A folder written again (the same key) replaces its record rather than counting twice.
    m_State->EraseRecord(folder);
    m_State->bytesUsed += size;
    m_State->index.insert(entry);
}

void Cache::RemoveIndexEntry(const char* path)
{
    MutexLockGuard guard(m_State->mutex);
    m_State->EraseRecord(core::string(path));
}

dynamic_array<CacheIndexEntry> Cache::GetIndexEntries() const
{
    dynamic_array<CacheIndexEntry> entries;
    MutexLockGuard guard(m_State->mutex);
    for (const CacheIndexEntry& entry : m_State->index)
        entries.push_back(entry);
    return entries;
}

bool Cache::WriteInfo(bool renewExpiration)
{
    MutexLockGuard guard(m_State->mutex);
    return WriteInfoLocked(renewExpiration);
}

bool Cache::WriteInfoLocked(bool renewExpiration)
{
    if (m_ReadOnly || !CacheFiles_IsDirectory(m_Path.c_str()))
        return false;
    if (renewExpiration)
        m_State->expirationTime.store(CacheFiles_Now() + kExpirationDelaySeconds, std::memory_order_relaxed);
    const UInt64 oldest = m_State->index.empty() ? 0 : m_State->index.begin()->timeStamp;
    const core::string text = CacheInfo_FormatCache(GetExpirationTime(), oldest);
    return CacheInfo_WriteAtomically(m_Path.c_str(), text) != 0;
}
