// Stream write/read round trips, byte order, hostile counts, generated type trees, and the safe
// read of data written by an older layout of a class.
#include <gtest/gtest.h>

#include "Runtime/Core/Curves/AnimationCurve.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/serialization/StreamingInfo.h"
#include "Runtime/serialization/Tests/SerializationTestSupport.h"

namespace
{
struct FlagAndCount
{
    bool enabled = false;
    SInt32 count = 0;
    static const char* GetTypeString() { return "FlagAndCount"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(count, "count");
    }
};

struct NamedText
{
    core::string text;
    static const char* GetTypeString() { return "NamedText"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(text, "text");
        transfer.Align();
    }
};

struct Record
{
    core::string name;
    dynamic_array<SInt32> values;
    Vector3f position;
    dynamic_array<Vector2f> points;
    dynamic_array<UInt16> shorts;
    AnimationCurve curve;
    static const char* GetTypeString() { return "Record"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(values, "m_Values");
        transfer.Transfer(position, "m_Position");
        transfer.Transfer(points, "m_Points");
        transfer.Transfer(shorts, "m_Shorts");
        transfer.Align();
        transfer.Transfer(curve, "m_Curve");
    }
};

Record MakeRecord()
{
    Record r;
    r.name = "player one";
    r.values = {3, -1, 70000};
    r.position = Vector3f(1.5f, -2.0f, 3.25f);
    r.points = {Vector2f(1, 2), Vector2f(-3, 4)};
    r.shorts = {1, 0xFFFF, 0x1234};
    r.curve.AddKey(AnimationCurve::Key(0.0f, 1.0f));
    r.curve.AddKey(AnimationCurve::Key(2.0f, -1.0f));
    return r;
}

void ExpectSameRecord(const Record& a, const Record& b)
{
    EXPECT_STREQ(a.name.c_str(), b.name.c_str());
    ASSERT_EQ(a.values.size(), b.values.size());
    for (size_t i = 0; i < a.values.size(); ++i)
        EXPECT_EQ(a.values[i], b.values[i]);
    EXPECT_EQ(a.position.x, b.position.x);
    EXPECT_EQ(a.position.z, b.position.z);
    ASSERT_EQ(a.points.size(), b.points.size());
    EXPECT_EQ(a.points[1].x, b.points[1].x);
    ASSERT_EQ(a.shorts.size(), b.shorts.size());
    EXPECT_EQ(a.shorts[2], b.shorts[2]);
    ASSERT_EQ(a.curve.GetKeyCount(), b.curve.GetKeyCount());
    EXPECT_EQ(a.curve.GetKey(1).value, b.curve.GetKey(1).value);
}
} // namespace

namespace
{
struct Single
{
    SInt32 value = 0;
    dynamic_array<UInt16> shorts;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(shorts, "shorts");
    }
};

struct Fixed
{
    Vector3f v;
    SInt64 big = 0;
    float f = 0;
    ColorRGBAf color;
    Matrix4x4f matrix;
    static const char* GetTypeString() { return "Fixed"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(v, "v");
        transfer.Transfer(big, "big");
        transfer.Transfer(f, "f");
        transfer.Transfer(color, "color");
        transfer.Transfer(matrix, "matrix");
    }
};

struct Debuggable
{
    SInt32 a = 0, b = 0, c = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b", kDebugPropertyMask);
        transfer.Transfer(c, "c");
    }
};

struct Nested
{
    dynamic_array<UInt8> bytes;
    static const char* GetTypeString() { return "Nested"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(bytes, "bytes");
        transfer.Align();
    }
};

struct Outer
{
    dynamic_array<Nested> items;
    SInt32 after = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(items, "items");
        transfer.Transfer(after, "after");
    }
};

struct OnlyAfter
{
    SInt32 after = -5;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(after, "after");
    }
};
} // namespace

TEST(StreamTransfer, BoolThenIntIsPaddedToFour)
{
    FlagAndCount value{true, 0x11223344};
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(value);
    const UInt8 expected[] = {1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11};
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof(expected)));
    FlagAndCount read;
    EXPECT_EQ(StreamReadValue(read, bytes), 8u);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.count, 0x11223344);
}

TEST(StreamTransfer, StringLengthAndPadding)
{
    struct Case
    {
        const char* text;
        size_t bytes;
    };
    for (const Case& c : {Case{"", 4}, Case{"hello", 12}, Case{"four", 8}})
    {
        SCOPED_TRACE(c.text);
        NamedText value{core::string(c.text)};
        const dynamic_array<UInt8> bytes = StreamWriteToBytes(value);
        EXPECT_EQ(bytes.size(), c.bytes);
        NamedText read;
        EXPECT_EQ(StreamReadValue(read, bytes), c.bytes);
        EXPECT_STREQ(read.text.c_str(), c.text);
    }
}

TEST(StreamTransfer, RecordRoundTripsAcrossSmallBlocks)
{
    Record value = MakeRecord();
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(value);
    for (size_t blockSize : {size_t(16), size_t(256)})
    {
        Record read;
        EXPECT_EQ(StreamReadValue(read, bytes, 0, blockSize), bytes.size());
        ExpectSameRecord(value, read);
    }
}

TEST(StreamTransfer, SwapOptionReadsBigEndianValues)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    for (UInt8 b : {0, 0, 0, 1, 0, 0, 0, 2, 0x12, 0x34, 0xAB, 0xCD})
        bytes.push_back(b);
    Single swapped;
    StreamReadValue(swapped, bytes, kSwapEndianess);
    EXPECT_EQ(swapped.value, 1);
    ASSERT_EQ(swapped.shorts.size(), 2u);
    EXPECT_EQ(swapped.shorts[0], 0x1234);
    EXPECT_EQ(swapped.shorts[1], 0xABCD);
    Single plain;
    StreamReadValue(plain, bytes, 0);
    EXPECT_EQ(plain.value, 16777216);
    EXPECT_EQ(plain.shorts.size(), 0u); // 0x02000000 elements cannot fit in 4 bytes: corrupt
}

TEST(StreamTransfer, HostileCountsAreRefusedNotAllocated)
{
    for (SInt32 count : {0x7FFFFFFF, -1, 9})
    {
        SCOPED_TRACE(count);
        Record read;
        dynamic_array<UInt8> bytes(kMemTempAlloc);
        bytes.resize(40);
        std::memcpy(bytes.data(), &count, 4); // the name's length
        ScopedLogCapture log;
        StreamReadValue(read, bytes);
        if (count == 9)
        {
            EXPECT_EQ(read.name.size(), 9u);
            continue;
        }
        EXPECT_EQ(read.name.size(), 0u);
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains("is corrupted!"));
    }
}

TEST(TypeTreeTransfer, FixedSizeClassByteSizeMatchesWrittenBytes)
{
    Fixed value;
    TypeTree tree;
    GenerateTypeTreeForValue(value, tree, 0, "Fixed");
    EXPECT_EQ(tree.Root()->m_ByteSize, static_cast<SInt32>(StreamWriteToBytes(value).size()));
    // Byte offsets of the generated tree locate each field in the object.
    const TypeTreeIterator big = tree.Root().Children().Next();
    EXPECT_STREQ(big.Name(), "big");
    EXPECT_STREQ(big.Type(), "SInt64");
    EXPECT_EQ(big.GetByteOffset(), static_cast<SInt32>(offsetof(Fixed, big)));
    EXPECT_EQ(tree.Root().Children()->m_MetaFlag & 0x200000u, 0x200000u); // vectors are flow style
}

TEST(TypeTreeTransfer, ContainersAlignmentAndIndices)
{
    Record value = MakeRecord();
    TypeTree tree;
    GenerateTypeTreeForValue(value, tree, 0, "Record");
    const TypeTreeIterator name = tree.Root().Children();
    EXPECT_STREQ(name.Type(), "string");
    EXPECT_EQ(name->m_ByteSize, -1);
    EXPECT_NE(name->m_MetaFlag & kAlignBytesFlag, 0u);
    const TypeTreeIterator array = name.Children();
    EXPECT_STREQ(array.Name(), "Array");
    EXPECT_EQ(array->m_IsArray, 1);
    EXPECT_EQ(array->m_MetaFlag & 1u, 1u);
    EXPECT_STREQ(array.Children().Name(), "size");
    EXPECT_STREQ(array.Children().Next().Type(), "char");
    EXPECT_NE(tree.Root()->m_MetaFlag & kAnyChildUsesAlignBytesFlag, 0u);
    EXPECT_TRUE(tree.Validate());

    // Option 0x20 gives fields flagged 0x1000 no running index.
    Debuggable debuggable;
    TypeTree withOption;
    GenerateTypeTreeForValue(debuggable, withOption, kIgnoreDebugPropertiesForIndex, "Debuggable");
    const TypeTreeIterator a = withOption.Root().Children();
    EXPECT_EQ(a->m_Index, 1);
    EXPECT_EQ(a.Next()->m_Index, -1);
    EXPECT_EQ(a.Next().Next()->m_Index, 2);
}

namespace
{
struct LayoutV1
{
    SInt32 a = 0;
    dynamic_array<SInt32> removed;
    SInt32 speed = 0;
    SInt32 asFloat = 0;
    SInt64 big = 0;
    core::string tail;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(removed, "removed");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(asFloat, "asFloat");
        transfer.Transfer(big, "big");
        transfer.Transfer(tail, "tail");
        transfer.Align();
    }
};
struct LayoutV2
{
    SInt32 added = 77;
    SInt32 a = 0;
    SInt32 simulationSpeed = 0;
    float asFloat = 0;
    SInt32 big = 5;
    core::string tail;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(added, "added");
        transfer.Transfer(a, "a");
        transfer.Transfer(simulationSpeed, "simulationSpeed");
        transfer.Transfer(asFloat, "asFloat");
        transfer.Transfer(big, "big");
        transfer.Transfer(tail, "tail");
        transfer.Align();
    }
};
bool TestIntToFloat(void* data, SafeReadTransfer& transfer)
{
    SInt32 stored = 0;
    transfer.ReadCurrent(stored);
    *static_cast<float*>(data) = static_cast<float>(stored);
    return true;
}
} // namespace

TEST(SafeReadTransfer, ReadsOlderLayoutByName)
{
    RegisterFieldNameConversion("LayoutV2", "speed", "simulationSpeed");
    RegisterTypeConversion("int", "float", &TestIntToFloat);
    LayoutV1 old;
    old.a = 11;
    old.removed = {1, 2, 3, 4};
    old.speed = 42;
    old.asFloat = -9;
    old.big = 1ll << 40;
    old.tail = "end";
    TypeTree stored;
    GenerateTypeTreeForValue(old, stored, 0, "LayoutV1");
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(old);

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        // The big-endian twin: every multi-byte value swapped (a, count, 4 elements, speed, asFloat,
        // big, the tail's length; the tail's characters stay).
        const dynamic_array<UInt8> input =
            bigEndian ? SwapFields(bytes, {4, 4, 4, 4, 4, 4, 4, 4, 8, 4}) : bytes;
        LayoutV2 read;
        ScopedLogCapture log;
        const size_t consumed =
            SafeReadValue(read, stored, input, "LayoutV2", bigEndian ? UInt32(kSwapEndianess) : 0u);
        EXPECT_EQ(read.added, 77);           // not stored: keeps its value
        EXPECT_EQ(read.a, 11);               // found by the full search after the added field missed
        EXPECT_EQ(read.simulationSpeed, 42); // stored under its former name
        EXPECT_EQ(read.asFloat, -9.0f);      // stored as int, converted
        EXPECT_EQ(read.big, 5);              // SInt64 -> int has no converter: unchanged
        EXPECT_STREQ(read.tail.c_str(), "end");
        EXPECT_EQ(consumed, bytes.size() - 1); // the padding after the last field is never visited
        EXPECT_EQ(log.Count(), 0u);
    }
    ClearFieldNameConversions();
    ClearTypeConversionTable();
}

namespace
{
struct Rgb
{
    UInt8 r = 0, g = 0, b = 0;
    static const char* GetTypeString() { return "Rgb"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Align();
    }
};
struct Palette
{
    SInt32 version = 0;
    dynamic_array<Rgb> colors;
    SInt32 after = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(version, "version");
        transfer.Transfer(colors, "colors");
        transfer.Transfer(after, "after");
    }
};
struct PaletteReordered
{
    dynamic_array<Rgb> colors;
    SInt32 after = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(colors, "colors");
        transfer.Transfer(after, "after");
    }
};
} // namespace

TEST(SafeReadTransfer, PaddedElementsAreFoundByWalking)
{
    Palette palette;
    palette.version = 3;
    for (UInt8 i = 0; i < 5; ++i)
        palette.colors.push_back(Rgb{UInt8(i), UInt8(10 + i), UInt8(20 + i)});
    palette.after = 1234;
    TypeTree stored;
    GenerateTypeTreeForValue(palette, stored, 0, "Palette");
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(palette);
    ASSERT_EQ(bytes.size(), 4u + 4u + 5u * 4u + 4u);
    PaletteReordered read;
    SafeReadValue(read, stored, bytes, "Palette");
    ASSERT_EQ(read.colors.size(), 5u);
    for (UInt8 i = 0; i < 5; ++i)
    {
        EXPECT_EQ(read.colors[i].r, i);
        EXPECT_EQ(read.colors[i].b, 20 + i);
    }
    EXPECT_EQ(read.after, 1234);
}

namespace
{
struct NarrowTail
{
    SInt32 head = 0;
    dynamic_array<UInt8> values;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(head, "head");
        transfer.Transfer(values, "values");
    }
};
struct WideTail
{
    SInt32 head = 0;
    dynamic_array<SInt32> values;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(head, "head");
        transfer.Transfer(values, "values");
    }
};
} // namespace

// The count check measures the stored elements: six stored bytes read into ints at the very end of
// the data are a valid array, not a count the data cannot hold.
TEST(SafeReadTransfer, NarrowStoredElementsAtTheEndAreNotACorruptCount)
{
    NarrowTail stored;
    stored.head = 7;
    for (UInt8 v : {1, 2, 3, 250, 5, 6})
        stored.values.push_back(v);
    TypeTree tree;
    GenerateTypeTreeForValue(stored, tree, 0, "Tail");
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(stored);
    ScopedLogCapture log;
    WideTail read;
    SafeReadValue(read, tree, bytes, "Tail");
    EXPECT_EQ(read.head, 7);
    EXPECT_EQ(read.values.size(), 6u); // before, the whole read was marked corrupt here
    EXPECT_EQ(log.Count(), 0u);
}

TEST(SafeReadTransfer, CorruptCountsStopTheSkipInsteadOfLooping)
{
    Outer outer;
    outer.items.resize(2);
    outer.items[0].bytes = {1, 2, 3};
    outer.after = 99;
    TypeTree stored;
    GenerateTypeTreeForValue(outer, stored, 0, "Outer");
    const dynamic_array<UInt8> good = StreamWriteToBytes(outer);
    {
        OnlyAfter read;
        SafeReadValue(read, stored, good, "Outer");
        EXPECT_EQ(read.after, 99);
    }
    for (SInt32 badCount : {0x7FFFFFFF, -3})
    {
        SCOPED_TRACE(badCount);
        dynamic_array<UInt8> bad(good);
        std::memcpy(bad.data(), &badCount, 4);
        OnlyAfter read;
        ScopedLogCapture log;
        SafeReadValue(read, stored, bad, "Outer");
        EXPECT_EQ(read.after, -5);
        EXPECT_TRUE(log.Contains("is corrupted!"));
        Outer full;
        SafeReadValue(full, stored, bad, "Outer");
        EXPECT_EQ(full.items.size(), 0u);
    }
}

namespace
{
struct Streamed
{
    StreamingInfo info;
    SInt32 after = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(info, "m_StreamData");
        transfer.Transfer(after, "after");
    }
};
// The same bytes as another build stores them: the record has another type name.
struct StreamedElsewhere
{
    struct Record
    {
        UInt32 offset = 0, size = 0;
        core::string path;
        static const char* GetTypeString() { return "StreamedResource"; }
        template <class T>
        void Transfer(T& transfer)
        {
            transfer.Transfer(offset, "offset");
            transfer.Transfer(size, "size");
            transfer.Transfer(path, "path");
            transfer.Align();
        }
    } info;
    SInt32 after = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(info, "m_StreamData");
        transfer.Transfer(after, "after");
    }
};
} // namespace

TEST(StreamingInfo, LayoutAndReadsUnderAnotherTypeName)
{
    Streamed value;
    value.info.offset = 4096;
    value.info.size = 300;
    value.info.path = "archive:/cab/res"; // 16 chars: no padding; "abc" below needs one byte
    value.after = -5;
    TypeTree tree;
    GenerateTypeTreeForValue(value, tree, 0, "Streamed");
    const TypeTreeIterator info = tree.Root().Children();
    EXPECT_STREQ(info.Type(), "StreamingInfo");
    EXPECT_STREQ(info.Children().Type(), "unsigned int");
    EXPECT_STREQ(info.Children().Next().Name(), "size");
    EXPECT_STREQ(info.Children().Next().Next().Type(), "string");
    EXPECT_EQ(StreamWriteToBytes(value).size(), 4u + 4u + 4u + 16u + 4u);
    value.info.path = "abc";
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(value);
    EXPECT_EQ(bytes.size(), 4u + 4u + 4u + 4u + 4u); // 3 chars padded to 4
    Streamed back;
    EXPECT_EQ(StreamReadValue(back, bytes), bytes.size());
    EXPECT_EQ(back.info.offset, 4096u);
    EXPECT_STREQ(back.info.path.c_str(), "abc");
    EXPECT_EQ(back.after, -5);

    StreamedElsewhere other;
    other.info.offset = 8;
    other.info.size = 9;
    other.info.path = "res";
    other.after = 3;
    TypeTree stored;
    GenerateTypeTreeForValue(other, stored, 0, "Streamed");
    Streamed read;
    SafeReadValue(read, stored, StreamWriteToBytes(other), "Streamed");
    EXPECT_EQ(read.info.offset, 8u);
    EXPECT_EQ(read.info.size, 9u);
    EXPECT_STREQ(read.info.path.c_str(), "res");
    EXPECT_EQ(read.after, 3);
}
