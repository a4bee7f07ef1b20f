// TypeTreeTransfer node building (see TypeTreeTransfer.h).
#include "Runtime/serialization/TypeTreeTransfer.h"

TypeTreeTransfer::TypeTreeTransfer(TypeTree& tree, UInt32 options, const void* nativeBase, SInt32 nativeSize,
                                   const void* secondBase, SInt32 secondSize)
    : m_Options(options), m_Tree(&tree), m_Stack(kMemTempAlloc),
      m_NativeBase(static_cast<const UInt8*>(nativeBase)), m_NativeSize(nativeSize),
      m_SecondBase(static_cast<const UInt8*>(secondBase)), m_SecondSize(secondSize)
{
}

void TypeTreeTransfer::BeginTransfer(const char* name, const char* typeName, const void* data,
                                     UInt32 metaFlags)
{
    TypeTreeIterator it;
    if (m_Stack.empty())
    {
        it = m_Tree->Root();
        m_Tree->Node(it).m_MetaFlag = metaFlags;
    }
    else
    {
        const TypeTreeIterator parent(m_Tree, m_Stack.back().node);
        const UInt32 parentFlags = parent->m_MetaFlag;
        it = m_Tree->AddChild(parent);
        m_Tree->Node(it).m_MetaFlag = (metaFlags | parentFlags) & ~UInt32(kAnyChildUsesAlignBytesFlag);
    }
    m_Tree->SetType(it, typeName);
    m_Tree->SetName(it, name);
    TypeTreeNode& node = m_Tree->Node(it);
    node.m_ByteSize = 0;
    if ((node.m_MetaFlag & kDebugPropertyMask) && (m_Options & kIgnoreDebugPropertiesForIndex))
        node.m_Index = -1;
    else
        node.m_Index = m_NextIndex++;
    if (data != nullptr && m_NativeBase != nullptr)
    {
        const UInt8* p = static_cast<const UInt8*>(data);
        if (p >= m_NativeBase && p < m_NativeBase + m_NativeSize)
            m_Tree->SetByteOffset(it, static_cast<SInt32>(p - m_NativeBase));
        else if (m_SecondBase != nullptr && p >= m_SecondBase && p < m_SecondBase + m_SecondSize)
            m_Tree->SetByteOffset(it, static_cast<SInt32>(UInt32(p - m_SecondBase) | 0x80000000u));
    }
    m_Stack.push_back(Frame{it.GetIndex(), SIZE_MAX});
}

void TypeTreeTransfer::EndTransfer()
{
    const Frame closed = m_Stack.back();
    m_Stack.pop_back();
    if (m_Stack.empty())
        return;
    Frame& parentFrame = m_Stack.back();
    parentFrame.lastChild = closed.node;
    TypeTreeNode& child = m_Tree->Node(TypeTreeIterator(m_Tree, closed.node));
    TypeTreeNode& parent = m_Tree->Node(TypeTreeIterator(m_Tree, parentFrame.node));
    if (child.m_ByteSize == -1 || parent.m_ByteSize == -1)
        parent.m_ByteSize = -1;
    else
        parent.m_ByteSize += child.m_ByteSize;
    if (child.m_MetaFlag & kAnyChildUsesAlignBytesFlag)
        parent.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeTransfer::BeginArrayTransfer(const char* name, const char* typeName, const SInt32* size,
                                          UInt32 metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    CurrentNode().m_IsArray = 1;
    BeginTransfer("size", "int", size, 0);
    CurrentNode().m_ByteSize = 4;
    EndTransfer();
}

void TypeTreeTransfer::EndArrayTransfer()
{
    CurrentNode().m_ByteSize = -1;
    EndTransfer();
}

void TypeTreeTransfer::SetVersion(int version)
{
    CurrentNode().m_Version = static_cast<SInt16>(version);
}

void TypeTreeTransfer::AddMetaFlag(UInt32 flags)
{
    CurrentNode().m_MetaFlag |= flags;
}

void TypeTreeTransfer::Align()
{
    Frame& frame = m_Stack.back();
    if (frame.lastChild == SIZE_MAX)
        return;
    m_Tree->Node(TypeTreeIterator(m_Tree, frame.lastChild)).m_MetaFlag |= kAlignBytesFlag;
    CurrentNode().m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeTransfer::TransferTypeless(UInt32* byteSize, const char* name, UInt32 metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", reinterpret_cast<const SInt32*>(byteSize), metaFlags);
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    CurrentNode().m_ByteSize = 1;
    EndTransfer();
    EndArrayTransfer();
    Align();
}
