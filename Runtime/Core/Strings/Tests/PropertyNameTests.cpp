// Property-name ids: the CRC-32 of the text's bytes as a signed value, 0 for null.
#include <gtest/gtest.h>

#include "Runtime/Core/Strings/PropertyName.h"

TEST(PropertyName, IdIsTheCrc32OfTheTextBytes)
{
    struct Case
    {
        const char* text;
        size_t length;
        UInt32 crc;
    };
    const Case cases[] = {
        {"123456789", 9, 0xCBF43926u},
        {"a", 1, 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 43, 0x414FA339u},
        {"", 0, 0u},
        {"123456789", 1, 0x83DCEFB7u}, // only the counted bytes: "1"
        {"a\0b", 3, 0x15E87871u},      // an embedded NUL is a byte like any other
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PropertyNameIDFromText(c.text, c.length), static_cast<SInt32>(c.crc));
    }
    EXPECT_EQ(PropertyName("123456789").id, static_cast<SInt32>(0xCBF43926u));
    EXPECT_LT(PropertyName("123456789").id, 0); // the top bit makes the id negative, not truncated
    EXPECT_EQ(PropertyName(static_cast<const char*>(nullptr)).id, 0);
    EXPECT_EQ(PropertyNameIDFromText(nullptr, 5), 0);
    EXPECT_TRUE(PropertyName("").IsEmpty());
    EXPECT_EQ(PropertyName("_Color"), PropertyName::FromID(PropertyNameIDFromText("_Color", 6)));
    EXPECT_NE(PropertyName("_Color"), PropertyName("_color"));
}
