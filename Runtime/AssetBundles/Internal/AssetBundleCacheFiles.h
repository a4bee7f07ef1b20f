// The cache's files and paths: the "__info" texts of cache folders and entries, their atomic
// writing, the checks that keep names from outside inside the cache folder, and the folder moves
// and creations the cache needs. Used by the cache, the caching manager and the load operation.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"

class Cache;
class ArchiveStorageConverter;
class FileAccessor;
enum class AssetBundleLoadResult : SInt32;

// Reads one number of an "__info" line: leading blanks, one sign, decimal digits, and nothing else
// on the line. False for anything else (an empty line, other characters, more than 64 bits).
bool CacheInfo_ParseNumber(const core::string& line, SInt64* outValue);
// The lines of an "__info" text. A text that does not end with '\n' was cut short while written
// (or is not ours) and gives false.
bool CacheInfo_SplitLines(const core::string& text, dynamic_array<core::string>* outLines);

// What an entry's "__info" says. valid only when every line is there and well formed.
struct CacheEntryInfo
{
    bool valid = false;
    UInt64 timeStamp = 0;
    dynamic_array<core::string> fileNames;
};
CacheEntryInfo CacheInfo_ReadEntry(const char* folder);
core::string CacheInfo_FormatEntry(UInt64 timeStamp, const dynamic_array<core::string>& fileNames);
core::string CacheInfo_FormatCache(UInt64 expirationTime, UInt64 oldestTimeStamp);
// The expiration time from a cache folder's "__info"; false when absent or malformed.
bool CacheInfo_ReadCacheExpiration(const char* folder, UInt64* outExpiration);

// Writes folder/"__info" so that it is either the old text, absent or the whole new text at any
// moment (a kill mid-write leaves no half file under the name): written beside, then renamed.
// Answers the bytes written, 0 on failure.
UInt64 CacheInfo_WriteAtomically(const char* folder, const core::string& text);

// What is at an absolute path, asked of the handler that claims it. The file utilities first make
// a path absolute through the mounted handlers, and while a bundle is mounted its handler turns
// every path it does not recognise into one of its own, so they would answer "nothing" for every
// cache path.
bool CacheFiles_IsDirectory(const char* path);
bool CacheFiles_IsFile(const char* path);

// Unix time in seconds.
UInt64 CacheFiles_Now();

// A plain name: not empty, not "." or "..", no '/', '\', ':' or control characters.
bool CacheFiles_IsPlainName(const char* name, size_t length);
// Names joined by single '/', each plain.
bool CacheFiles_IsSafeRelativePath(const char* path);
// path lies strictly inside folder (byte-wise, on a '/' boundary).
bool CacheFiles_IsInside(const core::string& path, const core::string& folder);

// The folder itself when it exists, else creates it with its parents (one creator at a time);
// empty on failure.
core::string CreateDirectoryRecursiveIfMissing(const core::string& path);
// Moves a finished folder into place; refuses (logged) when the destination exists.
bool MoveCacheFolder(const core::string& from, const core::string& to);
// Marks a path as excluded from the device's backups, or removes the mark.
bool SetExcludedFromBackup(const char* path, bool excluded);

// The relative folder of a cache key inside a cache: the key itself, or its last two components
// when it has the form of a URL (letters then "://") or when the entry goes to the default cache
// for a read-only one. Empty when the result is not a safe relative path.
core::string CacheFiles_KeyToRelativePath(const core::string& key, bool lastTwoComponents);

// The cache side of one conversion into the cache (the load operation owns the values).
struct CacheConversionTarget
{
    Cache* cache = nullptr;      // one reference while a conversion is prepared and not finished
    core::string key;            // empty: no caching
    core::string backingPath;    // the temporary folder, then the entry
    bool backingPathIsCache = false;
    bool entryFinished = false;  // the backing path is an entry in place (else a temporary folder)
};

// Chooses a temporary folder inside the cache for the converter's output, after making room.
// False (warned) when the cache cannot take it: the load then converts into memory.
bool PrepareCacheTarget(CacheConversionTarget& target, ArchiveStorageConverter& converter);
// Moves the finished conversion into place and indexes it. False with a result (3) and its text
// set on failure, or with no result when the target's parent folder cannot be made.
bool FinishCacheEntry(CacheConversionTarget& target, FileAccessor& lockFile, const char* operationName,
                      AssetBundleLoadResult* outResult, core::string* outMessage);
// What a load that ends without handing the backing path to a bundle does with it: a temporary
// folder is deleted (it is this load's and half written), a finished entry stays in the cache and
// its use ends; the cache reference goes.
void ReleaseCacheTarget(CacheConversionTarget& target);
