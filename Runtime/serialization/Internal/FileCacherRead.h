// FileCacherRead: the block cache through which serialized files on disk are read (callers create
// it with CreateFileCacherRead). Two block records are filled through the asynchronous read
// service; with read-ahead the record not in use fetches the next block while the caller works on
// the current one. A failed or short read never hands stale buffer bytes to the caller: the
// missing part reads as zeros and is reported once.
#pragma once
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/serialization/CacheReader.h"

class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(MemLabelId label, const core::string& path, size_t blockSize, bool readAhead);
    ~FileCacherRead() override;

    void ReadDirect(void* dst, size_t position, size_t size) override;
    void LockBlock(int blockIndex, UInt8** begin, UInt8** end) override;
    void UnlockBlock(int blockIndex) override;
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return m_Path; }
    size_t GetFileLength() const override { return static_cast<size_t>(m_FileLength); }

private:
    struct BlockRecord
    {
        UInt8* buffer = nullptr;
        int blockIndex = -1;
        int locked = 0;
        size_t validBytes = 0;
    };

    int FindOrChooseBlock(int blockIndex);
    bool IssueBlockRead(int blockIndex, int record, bool synchronous);
    void WaitForPending(int record);
    static void OnBlockReadDone(AsyncReadCommand& command, SInt32 status);

    MemLabelId m_Label;
    size_t m_BlockSize;
    UInt64 m_FileLength;
    core::string m_Path;
    bool m_ReadAhead;
    BlockRecord m_Records[2];
    AsyncReadCommand m_Commands[3];
    PlatformSemaphore m_Semaphores[2];
    bool m_Pending[2] = {false, false};
    bool m_ReportedFailure = false;
};
