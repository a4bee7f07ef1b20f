// SerializedFile: one opened serialized file. Opening reads and checks the header and metadata
// (type records with their stored type trees, the object table in ascending path-ID order, script
// types and references to other files) and refuses any file whose tables could make a later read
// leave the file: every count is bounded by the metadata that remains, every index is checked
// against the table it names, and every object range lies inside the data. Reading an object then
// picks the fast stream read or the name-matching safe read (SerializedFile_Objects.cpp).
#pragma once
#include <atomic>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Strings/String.h"

class CacheReaderBase;
class ResourceImage;
class TypeTree;
class Object;
struct TypeDescriptor;

// How a type record's stored tree compares with the running class's own tree. The values are the
// ones the record has always kept (-1, 0, 1).
enum class TypeLayoutState : SInt32
{
    NotCompared = -1,
    Equal = 0,     // the fast stream read applies
    Different = 1, // objects are read field by field
};

struct SerializedType
{
    const TypeDescriptor* typeDescriptor = nullptr;
    Hash128 scriptID;
    Hash128 typeHash;
    UInt8 stripped = 0;
    UInt8 compareTree = 1;
    SInt16 scriptTypeIndex = -1;
    TypeTree* typeTree = nullptr; // owned
    TypeLayoutState layoutState = TypeLayoutState::NotCompared;

    // Sets layoutState from the class's own tree (null: no tree could be generated).
    void CompareTypeTree(const TypeTree* generated);
};

struct ObjectInfo
{
    UInt32 byteStart; // from the start of the serialized file (data offset included)
    UInt32 byteSize;
    UInt32 typeIndex;
};

struct SerializedObjectEntry
{
    SInt64 pathID;
    ObjectInfo info;
};

struct LocalObjectIdentifier
{
    SInt32 localSerializedFileIndex = 0;
    SInt64 localIdentifierInFile = 0;
};

struct FileIdentifier
{
    core::string path;
    SInt32 type = 0;
    UInt32 guid[4] = {0, 0, 0, 0};
};

// What opening a serialized file came to. The values are the format's result codes.
enum class SerializedFileOpenResult : SInt32
{
    Ok = 0,
    NewerVersion = 1, // written by a newer format version than this reader knows
    TooLarge = 2,     // the reader holds more than 4 GB - 2 bytes
    Invalid = -1,     // header, metadata or tables refused
};

inline constexpr SInt32 kCurrentSerializedFileVersion = 17;
inline constexpr SInt32 kSupportedTargetPlatform = 9;
inline constexpr UInt32 kReadEndOfReader = 0xFFFFFFFFu;

class SerializedFile
{
public:
    explicit SerializedFile(MemLabelId label = kMemSerialization);
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens a file on disk through a FileCacherRead of the given block size.
    SerializedFileOpenResult InitializeRead(const core::string& path, ResourceImage* const resourceImages[3],
                                            size_t blockSize, bool readAhead, UInt32 options,
                                            UInt32 readOffset = 0, UInt32 readEnd = kReadEndOfReader);
    // The same over a reader the caller built (memory, a bundle's stream); the file takes ownership
    // and frees it with its label.
    SerializedFileOpenResult InitializeRead(CacheReaderBase* reader, ResourceImage* const resourceImages[3],
                                            UInt32 options, UInt32 readOffset = 0,
                                            UInt32 readEnd = kReadEndOfReader);

    // Reads one object produced for pathID with its type record's class. Returns true when the
    // object was found and filled completely; false (with the reason logged) when it is absent,
    // cannot be read from this file, or its bytes did not match what the file promised.
    bool ReadObject(SInt64 pathID, int mode, bool persistent, const TypeTree** outStoredTree,
                    bool* outDidSafeRead, Object& object);

    const TypeDescriptor* GetTypeOfObject(SInt64 pathID) const;
    bool GetProduceData(SInt64 pathID, const TypeDescriptor** outType, LocalObjectIdentifier* outScript,
                        MemLabelId* outLabel) const;
    void GetAllFileIDs(dynamic_array<SInt64>& outPathIDs) const;
    const ObjectInfo* FindObject(SInt64 pathID) const;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    const dynamic_array<SerializedType>& GetTypes() const { return m_Types; }
    const dynamic_array<SerializedObjectEntry>& GetObjects() const { return m_Objects; }
    const dynamic_array<LocalObjectIdentifier>& GetScriptTypes() const { return m_ScriptTypes; }
    size_t GetExternalCount() const { return m_Externals.size(); }
    const FileIdentifier& GetExternal(size_t index) const { return *m_Externals[index]; }
    // Appends a reference to another file (the writing side of identifier conversion); returns the
    // new number of externals, which is the local file ID that names it.
    SInt32 AddExternal(const FileIdentifier& external);
    bool IsSwappedEndian() const { return m_SwapEndian != 0; }
    bool HasTypeTrees() const { return m_HasTypeTrees != 0; }
    SInt32 GetTargetPlatform() const { return m_TargetPlatform; }
    UInt32 GetOptions() const { return m_Options; }
    CacheReaderBase* GetReader() const { return m_Reader; }
    // Swaps the reader (bulk loading puts a larger cache in place for a while); returns the old one.
    CacheReaderBase* ExchangeReader(CacheReaderBase* reader);

    // Former class IDs and the built-in script rule, applied right after the metadata was read.
    void PatchRemappedClassIDs();
    int FindOrAddType(const TypeDescriptor* type, UInt8 stripped, SInt16 scriptTypeIndex, int sourceIndex);

    UInt8 m_UsageFlags[2] = {0, 0}; // kept for the persistent manager

private:
    ~SerializedFile();
    SerializedFileOpenResult ReadHeader();
    bool ReadMetadata(int version, UInt32 dataOffset, const UInt8* bytes, size_t length, UInt64 dataEnd);
    bool ValidateTables();

    dynamic_array<SerializedType> m_Types;
    MemLabelId m_MemoryLabel;
    UInt32 m_ReadOffset = 0;
    UInt32 m_ReadEnd = 0;
    dynamic_array<SerializedObjectEntry> m_Objects;
    UInt8 m_SwapEndian = 0;
    UInt32 m_Options = 0;
    UInt8 m_HasTypeTrees = 0;
    SInt32 m_TargetPlatform = -2;
    dynamic_array<LocalObjectIdentifier> m_ScriptTypes;
    dynamic_array<FileIdentifier*> m_Externals; // records never move once read
    CacheReaderBase* m_Reader = nullptr;
    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};
    std::atomic<SInt32> m_RefCount{1};
    // Where the last lookup ended: loads ask for objects in table order, so the next one is
    // usually the following entry (a bisection over 100k entries cost a third of a stream read).
    mutable std::atomic<size_t> m_LookupHint{0};
};

// Former class IDs: the map from class IDs that classes declare as their former ones to their
// current IDs, which every file opened afterwards applies. Built once after every native class
// registered.
void BuildFormerClassIDMap();
void ClearFormerClassIDMap();
// True when type's class ID is a former one of another class: its records describe that class now,
// so what was stored for the old ID says nothing about the running class.
bool IsClassIDRemapped(const TypeDescriptor* type);

// The class's own layout for comparison with stored trees (options | 0x2000 by the reader).
void GenerateTypeTree(Object& object, TypeTree& tree, UInt32 options);

// Puts a 1 MiB read-ahead cache in place of the file's reader for bulk loading.
class TemporaryFileCacheScope
{
public:
    explicit TemporaryFileCacheScope(SerializedFile& file);
    ~TemporaryFileCacheScope();
    TemporaryFileCacheScope(const TemporaryFileCacheScope&) = delete;
    TemporaryFileCacheScope& operator=(const TemporaryFileCacheScope&) = delete;

private:
    SerializedFile& m_File;
    CacheReaderBase* m_Previous;
};
