// JSONRead: parsing, field lookup with former names, the flag stack and the scalar conversions.
#include "Modules/JSONSerialize/JSONRead.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "Modules/JSONSerialize/Internal/JSONDocument.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/HexUtils.h"
#include "Runtime/Core/Strings/NumberParsing.h"
#include "Runtime/Core/Strings/StringUtils.h"
#include "Runtime/serialization/SafeReadTransfer.h"

namespace
{
// A number not held in the wanted integer form: its double value, fraction cut off, negative
// values (and NaN) 0, values from 4294967295 up 4294967295.
UInt32 JSONRead_SaturateToUInt32(const JSONValue& node)
{
    const double value = node.GetDouble();
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<UInt32>(value);
}

// The characters of a string node up to its first NUL.
size_t JSONRead_TextLength(const JSONValue& node)
{
    return std::strlen(node.GetString());
}

SInt32 JSONRead_ToSInt32(const JSONValue& node)
{
    if (node.IsInt())
        return node.GetInt();
    if (node.IsNumber())
        return static_cast<SInt32>(JSONRead_SaturateToUInt32(node));
    if (node.IsString())
        return ParseInt(node.GetString(), JSONRead_TextLength(node));
    return 0;
}

// Every field read scans its object's members from the first, so the scan runs once per member
// and field: keys of the same length are told apart by their last byte before a full compare (field
// names mostly differ there: "m_Left"/"m_Right", "key0"/"key1"), which spares most library calls.
const JSONValue* JSONRead_FindMember(const JSONValue& parent, const char* name, size_t length)
{
    if (length == 0)
    {
        for (JSONValue::ConstMemberIterator it = parent.MemberBegin(); it != parent.MemberEnd(); ++it)
            if (it->name.GetStringLength() == 0)
                return &it->value;
        return nullptr;
    }
    const char last = name[length - 1];
    for (JSONValue::ConstMemberIterator it = parent.MemberBegin(); it != parent.MemberEnd(); ++it)
    {
        if (it->name.GetStringLength() != length)
            continue;
        const char* key = it->name.GetString();
        if (key[length - 1] == last && std::memcmp(key, name, length - 1) == 0)
            return &it->value;
    }
    return nullptr;
}

struct JSONRead_FormerNameSearch
{
    const JSONValue* parent;
    const JSONValue* found;
};

bool JSONRead_TryFormerName(const char* formerName, void* context)
{
    JSONRead_FormerNameSearch& search = *static_cast<JSONRead_FormerNameSearch*>(context);
    search.found = JSONRead_FindMember(*search.parent, formerName, std::strlen(formerName));
    return search.found != nullptr;
}

// Numbers reach the document as their text and are converted here: the library's exact decimal
// conversion goes wrong for a zero significand with a large exponent ("0E111" read as about
// 1.3e294), and the standard conversion is exact for every input.
class JSONRead_NumberHandler
{
public:
    explicit JSONRead_NumberHandler(JSONDocument& document) : m_Document(document) {}
    bool Null() { return m_Document.Null(); }
    bool Bool(bool value) { return m_Document.Bool(value); }
    bool Int(int value) { return m_Document.Int(value); }
    bool Uint(unsigned value) { return m_Document.Uint(value); }
    bool Int64(int64_t value) { return m_Document.Int64(value); }
    bool Uint64(uint64_t value) { return m_Document.Uint64(value); }
    bool Double(double value) { return m_Document.Double(value); }
    bool String(const char* text, rapidjson::SizeType length, bool copy)
    {
        return m_Document.String(text, length, copy);
    }
    bool StartObject() { return m_Document.StartObject(); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return m_Document.Key(text, length, copy); }
    bool EndObject(rapidjson::SizeType count) { return m_Document.EndObject(count); }
    bool StartArray() { return m_Document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { return m_Document.EndArray(count); }
    // The text of a number the grammar accepted (also NaN, Inf, Infinity, each maybe negated).
    bool RawNumber(const char* text, rapidjson::SizeType length, bool);
    bool NumberTooBig() const { return m_NumberTooBig; }

private:
    JSONDocument& m_Document;
    bool m_NumberTooBig = false;
};

// Whether a decimal text that did not fit a double is too large (else it is too small).
bool JSONRead_DecimalTextOverflows(const char* text, const char* end)
{
    // The decimal exponent of the first non-zero digit, plus the explicit exponent.
    long position = 0; // digits before the point, counted from the first non-zero one
    bool leading = true, afterPoint = false;
    const char* at = text;
    for (; at < end && *at != 'e' && *at != 'E'; ++at)
    {
        if (*at == '.')
            afterPoint = true;
        else if (*at >= '0' && *at <= '9')
        {
            if (leading && *at == '0')
            {
                if (afterPoint)
                    --position;
                continue;
            }
            leading = false;
            if (!afterPoint)
                ++position;
        }
    }
    long exponent = 0;
    if (at < end)
    {
        ++at;
        const bool negative = at < end && *at == '-';
        if (at < end && (*at == '-' || *at == '+'))
            ++at;
        for (; at < end && exponent < 100000; ++at)
            exponent = exponent * 10 + (*at - '0');
        if (negative)
            exponent = -exponent;
    }
    return position + exponent > 0;
}

bool JSONRead_NumberHandler::RawNumber(const char* text, rapidjson::SizeType length, bool)
{
    const char* end = text + length;
    const bool minus = length != 0 && text[0] == '-';
    const char* digits = text + (minus ? 1 : 0);
    if (digits < end && *digits == 'N')
        return m_Document.Double(std::numeric_limits<double>::quiet_NaN());
    if (digits < end && *digits == 'I')
        return m_Document.Double(minus ? -std::numeric_limits<double>::infinity()
                                       : std::numeric_limits<double>::infinity());
    // Integers keep the narrowest of the library's integer forms; larger ones become doubles.
    UInt64 magnitude = 0;
    bool integer = digits < end, overflow = false;
    for (const char* at = digits; at < end && integer; ++at)
    {
        if (*at < '0' || *at > '9')
            integer = false;
        else if (magnitude > (~UInt64(0) - UInt64(*at - '0')) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + UInt64(*at - '0');
    }
    if (integer && !overflow)
    {
        if (!minus && magnitude <= 0xFFFFFFFFull)
            return m_Document.Uint(static_cast<unsigned>(magnitude));
        if (!minus)
            return m_Document.Uint64(magnitude);
        if (magnitude <= 0x80000000ull)
            return m_Document.Int(static_cast<int>(-static_cast<SInt64>(magnitude)));
        if (magnitude <= 0x8000000000000000ull)
            return m_Document.Int64(static_cast<int64_t>(~magnitude + 1));
    }
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(text, end, value);
    if (result.ec == std::errc::result_out_of_range)
    {
        if (JSONRead_DecimalTextOverflows(digits, end))
        {
            m_NumberTooBig = true;
            return false;
        }
        value = minus ? -0.0 : 0.0;
    }
    return m_Document.Double(value);
}

struct JSONRead_Parse
{
    char* text;
    bool inSitu;
    rapidjson::ParseResult result;
    bool operator()(JSONDocument& document)
    {
        constexpr unsigned kFlags = kJSONParseFlags | rapidjson::kParseNumbersAsStringsFlag;
        JSONRead_NumberHandler handler(document);
        rapidjson::GenericReader<rapidjson::UTF8<char>, rapidjson::UTF8<char>, JSONTempAllocator> reader;
        if (inSitu)
        {
            rapidjson::GenericInsituStringStream<rapidjson::UTF8<char>> stream(text);
            result = reader.Parse<kFlags | rapidjson::kParseInsituFlag>(stream, handler);
        }
        else
        {
            rapidjson::GenericStringStream<rapidjson::UTF8<char>> stream(text);
            result = reader.Parse<kFlags>(stream, handler);
        }
        if (handler.NumberTooBig())
            result.Set(rapidjson::kParseErrorNumberTooBig, result.Offset());
        return !result.IsError();
    }
};
} // namespace

JSONRead::JSONRead(const char* text, UInt32 options, bool inSitu) : m_Options(options), m_Flags(kMemTempAlloc)
{
    m_Flags.reserve(64);
    m_Flags.push_back(Frame{-1, 0, nullptr, nullptr});
    void* memory = AllocateMemory(sizeof(JSONDocument), 8, kMemTempAlloc);
    m_Document = new (memory) JSONDocument();
    static char s_EmptyText[1] = {0};
    JSONRead_Parse parse = {text != nullptr ? const_cast<char*>(text) : s_EmptyText, inSitu && text != nullptr, {}};
    m_Document->Populate(parse);
    m_ParseError = static_cast<int>(parse.result.Code());
    m_ParseErrorOffset = parse.result.Offset();
    m_Node = m_Document;
}

JSONRead::~JSONRead()
{
    m_Document->~JSONDocument();
    FreeMemory(m_Document, kMemTempAlloc);
}

bool JSONRead::HasParseError() const
{
    return m_ParseError != 0;
}

const char* JSONRead::GetParseErrorText() const
{
    // The texts are the program's own, one per error code of the library: script code may compare
    // them, so they must not change with the library's version.
    static const char* const kTexts[] = {
        "No error.",
        "The document is empty.",
        "The document root must not follow by other values.",
        "Invalid value.",
        "Missing a name for object member.",
        "Missing a colon after a name of object member.",
        "Missing a comma or '}' after an object member.",
        "Missing a comma or ']' after an array element.",
        "Incorrect hex digit after \\u escape in string.",
        "The surrogate pair in string is invalid.",
        "Invalid escape character in string.",
        "Missing a closing quotation mark in string.",
        "Invalid encoding in string.",
        "Number too big to be stored in double.",
        "Miss fraction part in number.",
        "Miss exponent in number.",
        "Terminate parsing due to Handler error.",
        "Unspecific syntax error.",
    };
    const size_t code = static_cast<size_t>(m_ParseError);
    return code < sizeof(kTexts) / sizeof(kTexts[0]) ? kTexts[code] : "Unknown error.";
}

size_t JSONRead::GetParseErrorOffset() const
{
    return m_ParseErrorOffset;
}

bool JSONRead::IsRootObject() const
{
    return m_ParseError == 0 && m_Document->IsObject();
}

const JSONValue* JSONRead::LookupField(const char* typeName, const JSONValue* parent, const char* name) const
{
    if (parent == nullptr || !parent->IsObject())
        return nullptr;
    if (const JSONValue* found = JSONRead_FindMember(*parent, name, std::strlen(name)))
        return found;
    if (typeName == nullptr)
        return nullptr;
    JSONRead_FormerNameSearch search{parent, nullptr};
    VisitFormerFieldNames(typeName, name, &JSONRead_TryFormerName, &search);
    return search.found;
}

bool JSONRead::BeginField(const char* name, const char* typeName, UInt32 metaFlags)
{
    m_DidReadField = false;
    if ((metaFlags & kIgnoreInJSONMask) != 0 && (m_Options & kSkipNonSerializableForJSON) != 0)
        return false;
    if (m_Node == nullptr || !m_Node->IsObject())
        return false;
    const JSONValue* found = LookupField(m_TypeName, m_Node, name);
    if (found == nullptr)
        return false;
    m_Flags.push_back(Frame{-1, metaFlags | m_Flags.back().metaFlags, m_Node, m_TypeName});
    m_Node = found;
    m_TypeName = typeName;
    return true;
}

void JSONRead::EndField()
{
    const Frame frame = m_Flags.back();
    m_Flags.pop_back();
    m_Node = frame.savedNode;
    m_TypeName = frame.savedTypeName;
    m_DidReadField = true;
}

SInt32 JSONRead::GetSerializedVersion()
{
    Frame& top = m_Flags.back();
    if (top.version == -1)
    {
        const JSONValue* member = LookupField(nullptr, m_Node, "serializedVersion");
        SInt32 version = member != nullptr ? JSONRead_ToSInt32(*member) : 1;
        top.version = version == -1 ? 1 : version;
    }
    return top.version;
}

void JSONRead::ReadSInt32Value(SInt32& out)
{
    out = JSONRead_ToSInt32(*m_Node);
}

void JSONRead::ReadUnsignedValue(UInt32& out)
{
    const JSONValue& node = *m_Node;
    if (node.IsUint())
        out = node.GetUint();
    else if (node.IsNumber())
        out = JSONRead_SaturateToUInt32(node);
    else if (node.IsString())
    {
        const char* text = node.GetString();
        if ((GetEffectiveMetaFlags() & kBoolByteFlag) != 0 && CompareCaseInsensitive(text, "true") == 0)
            out = 1;
        else if ((GetEffectiveMetaFlags() & kBoolByteFlag) != 0 && CompareCaseInsensitive(text, "false") == 0)
            out = 0;
        else
            out = static_cast<UInt32>(ParseInt(text, JSONRead_TextLength(node)));
    }
    else
        out = 0;
}

void JSONRead::ReadUInt8Value(UInt8& out)
{
    if (m_Node->IsBool() && (GetEffectiveMetaFlags() & kBoolByteFlag) != 0)
    {
        out = m_Node->GetBool() ? 1 : 0;
        return;
    }
    UInt32 value;
    ReadUnsignedValue(value);
    out = static_cast<UInt8>(value);
}

void JSONRead::ReadStringValue(core::string& out)
{
    const JSONValue& node = *m_Node;
    char text[32];
    if (node.IsString())
    {
        out.assign(node.GetString(), JSONRead_TextLength(node));
        return;
    }
    if (node.IsBool())
        std::snprintf(text, sizeof(text), "%s", node.GetBool() ? "true" : "false");
    else if (node.IsInt())
        std::snprintf(text, sizeof(text), "%i", node.GetInt());
    else if (node.IsUint())
        std::snprintf(text, sizeof(text), "%u", node.GetUint());
    else if (node.IsInt64())
        std::snprintf(text, sizeof(text), "%lli", static_cast<long long>(node.GetInt64()));
    else if (node.IsUint64())
        std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(node.GetUint64()));
    else if (node.IsNumber())
    {
        // "%f" of a large double needs up to 317 characters.
        char wide[400];
        std::snprintf(wide, sizeof(wide), "%f", node.GetDouble());
        out.assign(wide, std::strlen(wide));
        return;
    }
    else
        text[0] = 0;
    out.assign(text, std::strlen(text));
}

void JSONRead::ReadFloatValue(float& out)
{
    const JSONValue& node = *m_Node;
    if (node.IsNumber())
        out = static_cast<float>(node.GetDouble());
    else if (node.IsString())
        out = ParseDouble(node.GetString());
    else
        out = 0.0f;
}

void JSONRead::ReadDoubleValue(double& out)
{
    const JSONValue& node = *m_Node;
    if (node.IsNumber())
        out = node.GetDouble();
    else if (node.IsString())
        out = static_cast<double>(ParseDouble(node.GetString())); // single precision, as text always was
    else
        out = 0.0;
}

void JSONRead::ReadBoolValue(bool& out)
{
    const JSONValue& node = *m_Node;
    if (node.IsBool())
        out = node.GetBool();
    else if (node.IsString())
        out = CompareCaseInsensitive(node.GetString(), "true") == 0;
    else if (node.IsNumber())
        out = node.GetDouble() != 0.0;
    else
        out = false;
}

void JSONRead::ReadInteger64Value(void* out, bool isSigned)
{
    const JSONValue& node = *m_Node;
    if ((GetEffectiveMetaFlags() & kTransferAsHex64Flag) != 0 && node.IsString())
    {
        // Exactly the bytes of the value, least significant first. A shorter string or one with
        // other characters would give a value made partly of nothing: the field is left alone.
        UInt8 bytes[8];
        if (JSONRead_TextLength(node) >= 16 && HexStringToBytes(node.GetString(), 8, bytes))
            std::memcpy(out, bytes, sizeof(bytes));
        return;
    }
    UInt64 value;
    if (isSigned && node.IsInt64())
        value = static_cast<UInt64>(node.GetInt64());
    else if (!isSigned && node.IsUint64())
        value = node.GetUint64();
    else if (node.IsNumber())
        value = JSONRead_SaturateToUInt32(node);
    else if (node.IsString())
        value = static_cast<UInt64>(ParseSInt64(node.GetString(), JSONRead_TextLength(node)));
    else
        return;
    std::memcpy(out, &value, sizeof(value));
}

JSONRead::ArrayNode JSONRead::ClassifyArrayNode(size_t& outCount)
{
    outCount = 0;
    if (m_Node->IsNull())
        return ArrayNode::Null;
    if (m_Node->IsArray())
    {
        outCount = m_Node->Size();
        return ArrayNode::Array;
    }
    LOG_ERROR("Unexpected node type.");
    return ArrayNode::Other;
}

const JSONValue* JSONRead::EnterElement(const JSONValue* array, size_t index, const char* typeName)
{
    m_Node = &(*array)[static_cast<rapidjson::SizeType>(index)];
    m_TypeName = typeName;
    return m_Node;
}

void JSONRead::LeaveElements(const JSONValue* array, const char* typeName)
{
    m_Node = array;
    m_TypeName = typeName;
}

// ---------------------------------------------------------------------------------------------
// Bodies whose JSON form differs from the value's own transfer body.

void JSONValueBody(JSONRead& transfer, BitField& bits)
{
    transfer.Transfer(bits.m_Bits, "m_Bits", 0x400001);
    // Version-1 masks kept only 16 layers; a mask holding layer 5 (then "everything") widens to
    // the upper layers. Checked on the bits the field ends with, read or not.
    if (transfer.GetSerializedVersion() == 1 && (bits.m_Bits & 0x20u) != 0)
        bits.m_Bits |= 0xFFFF0000u;
}

void JSONValueBody(JSONRead& transfer, PropertyName& name)
{
    core::string text(kMemTempAlloc);
    transfer.Transfer(text, "id");
    name.id = ParseInt(text);
}

template <>
void Gradient::Transfer<JSONRead>(JSONRead& transfer)
{
    transfer.SetVersion(2);
    if (transfer.GetSerializedVersion() >= 2)
    {
        for (int i = 0; i < kMaxKeys; ++i)
            transfer.Transfer(m_Keys[i], kKeyNames[i], 1);
    }
    else
    {
        // Version 1 stored byte colours. A key (or channel) the text lacks keeps its current
        // colour, to byte precision.
        for (int i = 0; i < kMaxKeys; ++i)
        {
            ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(m_Keys[i]);
            transfer.Transfer(bytes, kKeyNames[i], 1);
            m_Keys[i] = ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
        }
    }
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], 1);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], 1);
    transfer.Transfer(m_Mode, "m_Mode", 1);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", 1);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", 1);
    // Counts come from the text: more than eight keys would be evaluated past the key arrays.
    ValidateKeys();
}
