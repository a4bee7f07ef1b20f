// File: an entry, an accessor over it and the current position.
#include "Runtime/Core/Files/File.h"

#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"

File::File() : m_Path(kMemFile), m_Entry(nullptr), m_Accessor(kMemFile), m_Position(0) {}

File::~File()
{
    Close();
}

bool File::Open(const char* path, FileOpenMode mode, UInt32 flags)
{
    Close();
    m_Path = GetGlobalFileSystem().ResolvePath(path);
    m_Entry = KOVRA_NEW(FileEntry, kMemFile)(m_Path.c_str());
    if (!m_Accessor.Open(*m_Entry, mode, flags))
    {
        KOVRA_DELETE(m_Entry, kMemFile);
        m_Entry = nullptr;
        return false;
    }
    m_Position = mode == kFileOpenAppend ? m_Accessor.Size() : 0;
    return true;
}

size_t File::Read(void* buffer, size_t count)
{
    UInt64 read = 0;
    if (m_Entry == nullptr || !m_Accessor.ReadAtPosition(m_Position, count, buffer, &read))
        return 0;
    m_Position += read;
    return static_cast<size_t>(read);
}

size_t File::ReadAt(UInt64 offset, void* buffer, size_t count)
{
    if (m_Entry == nullptr)
        return 0;
    m_Position = offset;
    if (count == 0)
        return 0;
    return Read(buffer, count);
}

bool File::Write(const void* buffer, size_t count)
{
    UInt64 written = 0;
    if (m_Entry == nullptr)
        return false;
    const bool ok = m_Accessor.WriteAtPosition(m_Position, count, buffer, &written);
    m_Position += written;
    return ok && written == count;
}

UInt64 File::GetLength() const
{
    return m_Entry != nullptr ? m_Accessor.Size() : 0;
}

bool File::Lock(UInt32 mode)
{
    return m_Entry != nullptr && m_Entry->IsBound() && m_Entry->GetHandler()->Lock(*m_Entry, mode);
}

bool File::Close()
{
    if (m_Entry == nullptr)
        return true;
    const bool closed = m_Accessor.Close();
    if (!closed)
        LOG_ERROR("Closing file %s", m_Path.c_str());
    KOVRA_DELETE(m_Entry, kMemFile);
    m_Entry = nullptr;
    m_Position = 0;
    return closed;
}
