// The archive file system: mount tables and node map under one recursive lock; reads of open files
// go straight to the archive's reader. A failed reader open makes Open fail (error 14) instead of
// handing out a file whose every read would fail.
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"

#include <string.h>

#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileEnumerationList.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/Internal/ArchiveMountTables.h"
#include "Runtime/VirtualFileSystem/Internal/EnumerationFilter.h"
#include "Runtime/VirtualFileSystem/Internal/SeekTarget.h"

// ---------------------------------------------------------------------------------------------
// ArchiveReadFile

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode& node)
    : m_Reader(reader), m_Offset(node.offset), m_Size(node.size), m_Position(0)
{
    m_Reader->Retain();
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    if (m_Reader != nullptr)
    {
        m_Reader->ReleaseFile();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* outCount)
{
    *outCount = 0;
    if (m_Reader == nullptr || position > UInt64(m_Size))
        return false;
    UInt64 n = UInt64(m_Size) - position;
    if (n > size)
        n = size;
    // Nothing to read (the end of the node, or an empty request) succeeds without asking the
    // reader, which refuses an offset at the end of its payload.
    if (n == 0)
    {
        m_Position = position;
        return true;
    }
    UInt64 read = 0;
    const bool ok = m_Reader->Read(UInt64(m_Offset) + position, n, buffer, &read);
    *outCount = read;
    m_Position = position + (ok ? read : 0);
    return ok;
}

bool ArchiveReadFile::Read(UInt64 size, void* buffer, UInt64* outCount)
{
    return ReadAt(m_Position, size, buffer, outCount);
}

bool ArchiveReadFile::WriteAt(UInt64, UInt64, const void*, UInt64* outCount)
{
    *outCount = 0;
    return false;
}

bool ArchiveReadFile::Write(UInt64, const void*, UInt64* outCount)
{
    *outCount = 0;
    return false;
}

bool ArchiveReadFile::Seek(SInt64 offset, FileOrigin origin)
{
    SInt64 target = 0;
    if (!ResolveVirtualSeekTarget(m_Position, UInt64(m_Size), offset, origin, &target))
        return false;
    if (target < 0 || target >= m_Size)
        return false;
    m_Position = UInt64(target);
    return true;
}

// ---------------------------------------------------------------------------------------------
// ArchiveFileSystem

ArchiveFileSystem::ArchiveFileSystem(MemLabelId label, const char* mountPoint)
    : m_MountPoint(mountPoint), m_Label(label), m_Tables(KOVRA_NEW(ArchiveMountTables, label)(label))
{
    if (!m_MountPoint.empty() && m_MountPoint[m_MountPoint.size() - 1] == '/')
        m_MountPoint.resize(m_MountPoint.size() - 1);
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    for (auto& owned : m_Tables->ownedArchives)
        owned.second->Release();
    KOVRA_DELETE(m_Tables, m_Label);
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* prefix)
{
    ArchiveStorageReader* reader = KOVRA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    FileEntry entry(archivePath);
    if (reader->Initialize(entry, 0, true, true) != ArchiveReadResult::Ok)
    {
        reader->Release();
        return false;
    }
    reader->SetMountPrefix(prefix != nullptr ? prefix : "");
    {
        MutexLockGuard guard(m_Lock);
        if (!m_Tables->ownedArchives.insert(core::string(archivePath), reader).second)
        {
            reader->ReleaseFile();
            reader->Release();
            return false;
        }
        reader->SetArchiveDirectory(RemoveLastPathComponent(archivePath));
        AddReaderNodes(reader);
    }
    reader->ReleaseFile(); // closed until a file of it is opened
    return true;
}

void ArchiveFileSystem::AddReaderNodes(ArchiveStorageReader* reader)
{
    m_Tables->readers.push_back(reader);
    for (const ArchiveNode& node : reader->GetDirectory())
    {
        core::string key = reader->GetMountPrefix();
        key += node.path;
        m_Tables->nodes[key] = ArchiveNodeRef{reader, &node};
    }
}

bool ArchiveFileSystem::AddReader(ArchiveStorageReader* reader)
{
    MutexLockGuard guard(m_Lock);
    AddReaderNodes(reader);
    return true;
}

bool ArchiveFileSystem::RemoveReader(ArchiveStorageReader* reader)
{
    MutexLockGuard guard(m_Lock);
    dynamic_array<ArchiveStorageReader*>& readers = m_Tables->readers;
    size_t index = 0;
    while (index < readers.size() && readers[index] != reader)
        ++index;
    if (index == readers.size())
        return false;
    readers.erase(readers.begin() + index);
    // Only the keys this reader serves go. A key another mounted reader also supplies falls back
    // to that reader (the newest one), so unmounting one archive never hides another's file.
    core::hash_set<core::string> removed(kMemTempAlloc);
    for (const ArchiveNode& node : reader->GetDirectory())
    {
        core::string key = reader->GetMountPrefix();
        key += node.path;
        auto found = m_Tables->nodes.find(key);
        if (found != m_Tables->nodes.end() && found->second.reader == reader)
        {
            m_Tables->nodes.erase(found);
            removed.insert(key);
        }
    }
    if (!removed.empty())
    {
        for (ArchiveStorageReader* other : readers)
            for (const ArchiveNode& node : other->GetDirectory())
            {
                core::string key = other->GetMountPrefix();
                key += node.path;
                if (removed.find(key) != removed.end())
                    m_Tables->nodes[key] = ArchiveNodeRef{other, &node};
            }
    }
    return true;
}

bool ArchiveFileSystem::HasMountedReaders()
{
    MutexLockGuard guard(m_Lock);
    return !m_Tables->readers.empty();
}

core::string ArchiveFileSystem::ToArchiveRelativePath(const char* path)
{
    const char* relative = path;
    if (strncmp(path, m_MountPoint.c_str(), m_MountPoint.size()) == 0)
    {
        relative = path + m_MountPoint.size();
    }
    else
    {
        for (ArchiveStorageReader* reader : m_Tables->readers)
        {
            const core::string& directory = reader->GetArchiveDirectory();
            if (strncmp(path, directory.c_str(), directory.size()) == 0)
            {
                relative = path + directory.size();
                break;
            }
        }
    }
    if (*relative == '/')
        ++relative;
    return core::string(relative);
}

const ArchiveNode* ArchiveFileSystem::FindNode(const char* path, ArchiveStorageReader** outReader)
{
    auto found = m_Tables->nodes.find(ToArchiveRelativePath(path));
    if (found == m_Tables->nodes.end())
        return nullptr;
    if (outReader != nullptr)
        *outReader = found->second.reader;
    return found->second.node;
}

bool ArchiveFileSystem::Open(FileEntry& entry, FileOpenMode mode, UInt32)
{
    if (mode != kFileOpenRead)
        return false;
    ArchiveReadFile* file = nullptr;
    ArchiveStorageReader* reader = nullptr;
    {
        MutexLockGuard guard(m_Lock);
        const ArchiveNode* node = FindNode(entry.GetPath(), &reader);
        if (node == nullptr)
            return false;
        file = KOVRA_NEW(ArchiveReadFile, kMemFile)(reader, *node);
    }
    if (!reader->OpenFile(true))
    {
        // The archive file cannot be opened (moved, deleted): report it now, not at the first read.
        KOVRA_DELETE(file, kMemFile); // its Close pairs the count OpenFile raised
        entry.SetError(kFileErrorOpenFailed);
        return false;
    }
    entry.SetFile(file);
    entry.SetError(kFileErrorNone);
    return true;
}

UInt64 ArchiveFileSystem::GetFileSize(FileEntry& entry)
{
    if (entry.GetFile() != nullptr)
        return entry.GetFile()->GetSize();
    MutexLockGuard guard(m_Lock);
    const ArchiveNode* node = FindNode(entry.GetPath(), nullptr);
    return node != nullptr ? UInt64(node->size) : 0;
}

bool ArchiveFileSystem::CanHandlePath(const char* path)
{
    MutexLockGuard guard(m_Lock);
    if (strncmp(path, m_MountPoint.c_str(), m_MountPoint.size()) == 0)
        return true;
    for (ArchiveStorageReader* reader : m_Tables->readers)
    {
        const core::string& directory = reader->GetArchiveDirectory();
        if (strncmp(path, directory.c_str(), directory.size()) == 0)
            return true;
    }
    return false;
}

bool ArchiveFileSystem::ToAbsolutePath(const char* path, core::string* outPath)
{
    *outPath = JoinPath(m_MountPoint.c_str(), path);
    return true;
}

bool ArchiveFileSystem::IsAbsolutePath(const char* path)
{
    return CanHandlePath(path);
}

bool ArchiveFileSystem::GetParentDirectory(const char* path, core::string* outParent)
{
    *outParent = RemoveLastPathComponent(path);
    MutexLockGuard guard(m_Lock);
    return FindNode(outParent->c_str(), nullptr) != nullptr;
}

bool ArchiveFileSystem::GetLastPathComponent(const char* path, core::string* outComponent)
{
    *outComponent = path;
    return true;
}

bool ArchiveFileSystem::IsDirectory(FileEntry& entry)
{
    MutexLockGuard guard(m_Lock);
    const ArchiveNode* node = FindNode(entry.GetPath(), nullptr);
    return node != nullptr && (node->flags & kNodeDirectory) != 0;
}

bool ArchiveFileSystem::IsAccessible(FileEntry& entry)
{
    MutexLockGuard guard(m_Lock);
    return FindNode(entry.GetPath(), nullptr) != nullptr;
}

bool ArchiveFileSystem::GetRealFileLocation(FileEntry& entry, core::string* outPath, UInt64* outOffset,
                                            UInt64* outSize)
{
    ArchiveStorageReader* reader = nullptr;
    SInt64 offset = 0, size = 0;
    {
        MutexLockGuard guard(m_Lock);
        const ArchiveNode* node = FindNode(entry.GetPath(), &reader);
        if (node == nullptr)
            return false;
        offset = node->offset;
        size = node->size;
    }
    const FileEntry& archive = reader->GetFileEntry();
    if (archive.GetHandler() == nullptr)
        return false;
    FileEntry archiveEntry(archive.GetPath(), *archive.GetHandler());
    core::string realPath;
    UInt64 realOffset = 0, realSize = 0;
    if (!archive.GetHandler()->GetRealFileLocation(archiveEntry, &realPath, &realOffset, &realSize))
        return false;
    // A node of size 0 has no last byte: only the block at its offset is looked at.
    UInt32 first = 0, last = 0;
    if (!reader->FindBlock(UInt64(offset), &first) ||
        !reader->FindBlock(UInt64(offset + (size > 0 ? size - 1 : 0)), &last))
        return false;
    for (UInt32 block = first; block <= last; ++block)
        if ((reader->GetBlockInfo().blocks[block].flags & kBlockCompressionMask) != 0)
            return false;
    *outPath = realPath;
    *outOffset = realOffset + reader->GetDataStart() + UInt64(offset) +
                 reader->GetCompressedOffsets()[first] - reader->GetUncompressedOffsets()[first];
    *outSize = UInt64(size);
    return true;
}

bool ArchiveFileSystem::Enumerate(const char* path, FileEnumerationList& outList, bool recursive, void*,
                                  UInt32 flags)
{
    core::string relative = ToArchiveRelativePath(path);
    if (!relative.empty() && relative[relative.size() - 1] == '/')
        relative.resize(relative.size() - 1);
    const bool absolute = IsAbsolutePath(path);
    MutexLockGuard guard(m_Lock);
    const ArchiveMountTables::NodeMap& nodes = m_Tables->nodes;
    auto it = nodes.begin();
    if (relative.empty())
    {
        if (it == nodes.end())
            return false;
    }
    else
    {
        if (nodes.find(relative) == nodes.end())
            return false;
    }
    core::string prefix = relative;
    if (!prefix.empty())
        prefix += "/";
    // Keys below the folder sort together from "folder/" on; a sibling such as "folder-x" sorts
    // between "folder" and "folder/" and must not end the listing early.
    if (!prefix.empty())
        it = nodes.lower_bound(prefix);
    for (; it != nodes.end(); ++it)
    {
        const core::string& key = it->first;
        if (strncmp(key.c_str(), prefix.c_str(), prefix.size()) != 0)
            break;
        if (!recursive && strchr(key.c_str() + prefix.size(), '/') != nullptr)
            continue;
        core::string output;
        if (absolute)
        {
            output = it->second.reader->GetArchiveDirectory();
            output += "/";
            output += key;
        }
        else
        {
            output = key;
        }
        const bool isDirectory = (it->second.node->flags & kNodeDirectory) != 0;
        if (EnumerationSkips(GetPathFileName(output).c_str(), isDirectory, flags))
            continue;
        outList.Add(output.c_str(), 0, isDirectory);
    }
    return true;
}
