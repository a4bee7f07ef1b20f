// The caching manager (created on first use, released at shutdown), the temporary folders of
// conversions, and the cache side of a load that converts into the cache: preparing a temporary
// folder, then moving the finished conversion into place as an indexed entry.
// A conversion's folder is written completely, "__info" included, before it is moved into place
// with one rename: an entry in place is always whole, whenever the process is killed.
#include "Runtime/AssetBundles/AssetBundleCache.h"

#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/Internal/AssetBundleCacheFiles.h"
#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "Runtime/Core/Environment/ApplicationFolders.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageConverter.h"
#include "Runtime/VirtualFileSystem/Compression.h"

namespace
{
const char* const kCachingRootName = "KovraCache";
const char* const kCachingTempName = "Temp";
const UInt64 kCachingDefaultMaximumSpace = 9223372036854775807ull;

Mutex& CachingManager_CreationLock()
{
    static Mutex* s_lock = KOVRA_NEW(Mutex, kMemCachingManager)();
    return *s_lock;
}

std::atomic<CachingManager*> s_CachingManager{nullptr};

void CachingManager_Shutdown(void*)
{
    DestroyCachingManager();
}

// Nodes without a start-up callback are marked as run, so this runs at every shutdown.
StaticInitRegistration s_CachingManagerShutdown(nullptr, &CachingManager_Shutdown);

core::string CachingManager_TempFolder()
{
    const core::string root = GetCachingRootFolder();
    return root.empty() ? root : JoinPath(root, core::string(kCachingTempName));
}
} // namespace

struct CachingManager::State
{
    mutable Mutex mutex;
    dynamic_array<Cache*> caches; // one reference each
    Cache* cacheForWriting = nullptr;
    Cache* defaultCache = nullptr;
    bool compressionEnabled = false;
};

CachingManager::CachingManager() : m_State(KOVRA_NEW(State, kMemCachingManager)()) {}

CachingManager::~CachingManager()
{
    for (Cache* cache : m_State->caches)
        cache->Release();
    KOVRA_DELETE(m_State, kMemCachingManager);
}

void CachingManager::Initialize()
{
    {
        MutexLockGuard guard(m_State->mutex);
        for (Cache* cache : m_State->caches)
            cache->Release();
        m_State->caches.clear();
        m_State->cacheForWriting = nullptr;
        m_State->defaultCache = nullptr;
    }
    AddCache(GetDefaultCacheName().c_str(), kCachingDefaultMaximumSpace);
    CleanTemporaryFolders();
    MutexLockGuard guard(m_State->mutex);
    m_State->compressionEnabled = true;
}

Cache* CachingManager::GetCacheForWriting() const
{
    MutexLockGuard guard(m_State->mutex);
    return m_State->cacheForWriting;
}

Cache* CachingManager::GetDefaultCache() const
{
    MutexLockGuard guard(m_State->mutex);
    return m_State->defaultCache;
}

bool CachingManager::IsCompressionEnabled() const
{
    MutexLockGuard guard(m_State->mutex);
    return m_State->compressionEnabled;
}

Cache* CachingManager::AddCache(const char* name, UInt64 maximumSpace)
{
    // The name becomes a folder next to the temporary conversions: it must stay one plain folder
    // and must not be theirs (starting a cache there would index and evict running conversions).
    const size_t length = name != nullptr ? strlen(name) : 0;
    if (name == nullptr || !CacheFiles_IsPlainName(name, length) || strcmp(name, kCachingTempName) == 0)
    {
        LOG_ERROR("Cache name '%s' is not a plain folder name; no cache added", name != nullptr ? name : "");
        return nullptr;
    }
    const core::string root = GetCachingRootFolder();
    Cache* cache = KOVRA_NEW(Cache, kMemDefault)(kMemDefault);
    cache->SetName(name);
    // Without a caches folder the cache has no folder: it indexes nothing and every write to it
    // fails, so loads fall back to memory.
    cache->SetPath(root.empty() ? "" : JoinPath(root, core::string(name)).c_str());
    cache->SetMaximumSpace(maximumSpace);
    cache->Start(!root.empty());
    MutexLockGuard guard(m_State->mutex);
    m_State->caches.push_back(cache);
    m_State->cacheForWriting = cache;
    m_State->defaultCache = cache;
    return cache;
}

bool CachingManager::ReleaseCachedPath(const char* path)
{
    MutexLockGuard guard(m_State->mutex);
    for (Cache* cache : m_State->caches)
        if (cache->ReleaseEntry(path))
            return true;
    return false;
}

void CachingManager::CleanTemporaryFolders()
{
    const core::string temp = CachingManager_TempFolder();
    dynamic_array<core::string> paths(kMemTempAlloc);
    if (temp.empty() || !CacheFiles_IsDirectory(temp.c_str()) || !GetDirectoryContents(temp.c_str(), &paths, false))
        return;
    for (const core::string& path : paths)
    {
        if (!CacheFiles_IsDirectory(path.c_str()))
            continue;
        // A running writer (here or in another process) holds its "__lock".
        FileEntry entry(path.c_str());
        const bool held = CacheFiles_IsFile(JoinPath(path, core::string("__lock")).c_str()) && entry.IsBound() &&
                          entry.GetHandler()->IsLocked(entry);
        if (!held)
            DeleteFileOrDirectory(path.c_str());
    }
}

CachingManager& GetCachingManager()
{
    CachingManager* manager = s_CachingManager.load(std::memory_order_acquire);
    if (manager != nullptr)
        return *manager;
    MutexLockGuard guard(CachingManager_CreationLock());
    manager = s_CachingManager.load(std::memory_order_acquire);
    if (manager == nullptr)
    {
        manager = KOVRA_NEW(CachingManager, kMemCachingManager)();
        manager->Initialize();
        s_CachingManager.store(manager, std::memory_order_release);
    }
    return *manager;
}

CachingManager* GetCachingManagerPtr()
{
    return s_CachingManager.load(std::memory_order_acquire);
}

void DestroyCachingManager()
{
    MutexLockGuard guard(CachingManager_CreationLock());
    CachingManager* manager = s_CachingManager.exchange(nullptr, std::memory_order_acq_rel);
    if (manager != nullptr)
        KOVRA_DELETE(manager, kMemCachingManager);
}

core::string GetCachingRootFolder()
{
    const core::string caches = GetTemporaryCacheFolder();
    return caches.empty() ? caches : JoinPath(caches, core::string(kCachingRootName));
}

core::string CreateCacheTemporaryFolder()
{
    core::string temp = CachingManager_TempFolder();
    if (!temp.empty())
        temp = CreateDirectoryRecursiveIfMissing(temp);
    if (temp.empty())
    {
        LOG_ERROR("Failed to get Caching Temp directory!");
        return temp;
    }
    temp += "/";
    return CreateUniqueTemporaryDirectory(temp.c_str(), 100);
}

bool PrepareCacheTarget(CacheConversionTarget& target, ArchiveStorageConverter& converter)
{
    CachingManager& manager = GetCachingManager();
    Cache* cache = manager.GetCacheForWriting();
    if (cache == nullptr || cache->GetPath().empty())
        return false;
    cache->Retain();
    target.cache = cache;
    const core::string relative = CacheFiles_KeyToRelativePath(target.key, false);
    if (relative.empty())
    {
        LOG_WARNING("Cache key '%s' does not name a folder inside the cache; not cached", target.key.c_str());
        ReleaseCacheTarget(target);
        return false;
    }
    const core::string entryPath = JoinPath(cache->GetPath(), relative);
    if (CacheFiles_IsFile(entryPath.c_str()) || CacheFiles_IsDirectory(entryPath.c_str()))
    {
        // An entry a loaded bundle reads from stays: deleting it would pull its data away.
        if (cache->IsInUse(entryPath.c_str()) || !DeleteFileOrDirectory(entryPath.c_str()))
        {
            LOG_WARNING("Couldn't remove existing cached file '%s'.", entryPath.c_str());
            ReleaseCacheTarget(target);
            return false;
        }
        cache->RemoveIndexEntry(entryPath.c_str());
    }
    const int compression = manager.IsCompressionEnabled() ? int(kBlockCompressionLz4) : int(kBlockCompressionNone);
    const UInt64 needed = converter.NeedsRecompression(compression) ? converter.GetConvertedSizeEstimate()
                                                                     : converter.GetArchiveSize();
    if (cache->GetFreeSpace() < needed && !cache->MakeRoom(needed))
    {
        LOG_WARNING("Not enough space in cache to write file '%s'.", entryPath.c_str());
        ReleaseCacheTarget(target);
        return false;
    }
    const core::string temp = CreateCacheTemporaryFolder();
    if (temp.empty() || !CacheFiles_IsDirectory(temp.c_str()))
    {
        LOG_WARNING("Couldn't create temporary cache directory '%s'!", temp.c_str());
        ReleaseCacheTarget(target);
        return false;
    }
    target.backingPath = temp;
    target.backingPathIsCache = true;
    target.entryFinished = false;
    return true;
}

bool FinishCacheEntry(CacheConversionTarget& target, FileAccessor& lockFile, const char* operationName,
                      AssetBundleLoadResult* outResult, core::string* outMessage)
{
    if (target.key.empty() || !target.backingPathIsCache || target.cache == nullptr)
        return true;
    const core::string temp = target.backingPath;
    if (FileEntry* entry = lockFile.GetEntry())
        if (entry->IsBound())
            entry->GetHandler()->Lock(*entry, kFileLockUnlock);
    lockFile.Close();
    DeleteFileOrDirectory(JoinPath(temp, core::string("__lock")).c_str());

    auto fail = [&](const core::string& text) {
        *outResult = AssetBundleLoadResult::CacheInitFailed;
        *outMessage = text;
        return false;
    };
    Cache* cache = target.cache;
    const core::string cacheFolder = CreateDirectoryRecursiveIfMissing(cache->GetPath());
    if (cacheFolder.empty())
        return fail(Format("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", temp.c_str(),
                           operationName));
    // A read-only cache's entries go to the default cache, which also indexes them.
    Cache* owner = cache;
    core::string ownerFolder = cacheFolder;
    if (cache->IsReadOnly())
    {
        Cache* fallback = GetCachingManager().GetDefaultCache();
        owner = fallback != nullptr ? fallback : cache;
        ownerFolder = CreateDirectoryRecursiveIfMissing(owner->GetPath());
    }
    const core::string relative = CacheFiles_KeyToRelativePath(target.key, cache->IsReadOnly());
    if (relative.empty() || ownerFolder.empty() || owner->IsReadOnly())
        return fail(Format("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", temp.c_str(),
                           operationName));
    const core::string destination = JoinPath(ownerFolder, relative);
    if (!CreateDirectoryRecursive(GetPathParent(destination).c_str()))
        return false;

    dynamic_array<core::string> files(kMemTempAlloc);
    files.push_back(core::string("__data"));
    const UInt64 infoBytes = CacheInfo_WriteAtomically(temp.c_str(), CacheInfo_FormatEntry(CacheFiles_Now(), files));
    if (infoBytes == 0)
        return fail(Format("Couldn't write cache header file when caching AssetBundle '%s'.", operationName));
    if (!MoveCacheFolder(temp, destination))
        return fail(Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                           temp.c_str(), destination.c_str(), operationName));

    const core::string data = JoinPath(destination, core::string("__data"));
    const UInt64 size = infoBytes + GetFileLength(data.c_str());
    SetExcludedFromBackup(data.c_str(), true);
    owner->MarkInUse(destination.c_str());
    owner->AddIndexEntry(destination.c_str(), size);
    target.backingPath = destination;
    target.entryFinished = true;
    target.cache = nullptr;
    cache->Release();
    return true;
}

void ReleaseCacheTarget(CacheConversionTarget& target)
{
    if (target.backingPathIsCache && !target.backingPath.empty())
    {
        if (target.entryFinished)
        {
            if (CachingManager* manager = GetCachingManagerPtr())
                manager->ReleaseCachedPath(target.backingPath.c_str());
        }
        else
            DeleteFileOrDirectory(target.backingPath.c_str());
    }
    target.backingPath.clear();
    target.backingPathIsCache = false;
    target.entryFinished = false;
    if (target.cache != nullptr)
        target.cache->Release();
    target.cache = nullptr;
}
