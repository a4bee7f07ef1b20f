// ArchiveStorageConverter: turns an archive that arrives as a byte stream (a download, a script
// feeding bytes) into a local "KovraFS" archive file. Received bytes go into a ring buffer; once
// the header and block information are there, the listener opens the output (BeginOutput), and the
// source is either copied byte for byte (its blocks already have the wanted compression) or read
// through a storage reader and written anew. Threaded, a worker thread does the work and meets the
// feeding thread only through the ring buffer; bytes are released as soon as they are converted.
#pragma once
#include <atomic>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/ArchiveTypes.h"

class ArchiveStorageConverter;
class ArchiveStorageReader;
class ArchiveStorageWriter;
class RingBufferMemoryFileData;
class ScopedMemoryFileEntry;

// What became of the bytes handed to FeedData.
enum class ArchiveFeedResult : SInt8
{
    Accepted = 0,
    NeedsMoreData = 1, // accepted, and the pass stopped for bytes still to come (unthreaded only)
    Failed = -1,       // the stream is refused or the conversion failed: feed nothing more
};

class IArchiveStorageConverterListener
{
public:
    virtual ~IArchiveStorageConverterListener() = default;
    // False stops the conversion.
    virtual bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
    virtual bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
};

class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded);
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    ArchiveFeedResult FeedData(const void* bytes, UInt64 length);
    // Once, after the header was read (normally from OnHeaderRead).
    bool BeginOutput(const char* path, int compression, UInt32 chunkSize, int level, bool computeCrc);
    // The stream is complete: finish the output. False when data is missing or anything failed.
    bool End(UInt32* outCrc);

    float GetProgress() const;
    const dynamic_array<ArchiveNode>* GetDirectory() const;
    UInt64 GetArchiveSize() const;
    UInt64 GetConvertedSizeEstimate() const;
    void SetThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }
    bool IsRecompressing() const { return m_Writer != nullptr; }
    // Once the header was read: true when writing with the given block compression needs the
    // source decompressed and written anew (some block is stream-compressed or compressed
    // otherwise; LZ4 and LZ4 high compression count as the same).
    bool NeedsRecompression(int compression) const;

private:
    // One pass over what has arrived: parse the header, then copy or convert what can be.
    ArchiveFeedResult Process();
    ArchiveReadResult ParseHeader();
    // Tells the listener once the source's directory is loaded; false when it refuses.
    bool ReportDirectory();
    void StopWorker();
    static void* ThreadMain(void* self);

    IArchiveStorageConverterListener* m_Listener;
    bool m_Threaded;
    RingBufferMemoryFileData* m_Received;
    ScopedMemoryFileEntry* m_ReceivedEntry;
    FileAccessor m_ReadView;
    UInt64 m_ReceivedCount;
    ArchiveStorageReader* m_Reader;
    ArchiveStorageHeader m_SourceHeader;
    UInt64 m_NeededSize;
    bool m_NeededKnown;
    std::atomic<bool> m_HeaderRead;
    bool m_DirectoryReported;
    std::atomic<UInt64> m_Processed;
    std::atomic<UInt64> m_End;
    FileAccessor* m_PlainOutput;
    ArchiveStorageWriter* m_Writer;
    dynamic_array<UInt8> m_Buffer;
    UInt32 m_ChunkSize;
    Thread m_Thread;
    bool m_ThreadStarted;
    std::atomic<bool> m_Failed;
    CappedSemaphore m_DataArrived;
};
