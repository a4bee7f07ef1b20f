// Where a file object lives as the persistent manager names it: the global index of its file and
// its path ID there. Tiny on purpose: the manager's interface and its remapper both take it.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

struct SerializedObjectIdentifier
{
    SInt32 serializedFileIndex = -1; // -1: no file
    SInt64 localIdentifierInFile = 0;
};
