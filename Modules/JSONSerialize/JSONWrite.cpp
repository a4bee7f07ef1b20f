// JSONWrite: building the document value by value, named groups, and printing.
#include "Modules/JSONSerialize/JSONWrite.h"

#include <cstdio>
#include <new>

#include "Modules/JSONSerialize/Internal/JSONDocument.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/HexUtils.h"

namespace
{
// The text as it is printed, in a chain of fixed-size blocks: growing never moves what is
// printed already (the engine's reallocation always copies a block).
constexpr size_t kJSONWrite_BlockText = 64 * 1024 - 64;
struct JSONWrite_Block
{
    JSONWrite_Block* next;
    char text[kJSONWrite_BlockText];
};

// Blocks of finished texts wait here for the next text of the thread instead of going back to the
// allocator, which hands large freed ranges back to the system: a big document would otherwise
// fault its memory in page by page every time, the larger part of the cost of printing it.
struct JSONWrite_BlockCache
{
    static constexpr size_t kMaxBlocks = 256; // 16 MB
    JSONWrite_Block* free = nullptr;
    size_t count = 0;
    ~JSONWrite_BlockCache()
    {
        while (free != nullptr)
        {
            JSONWrite_Block* next = free->next;
            FreeMemory(free, kMemTempAlloc);
            free = next;
        }
    }
    JSONWrite_Block* Take()
    {
        if (free == nullptr)
            return static_cast<JSONWrite_Block*>(
                AllocateMemory(sizeof(JSONWrite_Block), alignof(JSONWrite_Block), kMemTempAlloc));
        JSONWrite_Block* block = free;
        free = block->next;
        --count;
        return block;
    }
    void Give(JSONWrite_Block* block)
    {
        if (count >= kMaxBlocks)
        {
            FreeMemory(block, kMemTempAlloc);
            return;
        }
        block->next = free;
        free = block;
        ++count;
    }
};
thread_local JSONWrite_BlockCache t_JSONWriteBlocks;

class JSONWrite_TextStream
{
public:
    typedef char Ch;
    JSONWrite_TextStream() = default;
    JSONWrite_TextStream(const JSONWrite_TextStream&) = delete;
    JSONWrite_TextStream& operator=(const JSONWrite_TextStream&) = delete;
    ~JSONWrite_TextStream()
    {
        for (JSONWrite_Block* block = m_First; block != nullptr;)
        {
            JSONWrite_Block* next = block->next;
            t_JSONWriteBlocks.Give(block);
            block = next;
        }
    }
    void Put(char c)
    {
        if (m_Cursor == m_End)
            AddBlock();
        *m_Cursor++ = c;
    }
    void Flush() {}
    size_t Size() const { return m_Full + size_t(m_Cursor - (m_Last != nullptr ? m_Last->text : m_Cursor)); }
    // Appends the text printed so far.
    void AppendTo(core::string& out) const
    {
        for (const JSONWrite_Block* block = m_First; block != nullptr; block = block->next)
            out.append(block->text, block == m_Last ? size_t(m_Cursor - block->text) : kJSONWrite_BlockText);
    }

private:
    void AddBlock()
    {
        JSONWrite_Block* block = t_JSONWriteBlocks.Take();
        block->next = nullptr;
        if (m_Last != nullptr)
        {
            m_Last->next = block;
            m_Full += kJSONWrite_BlockText;
        }
        else
            m_First = block;
        m_Last = block;
        m_Cursor = block->text;
        m_End = block->text + kJSONWrite_BlockText;
    }
    JSONWrite_Block* m_First = nullptr;
    JSONWrite_Block* m_Last = nullptr;
    size_t m_Full = 0; // characters in the blocks before the last
    char* m_Cursor = nullptr;
    char* m_End = nullptr;
};

// The number and string rules of the text; NaN and the infinities are bare words.
typedef rapidjson::Writer<JSONWrite_TextStream, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JSONTempAllocator>
    JSONWrite_CompactWriter;
static_assert((rapidjson::kWriteDefaultFlags & rapidjson::kWriteNanAndInfFlag) != 0);
// The writer's level stack starts at 512 bytes.
constexpr size_t kJSONWrite_LevelDepth = 32;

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

void JSONWrite_Indent(core::string& out, size_t depth)
{
    out.push_back('\n');
    out.append(depth * 4, ' ');
}

// The pretty layout of a compact text: four spaces per level, a line per member and element, a
// space after each colon, empty containers kept on one line.
void JSONWrite_Prettify(const char* text, size_t size, core::string& out)
{
    out.clear();
    out.reserve(size + size / 2);
    size_t depth = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const char c = text[i];
        switch (c)
        {
            case '"':
            {
                // Strings are copied as printed; inside them only an escaped quote needs care.
                size_t end = i + 1;
                while (end < size && text[end] != '"')
                    end += text[end] == '\\' ? 2 : 1;
                out.append(text + i, (end < size ? end + 1 : size) - i);
                i = end;
                break;
            }
            case '{':
            case '[':
                out.push_back(c);
                if (i + 1 < size && (text[i + 1] == '}' || text[i + 1] == ']'))
                {
                    out.push_back(text[++i]);
                    break;
                }
                JSONWrite_Indent(out, ++depth);
                break;
            case '}':
            case ']':
                JSONWrite_Indent(out, depth != 0 ? --depth : 0);
                out.push_back(c);
                break;
            case ',':
                out.push_back(',');
                JSONWrite_Indent(out, depth);
                break;
            case ':':
                out.append(": ", 2);
                break;
            default:
                out.push_back(c);
        }
    }
}
} // namespace

struct JSONWrite::Output
{
    JSONWrite_TextStream stream;
    JSONWrite_CompactWriter writer{stream, nullptr, kJSONWrite_LevelDepth};
};

JSONWrite::JSONWrite(UInt32 options, const core::string* name) : m_Options(options), m_Levels(kMemTempAlloc)
{
    m_Levels.reserve(64);
    m_Levels.push_back(Level{0, Kind::Object, false});
    if (name != nullptr)
        m_Name = *name;
    m_Output = JSONWrite_New<Output>();
    m_Output->writer.StartObject();
}

JSONWrite::~JSONWrite()
{
    JSONWrite_Delete(m_Output);
}

bool JSONWrite::OpenContainerFor(const char* name)
{
    Level& parent = m_Levels.back();
    if (parent.kind == Kind::Unset)
    {
        m_Output->writer.StartObject();
        parent.kind = Kind::Object;
    }
    if (parent.kind == Kind::Object)
    {
        m_Output->writer.Key(name != nullptr ? name : "");
        return true;
    }
    if (parent.kind == Kind::Array)
        return true;
    LOG_ERROR("Unexpected node type.");
    return false;
}

bool JSONWrite::BeginValue(const char* name, UInt32 metaFlags)
{
    if ((metaFlags & kIgnoreInJSONMask) != 0 && (m_Options & kSkipNonSerializableForJSON) != 0)
        return false;
    Level level{metaFlags | m_Levels.back().metaFlags, Kind::Unset, false};
    if (m_Discarding != 0 || !OpenContainerFor(name))
    {
        // The body still runs, so its own transfers stay balanced; nothing of it is printed.
        level.discarded = true;
        ++m_Discarding;
    }
    m_Levels.push_back(level);
    return true;
}

void JSONWrite::EndValue()
{
    if (m_Levels.size() <= 1)
    {
        LOG_ERROR("JSONWrite: a value ended that was not begun.");
        return;
    }
    const Level level = m_Levels.back();
    m_Levels.pop_back();
    if (level.discarded)
    {
        --m_Discarding;
        return;
    }
    JSONWrite_CompactWriter& writer = m_Output->writer;
    switch (level.kind)
    {
        case Kind::Unset:
            writer.StartObject();
            writer.EndObject();
            break;
        case Kind::Object:
            writer.EndObject();
            break;
        case Kind::Array:
            writer.EndArray();
            break;
        case Kind::Scalar:
            break;
    }
}

bool JSONWrite::BeginScalar()
{
    if (m_Discarding != 0)
        return false;
    Level& level = m_Levels.back();
    if (level.kind != Kind::Unset)
    {
        LOG_ERROR("JSONWrite: a value was given twice.");
        return false;
    }
    level.kind = Kind::Scalar;
    return true;
}

void JSONWrite::SetNodeInt(SInt32 value)
{
    if (BeginScalar())
        m_Output->writer.Int(value);
}

void JSONWrite::SetNodeUInt(UInt32 value)
{
    if (BeginScalar())
        m_Output->writer.Uint(value);
}

void JSONWrite::SetNodeInt64(SInt64 value)
{
    if (BeginScalar())
        m_Output->writer.Int64(value);
}

void JSONWrite::SetNodeUInt64(UInt64 value)
{
    if (BeginScalar())
        m_Output->writer.Uint64(value);
}

void JSONWrite::SetNodeDouble(double value)
{
    // Both zeros print as 0.0: the library would keep the sign of negative zero.
    if (value == 0.0)
        value = 0.0;
    if (BeginScalar())
        m_Output->writer.Double(value);
}

void JSONWrite::SetNodeBool(bool value)
{
    if (BeginScalar())
        m_Output->writer.Bool(value);
}

void JSONWrite::SetNodeString(const char* text, size_t length)
{
    if (BeginScalar())
        m_Output->writer.String(text != nullptr ? text : "", static_cast<rapidjson::SizeType>(text ? length : 0));
}

void JSONWrite::SetNodeArray()
{
    if (m_Discarding != 0)
        return;
    Level& level = m_Levels.back();
    if (level.kind != Kind::Unset)
    {
        LOG_ERROR("JSONWrite: a value was given twice.");
        return;
    }
    level.kind = Kind::Array;
    m_Output->writer.StartArray();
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
    if (m_Discarding != 0)
        return;
    char text[32];
    const int length = std::snprintf(text, sizeof(text), "%d", version);
    if (OpenContainerFor("serializedVersion"))
        m_Output->writer.String(text, static_cast<rapidjson::SizeType>(length));
}

void JSONWrite::SetStringValue(const char* text)
{
    if (BeginScalar())
        m_Output->writer.String(text != nullptr ? text : "");
}

void JSONWrite::BeginNamedObject(const char* name)
{
    ++m_OpenNamedObjects;
    BeginValue(name, 0);
    Level& level = m_Levels.back();
    if (!level.discarded)
    {
        level.kind = Kind::Object;
        m_Output->writer.StartObject();
    }
}

void JSONWrite::EndNamedObject()
{
    if (m_OpenNamedObjects == 0)
    {
        LOG_ERROR("EndNamedObject without an open named object.");
        return;
    }
    --m_OpenNamedObjects;
    EndValue();
}

void JSONWrite::OutputToString(core::string& out, UInt32 flags) const
{
    // The printed text, with the values still open closed after it.
    core::string closers(kMemTempAlloc);
    for (size_t i = m_Levels.size(); i-- > 0;)
    {
        const Level& level = m_Levels[i];
        if (level.discarded)
            continue;
        if (level.kind == Kind::Unset)
            closers.append("{}", 2);
        else if (level.kind == Kind::Object)
            closers.push_back('}');
        else if (level.kind == Kind::Array)
            closers.push_back(']');
    }
    core::string compact(kMemTempAlloc);
    const bool pretty = (flags & 1) != 0;
    core::string& target = pretty ? compact : out;
    target.clear();
    target.reserve(m_Output->stream.Size() + closers.size());
    m_Output->stream.AppendTo(target);
    target.append(closers);
    if (pretty)
        JSONWrite_Prettify(compact.c_str(), compact.size(), out);
}
