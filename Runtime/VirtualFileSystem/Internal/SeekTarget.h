// The seek rule shared by the virtual files (archive nodes and memory files): from the start, from
// the current position, or back from the end (the end minus the offset). Each file checks the
// target against its own bounds.
#pragma once
#include "Runtime/Core/Files/FileSystemTypes.h"

// False for an unknown origin.
inline bool ResolveVirtualSeekTarget(UInt64 position, UInt64 size, SInt64 offset, FileOrigin origin,
                                     SInt64* outTarget)
{
    switch (origin)
    {
    case kFileOriginBegin:
        *outTarget = offset;
        return true;
    case kFileOriginCurrent:
        *outTarget = SInt64(position) + offset;
        return true;
    case kFileOriginEnd:
        *outTarget = SInt64(size) - offset;
        return true;
    default:
        return false;
    }
}
