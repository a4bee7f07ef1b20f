#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"

#include <string.h>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageConverter.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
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

// One load, run to the end on the calling thread. Converted data goes to a fresh memory folder that
// the bundle takes over (and deletes when it is unloaded).
class AssetBundleLoader final : public IArchiveStorageConverterListener
{
public:
    AssetBundleLoader(const char* name, UInt32 expectedCrc) : m_Name(name), m_ExpectedCrc(expectedCrc) {}
    ~AssetBundleLoader() override
    {
        if (m_Converter != nullptr)
        {
            m_Converter->End(nullptr);
            KOVRA_DELETE(m_Converter, kMemFile);
        }
        m_LockFile.Close();
        if (m_Archive != nullptr)
            m_Archive->Release();
        ReleaseBackingPath();
    }

    void SetResult(AssetBundleLoadResult result, const core::string* text = nullptr)
    {
        if (m_Result != AssetBundleLoadResult::None || result == AssetBundleLoadResult::None)
            return;
        m_Result = result;
        m_Message = text != nullptr ? *text : GetAssetBundleLoadResultText(result, m_Name.c_str());
    }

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
        if (m_Result != AssetBundleLoadResult::None || m_Archive != nullptr)
            return false;
        if (m_Converter == nullptr)
            m_Converter = KOVRA_NEW(ArchiveStorageConverter, kMemFile)(this, false);
        if (m_Converter->FeedData(bytes, count) == ArchiveFeedResult::Failed)
        {
            SetResult(AssetBundleLoadResult::DecompressFailed);
            return false;
        }
        return true;
    }

    bool FinishStream()
    {
        if (m_Result != AssetBundleLoadResult::None || m_Archive != nullptr)
            return false;
        if (FinishConversion())
            return true;
        SetResult(AssetBundleLoadResult::DecompressFailed);
        return false;
    }

    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        const dynamic_array<ArchiveNode>* directory = converter.GetDirectory();
        core::string base("mem:/");
        if (directory != nullptr && !directory->empty())
            base += (*directory)[0].path;
        else
            base += "KovraAssetBundle";
        GetGlobalFileSystem().AcquireMemoryFileSystem();
        m_MemoryUser = true;
        m_BackingPath = CreateUniqueTemporaryDirectory(base.c_str());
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
        const core::string data = JoinPath(m_BackingPath, core::string("__data"));
        if (!converter.BeginOutput(data.c_str(), 2, kAssetBundleConvertedChunk, 1, false))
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
        m_LockFile.Close();
        if (!ended || m_BackingPath.empty())
            return false;
        // The converted archive is read in place; with an expected CRC the check runs over its
        // payload, which is the source payload re-blocked.
        return OpenArchive(JoinPath(m_BackingPath, core::string("__data")).c_str(), 0) == 0;
    }

    bool FinishLoad()
    {
        if (m_Result != AssetBundleLoadResult::None || m_Archive == nullptr)
            return false;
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
        bool opened = OpenSerializedFiles(*persistent, paths);
        persistent->Unlock(kMainLock);
        if (!opened)
            return false;
        return CreateAssetBundle(*persistent, paths);
    }

    bool OpenSerializedFiles(PersistentManager& persistent, const dynamic_array<core::string>& paths)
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
        if (!files.MountBundle(m_Archive))
        {
            SetResult(AssetBundleLoadResult::InternalError);
            return false;
        }
        for (size_t i = 0; i < paths.size(); ++i)
        {
            if (persistent.LoadExternalStream(paths[i].c_str(), paths[i].c_str(), 0, 0, kReadEndOfReader))
                continue;
            SetResult(AssetBundleLoadResult::NotCompatible);
            for (size_t j = 0; j < i; ++j)
                persistent.UnloadStream(paths[j].c_str(), true);
            files.UnmountBundle(m_Archive);
            return false;
        }
        return true;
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
        bundle->SetBackingPath(m_BackingPath.c_str(), false);
        m_BackingPath.clear();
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

    AssetBundleLoadOutcome Finish(bool loaded)
    {
        AssetBundleLoadOutcome outcome;
        if (!loaded && m_Result != AssetBundleLoadResult::None && m_Result != AssetBundleLoadResult::Cancelled)
            LOG_ERROR("%s", m_Message.c_str());
        outcome.bundle = loaded ? m_Bundle : nullptr;
        outcome.result = m_Result;
        outcome.message = m_Message;
        return outcome;
    }

    AssetBundleLoadResult GetResult() const { return m_Result; }

private:
    void ReleaseBackingPath()
    {
        if (!m_BackingPath.empty())
            DeleteFileOrDirectory(m_BackingPath.c_str());
        if (m_MemoryUser)
            GetGlobalFileSystem().ReleaseMemoryFileSystem();
        m_BackingPath.clear();
        m_MemoryUser = false;
    }

    core::string m_Name;
    UInt32 m_ExpectedCrc;
    AssetBundleLoadResult m_Result = AssetBundleLoadResult::None;
    core::string m_Message;
    ArchiveStorageReader* m_Archive = nullptr;
    ArchiveStorageConverter* m_Converter = nullptr;
    FileAccessor m_LockFile;
    core::string m_BackingPath;
    bool m_MemoryUser = false;
    AssetBundle* m_Bundle = nullptr;
};
} // namespace

AssetBundleLoadOutcome LoadAssetBundleFromFile(const char* path, UInt32 expectedCrc, UInt64 offset)
{
    const core::string name = GetPathFileName(path != nullptr ? path : "");
    AssetBundleLoader loader(name.c_str(), expectedCrc);
    if (path == nullptr)
    {
        loader.SetResult(AssetBundleLoadResult::ReadFailed);
        return loader.Finish(false);
    }
    const int opened = loader.OpenArchive(path, offset);
    if (opened == 1)
        loader.StreamFileThroughConverter(path, offset);
    else if (opened < 0)
        // The reader logged why; the caller still learns that this was no bundle.
        loader.SetResult(AssetBundleLoadResult::NotValidBundle);
    return loader.Finish(loader.FinishLoad());
}

AssetBundleLoadOutcome LoadAssetBundleFromMemory(const void* bytes, UInt64 size, UInt32 expectedCrc)
{
    AssetBundleLoader loader("<no name>", expectedCrc);
    if (bytes == nullptr || size == 0)
        loader.SetResult(AssetBundleLoadResult::NotValidBundle);
    else if (loader.FeedData(bytes, size))
        loader.FinishStream();
    return loader.Finish(loader.FinishLoad());
}
