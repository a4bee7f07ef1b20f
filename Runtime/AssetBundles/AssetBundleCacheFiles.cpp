// The cache's text files and path rules. Every "__info" is plain text, one number or name a line,
// each line ending with '\n'. Stored files come from earlier runs (or from anybody who can write the
// folder), so reading is strict: a file cut short or with anything unexpected counts as absent.
#include "Runtime/AssetBundles/Internal/AssetBundleCacheFiles.h"

#include <cstring>
#include <ctime>

#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/Core/Files/FileSystemHandler.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathUtilities.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
// An entry lists the files it holds; more than this is not a file we wrote.
const UInt64 kCacheInfoMaxFileNames = 1024;
// Stored files larger than this are not ours either (ours are a few dozen bytes).
const UInt64 kCacheInfoMaxBytes = 65536;
// File flags asked of the handler: bits 1 and 3 for "__info" files, bit 0 (with 3) for backups.
const UInt32 kCacheInfoFileFlags = 10;
const UInt32 kCacheBackupFlags = 9;
const UInt32 kCacheMovedFolderFlag = 1;

bool CacheFiles_ReadSmallText(const char* path, core::string* outText)
{
    if (!CacheFiles_IsFile(path) || GetFileLength(path) > kCacheInfoMaxBytes)
        return false;
    return ReadTextFile(path, outText);
}

bool CacheFiles_IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

bool CacheInfo_ParseNumber(const core::string& line, SInt64* outValue)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
        negative = line[i++] == '-';
    if (i == line.size())
        return false;
    UInt64 value = 0;
    for (; i < line.size(); ++i)
    {
        const char c = line[i];
        if (c < '0' || c > '9')
            return false;
        const UInt64 digit = UInt64(c - '0');
        // The magnitude of the most negative value is one more than the largest positive one.
        const UInt64 limit = negative ? UInt64(INT64_MAX) + 1 : UInt64(INT64_MAX);
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    *outValue = negative ? SInt64(0 - value) : SInt64(value);
    return true;
}

bool CacheInfo_SplitLines(const core::string& text, dynamic_array<core::string>* outLines)
{
    outLines->clear();
    if (text.empty() || text[text.size() - 1] != '\n')
        return false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\0')
            return false;
        if (text[i] != '\n')
            continue;
        outLines->push_back(core::string(text.c_str() + start, i - start));
        start = i + 1;
    }
    return true;
}

CacheEntryInfo CacheInfo_ReadEntry(const char* folder)
{
    CacheEntryInfo info;
    core::string text;
    dynamic_array<core::string> lines(kMemTempAlloc);
    if (!CacheFiles_ReadSmallText(JoinPath(core::string(folder), core::string("__info")).c_str(), &text) ||
        !CacheInfo_SplitLines(text, &lines) || lines.size() < 3)
        return info;
    SInt64 marker = 0, stamp = 0, count = 0;
    // A negative first line marks an entry (a cache folder's own file starts with its expiration).
    if (!CacheInfo_ParseNumber(lines[0], &marker) || marker >= 0 || !CacheInfo_ParseNumber(lines[1], &stamp) ||
        stamp < 0 || !CacheInfo_ParseNumber(lines[2], &count) || count < 0 || UInt64(count) > kCacheInfoMaxFileNames ||
        lines.size() != 3 + size_t(count))
        return info;
    for (size_t i = 3; i < lines.size(); ++i)
    {
        if (!CacheFiles_IsPlainName(lines[i].c_str(), lines[i].size()))
            return info;
        info.fileNames.push_back(lines[i]);
    }
    info.timeStamp = UInt64(stamp);
    info.valid = true;
    return info;
}

core::string CacheInfo_FormatEntry(UInt64 timeStamp, const dynamic_array<core::string>& fileNames)
{
    // The stamp is written with all its digits: a 32-bit field would wrap in 2038 and make every
    // entry look expired (or never expiring) from then on.
    core::string text = Format("-1\n%llu\n%llu\n", (unsigned long long)timeStamp, (unsigned long long)fileNames.size());
    for (const core::string& name : fileNames)
    {
        text += name;
        text += "\n";
    }
    return text;
}

core::string CacheInfo_FormatCache(UInt64 expirationTime, UInt64 oldestTimeStamp)
{
    return Format("%llu\n%d\n%llu\n", (unsigned long long)expirationTime, 1, (unsigned long long)oldestTimeStamp);
}

bool CacheInfo_ReadCacheExpiration(const char* folder, UInt64* outExpiration)
{
    core::string text;
    dynamic_array<core::string> lines(kMemTempAlloc);
    SInt64 value = 0;
    if (!CacheFiles_ReadSmallText(JoinPath(core::string(folder), core::string("__info")).c_str(), &text) ||
        !CacheInfo_SplitLines(text, &lines) || lines.empty() || !CacheInfo_ParseNumber(lines[0], &value) ||
        value < 0)
        return false;
    *outExpiration = UInt64(value);
    return true;
}

UInt64 CacheInfo_WriteAtomically(const char* folder, const core::string& text)
{
    const core::string base(folder);
    const core::string finalPath = JoinPath(base, core::string("__info"));
    const core::string partPath = JoinPath(base, core::string("__info.part"));
    FileAccessor file;
    if (!file.Open(partPath.c_str(), kFileOpenWrite))
        return 0;
    FileSystemOperations().SetAttributes(partPath.c_str(), kCacheInfoFileFlags, kCacheInfoFileFlags);
    UInt64 written = 0;
    const bool wrote = file.Write(text.size(), text.c_str(), &written) && written == text.size();
    const bool closed = file.Close();
    if (!wrote || !closed || !MoveFileOrDirectory(partPath.c_str(), finalPath.c_str()))
    {
        DeleteFileOrDirectory(partPath.c_str());
        return 0;
    }
    return written;
}

bool CacheFiles_IsDirectory(const char* path)
{
    FileEntry entry(path);
    return entry.IsBound() && entry.GetHandler()->IsDirectory(entry);
}

bool CacheFiles_IsFile(const char* path)
{
    FileEntry entry(path);
    FileSystemHandler* handler = entry.GetHandler();
    return handler != nullptr && handler->IsAccessible(entry) && !handler->IsDirectory(entry);
}

UInt64 CacheFiles_Now()
{
    const time_t now = time(nullptr);
    return now > 0 ? UInt64(now) : 0;
}

bool CacheFiles_IsPlainName(const char* name, size_t length)
{
    if (length == 0 || (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.'))
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

bool CacheFiles_IsSafeRelativePath(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    const char* start = path;
    for (const char* p = path;; ++p)
    {
        if (*p != '/' && *p != '\0')
            continue;
        if (!CacheFiles_IsPlainName(start, size_t(p - start)))
            return false;
        if (*p == '\0')
            return true;
        start = p + 1;
    }
}

bool CacheFiles_IsInside(const core::string& path, const core::string& folder)
{
    return !folder.empty() && path.size() > folder.size() + 1 && strncmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
           path[folder.size()] == '/';
}

core::string CreateDirectoryRecursiveIfMissing(const core::string& path)
{
    static Mutex s_creationLock;
    if (CacheFiles_IsDirectory(path.c_str()))
        return path;
    MutexLockGuard guard(s_creationLock);
    return CreateDirectoryRecursive(path.c_str()) ? path : core::string();
}

bool MoveCacheFolder(const core::string& from, const core::string& to)
{
    if (CacheFiles_IsFile(to.c_str()) || CacheFiles_IsDirectory(to.c_str()))
    {
        LOG_ERROR("Unable to move cache file '%s' to '%s': destination exists", from.c_str(), to.c_str());
        return false;
    }
    FileEntry source(from.c_str());
    FileEntry destination(to.c_str());
    if (!source.IsBound() || source.GetHandler() != destination.GetHandler() ||
        !source.GetHandler()->Move(source, destination))
    {
        LOG_ERROR("Unable to move cache file '%s' to '%s': error code - %d", from.c_str(), to.c_str(),
                  int(source.GetError()));
        return false;
    }
    FileSystemOperations().SetAttributes(to.c_str(), kCacheMovedFolderFlag, 0);
    return true;
}

bool SetExcludedFromBackup(const char* path, bool excluded)
{
    return FileSystemOperations().SetAttributes(path, kCacheBackupFlags, excluded ? kCacheBackupFlags : 0);
}

core::string CacheFiles_KeyToRelativePath(const core::string& key, bool lastTwoComponents)
{
    size_t letters = 0;
    while (letters < key.size() && CacheFiles_IsAsciiLetter(key[letters]))
        ++letters;
    const bool isUrl = letters > 0 && strncmp(key.c_str() + letters, "://", 3) == 0;
    core::string relative = key;
    if (isUrl || lastTwoComponents)
    {
        // The last two components: the text after the second '/' from the end.
        size_t cut = key.size();
        int slashes = 0;
        while (cut > 0 && slashes < 2)
        {
            --cut;
            if (key[cut] == '/')
                ++slashes;
        }
        relative = slashes == 2 ? core::string(key.c_str() + cut + 1) : key;
    }
    return CacheFiles_IsSafeRelativePath(relative.c_str()) ? relative : core::string();
}
