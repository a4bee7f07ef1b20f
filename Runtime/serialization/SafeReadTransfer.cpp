// SafeReadTransfer: field lookup by name over the stored tree, the skip rule, and the two global
// tables (field renames, type conversions).
#include "Runtime/serialization/SafeReadTransfer.h"

#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"

namespace
{
struct SafeRead_TextLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
struct SafeRead_TextPairLess
{
    bool operator()(const std::pair<const char*, const char*>& a,
                    const std::pair<const char*, const char*>& b) const
    {
        const int first = std::strcmp(a.first, b.first);
        return first != 0 ? first < 0 : std::strcmp(a.second, b.second) < 0;
    }
};
typedef std::pair<const char*, const char*> SafeRead_TextPair;
template <class T>
using SafeRead_Allocator = core::stl_allocator<T, kMemSerializationId>;
typedef std::set<const char*, SafeRead_TextLess, SafeRead_Allocator<const char*>> FormerNames;
typedef std::map<SafeRead_TextPair, FormerNames, SafeRead_TextPairLess,
                 SafeRead_Allocator<std::pair<const SafeRead_TextPair, FormerNames>>>
    RenameTable;
typedef std::map<SafeRead_TextPair, ConversionFunction, SafeRead_TextPairLess,
                 SafeRead_Allocator<std::pair<const SafeRead_TextPair, ConversionFunction>>>
    ConversionTable;

// Both tables are never destroyed: freeing their nodes during static destruction could come after
// the memory manager itself is gone.
RenameTable& SafeRead_Renames()
{
    static RenameTable* s_table = new RenameTable();
    return *s_table;
}
ConversionTable& SafeRead_Conversions()
{
    static ConversionTable* s_table = new ConversionTable();
    return *s_table;
}

// Renames are registered at start-up and also when a script class is first compiled, which may
// happen on the loading thread while another thread reads: the table takes a reader-writer lock.
ReadWriteLock& SafeRead_RenamesLock()
{
    static ReadWriteLock* s_lock = new ReadWriteLock();
    return *s_lock;
}

struct SafeRead_RenamesReadScope
{
    SafeRead_RenamesReadScope() { SafeRead_RenamesLock().ReadLock(); }
    ~SafeRead_RenamesReadScope() { SafeRead_RenamesLock().ReadUnlock(); }
    SafeRead_RenamesReadScope(const SafeRead_RenamesReadScope&) = delete;
    SafeRead_RenamesReadScope& operator=(const SafeRead_RenamesReadScope&) = delete;
};

// Caller holds the renames lock (reading).
const FormerNames* SafeRead_FindFormerNames(const char* typeName, const char* name)
{
    if (typeName == nullptr)
        return nullptr;
    const RenameTable& table = SafeRead_Renames();
    if (table.empty())
        return nullptr;
    const auto it = table.find(std::make_pair(typeName, name));
    return it != table.end() ? &it->second : nullptr;
}
} // namespace

void RegisterFieldNameConversion(const char* typeName, const char* formerName, const char* currentName)
{
    SafeRead_RenamesLock().WriteLock();
    SafeRead_Renames()[std::make_pair(typeName, currentName)].insert(formerName);
    SafeRead_RenamesLock().WriteUnlock();
}

bool VisitFormerFieldNames(const char* typeName, const char* currentName, FormerFieldNameVisitor visit,
                           void* context)
{
    SafeRead_RenamesReadScope renames;
    const FormerNames* formerNames = SafeRead_FindFormerNames(typeName, currentName);
    if (formerNames == nullptr)
        return false;
    for (const char* formerName : *formerNames)
        if (visit(formerName, context))
            return true;
    return false;
}

void ClearFieldNameConversions()
{
    SafeRead_RenamesLock().WriteLock();
    SafeRead_Renames().clear();
    SafeRead_RenamesLock().WriteUnlock();
}

void RegisterTypeConversion(const char* storedTypeName, const char* requestedTypeName,
                            ConversionFunction converter)
{
    SafeRead_Conversions()[std::make_pair(storedTypeName, requestedTypeName)] = converter;
}

ConversionFunction FindTypeConversion(const char* storedTypeName, const char* requestedTypeName)
{
    const ConversionTable& table = SafeRead_Conversions();
    const auto it = table.find(std::make_pair(storedTypeName, requestedTypeName));
    return it != table.end() ? it->second : nullptr;
}

void ClearTypeConversionTable()
{
    SafeRead_Conversions().clear();
}

// ---------------------------------------------------------------------------------------------

SafeReadTransfer::SafeReadTransfer(UInt32 options, MemLabelId label)
    : m_Options(options), m_Label(label), m_Stack(kMemTempAlloc), m_ArrayStack(kMemTempAlloc)
{
    m_Stack.reserve(64);
    m_ArrayStack.reserve(64);
}

void SafeReadTransfer::SetupRead(CacheReaderBase& reader, const TypeTreeIterator& storedRoot,
                                 size_t byteStart, size_t byteSize)
{
    m_Stack.clear();
    m_ArrayStack.clear();
    m_StoredRoot = storedRoot;
    m_ByteStart = byteStart;
    m_ByteSize = byteSize;
    m_Cache.InitRead(reader, byteStart, byteSize);
}

void SafeReadTransfer::MarkCorrupt()
{
    m_Cache.ReportCorruption();
}

bool SafeReadTransfer::CheckArraySize(SInt32& size, size_t minElementBytes)
{
    // A stored count larger than the object could hold is corrupt data, not an allocation request.
    const UInt64 objectEnd = m_ByteStart + m_ByteSize;
    const UInt64 position = m_Stack.back().dataPosition;
    const UInt64 remaining = position < objectEnd ? objectEnd - position : 0;
    // What each element takes is what was stored, which may be narrower than what is asked for
    // (bytes read into ints).
    const TypeTreeIterator& array = m_Stack.back().node;
    const TypeTreeIterator count = array.IsNull() ? TypeTreeIterator() : array.Children();
    const TypeTreeIterator element = count.IsNull() ? TypeTreeIterator() : count.Next();
    if (!element.IsNull() && element->m_ByteSize > 0 && size_t(element->m_ByteSize) < minElementBytes)
        minElementBytes = size_t(element->m_ByteSize);
    if (size >= 0 && UInt64(size) * minElementBytes <= remaining)
        return true;
    MarkCorrupt();
    return false;
}

// Advances position past the stored data of node. False when the data is corrupt (a negative
// count, or a position beyond the object's end); the caller then stops searching.
bool SafeReadTransfer::SkipNode(const TypeTreeIterator& node, UInt64& position, int depth)
{
    const UInt64 objectEnd = m_ByteStart + m_ByteSize;
    const TypeTreeNode& n = node.GetNode();
    if (n.m_ByteSize == -1 || (n.m_MetaFlag & kAnyChildUsesAlignBytesFlag))
    {
        if (n.m_IsArray)
        {
            SInt32 count = 0;
            m_Cache.ReadAt(count, static_cast<size_t>(position));
            if (ConvertEndianess())
                SwapEndianBytes(count);
            if (count < 0 || m_Cache.IsOutOfBounds())
                return false;
            position += 4;
            const TypeTreeIterator element = node.Children().Next();
            const TypeTreeNode& e = element.GetNode();
            if (e.m_ByteSize != -1 && (e.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) == 0)
                position += UInt64(count) * UInt64(UInt32(e.m_ByteSize));
            else
            {
                for (SInt32 i = 0; i < count && position <= objectEnd; ++i)
                {
                    const UInt64 before = position;
                    if (!SkipNode(element, position, depth + 1))
                        return false;
                    // An element that occupies no bytes would cost one iteration per counted
                    // element without moving: the rest of the elements occupy nothing as well.
                    if (position == before)
                        break;
                }
            }
        }
        else
        {
            for (TypeTreeIterator child = node.Children(); !child.IsNull() && position <= objectEnd;
                 child = child.Next())
                if (!SkipNode(child, position, depth + 1))
                    return false;
        }
    }
    else
        position += UInt64(UInt32(n.m_ByteSize));
    if (n.m_MetaFlag & kAlignBytesFlag)
        position = (position + 3) & ~UInt64(3);
    return position <= objectEnd;
}

bool SafeReadTransfer::FindChild(Entry& parent, const char* name, TypeTreeIterator& outChild,
                                 UInt64& outPosition)
{
    // Quick search: fields read in stored order cost one comparison each.
    UInt64 position = parent.scanPosition;
    for (TypeTreeIterator child = parent.cachedChild; !child.IsNull(); child = child.Next())
    {
        if (TypeTreeStringEqual(child.Name(), name))
        {
            outChild = child;
            outPosition = position;
            return true;
        }
        if (!SkipNode(child, position, 0))
            break;
    }
    // Full search from the first child, accepting registered former names.
    SafeRead_RenamesReadScope renames;
    const auto* formerNames = SafeRead_FindFormerNames(parent.requestedType, name);
    position = parent.dataPosition;
    for (TypeTreeIterator child = parent.node.Children(); !child.IsNull(); child = child.Next())
    {
        const char* childName = child.Name();
        if (TypeTreeStringEqual(childName, name) ||
            (formerNames != nullptr && formerNames->count(childName) != 0))
        {
            outChild = child;
            outPosition = position;
            return true;
        }
        if (!SkipNode(child, position, 0))
        {
            MarkCorrupt();
            return false;
        }
    }
    return false;
}

StoredFieldMatch SafeReadTransfer::BeginTransfer(const char* name, const char* typeName,
                                                 ConversionFunction* converter, bool ignoreType)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadField = false;
    if (m_Stack.empty())
    {
        if (!TypeTreeStringEqual(m_StoredRoot.Name(), name))
            LOG_ERROR("name != m_OldBaseType.Name()");
        m_Stack.push_back(
            Entry{m_StoredRoot, typeName, m_ByteStart, 1, m_ByteStart, m_StoredRoot.Children()});
        return StoredFieldMatch::Structure;
    }
    Entry& parent = m_Stack.back();
    TypeTreeIterator found;
    UInt64 position = 0;
    if (!FindChild(parent, name, found, position))
        return StoredFieldMatch::NotStored;
    parent.cachedChild = found;
    parent.scanPosition = position;
    if (parent.node->m_IsArray && !(found == parent.node.Children()) && !m_ArrayStack.empty())
    {
        ArrayRecord& array = m_ArrayStack.back();
        const SInt32 index = array.elementIndex;
        const TypeTreeNode& element = found.GetNode();
        // Elements padded after themselves or inside occupy more than their byte size: walk them.
        if (element.m_ByteSize == -1 ||
            (element.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)))
        {
            SInt32 at = 0;
            UInt64 walk = position;
            if (index >= array.cachedIndex && array.cachedIndex != 0x7FFFFFFF)
            {
                at = array.cachedIndex;
                walk = array.cachedPosition;
            }
            const UInt64 objectEnd = m_ByteStart + m_ByteSize;
            while (at < index)
            {
                if (!SkipNode(found, walk, 0) || walk > objectEnd)
                {
                    MarkCorrupt();
                    break;
                }
                ++at;
            }
            array.cachedIndex = index;
            array.cachedPosition = walk;
            position = walk;
        }
        else
            position += UInt64(index) * UInt64(UInt32(element.m_ByteSize));
        ++array.elementIndex;
    }
    const TypeTreeIterator firstChild = found.Children();
    m_Stack.push_back(Entry{found, typeName, position, 1, position, firstChild});
    const TypeTreeNode& stored = found.GetNode();
    if (ignoreType || TypeTreeStringEqual(found.Type(), typeName))
    {
        if (stored.m_ByteSize == -1)
            return StoredFieldMatch::Structure;
        return (stored.m_MetaFlag & (kAlignBytesFlag | kAnyChildUsesAlignBytesFlag)) == 0
                   ? StoredFieldMatch::FixedSize
                   : StoredFieldMatch::Structure;
    }
    if (converter != nullptr)
        *converter = FindTypeConversion(found.Type(), typeName);
    return StoredFieldMatch::OtherType;
}

void SafeReadTransfer::EndTransfer()
{
    m_Stack.pop_back();
    m_DidReadField = true;
}

bool SafeReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, SInt32& size)
{
    if (BeginTransfer(name, typeName, nullptr, false) == StoredFieldMatch::NotStored)
        return false;
    Transfer(size, "size");
    m_ArrayStack.push_back(ArrayRecord{0, ~UInt64(0), 0x7FFFFFFF});
    return true;
}

void SafeReadTransfer::EndArrayTransfer()
{
    m_ArrayStack.pop_back();
    EndTransfer();
}

void SafeReadTransfer::TransferTypeless(UInt32* byteSize, const char* name, UInt32)
{
    SInt32 size = 0;
    if (!BeginArrayTransfer(name, "TypelessData", size))
    {
        *byteSize = 0;
        return;
    }
    if (!CheckArraySize(size, 1))
        size = 0;
    // Leave the cursor on the first byte of the block.
    m_Cache.SetPosition(static_cast<size_t>(m_Stack.back().dataPosition + 4));
    EndArrayTransfer();
    *byteSize = static_cast<UInt32>(size);
}

void SafeReadTransfer::TransferTypelessData(UInt32 byteSize, void* data)
{
    if (byteSize != 0 && data != nullptr)
        m_Cache.Read(data, byteSize);
}
