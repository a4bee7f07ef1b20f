// JSONWrite: building the document value by value, named groups, and printing.
#include "Modules/JSONSerialize/JSONWrite.h"

#include <cstdio>
#include <new>

#include "Modules/JSONSerialize/Internal/JSONDocument.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/HexUtils.h"

struct JSONWrite::Group
{
    JSONValue value{rapidjson::kObjectType};
    core::string name;
};

namespace
{
template <class T, class... Args>
T* JSONWrite_New(Args&&... args)
{
    return new (AllocateMemory(sizeof(T), alignof(T), kMemTempAlloc)) T(static_cast<Args&&>(args)...);
}
template <class T>
void JSONWrite_Delete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeMemory(object, kMemTempAlloc);
}

// Prints straight into the caller's string, doubling it as needed: a separate text buffer would
// be grown by copying (the engine's reallocation always moves the block) and then copied once more
// into the string, three passes over megabytes of text for large documents.
class JSONWrite_StringStream
{
public:
    typedef char Ch;
    explicit JSONWrite_StringStream(core::string& out) : m_Out(out)
    {
        m_Out.resize(m_Out.capacity() > 256 ? m_Out.capacity() : 256);
        m_Cursor = m_Out.data();
        m_End = m_Cursor + m_Out.size();
    }
    void Put(char c)
    {
        if (m_Cursor == m_End)
            Grow();
        *m_Cursor++ = c;
    }
    void Flush() {}
    // Cuts the string to the text printed.
    void Finish() { m_Out.resize(size_t(m_Cursor - m_Out.data())); }

private:
    void Grow()
    {
        const size_t used = size_t(m_Cursor - m_Out.data());
        m_Out.resize(used * 2);
        m_Cursor = m_Out.data() + used;
        m_End = m_Out.data() + m_Out.size();
    }
    core::string& m_Out;
    char* m_Cursor;
    char* m_End;
};

// The number and layout rules both writers follow; NaN and the infinities are bare words.
typedef rapidjson::Writer<JSONWrite_StringStream, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JSONTempAllocator>
    JSONWrite_CompactWriter;
typedef rapidjson::PrettyWriter<JSONWrite_StringStream, rapidjson::UTF8<char>, rapidjson::UTF8<char>,
                                JSONTempAllocator>
    JSONWrite_PrettyWriter;
static_assert((rapidjson::kWriteDefaultFlags & rapidjson::kWriteNanAndInfFlag) != 0);
// The writers' level stacks start at 512 bytes.
constexpr size_t kJSONWrite_LevelDepth = 32;
} // namespace

JSONWrite::JSONWrite(UInt32 options, const core::string* name)
    : m_Options(options), m_Groups(kMemTempAlloc), m_Levels(kMemTempAlloc)
{
    m_Groups.reserve(64);
    m_Levels.reserve(64);
    m_Levels.push_back(Level{0, nullptr, nullptr});
    if (name != nullptr)
        m_Name = *name;
    m_Document = JSONWrite_New<JSONDocument>(nullptr, size_t(1024), nullptr);
    m_Document->SetObject();
    m_Current = m_Document;
}

JSONWrite::~JSONWrite()
{
    for (size_t i = m_Levels.size(); i-- > 1;)
        JSONWrite_Delete(m_Levels[i].discarded);
    for (Group* group : m_Groups)
        JSONWrite_Delete(group);
    JSONWrite_Delete(m_Document);
}

JSONPoolAllocator& JSONWrite::GetAllocator()
{
    return m_Document->GetAllocator();
}

const JSONValue& JSONWrite::GetRoot() const
{
    return *m_Document;
}

bool JSONWrite::BeginValue(const char* name, UInt32 metaFlags)
{
    if ((metaFlags & kIgnoreInJSONMask) != 0 && (m_Options & kSkipNonSerializableForJSON) != 0)
        return false;
    Level level{metaFlags | m_Levels.back().metaFlags, m_Current, nullptr};
    // The value is added to its parent before its body runs: a parent's members only grow when a
    // sibling is added, after this value is done, so the pointer stays valid meanwhile.
    JSONValue* parent = m_Current;
    if (parent != nullptr && parent->IsObject())
    {
        parent->AddMember(JSONValue(name != nullptr ? name : "", GetAllocator()),
                          JSONValue(rapidjson::kObjectType), GetAllocator());
        m_Current = &(parent->MemberEnd() - 1)->value;
    }
    else if (parent != nullptr && parent->IsArray())
    {
        parent->PushBack(JSONValue(rapidjson::kObjectType), GetAllocator());
        m_Current = &(*parent)[parent->Size() - 1];
    }
    else
    {
        if (parent != nullptr)
            LOG_ERROR("Unexpected node type.");
        level.discarded = JSONWrite_New<JSONValue>(rapidjson::kObjectType);
        m_Current = level.discarded;
    }
    m_Levels.push_back(level);
    return true;
}

void JSONWrite::EndValue()
{
    const Level level = m_Levels.back();
    m_Levels.pop_back();
    JSONWrite_Delete(level.discarded);
    m_Current = level.parent;
}

void JSONWrite::SetNodeInt(SInt32 value)
{
    if (m_Current != nullptr)
        m_Current->SetInt(value);
}

void JSONWrite::SetNodeUInt(UInt32 value)
{
    if (m_Current != nullptr)
        m_Current->SetUint(value);
}

void JSONWrite::SetNodeInt64(SInt64 value)
{
    if (m_Current != nullptr)
        m_Current->SetInt64(value);
}

void JSONWrite::SetNodeUInt64(UInt64 value)
{
    if (m_Current != nullptr)
        m_Current->SetUint64(value);
}

void JSONWrite::SetNodeDouble(double value)
{
    // Both zeros print as 0.0: the library would keep the sign of negative zero.
    if (value == 0.0)
        value = 0.0;
    if (m_Current != nullptr)
        m_Current->SetDouble(value);
}

void JSONWrite::SetNodeBool(bool value)
{
    if (m_Current != nullptr)
        m_Current->SetBool(value);
}

void JSONWrite::SetNodeString(const char* text, size_t length)
{
    if (m_Current != nullptr)
        m_Current->SetString(text != nullptr ? text : "", static_cast<rapidjson::SizeType>(text ? length : 0),
                             GetAllocator());
}

void JSONWrite::SetNodeArray()
{
    if (m_Current != nullptr)
        m_Current->SetArray();
}

void JSONWrite::SetNodeByte(UInt8 value)
{
    if ((GetEffectiveMetaFlags() & kBoolByteFlag) != 0)
        SetNodeBool(value != 0);
    else
        SetNodeUInt(value);
}

void JSONWrite::SetNodeInteger64(const void* value, bool isSigned)
{
    if ((GetEffectiveMetaFlags() & kTransferAsHex64Flag) != 0)
    {
        // The eight bytes in memory order (least significant first), two lower-case digits each.
        char digits[16];
        BytesToHexString(value, 8, digits);
        SetNodeString(digits, sizeof(digits));
        return;
    }
    if (isSigned)
        SetNodeInt64(*static_cast<const SInt64*>(value));
    else
        SetNodeUInt64(*static_cast<const UInt64*>(value));
}

void JSONWrite::TransferPPtr(SInt32 instanceID, const char* name, UInt32 metaFlags)
{
    if (!BeginValue(name, metaFlags))
        return;
    SInt32 fileID = instanceID;
    SInt64 pathID = 0;
    // Writing a reference as (file index, path ID) needs the persistent manager's writing file,
    // which no caller of this writer sets up: the bit is recorded and the instance-ID form kept.
    Transfer(fileID, "m_FileID", 0x800001);
    Transfer(pathID, "m_PathID", 0x800001);
    EndValue();
}

void JSONWrite::SetVersion(SInt32 version)
{
    if (m_Current == nullptr)
        return;
    char text[256];
    std::snprintf(text, sizeof(text), "%d", version);
    JSONValue value(text, GetAllocator());
    AppendValue(*m_Current, "serializedVersion", value);
}

void JSONWrite::SetStringValue(const char* text)
{
    if (m_Current != nullptr)
        m_Current->SetString(text != nullptr ? text : "", GetAllocator());
}

void JSONWrite::AppendValue(JSONValue& parent, const char* name, JSONValue& value)
{
    if (parent.IsArray())
        parent.PushBack(value, GetAllocator());
    else if (parent.IsObject())
        parent.AddMember(JSONValue(name != nullptr ? name : "", GetAllocator()), value, GetAllocator());
    else
    {
        LOG_ERROR("Unexpected node type.");
        value.SetNull();
    }
}

void JSONWrite::BeginNamedObject(const char* name)
{
    Group* group = JSONWrite_New<Group>();
    if (name != nullptr)
        group->name = name;
    m_Groups.push_back(group);
    m_Current = &group->value;
}

void JSONWrite::EndNamedObject()
{
    if (m_Groups.empty())
    {
        LOG_ERROR("EndNamedObject without an open named object.");
        return;
    }
    Group* group = m_Groups.back();
    m_Groups.pop_back();
    JSONValue* parent = m_Groups.empty() ? static_cast<JSONValue*>(m_Document) : &m_Groups.back()->value;
    AppendValue(*parent, group->name.c_str(), group->value);
    m_Current = parent;
    JSONWrite_Delete(group);
}

void JSONWrite::OutputToString(core::string& out, UInt32 flags) const
{
    JSONWrite_StringStream stream(out);
    if ((flags & 1) != 0)
    {
        JSONWrite_PrettyWriter writer(stream, nullptr, kJSONWrite_LevelDepth);
        writer.SetIndent(' ', 4);
        m_Document->Accept(writer);
    }
    else
    {
        JSONWrite_CompactWriter writer(stream, nullptr, kJSONWrite_LevelDepth);
        m_Document->Accept(writer);
    }
    stream.Finish();
}
