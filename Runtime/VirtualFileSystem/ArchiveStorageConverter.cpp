// The stream converter. Unthreaded, every FeedData runs one pass and reads never wait. Threaded,
// the worker runs passes; ring-buffer reads wait for data, and between passes the worker waits for
// the feeder's next bytes instead of spinning.
#include "Runtime/VirtualFileSystem/ArchiveStorageConverter.h"

#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"
#include "Runtime/VirtualFileSystem/Compression.h"
#include "Runtime/VirtualFileSystem/Internal/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

namespace
{
constexpr UInt64 kPlainCopyPiece = 0x10000;
}

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener), m_Threaded(threaded), m_Received(nullptr), m_ReceivedEntry(nullptr),
      m_ReadView(kMemFile), m_ReceivedCount(0), m_Reader(nullptr), m_NeededSize(0), m_NeededKnown(false),
      m_HeaderRead(false), m_DirectoryReported(false), m_Processed(0), m_End(0), m_PlainOutput(nullptr),
      m_Writer(nullptr), m_Buffer(kMemDynamicArray), m_ChunkSize(0), m_ThreadStarted(false), m_Failed(false),
      m_DataArrived(1)
{
    m_Received = KOVRA_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile);
    m_Received->SetBlocking(threaded);
    m_ReceivedEntry = KOVRA_NEW(ScopedMemoryFileEntry, kMemFile)(m_Received, kFileOpenRead, "stream");
    m_ReadView.Open(m_ReceivedEntry->GetEntry(), kFileOpenRead);
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    StopWorker();
    if (m_PlainOutput != nullptr)
        KOVRA_DELETE(m_PlainOutput, kMemFile);
    if (m_Writer != nullptr)
        KOVRA_DELETE(m_Writer, kMemFile);
    if (m_Reader != nullptr)
    {
        m_Reader->ReleaseFile();
        m_Reader->Release();
    }
    m_ReadView.Close();
    KOVRA_DELETE(m_ReceivedEntry, kMemFile);
    m_Received->Release();
}

void ArchiveStorageConverter::StopWorker()
{
    if (!m_ThreadStarted)
        return;
    m_Received->SetBlocking(false); // wakes a worker waiting in a read
    m_Thread.RequestQuit();
    m_DataArrived.Signal();
    m_Thread.Join(true);
    m_ThreadStarted = false;
}

ArchiveFeedResult ArchiveStorageConverter::FeedData(const void* bytes, UInt64 length)
{
    if (m_Threaded && m_Failed.load())
        return ArchiveFeedResult::Failed;
    const UInt64 taken = m_Received->Write(0, length, bytes);
    if (taken < length)
        return ArchiveFeedResult::Failed;
    m_ReceivedCount += taken;
    if (!m_Threaded)
        return Process();
    if (m_Failed.load())
        return ArchiveFeedResult::Failed;
    if (!m_ThreadStarted)
    {
        m_Thread.SetName("ArchiveConvert");
        if (!m_Thread.Run(&ArchiveStorageConverter::ThreadMain, this))
            return ArchiveFeedResult::Failed;
        m_ThreadStarted = true;
    }
    m_DataArrived.Signal();
    return ArchiveFeedResult::Accepted;
}

void* ArchiveStorageConverter::ThreadMain(void* self)
{
    ArchiveStorageConverter* converter = static_cast<ArchiveStorageConverter*>(self);
    while (!converter->m_Thread.IsQuitRequested())
    {
        if (converter->Process() == ArchiveFeedResult::Failed)
        {
            converter->m_Failed.store(true);
            // A feeder waiting for a free block must wake up and see the failure.
            converter->m_Received->SetBlocking(false);
            converter->m_Received->ReleaseUpTo(~UInt64(0));
            break;
        }
        converter->m_DataArrived.Wait();
    }
    return nullptr;
}

ArchiveReadResult ArchiveStorageConverter::ParseHeader()
{
    if (!m_NeededKnown)
    {
        if (m_Received->GetSize() <= 12)
            return ArchiveReadResult::ShortData;
        // An entry of its own: the read view keeps the shared entry open.
        FileEntry headerEntry("stream", *m_ReceivedEntry->GetEntry().GetHandler());
        FileAccessor accessor(kMemTempAlloc);
        if (!accessor.Open(headerEntry, kFileOpenRead))
            return ArchiveReadResult::Invalid;
        ArchiveStorageHeader header;
        ArchiveReadResult result = DetectArchiveSignature(accessor, header);
        if (result == ArchiveReadResult::Ok)
        {
            if (header.signature == kArchiveSignatureArchive)
                return ArchiveReadResult::Invalid;
            if (IsWebOrRawSignature(header.signature))
            {
                ArchiveBlockInfo blocks;
                result = ReadLegacyWebHeader(accessor, header, blocks);
            }
            else
            {
                result = ReadArchiveStorageHeader(accessor, header);
            }
        }
        if (result != ArchiveReadResult::Ok)
            return result;
        m_SourceHeader = header;
        m_NeededSize = GetStreamHeaderSize(header);
        m_NeededKnown = true;
    }
    if (m_NeededSize == 0 || m_Received->GetSize() < m_NeededSize)
        return ArchiveReadResult::ShortData;
    ArchiveStorageReader* reader = KOVRA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    const ArchiveReadResult result = reader->Initialize(m_ReceivedEntry->GetEntry(), 0, true, true);
    if (result != ArchiveReadResult::Ok)
    {
        reader->Release();
        return result;
    }
    m_Reader = reader;
    m_SourceHeader = reader->GetHeader();
    m_Processed.store(0);
    m_End.store(reader->GetPayloadSize());
    m_HeaderRead.store(true);
    return ArchiveReadResult::Ok;
}

ArchiveFeedResult ArchiveStorageConverter::Process()
{
    if (!m_HeaderRead.load())
    {
        switch (ParseHeader())
        {
        case ArchiveReadResult::Ok:
            break;
        case ArchiveReadResult::ShortData:
            return ArchiveFeedResult::NeedsMoreData;
        case ArchiveReadResult::Invalid:
            return ArchiveFeedResult::Failed;
        }
        if (!m_Listener->OnHeaderRead(*this, *m_Reader))
            return ArchiveFeedResult::Failed;
    }
    if (!ReportDirectory())
        return ArchiveFeedResult::Failed;
    if (m_PlainOutput != nullptr)
    {
        m_Buffer.resize_uninitialized(size_t(kPlainCopyPiece));
        while (m_Processed.load() < m_End.load())
        {
            const UInt64 at = m_Processed.load();
            const UInt64 want = m_End.load() - at < kPlainCopyPiece ? m_End.load() - at : kPlainCopyPiece;
            UInt64 got = 0;
            m_ReadView.ReadAtPosition(at, want, m_Buffer.data(), &got);
            if (got == 0)
                return ArchiveFeedResult::NeedsMoreData;
            UInt64 written = 0;
            if (!m_PlainOutput->Write(got, m_Buffer.data(), &written) || written != got)
                return ArchiveFeedResult::Failed;
            m_Processed.store(at + got);
            m_Received->ReleaseUpTo(at + got);
        }
        return ReportDirectory() ? ArchiveFeedResult::Accepted : ArchiveFeedResult::Failed;
    }
    if (m_Writer != nullptr)
    {
        while (m_Processed.load() < m_End.load())
        {
            const UInt64 at = m_Processed.load();
            const UInt64 want = m_End.load() - at < m_ChunkSize ? m_End.load() - at : m_ChunkSize;
            m_Buffer.resize_uninitialized(size_t(want));
            UInt64 got = 0;
            if (!m_Reader->Read(at, want, m_Buffer.data(), &got))
                return ArchiveFeedResult::Failed;
            // What did arrive is written at once: a streamed block's decoder has moved past it
            // and could not deliver it again without the bytes already released.
            if (got != 0 && !m_Writer->AddData(m_Buffer.data(), got))
                return ArchiveFeedResult::Failed;
            m_Processed.store(at + got);
            // Bytes before the block that holds the next position are never read again; inside a
            // streamed block the decoder has consumed everything it read.
            UInt32 block = 0;
            if (got != 0 && m_Reader->FindBlock(at + got, &block))
            {
                const bool streamed = (m_Reader->GetBlockInfo().blocks[block].flags & kBlockStreamed) != 0;
                const UInt64 release =
                    streamed ? m_Reader->GetRawReadEnd()
                             : m_Reader->GetDataStart() + m_Reader->GetCompressedOffsets()[block];
                m_Received->ReleaseUpTo(release);
            }
            if (got < want)
                return ArchiveFeedResult::NeedsMoreData; // the rest has not arrived yet
        }
        // An older container's directory may have appeared in this pass's reads.
        return ReportDirectory() ? ArchiveFeedResult::Accepted : ArchiveFeedResult::Failed;
    }
    return ArchiveFeedResult::Failed;
}

bool ArchiveStorageConverter::ReportDirectory()
{
    if (m_DirectoryReported || !m_Reader->IsDirectoryLoaded())
        return true;
    m_DirectoryReported = true;
    return m_Listener->OnDirectoryRead(*this, *m_Reader);
}

bool ArchiveStorageConverter::NeedsRecompression(int compression) const
{
    for (const ArchiveStorageBlock& block : m_Reader->GetBlockInfo().blocks)
    {
        const int blockCompression = int(block.flags & kBlockCompressionMask);
        if (blockCompression != 0 && (block.flags & kBlockStreamed))
            return true;
        const bool same = blockCompression == compression ||
                          (compression == kBlockCompressionLz4 && blockCompression == kBlockCompressionLz4HC);
        if (!same)
            return true;
    }
    return false;
}

bool ArchiveStorageConverter::BeginOutput(const char* path, int compression, UInt32 chunkSize, int level,
                                          bool computeCrc)
{
    if (m_PlainOutput != nullptr || m_Writer != nullptr || !m_HeaderRead.load())
        return false;
    if (NeedsRecompression(compression))
    {
        m_ChunkSize = chunkSize == 0 ? 0x20000 : chunkSize;
        ArchiveStorageWriter* writer = KOVRA_NEW(ArchiveStorageWriter, kMemFile)();
        const bool ok = writer->Open(path, false, computeCrc) &&
                        (compression == kBlockCompressionNone
                             ? writer->BeginBlock(true, 0, level, 0xFFFFFFFF)
                             : writer->BeginBlock(false, compression, level, m_ChunkSize));
        if (!ok)
        {
            KOVRA_DELETE(writer, kMemFile);
            return false;
        }
        if (m_Threaded)
        {
            // From here on the feeder waits when this many blocks are held: enough for the largest
            // compressed chunk the reader may need at once, twice over.
            const UInt64 estimate = UInt64(m_Reader->GetMaxChunkEstimate()) * 3;
            const UInt64 need = estimate > m_ChunkSize ? estimate : m_ChunkSize;
            m_Received->RaiseBlockLimit(UInt32(need * 2 / RingBufferMemoryFileData::kBlockSize + 2));
            m_Received->SetUnbounded(false);
        }
        m_Writer = writer;
        return true;
    }
    FileAccessor* output = KOVRA_NEW(FileAccessor, kMemFile)(kMemFile);
    if (!output->Open(path, kFileOpenWrite))
    {
        LOG_ERROR("Unable to open archive file for writing: '%s'", path);
        KOVRA_DELETE(output, kMemFile);
        return false;
    }
    m_End.store(m_SourceHeader.totalSize);
    m_PlainOutput = output;
    return true;
}

bool ArchiveStorageConverter::End(UInt32* outCrc)
{
    m_Received->Finish();
    m_Received->SetBlocking(false);
    StopWorker();
    if (m_Failed.load() || Process() != ArchiveFeedResult::Accepted)
        return false;
    if (m_PlainOutput != nullptr)
    {
        const bool closed = m_PlainOutput->Close();
        KOVRA_DELETE(m_PlainOutput, kMemFile);
        m_PlainOutput = nullptr;
        if (!closed)
        {
            LOG_ERROR("Failed to close archive file after conversion");
            return false;
        }
        if (outCrc != nullptr)
            *outCrc = 0;
        return true;
    }
    if (m_Writer == nullptr || !m_Reader->IsDirectoryLoaded())
        return false;
    for (const ArchiveNode& node : m_Reader->GetDirectory())
        if (!m_Writer->AddNode(node.path.c_str(), node.flags, node.offset, node.size))
            return false;
    return m_Writer->Finalize(outCrc);
}

float ArchiveStorageConverter::GetProgress() const
{
    const UInt64 end = m_End.load();
    if (!m_HeaderRead.load() || end == 0)
        return 0.0f;
    return float(double(m_Processed.load()) / double(end));
}

const dynamic_array<ArchiveNode>* ArchiveStorageConverter::GetDirectory() const
{
    return m_HeaderRead.load() && m_Reader->IsDirectoryLoaded() ? &m_Reader->GetDirectory() : nullptr;
}

UInt64 ArchiveStorageConverter::GetArchiveSize() const
{
    return m_HeaderRead.load() ? m_SourceHeader.totalSize : 0;
}

UInt64 ArchiveStorageConverter::GetConvertedSizeEstimate() const
{
    if (!m_HeaderRead.load())
        return 0;
    UInt64 size = GetArchiveHeaderSize(m_SourceHeader) + m_End.load() + 24 +
                  kArchiveBlockRecordSize * m_Reader->GetBlockInfo().blocks.size();
    for (const ArchiveNode& node : m_Reader->GetDirectory())
        size += kArchiveNodeRecordMinSize + node.path.size();
    return size;
}
