// ArchiveStorageReader: one archive container opened inside a file. It keeps the header, the block
// table and the directory, and serves reads of any range of the uncompressed payload, decompressing
// blocks on demand into a small cache that any number of threads share. A block read by several
// threads at once is decompressed once; streamed blocks are decoded front to back in 64 KiB windows.
// The file is opened and closed by use count (OpenFile / ReleaseFile): a reader that closes when
// idle empties its cache with the file. Reference counted; any thread may read.
#pragma once
#include <atomic>

#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/VirtualFileSystem/ArchiveTypes.h"

class IDecompressor;
class MultiBlocksMemoryFileData;

class ArchiveStorageReader : public ThreadSharedObject<ArchiveStorageReader>
{
public:
    explicit ArchiveStorageReader(MemLabelId label);
    ~ArchiveStorageReader() override;

    // Opens the archive at startOffset of the entry's file. On success the file stays open for the
    // caller, who releases it with ReleaseFile.
    ArchiveReadResult Initialize(const FileEntry& file, UInt64 startOffset, bool closeWhenIdle,
                                 bool logErrors);
    // Reads size bytes of the payload at offset. Fewer bytes at the end of the data still succeed;
    // false for no blocks, an offset at or past the end, or a read or decompression error.
    bool Read(UInt64 offset, UInt64 size, void* buffer, UInt64* outBytesRead);

    bool OpenFile(bool logErrors);
    void ReleaseFile();
    bool HasStreamedCompressedBlocks() const;

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const ArchiveBlockInfo& GetBlockInfo() const { return m_BlockInfo; }
    // Empty while the directory is not loaded.
    const dynamic_array<ArchiveNode>& GetDirectory() const;
    bool IsDirectoryLoaded() const { return m_DirectoryLoaded.load(std::memory_order_acquire); }
    UInt32 GetMaxChunkEstimate() const { return m_MaxChunkEstimate; }
    UInt64 GetDataStart() const { return m_DataStart; }
    UInt64 GetPayloadSize() const;
    // U(i) and C(i): block i's start in the payload and in the data region (count + 1 entries).
    const dynamic_array<UInt64>& GetUncompressedOffsets() const { return m_UncompressedOffsets; }
    const dynamic_array<UInt64>& GetCompressedOffsets() const { return m_CompressedOffsets; }
    // The block holding the payload offset; false at or beyond the end.
    bool FindBlock(UInt64 offset, UInt32* outBlock) const;
    const FileEntry& GetFileEntry() const { return m_Entry; }
    const core::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const char* prefix) { m_MountPrefix = prefix; }
    const core::string& GetArchiveDirectory() const { return m_ArchiveDirectory; }
    void SetArchiveDirectory(const core::string& directory) { m_ArchiveDirectory = directory; }
    // Blocks decompressed so far (whole-block and cached), for diagnostics and tests.
    UInt64 GetBlockDecompressionCount() const { return m_DecompressionCount.load(); }
    // End (in file positions) of the furthest raw read so far. A stream converter that reads the
    // payload front to back releases received bytes below what it still needs from this.
    UInt64 GetRawReadEnd() const { return m_RawReadEnd.load(); }

    struct CachedBlock;

private:
    // How reading or decoding one storage block ended.
    enum class BlockResult : SInt8
    {
        Ok = 0,
        ShortData = 1,     // fewer bytes than the block needs were there
        DecodeFailed = -1, // no decompressor, a failed decompression, a size the reader refuses
        FileReadFailed = -2,
    };
    static bool IsBlockFailure(BlockResult result)
    {
        return result == BlockResult::DecodeFailed || result == BlockResult::FileReadFailed;
    }

    ArchiveReadResult ReadHeaderAndBlockInfo(UInt64 startOffset);
    BlockResult ReadRaw(UInt64 position, UInt64 length, void* destination, UInt64* outRead);
    BlockResult ReadWholeBlock(UInt32 block, void* destination, UInt64* outDelivered);
    BlockResult ReadBlockPart(UInt32 block, UInt64 position, UInt64 length, void* destination,
                              UInt64* outDelivered);
    CachedBlock* GetCachedBlock(UInt32 block, UInt64 position, BlockResult* outError);
    void ReleaseCachedBlock(CachedBlock* entry);
    void BindCachedBlock(CachedBlock* entry, UInt32 block);
    BlockResult DecompressBlock(CachedBlock* entry);
    BlockResult DecompressStreamedWindow(CachedBlock* entry, UInt32 limit);
    void FreeCachedBlock(CachedBlock* entry);
    void FreeIdleCache();
    IDecompressor* GetDecompressor(UInt32 compression);
    bool BlockIsStored(UInt32 block) const;
    void DiscoverLegacyDirectory(UInt64 offset, const void* bytes, UInt64 size);
    bool ValidateNodes(const dynamic_array<ArchiveNode>& nodes) const;
    void ReportBlockError(UInt32 block, BlockResult result);

    ArchiveStorageHeader m_Header;
    ArchiveBlockInfo m_BlockInfo;
    dynamic_array<ArchiveNode> m_Nodes;
    dynamic_array<UInt64> m_UncompressedOffsets;
    dynamic_array<UInt64> m_CompressedOffsets;
    UInt32 m_MaxChunkEstimate;
    std::atomic<bool> m_DirectoryLoaded;

    FileEntry m_Entry;
    FileAccessor m_Accessor;
    bool m_CloseWhenIdle;
    UInt64 m_DataStart;
    UInt32 m_OpenCount;
    Mutex m_FileLock;

    core::string m_MountPrefix;
    core::string m_ArchiveDirectory;
    bool m_LegacyWebSkip;
    MultiBlocksMemoryFileData* m_LegacyBuffer; // guarded by m_FileLock
    bool m_LegacyGaveUp;

    dynamic_array<CachedBlock*> m_Cache;
    Mutex m_CacheLock;
    UInt32 m_NextStamp;
    IDecompressor* m_Decompressors[5];
    std::atomic<UInt64> m_DecompressionCount;
    std::atomic<UInt64> m_RawReadEnd;
};
