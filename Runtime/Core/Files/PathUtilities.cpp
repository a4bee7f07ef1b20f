// Path helpers over plain text.
#include "Runtime/Core/Files/PathUtilities.h"

#include <cstring>

namespace
{
// Index of the last '/', or -1.
ptrdiff_t PathUtilities_LastSlash(const char* path, size_t length)
{
    for (size_t i = length; i > 0; --i)
    {
        if (path[i - 1] == '/')
            return static_cast<ptrdiff_t>(i - 1);
    }
    return -1;
}
} // namespace

core::string JoinPath(const char* a, const char* b)
{
    if (a == nullptr || a[0] == '\0')
        return core::string(b != nullptr ? b : "");
    if (b == nullptr || b[0] == '\0')
        return core::string(a);
    size_t aLength = strlen(a);
    while (aLength > 0 && a[aLength - 1] == '/')
        --aLength;
    while (*b == '/')
        ++b;
    core::string result;
    result.reserve(aLength + 1 + strlen(b));
    result.append(a, aLength);
    result.append(1, '/');
    result.append(b);
    return result;
}

core::string RemoveLastPathComponent(const char* path)
{
    const ptrdiff_t slash = PathUtilities_LastSlash(path, strlen(path));
    if (slash < 0)
        return core::string();
    if (slash == 0)
        return core::string("/");
    return core::string(path, static_cast<size_t>(slash));
}

core::string GetPathParent(const char* path)
{
    const ptrdiff_t slash = PathUtilities_LastSlash(path, strlen(path));
    return slash <= 0 ? core::string() : core::string(path, static_cast<size_t>(slash));
}

core::string GetPathFileName(const char* path)
{
    const ptrdiff_t slash = PathUtilities_LastSlash(path, strlen(path));
    return core::string(path + slash + 1);
}

core::string RemovePathExtension(const char* path)
{
    const size_t length = strlen(path);
    const ptrdiff_t slash = PathUtilities_LastSlash(path, length);
    for (size_t i = length; i > static_cast<size_t>(slash + 1); --i)
    {
        if (path[i - 1] == '.')
            return core::string(path, i - 1);
    }
    return core::string(path, length);
}

core::string AppendPathExtension(const char* path, const char* extension)
{
    core::string result(path);
    if (extension != nullptr && extension[0] != '\0')
    {
        result.append(1, '.');
        result.append(extension);
    }
    return result;
}

void ReplaceBackslashesWithSlashes(core::string& path)
{
    if (path.find('\\') == core::string::npos)
        return; // no write: a borrowed string stays borrowed
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
}
