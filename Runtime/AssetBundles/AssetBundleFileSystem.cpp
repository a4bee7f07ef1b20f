#include "Runtime/AssetBundles/AssetBundleFileSystem.h"

#include <string.h>

#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/LocalFileSystemPosix.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"

const char* GetAssetBundleArchiveProtocolPrefix()
{
    return "archive:/";
}

AssetBundleFileSystem::AssetBundleFileSystem(MemLabelId label, const char* prefix)
    : m_Prefix(prefix), m_Label(label)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    if (m_Registered)
        GetGlobalFileSystem().UnmountHandler(this);
    KOVRA_DELETE(m_Archives, m_Label);
}

void AssetBundleFileSystem::Register()
{
    if (m_Registered)
        return;
    GetGlobalFileSystem().MountHandler(this);
    m_Registered = true;
}

void AssetBundleFileSystem::UnregisterIfIdle()
{
    if (!m_Registered || m_Archives == nullptr || m_Archives->HasMountedReaders())
        return;
    GetGlobalFileSystem().UnmountHandler(this);
    m_Registered = false;
}

bool AssetBundleFileSystem::MountBundle(ArchiveStorageReader* reader)
{
    MutexLockGuard lock(m_Lock);
    Register();
    if (m_Archives == nullptr)
        m_Archives = KOVRA_NEW(ArchiveFileSystem, m_Label)(m_Label, m_Prefix.c_str());
    const bool mounted = m_Archives->AddReader(reader);
    if (!mounted)
        UnregisterIfIdle();
    return mounted;
}

bool AssetBundleFileSystem::UnmountBundle(ArchiveStorageReader* reader)
{
    MutexLockGuard lock(m_Lock);
    if (m_Archives == nullptr)
        return false;
    const bool removed = m_Archives->RemoveReader(reader);
    UnregisterIfIdle();
    return removed;
}

bool AssetBundleFileSystem::CanHandlePath(const char* path)
{
    return path != nullptr && strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

bool AssetBundleFileSystem::ToAbsolutePath(const char* path, core::string* outPath)
{
    if (IsAbsolutePath(path))
    {
        outPath->assign(path);
        return true;
    }
    // One '/' between prefix and path, whichever side brings it.
    core::string joined(m_Prefix);
    const bool prefixHasSlash = !joined.empty() && joined[joined.size() - 1] == '/';
    const char* rest = path;
    if (prefixHasSlash)
        while (*rest == '/')
            ++rest;
    else if (*rest != '/')
        joined.append("/");
    joined.append(rest);
    *outPath = joined;
    return true;
}

void AssetBundleFileSystem::BindEntry(FileEntry& entry)
{
    // The archive file system (or the local disk, before any bundle was mounted) becomes the
    // entry's handler; this one is never asked about the entry again.
    FileSystemHandler* target = m_Archives;
    if (target == nullptr)
        target = &GetGlobalFileSystem().GetLocalFileSystem();
    target->BindEntry(entry);
}

bool AssetBundleFileSystem::GetRealFileLocation(FileEntry& entry, core::string* outPath, UInt64* outOffset,
                                                UInt64* outSize)
{
    return m_Archives != nullptr && m_Archives->GetRealFileLocation(entry, outPath, outOffset, outSize);
}

namespace
{
AssetBundleFileSystem* s_AssetBundleFileSystem = nullptr;

void AssetBundleFileSystem_Cleanup(void*)
{
    KOVRA_DELETE(s_AssetBundleFileSystem, kMemFile);
    s_AssetBundleFileSystem = nullptr;
}

StaticInitRegistration s_AssetBundleFileSystemRegistration(nullptr, &AssetBundleFileSystem_Cleanup);
} // namespace

AssetBundleFileSystem& GetAssetBundleFileSystem()
{
    // Bundle operations on several threads may be the first to ask.
    static Mutex s_CreateLock;
    MutexLockGuard lock(s_CreateLock);
    if (s_AssetBundleFileSystem == nullptr)
        s_AssetBundleFileSystem = KOVRA_NEW(AssetBundleFileSystem, kMemFile)(kMemFile, GetAssetBundleArchiveProtocolPrefix());
    return *s_AssetBundleFileSystem;
}
