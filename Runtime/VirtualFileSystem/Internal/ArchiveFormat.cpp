// Reading and writing the archive containers' headers, block tables and directories.
// Table counts are refused when the bytes left cannot hold that many records, so a forged count
// never sizes an allocation beyond the file it came from.
#include "Runtime/VirtualFileSystem/Internal/ArchiveFormat.h"

#include <string.h>

#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/VirtualFileSystem/Compression.h"

namespace
{
bool ArchiveReadExactly(FileAccessor& accessor, void* buffer, UInt64 size)
{
    UInt64 read = 0;
    return accessor.Read(size, buffer, &read) && read == size;
}

bool ArchiveWriteExactly(FileAccessor& accessor, const void* data, UInt64 size)
{
    UInt64 written = 0;
    return accessor.Write(size, data, &written) && written == size;
}

// Reads exactly `bytes` (at most 8) big-endian bytes into the low end of *value.
bool ArchiveReadBigEndian(FileAccessor& accessor, int bytes, UInt64* value)
{
    UInt8 b[8];
    if (!ArchiveReadExactly(accessor, b, UInt64(bytes)))
        return false;
    UInt64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | b[i];
    *value = v;
    return true;
}

// A big-endian field of T's width, converted to T.
template <typename T>
bool ArchiveReadBigEndianField(FileAccessor& accessor, T* value)
{
    UInt64 v = 0;
    if (!ArchiveReadBigEndian(accessor, int(sizeof(T)), &v))
        return false;
    *value = T(v);
    return true;
}

bool ReadBigEndianUInt16(FileAccessor& accessor, UInt16* value)
{
    return ArchiveReadBigEndianField(accessor, value);
}

bool ReadBigEndianSInt64(FileAccessor& accessor, SInt64* value)
{
    return ArchiveReadBigEndianField(accessor, value);
}

void PutBigEndian(UInt8* out, UInt64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = UInt8(value >> (8 * (bytes - 1 - i)));
}

// Bytes between the accessor's position and the end of what it can read.
UInt64 ArchiveBytesLeft(FileAccessor& accessor)
{
    const UInt64 size = accessor.Size();
    const UInt64 position = accessor.GetPosition();
    return size > position ? size - position : 0;
}

// Serialized files are the nodes of an older container whose extension is empty, "assets" or
// "sharedAssets".
UInt32 LegacyNodeFlags(const core::string& path)
{
    const char* text = path.c_str();
    const char* slash = strrchr(text, '/');
    const char* name = slash != nullptr ? slash + 1 : text;
    const char* dot = strrchr(name, '.');
    const char* extension = dot != nullptr ? dot + 1 : "";
    if (*extension == '\0' || strcmp(extension, "assets") == 0 || strcmp(extension, "sharedAssets") == 0)
        return kNodeSerializedFile;
    return 0;
}

// count node records of the block-archive layout (offset, size, flags, path), whose count the
// caller checked against the bytes left.
ArchiveReadResult ArchiveReadNodeRecords(FileAccessor& accessor, UInt32 count,
                                         dynamic_array<ArchiveNode>& nodes)
{
    nodes.clear();
    nodes.reserve(count);
    for (UInt32 i = 0; i < count; ++i)
    {
        ArchiveNode node;
        if (!ReadBigEndianSInt64(accessor, &node.offset) || !ReadBigEndianSInt64(accessor, &node.size) ||
            !ReadBigEndianUInt32(accessor, &node.flags))
            return ArchiveReadResult::ShortData;
        const ArchiveReadResult result = ReadNullTerminatedString(accessor, node.path, kMaxArchivePathLength);
        if (result != ArchiveReadResult::Ok)
            return result;
        nodes.push_back(node);
    }
    return ArchiveReadResult::Ok;
}

// The two texts every container header carries after its version.
ArchiveReadResult ArchiveFormat_ReadHeaderTexts(FileAccessor& accessor, ArchiveStorageHeader& header)
{
    const ArchiveReadResult result =
        ReadNullTerminatedString(accessor, header.compatibilityVersion, kMaxArchiveHeaderTextLength);
    if (result != ArchiveReadResult::Ok)
        return result;
    return ReadNullTerminatedString(accessor, header.engineRevision, kMaxArchiveHeaderTextLength);
}
} // namespace

const char* GetArchiveEngineVersion()
{
    return "Kovra 1.0.0";
}

void InitArchiveStorageHeader(ArchiveStorageHeader& header)
{
    header.signature = kArchiveSignatureFS;
    header.formatVersion = kArchiveFormatVersion;
    header.compatibilityVersion = "5.x.x";
    header.engineRevision = GetArchiveEngineVersion();
    header.totalSize = 0;
    header.compressedBlockInfoSize = 0;
    header.uncompressedBlockInfoSize = 0;
    header.flags = 0;
}

bool ReadBigEndianUInt32(FileAccessor& accessor, UInt32* value)
{
    return ArchiveReadBigEndianField(accessor, value);
}

bool ReadBigEndianUInt64(FileAccessor& accessor, UInt64* value)
{
    return ArchiveReadBigEndianField(accessor, value);
}

ArchiveReadResult ReadNullTerminatedString(FileAccessor& accessor, core::string& text, size_t maxLength)
{
    text.clear();
    const UInt64 start = accessor.GetPosition();
    char chunk[64];
    for (;;)
    {
        UInt64 read = 0;
        if (!accessor.Read(sizeof(chunk), chunk, &read) || read == 0)
        {
            if (text.empty())
                return ArchiveReadResult::ShortData;
            accessor.Seek(SInt64(start + text.size()), kFileOriginBegin);
            return ArchiveReadResult::Ok; // the data ended: what was read counts as the text
        }
        const void* nul = memchr(chunk, 0, size_t(read));
        const size_t take = nul != nullptr ? size_t(static_cast<const char*>(nul) - chunk) : size_t(read);
        if (text.size() + take > maxLength)
            return ArchiveReadResult::Invalid;
        text.append(chunk, take);
        if (nul != nullptr)
        {
            accessor.Seek(SInt64(start + text.size() + 1), kFileOriginBegin);
            return ArchiveReadResult::Ok;
        }
    }
}

ArchiveReadResult DetectArchiveSignature(FileAccessor& accessor, ArchiveStorageHeader& header)
{
    // The longest signature is 12 characters; anything longer is not an archive.
    const ArchiveReadResult result = ReadNullTerminatedString(accessor, header.signature, 16);
    if (result != ArchiveReadResult::Ok)
        return result;
    if (header.signature == kArchiveSignatureFS)
        return ArchiveReadResult::Ok;
    if (header.signature == kArchiveSignatureArchive || header.signature == kArchiveSignatureRaw)
    {
        header.flags = (header.flags & ~0x7Fu) | kHeaderDirectoryInBlockInfo;
        return ArchiveReadResult::Ok;
    }
    if (header.signature == kArchiveSignatureWeb)
    {
        const UInt64 position = accessor.GetPosition();
        if (!ReadBigEndianUInt32(accessor, &header.formatVersion))
            return ArchiveReadResult::ShortData;
        if (header.formatVersion == 6)
        {
            header.signature = kArchiveSignatureFS;
            header.flags |= kHeaderWebSignature;
        }
        if (!accessor.Seek(SInt64(position), kFileOriginBegin))
            return ArchiveReadResult::ShortData;
        header.flags &= ~0x7Fu;
        return ArchiveReadResult::Ok;
    }
    return ArchiveReadResult::Invalid;
}

ArchiveReadResult ReadArchiveStorageHeader(FileAccessor& accessor, ArchiveStorageHeader& header)
{
    if (header.signature != kArchiveSignatureFS)
        return ArchiveReadResult::Invalid;
    if (!ReadBigEndianUInt32(accessor, &header.formatVersion))
        return ArchiveReadResult::ShortData;
    ArchiveReadResult result = ArchiveFormat_ReadHeaderTexts(accessor, header);
    if (result != ArchiveReadResult::Ok)
        return result;
    const UInt32 readerFlags = header.flags & kHeaderWebSignature;
    if (!ReadBigEndianUInt64(accessor, &header.totalSize) ||
        !ReadBigEndianUInt32(accessor, &header.compressedBlockInfoSize) ||
        !ReadBigEndianUInt32(accessor, &header.uncompressedBlockInfoSize) ||
        !ReadBigEndianUInt32(accessor, &header.flags))
        return ArchiveReadResult::ShortData;
    header.flags = (header.flags & ~UInt32(kHeaderWebSignature)) | readerFlags;
    if (header.formatVersion > kArchiveFormatVersion)
        return ArchiveReadResult::Invalid;
    if (header.compressedBlockInfoSize > header.uncompressedBlockInfoSize)
        return ArchiveReadResult::Invalid;
    if (header.uncompressedBlockInfoSize > kMaxArchiveBlockInfoSize)
        return ArchiveReadResult::Invalid;
    if (header.flags & kHeaderBlockInfoAtEnd)
    {
        // The block information must lie after the header inside the archive's stated size.
        if (header.totalSize < UInt64(header.compressedBlockInfoSize) + GetArchiveHeaderSize(header))
            return ArchiveReadResult::Invalid;
    }
    return ArchiveReadResult::Ok;
}

ArchiveReadResult ReadLegacyWebHeader(FileAccessor& accessor, ArchiveStorageHeader& header,
                                      ArchiveBlockInfo& blockInfo)
{
    if (!ReadBigEndianUInt32(accessor, &header.formatVersion))
        return ArchiveReadResult::ShortData;
    ArchiveReadResult result = ArchiveFormat_ReadHeaderTexts(accessor, header);
    if (result != ArchiveReadResult::Ok)
        return result;
    if (header.formatVersion >= 4)
    {
        UInt8 ignored[kArchiveHashSize + 4];
        if (!ArchiveReadExactly(accessor, ignored, sizeof(ignored)))
            return ArchiveReadResult::ShortData;
    }
    UInt32 minimumStreamed = 0, headerSize = 0, levelsToDownload = 0, levelCount = 0;
    if (!ReadBigEndianUInt32(accessor, &minimumStreamed) || !ReadBigEndianUInt32(accessor, &headerSize) ||
        !ReadBigEndianUInt32(accessor, &levelsToDownload) || !ReadBigEndianUInt32(accessor, &levelCount))
        return ArchiveReadResult::ShortData;
    if (levelsToDownload > levelCount)
        return ArchiveReadResult::ShortData;
    // The single block is made from the last level pair: without one there is nothing to read.
    if (levelCount == 0)
        return ArchiveReadResult::Invalid;
    if (UInt64(levelCount) * 8 > ArchiveBytesLeft(accessor))
        return ArchiveReadResult::ShortData;
    UInt32 compressedEnd = 0, uncompressedEnd = 0;
    for (UInt32 i = 0; i < levelCount; ++i)
        if (!ReadBigEndianUInt32(accessor, &compressedEnd) ||
            !ReadBigEndianUInt32(accessor, &uncompressedEnd))
            return ArchiveReadResult::ShortData;
    header.totalSize = 0;
    if (header.formatVersion >= 2)
    {
        UInt32 fileSize = 0;
        if (!ReadBigEndianUInt32(accessor, &fileSize))
            return ArchiveReadResult::ShortData;
        header.totalSize = fileSize;
    }
    if (header.formatVersion >= 3)
    {
        UInt32 ignored = 0;
        if (!ReadBigEndianUInt32(accessor, &ignored))
            return ArchiveReadResult::ShortData;
    }
    const bool web = header.signature == kArchiveSignatureWeb;
    ArchiveStorageBlock block;
    block.uncompressedSize = uncompressedEnd;
    block.compressedSize = compressedEnd;
    block.flags = UInt16(UInt32(kBlockStreamed) |
                         (web ? UInt32(kBlockCompressionLzma) : UInt32(kBlockCompressionNone)));
    blockInfo.blocks.clear();
    blockInfo.blocks.push_back(block);
    header.compressedBlockInfoSize = headerSize;
    header.uncompressedBlockInfoSize = headerSize;
    header.flags = 0;
    return ArchiveReadResult::Ok;
}

ArchiveReadResult ReadLegacyDirectory(FileAccessor& accessor, dynamic_array<ArchiveNode>& nodes)
{
    UInt32 count = 0;
    if (!ReadBigEndianUInt32(accessor, &count))
        return ArchiveReadResult::ShortData;
    // A node is at least one path character, its NUL and two u32.
    if (UInt64(count) * 10 > ArchiveBytesLeft(accessor))
        return ArchiveReadResult::ShortData;
    nodes.clear();
    nodes.reserve(count);
    for (UInt32 i = 0; i < count; ++i)
    {
        ArchiveNode node;
        const ArchiveReadResult result = ReadNullTerminatedString(accessor, node.path, kMaxArchivePathLength);
        if (result != ArchiveReadResult::Ok)
            return result;
        UInt32 offset = 0, size = 0;
        if (!ReadBigEndianUInt32(accessor, &offset) || !ReadBigEndianUInt32(accessor, &size))
            return ArchiveReadResult::ShortData;
        node.offset = offset;
        node.size = size;
        node.flags = LegacyNodeFlags(node.path);
        nodes.push_back(node);
    }
    return ArchiveReadResult::Ok;
}

ArchiveReadResult ReadLegacyArchiveHeader(FileAccessor& accessor, ArchiveStorageHeader& header,
                                          ArchiveBlockInfo& blockInfo, dynamic_array<ArchiveNode>& nodes)
{
    if (header.signature == kArchiveSignatureRaw)
    {
        const UInt64 start = accessor.GetPosition() - (strlen(kArchiveSignatureRaw) + 1);
        const ArchiveReadResult result = ReadLegacyWebHeader(accessor, header, blockInfo);
        if (result != ArchiveReadResult::Ok)
            return result;
        if (!accessor.Seek(SInt64(start + GetDataOffset(header)), kFileOriginBegin))
            return ArchiveReadResult::ShortData;
        return ReadLegacyDirectory(accessor, nodes);
    }
    if (header.signature != kArchiveSignatureArchive)
        return ArchiveReadResult::Invalid;

    const UInt64 start = accessor.GetPosition() - (strlen(kArchiveSignatureArchive) + 1);
    SInt64 versionPosition = 0;
    if (!ReadBigEndianSInt64(accessor, &versionPosition))
        return ArchiveReadResult::ShortData;
    if (versionPosition < 0 || UInt64(versionPosition) > accessor.Size())
        return ArchiveReadResult::Invalid;
    if (!accessor.Seek(SInt64(start) + versionPosition, kFileOriginBegin))
        return ArchiveReadResult::ShortData;
    if (!ReadBigEndianUInt32(accessor, &header.formatVersion))
        return ArchiveReadResult::ShortData;
    if (header.formatVersion != 5)
        return ArchiveReadResult::Invalid;
    ArchiveReadResult result = ArchiveFormat_ReadHeaderTexts(accessor, header);
    if (result != ArchiveReadResult::Ok)
        return result;
    UInt8 ignored[kArchiveHashSize + 8];
    UInt32 directoryOffset = 0, dataOffset = 0, nodeCount = 0, blockCount = 0;
    if (!ArchiveReadExactly(accessor, ignored, sizeof(ignored)) ||
        !ReadBigEndianUInt32(accessor, &directoryOffset))
        return ArchiveReadResult::ShortData;
    if (!accessor.Seek(SInt64(start) + versionPosition + directoryOffset, kFileOriginBegin))
        return ArchiveReadResult::ShortData;
    if (!ReadBigEndianUInt32(accessor, &dataOffset) || !ReadBigEndianUInt32(accessor, &nodeCount))
        return ArchiveReadResult::ShortData;
    if (UInt64(nodeCount) * kArchiveNodeRecordMinSize > ArchiveBytesLeft(accessor))
        return ArchiveReadResult::ShortData;
    result = ArchiveReadNodeRecords(accessor, nodeCount, nodes);
    if (result != ArchiveReadResult::Ok)
        return result;
    if (!ReadBigEndianUInt32(accessor, &blockCount))
        return ArchiveReadResult::ShortData;
    blockInfo.blocks.clear();
    if (blockCount != 0)
    {
        // n + 1 end positions (8 bytes) and n + 1 records (16 bytes) must be there.
        if ((UInt64(blockCount) + 1) * 24 > ArchiveBytesLeft(accessor))
            return ArchiveReadResult::ShortData;
        dynamic_array<SInt64> ends(kMemTempAlloc);
        ends.resize(size_t(blockCount) + 1);
        for (UInt32 i = 0; i <= blockCount; ++i)
            if (!ReadBigEndianSInt64(accessor, &ends[i]))
                return ArchiveReadResult::ShortData;
        blockInfo.blocks.resize(blockCount);
        SInt64 previousPosition = 0;
        for (UInt32 i = 0; i <= blockCount; ++i)
        {
            SInt64 position = 0;
            UInt32 compression = 0, streamed = 0;
            if (!ReadBigEndianSInt64(accessor, &position) || !ReadBigEndianUInt32(accessor, &compression) ||
                !ReadBigEndianUInt32(accessor, &streamed))
                return ArchiveReadResult::ShortData;
            if (i > 0)
            {
                // Positions must grow and each block must fit a u32 size.
                const SInt64 compressedSize = position - previousPosition;
                const SInt64 uncompressedSize = ends[i] - ends[i - 1];
                if (position < previousPosition || ends[i] < ends[i - 1] ||
                    compressedSize > SInt64(0xFFFFFFFF) || uncompressedSize > SInt64(0xFFFFFFFF))
                    return ArchiveReadResult::Invalid;
                blockInfo.blocks[i - 1].compressedSize = UInt32(compressedSize);
                blockInfo.blocks[i - 1].uncompressedSize = UInt32(uncompressedSize);
            }
            else if (position < 0 || ends[0] < 0)
            {
                return ArchiveReadResult::Invalid;
            }
            if (i < blockCount)
                blockInfo.blocks[i].flags = UInt16((compression & 0x3F) | ((streamed & 1) << 6));
            previousPosition = position;
        }
    }
    header.compressedBlockInfoSize = dataOffset;
    header.uncompressedBlockInfoSize = dataOffset;
    header.flags = kHeaderDirectoryInBlockInfo;
    return ArchiveReadResult::Ok;
}

ArchiveReadResult ReadStorageBlocks(FileAccessor& accessor, ArchiveBlockInfo& blockInfo)
{
    UInt32 count = 0;
    if (!ArchiveReadExactly(accessor, blockInfo.hash, kArchiveHashSize) ||
        !ReadBigEndianUInt32(accessor, &count))
        return ArchiveReadResult::ShortData;
    if (UInt64(count) * kArchiveBlockRecordSize > ArchiveBytesLeft(accessor))
        return ArchiveReadResult::Invalid;
    blockInfo.blocks.resize(count);
    for (UInt32 i = 0; i < count; ++i)
    {
        ArchiveStorageBlock& block = blockInfo.blocks[i];
        if (!ReadBigEndianUInt32(accessor, &block.uncompressedSize) ||
            !ReadBigEndianUInt32(accessor, &block.compressedSize) ||
            !ReadBigEndianUInt16(accessor, &block.flags))
            return ArchiveReadResult::ShortData;
    }
    return ArchiveReadResult::Ok;
}

ArchiveReadResult ReadDirectory(FileAccessor& accessor, const core::string& signature,
                                dynamic_array<ArchiveNode>& nodes)
{
    if (IsWebOrRawSignature(signature))
        return ReadLegacyDirectory(accessor, nodes);
    UInt32 count = 0;
    if (!ReadBigEndianUInt32(accessor, &count))
        return ArchiveReadResult::ShortData;
    if (UInt64(count) * kArchiveNodeRecordMinSize > ArchiveBytesLeft(accessor))
        return ArchiveReadResult::Invalid;
    return ArchiveReadNodeRecords(accessor, count, nodes);
}

ArchiveReadResult ReadBlockInfo(FileAccessor& accessor, const ArchiveStorageHeader& header,
                                ArchiveBlockInfo& blockInfo, dynamic_array<ArchiveNode>& nodes,
                                bool* outDirectoryLoaded)
{
    *outDirectoryLoaded = false;
    ArchiveReadResult result = ReadStorageBlocks(accessor, blockInfo);
    if (result != ArchiveReadResult::Ok)
        return result;
    nodes.clear();
    if (header.flags & kHeaderDirectoryInBlockInfo)
    {
        result = ReadDirectory(accessor, header.signature, nodes);
        if (result != ArchiveReadResult::Ok)
            return result;
    }
    *outDirectoryLoaded = true;
    return ArchiveReadResult::Ok;
}

UInt64 GetArchiveHeaderSize(const ArchiveStorageHeader& header)
{
    const UInt64 texts = header.compatibilityVersion.size() + header.engineRevision.size();
    if (header.flags & kHeaderWebSignature)
        return texts + 36;
    return texts + header.signature.size() + 27;
}

UInt64 GetBlockInfoOffset(const ArchiveStorageHeader& header)
{
    if (header.flags & kHeaderBlockInfoAtEnd)
        return header.totalSize >= header.compressedBlockInfoSize
                   ? header.totalSize - header.compressedBlockInfoSize
                   : 0;
    return GetArchiveHeaderSize(header);
}

UInt64 GetDataOffset(const ArchiveStorageHeader& header)
{
    if (IsArchiveOrRawSignature(header.signature) || header.signature == kArchiveSignatureWeb)
        return header.compressedBlockInfoSize; // older containers keep their data offset here
    if (header.flags & kHeaderBlockInfoAtEnd)
        return GetArchiveHeaderSize(header);
    return GetArchiveHeaderSize(header) + header.compressedBlockInfoSize;
}

UInt64 GetStreamHeaderSize(const ArchiveStorageHeader& header)
{
    if (IsWebOrRawSignature(header.signature))
        return header.compressedBlockInfoSize;
    if ((header.flags & kHeaderBlockInfoAtEnd) && header.totalSize == 0)
        return 0;
    return GetBlockInfoOffset(header) + header.compressedBlockInfoSize;
}

bool IsWebOrRawSignature(const core::string& signature)
{
    return signature == kArchiveSignatureWeb || signature == kArchiveSignatureRaw;
}

bool IsArchiveOrRawSignature(const core::string& signature)
{
    return signature == kArchiveSignatureArchive || signature == kArchiveSignatureRaw;
}

bool WriteArchiveStorageHeader(FileAccessor& accessor, const ArchiveStorageHeader& header)
{
    UInt8 fields[24];
    PutBigEndian(fields, header.formatVersion, 4);
    if (!ArchiveWriteExactly(accessor, header.signature.c_str(), header.signature.size() + 1) ||
        !ArchiveWriteExactly(accessor, fields, 4) ||
        !ArchiveWriteExactly(accessor, header.compatibilityVersion.c_str(),
                             header.compatibilityVersion.size() + 1) ||
        !ArchiveWriteExactly(accessor, header.engineRevision.c_str(), header.engineRevision.size() + 1))
        return false;
    PutBigEndian(fields, header.totalSize, 8);
    PutBigEndian(fields + 8, header.compressedBlockInfoSize, 4);
    PutBigEndian(fields + 12, header.uncompressedBlockInfoSize, 4);
    PutBigEndian(fields + 16, header.flags & ~UInt32(kHeaderWebSignature), 4);
    return ArchiveWriteExactly(accessor, fields, 20);
}

bool WriteStorageBlocks(FileAccessor& accessor, const ArchiveBlockInfo& blockInfo)
{
    UInt8 count[4];
    PutBigEndian(count, blockInfo.blocks.size(), 4);
    if (!ArchiveWriteExactly(accessor, blockInfo.hash, kArchiveHashSize) ||
        !ArchiveWriteExactly(accessor, count, 4))
        return false;
    for (const ArchiveStorageBlock& block : blockInfo.blocks)
    {
        UInt8 record[kArchiveBlockRecordSize];
        PutBigEndian(record, block.uncompressedSize, 4);
        PutBigEndian(record + 4, block.compressedSize, 4);
        PutBigEndian(record + 8, block.flags, 2);
        if (!ArchiveWriteExactly(accessor, record, sizeof(record)))
            return false;
    }
    return true;
}

bool WriteDirectory(FileAccessor& accessor, const dynamic_array<ArchiveNode>& nodes)
{
    UInt8 count[4];
    PutBigEndian(count, nodes.size(), 4);
    if (!ArchiveWriteExactly(accessor, count, 4))
        return false;
    for (const ArchiveNode& node : nodes)
    {
        UInt8 record[20];
        PutBigEndian(record, UInt64(node.offset), 8);
        PutBigEndian(record + 8, UInt64(node.size), 8);
        PutBigEndian(record + 16, node.flags, 4);
        if (!ArchiveWriteExactly(accessor, record, sizeof(record)) ||
            !ArchiveWriteExactly(accessor, node.path.c_str(), node.path.size() + 1))
            return false;
    }
    return true;
}
