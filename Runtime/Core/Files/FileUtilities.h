// Whole-file and folder conveniences over the global file system, for code that just wants to
// read a file, test for one or make a folder. Paths go through the handler that claims them; the
// functions that say so first make the path absolute. None of them logs on a plain "not there":
// the answer says it, and the caller decides whether that is an error.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/FileSystemTypes.h"
#include "Runtime/Core/Strings/String.h"

// Reads size bytes at offset into buffer; false when the file cannot be opened or holds fewer bytes.
bool ReadFromFile(const char* path, void* buffer, UInt64 offset, UInt64 size);
// The whole file as text; false (and *outText empty) when it cannot be read.
bool ReadTextFile(const char* path, core::string* outText);

// Size in bytes of the file at path; 0 when absent.
UInt64 GetFileLength(const char* path);
// The same for the absolute form of the path.
UInt64 GetFileLengthOfPath(const char* path);

// The absolute form of the path names an existing file that is not a folder.
bool IsFileCreated(const char* path);
// The absolute form of the path names an existing folder.
bool IsDirectoryCreated(const char* path);

// Creates one folder; true when the folder exists afterwards (also when it existed before).
bool CreateDirectory(const char* path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool CreateDirectoryRecursive(const char* path);
// Deletes a file, or a folder with everything in it; false when it could not.
bool DeleteFileOrDirectory(const char* path);

// Moves a file or folder through the handler that serves from (both paths must be served by the
// same handler). False, with nothing moved, when the handler cannot or the destination is in the
// way (see the handler for what counts as in the way).
bool MoveFileOrDirectory(const char* from, const char* to);

// The paths of the entries below path (recursive: at every depth), sorted byte-wise. False (and
// nothing added) when the folder cannot be listed.
bool GetDirectoryContents(const char* path, dynamic_array<core::string>* outPaths, bool recursive);

// Makes base + 32 hexadecimal characters of a fresh random identifier as a new folder. An
// existing path or a failed creation logs a warning and tries a new identifier, at most attempts
// times; answers the folder's path, or "" when every attempt failed.
core::string CreateUniqueTemporaryDirectory(const char* base, int attempts = 100);

// Name of the cache folder shared by every user of the cache: "Shared".
core::string GetDefaultCacheName();

// File-system operations as a small set of calls over paths, for services that manage their own
// folders (crash reports, analytics queues).
class FileSystemOperations
{
public:
    bool CreateDirectoryWithParents(const char* path);
    bool CreateDirectory(const char* path);
    bool Delete(const char* path, bool recursive);
    bool Exists(const char* path);
    // True for an existing file, false for a folder; otherwise creates the file empty.
    bool EnsureRegularFile(const char* path);
    bool SetAttributes(const char* path, UInt32 mask, UInt32 value);
    // Names of the entries below path relative to it ("a", "a/b"), depth levels down (1 = only
    // the folder's own entries), sorted byte-wise.
    dynamic_array<core::string> ListEntries(const char* path, int depth);
};
