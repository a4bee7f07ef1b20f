// FileAccessor: forwards to the handler of the open entry.
#include "Runtime/Core/Files/FileAccessor.h"

#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Memory/Memory.h"

FileAccessor::FileAccessor(MemLabelId label)
    : m_Label(label), m_Entry(nullptr), m_OwnedEntry(nullptr), m_LastError(kFileErrorNone)
{
}

FileAccessor::~FileAccessor()
{
    Close();
}

FileSystemHandler* FileAccessor::OpenHandler() const
{
    return m_Entry != nullptr ? m_Entry->GetHandler() : nullptr;
}

void FileAccessor::ReleaseOwnedEntry()
{
    KOVRA_DELETE(m_OwnedEntry, m_Label);
    m_OwnedEntry = nullptr;
}

bool FileAccessor::Open(FileEntry& entry, FileOpenMode mode, UInt32 flags)
{
    Close();
    FileSystemHandler* handler = entry.GetHandler();
    if (handler == nullptr)
    {
        if (entry.GetError() == kFileErrorNone)
            entry.SetError(kFileErrorOpenFailed);
        m_LastError = entry.GetError();
        return false;
    }
    if (!handler->Open(entry, mode, flags))
    {
        if (entry.GetError() == kFileErrorNone)
            entry.SetError(kFileErrorOpenFailed);
        m_LastError = entry.GetError();
        return false;
    }
    m_Entry = &entry;
    m_LastError = kFileErrorNone;
    return true;
}

bool FileAccessor::Open(const char* path, FileOpenMode mode, UInt32 flags)
{
    Close();
    m_OwnedEntry = KOVRA_NEW(FileEntry, m_Label)(path);
    if (Open(*m_OwnedEntry, mode, flags))
        return true;
    ReleaseOwnedEntry();
    return false;
}

bool FileAccessor::Close()
{
    if (m_Entry == nullptr)
        return true;
    FileSystemHandler* handler = OpenHandler();
    // An entry re-pointed while open was already closed by its old handler's unbind.
    const bool closed = handler == nullptr || handler->Close(*m_Entry);
    m_LastError = m_Entry->GetError();
    m_Entry = nullptr;
    ReleaseOwnedEntry();
    return closed;
}

bool FileAccessor::Read(UInt64 count, void* buffer, UInt64* outRead)
{
    FileSystemHandler* handler = OpenHandler();
    if (handler == nullptr)
    {
        if (outRead != nullptr)
            *outRead = 0;
        return false;
    }
    UInt64 read = 0;
    const bool ok = handler->Read(*m_Entry, count, buffer, &read);
    if (outRead != nullptr)
        *outRead = read;
    return ok;
}

bool FileAccessor::Write(UInt64 count, const void* data, UInt64* outWritten)
{
    FileSystemHandler* handler = OpenHandler();
    if (handler == nullptr)
    {
        if (outWritten != nullptr)
            *outWritten = 0;
        return false;
    }
    UInt64 written = 0;
    const bool ok = handler->Write(*m_Entry, count, data, &written);
    if (outWritten != nullptr)
        *outWritten = written;
    return ok;
}

bool FileAccessor::Seek(SInt64 offset, FileOrigin origin)
{
    FileSystemHandler* handler = OpenHandler();
    return handler != nullptr && handler->Seek(*m_Entry, offset, origin);
}

bool FileAccessor::ReadAtPosition(UInt64 position, UInt64 size, void* buffer, UInt64* outRead)
{
    FileSystemHandler* handler = OpenHandler();
    if (handler == nullptr)
    {
        if (outRead != nullptr)
            *outRead = 0;
        return false;
    }
    UInt64 read = 0;
    const bool ok = handler->ReadAt(*m_Entry, position, size, buffer, &read);
    if (outRead != nullptr)
        *outRead = read;
    return ok;
}

bool FileAccessor::WriteAtPosition(UInt64 position, UInt64 size, const void* data, UInt64* outWritten)
{
    FileSystemHandler* handler = OpenHandler();
    if (handler == nullptr)
    {
        if (outWritten != nullptr)
            *outWritten = 0;
        return false;
    }
    UInt64 written = 0;
    const bool ok = handler->WriteAt(*m_Entry, position, size, data, &written);
    if (outWritten != nullptr)
        *outWritten = written;
    return ok;
}

UInt64 FileAccessor::GetPosition() const
{
    FileSystemHandler* handler = OpenHandler();
    return handler != nullptr ? handler->GetPosition(*m_Entry) : 0;
}

UInt64 FileAccessor::Size() const
{
    FileSystemHandler* handler = OpenHandler();
    return handler != nullptr ? handler->GetFileSize(*m_Entry) : 0;
}

bool FileAccessor::SetLength(UInt64 length)
{
    FileSystemHandler* handler = OpenHandler();
    return handler != nullptr && handler->SetLength(*m_Entry, length);
}

UInt32 FileAccessor::GetError() const
{
    return m_Entry != nullptr ? m_Entry->GetError() : m_LastError;
}
