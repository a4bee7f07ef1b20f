// The records of an archive container that its readers and writers hand to callers: the header,
// the storage blocks and the directory of nodes (byte ranges of the uncompressed payload), with
// their flag bits. The on-disk layout and the helpers that read and write it are private to this
// module; the numeric flag values are stored in archives and must not change.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"

enum ArchiveHeaderFlags : UInt32
{
    kHeaderCompressionMask = 0x3F,
    kHeaderDirectoryInBlockInfo = 0x40,
    kHeaderBlockInfoAtEnd = 0x80,
    kHeaderWebSignature = 0x100, // set by the reader only
};

enum ArchiveBlockFlags : UInt16
{
    kBlockCompressionMask = 0x3F,
    kBlockStreamed = 0x40,
};

enum ArchiveNodeFlags : UInt32
{
    kNodeDirectory = 1,
    kNodeSerializedFile = 4,
};

inline constexpr size_t kArchiveHashSize = 16;

// How reading an archive's header, tables or directory ended. Short data is not corruption: the
// converter reads streams that are still arriving and tries again when more bytes are there.
enum class ArchiveReadResult : SInt8
{
    Ok = 0,
    ShortData = 1, // the data ended too early, or a read or seek failed
    Invalid = -1,  // not an archive, or a version, size or table the reader refuses
};

struct ArchiveStorageHeader
{
    core::string signature;
    UInt32 formatVersion = 0;
    core::string compatibilityVersion;
    core::string engineRevision;
    UInt64 totalSize = 0;
    UInt32 compressedBlockInfoSize = 0;
    UInt32 uncompressedBlockInfoSize = 0;
    UInt32 flags = 0;
};

struct ArchiveStorageBlock
{
    UInt32 uncompressedSize = 0;
    UInt32 compressedSize = 0;
    UInt16 flags = 0;
};

struct ArchiveNode
{
    SInt64 offset = 0;
    SInt64 size = 0;
    UInt32 flags = 0;
    core::string path;
};

struct ArchiveBlockInfo
{
    UInt8 hash[kArchiveHashSize] = {};
    dynamic_array<ArchiveStorageBlock> blocks;
};
