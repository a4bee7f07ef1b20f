// One path of the memory file system: a file (its shared data) or a folder. Entries are made,
// changed and freed only under the memory file system's lock.
#pragma once
#include "Runtime/Core/Files/FileSystemTypes.h"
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
