// Text built from values and values read from text: Format's cut, placeholders, byte counts, the
// number-to-text family, the never-failing parsers and the two hexadecimal orders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/HexUtils.h"
#include "Runtime/Core/Strings/NumberParsing.h"
#include "Runtime/Core/Strings/Tests/StringTestSupport.h"

TEST(Format, PrintfFormsAndTheCutAt10239Characters)
{
    EXPECT_EQ(Text(Format("%s-%d-%i-%u-%zu-%.2f-%lld", "a", -1, 2, 3u, size_t(4), 0.125, -5ll)),
              "a--1-2-3-4-0.12--5");

    const std::string big(20000, 'x');
    struct Case
    {
        size_t length;
        size_t expected;
    };
    const Case cases[] = {{0, 0}, {10238, 10238}, {10239, 10239}, {10240, 10239}, {20000, 10239}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const core::string s = Format("%.*s", int(c.length), big.c_str());
        EXPECT_EQ(s.size(), c.expected);
        EXPECT_EQ(std::strlen(s.c_str()), c.expected);
    }
    // The cut keeps the leading characters.
    const core::string s = Format("head%s", big.c_str());
    EXPECT_EQ(Text(s).substr(0, 5), "headx");
}

TEST(Format, PlaceholdersAreReplacedByIndex)
{
    struct Case
    {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"{0} and {1}", "A and B"},
        {"{1}{0}{1}", "BAB"},
        {"{2} stays", "{2} stays"}, // no third argument
        {"{x} {0", "{x} {0"},       // not placeholders
        {"{{0}}", "{A}"},
        {"{99999999999999999999999}", "{99999999999999999999999}"},
        {"", ""},
        {"no braces", "no braces"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Text(FormatWithPlaceholders(c.format, "A", "B")), c.expected);
    }
    EXPECT_EQ(Text(FormatWithPlaceholders("[{0}]", static_cast<const char*>(nullptr))), "[]");
    EXPECT_EQ(Text(FormatWithPlaceholders("{0}")), "{0}");
}

TEST(Format, FormatBytesBoundaries)
{
    struct Case
    {
        SInt64 count;
        const char* expected;
    };
    const Case cases[] = {
        {-1, "Unknown"},
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {0x7FFFF, "512.0 KB"},
        {0x80000, "0.5 MB"},
        {0x1FFFFFFF, "512.0 MB"},
        {0x20000000, "0.50 GB"},
        {1536 * 1024, "1.5 MB"},
        {4294967295LL, "4.00 GB"},
        // integer division first: 1048575 / 1024 = 1023 -> 0.999 -> "1.0"
        {1048575, "1.0 MB"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Text(FormatBytes(c.count)), c.expected);
    }
}

TEST(Format, NumbersToText)
{
    EXPECT_EQ(Text(IntToString(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(Text(UIntToString(4294967295u)), "4294967295");
    EXPECT_EQ(Text(UInt32ToString(7)), "7");
    EXPECT_EQ(Text(Int64ToString(-9223372036854775807LL - 1)), "-9223372036854775808");
    EXPECT_EQ(Text(UInt64ToString(18446744073709551615ULL)), "18446744073709551615");
    EXPECT_EQ(Text(DoubleToString(0.5)), "0.500000");
    // "%f" of a huge double is longer than the 256-byte buffer: cut, not overrun.
    EXPECT_EQ(DoubleToString(1e300).size(), kNumberToStringBufferSize - 1);
}

TEST(NumberParsing, IntegersSkipBlanksTakeOneSignAndWrap)
{
    struct Case
    {
        const char* text;
        size_t count;
        SInt32 i32;
        SInt64 i64;
        UInt64 u64;
    };
    const Case cases[] = {
        {"42", 2, 42, 42, 42},
        {" \t\n\v\f\r-17x", 10, -17, -17, UInt64(0) - 17},
        {"+8", 2, 8, 8, 8},
        {"--5", 3, 0, 0, 0}, // one sign only
        {"+-5", 3, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"abc", 3, 0, 0, 0},
        {"12345", 3, 123, 123, 123},                        // counted: stops at the end of the count
        {"4294967296", 10, 0, 4294967296LL, 4294967296ULL}, // 2^32 wraps to 0 in 32 bits
        {"4294967297", 10, 1, 4294967297LL, 4294967297ULL},
        {"2147483648", 10, -2147483647 - 1, 2147483648LL, 2147483648ULL},
        {"-2147483648", 11, -2147483647 - 1, -2147483648LL, UInt64(0) - 2147483648ULL},
        {"18446744073709551617", 20, 1, 1, 1}, // 2^64 + 1 wraps to 1
        {"\x01"
         "5",
         2, 0, 0, 0}, // control characters other than the blanks stop
        {"7 8", 3, 7, 7, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInt(c.text, c.count), c.i32);
        EXPECT_EQ(ParseSInt64(c.text, c.count), c.i64);
        EXPECT_EQ(ParseInt64(c.text, c.count), c.i64);
        EXPECT_EQ(ParseUInt64(c.text, c.count), c.u64);
    }
    EXPECT_EQ(ParseInt(core::string(" 12")), 12);
}

TEST(NumberParsing, FloatFormRoundsToFloatAndReadsNoExponent)
{
    struct Case
    {
        const char* text;
        float value;
        size_t used;
    };
    const Case cases[] = {
        {"1.5", 1.5f, 3},
        {"-0.25", -0.25f, 5},
        {"+3", 3.0f, 2},
        {"1e5", 1.0f, 1}, // no exponent
        {" 1", 0.0f, 0},  // no blanks skipped
        {".5", 0.0f, 0},  // starts with no digit
        {"-x", 0.0f, 0},
        {"7.", 7.0f, 2},
        {"0.1", 0.1f, 3},             // rounded to the float nearest 0.1
        {"16777217", 16777216.0f, 8}, // 2^24 + 1 is not a float: rounds to even
        {"3.14159265358979", 3.14159265f, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        size_t used = 99;
        const float value = ParseDouble(c.text, &used);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(ParseDouble(c.text), c.value);
    }
}

TEST(NumberParsing, CountedDoubleFormSkipsBlanks)
{
    struct Case
    {
        const char* text;
        size_t count;
        double value;
    };
    const Case cases[] = {
        {"  -2.5", 6, -2.5}, {"0.3", 3, 0.3},   {"12.75xyz", 8, 12.75},
        {"1.25", 3, 1.2},    {"\t+.5", 4, 0.5}, {"", 0, 0.0},
        {"abc", 3, 0.0},     {"1e3", 3, 1.0},   {"0.1234567890123456789999", 24, 0.12345678901234568},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(ParseDouble(c.text, c.count), c.value);
    }
    EXPECT_EQ(ParseDouble(core::string(" 2.5")), 2.5);
    EXPECT_EQ(ParseDouble("0.3", 3), 0.3); // one rounding, not 3 * 0.1
}

TEST(HexUtils, ByteOrderAndWordOrderDiffer)
{
    UInt8 bytes[16];
    for (int i = 0; i < 15; ++i)
        bytes[i] = UInt8(i * 17 + 1); // 01 12 23 ... ef
    bytes[15] = 0xf0;
    const char kByteOrder[] = "0112233445566778899aabbccddeeff0";
    EXPECT_EQ(Text(BytesToHex(bytes)), kByteOrder);
    EXPECT_EQ(Text(GUIDToString(bytes)), kByteOrder);

    char out[34];
    std::memset(out, '#', sizeof(out));
    BytesToHexString(bytes, 16, out);
    EXPECT_EQ(std::string(out, 32), kByteOrder);
    EXPECT_EQ(out[32], '#'); // no terminator written

    // Each 32-bit word most significant nibble first.
    Hash128 hash;
    hash.hashData.u32[0] = 0x01234567u;
    hash.hashData.u32[1] = 0x89abcdefu;
    hash.hashData.u32[2] = 0x0000000fu;
    hash.hashData.u32[3] = 0xf0000000u;
    EXPECT_EQ(Text(Hash128ToString(hash)), "0123456789abcdef0000000ff0000000");
    std::memcpy(hash.hashData.bytes, bytes, 16);
    EXPECT_EQ(Text(Hash128ToString(hash)), "3423120178675645bcab9a89f0efdecd");
}

TEST(HexUtils, HexStringToBytesRoundTripAndBadInput)
{
    UInt8 bytes[4] = {};
    EXPECT_TRUE(HexStringToBytes("0aFf7C10", 4, bytes));
    const UInt8 expected[4] = {0x0a, 0xff, 0x7c, 0x10};
    EXPECT_EQ(std::memcmp(bytes, expected, 4), 0);

    struct Case
    {
        const char* text;
        UInt8 first;
        UInt8 second;
    };
    const Case bad[] = {
        {"g1ff", 0x01, 0xff}, // 'g' is no digit: counts as 0
        {"1:ff", 0x10, 0xff},
        {"12", 0x12, 0x00}, // ends early: nothing past the NUL is read
        {"1", 0x10, 0x00},
    };
    for (const Case& c : bad)
    {
        SCOPED_TRACE(c.text);
        UInt8 out[2] = {0xEE, 0xEE};
        EXPECT_FALSE(HexStringToBytes(c.text, 2, out));
        EXPECT_EQ(out[0], c.first);
        EXPECT_EQ(out[1], c.second);
    }
}
