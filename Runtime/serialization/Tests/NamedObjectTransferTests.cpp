// Stream form of named objects: the name is a 4-byte length and its characters, padded with zeros
// to a multiple of 4, so the fields after it start aligned whatever the name's length.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/ObjectModelSerialization.h"

class AlignTestAsset : public NamedObject
{
    KOVRA_DECLARE_OBJECT(AlignTestAsset, NamedObject)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    AlignTestAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer); // no align of its own: the name's padding must come from the base
        transfer.Transfer(m_Value, "m_Value");
    }
    SInt32 m_Value = 0;
};

KOVRA_IMPLEMENT_OBJECT(AlignTestAsset, 90019);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(AlignTestAsset)

namespace
{
struct AlignTestRegistrar
{
    AlignTestRegistrar() { RegisterNativeType(AlignTestAsset::s_Type); }
};
AlignTestRegistrar s_alignTestRegistrar;
} // namespace

TEST(NamedObjectTransfer, NameIsPaddedToFourBytes)
{
    InitializeObjectModelSerialization();
    struct Case
    {
        const char* name;
        size_t nameBytes; // length field + characters + padding
    };
    const Case cases[] = {{"", 4}, {"a", 8}, {"abcd", 8}, {"abcde", 12}, {"abcdefg", 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AlignTestAsset* asset = CreateObjectFromCode<AlignTestAsset>();
        asset->SetName(c.name);
        asset->m_Value = 0x11223344;
        const dynamic_array<UInt8> bytes = StreamWriteToBytes(*asset);
        ASSERT_EQ(bytes.size(), c.nameBytes + 4);
        for (size_t i = 4 + std::strlen(c.name); i < c.nameBytes; ++i)
            EXPECT_EQ(bytes[i], 0) << "padding byte " << i;
        SInt32 value = 0;
        std::memcpy(&value, bytes.data() + c.nameBytes, 4);
        EXPECT_EQ(value, 0x11223344);

        AlignTestAsset* copy = CreateObjectFromCode<AlignTestAsset>();
        MemoryBufferReader reader(bytes.data(), bytes.size(), 256);
        StreamReadTransfer read(0);
        read.GetCachedReader().InitRead(reader, 0, bytes.size());
        copy->VirtualTransfer(read);
        EXPECT_EQ(read.GetCachedReader().End(), bytes.size());
        EXPECT_STREQ(copy->GetName(), c.name);
        EXPECT_EQ(copy->m_Value, 0x11223344);
        DestroyObjectImmediate(asset);
        DestroyObjectImmediate(copy);
    }
}

TEST(NamedObjectTransfer, GameObjectFieldsAfterTheNameAreAligned)
{
    // m_Component (count 1, the transform: file ID 4 + path ID 8 bytes), m_Layer, m_Name "abcde" + 3
    // padding, m_Tag, m_IsActive, 1 padding.
    InitializeObjectModelSerialization();
    GameObject* go = CreateGameObject("abcde");
    go->SetTag(0x0102);
    go->SetActive(false);
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(*go);
    ASSERT_EQ(bytes.size(), 4u + 12u + 4u + 12u + 4u);
    UInt16 tag = 0;
    std::memcpy(&tag, bytes.data() + 32, 2);
    EXPECT_EQ(tag, 0x0102);
    EXPECT_EQ(bytes[34], 0); // m_IsActive false
    EXPECT_EQ(bytes[35], 0); // padding
    DestroyObjectImmediate(go);
}
