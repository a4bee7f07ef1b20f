// Type trees: common strings, navigation, equality, the blob and old stored forms and the checks
// that make stored trees safe to walk.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/serialization/TransferBase.h"
#include "Runtime/serialization/TypeTree.h"

namespace
{
// Builds a tree from (level, type, name, byteSize) rows in pre-order.
struct Row
{
    int level;
    const char* type;
    const char* name;
    SInt32 byteSize;
};
TypeTree MakeTree(std::initializer_list<Row> rows)
{
    TypeTree tree;
    std::vector<TypeTreeIterator> open;
    bool first = true;
    for (const Row& row : rows)
    {
        TypeTreeIterator it;
        if (first)
            it = tree.Root();
        else
        {
            while (open.back()->m_Level >= row.level)
                open.pop_back();
            it = tree.AddChild(open.back());
        }
        first = false;
        tree.SetType(it, row.type);
        tree.SetName(it, row.name);
        tree.Node(it).m_ByteSize = row.byteSize;
        open.push_back(it);
    }
    return tree;
}

void PutU32(std::vector<UInt8>& out, UInt32 v)
{
    out.insert(out.end(), reinterpret_cast<UInt8*>(&v), reinterpret_cast<UInt8*>(&v) + 4);
}
void PutText(std::vector<UInt8>& out, const char* t)
{
    out.insert(out.end(), t, t + std::strlen(t) + 1);
}

// One old-form node: type, name, byte size, [v2: 4 bytes], [index], flags, version, [meta], children.
void PutOldNode(std::vector<UInt8>& out, int version, const char* type, const char* name, UInt32 childCount)
{
    PutText(out, type);
    PutText(out, name);
    PutU32(out, 4);
    if (version != 3)
    {
        if (version == 2)
            PutU32(out, 0xDEAD);
        PutU32(out, 7);
    }
    PutU32(out, 0);
    PutU32(out, 1);
    if (version != 3)
        PutU32(out, 0x4000);
    PutU32(out, childCount);
}
} // namespace

TEST(TypeTree, NewTreeIsOneRoot)
{
    TypeTree tree;
    ASSERT_EQ(tree.GetNodeCount(), 1u);
    EXPECT_EQ(tree.Root()->m_ByteSize, -1);
    EXPECT_EQ(tree.Root()->m_Index, -1);
    EXPECT_TRUE(tree.Root().Children().IsNull());
    EXPECT_TRUE(tree.Root().Parent().IsNull());
}

TEST(TypeTree, CommonStringReferences)
{
    struct Case
    {
        const char* text;
        int offset;
    };
    // The buffer holds the engine's own type names; offsets follow from them.
    for (const Case& c : {Case{"AABB", 0}, Case{"float", 161}, Case{"int", 224}, Case{"m_Script", 495},
                          Case{"unsigned int", 942}, Case{"Type*", 1059}, Case{"m_PrefabAsset", 1146}})
    {
        SCOPED_TRACE(c.text);
        TypeTree tree;
        tree.SetName(tree.Root(), c.text);
        EXPECT_EQ(tree.Root()->m_Name, UInt32(c.offset) | kCommonStringReferenceBit);
        EXPECT_TRUE(tree.GetStringBuffer().empty());
        EXPECT_STREQ(tree.Root().Name(), c.text);
    }
    EXPECT_EQ(GetCommonStringBufferSize(), 1161u);
    TypeTree tree;
    const TypeTreeIterator child = tree.AddChild(tree.Root());
    tree.SetName(tree.Root(), "m_Speed");
    tree.SetName(child, "m_Speed");
    EXPECT_EQ(tree.Root()->m_Name, 0u);
    EXPECT_EQ(child->m_Name, 0u);
    EXPECT_EQ(tree.GetStringBuffer().size(), 8u);
}

TEST(TypeTree, Navigation)
{
    const TypeTree tree = MakeTree({{0, "Root", "Base", -1},
                                    {1, "A", "a", -1},
                                    {2, "int", "x", 4},
                                    {2, "int", "y", 4},
                                    {1, "int", "b", 4}});
    const TypeTreeIterator a = tree.Root().Children();
    const TypeTreeIterator y = a.Children().Next();
    EXPECT_STREQ(y.Name(), "y");
    EXPECT_TRUE(y.Next().IsNull()); // b follows at a lower level: not a sibling
    EXPECT_STREQ(y.Parent().Name(), "a");
    EXPECT_STREQ(a.Next().Name(), "b");
    EXPECT_STREQ(a.Last().Name(), "b");
    EXPECT_STREQ(a.Children().Last().Name(), "y");
}

TEST(TypeTree, EqualityIgnoresAllButLayout)
{
    const auto base = [] {
        return MakeTree({{0, "Root", "Base", 8}, {1, "int", "x", 4}, {1, "int", "y", 4}});
    };
    struct Case
    {
        const char* what;
        void (*edit)(TypeTree&);
        bool equal;
    };
    const Case cases[] = {
        {"isArray", [](TypeTree& t) { t.Node(t.Root().Children()).m_IsArray = 1; }, true},
        {"index", [](TypeTree& t) { t.Node(t.Root().Children()).m_Index = 9; }, true},
        {"other flag", [](TypeTree& t) { t.Node(t.Root().Children()).m_MetaFlag |= 0x40; }, true},
        {"align flag", [](TypeTree& t) { t.Node(t.Root().Children()).m_MetaFlag |= kAlignBytesFlag; }, false},
        {"version", [](TypeTree& t) { t.Node(t.Root().Children()).m_Version = 2; }, false},
        {"name", [](TypeTree& t) { t.SetName(t.Root().Children(), "z"); }, false},
        {"type", [](TypeTree& t) { t.SetType(t.Root().Children(), "float"); }, false},
        {"extra child", [](TypeTree& t) { t.SetName(t.AddChild(t.Root()), "w"); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TypeTree a = base();
        TypeTree b = base();
        c.edit(b);
        EXPECT_EQ(IsTypeTreeEqual(a.Root(), b.Root()), c.equal);
        EXPECT_EQ(IsTypeTreeEqual(b.Root(), a.Root()), c.equal);
    }
}

TEST(TypeTree, BlobRoundTripBothByteOrdersAndTruncation)
{
    TypeTree tree =
        MakeTree({{0, "Thing", "Base", -1}, {1, "int", "m_Count", 4}, {1, "MyType", "m_Custom", 4}});
    tree.Node(tree.Root().Children()).m_MetaFlag = 0x4001;
    for (bool swap : {false, true})
    {
        dynamic_array<UInt8> blob;
        tree.WriteBlob(blob, swap);
        TypeTree read;
        const UInt8* cursor = blob.data();
        ASSERT_TRUE(ReadTypeTree(read, cursor, blob.data() + blob.size(), 17, swap));
        EXPECT_EQ(cursor, blob.data() + blob.size());
        EXPECT_TRUE(IsTypeTreeEqual(tree.Root(), read.Root()));
        EXPECT_EQ(read.Root().Children()->m_MetaFlag, 0x4001u);
        EXPECT_STREQ(read.Root().Children().Next().Type(), "MyType");
        // One byte short of the string buffer: refused, tree untouched.
        TypeTree untouched;
        cursor = blob.data();
        EXPECT_FALSE(untouched.ReadBlob(cursor, blob.data() + blob.size() - 1, swap));
        EXPECT_EQ(untouched.GetNodeCount(), 1u);
        EXPECT_EQ(cursor, blob.data());
    }
}

TEST(TypeTree, StoredTreesThatCannotBeWalkedAreRejected)
{
    struct Case
    {
        const char* what;
        void (*edit)(dynamic_array<TypeTreeNode>&, dynamic_array<char>&);
    };
    const Case cases[] = {
        {"local reference past buffer",
         [](dynamic_array<TypeTreeNode>& n, dynamic_array<char>&) { n[1].m_Name = 500; }},
        {"common reference past buffer",
         [](dynamic_array<TypeTreeNode>& n, dynamic_array<char>&) { n[1].m_Type = 0x80000000u | 1161; }},
        {"buffer without final NUL",
         [](dynamic_array<TypeTreeNode>&, dynamic_array<char>& s) { s[s.size() - 1] = 'x'; }},
        {"root level not 0", [](dynamic_array<TypeTreeNode>& n, dynamic_array<char>&) { n[0].m_Level = 1; }},
        {"level jump", [](dynamic_array<TypeTreeNode>& n, dynamic_array<char>&) { n[2].m_Level = 4; }},
        {"second root", [](dynamic_array<TypeTreeNode>& n, dynamic_array<char>&) { n[1].m_Level = 0; }},
        {"array without element",
         [](dynamic_array<TypeTreeNode>& n, dynamic_array<char>&) { n[3].m_IsArray = 1; }},
        {"negative byte size other than -1",
         [](dynamic_array<TypeTreeNode>& n, dynamic_array<char>&) { n[4].m_ByteSize = -5; }},
        {"array whose first child is not size",
         [](dynamic_array<TypeTreeNode>& n, dynamic_array<char>&) { n[1].m_IsArray = 1; }},
    };
    const TypeTree good = MakeTree({{0, "Thing", "Base", -1},
                                    {1, "vector", "m_Things", -1},
                                    {2, "Array", "Array", -1},
                                    {3, "int", "size", 4},
                                    {3, "int", "data", 4}});
    TypeTree goodArray = good;
    goodArray.Node(TypeTreeIterator(&goodArray, 2)).m_IsArray = 1;
    ASSERT_TRUE(goodArray.Validate());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<UInt8> blob;
        goodArray.WriteBlob(blob, false);
        // Patch the nodes and strings in the blob, then read it back.
        dynamic_array<TypeTreeNode> nodes(goodArray.GetNodes());
        dynamic_array<char> strings(goodArray.GetStringBuffer());
        if (strings.empty())
            strings.push_back(0);
        c.edit(nodes, strings);
        dynamic_array<UInt8> patched;
        UInt32 header[2] = {UInt32(nodes.size()), UInt32(strings.size())};
        patched.resize_uninitialized(8 + nodes.size() * 24 + strings.size());
        std::memcpy(patched.data(), header, 8);
        std::memcpy(patched.data() + 8, nodes.data(), nodes.size() * 24);
        std::memcpy(patched.data() + 8 + nodes.size() * 24, strings.data(), strings.size());
        TypeTree read;
        const UInt8* cursor = patched.data();
        EXPECT_FALSE(ReadTypeTree(read, cursor, patched.data() + patched.size(), 17, false));
    }
}

TEST(TypeTree, OldFormLimitsAndVersions)
{
    struct Case
    {
        int version;
        UInt32 children;
        int depth;
        bool ok;
    };
    const Case cases[] = {{9, 5000, 1, true},       {9, 5001, 1, false}, {9, 0, 50, true},
                          {9, 0, 51, false},        {3, 2, 1, true},     {2, 2, 1, true},
                          {5, 0xFFFFFFFF, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "v" << c.version << " children " << c.children << " depth " << c.depth);
        std::vector<UInt8> bytes;
        // A chain of depth nodes (the last one 50 levels below the root when depth is 51), the last one
        // with `children` leaf children.
        for (int d = 0; d < c.depth; ++d)
            PutOldNode(bytes, c.version, d == 0 ? "Thing" : "Inner", "node",
                       d + 1 < c.depth ? 1 : c.children);
        const UInt32 leaves = c.children > 5001 ? 0 : c.children;
        for (UInt32 i = 0; i < leaves; ++i)
            PutOldNode(bytes, c.version, "SInt32", "leaf", 0);
        TypeTree tree;
        const UInt8* cursor = bytes.data();
        ScopedLogCapture log;
        EXPECT_EQ(ReadTypeTree(tree, cursor, bytes.data() + bytes.size(), c.version, false), c.ok);
        EXPECT_EQ(log.Contains("Fatal error while reading file. Header is invalid!"), !c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(cursor, bytes.data() + bytes.size());
        const TypeTreeNode& root = tree.GetNode(0);
        EXPECT_EQ(root.m_Index, c.version == 3 ? -1 : 7);
        EXPECT_EQ(root.m_MetaFlag, c.version == 3 ? 0u : 0x4000u);
        if (leaves > 0)
        {
            EXPECT_STREQ(TypeTreeIterator(&tree, tree.GetNodeCount() - 1).Type(), "int"); // SInt32 renamed
        }
    }
}

TEST(TypeTree, OldFormStringWithoutTerminatorFails)
{
    std::vector<UInt8> bytes;
    PutOldNode(bytes, 9, "Thing", "Base", 0);
    TypeTree tree;
    const UInt8* cursor = bytes.data();
    EXPECT_FALSE(ReadTypeTree(tree, cursor, bytes.data() + 3, 9, false)); // "Thi" without its NUL
}
