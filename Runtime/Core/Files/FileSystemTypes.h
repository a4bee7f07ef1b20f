// Small shared vocabulary of the file layer: open modes, seek origins, entry error codes, lock
// modes and the forward declarations callers need to pass entries and handlers around.
// Safe to include anywhere: fixed-width integers only. The numeric values are stored in entries and
// passed by callers as plain integers, so they must not be renumbered.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class FileSystemHandler;
class FileEntry;
class IFile;
class FileAccessor;
class FileSystem;
class FileEnumerationList;

// How a file is opened.
enum FileOpenMode : UInt32
{
    kFileOpenRead = 0,      // must exist; read only
    kFileOpenWrite = 1,     // created when missing, truncated
    kFileOpenReadWrite = 2, // created when missing, kept
    kFileOpenAppend = 3,    // created when missing; every write goes to the end
};

// Seek origins. 0 is not an origin: a seek with it fails.
enum FileOrigin : UInt32
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3,
};

// Error code an entry carries after the last operation on it.
enum FileError : UInt32
{
    kFileErrorNone = 0,
    kFileErrorAlreadyExists = 7,
    kFileErrorOpenFailed = 14,
    kFileErrorNotSupported = 15,
};

// File flag bits of the handlers' SetFileFlags (mask, value). A handler keeps the bits it knows;
// the memory file system keeps every bit.
enum FileFlags : UInt32
{
    kFileFlagHidden = 4, // answered by IsHidden
};

// flock-style lock modes accepted by File::Lock and the handlers' Lock operation.
enum FileLockMode : UInt32
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockNonBlocking = 4,
    kFileLockUnlock = 8,
};

// Modification times: nanoseconds since 1970-01-01 UTC; 0 is "unknown".
typedef UInt64 FileTime;

// Size of the path buffer of an entry and of an enumeration item, terminator included.
inline constexpr size_t kFilePathBufferSize = 1040;
