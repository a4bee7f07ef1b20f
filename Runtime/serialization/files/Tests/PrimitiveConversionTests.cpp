// The safe read's primitive conversions: widening, narrowing, bool, floating point and class IDs.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/files/PrimitiveConversions.h"

namespace
{
template <class T>
struct OneValue
{
    T value{};
    template <class TransferType>
    void Transfer(TransferType& transfer)
    {
        transfer.Transfer(value, "value");
    }
};

// Reads a stored value of type Stored (given as its little-endian bytes) into a Wanted field.
template <class Stored, class Wanted>
Wanted Convert(Stored stored, Wanted initial, bool bigEndian = false)
{
    OneValue<Stored> source{stored};
    TypeTree tree;
    GenerateTypeTreeForValue(source, tree, 0, "Holder");
    UInt8 bytes[8] = {};
    std::memcpy(bytes, &stored, sizeof(Stored));
    if (bigEndian)
        for (size_t i = 0; i < sizeof(Stored) / 2; ++i)
            std::swap(bytes[i], bytes[sizeof(Stored) - 1 - i]);
    MemoryBufferReader reader(bytes, sizeof(Stored), 256);
    SafeReadTransfer transfer(bigEndian ? UInt32(kSwapEndianess) : 0u);
    transfer.SetupRead(reader, tree.Root(), 0, sizeof(Stored));
    OneValue<Wanted> target{initial};
    transfer.TransferRoot(target, "Holder");
    return target.value;
}

class PrimitiveConversions : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetPrimitiveTypeConversions();
        RegisterPrimitiveTypeConversions();
    }
    void TearDown() override { ResetPrimitiveTypeConversions(); }
};
} // namespace

TEST_F(PrimitiveConversions, IntegerWidthsAndSignedness)
{
    EXPECT_EQ((Convert<UInt16, SInt16>(65535, 0)), -1);
    EXPECT_EQ((Convert<UInt16, SInt32>(65535, 0)), 65535);
    EXPECT_EQ((Convert<SInt8, UInt64>(-1, 0)), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ((Convert<UInt8, UInt64>(255, 0)), 255u);
    EXPECT_EQ((Convert<SInt32, bool>(256, false)), true);
    EXPECT_EQ((Convert<SInt32, UInt8>(256, 7)), 0);
    EXPECT_EQ((Convert<SInt16, UInt32>(-2, 0)), 0xFFFFFFFEu);
    EXPECT_EQ((Convert<UInt32, SInt64>(0xFFFFFFFFu, 0)), 0xFFFFFFFFll);
    EXPECT_EQ((Convert<UInt64, SInt32>(0x1122334455667788ull, 0)), 0x55667788);
    EXPECT_EQ((Convert<SInt32, bool>(0, true)), false);
}

TEST_F(PrimitiveConversions, MissingRowsLeaveTheField)
{
    EXPECT_EQ((Convert<SInt64, SInt32>(5, 42)), 42);   // nothing converts from SInt64
    EXPECT_EQ((Convert<float, SInt32>(1.5f, 42)), 42); // nor from float to an integer
}

TEST_F(PrimitiveConversions, FloatingPoint)
{
    EXPECT_EQ((Convert<float, double>(0.1f, 0.0)), double(0.1f));
    EXPECT_EQ((Convert<double, float>(0.1, 0.0f)), 0.1f);
    EXPECT_EQ((Convert<SInt32, float>(16777217, 0.0f)), 16777216.0f);
}

TEST_F(PrimitiveConversions, BigEndianStoredValue)
{
    EXPECT_EQ((Convert<UInt64, SInt32>(256, 0, true)), 256);
    EXPECT_EQ((Convert<SInt16, SInt32>(-300, 0, true)), -300);
}

TEST_F(PrimitiveConversions, ClassIDsToTypes)
{
    struct Case
    {
        UInt16 stored;
        bool null;
    };
    for (const Case& c : {Case{0xFFFF, true}, Case{114, false}})
    {
        OneValue<UInt16> source{c.stored};
        TypeTree tree;
        GenerateTypeTreeForValue(source, tree, 0, "Holder");
        MemoryBufferReader reader(&c.stored, 2, 256);
        SafeReadTransfer transfer(0);
        transfer.SetupRead(reader, tree.Root(), 0, 2);
        ASSERT_EQ(transfer.BeginTransfer("Base", "Holder", nullptr, true), StoredFieldMatch::Structure);
        ConversionFunction converter = nullptr;
        ASSERT_EQ(transfer.BeginTransfer("value", "Type*", &converter, false), StoredFieldMatch::OtherType);
        ASSERT_NE(converter, nullptr);
        const TypeDescriptor* type = reinterpret_cast<const TypeDescriptor*>(1);
        converter(&type, transfer);
        transfer.EndTransfer();
        transfer.EndTransfer();
        if (c.null)
            EXPECT_EQ(type, nullptr);
        else
            EXPECT_EQ(type, TypeRegistry::FindByPersistentClassID(114));
    }
}

TEST_F(PrimitiveConversions, ClearedTableStaysEmpty)
{
    ClearTypeConversions();
    RegisterPrimitiveTypeConversions();
    EXPECT_EQ(FindTypeConversion("int", "float"), nullptr);
}
