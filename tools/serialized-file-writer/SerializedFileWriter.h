// Writes serialized files for tests, benchmarks and fuzzing seeds. The engine only reads this
// format; the writer lives here, outside the engine library, and produces every version family the
// reader accepts (0 and 2..17), both byte orders, with and without type trees. Object data is given
// little-endian; for big-endian files it is swapped field by field along the object's type tree.
#pragma once
#include <vector>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Platform/PlatformTypes.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/serialization/StreamTransfer.h"

class TypeTree;

struct FixtureType
{
    SInt32 classID = 0;
    UInt8 stripped = 0;          // stored from version 16
    SInt16 scriptTypeIndex = -1; // stored from version 17
    Hash128 scriptID;
    Hash128 typeHash;
    const TypeTree* tree = nullptr; // written when the file has type trees (not owned)
};

struct FixtureObject
{
    SInt64 pathID = 0;
    // Version 16+: index of the type record; below 16: the class-ID key of a type record.
    UInt32 typeField = 0;
    SInt16 classID = 0;                 // below version 16
    SInt16 scriptTypeIndex = -1;        // versions 11..16
    UInt8 stripped = 0;                 // versions 15..16
    std::vector<UInt8> data;            // little-endian object bytes
    const TypeTree* swapTree = nullptr; // how to swap data for big-endian files (null: no swap)
};

struct FixtureScriptType
{
    SInt32 fileIndex = 0;
    SInt64 pathID = 0;
};

struct FixtureExternal
{
    const char* path = "";
    UInt32 guid[4] = {0, 0, 0, 0};
    SInt32 type = 0;
};

struct FixtureFile
{
    int version = 17;
    bool bigEndian = false;
    bool typeTrees = true;
    const char* engineVersion = ""; // empty: the running engine's version text
    SInt32 targetPlatform = 9;
    std::vector<FixtureType> types;
    std::vector<FixtureObject> objects;
    std::vector<FixtureScriptType> scriptTypes;
    std::vector<FixtureExternal> externals;
    UInt32 leadingBytes = 0; // bytes before the serialized file (a start offset inside a bigger blob)
};

// The whole file (with leadingBytes of zeros in front).
std::vector<UInt8> WriteSerializedFile(const FixtureFile& file);
// The same, written to a file at path (replaced when it exists); false when it cannot be written.
bool WriteSerializedFileTo(const FixtureFile& file, const char* path);

// Swaps every 2-, 4- and 8-byte value of little-endian object bytes laid out by tree (object data
// starting at a 4-aligned position), giving the big-endian twin.
std::vector<UInt8> SwapObjectDataByTree(const TypeTree& tree, const std::vector<UInt8>& data);

// The stream bytes of value (an object, or any value with a Transfer template) as a fixture object's
// data.
template <class T>
std::vector<UInt8> FixtureObjectBytes(T& value, UInt32 options = 0)
{
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(value, options);
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// Offsets of a written file, for tests that corrupt one field on purpose.
struct FixtureLayout
{
    size_t metadataStart; // absolute, first byte after the endianness byte for versions below 9
    size_t metadataSize;  // as stored in the header
    size_t dataOffset;    // absolute start of object data (the header's data offset)
    std::vector<size_t> objectRecordOffsets; // absolute offset of each object record's path ID
    size_t typeCountOffset;
    size_t objectCountOffset;
};
std::vector<UInt8> WriteSerializedFile(const FixtureFile& file, FixtureLayout* outLayout);
