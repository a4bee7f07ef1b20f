// Small text helpers over NUL-terminated texts and engine strings: comparison with ASCII case
// folding, prefix/suffix tests, case conversion, bounded copies, joining, replacing and the URL
// test. Only ASCII A-Z / a-z are folded; other bytes compare as unsigned values, like strcmp.
#pragma once
#include "Runtime/Core/Strings/String.h"

template <typename T>
class dynamic_array; // Runtime/Core/Containers/dynamic_array.h: include it to call SplitString

// strcmp-like with A-Z folded to lower case: the difference of the first differing folded bytes,
// 0 when both texts end together.
int CompareCaseInsensitive(const char* a, const char* b);
// The same over at most count bytes.
int CompareCaseInsensitive(const char* a, const char* b, size_t count);
// strcmp semantics: the difference of the first differing bytes, 0 when equal.
int CompareStrings(const char* a, const char* b);

bool StartsWith(const char* text, const char* prefix);
bool StartsWithCaseInsensitive(const char* text, const char* prefix);
bool EndsWithCaseInsensitive(const char* text, const char* suffix);
inline bool StartsWith(const core::string& text, const char* prefix)
{
    return StartsWith(text.c_str(), prefix);
}
inline bool StartsWithCaseInsensitive(const core::string& text, const char* prefix)
{
    return StartsWithCaseInsensitive(text.c_str(), prefix);
}
inline bool EndsWithCaseInsensitive(const core::string& text, const char* suffix)
{
    return EndsWithCaseInsensitive(text.c_str(), suffix);
}

// Copies with ASCII letters converted; the copy keeps the source's memory label.
core::string ToLowerASCII(const core::string& text);
core::string ToUpper(const core::string& text);

// Copies at most count characters of source (fewer when its NUL comes first) and at most
// destSize - 1, then terminates. Returns the characters copied. destSize 0 writes nothing.
size_t CopyStringTruncated(char* dest, size_t destSize, const char* source, size_t count);

// a followed by b; a null text counts as empty.
core::string ConcatStrings(const char* a, const char* b);

// text with every occurrence of oldText replaced by newText, scanning left to right without
// rescanning replaced text. An empty oldText matches nothing (the text is returned unchanged).
core::string ReplaceAll(const core::string& text, const char* oldText, const char* newText);

// The text cut at every separator, empty pieces kept ("a..b" gives "a", "", "b"); n separators give
// n + 1 pieces, an empty text none. The pieces keep the text's memory label.
dynamic_array<core::string> SplitString(const core::string& text, char separator);

// One or more ASCII letters followed by "://".
bool IsURLPath(const char* text);
inline bool IsURLPath(const core::string& text)
{
    return IsURLPath(text.c_str());
}
