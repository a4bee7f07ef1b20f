// FileCacherRead. The block records are only touched by the owning thread; the read service's
// thread runs OnBlockReadDone, which sets nothing but the command status and the record's
// semaphore.
#include "Runtime/serialization/Internal/FileCacherRead.h"

#include <cstring>

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/serialization/FileCacherRead.h"

FileCacherRead::FileCacherRead(MemLabelId label, const core::string& path, size_t blockSize, bool readAhead)
    : m_Label(label), m_BlockSize(blockSize), m_FileLength(0),
      m_Path(PathToAbsolutePath(path.c_str()), label), m_ReadAhead(readAhead)
{
    m_FileLength = GetFileLengthOfPath(m_Path.c_str());
    for (BlockRecord& record : m_Records)
        record.buffer = static_cast<UInt8*>(AllocateMemory(blockSize, 16, label, 0, __FILE__, __LINE__));
    for (AsyncReadCommand& command : m_Commands)
    {
        command.status = AsyncReadCommand::kStatusNotIssued;
        command.path = core::string(m_Path.c_str(), label);
    }
}

FileCacherRead::~FileCacherRead()
{
    for (int i = 0; i < 2; ++i)
        WaitForPending(i);
    for (BlockRecord& record : m_Records)
        FreeMemory(record.buffer, m_Label);
    GetAsyncReadManager().CloseCachedFile(m_Path.c_str());
}

void FileCacherRead::WaitForPending(int record)
{
    if (m_Pending[record])
    {
        m_Semaphores[record].Wait();
        m_Pending[record] = false;
    }
}

void FileCacherRead::OnBlockReadDone(AsyncReadCommand& command, SInt32 status)
{
    command.status = status;
    static_cast<PlatformSemaphore*>(command.userData)->Signal();
}

void FileCacherRead::ReadDirect(void* dst, size_t position, size_t size)
{
    if (position > m_FileLength || m_FileLength - position < size)
    {
        LOG_ERROR("m_FileSize - position < size");
        // Only the bytes the file has are requested; the rest reads as zeros.
        const size_t available = position < m_FileLength ? static_cast<size_t>(m_FileLength - position) : 0;
        std::memset(static_cast<UInt8*>(dst) + available, 0, size - available);
        size = available;
        if (size == 0)
            return;
    }
    AsyncReadCommand& command = m_Commands[2];
    command.buffer = dst;
    command.size = size;
    command.offset = position;
    command.callback = nullptr;
    command.userData = nullptr;
    GetAsyncReadManager().ReadSync(command);
    if (command.status != AsyncReadCommand::kStatusDone)
    {
        std::memset(dst, 0, size);
        if (!m_ReportedFailure)
            LOG_ERROR("Could not read %zu bytes at offset %zu of '%s'; the data reads as zeros", size,
                      position, m_Path.c_str());
        m_ReportedFailure = true;
    }
}

bool FileCacherRead::IssueBlockRead(int blockIndex, int record, bool synchronous)
{
    const UInt64 offset = UInt64(m_BlockSize) * UInt64(blockIndex);
    if (blockIndex < 0 || offset >= m_FileLength)
        return false;
    WaitForPending(record);
    AsyncReadCommand& command = m_Commands[record];
    const UInt64 size = m_FileLength - offset < m_BlockSize ? m_FileLength - offset : m_BlockSize;
    command.buffer = m_Records[record].buffer;
    command.size = size;
    command.offset = offset;
    command.priority = 1;
    command.userData = &m_Semaphores[record];
    command.callback = synchronous ? nullptr : &FileCacherRead::OnBlockReadDone;
    m_Pending[record] = !synchronous;
    m_Records[record].blockIndex = blockIndex;
    m_Records[record].validBytes = static_cast<size_t>(size);
    if (synchronous)
    {
        GetAsyncReadManager().ReadSync(command);
        return command.status == AsyncReadCommand::kStatusDone;
    }
    GetAsyncReadManager().QueueRead(command);
    return true;
}

int FileCacherRead::FindOrChooseBlock(int blockIndex)
{
    for (int i = 0; i < 2; ++i)
        if (m_Records[i].blockIndex == blockIndex)
            return i;
    int chosen = 0;
    for (int i = 0; i < 2; ++i)
        if (m_Commands[i].status != AsyncReadCommand::kStatusInProgress)
            chosen = i;
    WaitForPending(chosen);
    if (!IssueBlockRead(blockIndex, chosen, true))
    {
        // Past the end: the record holds nothing. A failed read of an existing block: its bytes
        // are zeros rather than whatever an earlier block left in the buffer.
        const UInt64 offset = UInt64(m_BlockSize) * UInt64(blockIndex);
        if (blockIndex < 0 || offset >= m_FileLength)
        {
            m_Records[chosen].blockIndex = -1;
            m_Records[chosen].validBytes = 0;
        }
        else
        {
            std::memset(m_Records[chosen].buffer, 0, m_Records[chosen].validBytes);
            if (!m_ReportedFailure)
                LOG_ERROR("Could not read block %d of '%s'; the data reads as zeros", blockIndex,
                          m_Path.c_str());
            m_ReportedFailure = true;
        }
    }
    return chosen;
}

void FileCacherRead::LockBlock(int blockIndex, UInt8** begin, UInt8** end)
{
    const int record = FindOrChooseBlock(blockIndex);
    BlockRecord& block = m_Records[record];
    WaitForPending(record);
    if (block.blockIndex == blockIndex && m_Commands[record].status == AsyncReadCommand::kStatusFailed)
    {
        // A read-ahead that failed: same rule as a failed synchronous read.
        std::memset(block.buffer, 0, block.validBytes);
        if (!m_ReportedFailure)
            LOG_ERROR("Could not read block %d of '%s'; the data reads as zeros", blockIndex, m_Path.c_str());
        m_ReportedFailure = true;
        m_Commands[record].status = AsyncReadCommand::kStatusNotIssued;
    }
    block.locked = 1;
    *begin = block.buffer;
    *end = block.buffer + (block.blockIndex == blockIndex ? block.validBytes : 0);
    if (m_ReadAhead)
    {
        const int other = 1 - record;
        if (m_Commands[other].status != AsyncReadCommand::kStatusInProgress &&
            m_Records[other].blockIndex != blockIndex + 1 && !m_Records[other].locked)
            IssueBlockRead(blockIndex + 1, other, false);
    }
}

void FileCacherRead::UnlockBlock(int blockIndex)
{
    for (BlockRecord& record : m_Records)
        if (record.blockIndex == blockIndex && record.locked)
        {
            record.locked = 0;
            return;
        }
}

CacheReaderBase* CreateFileCacherRead(MemLabelId label, const core::string& path, size_t blockSize,
                                      bool readAhead)
{
    return KOVRA_NEW(FileCacherRead, label)(label, path, blockSize, readAhead);
}
