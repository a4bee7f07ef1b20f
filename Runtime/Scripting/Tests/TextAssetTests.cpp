// Text asset: its stream form (length, bytes, padding to 4) survives any content, zero bytes
// included; its type tree declares the text as a string; scripts get the bytes as a byte array.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/Tests/ManagerTestScripts.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"

namespace
{
size_t TextAssetTest_Read(TextAsset& asset, const dynamic_array<UInt8>& bytes)
{
    MemoryBufferReader reader(bytes.data(), bytes.size(), 256);
    StreamReadTransfer transfer(0);
    transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
    asset.VirtualTransfer(transfer);
    return transfer.GetCachedReader().End();
}
} // namespace

TEST(TextAsset, StreamFormPadsTheTextToFourBytesAndReadsItBack)
{
    struct Case
    {
        const char* text;
        size_t length;
        size_t paddedBytes; // the text's length field, its bytes and the padding
    };
    const Case cases[] = {
        {"", 0, 4}, {"a", 1, 8}, {"abc", 3, 8}, {"abcd", 4, 8}, {"abcde", 5, 12}, {"a\0b\0\xff", 5, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        TextAsset* asset = CreateObjectFromCode<TextAsset>();
        asset->SetName("abcd"); // a name of 4 bytes needs no padding of its own
        asset->SetScriptText(c.text, c.length);
        const dynamic_array<UInt8> bytes = StreamWriteToBytes(*asset);
        const size_t nameBytes = 8;
        ASSERT_EQ(bytes.size(), nameBytes + c.paddedBytes);
        SInt32 length = -1;
        std::memcpy(&length, bytes.data() + nameBytes, 4);
        EXPECT_EQ(length, static_cast<SInt32>(c.length));
        EXPECT_EQ(0, std::memcmp(bytes.data() + nameBytes + 4, c.text, c.length));
        for (size_t i = nameBytes + 4 + c.length; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], 0) << "padding byte " << i;

        TextAsset* copy = CreateObjectFromCode<TextAsset>();
        EXPECT_EQ(TextAssetTest_Read(*copy, bytes), bytes.size());
        EXPECT_STREQ(copy->GetName(), "abcd");
        ASSERT_EQ(copy->GetScriptText().size(), c.length);
        EXPECT_EQ(0, std::memcmp(copy->GetScriptText().c_str(), c.text, c.length));
        DestroyObjectImmediate(asset);
        DestroyObjectImmediate(copy);
    }
}

TEST(TextAsset, TypeTreeDeclaresTheTextAsAHiddenUnvalidatedString)
{
    TextAsset* asset = CreateObjectFromCode<TextAsset>();
    TypeTree tree(kMemTypeTree);
    TypeTreeTransfer transfer(tree, 0, asset, sizeof(TextAsset));
    asset->VirtualTransfer(transfer);

    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "TextAsset");
    TypeTreeIterator name = root.Children();
    ASSERT_FALSE(name.IsNull());
    EXPECT_STREQ(name.Name(), "m_Name");
    TypeTreeIterator script = name.Next();
    ASSERT_FALSE(script.IsNull());
    EXPECT_STREQ(script.Name(), "m_Script");
    EXPECT_STREQ(script.Type(), "string");
    EXPECT_EQ(script->m_MetaFlag & 0x4000001u, 0x4000001u);
    EXPECT_NE(script->m_MetaFlag & kAlignBytesFlag, 0u) << "the fields after the text start aligned";
    TypeTreeIterator array = script.Children();
    ASSERT_FALSE(array.IsNull());
    EXPECT_STREQ(array.Name(), "Array");
    TypeTreeIterator element = array.Children().Next(); // after the size
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "char");
    EXPECT_EQ(element->m_ByteSize, 1);
    EXPECT_TRUE(script.Next().IsNull());
    DestroyObjectImmediate(asset);
}

TEST(TextAsset, BytesAreACopyOfTheContentAsAByteArray)
{
    TextAsset* asset = CreateObjectFromCode<TextAsset>();
    EXPECT_EQ(asset->GetBytes(), nullptr) << "no byte class before the script classes are set up";

    ScriptRuntimeManager* manager = managertests::CreateAwakeManagerTestManager();
    const ScriptingClassPtr byteArrayClass = ScriptingArrayClass(manager->GetCommonClasses().byte, 1);
    ScriptingArrayPtr empty = asset->GetBytes();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(empty), 0u);
    EXPECT_EQ(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(empty)), byteArrayClass);

    const char content[] = {'k', '\0', 'v', '\xfe'};
    asset->SetScriptText(content, sizeof(content));
    ScriptingArrayPtr bytes = asset->GetBytes();
    ASSERT_EQ(GetScriptingArrayLength(bytes), sizeof(content));
    EXPECT_EQ(0, std::memcmp(ScriptingArrayElementAddress(bytes, 1, 0), content, sizeof(content)));
    asset->SetScriptText("other", 5);
    EXPECT_EQ(*ScriptingArrayElementAddress<char>(bytes, 0), 'k') << "the array is a copy";

    managertests::DestroyManagerTestManager(manager);
    DestroyObjectImmediate(asset);
}
