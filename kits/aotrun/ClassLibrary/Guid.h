// System.Guid: a 128-bit identifier. Text in the 8-4-4-4-12 form of hexadecimal digits, written
// in lower case, read in either; the bytes in text order.
#pragma once

#include "kits/aotrun/Aotrun.h"

#include <cstring>

namespace aotrun
{
struct Guid
{
    AOTRUN_CLASS(Guid, void)
    uint8_t m_Bytes[16] = {};

    static Guid Empty() { return Guid(); }
    // FormatException for any other text, ArgumentNullException for null.
    static Guid Parse(String* text);
    String* ToString();
    static bool op_Equality(Guid a, Guid b) { return std::memcmp(a.m_Bytes, b.m_Bytes, sizeof(a.m_Bytes)) == 0; }
    bool operator==(const Guid& other) const { return op_Equality(*this, other); }
};
} // namespace aotrun
