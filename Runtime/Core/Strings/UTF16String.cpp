// UTF-16 string storage and the two transcoders. The UTF-8 decoder accepts only shortest forms and
// scalar values (no surrogates, nothing above U+10FFFF); each rejected lead byte or broken
// sequence turns into one U+FFFD, so the output never holds more units than the input has bytes.
#include "Runtime/Core/Strings/UTF16String.h"

#include <cstring>

#include "Runtime/Core/Memory/Memory.h"

namespace
{
constexpr UInt32 kUTF16Replacement = 0xFFFD;

inline size_t UTF16_EncodeUTF8(UInt32 cp, char* out)
{
    if (cp < 0x80)
    {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}
} // namespace

bool ConvertUTF16ToUTF8(const UInt16* units, size_t count, char* out, size_t* outWritten)
{
    bool valid = true;
    size_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        UInt32 cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (UInt32(units[i + 1]) - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
        {
            cp = kUTF16Replacement;
            valid = false;
        }
        written += UTF16_EncodeUTF8(cp, out + written);
    }
    if (count > 0)
        out[written] = 0;
    if (outWritten != nullptr)
        *outWritten = written;
    return valid;
}

bool ConvertUTF8ToUTF16(const char* text, size_t length, UInt16* out, size_t* outWritten)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    bool valid = true;
    size_t written = 0;
    size_t i = 0;
    while (i < length)
    {
        const UInt32 lead = in[i];
        size_t extra;
        UInt32 cp;
        UInt32 minimum;
        if (lead < 0x80)
        {
            out[written++] = UInt16(lead);
            ++i;
            continue;
        }
        else if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        else
            extra = 0, cp = 0, minimum = 1; // stray continuation or invalid lead byte
        size_t used = 1;
        while (used <= extra && i + used < length && (in[i + used] & 0xC0) == 0x80)
        {
            cp = (cp << 6) | (in[i + used] & 0x3F);
            ++used;
        }
        if (extra == 0 || used != extra + 1 || cp < minimum || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
        {
            out[written++] = UInt16(kUTF16Replacement);
            valid = false;
            i += used;
            continue;
        }
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out[written++] = UInt16(0xD800 + (cp >> 10));
            out[written++] = UInt16(0xDC00 + (cp & 0x3FF));
        }
        else
            out[written++] = UInt16(cp);
        i += used;
    }
    if (outWritten != nullptr)
        *outWritten = written;
    return valid;
}

const UInt16 UTF16String::s_Empty = 0;

UTF16String::UTF16String(const char* utf8, MemLabelId label) : m_Label(label)
{
    const size_t bytes = utf8 ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    m_Text = static_cast<UInt16*>(
        AllocateMemory((bytes + 1) * sizeof(UInt16), 16, m_Label, 0, __FILE__, __LINE__));
    ConvertUTF8ToUTF16(utf8, bytes, m_Text, &m_Length);
    m_Text[m_Length] = 0;
}

UTF16String::UTF16String(const UInt16* units, size_t count, MemLabelId label) : m_Label(label)
{
    Assign(units, count);
}

UTF16String::UTF16String(const UTF16String& other) : m_Label(other.m_Label)
{
    Assign(other.m_Text, other.m_Length);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
    {
        Free();
        Assign(other.m_Text, other.m_Length);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    Free();
}

void UTF16String::Assign(const UInt16* units, size_t count)
{
    if (units == nullptr || count == 0)
        return;
    m_Text = static_cast<UInt16*>(
        AllocateMemory((count + 1) * sizeof(UInt16), 16, m_Label, 0, __FILE__, __LINE__));
    std::memcpy(m_Text, units, count * sizeof(UInt16));
    m_Text[count] = 0;
    m_Length = count;
}

void UTF16String::Free()
{
    FreeMemory(m_Text, m_Label);
    m_Text = nullptr;
    m_Length = 0;
}
