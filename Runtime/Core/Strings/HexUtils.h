// Bytes to lower-case hexadecimal text and back. Two orders exist on purpose: BytesToHex and
// GUIDToString write the 16 bytes in memory order, Hash128ToString writes each of the four 32-bit
// words most significant nibble first (on a little-endian machine each word's bytes come out
// reversed). Identifiers stored by one must never be re-read with the other.
#pragma once
#include "Runtime/Core/Strings/String.h"

struct Hash128;

// Two digits per byte ("0123456789abcdef", high digit first), in order; writes 2 * count characters
// and no terminator.
void BytesToHexString(const void* bytes, size_t count, char* out);
// 32 characters: the 16 bytes in memory order.
core::string BytesToHex(const UInt8* bytes16);
core::string GUIDToString(const UInt8* bytes16);
// 32 characters: the four 32-bit words in order, each most significant nibble first.
core::string Hash128ToString(const Hash128& hash);

// The value of one hexadecimal digit ('0'-'9', 'a'-'f', 'A'-'F'), or -1 for any other character.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads exactly 2 * count characters into count bytes, high digit first; '0'-'9', 'a'-'f' and
// 'A'-'F' are digits. Returns false when some character is no digit (it counts as 0) or the text
// ends before 2 * count characters (nothing past its NUL is read; the missing digits count as 0).
bool HexStringToBytes(const char* text, size_t count, UInt8* dest);
