// Decimal text to numbers. These never fail: they read the longest valid prefix and give 0 when there
// is none, so callers parsing content (tags, stored IDs, settings) get a defined value for any input.
// Integer accumulators wrap modulo 2^32 / 2^64 instead of saturating, as stored data expects.
#pragma once
#include "Runtime/Core/Strings/String.h"

// Skips leading tab, LF, VT, FF, CR and space, takes one optional '+' or '-', then decimal digits up
// to the first other character or the end of the counted text; the value is negated after '-'.
SInt32 ParseInt(const char* chars, size_t count);
SInt64 ParseSInt64(const char* chars, size_t count);
SInt64 ParseInt64(const char* chars, size_t count);  // the same as ParseSInt64
UInt64 ParseUInt64(const char* chars, size_t count); // a '-' negates modulo 2^64

// Counted form: the ParseInt blanks and sign, digits, then an optional '.' and fraction digits; no
// exponent. Returns a double.
double ParseDouble(const char* chars, size_t count);
// NUL-terminated form returning a 32-bit float: optional sign, digits, optional '.' fraction, each
// fraction digit weighted a tenth of the previous one; summed in double, then rounded to float. No
// blanks are skipped and no exponent is read; a text that starts with no digit gives 0.
// outUsed (optional) receives the characters consumed (0 when no number was read).
float ParseDouble(const char* text, size_t* outUsed = nullptr);

inline SInt32 ParseInt(const core::string& text)
{
    return ParseInt(text.c_str(), text.size());
}
inline SInt64 ParseInt64(const core::string& text)
{
    return ParseInt64(text.c_str(), text.size());
}
inline UInt64 ParseUInt64(const core::string& text)
{
    return ParseUInt64(text.c_str(), text.size());
}
inline double ParseDouble(const core::string& text)
{
    return ParseDouble(text.c_str(), text.size());
}
