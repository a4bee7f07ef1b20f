// Memory file data kinds, the memory IFile over them and the adapters that bind entries to memory.
// Sizes come from callers that may pass positions read from files, so every position + size is
// checked for overflow before it sizes an allocation.
#include "Runtime/VirtualFileSystem/MemoryFile.h"

#include <atomic>
#include <deque>
#include <string.h>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/VirtualFileSystem/Internal/SeekTarget.h"

namespace
{
// Largest size a memory file may grow to; far beyond any use, it only keeps sums from wrapping.
constexpr UInt64 kMaxMemoryFileSize = UInt64(1) << 48;

bool MemoryFileRangeIsSane(UInt64 position, UInt64 size)
{
    return position <= kMaxMemoryFileSize && size <= kMaxMemoryFileSize - position;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// SingleBlockMemoryFileData

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* buffer, UInt64 size,
                                                     bool takeOwnership)
    : MemoryFileData(label, label), m_Bytes(nullptr), m_Size(0), m_Capacity(0), m_Borrowed(false)
{
    if (buffer != nullptr && size != 0)
    {
        m_Bytes = static_cast<UInt8*>(buffer);
        m_Size = size;
        m_Capacity = size;
        m_Borrowed = !takeOwnership;
    }
    else if (size != 0)
    {
        Grow(size);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (!m_Borrowed && m_Bytes != nullptr)
        FreeMemory(m_Bytes, m_DataLabel);
}

bool SingleBlockMemoryFileData::Grow(UInt64 capacity)
{
    if (capacity <= m_Capacity)
        return true;
    if (m_Borrowed || capacity > kMaxMemoryFileSize)
        return false;
    void* bytes =
        ReallocateMemory(m_Bytes, size_t(capacity), 16, m_DataLabel, kAllocateOptionReturnNullIfOutOfMemory);
    if (bytes == nullptr)
        return false;
    m_Bytes = static_cast<UInt8*>(bytes);
    m_Capacity = capacity;
    return true;
}

void* SingleBlockMemoryFileData::Lock()
{
    m_Mutex.Lock();
    return m_Size == 0 ? nullptr : m_Bytes;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

UInt64 SingleBlockMemoryFileData::Read(UInt64 position, UInt64 size, void* destination)
{
    MutexLockGuard guard(m_Mutex);
    if (position >= m_Size)
        return 0;
    const UInt64 count = size < m_Size - position ? size : m_Size - position;
    memcpy(destination, m_Bytes + position, size_t(count));
    return count;
}

UInt64 SingleBlockMemoryFileData::Write(UInt64 position, UInt64 size, const void* source)
{
    MutexLockGuard guard(m_Mutex);
    if (size == 0 || !MemoryFileRangeIsSane(position, size))
        return 0;
    UInt64 count = size;
    if (m_Borrowed)
    {
        // A caller's buffer cannot grow: the write is cut at its end.
        if (position >= m_Capacity)
            return 0;
        if (count > m_Capacity - position)
            count = m_Capacity - position;
    }
    else if (position + count > m_Capacity)
    {
        UInt64 capacity = m_Capacity * 2;
        if (capacity < position + count)
            capacity = position + count;
        if (!Grow(capacity) && !Grow(position + count))
            return 0;
    }
    if (position > m_Size)
        memset(m_Bytes + m_Size, 0, size_t(position - m_Size)); // a gap reads as zeros
    memcpy(m_Bytes + position, source, size_t(count));
    if (position + count > m_Size)
        m_Size = position + count;
    return count;
}

void SingleBlockMemoryFileData::SetSize(UInt64 size)
{
    MutexLockGuard guard(m_Mutex);
    if (size > m_Capacity && !Grow(size))
        return;
    if (size > m_Size)
        memset(m_Bytes + m_Size, 0, size_t(size - m_Size));
    m_Size = size;
}

UInt64 SingleBlockMemoryFileData::GetSize()
{
    MutexLockGuard guard(m_Mutex);
    return m_Size;
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    MutexLockGuard guard(m_Mutex);
    SingleBlockMemoryFileData* copy =
        KOVRA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, m_Size, false);
    if (m_Size != 0)
        copy->Write(0, m_Size, m_Bytes);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// MultiBlocksMemoryFileData

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, UInt64 blockSize)
    : MemoryFileData(label, label), m_BlockSize(blockSize == 0 ? kDefaultBlockSize : blockSize),
      m_Blocks(nullptr), m_BlockCount(0), m_BlockCapacity(0), m_Size(0)
{
    m_Blocks = static_cast<UInt8**>(KOVRA_MALLOC(m_DataLabel, 64 * sizeof(UInt8*)));
    m_BlockCapacity = 64;
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (UInt64 i = 0; i < m_BlockCount; ++i)
        if (m_Blocks[i] != nullptr)
            FreeMemory(m_Blocks[i], m_DataLabel);
    FreeMemory(m_Blocks, m_DataLabel);
}

bool MultiBlocksMemoryFileData::ResizeBlockTable(UInt64 count)
{
    for (UInt64 i = count; i < m_BlockCount; ++i)
    {
        if (m_Blocks[i] != nullptr)
            FreeMemory(m_Blocks[i], m_DataLabel);
        m_Blocks[i] = nullptr;
    }
    if (count > m_BlockCapacity)
    {
        UInt64 capacity = m_BlockCapacity * 2 > count ? m_BlockCapacity * 2 : count;
        void* table = ReallocateMemory(m_Blocks, size_t(capacity * sizeof(UInt8*)), 16, m_DataLabel,
                                       kAllocateOptionReturnNullIfOutOfMemory);
        if (table == nullptr)
            return false;
        m_Blocks = static_cast<UInt8**>(table);
        m_BlockCapacity = capacity;
    }
    for (UInt64 i = m_BlockCount; i < count; ++i)
        m_Blocks[i] = nullptr;
    m_BlockCount = count;
    return true;
}

void* MultiBlocksMemoryFileData::Lock()
{
    m_Mutex.Lock();
    if (m_Size == 0)
        return nullptr;
    if (m_Size <= m_BlockSize && m_Blocks[0] != nullptr)
        return m_Blocks[0];
    void* copy = AllocateMemory(size_t(m_Size), 16, m_DataLabel);
    Read(0, m_Size, copy);
    return copy;
}

void MultiBlocksMemoryFileData::Unlock(void* pointer)
{
    if (pointer != nullptr && (m_BlockCount == 0 || pointer != m_Blocks[0]))
        FreeMemory(pointer, m_DataLabel);
    m_Mutex.Unlock();
}

UInt64 MultiBlocksMemoryFileData::Read(UInt64 position, UInt64 size, void* destination)
{
    MutexLockGuard guard(m_Mutex);
    if (position >= m_Size)
        return 0;
    const UInt64 count = size < m_Size - position ? size : m_Size - position;
    UInt8* out = static_cast<UInt8*>(destination);
    UInt64 done = 0;
    while (done < count)
    {
        const UInt64 at = position + done;
        const UInt64 block = at / m_BlockSize;
        const UInt64 inBlock = at % m_BlockSize;
        UInt64 n = m_BlockSize - inBlock;
        if (n > count - done)
            n = count - done;
        if (block < m_BlockCount && m_Blocks[block] != nullptr)
            memcpy(out + done, m_Blocks[block] + inBlock, size_t(n));
        else
            memset(out + done, 0, size_t(n)); // never written
        done += n;
    }
    return count;
}

UInt64 MultiBlocksMemoryFileData::Write(UInt64 position, UInt64 size, const void* source)
{
    MutexLockGuard guard(m_Mutex);
    if (size == 0 || !MemoryFileRangeIsSane(position, size))
        return 0;
    const UInt64 needed = (position + size) / m_BlockSize + 1;
    if (needed > m_BlockCount && !ResizeBlockTable(needed))
        return 0;
    const UInt8* in = static_cast<const UInt8*>(source);
    UInt64 done = 0;
    while (done < size)
    {
        const UInt64 at = position + done;
        const UInt64 block = at / m_BlockSize;
        const UInt64 inBlock = at % m_BlockSize;
        UInt64 n = m_BlockSize - inBlock;
        if (n > size - done)
            n = size - done;
        if (m_Blocks[block] == nullptr)
        {
            m_Blocks[block] = static_cast<UInt8*>(
                AllocateMemory(size_t(m_BlockSize), 16, m_DataLabel, kAllocateOptionReturnNullIfOutOfMemory));
            if (m_Blocks[block] == nullptr)
                break;
            memset(m_Blocks[block], 0, size_t(m_BlockSize));
        }
        memcpy(m_Blocks[block] + inBlock, in + done, size_t(n));
        done += n;
    }
    if (position + done > m_Size)
        m_Size = position + done;
    return done;
}

void MultiBlocksMemoryFileData::SetSize(UInt64 size)
{
    MutexLockGuard guard(m_Mutex);
    if (size > kMaxMemoryFileSize || !ResizeBlockTable(size / m_BlockSize + 1))
        return;
    // Bytes cut off and later re-exposed by growing must read as zeros again.
    if (size < m_Size && m_Blocks[size / m_BlockSize] != nullptr)
    {
        const UInt64 inBlock = size % m_BlockSize;
        memset(m_Blocks[size / m_BlockSize] + inBlock, 0, size_t(m_BlockSize - inBlock));
    }
    m_Size = size;
}

UInt64 MultiBlocksMemoryFileData::GetSize()
{
    MutexLockGuard guard(m_Mutex);
    return m_Size;
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    MutexLockGuard guard(m_Mutex);
    MultiBlocksMemoryFileData* copy = KOVRA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, m_BlockSize);
    copy->ResizeBlockTable(m_BlockCount);
    for (UInt64 i = 0; i < m_BlockCount; ++i)
    {
        if (m_Blocks[i] == nullptr)
            continue;
        copy->m_Blocks[i] = static_cast<UInt8*>(AllocateMemory(size_t(m_BlockSize), 16, kMemFile));
        memcpy(copy->m_Blocks[i], m_Blocks[i], size_t(m_BlockSize));
    }
    copy->m_Size = m_Size;
    return copy;
}

// ---------------------------------------------------------------------------------------------
// RingBufferMemoryFileData

struct RingBufferMemoryFileData::State
{
    Mutex listMutex; // full blocks, released, available
    std::deque<UInt8*> fullBlocks;
    UInt64 released = 0;  // stream position of the first full block's first byte
    UInt64 available = 0; // bytes held by the full blocks
    Mutex freeMutex;      // free blocks and the allocation count
    std::deque<UInt8*> freeBlocks;
    UInt32 allocatedBlocks = 0;
    UInt32 blockLimit = 4;
    UInt8* fillBlock = nullptr; // producer only
    UInt64 fillPosition = 0;
    std::atomic<bool> unbounded{true};
    std::atomic<bool> ended{false};
    std::atomic<bool> blocking{false};
    CappedSemaphore blockFree{1};
    CappedSemaphore dataReadable{1};
};

RingBufferMemoryFileData::RingBufferMemoryFileData(MemLabelId label)
    : MemoryFileData(label, label), m_State(KOVRA_NEW(State, label)())
{
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    m_State->blockFree.Signal();
    m_State->dataReadable.Signal();
    if (m_State->fillBlock != nullptr)
        FreeMemory(m_State->fillBlock, m_DataLabel);
    for (UInt8* block : m_State->fullBlocks)
        FreeMemory(block, m_DataLabel);
    for (UInt8* block : m_State->freeBlocks)
        FreeMemory(block, m_DataLabel);
    KOVRA_DELETE(m_State, GetMemoryLabel());
}

UInt8* RingBufferMemoryFileData::AllocateBlock()
{
    for (;;)
    {
        m_State->freeMutex.Lock();
        if (!m_State->freeBlocks.empty())
        {
            UInt8* block = m_State->freeBlocks.back();
            m_State->freeBlocks.pop_back();
            m_State->freeMutex.Unlock();
            return block;
        }
        if (m_State->unbounded.load() || m_State->allocatedBlocks < m_State->blockLimit)
        {
            ++m_State->allocatedBlocks;
            m_State->freeMutex.Unlock();
            return static_cast<UInt8*>(AllocateMemory(size_t(kBlockSize), 16, m_DataLabel));
        }
        m_State->freeMutex.Unlock();
        if (!m_State->blocking.load())
            return nullptr;
        m_State->blockFree.Wait();
        if (!m_State->blocking.load())
        {
            MutexLockGuard guard(m_State->freeMutex);
            if (m_State->freeBlocks.empty())
                return nullptr;
        }
    }
}

UInt64 RingBufferMemoryFileData::Write(UInt64, UInt64 size, const void* source)
{
    if (m_State->ended.load() || size == 0)
        return 0;
    const UInt8* in = static_cast<const UInt8*>(source);
    UInt64 taken = 0;
    while (taken < size)
    {
        if (m_State->fillBlock == nullptr)
        {
            m_State->fillBlock = AllocateBlock();
            m_State->fillPosition = 0;
            if (m_State->fillBlock == nullptr)
                break;
        }
        UInt64 n = kBlockSize - m_State->fillPosition;
        if (n > size - taken)
            n = size - taken;
        memcpy(m_State->fillBlock + m_State->fillPosition, in + taken, size_t(n));
        m_State->fillPosition += n;
        taken += n;
        if (m_State->fillPosition == kBlockSize)
        {
            {
                MutexLockGuard guard(m_State->listMutex);
                m_State->fullBlocks.push_back(m_State->fillBlock);
                m_State->available += kBlockSize;
            }
            m_State->fillBlock = nullptr;
            m_State->fillPosition = 0;
            m_State->dataReadable.Signal();
        }
    }
    return taken;
}

UInt64 RingBufferMemoryFileData::Read(UInt64 position, UInt64 size, void* destination)
{
    UInt8* out = static_cast<UInt8*>(destination);
    UInt64 copied = 0;
    while (copied < size)
    {
        UInt64 n = 0;
        {
            MutexLockGuard guard(m_State->listMutex);
            if (position + copied < m_State->released)
                return copied;
            const UInt64 offset = position + copied - m_State->released;
            if (offset < m_State->available)
            {
                const UInt64 inBlock = offset % kBlockSize;
                n = kBlockSize - inBlock;
                if (n > size - copied)
                    n = size - copied;
                if (n > m_State->available - offset)
                    n = m_State->available - offset;
                memcpy(out + copied, m_State->fullBlocks[size_t(offset / kBlockSize)] + inBlock, size_t(n));
            }
        }
        if (n != 0)
        {
            copied += n;
            continue;
        }
        // Nothing more is readable: after the end, or without blocking, the caller gets what there is.
        if (m_State->ended.load() || !m_State->blocking.load())
            return copied;
        m_State->dataReadable.Wait();
    }
    return copied;
}

UInt64 RingBufferMemoryFileData::GetSize()
{
    MutexLockGuard guard(m_State->listMutex);
    return m_State->released + m_State->available;
}

UInt64 RingBufferMemoryFileData::GetReleasedPosition()
{
    MutexLockGuard guard(m_State->listMutex);
    return m_State->released;
}

void RingBufferMemoryFileData::SetBlocking(bool blocking)
{
    m_State->blocking.store(blocking);
    if (!blocking)
    {
        m_State->blockFree.Signal();
        m_State->dataReadable.Signal();
    }
}

void RingBufferMemoryFileData::SetUnbounded(bool unbounded)
{
    m_State->unbounded.store(unbounded);
}

void RingBufferMemoryFileData::RaiseBlockLimit(UInt32 count)
{
    MutexLockGuard guard(m_State->freeMutex);
    if (count > m_State->blockLimit)
        m_State->blockLimit = count;
}

void RingBufferMemoryFileData::ReleaseUpTo(UInt64 position)
{
    UInt8* freed[64];
    size_t freedCount = 0;
    bool more = true;
    while (more)
    {
        more = false;
        freedCount = 0;
        {
            MutexLockGuard guard(m_State->listMutex);
            // Only whole full blocks that lie below the position go back; the last one of an ended
            // stream may be partial and stays readable until its end is passed.
            while (!m_State->fullBlocks.empty() && m_State->released + kBlockSize <= position &&
                   m_State->available >= kBlockSize)
            {
                if (freedCount == 64)
                {
                    more = true;
                    break;
                }
                freed[freedCount++] = m_State->fullBlocks.front();
                m_State->fullBlocks.pop_front();
                m_State->released += kBlockSize;
                m_State->available -= kBlockSize;
            }
        }
        if (freedCount == 0)
            return;
        {
            MutexLockGuard guard(m_State->freeMutex);
            for (size_t i = 0; i < freedCount; ++i)
                m_State->freeBlocks.push_back(freed[i]);
        }
        m_State->blockFree.Signal();
    }
}

void RingBufferMemoryFileData::Finish()
{
    {
        MutexLockGuard guard(m_State->listMutex);
        if (m_State->fillBlock != nullptr && m_State->fillPosition != 0)
        {
            m_State->fullBlocks.push_back(m_State->fillBlock);
            m_State->available += m_State->fillPosition;
            m_State->fillBlock = nullptr;
            m_State->fillPosition = 0;
        }
        m_State->ended.store(true);
    }
    m_State->dataReadable.Signal();
}

// ---------------------------------------------------------------------------------------------
// MemoryFile

MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* data, FileOpenMode mode)
    : m_Data(data), m_Mode(mode), m_Label(label), m_Position(0)
{
    if (m_Data != nullptr)
        m_Data->Retain();
    else
        m_Data = KOVRA_NEW(MultiBlocksMemoryFileData, label)(label);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

bool MemoryFile::ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* outCount)
{
    *outCount = 0;
    if (m_Data == nullptr || m_Mode == kFileOpenWrite || m_Mode == kFileOpenAppend)
        return false;
    const UInt64 count = m_Data->Read(position, size, buffer);
    *outCount = count;
    if (count > 0)
    {
        m_Position = position + count;
        return true;
    }
    return position <= m_Data->GetSize();
}

bool MemoryFile::Read(UInt64 size, void* buffer, UInt64* outCount)
{
    return ReadAt(m_Position, size, buffer, outCount);
}

bool MemoryFile::WriteAt(UInt64 position, UInt64 size, const void* buffer, UInt64* outCount)
{
    *outCount = 0;
    if (m_Data == nullptr || m_Mode == kFileOpenRead)
        return false;
    const UInt64 written = m_Data->Write(position, size, buffer);
    *outCount = written;
    m_Position = position + written;
    return true;
}

bool MemoryFile::Write(UInt64 size, const void* buffer, UInt64* outCount)
{
    return WriteAt(m_Position, size, buffer, outCount);
}

bool MemoryFile::Seek(SInt64 offset, FileOrigin origin)
{
    if (m_Data == nullptr)
        return false;
    const UInt64 size = m_Data->GetSize();
    SInt64 target = 0;
    if (!ResolveVirtualSeekTarget(m_Position, size, offset, origin, &target))
        return false;
    if (target < 0 || UInt64(target) > size)
        return false;
    m_Position = UInt64(target);
    return true;
}

bool MemoryFile::SetLength(UInt64 length)
{
    if (m_Data == nullptr || m_Mode == kFileOpenRead)
        return false;
    m_Data->SetSize(length);
    return true;
}

UInt64 MemoryFile::GetSize() const
{
    return m_Data != nullptr ? m_Data->GetSize() : 0;
}

// ---------------------------------------------------------------------------------------------
// Adapters

MemoryFileDataAdapter::MemoryFileDataAdapter(MemoryFileData* data, FileOpenMode mode)
    : m_Data(data), m_Mode(mode)
{
    m_Data->Retain();
}

MemoryFileDataAdapter::~MemoryFileDataAdapter()
{
    m_Data->Release();
}

bool MemoryFileDataAdapter::Open(FileEntry& entry, FileOpenMode mode, UInt32)
{
    // An entry over read-only memory may not be opened for writing.
    if (m_Mode == kFileOpenRead && mode != kFileOpenRead)
    {
        entry.SetError(kFileErrorOpenFailed);
        return false;
    }
    MemoryFile* file = KOVRA_NEW(MemoryFile, kMemFile)(kMemFile, m_Data, mode);
    if (mode == kFileOpenWrite)
        file->SetLength(0);
    else if (mode == kFileOpenAppend)
        file->Seek(0, kFileOriginEnd);
    entry.SetFile(file);
    entry.SetError(kFileErrorNone);
    return true;
}

bool MemoryFileDataAdapter::CreateDirectory(FileEntry& entry)
{
    return AnswerNotSupported(entry);
}

bool MemoryFileDataAdapter::Delete(FileEntry& entry, bool)
{
    return AnswerNotSupported(entry);
}

UInt64 MemoryFileDataAdapter::GetFileSize(FileEntry&)
{
    return m_Data->GetSize();
}

namespace
{
MemoryFileData* NewSingleBlockForEntry(MemLabelId label, void* buffer, UInt64 size, bool takeOwnership)
{
    return KOVRA_NEW(SingleBlockMemoryFileData, label)(label, buffer, size, takeOwnership);
}
} // namespace

ScopedMemoryFileEntry::ScopedMemoryFileEntry(MemLabelId label, FileOpenMode mode, void* buffer, UInt64 size,
                                             bool takeOwnership)
    : m_Adapter(NewSingleBlockForEntry(label, buffer, size, takeOwnership), mode),
      m_Entry("memory", m_Adapter)
{
    m_Adapter.GetData()->Release(); // the adapter holds the only reference now
}

ScopedMemoryFileEntry::ScopedMemoryFileEntry(MemoryFileData* data, FileOpenMode mode, const char* path)
    : m_Adapter(data, mode), m_Entry(path, m_Adapter)
{
}
