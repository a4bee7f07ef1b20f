// Forwarding of per-entry operations to the entry's IFile, and the single-file adapter.
#include "Runtime/Core/Files/FileAccessorHandler.h"

#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/IFile.h"
#include "Runtime/Core/Memory/Memory.h"

namespace
{
// The entry's open file, or null with a zeroed count when nothing is open.
IFile* FileAccessorHandler_OpenFile(FileEntry& entry, UInt64* outCount)
{
    if (outCount != nullptr)
        *outCount = 0;
    return entry.GetFile();
}
} // namespace

bool FileAccessorHandler::ReadAt(FileEntry& entry, UInt64 position, UInt64 size, void* buffer,
                                 UInt64* outCount)
{
    IFile* file = FileAccessorHandler_OpenFile(entry, outCount);
    return file != nullptr && file->ReadAt(position, size, buffer, outCount);
}

bool FileAccessorHandler::Read(FileEntry& entry, UInt64 size, void* buffer, UInt64* outCount)
{
    IFile* file = FileAccessorHandler_OpenFile(entry, outCount);
    return file != nullptr && file->Read(size, buffer, outCount);
}

bool FileAccessorHandler::WriteAt(FileEntry& entry, UInt64 position, UInt64 size, const void* buffer,
                                  UInt64* outCount)
{
    IFile* file = FileAccessorHandler_OpenFile(entry, outCount);
    return file != nullptr && file->WriteAt(position, size, buffer, outCount);
}

bool FileAccessorHandler::Write(FileEntry& entry, UInt64 size, const void* buffer, UInt64* outCount)
{
    IFile* file = FileAccessorHandler_OpenFile(entry, outCount);
    return file != nullptr && file->Write(size, buffer, outCount);
}

bool FileAccessorHandler::Close(FileEntry& entry)
{
    IFile* file = entry.GetFile();
    if (file == nullptr)
        return true;
    const bool closed = file->Close();
    entry.SetFile(nullptr);
    ReleaseFile(file);
    entry.SetError(kFileErrorNone);
    return closed;
}

bool FileAccessorHandler::Seek(FileEntry& entry, SInt64 offset, FileOrigin origin)
{
    IFile* file = entry.GetFile();
    return file != nullptr && file->Seek(offset, origin);
}

UInt64 FileAccessorHandler::GetPosition(FileEntry& entry)
{
    IFile* file = entry.GetFile();
    return file != nullptr ? file->GetPosition() : 0;
}

bool FileAccessorHandler::SetLength(FileEntry& entry, UInt64 length)
{
    IFile* file = entry.GetFile();
    return file != nullptr && file->SetLength(length);
}

UInt64 FileAccessorHandler::GetFileSize(FileEntry& entry)
{
    IFile* file = entry.GetFile();
    return file != nullptr ? file->GetSize() : 0;
}

void FileAccessorHandler::BindEntry(FileEntry& entry)
{
    entry.SetHandler(this);
}

void FileAccessorHandler::UnbindEntry(FileEntry& entry)
{
    Close(entry);
    entry.SetHandler(nullptr);
}

void FileAccessorHandler::ReleaseFile(IFile* file)
{
    KOVRA_DELETE(file, kMemFile);
}

IFileAdapter::IFileAdapter(IFile* file, bool ownsFile, MemLabelId label)
    : m_File(file), m_OpenEntry(nullptr), m_OwnsFile(ownsFile), m_Label(label)
{
}

IFileAdapter::~IFileAdapter()
{
    if (m_OwnsFile && m_File != nullptr)
        KOVRA_DELETE(m_File, m_Label);
}

bool IFileAdapter::Open(FileEntry& entry, FileOpenMode, UInt32)
{
    if (m_File == nullptr || !m_File->IsOpen() || m_OpenEntry != nullptr)
    {
        entry.SetError(kFileErrorOpenFailed);
        return false;
    }
    entry.SetFile(m_File);
    entry.SetError(kFileErrorNone);
    m_OpenEntry = &entry;
    return true;
}

bool IFileAdapter::Close(FileEntry& entry)
{
    if (&entry != m_OpenEntry)
        return true;
    m_OpenEntry = nullptr;
    return FileAccessorHandler::Close(entry);
}

void IFileAdapter::ReleaseFile(IFile* file)
{
    if (m_OwnsFile && file == m_File)
    {
        KOVRA_DELETE(m_File, m_Label);
        m_File = nullptr;
    }
}

// The adapter is never mounted: entries are bound to it directly.
bool IFileAdapter::CanHandlePath(const char*)
{
    return false;
}
bool IFileAdapter::ToAbsolutePath(const char*, core::string*)
{
    return false;
}
bool IFileAdapter::IsAbsolutePath(const char*)
{
    return false;
}
const char* IFileAdapter::GetHandlerName() const
{
    return "IFileAdapter";
}
bool IFileAdapter::IsDirectory(FileEntry&)
{
    return false;
}

bool IFileAdapter::CreateDirectory(FileEntry& entry)
{
    return AnswerNotSupported(entry);
}

bool IFileAdapter::Delete(FileEntry& entry, bool)
{
    return AnswerNotSupported(entry);
}

bool IFileAdapter::GetRealFileLocation(FileEntry&, core::string*, UInt64*, UInt64*)
{
    return false;
}
bool IFileAdapter::Enumerate(const char*, FileEnumerationList&, bool, void*, UInt32)
{
    return false;
}
bool IFileAdapter::IsAccessible(FileEntry&)
{
    return m_File != nullptr && m_File->IsOpen();
}
