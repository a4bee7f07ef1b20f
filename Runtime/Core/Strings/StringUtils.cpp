// Text helpers of StringUtils.h. Case folding is ASCII-only on purpose: these compare file names,
// keys and identifiers, where a locale-dependent fold would make results differ between devices.
#include "Runtime/Core/Strings/StringUtils.h"

#include <cstring>

namespace
{
inline unsigned char StringUtils_Lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + ('a' - 'A')) : c;
}

inline unsigned char StringUtils_Upper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? (unsigned char)(c - ('a' - 'A')) : c;
}

inline bool StringUtils_IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

int CompareCaseInsensitive(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const int ca = StringUtils_Lower((unsigned char)*a);
        const int cb = StringUtils_Lower((unsigned char)*b);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int CompareCaseInsensitive(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const int ca = StringUtils_Lower((unsigned char)a[i]);
        const int cb = StringUtils_Lower((unsigned char)b[i]);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

int CompareStrings(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const int ca = (unsigned char)*a;
        const int cb = (unsigned char)*b;
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

bool StartsWith(const char* text, const char* prefix)
{
    for (; *prefix != 0; ++text, ++prefix)
    {
        if (*text != *prefix)
            return false;
    }
    return true;
}

bool StartsWithCaseInsensitive(const char* text, const char* prefix)
{
    for (; *prefix != 0; ++text, ++prefix)
    {
        if (StringUtils_Lower((unsigned char)*text) != StringUtils_Lower((unsigned char)*prefix))
            return false;
    }
    return true;
}

bool EndsWithCaseInsensitive(const char* text, const char* suffix)
{
    const size_t textLength = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    if (suffixLength > textLength)
        return false;
    return CompareCaseInsensitive(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

core::string ToLowerASCII(const core::string& text)
{
    core::string result(text.c_str(), text.size(), text.get_memory_label());
    char* chars = result.data();
    for (size_t i = 0; i < result.size(); ++i)
        chars[i] = (char)StringUtils_Lower((unsigned char)chars[i]);
    return result;
}

core::string ToUpper(const core::string& text)
{
    core::string result(text.c_str(), text.size(), text.get_memory_label());
    char* chars = result.data();
    for (size_t i = 0; i < result.size(); ++i)
        chars[i] = (char)StringUtils_Upper((unsigned char)chars[i]);
    return result;
}

size_t CopyStringTruncated(char* dest, size_t destSize, const char* source, size_t count)
{
    if (destSize == 0)
        return 0;
    size_t n = 0;
    const size_t limit = count < destSize - 1 ? count : destSize - 1;
    if (source != nullptr)
    {
        while (n < limit && source[n] != 0)
        {
            dest[n] = source[n];
            ++n;
        }
    }
    dest[n] = 0;
    return n;
}

core::string ConcatStrings(const char* a, const char* b)
{
    const size_t la = a ? std::strlen(a) : 0;
    const size_t lb = b ? std::strlen(b) : 0;
    core::string result;
    result.reserve(la + lb);
    result.append(a, la);
    result.append(b, lb);
    return result;
}

core::string ReplaceAll(const core::string& text, const char* oldText, const char* newText)
{
    const size_t oldLength = oldText ? std::strlen(oldText) : 0;
    if (oldLength == 0)
        return core::string(text.c_str(), text.size(), text.get_memory_label());
    const size_t newLength = newText ? std::strlen(newText) : 0;
    core::string result(text.get_memory_label());
    size_t from = 0;
    for (;;)
    {
        const size_t hit = text.find(oldText, from);
        if (hit == core::string::npos)
            break;
        result.append(text.c_str() + from, hit - from);
        result.append(newText, newLength);
        from = hit + oldLength;
    }
    result.append(text.c_str() + from, text.size() - from);
    return result;
}

bool IsURLPath(const char* text)
{
    if (text == nullptr || !StringUtils_IsLetter(*text))
        return false;
    while (StringUtils_IsLetter(*text))
        ++text;
    return text[0] == ':' && text[1] == '/' && text[2] == '/';
}
