// Layer masks and property names through the real serialization passes: the bytes the stream
// writer produces, the type tree that describes them, and both readers (stream and safe read)
// over those bytes, including stored layouts of an older version or without a field.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/Core/Strings/PropertyName.h"
#include "Runtime/serialization/Tests/SerializationTestSupport.h"

namespace
{
struct MaskAndName
{
    SInt32 before = 0;
    BitField mask;
    PropertyName property;
    SInt32 after = 0;

    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(before, "before");
        transfer.Transfer(mask, "m_Mask");
        transfer.Transfer(property, "m_Property");
        transfer.Transfer(after, "after");
    }
};

MaskAndName MakeMaskAndName(UInt32 bits, SInt32 id)
{
    MaskAndName value;
    value.before = 7;
    value.mask.m_Bits = bits;
    value.property = PropertyName::FromID(id);
    value.after = -3;
    return value;
}

// The stored form of a property name written by hand, so readers can be given any text.
struct StoredPropertyText
{
    core::string id;
    static const char* GetTypeString() { return "string"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Align();
    }
};

TypeTreeIterator FindChild(const TypeTreeIterator& parent, const char* name)
{
    for (TypeTreeIterator it = parent.Children(); !it.IsNull(); it = it.Next())
        if (std::strcmp(it.Name(), name) == 0)
            return it;
    return TypeTreeIterator();
}
} // namespace

TEST(ValueTransfer, StreamBytesOfMaskAndPropertyName)
{
    MaskAndName value = MakeMaskAndName(0x80000001u, 42);
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(value);
    // before | m_Bits | length 2, "42", two bytes of padding | after
    const UInt8 expected[] = {7, 0, 0,   0,   0x01, 0, 0,    0x80, 2,    0,
                              0, 0, '4', '2', 0,    0, 0xFD, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);
}

TEST(ValueTransfer, TypeTreeDescribesMaskAndPropertyName)
{
    MaskAndName value;
    TypeTree tree;
    GenerateTypeTreeForValue(value, tree, 0, "MaskAndName");
    ASSERT_TRUE(tree.Validate());

    const TypeTreeIterator mask = FindChild(tree.Root(), "m_Mask");
    ASSERT_FALSE(mask.IsNull());
    EXPECT_STREQ(mask.Type(), "BitField");
    EXPECT_EQ(mask->m_Version, 2);
    EXPECT_EQ(mask->m_ByteSize, 4);
    const TypeTreeIterator bits = mask.Children();
    EXPECT_STREQ(bits.Name(), "m_Bits");
    EXPECT_STREQ(bits.Type(), "unsigned int");
    EXPECT_EQ(bits->m_MetaFlag, 0x400001u);
    EXPECT_TRUE(bits.Next().IsNull());

    const TypeTreeIterator property = FindChild(tree.Root(), "m_Property");
    ASSERT_FALSE(property.IsNull());
    EXPECT_STREQ(property.Type(), "string");
    EXPECT_EQ(property->m_ByteSize, -1);
    const TypeTreeIterator id = property.Children();
    EXPECT_STREQ(id.Name(), "id");
    EXPECT_STREQ(id.Type(), "string");
    EXPECT_NE(id->m_MetaFlag & kAlignBytesFlag, 0u); // padding follows the text
    EXPECT_TRUE(id.Next().IsNull());
    const TypeTreeIterator array = id.Children();
    EXPECT_STREQ(array.Name(), "Array");
    EXPECT_EQ(array->m_IsArray, 1);
    EXPECT_EQ(array->m_MetaFlag & 1u, 1u);
    EXPECT_STREQ(array.Children().Next().Name(), "data");
    EXPECT_STREQ(array.Children().Next().Type(), "char");
}

TEST(ValueTransfer, StreamAndSafeReadRoundTrip)
{
    const SInt32 nameID = PropertyName("_MainTex").id;
    struct Case
    {
        UInt32 bits;
        SInt32 id;
    };
    const Case cases[] = {
        {0u, 0}, {0xFFFFFFFFu, -1}, {0x80000000u, INT_MIN}, {0x00000100u, INT_MAX}, {0x0000FFFFu, nameID}};
    TypeTree tree;
    MaskAndName shape;
    GenerateTypeTreeForValue(shape, tree, 0, "MaskAndName");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        MaskAndName value = MakeMaskAndName(c.bits, c.id);
        const dynamic_array<UInt8> bytes = StreamWriteToBytes(value);

        MaskAndName streamed = MakeMaskAndName(0x1234u, 99);
        EXPECT_EQ(StreamReadValue(streamed, bytes), bytes.size());
        EXPECT_EQ(streamed.mask.m_Bits, c.bits);
        EXPECT_EQ(streamed.property.id, c.id);
        EXPECT_EQ(streamed.after, -3);

        MaskAndName safe = MakeMaskAndName(0x1234u, 99);
        SafeReadValue(safe, tree, bytes, "MaskAndName");
        EXPECT_EQ(safe.mask.m_Bits, c.bits);
        EXPECT_EQ(safe.property.id, c.id);
        EXPECT_EQ(safe.after, -3);
    }
}

TEST(ValueTransfer, SafeReadOfOlderOrIncompleteLayouts)
{
    MaskAndName value = MakeMaskAndName(0x00F0000Fu, 1234);
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(value);
    TypeTree current;
    GenerateTypeTreeForValue(value, current, 0, "MaskAndName");

    // A version-1 mask keeps its bits as stored.
    TypeTree versionOne(current);
    versionOne.Node(FindChild(versionOne.Root(), "m_Mask")).m_Version = 1;
    MaskAndName fromV1;
    SafeReadValue(fromV1, versionOne, bytes, "MaskAndName");
    EXPECT_EQ(fromV1.mask.m_Bits, 0x00F0000Fu);
    EXPECT_EQ(fromV1.property.id, 1234);
    EXPECT_EQ(fromV1.after, -3);

    // Stored without "m_Bits" and without "id": both values stay as they were, the rest is read.
    TypeTree renamed(current);
    renamed.SetName(FindChild(FindChild(renamed.Root(), "m_Mask"), "m_Bits"), "m_Other");
    renamed.SetName(FindChild(FindChild(renamed.Root(), "m_Property"), "id"), "other");
    MaskAndName kept = MakeMaskAndName(0x55u, -77);
    kept.after = 0;
    SafeReadValue(kept, renamed, bytes, "MaskAndName");
    EXPECT_EQ(kept.mask.m_Bits, 0x55u);
    EXPECT_EQ(kept.property.id, -77);
    EXPECT_EQ(kept.after, -3);
}

TEST(ValueTransfer, ReadersParseTheStoredTextAsADecimalInteger)
{
    struct Case
    {
        const char* text;
        SInt32 id;
    };
    const Case cases[] = {{"42", 42}, {" -17x", -17}, {"+8", 8},
                          {"", 0},    {"abc", 0},     {"4294967297", 1}}; // the accumulator wraps modulo 2^32
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        StoredPropertyText stored;
        stored.id = core::string(c.text);
        const dynamic_array<UInt8> bytes = StreamWriteToBytes(stored);
        TypeTree tree;
        GenerateTypeTreeForValue(stored, tree, 0, "string");

        PropertyName streamed = PropertyName::FromID(99);
        EXPECT_EQ(StreamReadValue(streamed, bytes), bytes.size());
        EXPECT_EQ(streamed.id, c.id);
        PropertyName safe = PropertyName::FromID(99);
        SafeReadValue(safe, tree, bytes, "string");
        EXPECT_EQ(safe.id, c.id);
    }
}
