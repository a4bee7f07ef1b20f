// The archive writer. Chunks are compressed one by one straight from the caller's memory when a
// whole chunk is available; the CRC covers the uncompressed payload in order.
#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"

#include <string.h>

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/VirtualFileSystem/Compression.h"
#include "Runtime/VirtualFileSystem/Internal/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

namespace
{
constexpr UInt64 kStreamOutputSize = 0x20000;
constexpr UInt64 kCopyPieceSize = 0x8000;
constexpr UInt64 kMaxStreamedBlockSize = 0xFFFFFFFF;

bool WriterNodesOverlap(const ArchiveNode& a, SInt64 offset, SInt64 size)
{
    const SInt64 aEnd = a.offset + a.size;
    const SInt64 end = offset + size;
    if (size == 0)
        return a.offset < offset && offset < aEnd;
    if (a.size == 0)
        return offset < a.offset && a.offset < end;
    return offset < aEnd && a.offset < end;
}
} // namespace

ArchiveStorageWriter::ArchiveStorageWriter()
    : m_File(kMemFile), m_BlockInfoFirst(false), m_Nodes(kMemFile), m_PayloadAdded(0), m_DataWritten(0),
      m_Crc(0), m_ComputeCrc(false), m_Level(5), m_ChunkLimit(0), m_CreateCompressor(CreateCompressor),
      m_Compressor(nullptr), m_StreamState(nullptr), m_Input(kMemDynamicArray), m_Output(kMemDynamicArray),
      m_BlockOpen(false)
{
    InitArchiveStorageHeader(m_Header);
}

ArchiveStorageWriter::~ArchiveStorageWriter()
{
    ReleaseCompressor();
    m_File.Close();
}

void ArchiveStorageWriter::ReleaseCompressor()
{
    if (m_Compressor != nullptr && m_StreamState != nullptr)
        m_Compressor->ReleaseStreamState(m_StreamState);
    m_StreamState = nullptr;
    DeleteCompressor(m_Compressor, kMemFile);
    m_Compressor = nullptr;
}

UInt64 ArchiveStorageWriter::HeaderSize() const
{
    return GetArchiveHeaderSize(m_Header);
}

bool ArchiveStorageWriter::ReserveHeader()
{
    const UInt64 size = HeaderSize();
    if (!m_File.SetLength(size) || !m_File.Seek(SInt64(size), kFileOriginBegin))
    {
        LOG_ERROR("Unable to reserve header in the archive file: '%s'", m_Path.c_str());
        return false;
    }
    return true;
}

bool ArchiveStorageWriter::Open(const char* path, bool blockInfoFirst, bool computeCrc)
{
    m_File.Close();
    m_Path = path;
    m_BlockInfoFirst = blockInfoFirst;
    m_Nodes.clear();
    m_BlockInfo.blocks.clear();
    memset(m_BlockInfo.hash, 0, sizeof(m_BlockInfo.hash));
    m_PayloadAdded = 0;
    m_DataWritten = 0;
    m_BlockOpen = false;
    m_Input.clear();
    InitArchiveStorageHeader(m_Header);
    if (!blockInfoFirst)
        m_Header.flags |= kHeaderBlockInfoAtEnd;
    m_ComputeCrc = computeCrc || blockInfoFirst;
    m_Crc = m_ComputeCrc ? CRC32Begin() : 0;
    core::string target = m_Path;
    if (blockInfoFirst)
        target += ".tmp";
    if (!m_File.Open(target.c_str(), kFileOpenWrite))
    {
        LOG_ERROR("Unable to open archive file for writing: '%s', error: %d", m_Path.c_str(),
                  int(m_File.GetError()));
        return false;
    }
    return blockInfoFirst || ReserveHeader();
}

bool ArchiveStorageWriter::BeginBlock(bool streamed, int compression, int level, UInt32 chunkLimit)
{
    if (m_BlockOpen && !EndBlock(true))
        return false;
    if (m_Compressor != nullptr && m_Compressor->GetCompressionType() != compression)
        ReleaseCompressor();
    if (m_Compressor != nullptr && m_StreamState != nullptr)
    {
        m_Compressor->ReleaseStreamState(m_StreamState);
        m_StreamState = nullptr;
    }
    m_Level = level;
    m_ChunkLimit = chunkLimit == 0 ? 1 : chunkLimit;
    if (compression != 0 && m_Compressor == nullptr)
    {
        m_Compressor = m_CreateCompressor(compression, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_Compressor != nullptr && !m_Compressor->CreateStreamState(&m_StreamState, level))
    {
        m_StreamState = nullptr;
        return false;
    }
    m_OpenBlock = ArchiveStorageBlock();
    m_OpenBlock.flags =
        UInt16((UInt32(compression) & kBlockCompressionMask) | (streamed ? UInt32(kBlockStreamed) : 0u));
    m_BlockOpen = true;
    return true;
}

bool ArchiveStorageWriter::AddData(const void* bytes, UInt64 length)
{
    if (!m_BlockOpen)
    {
        LOG_ERROR("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str());
        return false;
    }
    const UInt8* in = static_cast<const UInt8*>(bytes);
    if (m_OpenBlock.flags & kBlockStreamed)
    {
        if (!m_Input.empty())
        {
            LOG_ERROR("Compression buffer must not be used for the streamed block!");
            return false;
        }
        return CompressStream(in, length, false);
    }
    UInt64 at = 0;
    while (at < length)
    {
        if (m_Input.empty() && length - at >= m_ChunkLimit)
        {
            // A whole chunk in the caller's memory is compressed from there, without a copy.
            if (!WriteChunkBytes(in + at, m_ChunkLimit))
                return false;
            at += m_ChunkLimit;
            continue;
        }
        UInt64 n = m_ChunkLimit - m_Input.size();
        if (n > length - at)
            n = length - at;
        m_Input.insert(m_Input.end(), in + at, in + at + n);
        at += n;
        if (m_Input.size() == m_ChunkLimit && !WriteChunk())
            return false;
    }
    return true;
}

bool ArchiveStorageWriter::WriteChunk()
{
    if (m_Input.empty())
        return true;
    const bool ok = WriteChunkBytes(m_Input.data(), m_Input.size());
    m_Input.clear();
    return ok;
}

bool ArchiveStorageWriter::WriteChunkBytes(const UInt8* bytes, UInt64 size)
{
    if (size == 0)
        return true;
    if (m_ComputeCrc)
        m_Crc = CRC32Update(m_Crc, bytes, size_t(size));
    const UInt8* data = bytes;
    UInt64 dataSize = size;
    UInt16 flags = m_OpenBlock.flags;
    if (m_Compressor != nullptr)
    {
        m_Output.resize_uninitialized(size_t(size));
        size_t outSize = size_t(size);
        if (m_Compressor->Compress(bytes, size_t(size), m_Output.data(), &outSize, m_Level) && outSize > 0 &&
            outSize < size)
        {
            data = m_Output.data();
            dataSize = outSize;
        }
        else
        {
            flags = UInt16(flags & ~UInt32(kBlockCompressionMask)); // did not shrink: stored
        }
    }
    UInt64 written = 0;
    if (!m_File.Write(dataSize, data, &written) || written != dataSize)
    {
        LOG_ERROR("Failed to write compressed chunk to the archive '%s'! Error: %d", m_Path.c_str(),
                  int(m_File.GetError()));
        return false;
    }
    ArchiveStorageBlock block;
    block.uncompressedSize = UInt32(size);
    block.compressedSize = UInt32(dataSize);
    block.flags = flags;
    m_BlockInfo.blocks.push_back(block);
    m_PayloadAdded += size;
    m_DataWritten += dataSize;
    return true;
}

bool ArchiveStorageWriter::CompressStream(const UInt8* bytes, UInt64 size, bool final)
{
    if (m_ComputeCrc && size != 0)
        m_Crc = CRC32Update(m_Crc, bytes, size_t(size));
    if (m_Compressor == nullptr)
    {
        // A stored stream is written as it comes; a block's size must fit 32 bits, so a longer
        // stream continues in a new block of the same kind.
        UInt64 at = 0;
        while (at < size)
        {
            UInt64 room = kMaxStreamedBlockSize - m_OpenBlock.uncompressedSize;
            if (room == 0)
            {
                m_BlockInfo.blocks.push_back(m_OpenBlock);
                m_OpenBlock.uncompressedSize = 0;
                m_OpenBlock.compressedSize = 0;
                room = kMaxStreamedBlockSize;
            }
            const UInt64 n = size - at < room ? size - at : room;
            UInt64 written = 0;
            if (!m_File.Write(n, bytes + at, &written) || written != n)
            {
                LOG_ERROR("Failed to write compressed stream to the archive '%s'!", m_Path.c_str());
                return false;
            }
            m_OpenBlock.uncompressedSize += UInt32(n);
            m_OpenBlock.compressedSize += UInt32(n);
            m_PayloadAdded += n;
            m_DataWritten += n;
            at += n;
        }
    }
    else
    {
        m_Output.resize_uninitialized(size_t(kStreamOutputSize));
        UInt64 at = 0;
        for (;;)
        {
            size_t inLen = size_t(size - at);
            size_t outLen = size_t(kStreamOutputSize);
            const bool finish = at == size;
            if (!m_Compressor->CompressStream(m_StreamState, bytes + at, &inLen, m_Output.data(), &outLen,
                                              finish && final))
            {
                LOG_ERROR("Failed to compress stream when creating archive '%s'!", m_Path.c_str());
                return false;
            }
            UInt64 written = 0;
            if (outLen != 0 && (!m_File.Write(outLen, m_Output.data(), &written) || written != outLen))
            {
                LOG_ERROR("Failed to write compressed stream to the archive '%s'!", m_Path.c_str());
                return false;
            }
            at += inLen;
            m_OpenBlock.uncompressedSize += UInt32(inLen);
            m_OpenBlock.compressedSize += UInt32(outLen);
            m_PayloadAdded += inLen;
            m_DataWritten += outLen;
            if (at == size && (!final || (inLen == 0 && outLen == 0)))
                break;
        }
    }
    if (final && m_OpenBlock.uncompressedSize != 0)
    {
        m_BlockInfo.blocks.push_back(m_OpenBlock);
        m_OpenBlock.uncompressedSize = 0;
        m_OpenBlock.compressedSize = 0;
    }
    return true;
}

bool ArchiveStorageWriter::EndBlock(bool final)
{
    if (!m_BlockOpen)
    {
        LOG_ERROR("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str());
        return false;
    }
    if (!(m_OpenBlock.flags & kBlockStreamed))
        return WriteChunk();
    return CompressStream(nullptr, 0, final);
}

bool ArchiveStorageWriter::AddNode(const char* path, UInt32 flags, SInt64 offset, SInt64 size)
{
    for (const ArchiveNode& node : m_Nodes)
        if (node.path == path)
        {
            LOG_ERROR("Node '%s' already exists in the archive", path);
            return false;
        }
    for (const ArchiveNode& node : m_Nodes)
        if (WriterNodesOverlap(node, offset, size))
        {
            LOG_ERROR("Node '%s' overlaps with existing node '%s' in the archive", path, node.path.c_str());
            return false;
        }
    ArchiveNode node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = path;
    m_Nodes.push_back(node);
    return true;
}

bool ArchiveStorageWriter::WriteBlockInfo()
{
    UInt64 size = 24 + kArchiveBlockRecordSize * m_BlockInfo.blocks.size();
    for (const ArchiveNode& node : m_Nodes)
        size += kArchiveNodeRecordMinSize + node.path.size();
    if (size > kMaxArchiveBlockInfoSize)
    {
        LOG_ERROR("Unable to write directory to archive file: '%s'", m_Path.c_str());
        return false;
    }
    UInt8* buffer = static_cast<UInt8*>(AllocateMemory(size_t(size), 16, kMemTempAlloc));
    bool ok;
    {
        ScopedMemoryFileEntry memory(kMemTempAlloc, kFileOpenReadWrite, buffer, size, false);
        FileAccessor accessor(kMemTempAlloc);
        ok = accessor.Open(memory.GetEntry(), kFileOpenReadWrite) &&
             WriteStorageBlocks(accessor, m_BlockInfo) && WriteDirectory(accessor, m_Nodes) &&
             accessor.GetPosition() == size;
    }
    UInt64 written = 0;
    ok = ok && m_File.Write(size, buffer, &written) && written == size;
    FreeMemory(buffer, kMemTempAlloc);
    if (!ok)
    {
        LOG_ERROR("Unable to write directory to archive file: '%s'", m_Path.c_str());
        return false;
    }
    m_Header.flags = kHeaderDirectoryInBlockInfo | (m_Header.flags & kHeaderBlockInfoAtEnd);
    m_Header.compressedBlockInfoSize = UInt32(size);
    m_Header.uncompressedBlockInfoSize = UInt32(size);
    m_Header.totalSize = HeaderSize() + size + m_DataWritten;
    return true;
}

bool ArchiveStorageWriter::Finalize(UInt32* outCrc)
{
    if (!EndBlock(true))
    {
        LOG_ERROR("Unable to process final block of to archive file: '%s'", m_Path.c_str());
        return false;
    }
    if (m_BlockInfoFirst)
    {
        if (!m_File.Close())
        {
            LOG_ERROR("Failed to close temporary archive file: '%s'", m_Path.c_str());
            return false;
        }
        if (!m_File.Open(m_Path.c_str(), kFileOpenWrite))
        {
            LOG_ERROR("Unable to open final archive file for writing: %s", m_Path.c_str());
            return false;
        }
        if (!ReserveHeader())
            return false;
    }
    if (m_ComputeCrc)
        m_Crc = CRC32End(m_Crc);
    if (!WriteBlockInfo())
        return false;
    if (m_BlockInfoFirst)
    {
        core::string temporary = m_Path;
        temporary += ".tmp";
        FileAccessor source(kMemFile);
        if (!source.Open(temporary.c_str(), kFileOpenRead))
        {
            LOG_ERROR("Unable to open temporary archive file for reading: '%s'", m_Path.c_str());
            return false;
        }
        dynamic_array<UInt8> piece(size_t(kCopyPieceSize), kMemTempAlloc);
        UInt64 copied = 0;
        for (;;)
        {
            UInt64 read = 0;
            if (!source.Read(kCopyPieceSize, piece.data(), &read) || read == 0)
                break;
            UInt64 written = 0;
            if (!m_File.Write(read, piece.data(), &written) || written != read)
                break;
            copied += read;
        }
        source.Close();
        if (copied != m_DataWritten)
        {
            LOG_ERROR("Copying data failed when creating archive file: '%s'", m_Path.c_str());
            return false;
        }
        GetGlobalFileSystem().Delete(temporary.c_str(), false);
    }
    if (!m_File.Seek(0, kFileOriginBegin))
    {
        LOG_ERROR("Unable to seek archive file: '%s'", m_Path.c_str());
        return false;
    }
    if (!WriteArchiveStorageHeader(m_File, m_Header))
    {
        LOG_ERROR("Unable to write header to archive file: '%s'", m_Path.c_str());
        return false;
    }
    const UInt64 expected = m_DataWritten + HeaderSize() + m_Header.compressedBlockInfoSize;
    const UInt64 actual = m_File.Size();
    if (actual != expected)
    {
        LOG_ERROR("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                  (unsigned long long)expected, (unsigned long long)actual);
        return false;
    }
    if (!m_File.Close())
    {
        LOG_ERROR("Failed to close archive file: '%s'", m_Path.c_str());
        return false;
    }
    if (outCrc != nullptr)
        *outCrc = m_ComputeCrc ? m_Crc : 0;
    return true;
}
