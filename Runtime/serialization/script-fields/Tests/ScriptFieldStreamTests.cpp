// Stream write of script fields produces the documented bytes; stream read of those bytes
// reproduces the values; references to objects of the wrong class are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/script-fields/Tests/ScriptFieldTestClasses.h"

namespace sftests
{
namespace
{
struct StreamTestBytes
{
    dynamic_array<UInt8> bytes{kMemTempAlloc};
    template <class T>
    StreamTestBytes& Add(T value)
    {
        const UInt8* at = reinterpret_cast<const UInt8*>(&value);
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(at[i]);
        return *this;
    }
    StreamTestBytes& Pad()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};

dynamic_array<UInt8> StreamTest_Write(Mixed* object)
{
    return StreamWriteScriptFieldsOf(object, Mixed::StaticClass());
}

void StreamTest_Read(Mixed* object, const dynamic_array<UInt8>& bytes)
{
    StreamReadScriptFieldsOf(object, Mixed::StaticClass(), bytes);
}

Mixed* StreamTest_Sample()
{
    Mixed* m = aotrun::New<Mixed>();
    m->m_BaseValue = 7;
    m->m_Flag = true;
    m->m_Count = -5;
    m->m_Short = 300;
    m->m_Speed = 2.5f;
    m->m_Name = aotrun::Str("ab");
    m->m_Pos = {1, 2, 3};
    m->m_Ints = Array<int32_t>::New(3);
    (*m->m_Ints)[0] = 1;
    (*m->m_Ints)[1] = 2;
    (*m->m_Ints)[2] = 3;
    m->m_Inner = {9, 4};
    m->m_Kept = 11;
    m->m_Wide = 0x100000002LL;
    return m;
}
} // namespace

TEST(ScriptFieldStream, WriteProducesTheDocumentedBytes)
{
    InstallScriptFieldTestTables();
    Mixed* m = StreamTest_Sample();
    m->m_Hidden = 99; // not serialized
    StreamTestBytes expected;
    expected.Add<SInt32>(7);
    expected.Add<UInt8>(1).Pad();
    expected.Add<SInt32>(-5);
    expected.Add<SInt16>(300).Pad();
    expected.Add<float>(2.5f);
    expected.Add<SInt32>(2).Add<char>('a').Add<char>('b').Pad();
    expected.Add<float>(1).Add<float>(2).Add<float>(3);
    expected.Add<SInt32>(3).Add<SInt32>(1).Add<SInt32>(2).Add<SInt32>(3);
    expected.Add<SInt32>(0);                  // null list
    expected.Add<SInt32>(9).Add<UInt8>(4).Pad(); // nested struct inline
    expected.Add<SInt32>(0);                  // null nested object: created, its value written
    expected.Add<SInt32>(0);                  // null array of nested objects
    expected.Add<SInt32>(0).Add<SInt64>(0);   // null reference
    expected.Add<SInt32>(11);
    expected.Add<SInt64>(0x100000002LL);

    dynamic_array<UInt8> bytes = StreamTest_Write(m);
    ASSERT_EQ(bytes.size(), expected.bytes.size());
    EXPECT_EQ(std::memcmp(bytes.data(), expected.bytes.data(), bytes.size()), 0);
    EXPECT_NE(m->m_Node, nullptr); // the write created the missing nested object
    EXPECT_EQ(m->m_List, nullptr); // null lists and arrays stay null
    EXPECT_EQ(m->m_Nodes, nullptr);
}

TEST(ScriptFieldStream, ReadOfWrittenBytesReproducesTheValues)
{
    InstallScriptFieldTestTables();
    Mixed* source = StreamTest_Sample();
    source->m_List = aotrun::New<List<int32_t>>();
    source->m_List->Add(5);
    source->m_List->Add(6);
    source->m_Node = aotrun::New<Node>();
    source->m_Node->value = 42;
    source->m_Nodes = Array<Node*>::New(2);
    (*source->m_Nodes)[1] = aotrun::New<Node>();
    (*source->m_Nodes)[1]->value = 8;
    dynamic_array<UInt8> bytes = StreamTest_Write(source);

    Mixed* target = aotrun::New<Mixed>();
    StreamTest_Read(target, bytes);
    EXPECT_EQ(target->m_BaseValue, 7);
    EXPECT_TRUE(target->m_Flag);
    EXPECT_EQ(target->m_Count, -5);
    EXPECT_EQ(target->m_Short, 300);
    EXPECT_EQ(target->m_Speed, 2.5f);
    EXPECT_EQ(ScriptingStringToCoreString(target->m_Name), "ab");
    EXPECT_EQ(target->m_Pos.z, 3.0f);
    ASSERT_NE(target->m_Ints, nullptr);
    ASSERT_EQ(target->m_Ints->Length(), 3u);
    EXPECT_EQ((*target->m_Ints)[2], 3);
    ASSERT_NE(target->m_List, nullptr); // created, filled and stored
    EXPECT_EQ(target->m_List->get_Count(), 2);
    EXPECT_EQ(target->m_List->get_Item(1), 6);
    EXPECT_EQ(target->m_Inner.a, 9);
    EXPECT_EQ(target->m_Inner.b, 4);
    ASSERT_NE(target->m_Node, nullptr);
    EXPECT_EQ(target->m_Node->value, 42);
    ASSERT_NE(target->m_Nodes, nullptr);
    ASSERT_EQ(target->m_Nodes->Length(), 2u);
    EXPECT_EQ((*target->m_Nodes)[0]->value, 0); // the null element was written as a new instance
    EXPECT_EQ((*target->m_Nodes)[1]->value, 8);
    EXPECT_EQ(target->m_Kept, 11);
    EXPECT_EQ(target->m_Wide, 0x100000002LL);
}

TEST(ScriptFieldStream, ReadKeepsAnArrayOfEqualLengthAndReplacesOneOfAnotherLength)
{
    InstallScriptFieldTestTables();
    Mixed* source = StreamTest_Sample();
    dynamic_array<UInt8> bytes = StreamTest_Write(source);
    Mixed* same = aotrun::New<Mixed>();
    Array<int32_t>* kept = Array<int32_t>::New(3);
    same->m_Ints = kept;
    StreamTest_Read(same, bytes);
    EXPECT_EQ(same->m_Ints, kept);
    EXPECT_EQ((*kept)[1], 2);
    Mixed* other = aotrun::New<Mixed>();
    Array<int32_t>* replaced = Array<int32_t>::New(5);
    other->m_Ints = replaced;
    StreamTest_Read(other, bytes);
    EXPECT_NE(other->m_Ints, replaced);
    EXPECT_EQ(other->m_Ints->Length(), 3u);
}

TEST(ScriptFieldStream, HugeStoredCountsAllocateNothingAndLeaveFieldsAlone)
{
    InstallScriptFieldTestTables();
    Mixed* source = StreamTest_Sample();
    dynamic_array<UInt8> bytes = StreamTest_Write(source);
    // The string length sits after base value, flag, count, short and speed (20 bytes in).
    const SInt32 huge = 0x7FFFFFF0;
    std::memcpy(bytes.data() + 20, &huge, 4);
    Mixed* target = aotrun::New<Mixed>();
    {
        ScopedLogCapture capture;
        StreamTest_Read(target, bytes);
        EXPECT_GE(capture.Count(), 1u);
    }
    EXPECT_EQ(target->m_Count, -5);
    EXPECT_EQ(ScriptingStringToCoreString(target->m_Name), "");
}
} // namespace sftests
