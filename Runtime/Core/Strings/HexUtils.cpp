// Hexadecimal conversions. Table lookups instead of snprintf("%02hhx") per byte: identifiers are
// formatted on load paths where a formatted call per byte shows up.
#include "Runtime/Core/Strings/HexUtils.h"

#include "Runtime/Core/Hash/Hash128.h"

namespace
{
const char kHexUtilsDigits[] = "0123456789abcdef";
} // namespace

void BytesToHexString(const void* bytes, size_t count, char* out)
{
    const UInt8* in = static_cast<const UInt8*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kHexUtilsDigits[in[i] >> 4];
        out[2 * i + 1] = kHexUtilsDigits[in[i] & 15];
    }
}

core::string BytesToHex(const UInt8* bytes16)
{
    char text[32];
    BytesToHexString(bytes16, 16, text);
    return core::string(text, 32, kMemString);
}

core::string GUIDToString(const UInt8* bytes16)
{
    return BytesToHex(bytes16);
}

core::string Hash128ToString(const Hash128& hash)
{
    char text[32];
    for (int word = 0; word < 4; ++word)
    {
        const UInt32 value = hash.hashData.u32[word];
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kHexUtilsDigits[(value >> (28 - 4 * nibble)) & 15];
    }
    return core::string(text, 32, kMemString);
}

bool HexStringToBytes(const char* text, size_t count, UInt8* dest)
{
    // A short text (its NUL inside the 2 * count characters) is reported, and nothing past its NUL
    // is read: the remaining bytes become 0.
    bool valid = true;
    bool ended = false;
    for (size_t i = 0; i < count; ++i)
    {
        int digits[2] = {0, 0};
        for (int k = 0; k < 2 && !ended; ++k)
        {
            const char c = text[2 * i + k];
            ended = c == 0;
            digits[k] = HexDigitValue(c);
            if (digits[k] < 0)
            {
                valid = false;
                digits[k] = 0;
            }
        }
        if (ended)
            valid = false;
        dest[i] = UInt8(digits[0] * 16 + digits[1]);
    }
    return valid;
}
