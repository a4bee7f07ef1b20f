// The memory file system. Every table change and state change happens under the lock. A copy marks
// both sides shared, so whichever side is opened for writing first takes a private copy and the
// other keeps the bytes it had.
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <string.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileEnumerationList.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/VirtualFileSystem/Internal/EnumerationFilter.h"
#include "Runtime/VirtualFileSystem/Internal/MemoryFileSystemData.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

MemoryFileSystem::MemoryFileSystem(const char* mountPoint)
    : m_MountPoint(mountPoint), m_Data(KOVRA_NEW(MemoryFileSystemData, kMemFile)())
{
    if (!m_MountPoint.empty() && m_MountPoint[m_MountPoint.size() - 1] == '/')
        m_MountPoint.resize(m_MountPoint.size() - 1);
    m_Data->entries[core::string()] = KOVRA_NEW(MemoryFileEntry, kMemFile)(); // the root folder
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& entry : m_Data->entries)
        FreeEntry(entry.second);
    KOVRA_DELETE(m_Data, kMemFile);
}

void MemoryFileSystem::FreeEntry(MemoryFileEntry* entry)
{
    if (entry->data != nullptr)
        entry->data->Release();
    KOVRA_DELETE(entry, kMemFile);
}

core::string MemoryFileSystem::NormalizePath(const char* path, core::string* outSpelling) const
{
    const char* start = path;
    if (!m_MountPoint.empty())
        if (const char* mount = strstr(path, m_MountPoint.c_str()))
            start = mount + m_MountPoint.size();
    while (*start == '/')
        ++start;
    size_t length = strlen(start);
    if (length > 0 && start[length - 1] == '/')
        --length;
    core::string spelling(start, length);
    core::string key = spelling;
    for (size_t i = 0; i < key.size(); ++i)
        if (key[i] >= 'A' && key[i] <= 'Z')
            key[i] = char(key[i] - 'A' + 'a');
    if (outSpelling != nullptr)
        *outSpelling = spelling;
    return key;
}

MemoryFileEntry* MemoryFileSystem::FindEntry(const char* path)
{
    MutexLockGuard guard(m_Lock);
    auto found = m_Data->entries.find(NormalizePath(path));
    return found != m_Data->entries.end() ? found->second : nullptr;
}

MemoryFileEntry* MemoryFileSystem::GetOrCreateEntry(const char* path, bool asDirectory)
{
    MutexLockGuard guard(m_Lock);
    core::string spelling;
    const core::string key = NormalizePath(path, &spelling);
    auto found = m_Data->entries.find(key);
    if (found != m_Data->entries.end())
        return found->second;
    MemoryFileEntry* entry = KOVRA_NEW(MemoryFileEntry, kMemFile)();
    if (!asDirectory)
        entry->data = KOVRA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, 8192);
    if (spelling != key)
        entry->spelledPath = spelling;
    m_Data->entries[key] = entry;
    return entry;
}

bool MemoryFileSystem::Open(FileEntry& entry, FileOpenMode mode, UInt32)
{
    if (mode > kFileOpenAppend)
        return false;
    MemoryFile* file = nullptr;
    {
        MutexLockGuard guard(m_Lock);
        if (mode == kFileOpenRead)
        {
            MemoryFileEntry* found = FindEntry(entry.GetPath());
            if (found == nullptr || (found->data != nullptr && found->state == kMemoryFileOpenedForWriting))
                return false;
            found->state = kMemoryFileOpenedForReading;
            file = KOVRA_NEW(MemoryFile, kMemFile)(kMemFile, found->data, kFileOpenRead);
        }
        else
        {
            MemoryFileEntry* found = GetOrCreateEntry(entry.GetPath(), false);
            if (found->data == nullptr || found->state == kMemoryFileOpenedForWriting)
                return false;
            if (found->shared)
            {
                MemoryFileData* copy = found->data->Clone();
                found->data->Release();
                found->data = copy;
                found->shared = false;
            }
            found->state = kMemoryFileOpenedForWriting;
            file = KOVRA_NEW(MemoryFile, kMemFile)(kMemFile, found->data, mode);
            bool ok = true;
            if (mode == kFileOpenWrite)
                ok = file->SetLength(0);
            else if (mode == kFileOpenAppend)
                ok = file->Seek(0, kFileOriginEnd);
            if (!ok)
                file->Close();
        }
    }
    if (file->IsOpen())
    {
        entry.SetFile(file);
        entry.SetError(kFileErrorNone);
        return true;
    }
    KOVRA_DELETE(file, kMemFile);
    entry.SetError(kFileErrorOpenFailed);
    return false;
}

bool MemoryFileSystem::Close(FileEntry& entry)
{
    if (entry.GetFile() == nullptr)
        return true;
    FileAccessorHandler::Close(entry);
    MutexLockGuard guard(m_Lock);
    MemoryFileEntry* found = FindEntry(entry.GetPath());
    if (found != nullptr && (found->data == nullptr || found->data->GetRefCount() == 1))
        found->state = kMemoryFileClosed;
    return true;
}

UInt64 MemoryFileSystem::GetFileSize(FileEntry& entry)
{
    if (entry.GetFile() != nullptr)
        return entry.GetFile()->GetSize();
    MutexLockGuard guard(m_Lock);
    MemoryFileEntry* found = FindEntry(entry.GetPath());
    return found != nullptr && found->data != nullptr ? found->data->GetSize() : 0;
}

bool MemoryFileSystem::CanHandlePath(const char* path)
{
    return strstr(path, m_MountPoint.c_str()) != nullptr;
}

bool MemoryFileSystem::ToAbsolutePath(const char* path, core::string* outPath)
{
    *outPath = JoinPath(m_MountPoint.c_str(), path);
    return true;
}

bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return strncmp(path, m_MountPoint.c_str(), m_MountPoint.size()) == 0;
}

bool MemoryFileSystem::GetParentDirectory(const char* path, core::string* outParent)
{
    *outParent = RemoveLastPathComponent(path);
    return FindEntry(outParent->c_str()) != nullptr;
}

bool MemoryFileSystem::GetLastPathComponent(const char* path, core::string* outComponent)
{
    const char* slash = strrchr(path, '/');
    if (slash == nullptr)
        slash = strrchr(path, '\\');
    *outComponent = slash != nullptr ? slash + 1 : path;
    return true;
}

bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    MutexLockGuard guard(m_Lock);
    MemoryFileEntry* found = FindEntry(entry.GetPath());
    return found != nullptr && found->data == nullptr;
}

bool MemoryFileSystem::IsHidden(FileEntry& entry)
{
    MutexLockGuard guard(m_Lock);
    MemoryFileEntry* found = FindEntry(entry.GetPath());
    return found != nullptr && (found->flags & kFileFlagHidden) != 0;
}

FileTime MemoryFileSystem::GetLastModified(FileEntry& entry)
{
    MutexLockGuard guard(m_Lock);
    MemoryFileEntry* found = FindEntry(entry.GetPath());
    return found != nullptr ? found->time : 0;
}

bool MemoryFileSystem::Lock(FileEntry& entry, UInt32)
{
    MutexLockGuard guard(m_Lock);
    MemoryFileEntry* found = FindEntry(entry.GetPath());
    return found != nullptr && found->data != nullptr && found->state == kMemoryFileOpenedForWriting;
}

bool MemoryFileSystem::SetFileFlags(FileEntry& entry, UInt32 mask, UInt32 value)
{
    MutexLockGuard guard(m_Lock);
    MemoryFileEntry* found = FindEntry(entry.GetPath());
    if (found == nullptr)
        return false;
    found->flags = value | (found->flags & ~mask);
    return true;
}

bool MemoryFileSystem::Touch(FileEntry& entry)
{
    MutexLockGuard guard(m_Lock);
    if (FindEntry(entry.GetPath()) != nullptr)
        return false;
    GetOrCreateEntry(entry.GetPath(), false);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FileEntry& entry)
{
    MutexLockGuard guard(m_Lock);
    if (FindEntry(entry.GetPath()) != nullptr)
    {
        entry.SetError(kFileErrorAlreadyExists);
        return false;
    }
    GetOrCreateEntry(entry.GetPath(), true);
    entry.SetError(kFileErrorNone);
    return true;
}

bool MemoryFileSystem::Delete(FileEntry& entry, bool recursive)
{
    const core::string key = NormalizePath(entry.GetPath());
    if (key.empty())
        return false;
    MutexLockGuard guard(m_Lock);
    MemoryFileSystemData::EntryMap& entries = m_Data->entries;
    auto found = entries.find(key);
    if (found == entries.end())
        return false;
    if (found->second->data == nullptr)
    {
        // Keys below the folder follow it, mixed with siblings that merely start with its name.
        dynamic_array<MemoryFileSystemData::EntryMap::iterator> below(kMemTempAlloc);
        auto it = found;
        for (++it; it != entries.end() && strncmp(it->first.c_str(), key.c_str(), key.size()) == 0; ++it)
        {
            if (it->first[key.size()] != '/')
                continue;
            if (!recursive)
                return false;
            below.push_back(it);
        }
        for (MemoryFileSystemData::EntryMap::iterator child : below)
        {
            FreeEntry(child->second);
            entries.erase(child);
        }
    }
    FreeEntry(found->second);
    entries.erase(found);
    return true;
}

bool MemoryFileSystem::Copy(FileEntry& source, FileEntry& destination)
{
    MutexLockGuard guard(m_Lock);
    MemoryFileEntry* from = FindEntry(source.GetPath());
    if (from == nullptr || from->data == nullptr || from->state == kMemoryFileOpenedForWriting)
        return false;
    MemoryFileEntry* existing = FindEntry(destination.GetPath());
    // Replacing the bytes under an open writer would leave it writing to data nobody can read.
    if (existing != nullptr && existing->data != nullptr && existing->state == kMemoryFileOpenedForWriting)
        return false;
    MemoryFileEntry* to = existing != nullptr ? existing : GetOrCreateEntry(destination.GetPath(), true);
    if (to == from)
        return true;
    from->data->Retain();
    if (to->data != nullptr)
        to->data->Release();
    to->data = from->data;
    to->shared = true;
    from->shared = true; // a later write to the source must not show through the copy either
    return true;
}

bool MemoryFileSystem::Move(FileEntry& source, FileEntry& destination)
{
    const core::string sourceKey = NormalizePath(source.GetPath());
    if (sourceKey.empty())
        return false;
    core::string destinationSpelling;
    const core::string destinationKey = NormalizePath(destination.GetPath(), &destinationSpelling);
    MutexLockGuard guard(m_Lock);
    MemoryFileSystemData::EntryMap& entries = m_Data->entries;
    auto target = entries.find(destinationKey);
    auto from = entries.find(sourceKey);
    if (from == entries.end())
        return false;
    if (target != entries.end() && (target->second->data == nullptr || target == from ||
                                    (target->second->state == kMemoryFileOpenedForWriting)))
        return false;
    // A folder cannot move into itself.
    if (strncmp(destinationKey.c_str(), sourceKey.c_str(), sourceKey.size()) == 0 &&
        destinationKey[sourceKey.size()] == '/')
        return false;
    dynamic_array<core::string> keys(kMemTempAlloc);
    keys.push_back(sourceKey);
    if (from->second->data == nullptr)
    {
        auto it = from;
        for (++it;
             it != entries.end() && strncmp(it->first.c_str(), sourceKey.c_str(), sourceKey.size()) == 0;
             ++it)
            if (it->first[sourceKey.size()] == '/')
                keys.push_back(it->first);
    }
    for (const core::string& key : keys)
    {
        MemoryFileEntry* moved = entries[key];
        if (moved->data != nullptr && moved->state == kMemoryFileOpenedForWriting)
            return false;
    }
    for (const core::string& key : keys)
    {
        auto movedIt = entries.find(key);
        MemoryFileEntry* moved = movedIt->second;
        core::string newPath = destinationSpelling;
        newPath.append(key.c_str() + sourceKey.size(), key.size() - sourceKey.size());
        if (!moved->spelledPath.empty())
        {
            newPath = destinationSpelling;
            newPath.append(moved->spelledPath.c_str() + sourceKey.size(),
                           moved->spelledPath.size() - sourceKey.size());
        }
        MemoryFileEntry* to = FindEntry(newPath.c_str());
        if (to != nullptr)
        {
            if (to->data != nullptr)
                to->data->Release();
            to->data = nullptr;
            to->shared = false;
        }
        else
        {
            to = GetOrCreateEntry(newPath.c_str(), true);
        }
        to->data = moved->data;
        to->time = moved->time;
        to->flags = moved->flags;
        to->shared = moved->shared;
        moved->data = nullptr;
        FreeEntry(moved);
        entries.erase(movedIt);
    }
    return true;
}

bool MemoryFileSystem::Enumerate(const char* path, FileEnumerationList& outList, bool recursive, void*,
                                 UInt32 flags)
{
    const core::string key = NormalizePath(path);
    const bool absolute = IsAbsolutePath(path);
    MutexLockGuard guard(m_Lock);
    MemoryFileSystemData::EntryMap& entries = m_Data->entries;
    auto it = entries.find(key);
    if (it == entries.end())
        return false;
    if (!key.empty() && it->second->data != nullptr)
        return true; // a file has nothing below it
    for (++it; it != entries.end(); ++it)
    {
        const core::string& name = it->first;
        size_t rest = 0;
        if (!key.empty())
        {
            if (strncmp(name.c_str(), key.c_str(), key.size()) != 0)
                break;
            if (name[key.size()] != '/')
                continue; // a sibling that starts with the same letters
            rest = key.size() + 1;
        }
        if (!recursive && strchr(name.c_str() + rest, '/') != nullptr)
            continue;
        const MemoryFileEntry* entry = it->second;
        const core::string& spelled = entry->spelledPath.empty() ? name : entry->spelledPath;
        core::string output;
        if (absolute)
        {
            output = m_MountPoint;
            output += "/";
        }
        output += spelled;
        const bool isDirectory = entry->data == nullptr;
        if (EnumerationSkips(GetPathFileName(output).c_str(), isDirectory, flags))
            continue;
        outList.Add(output.c_str(), entry->time, isDirectory);
    }
    return true;
}

bool MemoryFileSystem::IsAccessible(FileEntry& entry)
{
    return FindEntry(entry.GetPath()) != nullptr;
}

MemoryFileSystem& InstallMemoryFileSystem()
{
    // Created once, on first use, and kept for the life of the process like the file system.
    static MemoryFileSystem* s_MemoryFileSystem = []
    {
        MemoryFileSystem* fs = new MemoryFileSystem("mem:/");
        GetGlobalFileSystem().SetMemoryFileSystem(fs);
        return fs;
    }();
    return *s_MemoryFileSystem;
}
