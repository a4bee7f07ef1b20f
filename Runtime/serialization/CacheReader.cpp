// The cursors over block caches. The reader keeps every position as an offset inside the locked
// block before it forms a pointer, so a hostile position never produces a pointer outside the block.
#include "Runtime/serialization/CacheReader.h"

#include "Runtime/Core/Logging/Log.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    LOG_ERROR("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    LOG_ERROR("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

bool ReadFileCache(CacheReaderBase& reader, void* dst, size_t position, size_t size)
{
    const size_t length = reader.GetFileLength();
    if (position > length || size > length - position)
    {
        std::memset(dst, 0, size);
        return false;
    }
    if (size == 0)
        return true;
    const size_t blockSize = reader.GetBlockSize();
    UInt8* out = static_cast<UInt8*>(dst);
    size_t remaining = size;
    size_t offset = position % blockSize;
    bool complete = true;
    for (size_t block = position / blockSize; remaining > 0; ++block, offset = 0)
    {
        UInt8* begin = nullptr;
        UInt8* end = nullptr;
        reader.LockBlock(static_cast<int>(block), &begin, &end);
        const size_t available = static_cast<size_t>(end - begin);
        size_t want = blockSize - offset < remaining ? blockSize - offset : remaining;
        size_t copied = 0;
        if (offset < available)
        {
            copied = available - offset < want ? available - offset : want;
            std::memcpy(out, begin + offset, copied);
        }
        if (copied < want)
        {
            std::memset(out + copied, 0, want - copied);
            complete = false;
        }
        reader.UnlockBlock(static_cast<int>(block));
        out += want;
        remaining -= want;
    }
    return complete;
}

// ---------------------------------------------------------------------------------------------
// CachedReader

void CachedReader::LockCurrentBlock()
{
    UInt8* begin = nullptr;
    UInt8* end = nullptr;
    m_Reader->LockBlock(m_Block, &begin, &end);
    m_BlockStart = begin;
    m_BlockEnd = end;
    m_Current = begin;
}

void CachedReader::UnlockCurrentBlock()
{
    if (m_Block >= 0)
        m_Reader->UnlockBlock(m_Block);
}

void CachedReader::InitRead(CacheReaderBase& reader, size_t position, size_t size)
{
    m_Reader = &reader;
    m_BlockSize = reader.GetBlockSize();
    m_Block = static_cast<int>(position / m_BlockSize);
    m_MinimumPosition = position;
    m_MaximumPosition = size > SIZE_MAX - position ? SIZE_MAX : position + size;
    LockCurrentBlock();
    const size_t blockBase = size_t(m_Block) * m_BlockSize;
    const size_t valid = static_cast<size_t>(m_BlockEnd - m_BlockStart);
    if (m_MaximumPosition - blockBase < valid)
        m_BlockEnd = m_BlockStart + (m_MaximumPosition - blockBase);
    SetPosition(position);
}

void CachedReader::ReportCorruption()
{
    if (m_OutOfBounds)
        return;
    LOG_ERROR("The file '%s' is corrupted! Remove it and launch kovra again!\n[Position out of bounds!]",
              m_Reader->GetPathName().c_str());
    m_OutOfBounds = true;
    // Every later typed read misses the fast path and lands in the zero-filling slow path.
    m_BlockEnd = m_Current;
}

void CachedReader::CheckReadRange(size_t position, size_t size)
{
    if (m_OutOfBounds)
        return;
    const size_t end = size > SIZE_MAX - position ? SIZE_MAX : position + size;
    // Each test logs on its own: one faulty access may report up to three reasons.
    const bool failures[3] = {end > m_Reader->GetFileLength(), end > m_MaximumPosition,
                              position < m_MinimumPosition};
    if (!failures[0] && !failures[1] && !failures[2])
        return;
    const core::string path = m_Reader->GetPathName();
    for (bool failed : failures)
    {
        if (failed)
            LOG_ERROR(
                "The file '%s' is corrupted! Remove it and launch kovra again!\n[Position out of bounds!]",
                path.c_str());
    }
    m_OutOfBounds = true;
    m_BlockEnd = m_Current;
}

size_t CachedReader::GetRemainingBytes() const
{
    if (m_OutOfBounds || m_Reader == nullptr)
        return 0;
    const size_t position = GetPosition();
    size_t limit = m_MaximumPosition;
    if (m_Reader->GetFileLength() < limit)
        limit = m_Reader->GetFileLength();
    return position < limit ? limit - position : 0;
}

void CachedReader::SetPosition(size_t position)
{
    CheckReadRange(position, 0);
    if (m_OutOfBounds)
        return;
    const int block = static_cast<int>(position / m_BlockSize);
    if (block != m_Block)
    {
        UnlockCurrentBlock();
        m_Block = block;
        LockCurrentBlock();
    }
    size_t offset = position - size_t(m_Block) * m_BlockSize;
    const size_t valid = static_cast<size_t>(m_BlockEnd - m_BlockStart);
    // A block that holds fewer bytes than its size (the file's last block) ends the cursor there;
    // the range check already refused positions past the reader's length.
    if (offset > valid)
        offset = valid;
    m_Current = m_BlockStart + offset;
}

size_t CachedReader::End()
{
    const size_t position = GetPosition();
    CheckReadRange(position, 0);
    UnlockCurrentBlock();
    m_Block = -1;
    m_Current = m_BlockStart = m_BlockEnd = nullptr;
    return position;
}

void CachedReader::ReadSlow(void* dst, size_t length)
{
    UInt8* out = static_cast<UInt8*>(dst);
    const size_t position = GetPosition();
    CheckReadRange(position, length);
    if (m_OutOfBounds)
    {
        std::memset(dst, 0, length);
        return;
    }
    SetPosition(position);
    size_t done = 0;
    while (done < length && !m_OutOfBounds)
    {
        const size_t available = static_cast<size_t>(m_BlockEnd - m_Current);
        const size_t part = available < length - done ? available : length - done;
        std::memcpy(out + done, m_Current, part);
        m_Current += part;
        done += part;
        if (done < length)
        {
            const size_t next = position + done;
            if (next / m_BlockSize == size_t(m_Block))
                break; // the block holds fewer bytes than it should: the rest stays zero below
            SetPosition(next);
        }
    }
    if (done < length)
        std::memset(out + done, 0, length - done);
}

void CachedReader::Read(void* dst, size_t length)
{
    if (static_cast<size_t>(m_BlockEnd - m_Current) >= length)
    {
        std::memcpy(dst, m_Current, length);
        m_Current += length;
        return;
    }
    size_t position = GetPosition();
    CheckReadRange(position, length);
    if (m_OutOfBounds)
    {
        std::memset(dst, 0, length);
        return;
    }
    UInt8* out = static_cast<UInt8*>(dst);
    size_t remaining = length;
    if (position % m_BlockSize != 0)
    {
        size_t part = m_BlockSize - position % m_BlockSize;
        if (part > remaining)
            part = remaining;
        ReadSlow(out, part);
        out += part;
        remaining -= part;
        position += part;
    }
    size_t fileEnd = m_Reader->GetFileLength();
    if (fileEnd > position + remaining)
        fileEnd = position + remaining;
    const size_t wholeBlocks = fileEnd > position ? (fileEnd - position) / m_BlockSize : 0;
    if (wholeBlocks > 0)
    {
        const size_t bytes = wholeBlocks * m_BlockSize;
        m_Reader->ReadDirect(out, position, bytes);
        out += bytes;
        remaining -= bytes;
        position += bytes;
        SetPosition(position);
    }
    while (remaining > 0 && !m_OutOfBounds)
    {
        const size_t part = remaining < m_BlockSize ? remaining : m_BlockSize;
        ReadSlow(out, part);
        out += part;
        remaining -= part;
    }
    if (remaining > 0)
        std::memset(out, 0, remaining);
}

void CachedReader::Skip(size_t count)
{
    if (static_cast<size_t>(m_BlockEnd - m_Current) >= count)
        m_Current += count;
    else
    {
        const size_t position = GetPosition();
        SetPosition(count > SIZE_MAX - position ? SIZE_MAX : position + count);
    }
}

void CachedReader::Align()
{
    const size_t position = GetPosition();
    const size_t aligned = (position + 3) & ~size_t(3);
    if (aligned == position)
        return;
    if (static_cast<size_t>(m_BlockEnd - m_Current) >= aligned - position)
        m_Current += aligned - position;
    else
        SetPosition(aligned);
}

// ---------------------------------------------------------------------------------------------
// CachedWriter

void CachedWriter::InitWrite(CacheWriterBase& writer)
{
    m_Writer = &writer;
    m_Block = 0;
    writer.LockBlock(0, &m_BlockStart, &m_BlockEnd);
    m_Current = m_BlockStart;
}

void CachedWriter::SetPosition(size_t position)
{
    const size_t blockSize = m_Writer->GetBlockSize();
    const int block = static_cast<int>(position / blockSize);
    if (block != m_Block)
    {
        m_Writer->UnlockBlock(m_Block);
        m_Block = block;
        m_Writer->LockBlock(block, &m_BlockStart, &m_BlockEnd);
    }
    m_Current = m_BlockStart + (position - size_t(block) * blockSize);
}

void CachedWriter::Write(const void* src, size_t length)
{
    const size_t position = GetPosition();
    const size_t available = static_cast<size_t>(m_BlockEnd - m_Current);
    const size_t first = available < length ? available : length;
    std::memcpy(m_Current, src, first);
    // Moving to position + length switches blocks also when the write ends exactly at the block end.
    SetPosition(position + length);
    if (first < length)
        std::memcpy(m_BlockStart, static_cast<const UInt8*>(src) + first, length - first);
}

void CachedWriter::WriteLarge(const void* src, size_t length)
{
    if (static_cast<size_t>(m_BlockEnd - m_Current) > length)
    {
        std::memcpy(m_Current, src, length);
        m_Current += length;
        return;
    }
    const size_t blockSize = m_Writer->GetBlockSize();
    const UInt8* in = static_cast<const UInt8*>(src);
    while (length > 0)
    {
        const size_t part = length < blockSize ? length : blockSize;
        Write(in, part);
        in += part;
        length -= part;
    }
}

void CachedWriter::Align()
{
    const size_t padding = (4 - GetPosition() % 4) % 4;
    const UInt8 zero = 0;
    for (size_t i = 0; i < padding; ++i)
    {
        if (static_cast<size_t>(m_BlockEnd - m_Current) > 1)
            *m_Current++ = 0;
        else
            Write(&zero, 1);
    }
}

bool CachedWriter::CompleteWriting()
{
    const size_t position = GetPosition();
    m_Writer->UnlockBlock(m_Block);
    return m_Writer->CompleteWriting(position);
}
