// JSONWrite: the transfer that turns engine values (and, through the script-field converters,
// script objects) into JSON. Transfer bodies call it field by field in their fixed order; each
// named value becomes a member of the current object (or an element of the current array), so
// the text lists members in the order the bodies wrote them. OutputToString prints the document,
// compact or pretty; the text's exact form (numbers, escapes, layout) is that of the JSON text of
// script objects. Other engine code writes its own JSON through the same object: top-level typed
// transfers, named sub-objects, and values of its own appended to the current node.
#pragma once
#include "Modules/JSONSerialize/JSONTransferCommon.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class JSONWrite
{
public:
    // options: the transfer option word (kReadWriteFromSerializedFile, kSkipNonSerializableForJSON,
    // kDontCallSerializationCallbacks are the bits it tests). name: kept, not written.
    explicit JSONWrite(UInt32 options = 0, const core::string* name = nullptr);
    ~JSONWrite();
    JSONWrite(const JSONWrite&) = delete;
    JSONWrite& operator=(const JSONWrite&) = delete;

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsSafeRead() { return false; }
    UInt32 GetFlags() const { return m_Options; }
    void AddMetaFlag(UInt32) {}
    void Align() {}

    // One named value. Bodies that write members call Transfer again for each of them.
    template <class T>
    void Transfer(const T& value, const char* name, UInt32 metaFlags = 0);
    // A named array over contiguous elements (no copy is made).
    template <class T>
    void TransferArray(const T* elements, size_t count, const char* name, UInt32 metaFlags = 0);
    // An engine-object reference of a script field: {"m_FileID", "m_PathID"}.
    void TransferPPtr(SInt32 instanceID, const char* name, UInt32 metaFlags = 0);
    // Adds "serializedVersion" (a string of the number) to the current node.
    void SetVersion(SInt32 version);
    // Replaces the current node by a string holding a copy of the text.
    void SetStringValue(const char* text);

    void BeginNamedObject(const char* name);
    void EndNamedObject();

    // Moves value into parent: appended to an array (name ignored), added as the last member of an
    // object (name copied; existing keys are not looked for); any other parent logs an error and
    // the value is dropped.
    void AppendValue(JSONValue& parent, const char* name, JSONValue& value);
    // The node that receives the next value (the root, or the open named object); null when a body
    // dropped its value. Values built for AppendValue must use GetAllocator.
    JSONValue* GetCurrentNode() { return m_Current; }
    JSONPoolAllocator& GetAllocator();
    const JSONValue& GetRoot() const;

    // Bit 0 of flags: pretty layout (four-space indentation). The document is not changed.
    void OutputToString(core::string& out, UInt32 flags = 0) const;

    // Effective meta flags of the value being written (its own ORed with its enclosing values').
    UInt32 GetEffectiveMetaFlags() const { return m_Levels.back().metaFlags; }

    // Scalar bodies on the current node, for bodies and converters that write values themselves.
    void SetNodeInt(SInt32 value);
    void SetNodeUInt(UInt32 value);
    void SetNodeInt64(SInt64 value);
    void SetNodeUInt64(UInt64 value);
    void SetNodeDouble(double value);
    void SetNodeBool(bool value);
    void SetNodeString(const char* text, size_t length);
    void SetNodeArray();
    // UInt8: a boolean under the meta flag kBoolByteFlag, else a number.
    void SetNodeByte(UInt8 value);
    // 64-bit integers: 16 hexadecimal digits under kTransferAsHex64Flag, else numbers.
    void SetNodeInteger64(const void* value, bool isSigned);

    // The two halves of Transfer, for converters that fill a value themselves: BeginValue returns
    // false when the value is skipped (nothing to end).
    bool BeginValue(const char* name, UInt32 metaFlags);
    void EndValue();

private:
    struct Level
    {
        UInt32 metaFlags;
        JSONValue* parent;
        JSONValue* discarded; // the value being written when its parent could not take it
    };
    struct Group;

    template <class T>
    void WriteBody(const T& value);
    template <class T>
    void WriteElements(const T* elements, size_t count);

    UInt32 m_Options;
    dynamic_array<Group*> m_Groups;
    dynamic_array<Level> m_Levels;
    JSONValue* m_Current = nullptr;
    core::string m_Name;
    JSONDocument* m_Document = nullptr;
};

// ---------------------------------------------------------------------------------------------

template <class T>
void JSONWrite::Transfer(const T& value, const char* name, UInt32 metaFlags)
{
    if (!BeginValue(name, metaFlags))
        return;
    WriteBody(value);
    EndValue();
}

template <class T>
void JSONWrite::TransferArray(const T* elements, size_t count, const char* name, UInt32 metaFlags)
{
    if (!BeginValue(name, metaFlags))
        return;
    WriteElements(elements, count);
    EndValue();
}

template <class T>
void JSONWrite::WriteElements(const T* elements, size_t count)
{
    SetNodeArray();
    for (size_t i = 0; i < count; ++i)
        Transfer(elements[i], "data", 0);
}

template <class T>
void JSONWrite::WriteBody(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        SetNodeBool(value);
    else if constexpr (std::is_same_v<T, SInt32> || std::is_same_v<T, SInt16> || std::is_same_v<T, SInt8>)
        SetNodeInt(value);
    else if constexpr (std::is_same_v<T, UInt8>)
        SetNodeByte(value);
    else if constexpr (std::is_same_v<T, UInt16> || std::is_same_v<T, UInt32>)
        SetNodeUInt(value);
    else if constexpr (std::is_same_v<T, SInt64>)
        SetNodeInteger64(&value, true);
    else if constexpr (std::is_same_v<T, UInt64>)
        SetNodeInteger64(&value, false);
    else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        SetNodeDouble(static_cast<double>(value));
    else if constexpr (std::is_same_v<T, core::string>)
        SetNodeString(value.c_str(), value.size());
    else if constexpr (JSONArrayContainer<T>)
        WriteElements(value.size() != 0 ? &value[0] : nullptr, value.size());
    else if constexpr (requires(T& v) { JSONValueBody(*this, v); })
        JSONValueBody(*this, const_cast<T&>(value));
    else
        const_cast<T&>(value).Transfer(*this); // bodies change nothing when writing
}

// The body of a record whose first field points to constant text: the named value becomes that text.
template <class Record>
void TransferConstantText(const Record& record, JSONWrite& transfer)
{
    const char* text;
    __builtin_memcpy(&text, &record, sizeof(text));
    transfer.SetStringValue(text);
}
