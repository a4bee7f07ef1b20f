// Whole-file and folder conveniences over the global file system.
#include "Runtime/Core/Files/FileUtilities.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Environment/SystemInfo.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileEnumerationList.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Files/Internal/TemporaryDirectory.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/HexUtils.h"

namespace
{
void FileUtilities_SortPaths(dynamic_array<core::string>& paths)
{
    std::sort(paths.begin(), paths.end(), [](const core::string& a, const core::string& b) { return a < b; });
}
} // namespace

bool ReadFromFile(const char* path, void* buffer, UInt64 offset, UInt64 size)
{
    FileAccessor accessor;
    if (!accessor.Open(path, kFileOpenRead))
        return false;
    UInt64 read = 0;
    const bool ok = accessor.ReadAtPosition(offset, size, buffer, &read) && read == size;
    accessor.Close();
    return ok;
}

bool ReadTextFile(const char* path, core::string* outText)
{
    outText->clear();
    FileAccessor accessor;
    if (!accessor.Open(path, kFileOpenRead))
        return false;
    const UInt64 size = accessor.Size();
    outText->resize(static_cast<size_t>(size));
    UInt64 read = 0;
    if (!accessor.ReadAtPosition(0, size, outText->data(), &read) || read != size)
    {
        outText->clear();
        return false;
    }
    return true;
}

UInt64 GetFileLength(const char* path)
{
    FileEntry entry(path);
    return entry.GetSize();
}

UInt64 GetFileLengthOfPath(const char* path)
{
    return GetFileLength(PathToAbsolutePath(path).c_str());
}

bool IsFileCreated(const char* path)
{
    FileEntry entry(PathToAbsolutePath(path).c_str());
    FileSystemHandler* handler = entry.GetHandler();
    return handler != nullptr && handler->IsAccessible(entry) && !handler->IsDirectory(entry);
}

bool IsDirectoryCreated(const char* path)
{
    FileEntry entry(PathToAbsolutePath(path).c_str());
    return entry.IsBound() && entry.GetHandler()->IsDirectory(entry);
}

bool CreateDirectory(const char* path)
{
    FileEntry entry(path);
    if (!entry.IsBound())
        return false;
    entry.GetHandler()->CreateDirectory(entry);
    return entry.GetHandler()->IsDirectory(entry);
}

bool CreateDirectoryRecursive(const char* path)
{
    if (IsDirectoryCreated(path))
        return true;
    // Each prefix that ends before a '/' is a parent; the root ("/") and "scheme:/" already exist.
    core::string prefix;
    for (size_t i = 0; path[i] != '\0'; ++i)
    {
        if (path[i] == '/' && i > 0 && path[i - 1] != '/' && path[i - 1] != ':')
        {
            prefix.assign(path, i);
            CreateDirectory(prefix.c_str());
        }
    }
    return CreateDirectory(path);
}

bool DeleteFileOrDirectory(const char* path)
{
    return GetGlobalFileSystem().Delete(path, true);
}

bool MoveFileOrDirectory(const char* from, const char* to)
{
    FileEntry source(from);
    FileEntry destination(to);
    if (!source.IsBound() || source.GetHandler() != destination.GetHandler())
        return false;
    return source.GetHandler()->Move(source, destination);
}

bool GetDirectoryContents(const char* path, dynamic_array<core::string>* outPaths, bool recursive)
{
    FileEntry entry(path);
    FileEnumerationList items(kMemTempAlloc);
    if (!entry.IsBound() || !entry.GetHandler()->Enumerate(entry.GetPath(), items, recursive, nullptr, 0))
        return false;
    for (const FileEnumerationItem& item : items)
        outPaths->push_back(core::string(item.path));
    FileUtilities_SortPaths(*outPaths);
    return true;
}

core::string CreateUniqueTemporaryDirectoryWith(const char* base, int attempts,
                                                NewIdentifierBytesFunction newIdentifier)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        Hash128 identifier;
        newIdentifier(identifier.hashData.bytes);
        core::string path(base);
        path += Hash128ToString(identifier);

        FileEntry entry(path.c_str());
        FileSystemHandler* handler = entry.GetHandler();
        if (handler != nullptr && handler->IsAccessible(entry))
        {
            LOG_WARNING("Temporary cache directory '%s' exists", path.c_str());
            continue;
        }
        if (handler != nullptr && handler->CreateDirectory(entry))
            return path;
        // Somebody else made the same folder between the test and the creation: it is theirs.
        if (entry.GetError() == kFileErrorAlreadyExists)
            LOG_WARNING("Temporary cache directory '%s' exists", path.c_str());
        else
            LOG_WARNING("Failed to create temporary cache directory '%s'", path.c_str());
    }
    return core::string();
}

core::string CreateUniqueTemporaryDirectory(const char* base, int attempts)
{
    return CreateUniqueTemporaryDirectoryWith(base, attempts, NewUUIDBytes);
}

core::string GetDefaultCacheName()
{
    return core::string("Shared");
}

bool FileSystemOperations::CreateDirectoryWithParents(const char* path)
{
    return CreateDirectoryRecursive(path);
}
bool FileSystemOperations::CreateDirectory(const char* path)
{
    return ::CreateDirectory(path);
}
bool FileSystemOperations::Delete(const char* path, bool recursive)
{
    return GetGlobalFileSystem().Delete(path, recursive);
}

bool FileSystemOperations::Exists(const char* path)
{
    FileEntry entry(path);
    return entry.IsBound() && entry.GetHandler()->IsAccessible(entry);
}

bool FileSystemOperations::EnsureRegularFile(const char* path)
{
    FileEntry entry(path);
    FileSystemHandler* handler = entry.GetHandler();
    if (handler == nullptr)
        return false;
    if (handler->IsAccessible(entry))
        return !handler->IsDirectory(entry);
    FileAccessor accessor;
    return accessor.Open(entry, kFileOpenReadWrite) && accessor.Close();
}

bool FileSystemOperations::SetAttributes(const char* path, UInt32 mask, UInt32 value)
{
    FileEntry entry(path);
    return entry.IsBound() && entry.GetHandler()->SetFileFlags(entry, mask, value);
}

dynamic_array<core::string> FileSystemOperations::ListEntries(const char* path, int depth)
{
    dynamic_array<core::string> names;
    dynamic_array<core::string> paths;
    if (depth <= 0 || !GetDirectoryContents(path, &paths, depth > 1))
        return names;
    FileEntry root(path);
    const size_t rootLength = strlen(root.GetPath());
    if (rootLength == 0)
        return names;
    for (const core::string& child : paths)
    {
        // Enumeration answers root + "/" + relative name ("/" + name below the root folder);
        // anything else is not below this folder.
        if (child.size() <= rootLength || strncmp(child.c_str(), root.GetPath(), rootLength) != 0)
            continue;
        const char* relative = child.c_str() + rootLength;
        if (root.GetPath()[rootLength - 1] != '/')
        {
            if (*relative != '/')
                continue;
            ++relative;
        }
        int level = 1;
        for (const char* c = relative; *c != '\0'; ++c)
            level += *c == '/' ? 1 : 0;
        if (level <= depth)
            names.push_back(core::string(relative));
    }
    return names;
}
