// HandlerChain: routing of every operation to the claiming member handler.
#include "Runtime/Core/Files/HandlerChain.h"

#include "Runtime/Core/Files/FileEntry.h"

HandlerChain::HandlerChain() : m_Handlers(kMemFile) {}
HandlerChain::~HandlerChain() = default;

void HandlerChain::AddHandler(FileSystemHandler* handler)
{
    m_Handlers.push_back(handler);
}

FileSystemHandler* HandlerChain::FindHandler(const char* path) const
{
    for (size_t i = m_Handlers.size(); i > 0; --i)
    {
        if (m_Handlers[i - 1]->CanHandlePath(path))
            return m_Handlers[i - 1];
    }
    return nullptr;
}

// Forwards an entry operation to the member that claims the entry's path. Without one the entry
// gets "not supported" and the operation answers its neutral value.
#define HANDLER_CHAIN_FORWARD(entry, neutral, call)                                                          \
    do                                                                                                       \
    {                                                                                                        \
        FileSystemHandler* target = FindHandler((entry).GetPath());                                          \
        if (target == nullptr)                                                                               \
        {                                                                                                    \
            (entry).SetError(kFileErrorNotSupported);                                                        \
            return neutral;                                                                                  \
        }                                                                                                    \
        return target->call;                                                                                 \
    } while (0)

bool HandlerChain::Open(FileEntry& e, FileOpenMode mode, UInt32 flags)
{
    HANDLER_CHAIN_FORWARD(e, false, Open(e, mode, flags));
}
bool HandlerChain::ReadAt(FileEntry& e, UInt64 position, UInt64 size, void* buffer, UInt64* outCount)
{
    if (outCount != nullptr)
        *outCount = 0;
    HANDLER_CHAIN_FORWARD(e, false, ReadAt(e, position, size, buffer, outCount));
}
bool HandlerChain::Read(FileEntry& e, UInt64 size, void* buffer, UInt64* outCount)
{
    if (outCount != nullptr)
        *outCount = 0;
    HANDLER_CHAIN_FORWARD(e, false, Read(e, size, buffer, outCount));
}
bool HandlerChain::WriteAt(FileEntry& e, UInt64 position, UInt64 size, const void* buffer, UInt64* outCount)
{
    if (outCount != nullptr)
        *outCount = 0;
    HANDLER_CHAIN_FORWARD(e, false, WriteAt(e, position, size, buffer, outCount));
}
bool HandlerChain::Write(FileEntry& e, UInt64 size, const void* buffer, UInt64* outCount)
{
    if (outCount != nullptr)
        *outCount = 0;
    HANDLER_CHAIN_FORWARD(e, false, Write(e, size, buffer, outCount));
}
bool HandlerChain::Close(FileEntry& e)
{
    HANDLER_CHAIN_FORWARD(e, true, Close(e));
}
bool HandlerChain::Seek(FileEntry& e, SInt64 offset, FileOrigin origin)
{
    HANDLER_CHAIN_FORWARD(e, false, Seek(e, offset, origin));
}
UInt64 HandlerChain::GetPosition(FileEntry& e)
{
    HANDLER_CHAIN_FORWARD(e, 0, GetPosition(e));
}
bool HandlerChain::SetLength(FileEntry& e, UInt64 length)
{
    HANDLER_CHAIN_FORWARD(e, false, SetLength(e, length));
}
UInt64 HandlerChain::GetFileSize(FileEntry& e)
{
    HANDLER_CHAIN_FORWARD(e, 0, GetFileSize(e));
}

bool HandlerChain::CanHandlePath(const char* path)
{
    return FindHandler(path) != nullptr;
}

bool HandlerChain::ToAbsolutePath(const char* path, core::string* outPath)
{
    FileSystemHandler* target = FindHandler(path);
    return target != nullptr && target->ToAbsolutePath(path, outPath);
}

bool HandlerChain::IsAbsolutePath(const char* path)
{
    FileSystemHandler* target = FindHandler(path);
    return target != nullptr && target->IsAbsolutePath(path);
}

// The entry goes straight to the member: it then never pays for the chain's lookup again.
void HandlerChain::BindEntry(FileEntry& e)
{
    FileSystemHandler* target = FindHandler(e.GetPath());
    if (target != nullptr)
        target->BindEntry(e);
    else
        e.SetHandler(nullptr);
}

void HandlerChain::UnbindEntry(FileEntry& e)
{
    e.SetHandler(nullptr);
}

const char* HandlerChain::GetHandlerName() const
{
    return "HandlerChain";
}

bool HandlerChain::GetParentDirectory(const char* path, core::string* outParent)
{
    FileSystemHandler* target = FindHandler(path);
    return target != nullptr && target->GetParentDirectory(path, outParent);
}

bool HandlerChain::GetLastPathComponent(const char* path, core::string* outComponent)
{
    FileSystemHandler* target = FindHandler(path);
    return target != nullptr && target->GetLastPathComponent(path, outComponent);
}

bool HandlerChain::IsDirectory(FileEntry& e)
{
    HANDLER_CHAIN_FORWARD(e, false, IsDirectory(e));
}
bool HandlerChain::IsSymLink(FileEntry& e)
{
    HANDLER_CHAIN_FORWARD(e, false, IsSymLink(e));
}
bool HandlerChain::IsReadOnly(FileEntry& e)
{
    HANDLER_CHAIN_FORWARD(e, false, IsReadOnly(e));
}
FileTime HandlerChain::GetLastModified(FileEntry& e)
{
    HANDLER_CHAIN_FORWARD(e, 0, GetLastModified(e));
}
bool HandlerChain::Lock(FileEntry& e, UInt32 mode)
{
    HANDLER_CHAIN_FORWARD(e, false, Lock(e, mode));
}
bool HandlerChain::IsLocked(FileEntry& e)
{
    HANDLER_CHAIN_FORWARD(e, false, IsLocked(e));
}
bool HandlerChain::SetFileFlags(FileEntry& e, UInt32 mask, UInt32 value)
{
    HANDLER_CHAIN_FORWARD(e, false, SetFileFlags(e, mask, value));
}
bool HandlerChain::Touch(FileEntry& e)
{
    HANDLER_CHAIN_FORWARD(e, false, Touch(e));
}
bool HandlerChain::CreateDirectory(FileEntry& e)
{
    HANDLER_CHAIN_FORWARD(e, false, CreateDirectory(e));
}
bool HandlerChain::Delete(FileEntry& e, bool recursive)
{
    HANDLER_CHAIN_FORWARD(e, false, Delete(e, recursive));
}
bool HandlerChain::GetRealPath(FileEntry& e, core::string* outPath)
{
    HANDLER_CHAIN_FORWARD(e, false, GetRealPath(e, outPath));
}
bool HandlerChain::LockFile(FileEntry& e, UInt32 mode)
{
    HANDLER_CHAIN_FORWARD(e, false, LockFile(e, mode));
}
bool HandlerChain::SetReadOnly(FileEntry& e, bool readOnly)
{
    HANDLER_CHAIN_FORWARD(e, false, SetReadOnly(e, readOnly));
}
bool HandlerChain::Copy(FileEntry& e, FileEntry& destination)
{
    HANDLER_CHAIN_FORWARD(e, false, Copy(e, destination));
}
bool HandlerChain::Move(FileEntry& e, FileEntry& destination)
{
    HANDLER_CHAIN_FORWARD(e, false, Move(e, destination));
}
bool HandlerChain::GetRealFileLocation(FileEntry& e, core::string* outPath, UInt64* outOffset,
                                       UInt64* outSize)
{
    HANDLER_CHAIN_FORWARD(e, false, GetRealFileLocation(e, outPath, outOffset, outSize));
}

bool HandlerChain::Enumerate(const char* path, FileEnumerationList& outList, bool recursive, void* unused,
                             UInt32 flags)
{
    FileSystemHandler* target = FindHandler(path);
    return target != nullptr && target->Enumerate(path, outList, recursive, unused, flags);
}

bool HandlerChain::SetLastModified(FileEntry& e, FileTime time)
{
    HANDLER_CHAIN_FORWARD(e, false, SetLastModified(e, time));
}
bool HandlerChain::IsAccessible(FileEntry& e)
{
    HANDLER_CHAIN_FORWARD(e, false, IsAccessible(e));
}

#undef HANDLER_CHAIN_FORWARD
