// SerializedFile opening: header, metadata, type records, and the checks that make the tables safe
// to use. Every count read from the file is bounded by the metadata bytes that remain before any
// allocation; every index is checked after the parse; a failure refuses the whole file.
#include "Runtime/serialization/files/SerializedFile.h"

#include <cstring>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Environment/EngineVersion.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/serialization/CacheReader.h"
#include "Runtime/serialization/FileCacherRead.h"
#include "Runtime/serialization/ResourceImage.h"
#include "Runtime/serialization/TransferBase.h"
#include "Runtime/serialization/TypeTree.h"
#include "Runtime/serialization/files/Internal/SerializedFileReading.h"

namespace
{
// A bounded cursor over the metadata copy; every read past the end fails the parse.
class MetadataCursor
{
public:
    MetadataCursor(const UInt8* begin, const UInt8* end, bool swap)
        : m_Begin(begin), m_Cursor(begin), m_End(end), m_Swap(swap)
    {
    }

    template <class T>
    bool Read(T& out)
    {
        if (static_cast<size_t>(m_End - m_Cursor) < sizeof(T))
            return false;
        std::memcpy(&out, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if (m_Swap)
            SwapEndianBytes(out);
        return true;
    }
    bool ReadString(const char*& out)
    {
        const void* nul = std::memchr(m_Cursor, 0, static_cast<size_t>(m_End - m_Cursor));
        if (nul == nullptr)
            return false;
        out = reinterpret_cast<const char*>(m_Cursor);
        m_Cursor = static_cast<const UInt8*>(nul) + 1;
        return true;
    }
    bool ReadHash(Hash128& out)
    {
        for (UInt32& word : out.hashData.u32)
            if (!Read(word))
                return false;
        return true;
    }
    bool Skip(size_t count)
    {
        if (static_cast<size_t>(m_End - m_Cursor) < count)
            return false;
        m_Cursor += count;
        return true;
    }
    // Padding to a multiple of 4 counted from the first byte of the metadata.
    bool Align4() { return Skip((4 - static_cast<size_t>(m_Cursor - m_Begin) % 4) % 4); }
    bool ReadPathID(int version, SInt64& out)
    {
        if (version >= 14)
            return Align4() && Read(out);
        SInt32 narrow = 0;
        if (!Read(narrow))
            return false;
        out = narrow;
        return true;
    }
    // A count that cannot be negative and whose records, each at least minRecordBytes long,
    // must fit in what remains.
    bool ReadCount(SInt32& out, size_t minRecordBytes)
    {
        return Read(out) && out >= 0 && UInt64(out) * minRecordBytes <= Remaining();
    }
    size_t Remaining() const { return static_cast<size_t>(m_End - m_Cursor); }
    const UInt8* Position() const { return m_Cursor; }
    bool AtEnd() const { return m_Cursor == m_End; }

private:
    const UInt8* m_Begin;
    const UInt8* m_Cursor;
    const UInt8* m_End;
    bool m_Swap;
};

UInt32 SerializedFile_ReadBigEndian32(const UInt8* p)
{
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

} // namespace

SerializedFile::SerializedFile(MemLabelId label)
    : m_Types(label), m_MemoryLabel(label), m_Objects(label), m_ScriptTypes(label), m_Externals(label)
{
}

SerializedFile::~SerializedFile()
{
    if (m_Reader != nullptr)
        KOVRA_DELETE(m_Reader, m_MemoryLabel);
    for (ResourceImage*& image : m_ResourceImages)
        if (image != nullptr)
            KOVRA_DELETE(image, kMemFile);
    for (FileIdentifier* external : m_Externals)
        KOVRA_DELETE(external, m_MemoryLabel);
    for (SerializedType& type : m_Types)
        if (type.typeTree != nullptr)
            KOVRA_DELETE(type.typeTree, kMemTypeTree);
}

void SerializedFile::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Files are created with KOVRA_NEW(SerializedFile, label)(label).
    const MemLabelId label = m_MemoryLabel;
    this->~SerializedFile();
    FreeMemory(this, label);
}

CacheReaderBase* SerializedFile::ExchangeReader(CacheReaderBase* reader)
{
    CacheReaderBase* previous = m_Reader;
    m_Reader = reader;
    return previous;
}

SInt32 SerializedFile::AddExternal(const FileIdentifier& external)
{
    FileIdentifier* stored = KOVRA_NEW(FileIdentifier, m_MemoryLabel)();
    stored->path = core::string(external.path.c_str(), m_MemoryLabel);
    stored->type = external.type;
    std::memcpy(stored->guid, external.guid, sizeof(external.guid));
    m_Externals.push_back(stored);
    return static_cast<SInt32>(m_Externals.size());
}

SerializedFileOpenResult SerializedFile::InitializeRead(const core::string& path,
                                                        ResourceImage* const resourceImages[3],
                                                        size_t blockSize, bool readAhead, UInt32 options,
                                                        UInt32 readOffset, UInt32 readEnd)
{
    CacheReaderBase* reader = CreateFileCacherRead(m_MemoryLabel, path, blockSize, readAhead);
    return InitializeRead(reader, resourceImages, options, readOffset, readEnd);
}

SerializedFileOpenResult SerializedFile::InitializeRead(CacheReaderBase* reader,
                                                        ResourceImage* const resourceImages[3],
                                                        UInt32 options, UInt32 readOffset, UInt32 readEnd)
{
    m_ReadOffset = readOffset;
    m_Reader = reader;
    // The file owns the images from here on, also when opening fails.
    for (int i = 0; i < 3; ++i)
        m_ResourceImages[i] = resourceImages != nullptr ? resourceImages[i] : nullptr;
    const UInt64 length = reader->GetFileLength();
    SerializedFileOpenResult result = SerializedFileOpenResult::TooLarge;
    if (length <= 0xFFFFFFFEull)
    {
        m_ReadEnd = readEnd == kReadEndOfReader ? static_cast<UInt32>(length) : readEnd;
        m_Options = options | kSerializedFileTransfer;
        m_SwapEndian = (options & kSwapEndianess) ? 1 : 0;
        result = ReadHeader();
    }
    if (result != SerializedFileOpenResult::Ok)
        ReportSerializedFileLoadError(reader->GetPathName().c_str(), length, result);
    return result;
}

SerializedFileOpenResult SerializedFile::ReadHeader()
{
    const UInt64 readerLength = m_Reader->GetFileLength();
    // The readable end can never lie beyond what the reader holds.
    if (m_ReadEnd < 20 || m_ReadEnd > readerLength || UInt64(m_ReadOffset) + 20 > m_ReadEnd)
        return SerializedFileOpenResult::Invalid;
    UInt8 header[20];
    if (!ReadFileCache(*m_Reader, header, m_ReadOffset, sizeof(header)))
        return SerializedFileOpenResult::Invalid;
    const UInt32 metadataSize = SerializedFile_ReadBigEndian32(header + 0);
    const UInt32 fileSize = SerializedFile_ReadBigEndian32(header + 4);
    const UInt32 version = SerializedFile_ReadBigEndian32(header + 8);
    UInt32 dataOffset = SerializedFile_ReadBigEndian32(header + 12);
    if (metadataSize == 0xFFFFFFFFu || version == 1)
        return SerializedFileOpenResult::Invalid;
    if (version > UInt32(kCurrentSerializedFileVersion))
        return SerializedFileOpenResult::NewerVersion;
    UInt8 endianness = 0;
    UInt64 metadataStart = 0;
    UInt64 metadataLength = 0;
    UInt64 dataEnd = 0;
    if (version >= 9)
    {
        if (dataOffset > fileSize || UInt64(m_ReadOffset) + fileSize > m_ReadEnd || fileSize == 0 ||
            fileSize == 0xFFFFFFFFu)
            return SerializedFileOpenResult::Invalid;
        // The metadata block must lie inside the file (the header alone does not promise it).
        if (20ull + metadataSize > fileSize)
        {
            LOG_ERROR("Invalid serialized file '%s': metadata of %u bytes does not fit in a file of %u bytes",
                      m_Reader->GetPathName().c_str(), metadataSize, fileSize);
            return SerializedFileOpenResult::Invalid;
        }
        endianness = header[16];
        metadataStart = 20;
        metadataLength = metadataSize;
        dataEnd = fileSize;
    }
    else
    {
        if (metadataSize == 0 || metadataSize > fileSize || UInt64(m_ReadOffset) + fileSize > m_ReadEnd)
            return SerializedFileOpenResult::Invalid;
        const UInt64 blockStart = fileSize - metadataSize;
        if (!ReadFileCache(*m_Reader, &endianness, m_ReadOffset + blockStart, 1))
            return SerializedFileOpenResult::Invalid;
        metadataStart = blockStart + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        dataEnd = blockStart;
    }
    if (endianness > 1)
        return SerializedFileOpenResult::Invalid;
    m_SwapEndian = endianness;

    UInt8* metadata = static_cast<UInt8*>(AllocateMemory(metadataLength > 0 ? metadataLength : 1, 16,
                                                         kMemSerialization, 0, __FILE__, __LINE__));
    bool ok = ReadFileCache(*m_Reader, metadata, m_ReadOffset + metadataStart, metadataLength) &&
              ReadMetadata(static_cast<int>(version), dataOffset, metadata, metadataLength, dataEnd);
    FreeMemory(metadata, kMemSerialization);
    if (!ok)
        return SerializedFileOpenResult::Invalid;
    PatchRemappedClassIDs();
    return SerializedFileOpenResult::Ok;
}

bool SerializedFile::ReadMetadata(int version, UInt32 dataOffset, const UInt8* bytes, size_t length,
                                  UInt64 dataEnd)
{
    MetadataCursor cursor(bytes, bytes + length, m_SwapEndian != 0);
    const core::string path = m_Reader->GetPathName();
    const char* engineVersion = "";
    if (version >= 7 && !cursor.ReadString(engineVersion))
        return false;
    if (version >= 8)
    {
        if (!cursor.Read(m_TargetPlatform))
            return false;
        if (m_TargetPlatform != kSupportedTargetPlatform)
        {
            LOG_ERROR("The file can not be loaded because it was created for another build target that is "
                      "not compatible with this platform.\n"
                      "Please make sure to build AssetBundles using the build target platform that it is "
                      "used by.\nFile's Build target is: %d\n",
                      m_TargetPlatform);
            return false;
        }
    }
    m_HasTypeTrees = 1;
    if (version >= 13 && !cursor.Read(m_HasTypeTrees))
        return false;

    SInt32 typeCount = 0;
    if (!cursor.Read(typeCount))
        return false;
    if (version <= 15 && typeCount < 1)
    {
        LOG_ERROR("Unable to load type information from this file.");
        return false;
    }
    // Every type record holds at least its 4-byte class ID.
    if (typeCount < 0 || UInt64(typeCount) * 4 > cursor.Remaining())
    {
        LOG_ERROR("Invalid serialized file '%s': %d type records cannot fit in the metadata", path.c_str(),
                  typeCount);
        return false;
    }
    m_Types.resize(static_cast<size_t>(typeCount));
    core::hash_map<SInt32, int> recordOfClassID(kMemTempAlloc);
    dynamic_array<UInt8> filled(kMemTempAlloc);
    filled.resize(static_cast<size_t>(typeCount), version >= 17 ? 1 : 0);
    for (SInt32 i = 0; i < typeCount; ++i)
    {
        SInt32 storedClassID = 0;
        MetadataCursor& c = cursor;
        SerializedType& record = m_Types[i];
        SInt32 classID = 0;
        if (!c.Read(classID))
            return false;
        if (version >= 16)
        {
            if (!c.Read(record.stripped))
                return false;
        }
        else
        {
            storedClassID = classID;
            if (classID < 0)
                classID = -1;
        }
        record.typeDescriptor = classID == -1 ? nullptr : TypeRegistry::FindByPersistentClassID(classID);
        if (version >= 17 && !c.Read(record.scriptTypeIndex))
            return false;
        if (version >= 13)
        {
            if (classID == -1 || classID == 114 || record.scriptTypeIndex >= 0)
            {
                if (!c.ReadHash(record.scriptID))
                    return false;
            }
            else if (classID == 0x7C90B5B3)
                record.layoutState = TypeLayoutState::Different;
            if (!c.ReadHash(record.typeHash))
                return false;
        }
        if (m_HasTypeTrees)
        {
            TypeTree* tree = KOVRA_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
            const UInt8* start = c.Position();
            const UInt8* position = start;
            if (!ReadTypeTree(*tree, position, start + c.Remaining(), version, m_SwapEndian != 0))
            {
                KOVRA_DELETE(tree, kMemTypeTree);
                LOG_ERROR("Invalid serialized file '%s': the type tree of type record %d is malformed",
                          path.c_str(), i);
                return false;
            }
            c.Skip(static_cast<size_t>(position - start));
            record.typeTree = tree;
        }
        if (version < 16)
            recordOfClassID[storedClassID] = i;
    }

    if (version >= 7 && version <= 13 && !cursor.Skip(4))
        return false;
    SInt32 objectCount = 0;
    if (!cursor.ReadCount(objectCount, 16))
    {
        LOG_ERROR("Invalid serialized file '%s': the object count does not fit in the metadata",
                  path.c_str());
        return false;
    }
    m_Objects.reserve(static_cast<size_t>(objectCount));
    for (SInt32 i = 0; i < objectCount; ++i)
    {
        SInt64 pathID = 0;
        UInt32 byteStart = 0;
        UInt32 byteSize = 0;
        UInt32 typeField = 0;
        SInt16 classID = 0;
        SInt16 scriptTypeIndex = -1;
        UInt8 stripped = 0;
        if (!cursor.ReadPathID(version, pathID) || !cursor.Read(byteStart) || !cursor.Read(byteSize) ||
            !cursor.Read(typeField))
            return false;
        // Version 16 records carry no class ID: their type field already names the record. (They do
        // carry the script type index and the stripped byte, like version 15.)
        if (version < 16)
        {
            UInt16 rawClassID = 0;
            if (!cursor.Read(rawClassID))
                return false;
            classID = static_cast<SInt16>(rawClassID);
        }
        if (version <= 10 && !cursor.Skip(2))
            return false;
        if (version >= 11 && version <= 16 && !cursor.Read(scriptTypeIndex))
            return false;
        if (version >= 15 && version <= 16 && !cursor.Read(stripped))
            return false;

        int typeIndex = 0;
        if (version >= 16)
        {
            if (typeField >= m_Types.size())
            {
                LOG_ERROR("Invalid serialized file '%s': object %lld names type record %u of %zu",
                          path.c_str(), static_cast<long long>(pathID), typeField, m_Types.size());
                return false;
            }
            typeIndex = static_cast<int>(typeField);
        }
        else
        {
            const auto found = recordOfClassID.find(static_cast<SInt32>(typeField));
            typeIndex = found != recordOfClassID.end() ? found->second : 0;
            const TypeDescriptor* objectType = TypeRegistry::FindByPersistentClassID(classID);
            SerializedType& record = m_Types[typeIndex];
            if (record.typeDescriptor == nullptr || record.typeDescriptor->persistentTypeID == -1)
            {
                record.typeDescriptor = objectType;
                record.compareTree = 0;
            }
            if (SerializedFile_ClassIDOf(m_Types[typeIndex].typeDescriptor) != classID)
            {
                typeIndex = FindOrAddType(objectType, stripped, scriptTypeIndex, typeIndex);
                m_Types[typeIndex].compareTree = 0;
            }
        }
        if (version <= 16)
        {
            if (version < 11 && SerializedFile_ClassIDOf(m_Types[typeIndex].typeDescriptor) == 114)
            {
                LocalObjectIdentifier script;
                const TypeTree* tree = m_Types[typeIndex].typeTree;
                const UInt64 objectStart = UInt64(m_ReadOffset) + dataOffset + byteStart;
                bool found = false;
                if (tree != nullptr && UInt64(dataOffset) + byteStart + byteSize <= dataEnd)
                {
                    // The reference must lie inside the object's own bytes.
                    UInt64 offset = 0;
                    for (TypeTreeIterator child = tree->Root().Children(); !child.IsNull();
                         child = child.Next())
                    {
                        if (child->m_ByteSize == -1)
                            break;
                        if (std::strcmp(child.Name(), "m_Script") == 0)
                        {
                            SInt32 words[2] = {0, 0};
                            if (offset + 8 <= byteSize &&
                                ReadFileCache(*m_Reader, words, objectStart + offset, 8))
                            {
                                if (m_SwapEndian)
                                {
                                    SwapEndianBytes(words[0]);
                                    SwapEndianBytes(words[1]);
                                }
                                script.localSerializedFileIndex = words[0];
                                script.localIdentifierInFile = words[1];
                                found = true;
                            }
                            break;
                        }
                        offset += UInt32(child->m_ByteSize);
                        if (child->m_MetaFlag & kAlignBytesFlag)
                            offset = (offset + 3) & ~UInt64(3);
                    }
                }
                if (!found)
                {
                    LOG_ERROR("Script extraction failure");
                    return false;
                }
                size_t index = 0;
                while (index < m_ScriptTypes.size() &&
                       !(m_ScriptTypes[index].localSerializedFileIndex == script.localSerializedFileIndex &&
                         m_ScriptTypes[index].localIdentifierInFile == script.localIdentifierInFile))
                    ++index;
                if (index == m_ScriptTypes.size())
                    m_ScriptTypes.push_back(script);
                if (index > 0x7FFF)
                    return false;
                scriptTypeIndex = static_cast<SInt16>(index);
            }
            if (size_t(typeIndex) >= filled.size())
                filled.resize(m_Types.size(), 1);
            if (!filled[typeIndex])
            {
                m_Types[typeIndex].stripped = stripped;
                m_Types[typeIndex].scriptTypeIndex = scriptTypeIndex;
                filled[typeIndex] = 1;
            }
            if (m_Types[typeIndex].stripped != stripped)
            {
                LOG_ERROR("Invalid serialized file. File: \"%s\"", path.c_str());
                return false;
            }
            if (m_Types[typeIndex].scriptTypeIndex != scriptTypeIndex)
                typeIndex =
                    FindOrAddType(m_Types[typeIndex].typeDescriptor, stripped, scriptTypeIndex, typeIndex);
            if (size_t(typeIndex) >= filled.size())
                filled.resize(m_Types.size(), 1);
        }
        if (UInt64(dataOffset) + byteStart + byteSize > dataEnd)
            return false;
        // Lookups bisect the table: a path ID out of order or repeated would hide objects or
        // alias two of them.
        if (!m_Objects.empty() && pathID <= m_Objects.back().pathID)
        {
            LOG_ERROR("Invalid serialized file '%s': path ID %lld is not above the previous one",
                      path.c_str(), static_cast<long long>(pathID));
            return false;
        }
        m_Objects.push_back(
            SerializedObjectEntry{pathID, ObjectInfo{dataOffset + byteStart, byteSize, UInt32(typeIndex)}});
    }

    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kBuiltinResourcesFile) == 0)
    {
        const char* ownVersion = EngineVersionText();
        const char* lineBreak = std::strchr(engineVersion, '\n');
        const bool matches = lineBreak != nullptr ? std::strcmp(lineBreak + 1, "2") == 0
                                                  : std::strcmp(engineVersion, ownVersion) == 0;
        if (!matches)
        {
            LOG_ERROR(
                "Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                path.c_str(), ownVersion, engineVersion);
            return false;
        }
    }

    if (version >= 11)
    {
        SInt32 scriptCount = 0;
        if (!cursor.ReadCount(scriptCount, 8))
        {
            LOG_ERROR("Invalid serialized file '%s': the script type count does not fit in the metadata",
                      path.c_str());
            return false;
        }
        for (SInt32 i = 0; i < scriptCount; ++i)
        {
            LocalObjectIdentifier script;
            if (!cursor.Read(script.localSerializedFileIndex) ||
                !cursor.ReadPathID(version, script.localIdentifierInFile))
                return false;
            m_ScriptTypes.push_back(script);
        }
    }

    SInt32 externalCount = 0;
    if (!cursor.ReadCount(externalCount, 1))
    {
        LOG_ERROR("Invalid serialized file '%s': the external file count does not fit in the metadata",
                  path.c_str());
        return false;
    }
    for (SInt32 i = 0; i < externalCount; ++i)
    {
        const char* skipped = nullptr;
        const char* externalPath = nullptr;
        FileIdentifier record;
        if (version >= 6 && !cursor.ReadString(skipped))
            return false;
        if (version >= 5)
        {
            for (UInt32& word : record.guid)
                if (!cursor.Read(word))
                    return false;
            if (!cursor.Read(record.type))
                return false;
        }
        if (!cursor.ReadString(externalPath))
            return false;
        FileIdentifier* stored = KOVRA_NEW(FileIdentifier, m_MemoryLabel)();
        stored->path = core::string(externalPath, m_MemoryLabel);
        stored->type = record.type;
        std::memcpy(stored->guid, record.guid, sizeof(record.guid));
        m_Externals.push_back(stored);
    }
    if (version >= 5)
    {
        const char* trailing = nullptr;
        if (!cursor.ReadString(trailing))
            return false;
    }
    return cursor.AtEnd() && ValidateTables();
}

bool SerializedFile::ValidateTables()
{
    const core::string path = m_Reader->GetPathName();
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const SInt16 index = m_Types[i].scriptTypeIndex;
        if (index < -1 || (index >= 0 && size_t(index) >= m_ScriptTypes.size()))
        {
            LOG_ERROR("Invalid serialized file '%s': type record %zu names script type %d of %zu",
                      path.c_str(), i, index, m_ScriptTypes.size());
            return false;
        }
    }
    for (size_t i = 0; i < m_ScriptTypes.size(); ++i)
    {
        const SInt32 file = m_ScriptTypes[i].localSerializedFileIndex;
        if (file < 0 || size_t(file) > m_Externals.size())
        {
            LOG_ERROR("Invalid serialized file '%s': script type %zu names file %d of %zu", path.c_str(), i,
                      file, m_Externals.size());
            return false;
        }
    }
    return true;
}

int SerializedFile::FindOrAddType(const TypeDescriptor* type, UInt8 stripped, SInt16 scriptTypeIndex,
                                  int sourceIndex)
{
    const SInt32 classID = SerializedFile_ClassIDOf(type);
    const bool sourceMatches =
        sourceIndex == -1 || SerializedFile_ClassIDOf(m_Types[sourceIndex].typeDescriptor) == classID;
    if (sourceMatches)
    {
        for (size_t i = 0; i < m_Types.size(); ++i)
        {
            const SerializedType& record = m_Types[i];
            if (SerializedFile_ClassIDOf(record.typeDescriptor) == classID && record.stripped == stripped &&
                record.scriptTypeIndex == scriptTypeIndex)
                return static_cast<int>(i);
        }
    }
    SerializedType added;
    added.typeDescriptor = type;
    added.stripped = stripped;
    added.scriptTypeIndex = scriptTypeIndex;
    if (sourceIndex != -1 && m_Types[sourceIndex].typeHash.IsValid())
    {
        added.typeHash = m_Types[sourceIndex].typeHash;
        if (m_Types[sourceIndex].typeTree != nullptr)
            added.typeTree = KOVRA_NEW(TypeTree, kMemTypeTree)(*m_Types[sourceIndex].typeTree);
    }
    m_Types.push_back(added);
    return static_cast<int>(m_Types.size() - 1);
}

void ReportSerializedFileLoadError(const char* path, UInt64 length, SerializedFileOpenResult result)
{
    // No default: a result added later must get its message here before it compiles cleanly.
    switch (result)
    {
    case SerializedFileOpenResult::Ok:
        return;
    case SerializedFileOpenResult::NewerVersion:
        LOG_ERROR("Failed to load '%s' because it was serialized with a newer version of Kovra. (Has a "
                  "higher SerializedFile version)",
                  path);
        return;
    case SerializedFileOpenResult::TooLarge:
        LOG_ERROR("Serialized file size of %s (%llu bytes) exceeds maximum. File name: '%s'.  Serialized "
                  "files over %s (%llu bytes) cannot be "
                  "loaded by the player.  Some likely ways to reduce this are utilizing asset bundles, "
                  "re-balancing asset locations, or "
                  "limiting their serialized size e.g. limiting the maximum texture sizes.",
                  FormatBytes(static_cast<SInt64>(length)).c_str(), static_cast<unsigned long long>(length),
                  path, FormatBytes(4294967295ll).c_str(), 4294967295ull);
        return;
    case SerializedFileOpenResult::Invalid:
        LOG_ERROR("Unknown error occurred while loading '%s'.", path);
        return;
    }
}

TemporaryFileCacheScope::TemporaryFileCacheScope(SerializedFile& file) : m_File(file)
{
    const core::string path = file.GetReader()->GetPathName();
    m_Previous = file.ExchangeReader(CreateFileCacherRead(kMemTempAlloc, path, 0x100000, true));
}

TemporaryFileCacheScope::~TemporaryFileCacheScope()
{
    KOVRA_DELETE(m_File.ExchangeReader(m_Previous), kMemTempAlloc);
}
