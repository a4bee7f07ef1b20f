// AssetBundleFileSystem: the handler that claims paths inside loaded asset bundles ("archive:/...").
// It serves no file itself. Every loaded bundle's archive reader is mounted into one inner archive
// file system whose mount point is the prefix, and an entry bound to a prefixed path is handed on
// to that archive file system, which then opens and reads it. The handler sits in the global file
// system's list only while at least one bundle is mounted, so prefixed paths fall through to the
// other handlers otherwise. One instance per process (GetAssetBundleFileSystem); the readers
// belong to their bundles and are never retained here.
#pragma once
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"

class ArchiveFileSystem;
class ArchiveStorageReader;

// The path prefix of files inside loaded asset bundles.
const char* GetAssetBundleArchiveProtocolPrefix();

class AssetBundleFileSystem final : public FileSystemHandler
{
public:
    AssetBundleFileSystem(MemLabelId label, const char* prefix);
    ~AssetBundleFileSystem() override;
    AssetBundleFileSystem(const AssetBundleFileSystem&) = delete;
    AssetBundleFileSystem& operator=(const AssetBundleFileSystem&) = delete;

    // Registers the handler and mounts the reader's files under the prefix. On failure the handler
    // leaves the list again when nothing else is mounted.
    bool MountBundle(ArchiveStorageReader* reader);
    // False when nothing was ever mounted or the reader is not mounted; leaves the list when the
    // last reader goes.
    bool UnmountBundle(ArchiveStorageReader* reader);
    bool IsRegistered() const { return m_Registered; }

    // Entries never stay bound here (BindEntry hands them on), so the file operations fail.
    bool Open(FileEntry&, FileOpenMode, UInt32) override { return false; }
    bool ReadAt(FileEntry&, UInt64, UInt64, void*, UInt64*) override { return false; }
    bool Read(FileEntry&, UInt64, void*, UInt64*) override { return false; }
    bool WriteAt(FileEntry&, UInt64, UInt64, const void*, UInt64*) override { return false; }
    bool Write(FileEntry&, UInt64, const void*, UInt64*) override { return false; }
    bool Close(FileEntry&) override { return false; }
    bool Seek(FileEntry&, SInt64, FileOrigin) override { return false; }
    UInt64 GetPosition(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, UInt64) override { return false; }
    UInt64 GetFileSize(FileEntry&) override { return 0; }

    bool CanHandlePath(const char* path) override;
    bool ToAbsolutePath(const char* path, core::string* outPath) override;
    bool IsAbsolutePath(const char* path) override { return CanHandlePath(path); }
    void BindEntry(FileEntry& entry) override;
    void UnbindEntry(FileEntry&) override {}
    const char* GetHandlerName() const override { return "ArchiveRedirect"; }

    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool GetRealFileLocation(FileEntry& entry, core::string* outPath, UInt64* outOffset,
                             UInt64* outSize) override;
    bool Enumerate(const char*, FileEnumerationList&, bool, void*, UInt32) override { return false; }
    bool IsAccessible(FileEntry&) override { return false; }

private:
    void Register();
    void UnregisterIfIdle();

    core::string m_Prefix;
    MemLabelId m_Label;
    // Created on the first mount and kept until destruction, so entries bound through it stay
    // valid after their bundle's reader is unmounted (their reads then fail).
    ArchiveFileSystem* m_Archives = nullptr;
    // Mounting runs on the bundle operations' threads; this guards creation and registration.
    Mutex m_Lock;
    bool m_Registered = false;
};

// The process-wide instance, created on first use and destroyed by the static clean-up.
AssetBundleFileSystem& GetAssetBundleFileSystem();
