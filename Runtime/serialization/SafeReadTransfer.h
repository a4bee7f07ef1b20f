// SafeReadTransfer: reads an object whose stored layout may differ from the running class. Every
// field the class asks for is looked up by name (or a registered former name) among the stored
// type tree's children, read at its stored byte position when the stored type matches, handed to
// a registered converter when it does not, and left at its current value when it is not stored.
// Stored fields the class no longer has are skipped by size. The stored data is untrusted: counts
// that are negative or larger than the object, and positions past the object's end, mark the read
// corrupt instead of looping, allocating or reading outside the object.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/serialization/CacheReader.h"
#include "Runtime/serialization/TransferBase.h"
#include "Runtime/serialization/TypeTree.h"

template <>
struct SerializeTypeName<core::string>
{
    static const char* Get() { return "string"; }
};

// The common-buffer copy of a plain type name: stored trees reference common strings, so the
// comparison with the requested type becomes a pointer comparison instead of a text comparison.
template <class T>
const char* CommonPlainTypeName()
{
    static const char* const s_name = []
    {
        const int offset = GetCommonStringOffset(SerializePlainTypeName<T>::kName);
        return offset >= 0 ? GetCommonStringBuffer() + offset : SerializePlainTypeName<T>::kName;
    }();
    return s_name;
}

class SafeReadTransfer;
typedef bool (*ConversionFunction)(void* data, SafeReadTransfer& transfer);

// What SafeReadTransfer::BeginTransfer found for a requested field. Every answer but NotStored
// opened the field, which the caller ends with EndTransfer.
enum class StoredFieldMatch : SInt32
{
    NotStored = 0,  // the field keeps its value; nothing to end
    Structure = 1,  // read it through its own routine (or by name, field by field)
    FixedSize = 2,  // plain bytes without padding inside: readable in place, arrays by stride
    OtherType = -1, // stored with another type: the registered converter (if any) reads it
};

// Global tables. Type conversions are written at start-up and read without locks afterwards; field
// renames may also be registered later (script classes register theirs when first compiled, on any
// thread) and are guarded. The texts must outlive the table.
void RegisterFieldNameConversion(const char* typeName, const char* formerName, const char* currentName);
void ClearFieldNameConversions();
// Calls visit with each former name registered for (typeName, currentName), in text order, until
// visit returns true; returns whether one did. Readers that find fields by name (the JSON reader)
// use it to accept the same renames as the safe read.
typedef bool (*FormerFieldNameVisitor)(const char* formerName, void* context);
bool VisitFormerFieldNames(const char* typeName, const char* currentName, FormerFieldNameVisitor visit,
                           void* context);
void RegisterTypeConversion(const char* storedTypeName, const char* requestedTypeName,
                            ConversionFunction converter);
ConversionFunction FindTypeConversion(const char* storedTypeName, const char* requestedTypeName);
void ClearTypeConversionTable();

class SafeReadTransfer
{
public:
    explicit SafeReadTransfer(UInt32 options = 0, MemLabelId label = kMemBaseObject);

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsSafeRead() { return true; }
    UInt32 GetFlags() const { return m_Options; }
    bool ConvertEndianess() const { return (m_Options & kSwapEndianess) != 0; }
    SInt32 RemapInstanceID(SInt32 instanceID) { return instanceID; }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // Places the transfer on one object: its stored root and its byte range in the reader.
    void SetupRead(CacheReaderBase& reader, const TypeTreeIterator& storedRoot, size_t byteStart,
                   size_t byteSize);
    CachedReader& GetCachedReader() { return m_Cache; }

    // On OtherType the converter receives the registered one, or null.
    StoredFieldMatch BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter,
                                   bool ignoreType);
    void EndTransfer();
    // False when the array is not stored (nothing to end); else size holds the stored count.
    bool BeginArrayTransfer(const char* name, const char* typeName, SInt32& size);
    void EndArrayTransfer();

    void SetVersion(int version) { m_Stack.back().expectedVersion = version; }
    bool IsCurrentVersion() const { return m_Stack.back().node->m_Version == m_Stack.back().expectedVersion; }
    bool IsStoredVersion(int version) const { return m_Stack.back().node->m_Version == version; }
    bool IsStoredVersionAtMost(int version) const { return m_Stack.back().node->m_Version <= version; }
    void SetRequestedTypeName(const char* typeName) { m_Stack.back().requestedType = typeName; }
    void AddMetaFlag(UInt32) {}
    void Align() {}
    bool DidReadLastField() const { return m_DidReadField; }
    // Inside an opened array: false (the read marked corrupt) when size elements of at least
    // minElementBytes each cannot fit in the bytes left, so a stored count never drives an allocation.
    bool CheckStoredCount(SInt32& size, size_t minElementBytes)
    {
        return CheckArraySize(size, minElementBytes);
    }

    const TypeTreeIterator& GetCurrentStoredNode() const { return m_Stack.back().node; }
    UInt64 GetCurrentDataPosition() const { return m_Stack.back().dataPosition; }

    // Reads a value of the current stored field at its position, byte-swapped as the data needs.
    template <class T>
    void ReadCurrent(T& out)
    {
        m_Cache.ReadAt(out, static_cast<size_t>(m_Stack.back().dataPosition));
        if (ConvertEndianess())
            SwapEndianBytes(out);
    }

    template <class T>
    void Transfer(T& data, const char* name, UInt32 metaFlags = 0);
    template <class T>
    void TransferRoot(T& data, const char* typeName)
    {
        BeginTransfer("Base", typeName, nullptr, true);
        data.Transfer(*this);
        EndTransfer();
    }
    void TransferTypeless(UInt32* byteSize, const char* name, UInt32 metaFlags = 0);
    void TransferTypelessData(UInt32 byteSize, void* data);

    // Bytes read so far end at the furthest position any field was read from.
    size_t End() { return m_Cache.End(); }

private:
    struct Entry
    {
        TypeTreeIterator node;
        const char* requestedType;
        UInt64 dataPosition;
        int expectedVersion;
        UInt64 scanPosition;
        TypeTreeIterator cachedChild;
    };
    struct ArrayRecord
    {
        SInt32 elementIndex;
        UInt64 cachedPosition;
        SInt32 cachedIndex;
    };

    bool SkipNode(const TypeTreeIterator& node, UInt64& position, int depth);
    bool FindChild(Entry& parent, const char* name, TypeTreeIterator& outChild, UInt64& outPosition);
    bool CheckArraySize(SInt32& size, size_t minElementBytes);
    void MarkCorrupt();
    template <class Container, class Element>
    void TransferArrayBody(Container& data, const char* elementTypeName);

    UInt32 m_Options;
    MemLabelId m_Label;
    CachedReader m_Cache;
    UInt64 m_ByteStart = 0;
    UInt64 m_ByteSize = 0;
    TypeTreeIterator m_StoredRoot;
    dynamic_array<Entry> m_Stack;
    dynamic_array<ArrayRecord> m_ArrayStack;
    bool m_DidReadField = false;
};

// ---------------------------------------------------------------------------------------------

template <class Container, class Element>
void SafeReadTransfer::TransferArrayBody(Container& data, const char* elementTypeName)
{
    SInt32 size = static_cast<SInt32>(data.size());
    if (!BeginArrayTransfer("Array", "Array", size))
        return;
    if (!CheckArraySize(size, kIsSerializePlainType<Element> ? sizeof(Element) : 1))
        size = 0;
    data.resize(static_cast<size_t>(size));
    if (size != 0)
    {
        const StoredFieldMatch match = BeginTransfer("data", elementTypeName, nullptr, false);
        m_ArrayStack.back().elementIndex = 0;
        if (match == StoredFieldMatch::FixedSize)
        {
            // Fields inside a structured element push entries: address the element's entry by index.
            const size_t elementEntry = m_Stack.size() - 1;
            const UInt64 base = m_Stack[elementEntry].dataPosition;
            const UInt64 stride = static_cast<UInt64>(m_Stack[elementEntry].node->m_ByteSize);
            if constexpr (kIsSerializePlainType<Element>)
            {
                if (stride == sizeof(Element))
                {
                    m_Cache.SetPosition(static_cast<size_t>(base));
                    m_Cache.Read(&data[0], sizeof(Element) * size_t(size));
                    if constexpr (sizeof(Element) > 1)
                        if (ConvertEndianess())
                            for (SInt32 i = 0; i < size; ++i)
                                SwapEndianBytes(data[i]);
                    m_ArrayStack.back().elementIndex = size;
                    EndTransfer();
                    EndArrayTransfer();
                    return;
                }
            }
            for (SInt32 i = 0; i < size; ++i)
            {
                Entry& element = m_Stack[elementEntry];
                element.dataPosition = element.scanPosition = base + UInt64(i) * stride;
                if constexpr (kIsSerializePlainType<Element>)
                    ReadCurrent(data[i]);
                else if constexpr (requires { data[i].Transfer(*this); })
                {
                    element.cachedChild = element.node.Children();
                    data[i].Transfer(*this);
                }
                m_ArrayStack.back().elementIndex = i + 1;
            }
            EndTransfer();
        }
        else
        {
            if (match != StoredFieldMatch::NotStored)
                EndTransfer();
            for (SInt32 i = 0; i < size; ++i)
                Transfer(data[i], "data");
        }
    }
    EndArrayTransfer();
}

template <class T>
void SafeReadTransfer::Transfer(T& data, const char* name, UInt32)
{
    ConversionFunction converter = nullptr;
    if constexpr (kIsSerializePlainType<T>)
    {
        const StoredFieldMatch match = BeginTransfer(name, CommonPlainTypeName<T>(), &converter, false);
        if (match == StoredFieldMatch::NotStored)
            return;
        if (match != StoredFieldMatch::OtherType)
            ReadCurrent(data);
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }
    else if constexpr (std::is_same_v<T, core::string>)
    {
        const StoredFieldMatch match = BeginTransfer(name, "string", &converter, false);
        if (match == StoredFieldMatch::NotStored)
            return;
        if (match != StoredFieldMatch::OtherType)
            TransferArrayBody<core::string, char>(data, "char");
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }
    else if constexpr (requires {
                           data.resize_uninitialized(size_t(0));
                           data.data();
                       })
    {
        typedef std::remove_reference_t<decltype(data[0])> Element;
        const char* elementTypeName;
        char referenceTypeName[256];
        if constexpr (kIsSerializePlainType<Element>)
            elementTypeName = CommonPlainTypeName<Element>();
        else if constexpr (IsPPtrType<Element>::value)
            elementTypeName = PPtrTypeNameOf<Element>(referenceTypeName, sizeof(referenceTypeName));
        else
            elementTypeName = SerializeTypeName<Element>::Get();
        const StoredFieldMatch match = BeginTransfer(name, SerializedArrayTypeName<T>(), &converter, false);
        if (match == StoredFieldMatch::NotStored)
            return;
        if (match != StoredFieldMatch::OtherType)
            TransferArrayBody<T, Element>(data, elementTypeName);
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }
    else if constexpr (IsPPtrType<T>::value)
    {
        char typeName[256];
        if (BeginTransfer(name, PPtrTypeNameOf<T>(typeName, sizeof(typeName)), nullptr, true) ==
            StoredFieldMatch::NotStored)
            return;
        data.Transfer(*this);
        EndTransfer();
    }
    else
    {
        bool ignoreTypeName = false;
        if constexpr (requires { T::kSafeReadIgnoresTypeName; })
            ignoreTypeName = T::kSafeReadIgnoresTypeName;
        const StoredFieldMatch match =
            BeginTransfer(name, SerializeTypeName<T>::Get(), &converter, ignoreTypeName);
        if (match == StoredFieldMatch::NotStored)
            return;
        if (match != StoredFieldMatch::OtherType)
            data.Transfer(*this);
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }
}
