// Type trees: node storage, string references, navigation, equality and the two stored forms.
#include "Runtime/serialization/TypeTree.h"

#include <cstring>
#include <mutex>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/CommonString.h"
#include "Runtime/serialization/TransferBase.h"

namespace
{
// Order and texts fix the references stored files contain: never reorder or edit an entry.
const char s_commonStringBuffer[] =
    "AABB\0AnimationClip\0AnimationCurve\0AnimationState\0Array\0Base\0BitField\0bitset\0bool\0"
    "char\0ColorRGBA\0Component\0data\0deque\0double\0dynamic_array\0FastPropertyName\0first\0"
    "float\0Font\0GameObject\0Generic Script\0GradientNEW\0GUID\0GUIStyle\0int\0list\0long long\0"
    "map\0Matrix4x4f\0MdFour\0ScriptBehaviour\0ScriptAsset\0m_ByteSize\0m_Curve\0"
    "m_EditorClassIdentifier\0m_EditorHideFlags\0m_Enabled\0m_ExtensionPtr\0m_GameObject\0m_Index\0"
    "m_IsArray\0m_IsStatic\0m_MetaFlag\0m_Name\0m_ObjectHideFlags\0m_PrefabInternal\0"
    "m_PrefabParentObject\0m_Script\0m_StaticEditorFlags\0m_Type\0m_Version\0Object\0pair\0"
    "PPtr<Component>\0PPtr<GameObject>\0PPtr<Material>\0PPtr<ScriptBehaviour>\0PPtr<ScriptAsset>\0"
    "PPtr<Object>\0PPtr<Prefab>\0PPtr<Sprite>\0PPtr<TextAsset>\0PPtr<Texture>\0PPtr<Texture2D>\0"
    "PPtr<Transform>\0Prefab\0Quaternionf\0Rectf\0RectInt\0RectOffset\0second\0set\0short\0size\0"
    "SInt16\0SInt32\0SInt64\0SInt8\0staticvector\0string\0TextAsset\0TextMesh\0Texture\0Texture2D\0"
    "Transform\0TypelessData\0UInt16\0UInt32\0UInt64\0UInt8\0unsigned int\0unsigned long long\0"
    "unsigned short\0vector\0Vector2f\0Vector3f\0Vector4f\0m_ScriptingClassIdentifier\0Gradient\0"
    "Type*\0int2_storage\0int3_storage\0BoundsInt\0m_CorrespondingSourceObject\0m_PrefabInstance\0"
    "m_PrefabAsset\0";
constexpr size_t kCommonStringBufferSize = sizeof(s_commonStringBuffer); // includes the final NUL

std::once_flag s_commonStringIndexOnce;

void TypeTree_EnsureCommonStringIndex()
{
    std::call_once(s_commonStringIndexOnce,
                   [] { InitializeCommonStringIndex(s_commonStringBuffer, kCommonStringBufferSize); });
}

template <class T>
bool TypeTree_ReadValue(const UInt8*& cursor, const UInt8* end, bool swap, T& out)
{
    if (static_cast<size_t>(end - cursor) < sizeof(T))
        return false;
    std::memcpy(&out, cursor, sizeof(T));
    cursor += sizeof(T);
    if (swap)
        SwapEndianBytes(out);
    return true;
}

bool TypeTree_ReadString(const UInt8*& cursor, const UInt8* end, const char*& out)
{
    const void* nul = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (nul == nullptr)
        return false;
    out = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const UInt8*>(nul) + 1;
    return true;
}

const TypeTreeNode kDefaultTypeTreeNode = {1, 0, 0, 0, 0, -1, -1, 0};
} // namespace

const char* GetCommonStringBuffer()
{
    return s_commonStringBuffer;
}
size_t GetCommonStringBufferSize()
{
    return kCommonStringBufferSize;
}

bool IsInCommonStringBuffer(const char* text)
{
    return text >= s_commonStringBuffer && text < s_commonStringBuffer + kCommonStringBufferSize;
}

int GetCommonStringOffset(const char* text)
{
    TypeTree_EnsureCommonStringIndex();
    const char* common = FindCommonString(text);
    return common != nullptr ? static_cast<int>(common - s_commonStringBuffer) : -1;
}

bool TypeTreeStringEqual(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (IsInCommonStringBuffer(a) && IsInCommonStringBuffer(b))
        return a == b;
    return std::strcmp(a, b) == 0;
}

// ---------------------------------------------------------------------------------------------
// Iterator

const TypeTreeNode* TypeTreeIterator::operator->() const
{
    return &m_Tree->GetNode(static_cast<size_t>(m_Index));
}
const char* TypeTreeIterator::Name() const
{
    return m_Tree->ResolveString(operator->()->m_Name);
}
const char* TypeTreeIterator::Type() const
{
    return m_Tree->ResolveString(operator->()->m_Type);
}

SInt32 TypeTreeIterator::GetByteOffset() const
{
    const dynamic_array<SInt32>& offsets = m_Tree->GetByteOffsets();
    return m_Index < offsets.size() ? offsets[static_cast<size_t>(m_Index)] : -1;
}

TypeTreeIterator TypeTreeIterator::Children() const
{
    const size_t next = static_cast<size_t>(m_Index) + 1;
    if (next < m_Tree->GetNodeCount() && m_Tree->GetNode(next).m_Level == operator->()->m_Level + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    const UInt8 level = operator->()->m_Level;
    const size_t count = m_Tree->GetNodeCount();
    for (size_t i = static_cast<size_t>(m_Index) + 1; i < count; ++i)
    {
        const UInt8 other = m_Tree->GetNode(i).m_Level;
        if (other > level)
            continue;
        return other == level ? TypeTreeIterator(m_Tree, i) : TypeTreeIterator();
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    const UInt8 level = operator->()->m_Level;
    if (level == 0)
        return TypeTreeIterator();
    for (size_t i = static_cast<size_t>(m_Index); i-- > 0;)
        if (m_Tree->GetNode(i).m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator it = Next(); !it.IsNull(); it = it.Next())
        last = it;
    return last;
}

// ---------------------------------------------------------------------------------------------
// Tree

TypeTree::TypeTree(MemLabelId label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    m_Nodes.push_back(kDefaultTypeTreeNode);
}

TypeTree::TypeTree(const TypeTree& other) = default;
TypeTree& TypeTree::operator=(const TypeTree& other) = default;

const char* TypeTree::ResolveString(UInt32 reference) const
{
    if (reference & kCommonStringReferenceBit)
    {
        const UInt32 offset = reference & ~kCommonStringReferenceBit;
        return offset < kCommonStringBufferSize ? s_commonStringBuffer + offset : "";
    }
    return reference < m_StringBuffer.size() ? m_StringBuffer.data() + reference : "";
}

UInt32 TypeTree::MakeStringReference(const char* text)
{
    if (IsInCommonStringBuffer(text))
        return UInt32(text - s_commonStringBuffer) | kCommonStringReferenceBit;
    const int common = GetCommonStringOffset(text);
    if (common >= 0)
        return UInt32(common) | kCommonStringReferenceBit;
    const size_t size = m_StringBuffer.size();
    for (size_t offset = 0; offset < size;)
    {
        const char* candidate = m_StringBuffer.data() + offset;
        if (std::strcmp(candidate, text) == 0)
            return UInt32(offset);
        offset += std::strlen(candidate) + 1;
    }
    const size_t length = std::strlen(text);
    m_StringBuffer.resize_uninitialized(size + length + 1);
    std::memcpy(m_StringBuffer.data() + size, text, length + 1);
    return UInt32(size);
}

TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    TypeTreeNode node = kDefaultTypeTreeNode;
    node.m_Level = static_cast<UInt8>(parent->m_Level + 1);
    m_Nodes.push_back(node);
    return TypeTreeIterator(this, m_Nodes.size() - 1);
}

void TypeTree::SetByteOffset(const TypeTreeIterator& it, SInt32 offset)
{
    const size_t index = it.GetIndex();
    if (m_ByteOffsets.size() <= index)
        m_ByteOffsets.resize(index + 1, -1);
    m_ByteOffsets[index] = offset;
}

static void TypeTree_SwapNodes(dynamic_array<TypeTreeNode>& nodes)
{
    for (TypeTreeNode& node : nodes)
    {
        SwapEndianBytes(node.m_Version);
        SwapEndianBytes(node.m_Type);
        SwapEndianBytes(node.m_Name);
        SwapEndianBytes(node.m_ByteSize);
        SwapEndianBytes(node.m_Index);
        SwapEndianBytes(node.m_MetaFlag);
    }
}

bool TypeTree::ReadBlob(const UInt8*& cursor, const UInt8* end, bool swap)
{
    const UInt8* in = cursor;
    UInt32 nodeCount = 0;
    UInt32 stringSize = 0;
    if (!TypeTree_ReadValue(in, end, swap, nodeCount) || !TypeTree_ReadValue(in, end, swap, stringSize))
        return false;
    if (UInt64(nodeCount) * sizeof(TypeTreeNode) + stringSize > UInt64(end - in))
        return false;
    m_Nodes.resize_uninitialized(nodeCount);
    if (nodeCount > 0)
        std::memcpy(m_Nodes.data(), in, size_t(nodeCount) * sizeof(TypeTreeNode));
    in += size_t(nodeCount) * sizeof(TypeTreeNode);
    if (swap)
        TypeTree_SwapNodes(m_Nodes);
    m_StringBuffer.resize_uninitialized(stringSize);
    if (stringSize > 0)
        std::memcpy(m_StringBuffer.data(), in, stringSize);
    cursor = in + stringSize;
    return true;
}

bool TypeTree::ReadOldForm(const TypeTreeIterator& it, const UInt8*& cursor, const UInt8* end, int version,
                           bool swap)
{
    return ReadOldFormNode(it.GetIndex(), cursor, end, version, swap, 0);
}

bool TypeTree::ReadOldFormNode(size_t index, const UInt8*& cursor, const UInt8* end, int version, bool swap,
                               int depth)
{
    const char* type = nullptr;
    const char* name = nullptr;
    if (!TypeTree_ReadString(cursor, end, type) || !TypeTree_ReadString(cursor, end, name))
        return false;
    if (std::strcmp(type, "SInt32") == 0)
        type = "int";
    else if (std::strcmp(type, "UInt32") == 0)
        type = "unsigned int";
    // The texts live in the caller's buffer; the references copy them into ours.
    const UInt32 typeReference = MakeStringReference(type);
    const UInt32 nameReference = MakeStringReference(name);
    SInt32 byteSize = 0;
    SInt32 nodeIndex = -1;
    SInt32 typeFlags = 0;
    SInt32 nodeVersion = 0;
    UInt32 metaFlags = 0;
    if (!TypeTree_ReadValue(cursor, end, swap, byteSize))
        return false;
    if (version != 3)
    {
        SInt32 skipped;
        if (version == 2 && !TypeTree_ReadValue(cursor, end, swap, skipped))
            return false;
        if (!TypeTree_ReadValue(cursor, end, swap, nodeIndex))
            return false;
    }
    if (!TypeTree_ReadValue(cursor, end, swap, typeFlags) ||
        !TypeTree_ReadValue(cursor, end, swap, nodeVersion))
        return false;
    if (version != 3 && !TypeTree_ReadValue(cursor, end, swap, metaFlags))
        return false;
    UInt32 childCount = 0;
    if (!TypeTree_ReadValue(cursor, end, swap, childCount))
        return false;
    TypeTreeNode& node = m_Nodes[index];
    node.m_Type = typeReference;
    node.m_Name = nameReference;
    node.m_ByteSize = byteSize;
    node.m_Index = nodeIndex;
    node.m_IsArray = static_cast<UInt8>(typeFlags & 0xFF);
    node.m_Version = static_cast<SInt16>(nodeVersion & 0xFFFF);
    node.m_MetaFlag = metaFlags;
    if (childCount > 5000 || depth >= 50)
    {
        LOG_ERROR("Fatal error while reading file. Header is invalid!");
        return false;
    }
    for (UInt32 i = 0; i < childCount; ++i)
    {
        const TypeTreeIterator child = AddChild(TypeTreeIterator(this, index));
        if (!ReadOldFormNode(child.GetIndex(), cursor, end, version, swap, depth + 1))
            return false;
    }
    return true;
}

bool TypeTree::Validate() const
{
    const size_t count = m_Nodes.size();
    if (count == 0 || m_Nodes[0].m_Level != 0)
        return false;
    const bool localStringsTerminated =
        m_StringBuffer.empty() || m_StringBuffer[m_StringBuffer.size() - 1] == 0;
    for (size_t i = 0; i < count; ++i)
    {
        const TypeTreeNode& node = m_Nodes[i];
        if (i > 0 && (node.m_Level == 0 || node.m_Level > m_Nodes[i - 1].m_Level + 1))
            return false;
        // -1 is the only size that is not a byte count; any other negative size would turn into a
        // huge stride or skip.
        if (node.m_ByteSize < -1)
            return false;
        for (UInt32 reference : {node.m_Type, node.m_Name})
        {
            if (reference & kCommonStringReferenceBit)
            {
                if ((reference & ~kCommonStringReferenceBit) >= kCommonStringBufferSize)
                    return false;
            }
            else if (reference >= m_StringBuffer.size() || !localStringsTerminated)
                return false;
        }
    }
    for (size_t i = 0; i < count; ++i)
    {
        if (!m_Nodes[i].m_IsArray)
            continue;
        const TypeTreeIterator sizeNode = TypeTreeIterator(this, i).Children();
        if (sizeNode.IsNull() || std::strcmp(sizeNode.Name(), "size") != 0 || sizeNode.Next().IsNull())
            return false;
    }
    return true;
}

void TypeTree::WriteBlob(dynamic_array<UInt8>& out, bool swap) const
{
    UInt32 header[2] = {UInt32(m_Nodes.size()), UInt32(m_StringBuffer.size())};
    dynamic_array<TypeTreeNode> nodes(m_Nodes);
    if (swap)
    {
        SwapEndianBytes(header[0]);
        SwapEndianBytes(header[1]);
        TypeTree_SwapNodes(nodes);
    }
    const size_t start = out.size();
    out.resize_uninitialized(start + sizeof(header) + nodes.size() * sizeof(TypeTreeNode) +
                             m_StringBuffer.size());
    UInt8* p = out.data() + start;
    std::memcpy(p, header, sizeof(header));
    p += sizeof(header);
    std::memcpy(p, nodes.data(), nodes.size() * sizeof(TypeTreeNode));
    p += nodes.size() * sizeof(TypeTreeNode);
    if (!m_StringBuffer.empty())
        std::memcpy(p, m_StringBuffer.data(), m_StringBuffer.size());
}

bool IsTypeTreeEqual(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& x = a.GetNode();
    const TypeTreeNode& y = b.GetNode();
    if (x.m_ByteSize != y.m_ByteSize || x.m_Version != y.m_Version ||
        ((x.m_MetaFlag ^ y.m_MetaFlag) & kAlignBytesFlag) != 0 || !TypeTreeStringEqual(a.Name(), b.Name()) ||
        !TypeTreeStringEqual(a.Type(), b.Type()))
        return false;
    TypeTreeIterator childA = a.Children();
    TypeTreeIterator childB = b.Children();
    while (!childA.IsNull() && !childB.IsNull())
    {
        if (!IsTypeTreeEqual(childA, childB))
            return false;
        childA = childA.Next();
        childB = childB.Next();
    }
    return childA.IsNull() && childB.IsNull();
}

bool ReadTypeTree(TypeTree& tree, const UInt8*& cursor, const UInt8* end, int formatVersion, bool swap)
{
    tree = TypeTree(kMemTypeTree);
    const bool ok = (formatVersion == 10 || formatVersion >= 12)
                        ? tree.ReadBlob(cursor, end, swap)
                        : tree.ReadOldForm(tree.Root(), cursor, end, formatVersion, swap);
    return ok && tree.Validate();
}
