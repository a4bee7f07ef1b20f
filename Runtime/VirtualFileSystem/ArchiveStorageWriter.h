// ArchiveStorageWriter: builds a "KovraFS" archive from payload bytes and directory nodes. Payload
// goes in blocks (BeginBlock): a non-streamed block is cut into chunks of the chunk limit, each
// compressed on its own and stored as is when it does not shrink; a streamed block is one stream.
// With blockInfoFirst false the archive is written straight to its path with the block
// information at the end; otherwise the payload goes to path + ".tmp" and is copied behind the
// block information at Finalize. Every failure is logged and answered false.
#pragma once
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/VirtualFileSystem/ArchiveTypes.h"

class ICompressor;

class ArchiveStorageWriter
{
public:
    typedef ICompressor* (*CompressorFactory)(int compression, MemLabelId label);

    ArchiveStorageWriter();
    ~ArchiveStorageWriter();
    ArchiveStorageWriter(const ArchiveStorageWriter&) = delete;
    ArchiveStorageWriter& operator=(const ArchiveStorageWriter&) = delete;

    // Where compressors come from: the player's factory by default; tools pass
    // CreateToolCompressor to write LZ4HC or LZMA blocks.
    void SetCompressorFactory(CompressorFactory factory) { m_CreateCompressor = factory; }

    bool Open(const char* path, bool blockInfoFirst, bool computeCrc);
    bool BeginBlock(bool streamed, int compression, int level, UInt32 chunkLimit);
    bool AddData(const void* bytes, UInt64 length);
    bool EndBlock(bool final);
    bool AddNode(const char* path, UInt32 flags, SInt64 offset, SInt64 size);
    bool Finalize(UInt32* outCrc);

    UInt64 GetPayloadSize() const { return m_PayloadAdded; }
    const ArchiveBlockInfo& GetBlockInfo() const { return m_BlockInfo; }

private:
    bool WriteChunk();
    bool WriteChunkBytes(const UInt8* bytes, UInt64 size);
    bool CompressStream(const UInt8* bytes, UInt64 size, bool final);
    bool WriteBlockInfo();
    bool ReserveHeader();
    void ReleaseCompressor();
    UInt64 HeaderSize() const;

    core::string m_Path;
    FileAccessor m_File;
    bool m_BlockInfoFirst;
    dynamic_array<ArchiveNode> m_Nodes;
    ArchiveStorageHeader m_Header;
    ArchiveBlockInfo m_BlockInfo;
    UInt64 m_PayloadAdded;
    UInt64 m_DataWritten;
    UInt32 m_Crc;
    bool m_ComputeCrc;
    int m_Level;
    UInt32 m_ChunkLimit;
    CompressorFactory m_CreateCompressor;
    ICompressor* m_Compressor;
    void* m_StreamState;
    dynamic_array<UInt8> m_Input;
    dynamic_array<UInt8> m_Output;
    ArchiveStorageBlock m_OpenBlock;
    bool m_BlockOpen;
};
