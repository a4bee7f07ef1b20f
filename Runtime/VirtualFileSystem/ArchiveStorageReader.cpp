// The archive storage reader: header and block-information parsing, positioned reads of the shared
// file under the file lock, and the block cache under the cache lock. The two locks are never held
// together and decompression runs outside both. Everything taken from the file (sizes, counts,
// node ranges, dictionary sizes) is checked before it sizes an allocation or a read.
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include <string.h>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/Compression.h"
#include "Runtime/VirtualFileSystem/Internal/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

struct ArchiveStorageReader::CachedBlock
{
    UInt32 blockIndex = 0xFFFFFFFF;
    UInt32 windowStart = 0;
    UInt32 windowSize = 0;
    UInt8* output = nullptr;
    UInt64 outputCapacity = 0;
    bool outputOwned = true;
    std::atomic<UInt32> refCount{0};
    std::atomic<UInt32> busy{0};
    UInt32 stamp = 0;
    void* streamState = nullptr;
    UInt32 streamCompression = 0;
    UInt8* input = nullptr;
    UInt64 inputCapacity = 0;
    MemLabelId inputLabel = kMemFile;
    UInt64 inputSize = 0;
    UInt64 inputConsumed = 0;
    UInt64 compressedRead = 0;
};

namespace
{
constexpr UInt32 kNoBlock = 0xFFFFFFFF;
constexpr size_t kStackBlockInfoSize = 1999;

bool ArchiveEnsureBuffer(UInt8*& buffer, UInt64& capacity, UInt64 size, MemLabelId label)
{
    if (capacity >= size)
        return true;
    void* grown = ReallocateMemory(buffer, size_t(size), 16, label, kAllocateOptionReturnNullIfOutOfMemory);
    if (grown == nullptr)
        return false;
    buffer = static_cast<UInt8*>(grown);
    capacity = size;
    return true;
}

// Compressed input of whole-block reads: kept per thread, so reading a large archive block by
// block does not allocate and free a block-sized buffer each time.
struct WholeBlockScratch
{
    UInt8* bytes = nullptr;
    UInt64 capacity = 0;
    ~WholeBlockScratch()
    {
        if (bytes != nullptr)
            FreeMemory(bytes, kMemFile);
    }
};
thread_local WholeBlockScratch s_WholeBlockScratch;

bool TryTakeBusy(std::atomic<UInt32>& busy)
{
    UInt32 expected = 0;
    return busy.compare_exchange_strong(expected, 1);
}
} // namespace

ArchiveStorageReader::ArchiveStorageReader(MemLabelId label)
    : ThreadSharedObject(label), m_Nodes(label), m_UncompressedOffsets(label), m_CompressedOffsets(label),
      m_MaxChunkEstimate(0), m_DirectoryLoaded(false), m_Accessor(label), m_CloseWhenIdle(true),
      m_DataStart(0), m_OpenCount(0), m_LegacyWebSkip(false), m_LegacyBuffer(nullptr), m_LegacyGaveUp(false),
      m_Cache(label), m_NextStamp(0), m_Decompressors(), m_DecompressionCount(0), m_RawReadEnd(0)
{
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    if (m_LegacyBuffer != nullptr)
        m_LegacyBuffer->Release();
    for (CachedBlock* entry : m_Cache)
        FreeCachedBlock(entry);
    m_Cache.clear();
    for (IDecompressor*& decompressor : m_Decompressors)
    {
        DeleteDecompressor(decompressor, GetMemoryLabel());
        decompressor = nullptr;
    }
    m_Accessor.Close();
}

const dynamic_array<ArchiveNode>& ArchiveStorageReader::GetDirectory() const
{
    static const dynamic_array<ArchiveNode> s_NoNodes;
    return IsDirectoryLoaded() ? m_Nodes : s_NoNodes;
}

UInt64 ArchiveStorageReader::GetPayloadSize() const
{
    return m_UncompressedOffsets.empty() ? 0 : m_UncompressedOffsets.back();
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveStorageBlock& block : m_BlockInfo.blocks)
        if ((block.flags & kBlockCompressionMask) != 0 && (block.flags & kBlockStreamed) != 0)
            return true;
    return false;
}

bool ArchiveStorageReader::BlockIsStored(UInt32 block) const
{
    const ArchiveStorageBlock& b = m_BlockInfo.blocks[block];
    return (b.flags & kBlockCompressionMask) == 0 || b.compressedSize == b.uncompressedSize;
}

ArchiveReadResult ArchiveStorageReader::Initialize(const FileEntry& file, UInt64 startOffset,
                                                   bool closeWhenIdle, bool logErrors)
{
    if (file.GetHandler() != nullptr)
        m_Entry.Set(file.GetPath(), *file.GetHandler());
    else
        m_Entry.Set(file.GetPath());
    m_CloseWhenIdle = closeWhenIdle;
    if (!OpenFile(logErrors))
    {
        // Pairs with the count OpenFile raised; the failure was logged there.
        ReleaseFile();
        return ArchiveReadResult::Invalid;
    }
    const ArchiveReadResult result = ReadHeaderAndBlockInfo(startOffset);
    if (result == ArchiveReadResult::Invalid && logErrors)
        LOG_ERROR("Unable to read header from archive file: %s", m_Entry.GetPath());
    if (result != ArchiveReadResult::Ok)
        ReleaseFile();
    return result;
}

ArchiveReadResult ArchiveStorageReader::ReadHeaderAndBlockInfo(UInt64 startOffset)
{
    MutexLockGuard guard(m_FileLock);
    if (!m_Accessor.Seek(SInt64(startOffset), kFileOriginBegin))
        return ArchiveReadResult::ShortData;
    ArchiveReadResult result = DetectArchiveSignature(m_Accessor, m_Header);
    if (result != ArchiveReadResult::Ok)
        return result;
    bool directoryLoaded = false;
    if (IsArchiveOrRawSignature(m_Header.signature))
    {
        result = ReadLegacyArchiveHeader(m_Accessor, m_Header, m_BlockInfo, m_Nodes);
        directoryLoaded = result == ArchiveReadResult::Ok;
    }
    else if (m_Header.signature == kArchiveSignatureWeb)
    {
        result = ReadLegacyWebHeader(m_Accessor, m_Header, m_BlockInfo);
    }
    else
    {
        result = ReadArchiveStorageHeader(m_Accessor, m_Header);
        if (result != ArchiveReadResult::Ok)
            return result;
        const UInt64 blockInfoAt = startOffset + GetBlockInfoOffset(m_Header);
        if (!m_Accessor.Seek(SInt64(blockInfoAt), kFileOriginBegin))
            return ArchiveReadResult::ShortData;
        const UInt64 fileSize = m_Accessor.Size();
        if (blockInfoAt > fileSize || m_Header.compressedBlockInfoSize > fileSize - blockInfoAt)
            return ArchiveReadResult::ShortData; // the block information is not all there
        const UInt32 compression = m_Header.flags & kHeaderCompressionMask;
        IDecompressor* decompressor = nullptr;
        if (compression != 0)
        {
            decompressor = GetDecompressor(compression);
            if (decompressor == nullptr)
                return ArchiveReadResult::Invalid;
        }
        UInt8 stackBuffer[kStackBlockInfoSize];
        const UInt64 storedSize = m_Header.compressedBlockInfoSize;
        const UInt64 infoSize = compression != 0 ? m_Header.uncompressedBlockInfoSize : storedSize;
        UInt8* stored = storedSize <= kStackBlockInfoSize
                            ? stackBuffer
                            : static_cast<UInt8*>(AllocateMemory(size_t(storedSize), 16, kMemTempAlloc));
        UInt8* info = stored;
        UInt64 read = 0;
        result = m_Accessor.Read(storedSize, stored, &read) && read == storedSize
                     ? ArchiveReadResult::Ok
                     : ArchiveReadResult::ShortData;
        if (result == ArchiveReadResult::Ok && compression != 0)
        {
            info = static_cast<UInt8*>(AllocateMemory(size_t(infoSize) + 1, 16, kMemTempAlloc));
            size_t srcSize = size_t(storedSize);
            size_t dstSize = size_t(infoSize);
            if (!decompressor->Decompress(stored, &srcSize, info, &dstSize) || dstSize != infoSize)
                result = ArchiveReadResult::ShortData;
        }
        if (result == ArchiveReadResult::Ok)
        {
            // Parsing from memory bounds every table count by the block information's own size.
            ScopedMemoryFileEntry memory(kMemTempAlloc, kFileOpenRead, info, infoSize, false);
            FileAccessor infoAccessor(kMemTempAlloc);
            result = infoAccessor.Open(memory.GetEntry(), kFileOpenRead) ? ArchiveReadResult::Ok
                                                                         : ArchiveReadResult::ShortData;
            if (result == ArchiveReadResult::Ok)
                result = ReadBlockInfo(infoAccessor, m_Header, m_BlockInfo, m_Nodes, &directoryLoaded);
        }
        if (info != stored)
            FreeMemory(info, kMemTempAlloc);
        if (stored != stackBuffer)
            FreeMemory(stored, kMemTempAlloc);
    }
    if (result != ArchiveReadResult::Ok)
        return result;

    m_DataStart = startOffset + GetDataOffset(m_Header);
    if (!m_Accessor.Seek(SInt64(m_DataStart), kFileOriginBegin))
        return ArchiveReadResult::ShortData;
    if (m_Header.signature == kArchiveSignatureWeb)
    {
        // The LZMA stream's 8 size bytes after the properties are skipped on every read.
        m_LegacyWebSkip = true;
        for (ArchiveStorageBlock& block : m_BlockInfo.blocks)
            if (block.compressedSize > 8)
                block.compressedSize -= 8;
    }

    const size_t count = m_BlockInfo.blocks.size();
    m_UncompressedOffsets.resize(count + 1);
    m_CompressedOffsets.resize(count + 1);
    m_UncompressedOffsets[0] = 0;
    m_CompressedOffsets[0] = 0;
    float smallestRatio = 0.0f;
    bool haveRatio = false;
    UInt32 largestChunk = 65536;
    for (size_t i = 0; i < count; ++i)
    {
        const ArchiveStorageBlock& block = m_BlockInfo.blocks[i];
        m_UncompressedOffsets[i + 1] = m_UncompressedOffsets[i] + block.uncompressedSize;
        m_CompressedOffsets[i + 1] = m_CompressedOffsets[i] + block.compressedSize;
        if (!(block.flags & kBlockStreamed) && block.compressedSize > largestChunk)
            largestChunk = block.compressedSize;
        // Only blocks with both sizes contribute a ratio: a zero size would make it 0 or infinite.
        if (block.compressedSize != 0 && block.uncompressedSize != 0)
        {
            const float ratio = float(block.compressedSize) / float(block.uncompressedSize);
            if (!haveRatio || ratio < smallestRatio)
                smallestRatio = ratio;
            haveRatio = true;
        }
    }
    m_MaxChunkEstimate = 0;
    if (count != 0)
    {
        const float estimate = haveRatio ? float(largestChunk) / smallestRatio : float(largestChunk);
        m_MaxChunkEstimate =
            estimate >= float(kMaxArchiveBlockSize) ? kMaxArchiveBlockSize : UInt32(estimate);
    }
    if (directoryLoaded && !ValidateNodes(m_Nodes))
        return ArchiveReadResult::Invalid;
    m_DirectoryLoaded.store(directoryLoaded, std::memory_order_release);
    return ArchiveReadResult::Ok;
}

bool ArchiveStorageReader::ValidateNodes(const dynamic_array<ArchiveNode>& nodes) const
{
    const UInt64 payload = GetPayloadSize();
    for (const ArchiveNode& node : nodes)
    {
        if (node.offset < 0 || node.size < 0 || UInt64(node.offset) > payload ||
            UInt64(node.size) > payload - UInt64(node.offset))
            return false;
    }
    return true;
}

bool ArchiveStorageReader::OpenFile(bool logErrors)
{
    MutexLockGuard guard(m_FileLock);
    ++m_OpenCount;
    // A failed earlier open leaves the count raised but the file closed: open again here.
    if (m_Accessor.IsOpen())
        return true;
    if (!m_Accessor.Open(m_Entry, kFileOpenRead))
    {
        if (logErrors)
            LOG_ERROR("Unable to open archive file: %s", m_Entry.GetPath());
        return false;
    }
    return true;
}

void ArchiveStorageReader::ReleaseFile()
{
    if (!m_CloseWhenIdle)
        return;
    {
        MutexLockGuard guard(m_FileLock);
        if (m_OpenCount == 0)
            return;
        if (--m_OpenCount != 0)
            return;
        m_Accessor.Close();
    }
    FreeIdleCache();
}

void ArchiveStorageReader::FreeIdleCache()
{
    MutexLockGuard guard(m_CacheLock);
    size_t kept = 0;
    for (size_t i = 0; i < m_Cache.size(); ++i)
    {
        CachedBlock* entry = m_Cache[i];
        // An entry another thread still uses (it opened the file again meanwhile) stays.
        if (entry->refCount.load() == 0 && TryTakeBusy(entry->busy))
            FreeCachedBlock(entry);
        else
            m_Cache[kept++] = entry;
    }
    m_Cache.resize(kept);
}

void ArchiveStorageReader::FreeCachedBlock(CachedBlock* entry)
{
    if (entry->streamState != nullptr)
    {
        if (IDecompressor* decompressor = GetDecompressor(entry->streamCompression))
            decompressor->ReleaseStreamState(entry->streamState);
    }
    if (entry->outputOwned && entry->output != nullptr)
        FreeMemory(entry->output, GetMemoryLabel());
    if (entry->input != nullptr)
        FreeMemory(entry->input, entry->inputLabel);
    KOVRA_DELETE(entry, GetMemoryLabel());
}

IDecompressor* ArchiveStorageReader::GetDecompressor(UInt32 compression)
{
    if (compression == 0)
        return nullptr;
    if (compression >= 5)
        return CreateDecompressor(int(compression), GetMemoryLabel()); // logs; never a valid codec
    MutexLockGuard guard(m_CacheLock);
    if (m_Decompressors[compression] == nullptr)
        m_Decompressors[compression] = CreateDecompressor(int(compression), GetMemoryLabel());
    return m_Decompressors[compression];
}

bool ArchiveStorageReader::FindBlock(UInt64 offset, UInt32* outBlock) const
{
    const size_t count = m_BlockInfo.blocks.size();
    if (count == 0 || offset >= m_UncompressedOffsets[count])
        return false;
    // Upper bound of offset among U(0..count); the block is the one before it.
    size_t low = 0, high = count + 1;
    while (low < high)
    {
        const size_t mid = (low + high) / 2;
        if (m_UncompressedOffsets[mid] <= offset)
            low = mid + 1;
        else
            high = mid;
    }
    *outBlock = UInt32(low - 1);
    return true;
}

ArchiveStorageReader::BlockResult ArchiveStorageReader::ReadRaw(UInt64 position, UInt64 length,
                                                                void* destination, UInt64* outRead)
{
    *outRead = 0;
    MutexLockGuard guard(m_FileLock);
    if (!m_Accessor.IsOpen())
        return BlockResult::FileReadFailed;
    UInt8* out = static_cast<UInt8*>(destination);
    UInt64 done = 0;
    if (m_LegacyWebSkip && position < 5)
    {
        const UInt64 head = length < 5 - position ? length : 5 - position;
        UInt64 read = 0;
        if (!m_Accessor.ReadAtPosition(m_DataStart + position, head, out, &read))
            return BlockResult::FileReadFailed;
        done = read;
        if (read < head)
        {
            *outRead = done;
            return BlockResult::Ok;
        }
    }
    if (done < length)
    {
        const UInt64 skip = m_LegacyWebSkip ? 8 : 0;
        UInt64 read = 0;
        if (!m_Accessor.ReadAtPosition(m_DataStart + position + done + skip, length - done, out + done,
                                       &read))
            return BlockResult::FileReadFailed;
        done += read;
    }
    *outRead = done;
    const UInt64 end = m_DataStart + position + done + (m_LegacyWebSkip && position + done > 5 ? 8 : 0);
    if (end > m_RawReadEnd.load())
        m_RawReadEnd.store(end);
    return BlockResult::Ok;
}

void ArchiveStorageReader::ReportBlockError(UInt32 block, BlockResult result)
{
    switch (result)
    {
    case BlockResult::FileReadFailed:
        LOG_ERROR("Failed to read block %u of archive file: %s", block, m_Entry.GetPath());
        break;
    case BlockResult::DecodeFailed:
        LOG_ERROR("Failed to decompress block %u of archive file: %s", block, m_Entry.GetPath());
        break;
    case BlockResult::Ok:
    case BlockResult::ShortData:
        break;
    }
}

bool ArchiveStorageReader::Read(UInt64 offset, UInt64 size, void* buffer, UInt64* outBytesRead)
{
    *outBytesRead = 0;
    UInt32 first = 0;
    if (!FindBlock(offset, &first))
        return false;
    const size_t count = m_BlockInfo.blocks.size();
    UInt8* out = static_cast<UInt8*>(buffer);
    UInt64 total = 0;
    for (UInt32 block = first; total < size && block < count; ++block)
    {
        const UInt64 blockSize = m_BlockInfo.blocks[block].uncompressedSize;
        const UInt64 position = block == first ? offset - m_UncompressedOffsets[block] : 0;
        const UInt64 n = size - total < blockSize - position ? size - total : blockSize - position;
        UInt64 delivered = 0;
        const BlockResult result = position == 0 && n == blockSize
                                       ? ReadWholeBlock(block, out + total, &delivered)
                                       : ReadBlockPart(block, position, n, out + total, &delivered);
        if (IsBlockFailure(result))
        {
            ReportBlockError(block, result);
            *outBytesRead = total;
            return false;
        }
        total += delivered;
        if (delivered < n)
            break;
    }
    if (total > 0 && !IsDirectoryLoaded())
        DiscoverLegacyDirectory(offset, out, total);
    *outBytesRead = total;
    return true;
}

ArchiveStorageReader::BlockResult ArchiveStorageReader::ReadWholeBlock(UInt32 block, void* destination,
                                                                       UInt64* outDelivered)
{
    *outDelivered = 0;
    const ArchiveStorageBlock& info = m_BlockInfo.blocks[block];
    if (BlockIsStored(block))
        return ReadRaw(m_CompressedOffsets[block], info.uncompressedSize, destination, outDelivered);
    // Decompress straight into the caller's buffer: no cache entry, no copy.
    CachedBlock temporary;
    temporary.output = static_cast<UInt8*>(destination);
    temporary.outputCapacity = info.uncompressedSize;
    temporary.outputOwned = false;
    temporary.input = s_WholeBlockScratch.bytes;
    temporary.inputCapacity = s_WholeBlockScratch.capacity;
    temporary.inputLabel = kMemFile;
    BindCachedBlock(&temporary, block);
    BlockResult result;
    if (info.flags & kBlockStreamed)
        result = temporary.streamState != nullptr
                     ? DecompressStreamedWindow(&temporary, info.uncompressedSize)
                     : BlockResult::DecodeFailed;
    else
        result = DecompressBlock(&temporary);
    if (result == BlockResult::Ok && temporary.windowSize == info.uncompressedSize)
        *outDelivered = info.uncompressedSize;
    temporary.output = nullptr;
    if (temporary.streamState != nullptr)
    {
        if (IDecompressor* decompressor = GetDecompressor(temporary.streamCompression))
            decompressor->ReleaseStreamState(temporary.streamState);
        temporary.streamState = nullptr;
    }
    s_WholeBlockScratch.bytes = temporary.input;
    s_WholeBlockScratch.capacity = temporary.inputCapacity;
    return result;
}

ArchiveStorageReader::BlockResult ArchiveStorageReader::ReadBlockPart(UInt32 block, UInt64 position,
                                                                      UInt64 length, void* destination,
                                                                      UInt64* outDelivered)
{
    *outDelivered = 0;
    if (BlockIsStored(block))
        return ReadRaw(m_CompressedOffsets[block] + position, length, destination, outDelivered);
    BlockResult error = BlockResult::Ok;
    CachedBlock* entry = GetCachedBlock(block, position, &error);
    if (entry == nullptr)
        return error;
    const bool streamed = (m_BlockInfo.blocks[block].flags & kBlockStreamed) != 0;
    UInt8* out = static_cast<UInt8*>(destination);
    UInt64 copied = 0;
    BlockResult result = BlockResult::Ok;
    while (copied < length)
    {
        const UInt64 at = position + copied;
        if (at < UInt64(entry->windowStart) + entry->windowSize)
        {
            const UInt64 inWindow = at - entry->windowStart;
            UInt64 n = entry->windowSize - inWindow;
            if (n > length - copied)
                n = length - copied;
            memcpy(out + copied, entry->output + inWindow, size_t(n));
            copied += n;
            continue;
        }
        if (!streamed)
            break; // the block ended early (short data)
        // Windows before the wanted position are decoded and dropped.
        result = DecompressStreamedWindow(entry, kArchiveStreamWindowSize);
        if (IsBlockFailure(result) || entry->windowSize == 0)
            break;
    }
    ReleaseCachedBlock(entry);
    *outDelivered = copied;
    return IsBlockFailure(result) ? result : BlockResult::Ok;
}

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::GetCachedBlock(UInt32 block, UInt64 position,
                                                                        BlockResult* outError)
{
    *outError = BlockResult::Ok;
    const bool streamed = (m_BlockInfo.blocks[block].flags & kBlockStreamed) != 0;
    CachedBlock* found = nullptr;    // an entry another thread bound; we wait for it
    CachedBlock* acquired = nullptr; // an entry this thread binds and decompresses
    {
        MutexLockGuard guard(m_CacheLock);
        // Look-up and acquisition happen in one locked section so two threads that want the same
        // block cannot both bind a new entry: the second finds the first's and waits for it.
        for (CachedBlock* candidate : m_Cache)
        {
            if (candidate->blockIndex != block)
                continue;
            if (!streamed)
            {
                candidate->refCount.fetch_add(1);
                found = candidate;
                break;
            }
            if (TryTakeBusy(candidate->busy))
            {
                if (candidate->windowStart <= position &&
                    position <= UInt64(candidate->windowStart) + candidate->windowSize)
                {
                    candidate->refCount.fetch_add(1);
                    candidate->stamp = m_NextStamp++;
                    return candidate; // busy stays held by this reader
                }
                candidate->busy.store(0);
            }
        }
        if (found == nullptr)
        {
            // The least recently used idle entry is rebound; entries in use are never taken.
            for (CachedBlock* candidate : m_Cache)
            {
                if (candidate->refCount.load() != 0 || !TryTakeBusy(candidate->busy))
                    continue;
                if (acquired == nullptr || candidate->stamp < acquired->stamp)
                {
                    if (acquired != nullptr)
                        acquired->busy.store(0);
                    acquired = candidate;
                }
                else
                {
                    candidate->busy.store(0);
                }
            }
            if (acquired == nullptr)
            {
                acquired = KOVRA_NEW(CachedBlock, GetMemoryLabel())();
                acquired->inputLabel = GetMemoryLabel();
                acquired->busy.store(1);
                m_Cache.push_back(acquired);
            }
            BindCachedBlock(acquired, block);
            acquired->refCount.store(1);
            acquired->stamp = m_NextStamp++;
        }
    }

    if (acquired != nullptr)
    {
        const UInt32 blockSize = m_BlockInfo.blocks[block].uncompressedSize;
        BlockResult result;
        bool complete;
        if (streamed)
        {
            result = acquired->streamState != nullptr
                         ? DecompressStreamedWindow(acquired, kArchiveStreamWindowSize)
                         : BlockResult::DecodeFailed;
            complete = !IsBlockFailure(result);
        }
        else
        {
            result = DecompressBlock(acquired);
            complete = result == BlockResult::Ok && acquired->windowSize == blockSize;
        }
        if (complete)
        {
            if (!streamed)
                acquired->busy.store(0); // waiting readers may copy now
            return acquired;
        }
        MutexLockGuard guard(m_CacheLock);
        BindCachedBlock(acquired, kNoBlock);
        acquired->refCount.fetch_sub(1);
        acquired->busy.store(0);
        *outError = IsBlockFailure(result) ? result : BlockResult::Ok;
        return nullptr;
    }

    while (found->busy.load() != 0)
        Thread::Sleep(0.01);
    MutexLockGuard guard(m_CacheLock);
    if (found->blockIndex != block)
    {
        // Its decompression failed; the next call decompresses the block itself.
        found->refCount.fetch_sub(1);
        return nullptr;
    }
    found->stamp = m_NextStamp++;
    return found;
}

void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock* entry)
{
    const bool streamed =
        entry->blockIndex != kNoBlock && (m_BlockInfo.blocks[entry->blockIndex].flags & kBlockStreamed) != 0;
    entry->refCount.fetch_sub(1);
    if (streamed)
        entry->busy.store(0);
}

void ArchiveStorageReader::BindCachedBlock(CachedBlock* entry, UInt32 block)
{
    const bool streamed = block != kNoBlock && (m_BlockInfo.blocks[block].flags & kBlockStreamed) != 0;
    const UInt32 compression =
        block != kNoBlock ? (m_BlockInfo.blocks[block].flags & kBlockCompressionMask) : 0;
    if (entry->streamState != nullptr && (!streamed || compression != entry->streamCompression))
    {
        if (IDecompressor* decompressor = GetDecompressor(entry->streamCompression))
            decompressor->ReleaseStreamState(entry->streamState);
        entry->streamState = nullptr;
    }
    entry->blockIndex = block;
    entry->windowStart = 0;
    entry->windowSize = 0;
    if (streamed && compression != 0)
    {
        IDecompressor* decompressor = GetDecompressor(compression);
        if (decompressor == nullptr || !decompressor->CreateStreamState(&entry->streamState))
        {
            if (decompressor != nullptr && entry->streamState != nullptr)
                decompressor->ReleaseStreamState(entry->streamState);
            entry->streamState = nullptr;
        }
        entry->streamCompression = compression;
    }
    entry->inputSize = 0;
    entry->inputConsumed = 0;
    entry->compressedRead = 0;
}

ArchiveStorageReader::BlockResult ArchiveStorageReader::DecompressBlock(CachedBlock* entry)
{
    const UInt32 index = entry->blockIndex;
    const ArchiveStorageBlock& block = m_BlockInfo.blocks[index];
    const UInt32 compression = block.flags & kBlockCompressionMask;
    if (BlockIsStored(index))
    {
        if (entry->outputOwned && !ArchiveEnsureBuffer(entry->output, entry->outputCapacity,
                                                       block.uncompressedSize, GetMemoryLabel()))
            return BlockResult::DecodeFailed;
        UInt64 read = 0;
        const BlockResult result =
            ReadRaw(m_CompressedOffsets[index], block.uncompressedSize, entry->output, &read);
        entry->windowSize = UInt32(read);
        if (result != BlockResult::Ok)
            return result;
        return read < block.uncompressedSize ? BlockResult::ShortData : BlockResult::Ok;
    }
    // Both sizes come from the file: a block beyond what one call may decode is corrupt, and the
    // compressed bytes must exist in the file before an input buffer is sized for them.
    if (block.uncompressedSize > kMaxArchiveBlockSize || block.compressedSize > kMaxArchiveBlockSize)
        return BlockResult::DecodeFailed;
    if ((compression == kBlockCompressionLz4 || compression == kBlockCompressionLz4HC) &&
        UInt64(block.uncompressedSize) > UInt64(block.compressedSize) * 256 + 64)
        return BlockResult::DecodeFailed; // more than LZ4 can expand to
    {
        MutexLockGuard guard(m_FileLock);
        const UInt64 fileSize = m_Accessor.Size();
        const UInt64 end = m_DataStart + m_CompressedOffsets[index] + block.compressedSize;
        if (end > fileSize)
            return BlockResult::ShortData; // truncated, not corrupt
    }
    IDecompressor* decompressor = GetDecompressor(compression);
    if (decompressor == nullptr)
        return BlockResult::DecodeFailed;
    if (entry->outputOwned &&
        !ArchiveEnsureBuffer(entry->output, entry->outputCapacity, block.uncompressedSize, GetMemoryLabel()))
        return BlockResult::DecodeFailed;
    if (!ArchiveEnsureBuffer(entry->input, entry->inputCapacity, block.compressedSize, entry->inputLabel))
        return BlockResult::DecodeFailed;
    UInt64 read = 0;
    const BlockResult readResult =
        ReadRaw(m_CompressedOffsets[index], block.compressedSize, entry->input, &read);
    if (readResult != BlockResult::Ok)
        return readResult;
    if (read < block.compressedSize)
        return BlockResult::ShortData;
    size_t srcSize = block.compressedSize;
    size_t dstSize = block.uncompressedSize;
    m_DecompressionCount.fetch_add(1);
    if (!decompressor->Decompress(entry->input, &srcSize, entry->output, &dstSize) ||
        dstSize != block.uncompressedSize)
        return BlockResult::DecodeFailed;
    entry->windowStart = 0;
    entry->windowSize = block.uncompressedSize;
    return BlockResult::Ok;
}

ArchiveStorageReader::BlockResult ArchiveStorageReader::DecompressStreamedWindow(CachedBlock* entry,
                                                                                 UInt32 limit)
{
    const UInt32 index = entry->blockIndex;
    const ArchiveStorageBlock& block = m_BlockInfo.blocks[index];
    const UInt32 compression = block.flags & kBlockCompressionMask;
    IDecompressor* decompressor = GetDecompressor(compression);
    if (decompressor == nullptr || entry->streamState == nullptr)
        return BlockResult::DecodeFailed;
    const UInt64 start = UInt64(entry->windowStart) + entry->windowSize;
    const UInt64 left = block.uncompressedSize > start ? block.uncompressedSize - start : 0;
    const UInt64 size = left < limit ? left : limit;
    if (entry->outputOwned &&
        !ArchiveEnsureBuffer(entry->output, entry->outputCapacity, limit, GetMemoryLabel()))
        return BlockResult::DecodeFailed;
    const bool windowEndsBlock = start + size == block.uncompressedSize;
    if (start == 0 && entry->compressedRead == 0)
        m_DecompressionCount.fetch_add(1);
    UInt64 produced = 0;
    BlockResult result = BlockResult::Ok;
    while (produced < size)
    {
        if (entry->inputConsumed == entry->inputSize)
        {
            // Input is refilled in window-sized pieces whatever the output window: a streamed
            // block's sizes come from the file and must not size a buffer.
            const UInt64 compressedLeft = block.compressedSize - entry->compressedRead;
            const UInt64 want =
                compressedLeft < kArchiveStreamWindowSize ? compressedLeft : kArchiveStreamWindowSize;
            if (want == 0)
            {
                result = BlockResult::ShortData;
                break;
            }
            if (!ArchiveEnsureBuffer(entry->input, entry->inputCapacity, want, entry->inputLabel))
                return BlockResult::DecodeFailed;
            UInt64 read = 0;
            const BlockResult readResult =
                ReadRaw(m_CompressedOffsets[index] + entry->compressedRead, want, entry->input, &read);
            if (readResult != BlockResult::Ok)
            {
                result = readResult;
                break;
            }
            if (read == 0)
            {
                result = BlockResult::ShortData;
                break;
            }
            entry->compressedRead += read;
            entry->inputSize = read;
            entry->inputConsumed = 0;
        }
        const bool finish = windowEndsBlock && entry->compressedRead == block.compressedSize;
        size_t inLen = size_t(entry->inputSize - entry->inputConsumed);
        size_t outLen = size_t(size - produced);
        if (!decompressor->DecompressStream(entry->streamState, entry->input + entry->inputConsumed, &inLen,
                                            entry->output + produced, &outLen, finish))
        {
            result = BlockResult::DecodeFailed;
            break;
        }
        entry->inputConsumed += inLen;
        produced += outLen;
        if (inLen == 0 && outLen == 0)
        {
            result = BlockResult::ShortData;
            break;
        }
    }
    entry->windowStart = UInt32(start);
    entry->windowSize = UInt32(produced);
    return result;
}
