// The memory file system's table: one entry per path, a file (its shared data) or a folder, by
// lower-cased key. Entries are made, changed and freed only under the file system's lock. The
// table stays ordered: deleting, moving and listing a folder walk the keys that follow its own,
// byte-wise. Its nodes are counted under the File label like the entries.
#pragma once
#include <map>

#include "Runtime/Core/Files/FileSystemTypes.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Strings/String.h"

class MemoryFileData;

enum MemoryFileEntryState : UInt32
{
    kMemoryFileOpenedForReading = 1,
    kMemoryFileOpenedForWriting = 2,
    kMemoryFileClosed = 8,
};

struct MemoryFileEntry
{
    MemoryFileData* data = nullptr; // null for a folder
    FileTime time = 0;
    UInt32 state = kMemoryFileClosed;
    UInt32 flags = 0; // FileFlags bits, every bit kept as SetFileFlags set it
    bool shared = false;
    core::string spelledPath; // empty when the key itself is the spelling
};

struct MemoryFileSystemData
{
    typedef std::map<core::string, MemoryFileEntry*, std::less<core::string>,
                     core::stl_allocator<std::pair<const core::string, MemoryFileEntry*>, kMemFileId>>
        EntryMap;
    EntryMap entries; // owns the entries
};
