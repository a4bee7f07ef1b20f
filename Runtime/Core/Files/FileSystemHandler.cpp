// Default behaviour of the optional handler operations: plain queries answer false, operations a
// handler does not provide flag the entry "not supported" so the caller can tell why they failed.
#include "Runtime/Core/Files/FileSystemHandler.h"

#include "Runtime/Core/Files/FileEntry.h"

FileSystemHandler::~FileSystemHandler() = default;

bool FileSystemHandler::AnswerNotSupported(FileEntry& entry)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}

bool FileSystemHandler::GetParentDirectory(const char*, core::string*)
{
    return false;
}
bool FileSystemHandler::GetLastPathComponent(const char*, core::string*)
{
    return false;
}
bool FileSystemHandler::IsHidden(FileEntry& entry)
{
    return AnswerNotSupported(entry);
}
bool FileSystemHandler::IsSymLink(FileEntry& entry)
{
    return AnswerNotSupported(entry);
}
bool FileSystemHandler::IsReadOnly(FileEntry& entry)
{
    return AnswerNotSupported(entry);
}

FileTime FileSystemHandler::GetLastModified(FileEntry& entry)
{
    AnswerNotSupported(entry);
    return 0;
}

bool FileSystemHandler::Lock(FileEntry& entry, UInt32)
{
    return AnswerNotSupported(entry);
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
    return AnswerNotSupported(entry);
}
bool FileSystemHandler::LockFile(FileEntry& entry, UInt32)
{
    return AnswerNotSupported(entry);
}
bool FileSystemHandler::SetReadOnly(FileEntry& entry, bool)
{
    return AnswerNotSupported(entry);
}
bool FileSystemHandler::Copy(FileEntry& source, FileEntry&)
{
    return AnswerNotSupported(source);
}
bool FileSystemHandler::Move(FileEntry& source, FileEntry&)
{
    return AnswerNotSupported(source);
}
bool FileSystemHandler::SetLastModified(FileEntry& entry, FileTime)
{
    return AnswerNotSupported(entry);
}
