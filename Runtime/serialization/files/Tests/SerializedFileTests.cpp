// Opening serialized files: every version family in both byte orders with and without type trees,
// the open-result table and its messages, and files whose tables would lead reads astray.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/serialization/TypeTree.h"
#include "Runtime/serialization/files/Tests/FileTestClasses.h"

namespace
{
// Two assets of class 9001 (path IDs 1 and 5) in a file of the given shape.
struct AssetFixture
{
    TypeTree tree;
    FixtureFile file;

    // Version 3 trees carry no meta flags, so they cannot describe padding: the names there are
    // chosen so that the class's align after the name adds none.
    static const char* Name(int version, SInt64 pathID)
    {
        if (version == 3)
            return pathID == 1 ? "four" : "eight ch";
        return pathID == 1 ? "first" : "second one";
    }

    AssetFixture(int version, bool bigEndian, bool typeTrees)
    {
        SerTestAsset* asset = NewAsset();
        tree = MakeClassTree(*asset);
        file.version = version;
        file.bigEndian = bigEndian;
        file.typeTrees = typeTrees;
        FixtureType type;
        type.classID = kSerTestAssetID;
        type.tree = &tree;
        type.typeHash = Hash128(0x1234, 0x5678);
        file.types.push_back(type);
        for (SInt32 i = 0; i < 2; ++i)
        {
            asset->SetName(Name(version, i == 0 ? 1 : 5));
            asset->m_Value = 100 + i;
            asset->m_Scale = 0.5f * float(i + 1);
            asset->m_List = {i, -i, 7};
            FixtureObject object;
            object.pathID = i == 0 ? 1 : 5;
            object.typeField = version >= 16 ? 0 : UInt32(kSerTestAssetID);
            object.classID = kSerTestAssetID;
            object.data = FixtureObjectBytes(*asset);
            object.swapTree = &tree;
            file.objects.push_back(object);
        }
        DeleteObject(asset);
    }
    std::vector<UInt8> Write(FixtureLayout* layout = nullptr) const
    {
        return WriteSerializedFile(file, layout);
    }
};

void PutSInt32(std::vector<UInt8>& bytes, size_t offset, SInt32 value, bool bigEndian)
{
    if (bigEndian)
        SwapEndianBytes(value);
    std::memcpy(bytes.data() + offset, &value, 4);
}

// The header's four big-endian words of a file written without leading bytes: 0 metadata size,
// 1 file size, 2 format version, 3 data offset.
UInt32 HeaderWord(const std::vector<UInt8>& bytes, int word)
{
    const UInt8* p = bytes.data() + 4 * word;
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}
void SetHeaderWord(std::vector<UInt8>& bytes, int word, UInt32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[4 * word + i] = UInt8(value >> (24 - 8 * i));
}

typedef void (*FixtureEdit)(AssetFixture&);
typedef void (*FixturePatch)(std::vector<UInt8>&, const FixtureLayout&);

// Opens the fixture after edit (may be null) changed its shape and patch (may be null) its written
// bytes; the file is released again, so only the result and what the open logged remain.
SerializedFileOpenResult OpenDamagedFixture(AssetFixture& fixture, FixtureEdit edit, FixturePatch patch)
{
    if (edit != nullptr)
        edit(fixture);
    FixtureLayout layout;
    std::vector<UInt8> bytes = fixture.Write(&layout);
    if (patch != nullptr)
        patch(bytes, layout);
    SerializedFileOpenResult result = kNoOpenResult;
    OpenBytes(bytes, &result)->Release();
    return result;
}
} // namespace

TEST(SerializedFile, EveryVersionFamilyByteOrderAndTreeChoiceReadsBack)
{
    const int versions[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    for (int version : versions)
        for (bool bigEndian : {false, true})
            for (bool typeTrees : {true, false})
            {
                if (!typeTrees && version < 13)
                    continue; // before 13 every file carries its trees
                SCOPED_TRACE(testing::Message() << "v" << version << (bigEndian ? " BE" : " LE")
                                                << (typeTrees ? " trees" : " no trees"));
                AssetFixture fixture(version, bigEndian, typeTrees);
                fixture.file.leadingBytes = version % 2 == 0 ? 8 : 0; // some files start inside a bigger blob
                const std::vector<UInt8> bytes = fixture.Write();
                SerializedFileOpenResult result = kNoOpenResult;
                ScopedLogCapture log;
                SerializedFile* file = OpenBytes(bytes, &result, 0, fixture.file.leadingBytes);
                ASSERT_EQ(result, SerializedFileOpenResult::Ok);
                EXPECT_EQ(file->IsSwappedEndian(), bigEndian);
                EXPECT_EQ(file->HasTypeTrees(), typeTrees);
                ASSERT_EQ(file->GetObjects().size(), 2u);
                EXPECT_EQ(file->GetObjects()[1].pathID, 5);
                EXPECT_EQ(file->GetTypeOfObject(5), &SerTestAsset::s_Type);
                EXPECT_EQ(file->GetTypeOfObject(2), nullptr);
                dynamic_array<SInt64> ids;
                file->GetAllFileIDs(ids);
                EXPECT_EQ(ids.size(), 2u);
                for (SInt64 pathID : {SInt64(1), SInt64(5)})
                {
                    SerTestAsset* asset = NewAsset();
                    bool safe = false;
                    const TypeTree* stored = nullptr;
                    const bool complete = file->ReadObject(pathID, 0, true, &stored, &safe, *asset);
                    if (bigEndian && !typeTrees)
                    {
                        EXPECT_FALSE(complete);
                        EXPECT_TRUE(log.Contains("big-endian files need type trees"));
                        EXPECT_EQ(asset->m_Value, 0);
                    }
                    else
                    {
                        EXPECT_TRUE(complete);
                        // Equal layouts: only big-endian data goes by name (version 3 trees lack the
                        // alignment flags, so they never equal the class's tree).
                        EXPECT_EQ(safe, bigEndian || version == 3);
                        EXPECT_EQ(asset->m_Value, pathID == 1 ? 100 : 101);
                        EXPECT_STREQ(asset->GetName(), AssetFixture::Name(version, pathID));
                        ASSERT_EQ(asset->m_List.size(), 3u);
                        EXPECT_EQ(asset->m_List[2], 7);
                        EXPECT_EQ(stored != nullptr, typeTrees);
                        EXPECT_TRUE(asset->IsPersistent());
                    }
                    DeleteObject(asset);
                }
                if (!(bigEndian && !typeTrees))
                {
                    EXPECT_EQ(log.Count(), 0u);
                }
                file->Release();
            }
}

TEST(SerializedFile, OpenResultTable)
{
    struct Case
    {
        const char* what;
        FixtureEdit edit;
        FixturePatch patch;
        SerializedFileOpenResult result;
        const char* message;
    };
    const Case cases[] = {
        {"newer version", nullptr, [](std::vector<UInt8>& b, const FixtureLayout&) { b[11] = 18; },
         SerializedFileOpenResult::NewerVersion,
         "Failed to load 'fixture.serialized' because it was serialized with a newer version of Kovra. (Has "
         "a higher SerializedFile version)"},
        {"version 1", nullptr, [](std::vector<UInt8>& b, const FixtureLayout&) { b[11] = 1; },
         SerializedFileOpenResult::Invalid, "Unknown error occurred while loading 'fixture.serialized'."},
        {"target platform 5", [](AssetFixture& f) { f.file.targetPlatform = 5; }, nullptr,
         SerializedFileOpenResult::Invalid, "File's Build target is: 5\n"},
        {"v15 without types",
         [](AssetFixture& f)
         {
             f.file.version = 15;
             f.file.types.clear();
             f.file.objects.clear();
         },
         nullptr, SerializedFileOpenResult::Invalid, "Unable to load type information from this file."},
        {"v17 without types or objects",
         [](AssetFixture& f)
         {
             f.file.types.clear();
             f.file.objects.clear();
         },
         nullptr, SerializedFileOpenResult::Ok, nullptr},
        {"spare byte after the metadata", nullptr,
         [](std::vector<UInt8>& b, const FixtureLayout& l)
         {
             // Grow the declared metadata by one byte that the parse does not consume.
             SetHeaderWord(b, 0, UInt32(l.metadataSize + 1));
         },
         SerializedFileOpenResult::Invalid, "Unknown error occurred while loading 'fixture.serialized'."},
        {"object one byte past the data end", [](AssetFixture& f) { f.file.objects[1].data.push_back(0); },
         [](std::vector<UInt8>& b, const FixtureLayout&)
         {
             // Shrink the file size in the header by the padding byte plus one.
             SetHeaderWord(b, 1, HeaderWord(b, 1) - 1);
         },
         SerializedFileOpenResult::Invalid, "Unknown error occurred while loading 'fixture.serialized'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AssetFixture fixture(17, false, true);
        ScopedLogCapture log;
        EXPECT_EQ(OpenDamagedFixture(fixture, c.edit, c.patch), c.result);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
        }
        else
        {
            EXPECT_EQ(log.Count(), 0u);
        }
    }
}

namespace
{
class HugeReader : public MemoryBufferReader
{
public:
    HugeReader(size_t length) : MemoryBufferReader("", 0, 16, "huge"), m_Claimed(length) {}
    size_t GetFileLength() const override { return m_Claimed; }
    size_t m_Claimed;
};
} // namespace

TEST(SerializedFile, ReaderLengthLimit)
{
    for (UInt64 length : {0xFFFFFFFFull, 0xFFFFFFFEull})
    {
        SerializedFile* file = KOVRA_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        ScopedLogCapture log;
        const SerializedFileOpenResult result =
            file->InitializeRead(KOVRA_NEW(HugeReader, kMemSerialization)(size_t(length)), nullptr, 0);
        if (length == 0xFFFFFFFFull)
        {
            EXPECT_EQ(result, SerializedFileOpenResult::TooLarge);
            EXPECT_TRUE(log.Contains(
                "Serialized file size of 4.00 GB (4294967295 bytes) exceeds maximum. File name: 'huge'."));
        }
        else
        {
            EXPECT_EQ(result, SerializedFileOpenResult::Invalid); // passes the size check, then has no header
        }
        file->Release();
    }
}

TEST(SerializedFile, EngineVersionCheckOfFilesWithoutTypeTrees)
{
    struct Case
    {
        const char* version;
        UInt32 options;
        bool withObjects;
        bool ok;
    };
    const Case cases[] = {{"any text\n2", 0, true, true},
                          {"any text\n3", 0, true, false},
                          {"0.0.0-other", 0, true, false},
                          {"0.0.0-other", kBuiltinResourcesFile, true, true},
                          {"0.0.0-other", 0, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        AssetFixture fixture(17, false, false);
        fixture.file.engineVersion = c.version;
        if (!c.withObjects)
            fixture.file.objects.clear();
        const std::vector<UInt8> bytes = fixture.Write();
        ScopedLogCapture log;
        SerializedFileOpenResult result = kNoOpenResult;
        SerializedFile* file = OpenBytes(bytes, &result, c.options);
        EXPECT_EQ(result == SerializedFileOpenResult::Ok, c.ok);
        EXPECT_EQ(
            log.Contains("Invalid serialized file version. File: \"fixture.serialized\". Expected version: "),
            !c.ok);
        file->Release();
    }
}

TEST(SerializedFile, Version16StrippedAndScriptIndexPerObject)
{
    AssetFixture fixture(16, false, true);
    fixture.file.scriptTypes.push_back(FixtureScriptType{0, 40});
    fixture.file.objects.push_back(fixture.file.objects[1]);
    fixture.file.objects[1].scriptTypeIndex = 0;
    fixture.file.objects[2].pathID = 9;
    fixture.file.objects[2].scriptTypeIndex = 0;
    {
        const std::vector<UInt8> bytes = fixture.Write();
        SerializedFileOpenResult result = kNoOpenResult;
        SerializedFile* file = OpenBytes(bytes, &result);
        ASSERT_EQ(result, SerializedFileOpenResult::Ok);
        // The second object gets a record of its own; the third reuses it.
        ASSERT_EQ(file->GetTypes().size(), 2u);
        EXPECT_EQ(file->GetObjects()[1].info.typeIndex, 1u);
        EXPECT_EQ(file->GetObjects()[2].info.typeIndex, 1u);
        EXPECT_EQ(file->GetTypes()[1].scriptTypeIndex, 0);
        EXPECT_EQ(file->GetTypes()[1].typeHash, Hash128(0x1234, 0x5678)); // copied from its source
        file->Release();
    }
    fixture.file.objects[1].stripped = 1;
    const std::vector<UInt8> bytes = fixture.Write();
    ScopedLogCapture log;
    SerializedFileOpenResult result = kNoOpenResult;
    SerializedFile* file = OpenBytes(bytes, &result);
    EXPECT_EQ(result, SerializedFileOpenResult::Invalid);
    EXPECT_TRUE(log.Contains("Invalid serialized file. File: \"fixture.serialized\""));
    file->Release();
}

TEST(SerializedFile, HostileTablesAreRefusedAtOpen)
{
    struct Case
    {
        const char* what;
        FixtureEdit edit;
        FixturePatch patch;
        const char* message;
    };
    const Case cases[] = {
        {"object type index past the records", [](AssetFixture& f) { f.file.objects[1].typeField = 3; },
         nullptr, "names type record 3 of 1"},
        {"type record script index past the script types",
         [](AssetFixture& f) { f.file.types[0].scriptTypeIndex = 4; }, nullptr,
         "type record 0 names script type 4 of 0"},
        {"script type in a missing external file",
         [](AssetFixture& f) {
             f.file.scriptTypes.push_back(FixtureScriptType{2, 7});
         },
         nullptr, "script type 0 names file 2 of 0"},
        {"negative type count", nullptr,
         [](std::vector<UInt8>& b, const FixtureLayout& l) { PutSInt32(b, l.typeCountOffset, -2, false); },
         "-2 type records cannot fit in the metadata"},
        {"object count beyond the metadata", nullptr,
         [](std::vector<UInt8>& b, const FixtureLayout& l)
         { PutSInt32(b, l.objectCountOffset, 0x10000000, false); },
         "the object count does not fit in the metadata"},
        {"path IDs out of order", [](AssetFixture& f) { f.file.objects[1].pathID = 0; }, nullptr,
         "path ID 0 is not above the previous one"},
        {"repeated path ID", [](AssetFixture& f) { f.file.objects[1].pathID = 1; }, nullptr,
         "path ID 1 is not above the previous one"},
        {"metadata larger than the file", nullptr,
         [](std::vector<UInt8>& b, const FixtureLayout&) { b[0] = 0x7F; }, "does not fit in a file of"},
        {"stored tree with an array node without element", nullptr,
         [](std::vector<UInt8>& b, const FixtureLayout& l)
         {
             // The first node after the blob's counts is the root: mark it an array.
             const size_t typeRecord = l.typeCountOffset + 4;
             b[typeRecord + 4 + 1 + 2 + 16 + 8 + 3] = 1;
         },
         "the type tree of type record 0 is malformed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AssetFixture fixture(17, false, true);
        ScopedLogCapture log;
        EXPECT_EQ(OpenDamagedFixture(fixture, c.edit, c.patch), SerializedFileOpenResult::Invalid);
        EXPECT_TRUE(log.Contains(c.message))
            << (log.Count() > 0 ? log.Records()[0].message : std::string("no message"));
        EXPECT_TRUE(log.Contains("Unknown error occurred while loading 'fixture.serialized'."));
    }
}

// Version 4 is the last version without GUIDs in its external records and without the trailing
// string: the metadata ends with the last external's path. Its metadata block is the end of the
// file, the endianness byte first, and object starts count from the start of the file.
TEST(SerializedFile, Version4MetadataAtTheEndWithPathOnlyExternals)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "BE" : "LE");
        AssetFixture fixture(4, bigEndian, true);
        FixtureExternal textures;
        textures.path = "shared/Textures.assets";
        textures.guid[2] = 14; // not stored by version 4
        textures.type = 3;
        FixtureExternal sounds;
        sounds.path = "shared/Sounds.assets";
        fixture.file.externals = {textures, sounds};
        FixtureLayout layout;
        const std::vector<UInt8> bytes = fixture.Write(&layout);
        ASSERT_EQ(bytes[layout.metadataStart - 1], bigEndian ? 1 : 0); // the block's first byte
        ASSERT_EQ(HeaderWord(bytes, 1), bytes.size());
        ASSERT_EQ(bytes.back(), 0); // the last path's terminator ends the file

        ScopedLogCapture log;
        SerializedFileOpenResult result = kNoOpenResult;
        SerializedFile* file = OpenBytes(bytes, &result);
        ASSERT_EQ(result, SerializedFileOpenResult::Ok);
        EXPECT_EQ(file->IsSwappedEndian(), bigEndian);
        EXPECT_EQ(file->GetTargetPlatform(), -2); // not stored before version 8
        ASSERT_EQ(file->GetTypes().size(), 1u);
        EXPECT_FALSE(file->GetTypes()[0].typeHash.IsValid()); // no hashes before version 13
        ASSERT_EQ(file->GetExternalCount(), 2u);
        EXPECT_STREQ(file->GetExternal(0).path.c_str(), "shared/Textures.assets");
        EXPECT_STREQ(file->GetExternal(1).path.c_str(), "shared/Sounds.assets");
        EXPECT_EQ(file->GetExternal(0).type, 0);
        EXPECT_EQ(file->GetExternal(0).guid[2], 0u);
        // The first object's data follows the 20-byte header directly.
        ASSERT_EQ(file->GetObjects().size(), 2u);
        EXPECT_EQ(file->GetObjects()[0].info.byteStart, 20u);
        SerTestAsset* asset = NewAsset();
        EXPECT_TRUE(file->ReadObject(5, 0, true, nullptr, nullptr, *asset));
        EXPECT_EQ(asset->m_Value, 101);
        EXPECT_STREQ(asset->GetName(), "second one");
        EXPECT_EQ(asset->m_Scale, 1.0f);
        DeleteObject(asset);
        EXPECT_EQ(log.Count(), 0u);
        file->Release();
    }
}

TEST(SerializedFile, DamagedVersion4FilesAreRefused)
{
    struct Case
    {
        const char* what;
        FixtureEdit edit;
        FixturePatch patch;
        const char* message; // logged besides the open error; null: nothing else is logged
    };
    const Case cases[] = {
        {"cut short by one byte", nullptr, [](std::vector<UInt8>& b, const FixtureLayout&) { b.pop_back(); },
         nullptr},
        {"nothing but the header", nullptr, [](std::vector<UInt8>& b, const FixtureLayout&) { b.resize(20); },
         nullptr},
        {"metadata larger than the file", nullptr,
         [](std::vector<UInt8>& b, const FixtureLayout&) { SetHeaderWord(b, 0, HeaderWord(b, 1) + 1); },
         nullptr},
        {"endianness byte 2", nullptr,
         [](std::vector<UInt8>& b, const FixtureLayout& l) { b[l.metadataStart - 1] = 2; }, nullptr},
        {"spare byte after the last external", nullptr,
         [](std::vector<UInt8>& b, const FixtureLayout&)
         {
             // The block stays where it was and grows by one byte the parse does not consume.
             b.push_back(0);
             SetHeaderWord(b, 0, HeaderWord(b, 0) + 1);
             SetHeaderWord(b, 1, HeaderWord(b, 1) + 1);
         },
         nullptr},
        {"last external path without its terminator", nullptr,
         [](std::vector<UInt8>& b, const FixtureLayout&) { b.back() = 'x'; }, nullptr},
        {"object reaching into the metadata", nullptr,
         [](std::vector<UInt8>& b, const FixtureLayout& l)
         {
             // Object record: path ID, byte start, byte size.
             const size_t sizeField = l.objectRecordOffsets[1] + 8;
             UInt32 size = 0;
             std::memcpy(&size, b.data() + sizeField, 4);
             PutSInt32(b, sizeField, SInt32(size + 16), false);
         },
         nullptr},
        {"no type records",
         [](AssetFixture& f)
         {
             f.file.types.clear();
             f.file.objects.clear();
         },
         nullptr, "Unable to load type information from this file."},
        {"type tree root with 5001 children", nullptr,
         [](std::vector<UInt8>& b, const FixtureLayout& l)
         {
             // Type count, class ID, then the root node: type and name texts, five 32-bit fields
             // (byte size, index, array flag, version, meta flags) and the child count.
             size_t at = l.typeCountOffset + 8;
             for (int text = 0; text < 2; ++text)
                 at += std::strlen(reinterpret_cast<const char*>(b.data() + at)) + 1;
             PutSInt32(b, at + 20, 5001, false);
         },
         "Fatal error while reading file. Header is invalid!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AssetFixture fixture(4, false, true);
        FixtureExternal external;
        external.path = "shared/Textures.assets";
        fixture.file.externals.push_back(external);
        ScopedLogCapture log;
        EXPECT_EQ(OpenDamagedFixture(fixture, c.edit, c.patch), SerializedFileOpenResult::Invalid);
        EXPECT_TRUE(log.Contains("Unknown error occurred while loading 'fixture.serialized'."));
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
        }
        else
        {
            EXPECT_EQ(log.Count(), 1u);
        }
    }
}
