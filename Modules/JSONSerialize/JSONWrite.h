// JSONWrite: the transfer that turns engine values (and, through the script-field converters,
// script objects) into JSON. Transfer bodies call it field by field in their fixed order; each
// named value becomes a member of the current object (or an element of the current array), so
// the text lists members in the order the bodies wrote them. The text is printed while the values
// come in (compactly; the pretty layout is derived from it when the text is taken), so a large
// document costs about what printing it costs. OutputToString gives the text, compact or pretty;
// its exact form (numbers, escapes, layout) is that of the JSON text of script objects. Other
// engine code writes its own JSON through the same object: top-level typed transfers and named
// sub-objects.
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
    // Adds "serializedVersion" (a string of the number) to the current value.
    void SetVersion(SInt32 version);
    // The current value becomes a string holding the text.
    void SetStringValue(const char* text);

    // A named object member of the current value; values written until EndNamedObject go into it.
    void BeginNamedObject(const char* name);
    void EndNamedObject();

    // Bit 0 of flags: pretty layout (four-space indentation). Values still open are closed in the
    // text given out, not in the writer: writing can go on afterwards.
    void OutputToString(core::string& out, UInt32 flags = 0) const;

    // Effective meta flags of the value being written (its own ORed with its enclosing values').
    UInt32 GetEffectiveMetaFlags() const { return m_Levels.back().metaFlags; }

    // Scalar bodies on the current value, for bodies and converters that write values themselves.
    // A value takes one of them (or members, or elements): a second one is refused with an error.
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
    enum class Kind : UInt8
    {
        Unset, // nothing written yet: an empty object unless a scalar or elements follow
        Object,
        Array,
        Scalar,
    };
    struct Level
    {
        UInt32 metaFlags;
        Kind kind;
        bool discarded; // its parent could not take a value: nothing of it is printed
    };
    struct Output;

    template <class T>
    void WriteBody(const T& value);
    template <class T>
    void WriteElements(const T* elements, size_t count);
    // Makes the current value a scalar; false (nothing to print) when it cannot be one.
    bool BeginScalar();
    // Prepares the current value to take a member or element; false when it cannot.
    bool OpenContainerFor(const char* name);

    UInt32 m_Options;
    dynamic_array<Level> m_Levels;
    UInt32 m_Discarding = 0; // open levels being discarded
    UInt32 m_OpenNamedObjects = 0;
    core::string m_Name;
    Output* m_Output = nullptr;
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
