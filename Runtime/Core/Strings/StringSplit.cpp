// SplitString lives apart from the other text helpers because it is the one that needs the array
// type; StringUtils.h only forward-declares dynamic_array.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/StringUtils.h"

#include <cstring>

dynamic_array<core::string> SplitString(const core::string& text, char separator)
{
    dynamic_array<core::string> pieces;
    if (text.empty())
        return pieces;
    const char* chars = text.c_str();
    const char* end = chars + text.size();
    for (const char* start = chars;;)
    {
        const void* hit = std::memchr(start, separator, size_t(end - start));
        const char* stop = hit ? static_cast<const char*>(hit) : end;
        pieces.emplace_back(start, size_t(stop - start), text.get_memory_label());
        if (stop == end)
            break;
        start = stop + 1;
    }
    return pieces;
}
