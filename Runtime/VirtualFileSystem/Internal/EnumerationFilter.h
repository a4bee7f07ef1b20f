// Filters that the archive and memory file systems apply while enumerating, selected by the
// flags a caller passes to Enumerate.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

enum EnumerationFilterFlags : UInt32
{
    kEnumerateSkipFiles = 0x8,
    kEnumerateSkipDirectories = 0x10,
    kEnumerateSkipHidden = 0x20,    // names starting with '.', "cvs" (any case), names ending in '~'
    kEnumerateSkipTemporary = 0x40, // files ending in ".tmp" (any case)
};

// True when an entry with this last path component is filtered out.
bool EnumerationSkips(const char* name, bool isDirectory, UInt32 flags);
