#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"

#include <string.h>

#include <atomic>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleCache.h"
#include "Runtime/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/Internal/AssetBundleCacheFiles.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageConverter.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/Compression.h"
#include "Runtime/serialization/files/SerializedFile.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

core::string GetAssetBundleLoadResultText(AssetBundleLoadResult result, const char* name)
{
    switch (result)
    {
    case AssetBundleLoadResult::None:
        return core::string();
    case AssetBundleLoadResult::Cancelled:
        return Format("Cancelled loading AssetBundle '%s'.", name);
    case AssetBundleLoadResult::InvalidCrc:
        return Format("AssetBundle '%s' has invalid crc!", name);
    case AssetBundleLoadResult::CacheInitFailed:
        return Format("Failed to initialize cache for the AssetBundle '%s'.", name);
    case AssetBundleLoadResult::NotValidBundle:
        return Format("The '%s' file is not a valid AssetBundle.", name);
    case AssetBundleLoadResult::NoSerializedData:
        return Format("The AssetBundle '%s' can't be loaded because it doesn't have serialized data.", name);
    case AssetBundleLoadResult::NotCompatible:
        return Format("The AssetBundle '%s' can't be loaded because it was not built with the right version or "
                      "build target.",
                      name);
    case AssetBundleLoadResult::AlreadyLoaded:
        return Format("The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is "
                      "already loaded.",
                      name);
    case AssetBundleLoadResult::ReadFailed:
        return Format("Failed to read data for the AssetBundle '%s'.", name);
    case AssetBundleLoadResult::DecompressFailed:
        return Format("Failed to decompress data for the AssetBundle '%s'.", name);
    case AssetBundleLoadResult::RecompressionTargetLocked:
        return Format("Failed to delete the target of a Recompression operation '%s' ahead of swapping temp file "
                      "(it may be locked or in use).",
                      name);
    case AssetBundleLoadResult::InternalError:
    default:
        return Format("The AssetBundle '%s' can't be loaded because of internal error.", name);
    }
}

namespace
{
const UInt32 kAssetBundleCrcPiece = 32768;
const UInt64 kAssetBundleStreamBuffer = 131072;
const UInt32 kAssetBundleConvertedChunk = 131072;

bool AssetBundleLoader_StartsWith(const core::string& text, const char* prefix)
{
    return strncmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

std::atomic<const AssetBundleBuildHashHooks*> s_AssetBundleBuildHashHooks{nullptr};

// A class that hosts script objects stores the hash of its script; a record without a native class
// (old files wrote scripts that way) is a script record as well.
bool AssetBundleLoader_IsScriptType(const SerializedType& record)
{
    const TypeDescriptor* type = record.typeDescriptor;
    return type == nullptr || (type->IsRegistered() && TypeRegistry::IsScriptHoldingType(type->runtimeTypeIndex));
}

Hash128 AssetBundleLoader_ExpectedHash(const SerializedType& record, bool script)
{
    const AssetBundleBuildHashHooks* hooks = s_AssetBundleBuildHashHooks.load(std::memory_order_acquire);
    if (hooks == nullptr)
        return Hash128();
    if (script)
        return hooks->getScriptHash != nullptr ? hooks->getScriptHash(record.scriptID) : Hash128();
    return hooks->getRuntimeClassHash != nullptr ? hooks->getRuntimeClassHash(record.typeDescriptor) : Hash128();
}

// Without type trees a file can only be read field for field as the running classes lay them out,
// so every type it stores must have been built from the same class or script as this build's.
// Answers the failure text, empty when the file can be read.
core::string AssetBundleLoader_CheckTypeCompatibility(const SerializedFile& file, const char* bundleName)
{
    if (file.HasTypeTrees())
        return core::string();
    for (const SerializedType& record : file.GetTypes())
    {
        if (IsClassIDRemapped(record.typeDescriptor))
            continue;
        const bool script = AssetBundleLoader_IsScriptType(record);
        if (record.typeHash == AssetBundleLoader_ExpectedHash(record, script))
            continue;
        if (script)
            return Format("The AssetBundle '%s' could not be loaded because it references scripts that are not "
                          "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                          bundleName);
        return Format("The AssetBundle '%s' could not be loaded because it contains run-time classes of "
                      "incompatible version. Rebuild the AssetBundle to fix this error.",
                      bundleName);
    }
    return core::string();
}

// The block compression of converted output: the caching manager's setting. A load into memory
// does not create the manager for it (that would start indexing the device's cache folder for a
// load that never touches it); the setting is on from the manager's start, so the output is the
// same.
int AssetBundleLoader_OutputCompression()
{
    const CachingManager* manager = GetCachingManagerPtr();
    return manager == nullptr || manager->IsCompressionEnabled() ? int(kBlockCompressionLz4)
                                                                 : int(kBlockCompressionNone);
}

// One load, run to the end on the calling thread. Converted data goes to a fresh memory folder that
// the bundle takes over (and deletes when it is unloaded), or, given a cache key, into the cache.
class AssetBundleLoader final : public IArchiveStorageConverterListener
{
public:
    AssetBundleLoader(const char* name, UInt32 expectedCrc, const char* cacheKey = nullptr)
        : m_Name(name), m_ExpectedCrc(expectedCrc)
    {
        m_Cache.key = cacheKey != nullptr ? cacheKey : "";
    }
    ~AssetBundleLoader() override { ReleaseResources(); }

    // Whatever a failed load still holds goes now, not when the last reference to the operation
    // does (that may be a job thread, later).
    void ReleaseResources()
    {
        if (m_Converter != nullptr)
        {
            m_Converter->End(nullptr);
            KOVRA_DELETE(m_Converter, kMemFile);
        }
        m_Converter = nullptr;
        m_LockFile.Close();
        ReleaseArchive();
        ReleaseBackingPath();
    }

    // The first result wins; the job thread and the main thread (cancelling) may both set one.
    void SetResult(AssetBundleLoadResult result, const core::string* text = nullptr)
    {
        if (result == AssetBundleLoadResult::None)
            return;
        MutexLockGuard lock(m_MessageLock);
        AssetBundleLoadResult expected = AssetBundleLoadResult::None;
        if (!m_Result.compare_exchange_strong(expected, result, std::memory_order_acq_rel))
            return;
        m_Message = text != nullptr ? *text : GetAssetBundleLoadResultText(result, m_Name.c_str());
    }

    core::string GetMessage()
    {
        MutexLockGuard lock(m_MessageLock);
        return m_Message;
    }

    float GetConversionProgress() const { return m_ConversionProgress.load(std::memory_order_relaxed); }

    // 0 opened in place, 1 must be converted, -1 failed.
    int OpenArchive(const char* path, UInt64 offset)
    {
        ArchiveStorageReader* reader = KOVRA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        FileEntry entry(path);
        if (reader->Initialize(entry, offset, true, true) != ArchiveReadResult::Ok)
        {
            reader->Release();
            return -1;
        }
        if (!reader->IsDirectoryLoaded() || reader->HasStreamedCompressedBlocks())
        {
            reader->ReleaseFile();
            reader->Release();
            return 1;
        }
        if (!CheckCrc(*reader))
        {
            reader->ReleaseFile();
            reader->Release();
            return -1;
        }
        reader->ReleaseFile();
        if (m_Archive != nullptr)
            m_Archive->Release();
        m_Archive = reader;
        return 0;
    }

    bool CheckCrc(ArchiveStorageReader& reader)
    {
        if (m_ExpectedCrc == 0)
            return true;
        UInt64 total = 0;
        for (const ArchiveStorageBlock& block : reader.GetBlockInfo().blocks)
            total += block.uncompressedSize;
        dynamic_array<UInt8> buffer(kMemTempAlloc);
        buffer.resize_uninitialized(size_t(total < kAssetBundleCrcPiece ? total : kAssetBundleCrcPiece));
        UInt32 crc = CRC32Begin();
        UInt64 offset = 0;
        while (offset < total)
        {
            const UInt64 want = total - offset < buffer.size() ? total - offset : buffer.size();
            UInt64 got = 0;
            if (!reader.Read(offset, want, buffer.data(), &got) || got == 0)
                break;
            crc = CRC32Update(crc, buffer.data(), size_t(got));
            offset += got;
        }
        crc = CRC32End(crc);
        if (crc == m_ExpectedCrc)
            return true;
        const core::string text = Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load "
                                         "AssetBundle '%s'",
                                         m_ExpectedCrc, crc, m_Name.c_str());
        SetResult(AssetBundleLoadResult::InvalidCrc, &text);
        return false;
    }

    bool StreamFileThroughConverter(const char* path, UInt64 offset)
    {
        FileAccessor file;
        if (!file.Open(path, kFileOpenRead) || !file.Seek(SInt64(offset), kFileOriginBegin))
        {
            // A file that vanished between opening and streaming must not end as a silent null.
            SetResult(AssetBundleLoadResult::ReadFailed);
            return false;
        }
        const UInt64 size = file.Size();
        dynamic_array<UInt8> buffer(kMemTempAlloc);
        buffer.resize_uninitialized(size_t(size < kAssetBundleStreamBuffer ? size : kAssetBundleStreamBuffer));
        for (;;)
        {
            UInt64 got = 0;
            if (buffer.empty() || !file.Read(buffer.size(), buffer.data(), &got) || got == 0)
                return FinishStream();
            if (!FeedData(buffer.data(), got))
                return false;
        }
    }

    bool FeedData(const void* bytes, UInt64 count)
    {
        if (GetResult() != AssetBundleLoadResult::None || m_Archive != nullptr)
            return false;
        if (m_Converter == nullptr)
            m_Converter = KOVRA_NEW(ArchiveStorageConverter, kMemFile)(this, false);
        if (m_Converter->FeedData(bytes, count) == ArchiveFeedResult::Failed)
        {
            SetResult(AssetBundleLoadResult::DecompressFailed);
            return false;
        }
        m_ConversionProgress.store(m_Converter->GetProgress(), std::memory_order_relaxed);
        return true;
    }

    bool FinishStream()
    {
        if (GetResult() != AssetBundleLoadResult::None || m_Archive != nullptr)
            return false;
        if (FinishConversion())
        {
            m_ConversionProgress.store(1.0f, std::memory_order_relaxed);
            return true;
        }
        SetResult(AssetBundleLoadResult::DecompressFailed);
        return false;
    }

    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        if (!m_Cache.key.empty() && PrepareCacheTarget(m_Cache, converter))
        {
            m_BackingPath = m_Cache.backingPath;
        }
        else
        {
            m_Cache.key.clear();
            const dynamic_array<ArchiveNode>* directory = converter.GetDirectory();
            core::string base("mem:/");
            if (directory != nullptr && !directory->empty())
                base += (*directory)[0].path;
            else
                base += "KovraAssetBundle";
            GetGlobalFileSystem().AcquireMemoryFileSystem();
            m_MemoryUser = true;
            m_BackingPath = CreateUniqueTemporaryDirectory(base.c_str());
        }
        if (m_BackingPath.empty())
        {
            SetResult(AssetBundleLoadResult::CacheInitFailed);
            return false;
        }
        if (!m_LockFile.Open(JoinPath(m_BackingPath, core::string("__lock")).c_str(), kFileOpenWrite))
        {
            SetResult(AssetBundleLoadResult::CacheInitFailed);
            return false;
        }
        // On disk the lock tells the clean-up at start and eviction that this folder is being
        // written. The memory file system has no locks, and no other process sees its folders.
        FileEntry* lockEntry = m_LockFile.GetEntry();
        if (m_Cache.backingPathIsCache &&
            (lockEntry == nullptr || !lockEntry->IsBound() ||
             !lockEntry->GetHandler()->Lock(*lockEntry, kFileLockExclusive | kFileLockNonBlocking)))
        {
            SetResult(AssetBundleLoadResult::CacheInitFailed);
            return false;
        }
        const core::string data = JoinPath(m_BackingPath, core::string("__data"));
        if (!converter.BeginOutput(data.c_str(), AssetBundleLoader_OutputCompression(), kAssetBundleConvertedChunk, 1,
                                   false))
        {
            SetResult(AssetBundleLoadResult::DecompressFailed);
            return false;
        }
        return true;
    }

    bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        const dynamic_array<ArchiveNode>* directory = converter.GetDirectory();
        if (directory != nullptr)
        {
            for (const ArchiveNode& node : *directory)
                if ((node.flags & kNodeSerializedFile) != 0)
                    return true;
        }
        SetResult(AssetBundleLoadResult::NotValidBundle);
        return false;
    }

    bool FinishConversion()
    {
        if (m_Converter == nullptr)
            return false;
        UInt32 computed = 0;
        const bool ended = m_Converter->End(&computed);
        KOVRA_DELETE(m_Converter, kMemFile);
        m_Converter = nullptr;
        if (!ended || m_BackingPath.empty())
        {
            m_LockFile.Close();
            return false;
        }
        // The converted archive is read in place; with an expected CRC the check runs over its
        // payload, which is the source payload re-blocked. Data that fails it never enters the cache.
        if (m_Cache.backingPathIsCache && m_ExpectedCrc != 0)
        {
            if (OpenArchive(JoinPath(m_BackingPath, core::string("__data")).c_str(), 0) != 0)
                return false;
            ReleaseArchive();
            m_ExpectedCrc = 0;
        }
        if (m_Cache.backingPathIsCache)
        {
            AssetBundleLoadResult result = AssetBundleLoadResult::None;
            core::string message;
            if (!FinishCacheEntry(m_Cache, m_LockFile, m_Name.c_str(), &result, &message))
            {
                SetResult(result, message.empty() ? nullptr : &message);
                return false;
            }
            m_BackingPath = m_Cache.backingPath;
        }
        m_LockFile.Close();
        return OpenArchive(JoinPath(m_BackingPath, core::string("__data")).c_str(), 0) == 0;
    }

    bool FinishLoad()
    {
        if (GetResult() != AssetBundleLoadResult::None || m_Archive == nullptr)
        {
            ReleaseArchive();
            return false;
        }
        PersistentManager* persistent = GetPersistentManagerPtr();
        if (persistent == nullptr)
        {
            SetResult(AssetBundleLoadResult::InternalError);
            return false;
        }
        const dynamic_array<ArchiveNode>& directory = m_Archive->GetDirectory();
        core::string folder;
        if (!directory.empty())
        {
            const core::string& first = directory[0].path;
            if (AssetBundleLoader_StartsWith(first, "BuildPlayer-") ||
                AssetBundleLoader_StartsWith(first, "CustomAssetBundle") || AssetBundleLoader_StartsWith(first, "CAB"))
            {
                folder = RemovePathExtension(GetPathFileName(first));
                folder += "/";
            }
        }
        m_Archive->SetMountPrefix(folder.c_str());
        core::string mountPoint(GetAssetBundleArchiveProtocolPrefix());
        mountPoint += folder;
        dynamic_array<core::string> paths(kMemTempAlloc);
        for (const ArchiveNode& node : directory)
            if ((node.flags & kNodeSerializedFile) != 0)
            {
                core::string path = mountPoint;
                path += node.path;
                paths.push_back(path);
            }
        if (paths.empty())
        {
            SetResult(AssetBundleLoadResult::NoSerializedData);
            return false;
        }

        persistent->Lock(kMainLock);
        bool opened = OpenSerializedFiles(*persistent, mountPoint, paths);
        persistent->Unlock(kMainLock);
        if (!opened)
            return false;
        return CreateAssetBundle(*persistent, paths);
    }

    bool OpenSerializedFiles(PersistentManager& persistent, const core::string& mountPoint,
                             const dynamic_array<core::string>& paths)
    {
        for (const core::string& path : paths)
        {
            if (persistent.IsStreamLoaded(path.c_str()))
            {
                SetResult(AssetBundleLoadResult::AlreadyLoaded);
                return false;
            }
        }
        AssetBundleFileSystem& files = GetAssetBundleFileSystem();
        // Every loaded bundle shares one name space: a node of this bundle that a mounted one
        // already serves (a resource file, not only a serialized one) would replace that bundle's
        // bytes under it, and unloading either would take the other's file away.
        if (files.IsRegistered())
        {
            for (const ArchiveNode& node : m_Archive->GetDirectory())
            {
                core::string path = mountPoint;
                path += node.path;
                if (IsFileCreated(path.c_str()))
                {
                    SetResult(AssetBundleLoadResult::AlreadyLoaded);
                    return false;
                }
            }
        }
        if (!files.MountBundle(m_Archive))
        {
            SetResult(AssetBundleLoadResult::InternalError);
            return false;
        }
        size_t opened = 0;
        for (; opened < paths.size(); ++opened)
            if (!persistent.LoadExternalStream(paths[opened].c_str(), paths[opened].c_str(), 0, 0, kReadEndOfReader))
                break;
        core::string incompatible;
        if (opened == paths.size())
        {
            for (const core::string& path : paths)
            {
                const SerializedFile* file = persistent.GetSerializedFile(path.c_str(), kMainLock);
                if (file != nullptr)
                    incompatible = AssetBundleLoader_CheckTypeCompatibility(*file, m_Name.c_str());
                if (!incompatible.empty())
                    break;
            }
            if (incompatible.empty())
                return true;
        }
        SetResult(AssetBundleLoadResult::NotCompatible, incompatible.empty() ? nullptr : &incompatible);
        for (size_t j = 0; j < opened; ++j)
            persistent.UnloadStream(paths[j].c_str(), true);
        files.UnmountBundle(m_Archive);
        return false;
    }

    AssetBundle* FindBundleObject(PersistentManager& persistent, const core::string& path)
    {
        const TypeDescriptor* bundleType = AssetBundle::GetTypeStatic();
        for (SInt64 localID = 1; localID <= 2; ++localID)
        {
            const TypeDescriptor* type = persistent.GetSerializedTypeByPath(path.c_str(), localID);
            if (type == nullptr || !type->IsDerivedFrom(bundleType))
                continue;
            const SInt32 instanceID = persistent.GetInstanceIDFromPathAndFileID(path.c_str(), localID);
            Object* object = LoadObjectByInstanceID(instanceID);
            if (object != nullptr && object->Is(bundleType))
                return static_cast<AssetBundle*>(object);
        }
        return nullptr;
    }

    bool CreateAssetBundle(PersistentManager& persistent, const dynamic_array<core::string>& paths)
    {
        AssetBundle* bundle = FindBundleObject(persistent, paths[0]);
        if (bundle == nullptr)
        {
            bundle = CreateObjectFromCode<AssetBundle>(kMemBaseObject);
            bundle->SetRuntimeCompatibility(0);
        }
        bundle->SetArchive(m_Archive);
        m_Archive->Release();
        m_Archive = nullptr;
        bundle->SetBackingPath(m_BackingPath.c_str(), m_Cache.backingPathIsCache);
        m_BackingPath.clear();
        m_Cache.backingPath.clear();
        m_Cache.backingPathIsCache = false;
        m_MemoryUser = false; // the bundle's unload drops the memory file system use
        if (bundle->GetRuntimeCompatibility() == 0)
        {
            const core::string text =
                Format("The AssetBundle '%s' could not be loaded because it is not compatible with this newer "
                       "version of the Kovra runtime. Rebuild the AssetBundle to fix this error.",
                       m_Name.c_str());
            SetResult(AssetBundleLoadResult::NotCompatible, &text);
            // The bundle is not registered yet; unloading it closes what this load opened.
            UnloadAssetBundle(bundle, true);
            return false;
        }
        GetAssetBundleManager().AddAssetBundle(*bundle);
        m_Bundle = bundle;
        return true;
    }

    // Logs a failure once (cancelling is silent) and answers what became of the load.
    AssetBundleLoadOutcome Finish(bool loaded)
    {
        AssetBundleLoadOutcome outcome;
        outcome.result = GetResult();
        outcome.message = GetMessage();
        if (!loaded && outcome.result != AssetBundleLoadResult::None && outcome.result != AssetBundleLoadResult::Cancelled)
            LOG_ERROR("%s", outcome.message.c_str());
        outcome.bundle = loaded ? m_Bundle : nullptr;
        return outcome;
    }

    AssetBundleLoadResult GetResult() const { return m_Result.load(std::memory_order_acquire); }

    void ReleaseArchive()
    {
        if (m_Archive != nullptr)
            m_Archive->Release();
        m_Archive = nullptr;
    }

    SInt32 GetBundleInstanceID() const { return m_Bundle != nullptr ? m_Bundle->GetInstanceID() : 0; }

private:
    void ReleaseBackingPath()
    {
        if (m_Cache.backingPathIsCache)
        {
            ReleaseCacheTarget(m_Cache);
            m_BackingPath.clear();
        }
        else if (m_Cache.cache != nullptr)
            ReleaseCacheTarget(m_Cache);
        if (!m_BackingPath.empty())
            DeleteFileOrDirectory(m_BackingPath.c_str());
        if (m_MemoryUser)
            GetGlobalFileSystem().ReleaseMemoryFileSystem();
        m_BackingPath.clear();
        m_MemoryUser = false;
    }

    core::string m_Name;
    UInt32 m_ExpectedCrc;
    std::atomic<AssetBundleLoadResult> m_Result{AssetBundleLoadResult::None};
    Mutex m_MessageLock;
    core::string m_Message; // guarded by m_MessageLock
    std::atomic<float> m_ConversionProgress{0.0f};
    ArchiveStorageReader* m_Archive = nullptr;
    ArchiveStorageConverter* m_Converter = nullptr;
    FileAccessor m_LockFile;
    core::string m_BackingPath;
    CacheConversionTarget m_Cache; // the cache side when converting into the cache
    bool m_MemoryUser = false;
    AssetBundle* m_Bundle = nullptr;
};
} // namespace

void SetAssetBundleBuildHashHooks(const AssetBundleBuildHashHooks* hooks)
{
    s_AssetBundleBuildHashHooks.store(hooks, std::memory_order_release);
}

namespace
{
// The background half of a file load: open in place, or convert.
void AssetBundleLoader_OpenOrConvert(AssetBundleLoader& loader, const char* path, UInt64 offset)
{
    if (loader.GetResult() == AssetBundleLoadResult::Cancelled)
        return;
    const int opened = loader.OpenArchive(path, offset);
    if (opened == 1)
        loader.StreamFileThroughConverter(path, offset);
    else if (opened < 0)
        // The reader logged why; the caller still learns that this was no bundle.
        loader.SetResult(AssetBundleLoadResult::NotValidBundle);
}
} // namespace

AssetBundleLoadOutcome LoadAssetBundleFromFile(const char* path, UInt32 expectedCrc, UInt64 offset,
                                               const char* cacheKey)
{
    const core::string name = GetPathFileName(path != nullptr ? path : "");
    AssetBundleLoader loader(name.c_str(), expectedCrc, cacheKey);
    if (path == nullptr)
    {
        loader.SetResult(AssetBundleLoadResult::ReadFailed);
        return loader.Finish(false);
    }
    AssetBundleLoader_OpenOrConvert(loader, path, offset);
    return loader.Finish(loader.FinishLoad());
}

struct AssetBundleLoadAsyncOperation::State
{
    State(const char* path, UInt32 crc, UInt64 offset)
        : loader(GetPathFileName(path).c_str(), crc), path(path), offset(offset)
    {
    }
    AssetBundleLoader loader;
    core::string path;
    UInt64 offset;
};

AssetBundleLoadAsyncOperation::AssetBundleLoadAsyncOperation(const char* path, UInt32 expectedCrc, UInt64 offset)
    : PreloadManagerOperation(kMemDefault), m_State(KOVRA_NEW(State, kMemDefault)(path, expectedCrc, offset))
{
}

AssetBundleLoadAsyncOperation::~AssetBundleLoadAsyncOperation()
{
    KOVRA_DELETE(m_State, kMemDefault);
}

bool AssetBundleLoadAsyncOperation::IsDone() const
{
    return m_Result.load(std::memory_order_acquire) != 0 || PreloadManagerOperation::IsDone();
}

float AssetBundleLoadAsyncOperation::GetProgress() const
{
    if (m_Bundle.load(std::memory_order_acquire) != 0)
        return 1.0f;
    return 0.9f * m_State->loader.GetConversionProgress() + 0.1f * PreloadManagerOperation::GetProgress();
}

void AssetBundleLoadAsyncOperation::CompleteMainThread()
{
    const AssetBundleLoadOutcome outcome = m_State->loader.Finish(m_State->loader.FinishLoad());
    m_State->loader.ReleaseResources();
    if (outcome.bundle != nullptr)
        m_Bundle.store(outcome.bundle->GetInstanceID(), std::memory_order_release);
    m_Result.store(SInt32(outcome.result), std::memory_order_release);
}

void AssetBundleLoadAsyncOperation::Cancel()
{
    // The job notices at its next step; it keeps its own reference until it hands the operation
    // over, so cancelling neither frees the converter under it nor drops a reference it lacks.
    m_State->loader.SetResult(AssetBundleLoadResult::Cancelled);
}

AssetBundleLoadResult AssetBundleLoadAsyncOperation::GetResult() const
{
    return m_State->loader.GetResult();
}

core::string AssetBundleLoadAsyncOperation::GetErrorMessage() const
{
    return m_State->loader.GetMessage();
}

AssetBundle* AssetBundleLoadAsyncOperation::GetAssetBundle() const
{
    const SInt32 instanceID = m_Bundle.load(std::memory_order_acquire);
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->Is<AssetBundle>() ? static_cast<AssetBundle*>(object) : nullptr;
}

void AssetBundleLoadAsyncOperation::OpenJob(void* data)
{
    AssetBundleLoadAsyncOperation* operation = static_cast<AssetBundleLoadAsyncOperation*>(data);
    AssetBundleLoader_OpenOrConvert(operation->m_State->loader, operation->m_State->path.c_str(),
                                    operation->m_State->offset);
    GetPreloadManager().AddToQueue(operation);
    operation->Release(); // the job's reference
}

AssetBundleLoadAsyncOperation* LoadAssetBundleFromFileAsync(const char* path, UInt32 expectedCrc, UInt64 offset)
{
    AssetBundleLoadAsyncOperation* operation =
        KOVRA_NEW(AssetBundleLoadAsyncOperation, kMemDefault)(path != nullptr ? path : "", expectedCrc, offset);
    operation->Retain(); // the job's reference
    // The job hands the operation over from a worker thread: the preload manager must exist by
    // then, made here on the main thread, not lazily by two threads at once.
    GetPreloadManager();
    GetBackgroundJobQueue().ScheduleJob(AssetBundleLoadAsyncOperation::OpenJob, operation);
    return operation;
}

AssetBundle* WaitForAssetBundle(AssetBundleLoadAsyncOperation& operation)
{
    while (!operation.IsDone())
    {
        GetPreloadManager().UpdatePreloading();
        if (!operation.IsDone())
            Thread::Yield();
    }
    return operation.GetAssetBundle();
}

AssetBundleLoadOutcome LoadAssetBundleFromMemory(const void* bytes, UInt64 size, UInt32 expectedCrc,
                                                 const char* cacheKey)
{
    AssetBundleLoader loader("<no name>", expectedCrc, cacheKey);
    if (bytes == nullptr || size == 0)
        loader.SetResult(AssetBundleLoadResult::NotValidBundle);
    else if (loader.FeedData(bytes, size))
        loader.FinishStream();
    return loader.Finish(loader.FinishLoad());
}
