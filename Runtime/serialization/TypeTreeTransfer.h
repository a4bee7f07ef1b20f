// TypeTreeTransfer: runs a class's Transfer routine without touching data and records every visited
// field as a node of a TypeTree (name, type, byte size, version, meta flags, where the field lives
// in the object). This is how the running layout of a class is known, to compare it with a stored
// layout and to walk it by name.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/serialization/TransferBase.h"
#include "Runtime/serialization/TypeTree.h"

class TypeTreeTransfer
{
public:
    TypeTreeTransfer(TypeTree& tree, UInt32 options, const void* nativeBase = nullptr, SInt32 nativeSize = 0,
                     const void* secondBase = nullptr, SInt32 secondSize = 0);

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsSafeRead() { return false; }
    UInt32 GetFlags() const { return m_Options; }
    SInt32 RemapInstanceID(SInt32 instanceID) { return instanceID; }

    void BeginTransfer(const char* name, const char* typeName, const void* data, UInt32 metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, const SInt32* size, UInt32 metaFlags);
    void EndArrayTransfer();

    void SetVersion(int version);
    void AddMetaFlag(UInt32 flags);
    void Align();

    template <class T>
    void Transfer(T& data, const char* name, UInt32 metaFlags = 0);
    // The object's own root node ("Base" of the class's type).
    template <class T>
    void TransferRoot(T& data, const char* typeName)
    {
        BeginTransfer("Base", typeName, &data, 0);
        data.Transfer(*this);
        EndTransfer();
    }
    void TransferTypeless(UInt32* byteSize, const char* name, UInt32 metaFlags = 0);
    void TransferTypelessData(UInt32, const void*) {}

    TypeTreeNode& CurrentNode() { return m_Tree->Node(TypeTreeIterator(m_Tree, m_Stack.back().node)); }

private:
    template <class T>
    void TransferArrayElements(const char* typeName, UInt32 arrayMetaFlags);

    struct Frame
    {
        size_t node;
        size_t lastChild; // SIZE_MAX: none yet
    };
    UInt32 m_Options;
    TypeTree* m_Tree;
    dynamic_array<Frame> m_Stack;
    const UInt8* m_NativeBase;
    SInt32 m_NativeSize;
    const UInt8* m_SecondBase;
    SInt32 m_SecondSize;
    SInt32 m_NextIndex = 0;
};

// Builds the tree of a value of type T from scratch (tests, tools and the object generator use it).
template <class T>
void GenerateTypeTreeForValue(T& value, TypeTree& tree, UInt32 options, const char* typeName)
{
    tree = TypeTree(kMemTypeTree);
    TypeTreeTransfer transfer(tree, options, &value, static_cast<SInt32>(sizeof(T)));
    transfer.TransferRoot(value, typeName);
}

template <class T>
void TypeTreeTransfer::TransferArrayElements(const char* typeName, UInt32 arrayMetaFlags)
{
    SInt32 size = 0;
    BeginArrayTransfer("Array", typeName, &size, arrayMetaFlags);
    T element{};
    Transfer(element, "data");
    EndArrayTransfer();
}

template <class T>
void TypeTreeTransfer::Transfer(T& data, const char* name, UInt32 metaFlags)
{
    if constexpr (kIsSerializePlainType<T>)
    {
        BeginTransfer(name, SerializePlainTypeName<T>::kName, &data, metaFlags);
        CurrentNode().m_ByteSize = sizeof(T);
        EndTransfer();
    }
    else if constexpr (std::is_same_v<T, core::string>)
    {
        BeginTransfer(name, "string", &data, metaFlags);
        TransferArrayElements<char>("Array", 1);
        EndTransfer();
    }
    else if constexpr (requires {
                           data.resize_uninitialized(size_t(0));
                           data.data();
                       })
    {
        BeginTransfer(name, SerializedArrayTypeName<T>(), &data, metaFlags);
        TransferArrayElements<std::remove_reference_t<decltype(data[0])>>("Array", 0);
        EndTransfer();
    }
    else if constexpr (IsPPtrType<T>::value)
    {
        char typeName[256];
        BeginTransfer(name, PPtrTypeNameOf<T>(typeName, sizeof(typeName)), &data, metaFlags);
        data.Transfer(*this);
        EndTransfer();
    }
    else
    {
        BeginTransfer(name, SerializeTypeName<T>::Get(), &data, metaFlags);
        data.Transfer(*this);
        EndTransfer();
    }
}
