// The older "KovraWeb" container keeps its directory inside its compressed stream: the reader
// collects the payload's first bytes as reads deliver them and parses the directory from them once
// it is complete. The collection is capped, so a directory that never parses cannot grow it.
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/VirtualFileSystem/Internal/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

void ArchiveStorageReader::DiscoverLegacyDirectory(UInt64 offset, const void* bytes, UInt64 size)
{
    MutexLockGuard guard(m_FileLock);
    if (IsDirectoryLoaded() || m_LegacyGaveUp)
        return;
    dynamic_array<ArchiveNode> nodes(GetMemoryLabel());
    if (offset == 0 && m_LegacyBuffer == nullptr)
    {
        ScopedMemoryFileEntry memory(kMemTempAlloc, kFileOpenRead, const_cast<void*>(bytes), size, false);
        FileAccessor accessor(kMemTempAlloc);
        if (accessor.Open(memory.GetEntry(), kFileOpenRead) &&
            ReadLegacyDirectory(accessor, nodes) == ArchiveReadResult::Ok)
        {
            if (ValidateNodes(nodes))
            {
                m_Nodes = nodes;
                m_DirectoryLoaded.store(true, std::memory_order_release);
            }
            else
            {
                m_LegacyGaveUp = true;
            }
            return;
        }
    }
    if (m_LegacyBuffer == nullptr)
        m_LegacyBuffer = KOVRA_NEW(MultiBlocksMemoryFileData, GetMemoryLabel())(GetMemoryLabel(), 8192);
    const UInt64 have = m_LegacyBuffer->GetSize();
    if (offset > have)
        return; // a gap: the payload of such an archive is read in order, so wait for it
    if (offset + size <= have)
        return;
    const UInt64 skip = have - offset;
    if (have + (size - skip) > kMaxLegacyDirectoryBufferSize)
    {
        // A directory that does not parse within this many bytes never will: stop collecting.
        LOG_ERROR("Unable to read directory of archive file: %s", m_Entry.GetPath());
        m_LegacyGaveUp = true;
        m_LegacyBuffer->Release();
        m_LegacyBuffer = nullptr;
        return;
    }
    m_LegacyBuffer->Write(have, size - skip, static_cast<const UInt8*>(bytes) + skip);
    MemoryFileDataAdapter adapter(m_LegacyBuffer, kFileOpenRead);
    FileEntry entry("legacy-directory", adapter);
    FileAccessor accessor(kMemTempAlloc);
    if (accessor.Open(entry, kFileOpenRead) && ReadLegacyDirectory(accessor, nodes) == ArchiveReadResult::Ok)
    {
        accessor.Close();
        if (ValidateNodes(nodes))
        {
            m_Nodes = nodes;
            m_DirectoryLoaded.store(true, std::memory_order_release);
        }
        else
        {
            m_LegacyGaveUp = true;
        }
        m_LegacyBuffer->Release();
        m_LegacyBuffer = nullptr;
    }
}
