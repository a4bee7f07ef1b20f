// Decimal parsing without the C library: strtol and friends depend on the locale, stop at
// different places and saturate instead of wrapping, which would change what stored texts mean.
#include "Runtime/Core/Strings/NumberParsing.h"

namespace
{
inline bool NumberParsing_IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r'); // TAB, LF, VT, FF, CR
}

inline bool NumberParsing_IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips blanks and one sign; returns the index of the first digit position and sets negative.
size_t NumberParsing_Prefix(const char* chars, size_t count, bool* negative)
{
    size_t i = 0;
    while (i < count && NumberParsing_IsBlank(chars[i]))
        ++i;
    *negative = false;
    if (i < count && (chars[i] == '+' || chars[i] == '-'))
    {
        *negative = chars[i] == '-';
        ++i;
    }
    return i;
}

template <typename U>
U NumberParsing_Unsigned(const char* chars, size_t count, bool* negative)
{
    if (chars == nullptr)
    {
        *negative = false;
        return 0;
    }
    size_t i = NumberParsing_Prefix(chars, count, negative);
    U value = 0;
    for (; i < count && NumberParsing_IsDigit(chars[i]); ++i)
        value = U(value * 10u + U(chars[i] - '0'));
    return *negative ? U(U(0) - value) : value;
}
} // namespace

SInt32 ParseInt(const char* chars, size_t count)
{
    bool negative;
    return SInt32(NumberParsing_Unsigned<UInt32>(chars, count, &negative));
}

SInt64 ParseSInt64(const char* chars, size_t count)
{
    bool negative;
    return SInt64(NumberParsing_Unsigned<UInt64>(chars, count, &negative));
}

SInt64 ParseInt64(const char* chars, size_t count)
{
    return ParseSInt64(chars, count);
}

UInt64 ParseUInt64(const char* chars, size_t count)
{
    bool negative;
    return NumberParsing_Unsigned<UInt64>(chars, count, &negative);
}

double ParseDouble(const char* chars, size_t count)
{
    if (chars == nullptr)
        return 0.0;
    bool negative;
    size_t i = NumberParsing_Prefix(chars, count, &negative);
    double value = 0.0;
    for (; i < count && NumberParsing_IsDigit(chars[i]); ++i)
        value = value * 10.0 + double(chars[i] - '0');
    if (i < count && chars[i] == '.')
    {
        // Fraction digits as one integer over a power of ten: one rounding instead of one per digit
        // (0.3 parses to the double nearest 0.3, not 3 * 0.1). Digits past 18 cannot change a double.
        UInt64 fraction = 0;
        double scale = 1.0;
        for (++i; i < count && NumberParsing_IsDigit(chars[i]); ++i)
        {
            if (scale < 1e18)
            {
                fraction = fraction * 10 + UInt64(chars[i] - '0');
                scale *= 10.0;
            }
        }
        value += double(fraction) / scale;
    }
    return negative ? -value : value;
}

float ParseDouble(const char* text, size_t* outUsed)
{
    if (outUsed != nullptr)
        *outUsed = 0;
    if (text == nullptr)
        return 0.0f;
    size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
    {
        negative = text[i] == '-';
        ++i;
    }
    if (!NumberParsing_IsDigit(text[i]))
        return 0.0f;
    double value = 0.0;
    for (; NumberParsing_IsDigit(text[i]); ++i)
        value = value * 10.0 + double(text[i] - '0');
    if (text[i] == '.')
    {
        double weight = 0.1;
        for (++i; NumberParsing_IsDigit(text[i]); ++i)
        {
            value += weight * double(text[i] - '0');
            weight *= 0.1;
        }
    }
    if (outUsed != nullptr)
        *outUsed = i;
    return float(negative ? -value : value);
}
