// JSONRead: the transfer that fills engine values (and, through the script-field converters,
// script objects) from JSON text. It owns the parsed document; transfer bodies ask for fields by
// name and the reader finds each as a member of the current object (exact, case-sensitive key;
// the first of duplicate keys; registered former names inside values of a known type), converts
// the JSON value to the field's type, and leaves fields the text lacks as they were. A value of
// the wrong JSON kind is not an error: the conversions decide (often 0). Text comes from disk,
// downloads and save games: the parser works iteratively, so nesting depth costs no stack.
#pragma once
#include "Modules/JSONSerialize/JSONTransferCommon.h"
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Curves/Gradient.h"
#include "Runtime/Core/Strings/PropertyName.h"

class JSONRead;
// Reads whose JSON form differs from the value's own transfer body.
void JSONValueBody(JSONRead& transfer, BitField& bits);
void JSONValueBody(JSONRead& transfer, PropertyName& name);
// The gradient picks its key layout by the stored version.
template <>
void Gradient::Transfer<JSONRead>(JSONRead& transfer);

class JSONRead
{
public:
    // text: NUL-terminated; null reads as empty text (a parse error). inSitu: parse in place; the
    // text is rewritten, kept and must outlive the reader. The parse result is the caller's to check.
    JSONRead(const char* text, UInt32 options, bool inSitu);
    ~JSONRead();
    JSONRead(const JSONRead&) = delete;
    JSONRead& operator=(const JSONRead&) = delete;

    bool HasParseError() const;
    const char* GetParseErrorText() const; // the JSON library's English text
    size_t GetParseErrorOffset() const;
    bool IsRootObject() const;

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsSafeRead() { return false; }
    UInt32 GetFlags() const { return m_Options; }
    void AddMetaFlag(UInt32) {}
    void Align() {}

    template <class T>
    void Transfer(T& data, const char* name, UInt32 metaFlags = 0);
    // True when the latest field transfer found its field. Every later transfer overwrites it.
    bool DidReadLastField() const { return m_DidReadField; }
    // The "serializedVersion" of the value being read (1 when absent), looked up once per value.
    SInt32 GetSerializedVersion();
    void SetVersion(SInt32 version) { m_DeclaredVersion = version; }
    SInt32 GetDeclaredVersion() const { return m_DeclaredVersion; }

    // The member of parent named name (or, under typeName, a registered former name); null if none.
    const JSONValue* LookupField(const char* typeName, const JSONValue* parent, const char* name) const;

    // The two halves of Transfer, for converters that read into memory of their own: BeginField
    // returns true when the field was found; the caller converts the current node, then EndField.
    bool BeginField(const char* name, const char* typeName, UInt32 metaFlags);
    void EndField();
    UInt32 GetEffectiveMetaFlags() const { return m_Flags.back().metaFlags; }

    // Conversions of the current node.
    void ReadSInt32Value(SInt32& out);
    void ReadUnsignedValue(UInt32& out);
    void ReadUInt8Value(UInt8& out);
    void ReadStringValue(core::string& out);
    void ReadFloatValue(float& out);
    void ReadDoubleValue(double& out);
    void ReadBoolValue(bool& out);
    // Leaves out unchanged for a node of another kind (or a malformed hexadecimal string).
    void ReadInteger64Value(void* out, bool isSigned);

    // Arrays: the kind of the current node. Other logs "Unexpected node type.".
    enum class ArrayNode
    {
        Null,
        Array,
        Other,
    };
    ArrayNode ClassifyArrayNode(size_t& outCount);
    // Element i of the current array node becomes current under typeName (no flag entry of its own).
    const JSONValue* EnterElement(const JSONValue* array, size_t index, const char* typeName);
    void LeaveElements(const JSONValue* array, const char* typeName);
    const JSONValue* GetCurrentNode() const { return m_Node; }
    const char* GetCurrentTypeName() const { return m_TypeName; }

private:
    struct Frame
    {
        SInt32 version; // -1: not looked up yet
        UInt32 metaFlags;
        const JSONValue* savedNode;
        const char* savedTypeName;
    };

    template <class T>
    void ReadBody(T& data);
    template <class Container>
    void ReadArrayBody(Container& data);

    UInt32 m_Options;
    SInt32 m_DeclaredVersion = 0;
    const char* m_TypeName = nullptr;
    bool m_DidReadField = false;
    const JSONValue* m_Node = nullptr;
    dynamic_array<Frame> m_Flags;
    JSONDocument* m_Document = nullptr;
    int m_ParseError = 0; // the library's error code
    size_t m_ParseErrorOffset = 0;
};

// ---------------------------------------------------------------------------------------------

template <class T>
void JSONRead::Transfer(T& data, const char* name, UInt32 metaFlags)
{
    if (!BeginField(name, JSONTypeNameOf<T>(), metaFlags))
        return;
    ReadBody(data);
    EndField();
}

template <class Container>
void JSONRead::ReadArrayBody(Container& data)
{
    typedef typename Container::value_type Element;
    size_t count = 0;
    const ArrayNode kind = ClassifyArrayNode(count);
    if (kind == ArrayNode::Null)
        data.resize(0);
    if (kind != ArrayNode::Array)
        return;
    data.resize(count);
    const JSONValue* array = m_Node;
    const char* arrayTypeName = m_TypeName;
    for (size_t i = 0; i < count; ++i)
    {
        EnterElement(array, i, JSONTypeNameOf<Element>());
        ReadBody(data[i]);
    }
    LeaveElements(array, arrayTypeName);
}

template <class T>
void JSONRead::ReadBody(T& data)
{
    if constexpr (std::is_same_v<T, bool>)
        ReadBoolValue(data);
    else if constexpr (std::is_same_v<T, SInt32>)
        ReadSInt32Value(data);
    else if constexpr (std::is_same_v<T, SInt16> || std::is_same_v<T, SInt8>)
    {
        SInt32 value;
        ReadSInt32Value(value);
        data = static_cast<T>(value); // the low bits
    }
    else if constexpr (std::is_same_v<T, UInt32>)
        ReadUnsignedValue(data);
    else if constexpr (std::is_same_v<T, UInt8>)
        ReadUInt8Value(data);
    else if constexpr (std::is_same_v<T, UInt16>)
    {
        UInt32 value;
        ReadUnsignedValue(value);
        data = static_cast<UInt16>(value);
    }
    else if constexpr (std::is_same_v<T, SInt64> || std::is_same_v<T, UInt64>)
        ReadInteger64Value(&data, std::is_same_v<T, SInt64>);
    else if constexpr (std::is_same_v<T, float>)
        ReadFloatValue(data);
    else if constexpr (std::is_same_v<T, double>)
        ReadDoubleValue(data);
    else if constexpr (std::is_same_v<T, core::string>)
        ReadStringValue(data);
    else if constexpr (JSONArrayContainer<T>)
        ReadArrayBody(data);
    else if constexpr (requires { JSONValueBody(*this, data); })
        JSONValueBody(*this, data);
    else
        data.Transfer(*this);
}

// Reads a value that script wrappers hold (curve, gradient, rectangle offset, style) the way the
// wrappers take it: into a default-constructed value, which replaces target only when the field
// was there. Members the text lacks thus take their defaults, not target's previous values.
template <class T>
bool ReadReplacingValue(JSONRead& transfer, T& target, const char* name, UInt32 metaFlags = 0)
{
    T temporary;
    transfer.Transfer(temporary, name, metaFlags);
    if (!transfer.DidReadLastField())
        return false;
    target = temporary;
    return true;
}
