// The type tree of script fields: the nodes of a class with a field of every kind, missing nested
// instances created, the reference type name bounded, and the tree agreeing with the bytes the
// stream writer produces for the same object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/SerializableManagedRef.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/script-fields/Tests/ScriptFieldTestClasses.h"

namespace sftests
{
namespace
{
struct ExpectedTreeNode
{
    int level;
    const char* name;
    const char* type;
    SInt32 byteSize;
    UInt32 metaFlags;
    int version;
};

// With an instance the transfer records where fields live inside it.
void TypeTreeTest_Build(TypeTree& tree, aotrun::Object* instance, ScriptingClassPtr klass)
{
    TypeTreeTransfer transfer(tree, 0, instance, instance != nullptr ? SInt32(ScriptingClassGetInstanceSize(klass)) : 0);
    transfer.BeginTransfer("Base", ScriptingClassGetName(klass), nullptr, 0);
    TransferScriptFields(kTransferTypeTree, &transfer, instance, klass, nullptr);
    transfer.EndTransfer();
}

std::string TypeTreeTest_Describe(const TypeTreeNode& node, const TypeTreeIterator& it)
{
    char text[512];
    std::snprintf(text, sizeof(text), "%d %s \"%s\" size %d flags 0x%x version %d array %d", node.m_Level, it.Name(),
                  it.Type(), node.m_ByteSize, node.m_MetaFlag, node.m_Version, node.m_IsArray);
    return text;
}

void TypeTreeTest_AppendVector3(std::vector<ExpectedTreeNode>& nodes, int level, const char* name, const char* type,
                                const char* scalar, UInt32 outerFlags)
{
    nodes.push_back({level, name, type, 12, outerFlags | 0x200000, 1});
    for (const char* axis : {"x", "y", "z"})
        nodes.push_back({level + 1, axis, scalar, 4, outerFlags | 0x200000, 1});
}

// The script-side nodes the Part lays down for AllKinds, in pre-order.
std::vector<ExpectedTreeNode> TypeTreeTest_AllKindsNodes(const std::string& longReferenceName)
{
    std::vector<ExpectedTreeNode> n;
    n.push_back({0, "Base", "AllKinds", -1, 0x8000, 1});
    n.push_back({1, "m_Int", "int", 4, 0, 1});
    n.push_back({1, "m_Bool", "UInt8", 1, 0x100 | 0x4000, 1});
    n.push_back({1, "m_Byte", "UInt8", 1, 0x4000, 1});
    n.push_back({1, "m_SByte", "SInt8", 1, 0x4000, 1});
    n.push_back({1, "m_Short", "SInt16", 2, 0x4000, 1});
    n.push_back({1, "m_UShort", "UInt16", 2, 0x4000, 1});
    n.push_back({1, "m_Char", "UInt16", 2, 0x2000000 | 0x4000, 1});
    n.push_back({1, "m_UInt", "unsigned int", 4, 0, 1});
    n.push_back({1, "m_Long", "SInt64", 8, 0, 1});
    n.push_back({1, "m_ULong", "UInt64", 8, 0, 1});
    n.push_back({1, "m_Float", "float", 4, 0, 1});
    n.push_back({1, "m_Double", "double", 8, 0, 1});
    n.push_back({1, "m_Text", "string", -1, 0x8000, 1});
    n.push_back({2, "Array", "Array", -1, 1 | 0x4000, 1});
    n.push_back({3, "size", "int", 4, 1, 1});
    n.push_back({3, "data", "char", 1, 1, 1});
    TypeTreeTest_AppendVector3(n, 1, "m_Position", "Vector3f", "float", 0);
    n.push_back({1, "m_Tint", "ColorRGBA", 16, 0x200000, 1});
    for (const char* channel : {"r", "g", "b", "a"})
        n.push_back({2, channel, "float", 4, 0x200001, 1});
    n.push_back({1, "m_Packed", "ColorRGBA", 4, 0, 2});
    n.push_back({2, "rgba", "unsigned int", 4, 1, 1});
    n.push_back({1, "m_Layers", "BitField", 4, 0, 2});
    n.push_back({2, "m_Bits", "unsigned int", 4, 0x400001, 1});
    n.push_back({1, "m_Matrix", "Matrix4x4f", 64, 0, 1});
    static const char* const kMatrixNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                                 "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    for (const char* element : kMatrixNames)
        n.push_back({2, element, "float", 4, 0, 1});
    n.push_back({1, "m_Box", "AABB", 24, 0, 1});
    TypeTreeTest_AppendVector3(n, 2, "m_Center", "Vector3f", "float", 0);
    TypeTreeTest_AppendVector3(n, 2, "m_Extent", "Vector3f", "float", 0);
    // An array of 2-byte values aligns twice: the second align flags the "vector" node itself.
    n.push_back({1, "m_Shorts", "vector", -1, 0x8000 | 0x4000, 1});
    n.push_back({2, "Array", "Array", -1, 0x4000, 1});
    n.push_back({3, "size", "int", 4, 0, 1});
    n.push_back({3, "data", "SInt16", 2, 0, 1});
    n.push_back({1, "m_Floats", "vector", -1, 0x8000, 1});
    n.push_back({2, "Array", "Array", -1, 0x4000, 1});
    n.push_back({3, "size", "int", 4, 0, 1});
    n.push_back({3, "data", "float", 4, 0, 1});
    n.push_back({1, "m_Texts", "vector", -1, 0x8000, 1});
    n.push_back({2, "Array", "Array", -1, 0x4000 | 0x8000, 1}); // its string element aligns inside
    n.push_back({3, "size", "int", 4, 0, 1});
    n.push_back({3, "data", "string", -1, 0x8000, 1});
    n.push_back({4, "Array", "Array", -1, 1 | 0x4000, 1});
    n.push_back({5, "size", "int", 4, 1, 1});
    n.push_back({5, "data", "char", 1, 1, 1});
    n.push_back({1, "m_Texture", "PPtr<$Texture2D>", 12, 0, 1});
    n.push_back({2, "m_FileID", "int", 4, 0x800001, 1});
    n.push_back({2, "m_PathID", "SInt64", 8, 0x800001, 1});
    n.push_back({1, "m_Objects", "vector", -1, 0, 1}); // no align after reference arrays
    n.push_back({2, "Array", "Array", -1, 0, 1});
    n.push_back({3, "size", "int", 4, 0, 1});
    n.push_back({3, "data", "PPtr<$Object>", 12, 0, 1});
    n.push_back({4, "m_FileID", "int", 4, 0x800001, 1});
    n.push_back({4, "m_PathID", "SInt64", 8, 0x800001, 1});
    n.push_back({1, "m_LongNamed", longReferenceName.c_str(), 12, 0, 1});
    n.push_back({2, "m_FileID", "int", 4, 0x800001, 1});
    n.push_back({2, "m_PathID", "SInt64", 8, 0x800001, 1});
    n.push_back({1, "m_Item", "Node", 4, 0, 1});
    n.push_back({2, "value", "int", 4, 0, 1});
    n.push_back({1, "m_Items", "Node", -1, 0, 1});
    n.push_back({2, "Array", "Array", -1, 0, 1});
    n.push_back({3, "size", "int", 4, 0, 1});
    n.push_back({3, "data", "Node", 4, 0, 1});
    n.push_back({4, "value", "int", 4, 0, 1});
    n.push_back({1, "m_Inline", "Inner", 5, 0x8000, 1});
    n.push_back({2, "a", "int", 4, 0, 1});
    n.push_back({2, "b", "UInt8", 1, 0x4000, 1});
    n.push_back({1, "m_Offset", "RectOffset", 16, 0, 1});
    for (const char* side : {"m_Left", "m_Right", "m_Top", "m_Bottom"})
        n.push_back({2, side, "int", 4, 0, 1});
    return n;
}

void TypeTreeTest_ExpectNodes(const TypeTree& tree, const std::vector<ExpectedTreeNode>& expected)
{
    ASSERT_EQ(tree.GetNodeCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        const TypeTreeNode& node = tree.GetNode(i);
        const ExpectedTreeNode& e = expected[i];
        SCOPED_TRACE(testing::Message() << "node " << i << ": " << TypeTreeTest_Describe(node, it));
        EXPECT_EQ(node.m_Level, e.level);
        EXPECT_STREQ(it.Name(), e.name);
        EXPECT_STREQ(it.Type(), e.type);
        EXPECT_EQ(node.m_ByteSize, e.byteSize);
        EXPECT_EQ(node.m_MetaFlag, e.metaFlags);
        EXPECT_EQ(node.m_Version, e.version);
        EXPECT_EQ(node.m_IsArray != 0, std::strcmp(e.name, "Array") == 0);
    }
}

std::string TypeTreeTest_LongReferenceName()
{
    // "PPtr<$", as much of the name as fits, ">" and the terminator: 128 bytes at most (the class
    // name is longer than the 120 characters that fit).
    EXPECT_GT(std::strlen(kVeryLongClassName), 120u);
    return std::string("PPtr<$") + std::string(kVeryLongClassName).substr(0, 128 - 6 - 2) + ">";
}

const TypeTreeNode* TypeTreeTest_FindNode(const TypeTree& tree, const char* dottedPath)
{
    std::vector<std::string> stack;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        stack.resize(tree.GetNode(i).m_Level);
        stack.push_back(it.Name());
        std::string path;
        for (const std::string& part : stack)
            path += (path.empty() ? "" : ".") + part;
        if (path == dottedPath)
            return &tree.GetNode(i);
    }
    return nullptr;
}

// Walks stored bytes along the tree the way a reader of that tree would: leaves take their byte
// size, arrays a count and that many elements, an align flag pads to 4 after the node. Records
// where every leaf under the root starts, by its dotted path.
struct TypeTreeByteWalk
{
    const UInt8* bytes;
    size_t size;
    std::vector<std::pair<std::string, size_t>> leaves;
    bool overrun = false;

    size_t Walk(const TypeTreeIterator& it, size_t at, const std::string& path)
    {
        const TypeTreeNode& node = it.GetNode();
        const std::string here = path.empty() ? it.Name() : path + "." + it.Name();
        if (node.m_IsArray)
        {
            const TypeTreeIterator sizeNode = it.Children();
            const TypeTreeIterator element = sizeNode.Next();
            SInt32 count = 0;
            if (at + 4 > size)
                return Overrun();
            std::memcpy(&count, bytes + at, 4);
            at += 4;
            for (SInt32 i = 0; i < count && !overrun; ++i)
                at = Walk(element, at, here);
        }
        else if (it.Children().IsNull())
        {
            leaves.emplace_back(here, at);
            at += size_t(node.m_ByteSize);
            if (at > size)
                return Overrun();
        }
        else
            for (TypeTreeIterator child = it.Children(); !child.IsNull() && !overrun; child = child.Next())
                at = Walk(child, at, here);
        if (node.m_MetaFlag & 0x4000)
            at = (at + 3) & ~size_t(3);
        return at;
    }
    size_t Overrun()
    {
        overrun = true;
        return size;
    }
    size_t At(const char* path) const
    {
        for (const auto& leaf : leaves)
            if (leaf.first == path)
                return leaf.second;
        ADD_FAILURE() << "no leaf " << path;
        return 0;
    }
};

// Builds the class's tree and walks the bytes along it; the walk must end exactly at their end.
TypeTreeByteWalk TypeTreeTest_WalkWrittenBytes(TypeTree& tree, ScriptingClassPtr klass,
                                               const dynamic_array<UInt8>& bytes)
{
    TypeTreeTest_Build(tree, nullptr, klass);
    TypeTreeByteWalk walk{bytes.data(), bytes.size(), {}, false};
    const size_t end = walk.Walk(tree.Root(), 0, "");
    EXPECT_EQ(end, bytes.size());
    return walk;
}
} // namespace

TEST(ScriptFieldTypeTree, EveryKindOfFieldGivesItsNodes)
{
    InstallScriptFieldTestTables();
    TypeTree tree;
    TypeTreeTest_Build(tree, nullptr, AllKinds::StaticClass());
    TypeTreeTest_ExpectNodes(tree, TypeTreeTest_AllKindsNodes(TypeTreeTest_LongReferenceName()));
}

TEST(ScriptFieldTypeTree, WithAnInstanceMissingNestedObjectsAreCreated)
{
    InstallScriptFieldTestTables();
    AllKinds* object = aotrun::New<AllKinds>();
    TypeTree tree;
    TypeTreeTest_Build(tree, object, AllKinds::StaticClass());
    ASSERT_NE(object->m_Item, nullptr);
    EXPECT_EQ(object->m_Item->value, 0);
    // Nothing else is stored: lists, arrays, strings, references and wrappers stay null.
    EXPECT_EQ(object->m_Items, nullptr);
    EXPECT_EQ(object->m_Shorts, nullptr);
    EXPECT_EQ(object->m_Text, nullptr);
    EXPECT_EQ(object->m_Offset, nullptr);
    // The nodes are the same as without an instance.
    TypeTreeTest_ExpectNodes(tree, TypeTreeTest_AllKindsNodes(TypeTreeTest_LongReferenceName()));

    // Values inside the object record their offsets; strings, references and nested objects,
    // which live elsewhere, record none.
    const auto offsetOf = [&](const void* member)
    { return SInt32(static_cast<const UInt8*>(member) - reinterpret_cast<const UInt8*>(object)); };
    struct OffsetCase
    {
        const char* path;
        SInt32 offset;
    };
    const OffsetCase cases[] = {
        {"Base.m_Int", offsetOf(&object->m_Int)},
        {"Base.m_Double", offsetOf(&object->m_Double)},
        {"Base.m_Position.y", offsetOf(&object->m_Position.y)},
        {"Base.m_Matrix.e10", offsetOf(&object->m_Matrix.values[1])},
        {"Base.m_Box.m_Extent.z", offsetOf(&object->m_Box.m_Extent.z)},
        {"Base.m_Inline.b", offsetOf(&object->m_Inline.b)},
        {"Base.m_Text", -1},
        {"Base.m_Texture", -1},
        {"Base.m_Item", -1},
    };
    for (const OffsetCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTreeNode* node = TypeTreeTest_FindNode(tree, c.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(TypeTreeIterator(&tree, size_t(node - tree.GetNodes().data())).GetByteOffset(), c.offset);
    }
}

TEST(ScriptFieldTypeTree, TreeWalksTheStreamWrittenBytesExactly)
{
    InstallScriptFieldTestTables();
    AllKinds* object = aotrun::New<AllKinds>();
    object->m_Int = 11;
    object->m_Bool = true;
    object->m_Short = -3;
    object->m_Char = u'Q';
    object->m_Long = 0x1122334455667788LL;
    object->m_Double = 6.25;
    object->m_Text = aotrun::Str("hello");
    object->m_Tint = {0.5f, 0.25f, 1.0f, 0.75f};
    for (int i = 0; i < 16; ++i)
        object->m_Matrix.values[i] = float(i);
    object->m_Shorts = Array<int16_t>::New(3);
    object->m_Floats = Array<float>::New(2);
    (*object->m_Floats)[1] = 9.5f;
    object->m_Texts = aotrun::New<List<String*>>();
    object->m_Texts->Add(aotrun::Str("a"));
    object->m_Texts->Add(aotrun::Str("bcdef"));
    object->m_Items = aotrun::New<List<Node*>>();
    object->m_Items->Add(aotrun::New<Node>());
    object->m_Items->get_Item(0)->value = 77;
    object->m_Inline = {5, 6};
    object->m_Offset = aotrun::New<RectOffsetWrapper>();
    object->m_Offset->Ctor();
    object->m_Offset->m_Ptr->m_Bottom = -12;

    const dynamic_array<UInt8> bytes = StreamWriteScriptFieldsOf(object, AllKinds::StaticClass());

    TypeTree tree;
    const TypeTreeByteWalk walk = TypeTreeTest_WalkWrittenBytes(tree, AllKinds::StaticClass(), bytes);
    ASSERT_FALSE(walk.overrun);

    auto load = [&](const char* path, auto sample)
    {
        decltype(sample) value{};
        std::memcpy(&value, bytes.data() + walk.At(path), sizeof(value));
        return value;
    };
    EXPECT_EQ(load("Base.m_Int", SInt32()), 11);
    EXPECT_EQ(load("Base.m_Short", SInt16()), -3);
    EXPECT_EQ(load("Base.m_Char", UInt16()), UInt16(u'Q'));
    EXPECT_EQ(load("Base.m_Long", SInt64()), 0x1122334455667788LL);
    EXPECT_EQ(load("Base.m_Double", double()), 6.25);
    EXPECT_EQ(load("Base.m_Tint.b", float()), 1.0f);
    // Row 1 column 0 is float index 1 of the column-major value.
    EXPECT_EQ(load("Base.m_Matrix.e10", float()), 1.0f);
    EXPECT_EQ(load("Base.m_Matrix.e01", float()), 4.0f);
    EXPECT_EQ(load("Base.m_Inline.b", UInt8()), 6);
    EXPECT_EQ(load("Base.m_Offset.m_Bottom", SInt32()), -12);
    // The last list element's value sits where the walk put the nested class's leaf.
    EXPECT_EQ(load("Base.m_Items.Array.data.value", SInt32()), 77);
}
TEST(ScriptFieldTypeTree, WrappedNativeValuesGiveTheirEngineTreesAndWalkTheirBytes)
{
    InstallScriptFieldTestTables();
    Wrapped* object = aotrun::New<Wrapped>();
    object->m_Curve = aotrun::New<CurveWrapper>();
    object->m_Curve->Ctor();
    object->m_Curve->m_Ptr->AddKey(::AnimationCurve::Key(1.0f, 2.0f));
    object->m_Curve->m_Ptr->AddKey(::AnimationCurve::Key(3.0f, 4.0f));
    object->m_Style = aotrun::New<StyleWrapper>();
    object->m_Style->Ctor();
    object->m_Style->m_Ptr->m_Name = "Label";
    object->m_Style->m_Ptr->m_FontSize = 19;
    object->m_Style->m_Ptr->m_StretchHeight = true;
    object->m_Curves = Array<CurveWrapper*>::New(2); // both null: written as default curves
    object->m_Styles = aotrun::New<List<StyleWrapper*>>();
    object->m_Styles->Add(object->m_Style);
    const dynamic_array<UInt8> bytes = StreamWriteScriptFieldsOf(object, Wrapped::StaticClass());

    TypeTree tree;
    const TypeTreeByteWalk walk = TypeTreeTest_WalkWrittenBytes(tree, Wrapped::StaticClass(), bytes);
    ASSERT_FALSE(walk.overrun);
    SInt32 fontSize = 0;
    std::memcpy(&fontSize, bytes.data() + walk.At("Base.m_Style.m_FontSize"), 4);
    EXPECT_EQ(fontSize, 19);
    EXPECT_EQ(bytes[walk.At("Base.m_Style.m_StretchHeight")], 1);

    struct NodeCase
    {
        const char* path;
        const char* type;
        int version;
    };
    const NodeCase cases[] = {
        {"Base.m_Curve", "AnimationCurve", 2},
        {"Base.m_Curve.m_Curve.Array.data", "Keyframe", 3},
        {"Base.m_Gradient", "Gradient", 2},
        {"Base.m_Offset", "RectOffset", 1},
        {"Base.m_Style", "GUIStyle", 1},
        {"Base.m_Style.m_Hover", "GUIStyleState", 1},
        {"Base.m_Style.m_Hover.m_Background", "PPtr<Texture2D>", 1},
        {"Base.m_Style.m_Hover.m_Background.m_PathID", "SInt64", 1},
        {"Base.m_Style.m_Font", "PPtr<Font>", 1},
        {"Base.m_Style.m_ContentOffset", "Vector2f", 1},
        {"Base.m_Curves", "vector", 1},
        {"Base.m_Curves.Array.data", "AnimationCurve", 2},
        {"Base.m_Styles.Array.data.m_OnFocused", "GUIStyleState", 1},
    };
    for (const NodeCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTreeNode* node = TypeTreeTest_FindNode(tree, c.path);
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(TypeTreeIterator(&tree, size_t(node - tree.GetNodes().data())).Type(), c.type);
        EXPECT_EQ(node->m_Version, c.version);
    }
    // The flags of a style end on an align, so a following field starts on a 4-byte boundary.
    EXPECT_NE(TypeTreeTest_FindNode(tree, "Base.m_Style.m_RichText")->m_MetaFlag & 0x4000, 0u);
    EXPECT_NE(TypeTreeTest_FindNode(tree, "Base.m_Style.m_StretchHeight")->m_MetaFlag & 0x4000, 0u);
}
// The curve's and gradient's members are hidden from the default inspector view (meta flag 1), which
// their inner nodes inherit; the wrapper nodes themselves and the rect offset carry no such flag.
TEST(ScriptFieldTypeTree, CurveAndGradientMembersCarryTheHiddenFlag)
{
    InstallScriptFieldTestTables();
    TypeTree tree;
    TypeTreeTest_Build(tree, nullptr, Wrapped::StaticClass());
    struct FlagCase
    {
        const char* path;
        UInt32 flags; // the bits of 0x200001 the node must carry
    };
    const FlagCase cases[] = {
        {"Base.m_Curve", 0},
        {"Base.m_Curve.m_Curve", 1},
        {"Base.m_Curve.m_Curve.Array.data.outWeight", 1},
        {"Base.m_Curve.m_PreInfinity", 1},
        {"Base.m_Curve.m_PostInfinity", 1},
        {"Base.m_Curve.m_RotationOrder", 1},
        {"Base.m_Curves.Array.data.m_RotationOrder", 1},
        {"Base.m_Gradient", 0},
        {"Base.m_Gradient.key0", 0x200001},
        {"Base.m_Gradient.key7.a", 0x200001},
        {"Base.m_Gradient.ctime0", 1},
        {"Base.m_Gradient.atime7", 1},
        {"Base.m_Gradient.m_Mode", 1},
        {"Base.m_Gradient.m_NumColorKeys", 1},
        {"Base.m_Gradient.m_NumAlphaKeys", 1},
        {"Base.m_Offset.m_Left", 0},
    };
    for (const FlagCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTreeNode* node = TypeTreeTest_FindNode(tree, c.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_MetaFlag & 0x200001u, c.flags);
    }
}
// Script references reach the passes through the walk the library installs: each entry must run
// its own pass.
TEST(ScriptFieldTypeTree, TheInstalledWalkRunsEachPassOfTheFields)
{
    InstallScriptFieldTestTables();
    InstallScriptFieldsTransferFunctions();
    const ScriptFieldsTransferFunctions* walk = GetScriptFieldsTransferFunctions();
    ASSERT_NE(walk, nullptr);

    TypeTree tree;
    {
        TypeTreeTransfer transfer(tree, 0);
        transfer.BeginTransfer("Base", "AllKinds", nullptr, 0);
        walk->typeTree(transfer, nullptr, AllKinds::StaticClass(), nullptr);
        transfer.EndTransfer();
    }
    TypeTreeTest_ExpectNodes(tree, TypeTreeTest_AllKindsNodes(TypeTreeTest_LongReferenceName()));

    AllKinds* source = aotrun::New<AllKinds>();
    source->m_Int = 31;
    source->m_Text = aotrun::Str("walked");
    BlockMemoryCacheWriter store(kMemTempAlloc);
    StreamWriteTransfer write;
    write.GetCachedWriter().InitWrite(store);
    walk->streamWrite(write, source, AllKinds::StaticClass(), nullptr);
    write.GetCachedWriter().CompleteWriting();
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    store.CopyTo(bytes);
    const dynamic_array<UInt8> direct = StreamWriteScriptFieldsOf(source, AllKinds::StaticClass());
    ASSERT_EQ(bytes.size(), direct.size());
    EXPECT_EQ(std::memcmp(bytes.data(), direct.data(), bytes.size()), 0);

    AllKinds* target = aotrun::New<AllKinds>();
    MemoryBufferReader reader(bytes.data(), bytes.size(), 64);
    StreamReadTransfer read;
    read.GetCachedReader().InitRead(reader, 0, bytes.size());
    walk->streamRead(read, target, AllKinds::StaticClass(), nullptr);
    EXPECT_EQ(target->m_Int, 31);
    EXPECT_EQ(ScriptingStringToCoreString(target->m_Text), "walked");
    SetScriptFieldsTransferFunctions(nullptr);
}
TEST(ScriptFieldTypeTree, FixedBufferIsTheVectorFormOfItsElementAndWalksItsBytes)
{
    InstallScriptFieldTestTables();
    HoldsBuffer* object = aotrun::New<HoldsBuffer>();
    object->m_Buffered.m_Values.FixedElementField = 1;
    object->m_Buffered.m_Values.rest[3] = 5;
    object->m_Buffered.m_After = 99;
    const dynamic_array<UInt8> bytes = StreamWriteScriptFieldsOf(object, HoldsBuffer::StaticClass());
    // Count 5, ten bytes, two bytes of pad, then the integer after the buffer.
    ASSERT_EQ(bytes.size(), 4u + 10u + 2u + 4u);

    TypeTree tree;
    const TypeTreeByteWalk walk = TypeTreeTest_WalkWrittenBytes(tree, HoldsBuffer::StaticClass(), bytes);
    ASSERT_FALSE(walk.overrun);
    const UInt32 kFixed = 0x8000000;
    const std::vector<ExpectedTreeNode> expected = {
        {0, "Base", "HoldsBuffer", -1, 0x8000, 1},
        {1, "m_Buffered", "Buffered", -1, 0x8000, 1},
        // 2-byte elements: the second align flags the "vector" node itself.
        {2, "m_Values", "vector", -1, kFixed | 0x8000 | 0x4000, 1},
        {3, "Array", "Array", -1, kFixed | 0x4000, 1},
        {4, "size", "int", 4, kFixed, 1},
        {4, "data", "SInt16", 2, kFixed, 1},
        {2, "m_After", "int", 4, 0, 1},
    };
    TypeTreeTest_ExpectNodes(tree, expected);
    SInt32 after = 0;
    std::memcpy(&after, bytes.data() + walk.At("Base.m_Buffered.m_After"), 4);
    EXPECT_EQ(after, 99);
}
} // namespace sftests
