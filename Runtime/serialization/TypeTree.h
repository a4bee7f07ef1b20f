// TypeTree: the serialized layout of one class as a flat pre-order list of 24-byte nodes (field
// name, type name, byte size, version, meta flags), a buffer for names that are not common strings
// and, for generated trees, where each field lives in the native object. Trees come from running a
// class through TypeTreeTransfer or from a serialized file; stored trees are validated when read
// (string references, levels, array shapes), so iterators over any accepted tree stay in range.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"

struct TypeTreeNode
{
    SInt16 m_Version;
    UInt8 m_Level;
    UInt8 m_IsArray;
    UInt32 m_Type; // string reference (bit 31: common-string offset)
    UInt32 m_Name;
    SInt32 m_ByteSize; // -1: variable size
    SInt32 m_Index;
    UInt32 m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24);

inline constexpr UInt32 kCommonStringReferenceBit = 0x80000000u;

// The fixed buffer of the 107 common strings (NUL-separated, one more NUL at the end).
const char* GetCommonStringBuffer();
size_t GetCommonStringBufferSize();
// Offset of a text inside the common buffer, or -1.
int GetCommonStringOffset(const char* text);
bool IsInCommonStringBuffer(const char* text);

class TypeTree;

class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTreeNode* operator->() const;
    const TypeTreeNode& GetNode() const { return *operator->(); }
    const char* Name() const;
    const char* Type() const;
    SInt32 GetByteOffset() const;

    TypeTreeIterator Children() const;
    TypeTreeIterator Next() const;
    TypeTreeIterator Parent() const;
    TypeTreeIterator Last() const;

    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetIndex() const { return m_Index; }
    friend bool operator==(const TypeTreeIterator& a, const TypeTreeIterator& b)
    {
        return a.m_Tree == b.m_Tree && a.m_Index == b.m_Index;
    }

private:
    const TypeTree* m_Tree = nullptr;
    UInt64 m_Index = 0;
};

class TypeTree
{
public:
    explicit TypeTree(MemLabelId label = kMemTypeTree);
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);
    void SetType(const TypeTreeIterator& it, const char* text)
    {
        Node(it).m_Type = MakeStringReference(text);
    }
    void SetName(const TypeTreeIterator& it, const char* text)
    {
        Node(it).m_Name = MakeStringReference(text);
    }
    void SetByteOffset(const TypeTreeIterator& it, SInt32 offset);
    TypeTreeNode& Node(const TypeTreeIterator& it) { return m_Nodes[it.GetIndex()]; }

    size_t GetNodeCount() const { return m_Nodes.size(); }
    const TypeTreeNode& GetNode(size_t index) const { return m_Nodes[index]; }
    const dynamic_array<TypeTreeNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<char>& GetStringBuffer() const { return m_StringBuffer; }
    const dynamic_array<SInt32>& GetByteOffsets() const { return m_ByteOffsets; }
    const char* ResolveString(UInt32 reference) const;

    // Stored forms. Both fail without reading past end; a failed read may leave a partial tree,
    // which the caller discards.
    bool ReadBlob(const UInt8*& cursor, const UInt8* end, bool swap);
    bool ReadOldForm(const TypeTreeIterator& it, const UInt8*& cursor, const UInt8* end, int version,
                     bool swap);
    // Checks what the stored forms do not: every string reference resolves inside its buffer,
    // levels form one tree under a level-0 root, and every array node has "size" and an element.
    bool Validate() const;

    // Writes the blob form (fixture and tool support; the engine never writes serialized files).
    void WriteBlob(dynamic_array<UInt8>& out, bool swap) const;

private:
    UInt32 MakeStringReference(const char* text);
    bool ReadOldFormNode(size_t index, const UInt8*& cursor, const UInt8* end, int version, bool swap,
                         int depth);

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<SInt32> m_ByteOffsets;
};

bool TypeTreeStringEqual(const char* a, const char* b);
bool IsTypeTreeEqual(const TypeTreeIterator& a, const TypeTreeIterator& b);
// Format version 10 and 12+ store blobs; 11 and below 10 the old recursive form.
bool ReadTypeTree(TypeTree& tree, const UInt8*& cursor, const UInt8* end, int formatVersion, bool swap);
