// Enumeration filters shared by the archive and memory file systems.
#include "Runtime/VirtualFileSystem/Internal/EnumerationFilter.h"

#include <string.h>

#include "Runtime/Core/Strings/StringUtils.h"

bool EnumerationSkips(const char* name, bool isDirectory, UInt32 flags)
{
    if (flags == 0)
        return false;
    if ((flags & kEnumerateSkipDirectories) && isDirectory)
        return true;
    if ((flags & kEnumerateSkipFiles) && !isDirectory)
        return true;
    const size_t length = strlen(name);
    if ((flags & kEnumerateSkipHidden) && (name[0] == '.' || CompareCaseInsensitive(name, "cvs") == 0 ||
                                           (length > 0 && name[length - 1] == '~')))
        return true;
    if ((flags & kEnumerateSkipTemporary) && !isDirectory && EndsWithCaseInsensitive(name, ".tmp"))
        return true;
    return false;
}
