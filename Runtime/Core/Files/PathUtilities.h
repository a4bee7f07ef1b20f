// Text-only path helpers: no file-system access, '/' is the only separator (callers convert
// backslashes first). Each helper answers a new string and never reads past the given text.
#pragma once
#include "Runtime/Core/Strings/String.h"

// a and b with exactly one '/' between them; an empty side gives the other unchanged.
core::string JoinPath(const char* a, const char* b);
inline core::string JoinPath(const core::string& a, const core::string& b)
{
    return JoinPath(a.c_str(), b.c_str());
}

// The folder part: the text before the last '/', "/" when that '/' is the first character,
// "" when there is no '/'.
core::string RemoveLastPathComponent(const char* path);
inline core::string RemoveLastPathComponent(const core::string& path)
{
    return RemoveLastPathComponent(path.c_str());
}

// Exactly the text before the last '/' ("" for "/a" and for a path without '/').
core::string GetPathParent(const char* path);
inline core::string GetPathParent(const core::string& path)
{
    return GetPathParent(path.c_str());
}

// The text after the last '/' (the whole path when there is none).
core::string GetPathFileName(const char* path);
inline core::string GetPathFileName(const core::string& path)
{
    return GetPathFileName(path.c_str());
}

// Drops the last '.' and what follows, when that '.' comes after the last '/'.
core::string RemovePathExtension(const char* path);
inline core::string RemovePathExtension(const core::string& path)
{
    return RemovePathExtension(path.c_str());
}

// path + "." + extension; the path unchanged for an empty extension.
core::string AppendPathExtension(const char* path, const char* extension);
inline core::string AppendPathExtension(const core::string& path, const core::string& extension)
{
    return AppendPathExtension(path.c_str(), extension.c_str());
}

// Replaces every '\' by '/' in place.
void ReplaceBackslashesWithSlashes(core::string& path);
