// The safe-read pass over script fields: stored data described by a type tree (generated from a
// native struct whose transfer lays out the same bytes) is read into script objects by field name,
// across gained, lost, renamed and retyped fields, converted element types, references of the
// wrong class and stored counts that do not fit the data.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/PropertyName.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/Tests/SerializationTestSupport.h"
#include "Runtime/serialization/script-fields/Tests/ScriptFieldPassTestClasses.h"

namespace sftests
{
namespace
{
// --- stored layouts ------------------------------------------------------------------------------------

struct SafeTest_InnerStored
{
    SInt32 a = 0;
    UInt8 b = 0;
    static const char* GetTypeString() { return "Inner"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Align();
    }
};
struct SafeTest_NodeStored
{
    SInt32 value = 0;
    static const char* GetTypeString() { return "Node"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(value, "value");
    }
};

// The stored form of Mixed, field for field as the script stream writer lays it out.
struct SafeTest_MixedStored
{
    SInt32 m_BaseValue = 0;
    bool m_Flag = false;
    SInt32 m_Count = 0;
    SInt16 m_Short = 0;
    float m_Speed = 0;
    core::string m_Name;
    Vector3f m_Pos;
    dynamic_array<SInt32> m_Ints{kMemTempAlloc};
    dynamic_array<SInt32> m_List{kMemTempAlloc};
    SafeTest_InnerStored m_Inner;
    SafeTest_NodeStored m_Node;
    dynamic_array<SafeTest_NodeStored> m_Nodes{kMemTempAlloc};
    PPtr<Object> m_Ref;
    SInt32 m_Kept = 0;
    SInt64 m_Wide = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_BaseValue, "m_BaseValue");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Align();
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        transfer.Transfer(m_Pos, "m_Pos");
        transfer.Transfer(m_Ints, "m_Ints");
        transfer.Transfer(m_List, "m_List");
        transfer.Transfer(m_Inner, "m_Inner");
        transfer.Transfer(m_Node, "m_Node");
        transfer.Transfer(m_Nodes, "m_Nodes");
        transfer.Transfer(m_Ref, "m_Ref");
        transfer.Transfer(m_Kept, "m_Kept");
        transfer.Transfer(m_Wide, "m_Wide");
    }
};

// Values of every width, for the byte-order test.
struct SafeTest_SwapStored
{
    SInt64 m_Wide = 0;
    SInt32 m_Count = 0;
    SInt16 m_Short = 0;
    UInt8 m_Flag = 0;
    float m_Speed = 0;
    dynamic_array<SInt32> m_Ints{kMemTempAlloc};
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Wide, "m_Wide");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Align();
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Ints, "m_Ints");
    }
};

// Mixed after its class changed: a field lost (m_Removed), one renamed (m_OldCount is now
// m_Count), several retyped, m_BaseValue and m_Kept gained, a vector component lost, the nested
// struct's field renamed.
struct SafeTest_PosXZ
{
    float x = 0, z = 0;
    static const char* GetTypeString() { return "Vector3f"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(z, "z");
    }
};
struct SafeTest_InnerRenamed
{
    SInt32 oldA = 0;
    static const char* GetTypeString() { return "Inner"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(oldA, "oldA");
    }
};
struct SafeTest_MixedChanged
{
    dynamic_array<SInt32> m_Removed{kMemTempAlloc};
    SInt32 m_Flag = 0;     // was bool: int -> UInt8 conversion
    SInt32 m_OldCount = 0; // renamed
    float m_Short = 0;     // float -> SInt16: no conversion, the field keeps its value
    SInt32 m_Speed = 0;    // int -> float conversion
    SInt32 m_Name = 0;     // int -> string: no conversion, the string becomes empty
    SafeTest_PosXZ m_Pos;
    dynamic_array<SInt16> m_Ints{kMemTempAlloc}; // SInt16 elements into an int array
    dynamic_array<UInt8> m_List{kMemTempAlloc};  // UInt8 elements into a list of int
    SafeTest_InnerRenamed m_Inner;
    SInt32 m_Wide = 0; // int -> SInt64
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Removed, "m_Removed");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_OldCount, "m_OldCount");
        transfer.Transfer(m_Short, "m_Short");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Pos, "m_Pos");
        transfer.Transfer(m_Ints, "m_Ints");
        transfer.Align();
        transfer.Transfer(m_List, "m_List");
        transfer.Align();
        transfer.Transfer(m_Inner, "m_Inner");
        transfer.Transfer(m_Wide, "m_Wide");
    }
};

struct SafeTest_HolderStored
{
    PPtr<Object> ref;
    SInt32 n = 0;
    static const char* GetTypeString() { return "RefHolder"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(ref, "ref");
        transfer.Transfer(n, "n");
    }
};
struct SafeTest_OuterStored
{
    SafeTest_InnerStored inner;
    SInt32 c = 0;
    static const char* GetTypeString() { return "Outer"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(inner, "inner");
        transfer.Transfer(c, "c");
    }
};
// The stored form of Referrer (m_Holder and m_Count are not stored).
struct SafeTest_ReferrerStored
{
    PPtr<Object> m_Thing;
    dynamic_array<PPtr<Object>> m_Things{kMemTempAlloc};
    dynamic_array<SafeTest_HolderStored> m_Holders{kMemTempAlloc};
    dynamic_array<SafeTest_InnerStored> m_Inners{kMemTempAlloc};
    SafeTest_OuterStored m_Outer;
    dynamic_array<core::string> m_Texts{kMemTempAlloc};
    dynamic_array<SInt32> m_Floats{kMemTempAlloc}; // int elements into a float array
    dynamic_array<float> m_FloatList{kMemTempAlloc};
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Thing, "m_Thing");
        transfer.Transfer(m_Things, "m_Things");
        transfer.Transfer(m_Holders, "m_Holders");
        transfer.Transfer(m_Inners, "m_Inners");
        transfer.Transfer(m_Outer, "m_Outer");
        transfer.Transfer(m_Texts, "m_Texts");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_FloatList, "m_FloatList");
    }
};

// The stored form of Values: an integer vector with a component lost and one stored as SInt16, the
// engine's own matrix, property name, packed color and layer mask, and the fixed buffer as a vector.
struct SafeTest_CellStored
{
    SInt16 x = 0;
    SInt32 z = 0;
    static const char* GetTypeString() { return "int3_storage"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Align();
        transfer.Transfer(z, "z");
    }
};
struct SafeTest_Int3Stored
{
    SInt32 x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "int3_storage"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};
struct SafeTest_FixedStored
{
    dynamic_array<SInt32> buf{kMemTempAlloc};
    static const char* GetTypeString() { return "FixedHolder"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(buf, "buf");
    }
};
struct SafeTest_ValuesStored
{
    SafeTest_CellStored m_Cell;
    Matrix4x4f m_Matrix;
    PropertyName m_Prop;
    ColorRGBA32 m_Tint;
    BitField m_Layers;
    SafeTest_FixedStored m_Fixed;
    dynamic_array<SafeTest_Int3Stored> m_Cells{kMemTempAlloc};
    dynamic_array<PropertyName> m_Props{kMemTempAlloc};
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Cell, "m_Cell");
        transfer.Transfer(m_Matrix, "m_Matrix");
        transfer.Transfer(m_Prop, "m_Prop");
        transfer.Transfer(m_Tint, "m_Tint");
        transfer.Transfer(m_Layers, "m_Layers");
        transfer.Transfer(m_Fixed, "m_Fixed");
        transfer.Transfer(m_Cells, "m_Cells");
        transfer.Transfer(m_Props, "m_Props");
    }
};

// A field the class no longer has, nested Depth levels deep with an array at the bottom, so skipping
// it walks every level instead of jumping by a fixed size.
template <int Depth>
struct SafeTest_Deep
{
    SafeTest_Deep<Depth - 1> inner;
    static const char* GetTypeString() { return "Deep"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(inner, "inner");
    }
};
template <>
struct SafeTest_Deep<0>
{
    dynamic_array<SInt32> values{kMemTempAlloc};
    static const char* GetTypeString() { return "Deep"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(values, "values");
    }
};
struct SafeTest_DeepStored
{
    SafeTest_Deep<200> m_Lost;
    SInt32 m_Count = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Lost, "m_Lost");
        transfer.Transfer(m_Count, "m_Count");
    }
};

// A property name stored under a given field name, with or without its "id".
struct SafeTest_PropBody
{
    bool withID = true;
    static const char* GetTypeString() { return "string"; }
    template <class T>
    void Transfer(T& transfer)
    {
        if (!withID)
            return;
        core::string text = "77";
        transfer.Transfer(text, "id");
        transfer.Align();
    }
};
struct SafeTest_PropStored
{
    const char* name = "m_Prop";
    bool withID = true;
    template <class T>
    void Transfer(T& transfer)
    {
        SafeTest_PropBody body;
        body.withID = withID;
        transfer.Transfer(body, name);
    }
};

// A layout of one array field (the field name is a static text).
template <class E>
struct SafeTest_OnlyArray
{
    const char* name;
    dynamic_array<E> values{kMemTempAlloc};
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(values, name);
    }
};

// --- helpers -------------------------------------------------------------------------------------------

struct SafeTest_Stored
{
    TypeTree tree;
    dynamic_array<UInt8> bytes{kMemTempAlloc};
};

template <class T>
SafeTest_Stored SafeTest_Store(T& value, UInt32 options = 0)
{
    SafeTest_Stored stored;
    GenerateTypeTreeForValue(value, stored.tree, 0, "Stored");
    stored.bytes = StreamWriteToBytes(value, options);
    return stored;
}

// Reads the script fields of object as the children of the stored root, whose requested type is
// the script class's name (so renames registered for the class apply at the top too).
void SafeTest_Read(ScriptingObjectPtr object, ScriptingClassPtr klass, const SafeTest_Stored& stored,
                   UInt32 options = 0)
{
    MemoryBufferReader reader(stored.bytes.data(), stored.bytes.size(), 64);
    SafeReadTransfer transfer(options);
    transfer.SetupRead(reader, stored.tree.Root(), 0, stored.bytes.size());
    transfer.BeginTransfer(stored.tree.Root().Name(), ScriptingClassGetName(klass), nullptr, true);
    TransferScriptFields(kTransferSafeRead, &transfer, object, klass, nullptr);
    transfer.EndTransfer();
}

struct SafeTest_Objects
{
    SFPassThing* thing = CreateObject<SFPassThing>();
    SFPassThing* second = CreateObject<SFPassThing>();
    SFPassOther* other = CreateObject<SFPassOther>();
    ~SafeTest_Objects()
    {
        DestroyObjectCore(thing);
        DestroyObjectCore(second);
        DestroyObjectCore(other);
    }
    template <class T>
    static T* CreateObject()
    {
        return static_cast<T*>(Object::CreateInstanceOfType(T::GetTypeStatic(), kMemBaseObject));
    }
};
} // namespace

TEST(ScriptFieldSafeRead, ReadsBackWhatTheScriptStreamWriterWrote)
{
    InstallScriptFieldPassTables();
    SafeTest_Objects objects;
    Mixed* source = aotrun::New<Mixed>();
    source->m_BaseValue = 7;
    source->m_Flag = true;
    source->m_Count = -5;
    source->m_Short = 300;
    source->m_Speed = 2.5f;
    source->m_Name = aotrun::Str("abc");
    source->m_Pos = {1, 2, 3};
    source->m_Ints = Array<int32_t>::New(3);
    for (int i = 0; i < 3; ++i)
        (*source->m_Ints)[i] = 10 * (i + 1);
    source->m_List = aotrun::New<List<int32_t>>();
    source->m_List->Add(5);
    source->m_List->Add(6);
    source->m_Inner = {9, 4};
    source->m_Node = aotrun::New<Node>();
    source->m_Node->value = 42;
    source->m_Nodes = Array<Node*>::New(2);
    (*source->m_Nodes)[0] = aotrun::New<Node>();
    (*source->m_Nodes)[0]->value = 8;
    (*source->m_Nodes)[1] = aotrun::New<Node>();
    (*source->m_Nodes)[1]->value = 9;
    source->m_Ref = static_cast<EngineObject*>(ScriptingWrapperForInstanceID(objects.thing->GetInstanceID()));
    ASSERT_NE(source->m_Ref, nullptr);
    source->m_Kept = 11;
    source->m_Wide = 0x100000002LL;

    // The same values in the stored struct: its bytes are the script writer's, its tree describes them.
    SafeTest_MixedStored mirror;
    mirror.m_BaseValue = 7;
    mirror.m_Flag = true;
    mirror.m_Count = -5;
    mirror.m_Short = 300;
    mirror.m_Speed = 2.5f;
    mirror.m_Name = "abc";
    mirror.m_Pos = Vector3f(1, 2, 3);
    mirror.m_Ints = {10, 20, 30};
    mirror.m_List = {5, 6};
    mirror.m_Inner.a = 9;
    mirror.m_Inner.b = 4;
    mirror.m_Node.value = 42;
    mirror.m_Nodes.resize(2);
    mirror.m_Nodes[0].value = 8;
    mirror.m_Nodes[1].value = 9;
    mirror.m_Ref = PPtr<Object>(objects.thing->GetInstanceID());
    mirror.m_Kept = 11;
    mirror.m_Wide = 0x100000002LL;
    const dynamic_array<UInt8> scriptBytes = StreamWriteScriptFieldsOf(source, Mixed::StaticClass());

    {
        const SafeTest_Stored stored = SafeTest_Store(mirror);
        ASSERT_EQ(stored.bytes.size(), scriptBytes.size());
        ASSERT_EQ(std::memcmp(stored.bytes.data(), scriptBytes.data(), scriptBytes.size()), 0);
        Mixed* target = aotrun::New<Mixed>();
        ScopedLogCapture log;
        SafeTest_Read(target, Mixed::StaticClass(), stored);
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(target->m_BaseValue, 7);
        EXPECT_TRUE(target->m_Flag); // stored "bool", requested "UInt8": converted
        EXPECT_EQ(target->m_Count, -5);
        EXPECT_EQ(target->m_Short, 300);
        EXPECT_EQ(target->m_Speed, 2.5f);
        EXPECT_EQ(ScriptingStringToCoreString(target->m_Name), "abc");
        EXPECT_EQ(target->m_Pos.x, 1.0f);
        EXPECT_EQ(target->m_Pos.y, 2.0f);
        EXPECT_EQ(target->m_Pos.z, 3.0f);
        ASSERT_NE(target->m_Ints, nullptr);
        ASSERT_EQ(target->m_Ints->Length(), 3u);
        EXPECT_EQ((*target->m_Ints)[0], 10);
        EXPECT_EQ((*target->m_Ints)[2], 30);
        ASSERT_NE(target->m_List, nullptr); // a null list field receives a new list
        ASSERT_EQ(target->m_List->get_Count(), 2);
        EXPECT_EQ(target->m_List->get_Item(0), 5);
        EXPECT_EQ(target->m_List->get_Item(1), 6);
        EXPECT_EQ(target->m_Inner.a, 9);
        EXPECT_EQ(target->m_Inner.b, 4);
        ASSERT_NE(target->m_Node, nullptr);
        EXPECT_EQ(target->m_Node->value, 42);
        ASSERT_NE(target->m_Nodes, nullptr);
        ASSERT_EQ(target->m_Nodes->Length(), 2u);
        EXPECT_EQ((*target->m_Nodes)[0]->value, 8);
        EXPECT_EQ((*target->m_Nodes)[1]->value, 9);
        EXPECT_EQ(target->m_Ref, source->m_Ref);
        EXPECT_EQ(target->m_Kept, 11);
        EXPECT_EQ(target->m_Wide, 0x100000002LL);
    }
}

TEST(ScriptFieldSafeRead, DataOfTheOtherByteOrderIsSwappedPerValue)
{
    InstallScriptFieldPassTables();
    SafeTest_SwapStored value;
    value.m_Wide = 0x0807060504030201LL;
    value.m_Count = -5;
    value.m_Short = 300;
    value.m_Flag = 1;
    value.m_Speed = 2.5f;
    value.m_Ints = {0x01020304, 7};
    SafeTest_Stored stored = SafeTest_Store(value);
    // The big-endian twin: each value reversed on its own (padding is zero either way).
    stored.bytes = SwapFields(stored.bytes, {8, 4, 2, 2, 1, 3, 4, 4, 4, 4});
    Mixed* target = aotrun::New<Mixed>();
    SafeTest_Read(target, Mixed::StaticClass(), stored, kSwapEndianess);
    EXPECT_EQ(target->m_Wide, 0x0807060504030201LL);
    EXPECT_EQ(target->m_Count, -5);
    EXPECT_EQ(target->m_Short, 300);
    EXPECT_TRUE(target->m_Flag);
    EXPECT_EQ(target->m_Speed, 2.5f);
    ASSERT_NE(target->m_Ints, nullptr);
    ASSERT_EQ(target->m_Ints->Length(), 2u);
    EXPECT_EQ((*target->m_Ints)[0], 0x01020304);
    EXPECT_EQ((*target->m_Ints)[1], 7);
}

TEST(ScriptFieldSafeRead, ChangedLayoutKeepsGainedFieldsSkipsLostOnesAndConvertsRetypedOnes)
{
    InstallScriptFieldPassTables();
    RegisterFieldNameConversion("Mixed", "m_OldCount", "m_Count");
    RegisterFieldNameConversion("Inner", "oldA", "a");
    SafeTest_MixedChanged changed;
    changed.m_Removed = {1, 2, 3, 4, 5};
    changed.m_Flag = 1;
    changed.m_OldCount = 17;
    changed.m_Short = 12.0f;
    changed.m_Speed = 7;
    changed.m_Name = 99;
    changed.m_Pos.x = 4;
    changed.m_Pos.z = 6;
    changed.m_Ints = {-1, 2};
    changed.m_List = {200, 1, 3};
    changed.m_Inner.oldA = 31;
    changed.m_Wide = -5;
    const SafeTest_Stored stored = SafeTest_Store(changed);

    Mixed* target = aotrun::New<Mixed>();
    target->m_BaseValue = 70; // gained: not stored
    target->m_Kept = 71;
    target->m_Short = 72;
    target->m_Name = aotrun::Str("before");
    target->m_Pos = {0, 8, 0};
    target->m_Inner = {0, 5};
    SafeTest_Read(target, Mixed::StaticClass(), stored);

    EXPECT_EQ(target->m_BaseValue, 70);
    EXPECT_EQ(target->m_Kept, 71);
    EXPECT_TRUE(target->m_Flag);
    EXPECT_EQ(target->m_Count, 17);
    EXPECT_EQ(target->m_Short, 72); // float -> SInt16 has no conversion
    EXPECT_EQ(target->m_Speed, 7.0f);
    EXPECT_EQ(ScriptingStringToCoreString(target->m_Name), ""); // found, not convertible: empty
    EXPECT_EQ(target->m_Pos.x, 4.0f);
    EXPECT_EQ(target->m_Pos.y, 8.0f); // not stored: kept
    EXPECT_EQ(target->m_Pos.z, 6.0f);
    ASSERT_NE(target->m_Ints, nullptr);
    ASSERT_EQ(target->m_Ints->Length(), 2u);
    EXPECT_EQ((*target->m_Ints)[0], -1);
    EXPECT_EQ((*target->m_Ints)[1], 2);
    ASSERT_NE(target->m_List, nullptr);
    ASSERT_EQ(target->m_List->get_Count(), 3);
    EXPECT_EQ(target->m_List->get_Item(0), 200);
    EXPECT_EQ(target->m_List->get_Item(2), 3);
    EXPECT_EQ(target->m_Inner.a, 31); // read under its former name inside the nested struct
    EXPECT_EQ(target->m_Inner.b, 5);
    EXPECT_EQ(target->m_Wide, -5);
    ASSERT_NE(target->m_Node, nullptr); // null nested object, not stored: still receives an instance
    EXPECT_EQ(target->m_Node->value, 0);
    EXPECT_EQ(target->m_Nodes, nullptr); // not stored: the null array stays null
    ClearFieldNameConversions();
}

TEST(ScriptFieldSafeRead, ValueStructsLandInTheScriptLayout)
{
    InstallScriptFieldPassTables();
    SafeTest_ValuesStored stored;
    stored.m_Cell.x = -3;
    stored.m_Cell.z = 9;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            stored.m_Matrix.Get(row, column) = float(10 * row + column);
    stored.m_Prop = PropertyName::FromID(-42);
    stored.m_Tint.r = 1;
    stored.m_Tint.g = 2;
    stored.m_Tint.b = 3;
    stored.m_Tint.a = 4;
    stored.m_Layers.m_Bits = 0x81;
    stored.m_Cells.resize(2);
    stored.m_Cells[1].x = 5;
    stored.m_Cells[1].y = 6;
    stored.m_Cells[1].z = 7;
    stored.m_Props = {PropertyName::FromID(11), PropertyName::FromID(12)};

    struct FixedCase
    {
        int storedCount;
        int32_t expected[4];
    };
    const FixedCase fixedCases[] = {
        {6, {100, 101, 102, 103}}, {2, {100, 101, -1, -1}}, {0, {-1, -1, -1, -1}}};
    for (const FixedCase& c : fixedCases)
    {
        SCOPED_TRACE(c.storedCount);
        stored.m_Fixed.buf.clear();
        for (int i = 0; i < c.storedCount; ++i)
            stored.m_Fixed.buf.push_back(100 + i);
        const SafeTest_Stored data = SafeTest_Store(stored);
        Values* target = aotrun::New<Values>();
        target->m_Cell = {0, 8, 0};
        target->m_Prop.id = 5;
        target->m_Fixed.buf.FixedElementField = -1;
        for (int32_t& rest : target->m_Fixed.buf.rest)
            rest = -1;
        SafeTest_Read(target, Values::StaticClass(), data);

        EXPECT_EQ(target->m_Cell.x, -3); // stored as SInt16: converted
        EXPECT_EQ(target->m_Cell.y, 8);  // not stored: kept
        EXPECT_EQ(target->m_Cell.z, 9);
        // Script memory holds the matrix column by column: element (row, column) at 4 * column + row.
        EXPECT_EQ(target->m_Matrix.values[0], 0.0f);
        EXPECT_EQ(target->m_Matrix.values[4], 1.0f); // row 0, column 1
        EXPECT_EQ(target->m_Matrix.values[1], 10.0f);
        EXPECT_EQ(target->m_Matrix.values[4 * 2 + 3], 32.0f);
        EXPECT_EQ(target->m_Prop.id, -42);
        EXPECT_EQ(target->m_Tint.r, 1);
        EXPECT_EQ(target->m_Tint.a, 4);
        EXPECT_EQ(target->m_Layers.m_Mask, 0x81u);
        const int32_t* buffer = &target->m_Fixed.buf.FixedElementField;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(buffer[i], c.expected[i]) << i;
        ASSERT_NE(target->m_Cells, nullptr);
        ASSERT_EQ(target->m_Cells->Length(), 2u);
        EXPECT_EQ((*target->m_Cells)[0].x, 0);
        EXPECT_EQ((*target->m_Cells)[1].y, 6);
        EXPECT_EQ((*target->m_Cells)[1].z, 7);
        ASSERT_NE(target->m_Props, nullptr);
        ASSERT_EQ(target->m_Props->Length(), 2u);
        EXPECT_EQ((*target->m_Props)[1].id, 12);
    }
}

TEST(ScriptFieldSafeRead, APropertyNameWithoutItsIdNamesNothingAndOneNotStoredIsKept)
{
    InstallScriptFieldPassTables();
    struct PropCase
    {
        bool stored;
        bool withID;
        int32_t expected;
    };
    for (const PropCase& c : {PropCase{true, true, 77}, PropCase{true, false, 0}, PropCase{false, false, 5}})
    {
        SCOPED_TRACE(testing::Message() << c.stored << c.withID);
        SafeTest_PropStored prop;
        prop.name = c.stored ? "m_Prop" : "m_Other";
        prop.withID = c.withID;
        const SafeTest_Stored data = SafeTest_Store(prop);
        Values* target = aotrun::New<Values>();
        target->m_Prop.id = 5;
        SafeTest_Read(target, Values::StaticClass(), data);
        EXPECT_EQ(target->m_Prop.id, c.expected);
    }
}

TEST(ScriptFieldSafeRead, AnArrayOfTheStoredLengthIsKeptAndOneOfAnotherLengthReplaced)
{
    InstallScriptFieldPassTables();
    struct ArrayCase
    {
        int presetLength; // -1: null field
        int storedLength; // -1: not stored
        bool keepsArray;
        int expectedLength; // -1: null
    };
    const ArrayCase cases[] = {
        {5, 5, true, 5},    {5, 3, false, 3},  {5, -1, true, 5},
        {-1, -1, true, -1}, {-1, 2, false, 2}, {3, 0, false, 0},
    };
    for (const ArrayCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.presetLength << " -> " << c.storedLength);
        SafeTest_MixedStored mirror;
        for (int i = 0; i < c.storedLength; ++i)
            mirror.m_Ints.push_back(100 + i);
        SafeTest_Stored stored = SafeTest_Store(mirror);
        if (c.storedLength < 0)
        {
            SafeTest_OnlyArray<SInt32> other{"m_Other"}; // the array's name is not stored
            other.values = {1, 2};
            stored = SafeTest_Store(other);
        }
        Mixed* target = aotrun::New<Mixed>();
        Array<int32_t>* preset = c.presetLength >= 0 ? Array<int32_t>::New(size_t(c.presetLength)) : nullptr;
        for (int i = 0; i < c.presetLength; ++i)
            (*preset)[i] = -1;
        target->m_Ints = preset;
        SafeTest_Read(target, Mixed::StaticClass(), stored);
        EXPECT_EQ(target->m_Ints == preset, c.keepsArray);
        if (c.expectedLength < 0)
        {
            EXPECT_EQ(target->m_Ints, nullptr);
            continue;
        }
        ASSERT_NE(target->m_Ints, nullptr);
        ASSERT_EQ(int(target->m_Ints->Length()), c.expectedLength);
        for (int i = 0; i < c.expectedLength; ++i)
            EXPECT_EQ((*target->m_Ints)[i], c.storedLength >= 0 ? 100 + i : -1);
    }
}

TEST(ScriptFieldSafeRead, ReferencesNestedClassesStringsAndConvertedElements)
{
    InstallScriptFieldPassTables();
    SafeTest_Objects objects;
    const SInt32 thingID = objects.thing->GetInstanceID();
    const SInt32 secondID = objects.second->GetInstanceID();
    SafeTest_ReferrerStored mirror;
    mirror.m_Thing = PPtr<Object>(objects.other->GetInstanceID()); // wrong class: stored as null
    mirror.m_Things.push_back(PPtr<Object>(thingID));
    mirror.m_Things.push_back(PPtr<Object>(0));
    mirror.m_Things.push_back(PPtr<Object>(secondID));
    mirror.m_Holders.resize(3);
    for (int i = 0; i < 3; ++i)
    {
        mirror.m_Holders[i].ref = PPtr<Object>(i == 1 ? secondID : thingID);
        mirror.m_Holders[i].n = 10 + i;
    }
    mirror.m_Inners.resize(2);
    mirror.m_Inners[0].a = 1;
    mirror.m_Inners[1].a = 2;
    mirror.m_Inners[1].b = 3;
    mirror.m_Outer.inner.a = 41;
    mirror.m_Outer.inner.b = 42;
    mirror.m_Outer.c = 43;
    mirror.m_Texts = {"one", "", "three"};
    mirror.m_Floats = {3, -4};
    mirror.m_FloatList = {1.5f, 2.5f};
    const SafeTest_Stored stored = SafeTest_Store(mirror);

    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        Referrer* target = aotrun::New<Referrer>();
        target->m_Count = 5;
        target->m_Thing = static_cast<ThingRef*>(ScriptingWrapperForInstanceID(thingID));
        Array<ThingRef*>* things = Array<ThingRef*>::New(3);
        target->m_Things = things;
        Array<RefHolder*>* holders = Array<RefHolder*>::New(2);
        target->m_Holders = holders;
        Array<Inner>* inners = Array<Inner>::New(2);
        target->m_Inners = inners;
        {
            if (pass == 0)
                ClearLogMessageOnceHistory();
            ScopedLogCapture log;
            SafeTest_Read(target, Referrer::StaticClass(), stored);
            // The wrong-class reference is reported once, however often it is read.
            EXPECT_EQ(log.Count(), pass == 0 ? 1u : 0u);
        }
        EXPECT_EQ(target->m_Count, 5);
        EXPECT_EQ(target->m_Thing, nullptr);
        EXPECT_EQ(target->m_Things, things); // stored length equals: elements replaced in place
        EXPECT_EQ(GetInstanceIDFromScriptingWrapper((*things)[0]), thingID);
        EXPECT_EQ((*things)[1], nullptr);
        EXPECT_EQ(GetInstanceIDFromScriptingWrapper((*things)[2]), secondID);
        ASSERT_NE(target->m_Holder, nullptr); // not stored, null: receives a new instance
        EXPECT_EQ(target->m_Holder->ref, nullptr);
        ASSERT_NE(target->m_Holders, nullptr);
        EXPECT_NE(target->m_Holders, holders); // stored 3, held 2: a new array of new instances
        ASSERT_EQ(target->m_Holders->Length(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            RefHolder* holder = (*target->m_Holders)[i];
            ASSERT_NE(holder, nullptr);
            EXPECT_EQ(holder->n, 10 + i);
            EXPECT_EQ(GetInstanceIDFromScriptingWrapper(holder->ref), i == 1 ? secondID : thingID);
        }
        EXPECT_EQ(target->m_Inners, inners); // value elements read in place
        EXPECT_EQ((*inners)[0].a, 1);
        EXPECT_EQ((*inners)[1].a, 2);
        EXPECT_EQ((*inners)[1].b, 3);
        EXPECT_EQ(target->m_Outer.inner.a, 41); // a struct inside a struct, in its inline data
        EXPECT_EQ(target->m_Outer.inner.b, 42);
        EXPECT_EQ(target->m_Outer.c, 43);
        EXPECT_EQ(target->m_Text, nullptr); // not stored
        EXPECT_EQ(target->m_ThingList, nullptr); // not stored: the null list stays null
        ASSERT_NE(target->m_Texts, nullptr);
        ASSERT_EQ(target->m_Texts->Length(), 3u);
        EXPECT_EQ(ScriptingStringToCoreString((*target->m_Texts)[0]), "one");
        EXPECT_EQ(ScriptingStringToCoreString((*target->m_Texts)[1]), "");
        EXPECT_EQ(ScriptingStringToCoreString((*target->m_Texts)[2]), "three");
        ASSERT_NE(target->m_Floats, nullptr);
        ASSERT_EQ(target->m_Floats->Length(), 2u);
        EXPECT_EQ((*target->m_Floats)[0], 3.0f); // int elements converted one by one
        EXPECT_EQ((*target->m_Floats)[1], -4.0f);
        ASSERT_NE(target->m_FloatList, nullptr);
        ASSERT_EQ(target->m_FloatList->get_Count(), 2);
        EXPECT_EQ(target->m_FloatList->get_Item(1), 2.5f);
    }
}

TEST(ScriptFieldSafeRead, StoredCountsBeyondTheDataAllocateNothing)
{
    InstallScriptFieldPassTables();
    struct HugeCountCase
    {
        const char* name;
        int which; // 0: nested class elements, 1: numbers, 2: strings, 3: references
    };
    const HugeCountCase cases[] = {{"m_Holders", 0}, {"m_Floats", 1}, {"m_Texts", 2}, {"m_Things", 3}};
    for (const HugeCountCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One array, first in the data, with one element: its count is the first four bytes.
        SafeTest_Stored stored;
        if (c.which == 0)
        {
            SafeTest_OnlyArray<SafeTest_HolderStored> only{c.name};
            only.values.resize(1);
            stored = SafeTest_Store(only);
        }
        else if (c.which == 1)
        {
            SafeTest_OnlyArray<float> only{c.name};
            only.values = {1.0f};
            stored = SafeTest_Store(only);
        }
        else if (c.which == 2)
        {
            SafeTest_OnlyArray<core::string> only{c.name};
            only.values = {"x"};
            stored = SafeTest_Store(only);
        }
        else
        {
            SafeTest_OnlyArray<PPtr<Object>> only{c.name};
            only.values.resize(1);
            stored = SafeTest_Store(only);
        }
        const SInt32 huge = 0x7FFFFFF0;
        std::memcpy(stored.bytes.data(), &huge, 4);
        Referrer* target = aotrun::New<Referrer>();
        {
            ScopedLogCapture log;
            SafeTest_Read(target, Referrer::StaticClass(), stored);
            EXPECT_GE(log.Count(), 1u); // the corrupt count is reported
        }
        // Found but unreadable: the field holds an empty array, never one of the stored count.
        size_t length = 99;
        if (c.which == 0 && target->m_Holders)
            length = target->m_Holders->Length();
        if (c.which == 1 && target->m_Floats)
            length = target->m_Floats->Length();
        if (c.which == 2 && target->m_Texts)
            length = target->m_Texts->Length();
        if (c.which == 3 && target->m_Things)
            length = target->m_Things->Length();
        EXPECT_EQ(length, 0u);
    }
}
TEST(ScriptFieldSafeRead, ADeeplyNestedLostFieldIsSkippedAndTheNextFieldRead)
{
    InstallScriptFieldPassTables();
    SafeTest_DeepStored deep;
    deep.m_Count = 1234;
    SafeTest_Stored stored = SafeTest_Store(deep);
    Referrer* target = aotrun::New<Referrer>();
    {
        ScopedLogCapture log;
        SafeTest_Read(target, Referrer::StaticClass(), stored);
        EXPECT_EQ(log.Count(), 0u);
    }
    EXPECT_EQ(target->m_Count, 1234);
    // The same data with the bottom array's count beyond the data: the skip stops, nothing is read.
    const SInt32 huge = 0x7FFFFFF0;
    std::memcpy(stored.bytes.data(), &huge, 4);
    Referrer* corrupt = aotrun::New<Referrer>();
    corrupt->m_Count = 5;
    {
        ScopedLogCapture log;
        SafeTest_Read(corrupt, Referrer::StaticClass(), stored);
        EXPECT_GE(log.Count(), 1u);
    }
    EXPECT_EQ(corrupt->m_Count, 5);
}
} // namespace sftests
