// Default behaviour of the optional handler operations: queries answer false or empty, operations a
// handler does not provide flag the entry "not supported" so the caller can tell why they failed.
#include "Runtime/Core/Files/FileSystemHandler.h"

#include "Runtime/Core/Files/FileEntry.h"

namespace
{
bool FileSystemHandler_NotSupported(FileEntry& entry)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}
} // namespace

FileSystemHandler::~FileSystemHandler() = default;

bool FileSystemHandler::GetParentDirectory(const char*, core::string*)
{
    return false;
}
bool FileSystemHandler::GetLastPathComponent(const char*, core::string*)
{
    return false;
}
bool FileSystemHandler::ReservedSlot21(FileEntry& entry)
{
    return FileSystemHandler_NotSupported(entry);
}
bool FileSystemHandler::IsSymLink(FileEntry& entry)
{
    return FileSystemHandler_NotSupported(entry);
}
bool FileSystemHandler::IsReadOnly(FileEntry& entry)
{
    return FileSystemHandler_NotSupported(entry);
}

FileTime FileSystemHandler::GetLastModified(FileEntry& entry)
{
    FileSystemHandler_NotSupported(entry);
    return 0;
}

bool FileSystemHandler::Lock(FileEntry& entry, UInt32)
{
    return FileSystemHandler_NotSupported(entry);
}
bool FileSystemHandler::IsLocked(FileEntry&)
{
    return false;
}
bool FileSystemHandler::SetFileFlags(FileEntry&, UInt32, UInt32)
{
    return false;
}
bool FileSystemHandler::Touch(FileEntry&)
{
    return false;
}

// Deleting recursively is the general delete with the flag set. Its answer is the delete's own:
// answering true after a failed delete would let a caller carry on with a folder still in place.
bool FileSystemHandler::DeleteRecursive(FileEntry& entry)
{
    return Delete(entry, true);
}

bool FileSystemHandler::GetRealPath(FileEntry& entry, core::string*)
{
    return FileSystemHandler_NotSupported(entry);
}
bool FileSystemHandler::LockFile(FileEntry& entry, UInt32)
{
    return FileSystemHandler_NotSupported(entry);
}
bool FileSystemHandler::SetReadOnly(FileEntry& entry, bool)
{
    return FileSystemHandler_NotSupported(entry);
}
bool FileSystemHandler::Copy(FileEntry& source, FileEntry&)
{
    return FileSystemHandler_NotSupported(source);
}
bool FileSystemHandler::Move(FileEntry& source, FileEntry&)
{
    return FileSystemHandler_NotSupported(source);
}
core::string FileSystemHandler::ReservedSlot37(FileEntry&)
{
    return core::string();
}
core::string FileSystemHandler::ReservedSlot38(FileEntry&)
{
    return core::string();
}
bool FileSystemHandler::SetLastModified(FileEntry& entry, FileTime)
{
    return FileSystemHandler_NotSupported(entry);
}
bool FileSystemHandler::ReservedSlot43(FileEntry& entry)
{
    return FileSystemHandler_NotSupported(entry);
}
bool FileSystemHandler::ReservedSlot44(FileEntry&)
{
    return false;
}
core::string FileSystemHandler::ReservedSlot45(FileEntry&)
{
    return core::string();
}
