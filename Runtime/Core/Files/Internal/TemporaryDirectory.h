// The temporary-folder maker with its identifier source given, so tests can make identifiers
// collide and watch the retries.
#pragma once
#include "Runtime/Core/Strings/String.h"

// Fills 16 bytes of a new identifier.
typedef void (*NewIdentifierBytesFunction)(UInt8 outBytes[16]);

core::string CreateUniqueTemporaryDirectoryWith(const char* base, int attempts,
                                                NewIdentifierBytesFunction newIdentifier);
