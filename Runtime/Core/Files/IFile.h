// IFile: one open file as a handler keeps it in a FileEntry while the entry is open. The local file
// system, the data archive and in-memory files all implement it, and FileAccessorHandler forwards
// the per-entry handler operations to it. Operations are called by one thread at a time (the
// entry's owner); counts are bytes, positions are byte offsets from the start.
#pragma once
#include "Runtime/Core/Files/FileSystemTypes.h"

class IFile
{
public:
    virtual ~IFile() = default;

    virtual bool IsOpen() const = 0;
    // Releases the underlying resource; true when it closed cleanly (or was not open).
    virtual bool Close() = 0;
    // Reads up to size bytes at position without moving the current position.
    virtual bool ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* outCount) = 0;
    // Reads at the current position and advances it; *outCount is 0 at the end.
    virtual bool Read(UInt64 size, void* buffer, UInt64* outCount) = 0;
    virtual bool WriteAt(UInt64 position, UInt64 size, const void* buffer, UInt64* outCount) = 0;
    virtual bool Write(UInt64 size, const void* buffer, UInt64* outCount) = 0;
    virtual bool Seek(SInt64 offset, FileOrigin origin) = 0;
    virtual UInt64 GetPosition() const = 0;
    virtual bool SetLength(UInt64 length) = 0;
    virtual UInt64 GetSize() const = 0;
    // Pushes buffered writes out. Every implementation writes through, so they answer true.
    virtual bool Flush() = 0;
};
