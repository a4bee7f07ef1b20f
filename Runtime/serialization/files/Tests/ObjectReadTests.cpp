// Reading objects: which path (stream or safe read) each file and layout takes, byte-count
// mismatch reports, class-ID remapping after the metadata, and built-in resource hide flags.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/serialization/TypeTree.h"
#include "Runtime/serialization/files/Internal/SerializedFileReading.h"
#include "Runtime/serialization/files/PrimitiveConversions.h"
#include "Runtime/serialization/files/Tests/FileTestClasses.h"

namespace
{
struct OneAssetFile
{
    TypeTree tree;
    FixtureFile file;
    std::vector<UInt8> bytes;
    SerializedFile* opened = nullptr;

    // oldLayout: the object was written by the older layout of the class (a renamed field, a
    // removed one), so its stored tree differs from the class's own.
    OneAssetFile(bool bigEndian, bool typeTrees, bool oldLayout, int extraBytes = 0)
    {
        FixtureObject object;
        object.pathID = 3;
        object.classID = kSerTestAssetID;
        object.typeField = 0;
        if (oldLayout)
        {
            SerTestAssetOldLayout old;
            old.m_Name = "old";
            old.m_Amount = 55;
            old.m_Removed = -1;
            old.m_Scale = 4.0f;
            old.m_List = {9, 8};
            GenerateTypeTreeForValue(old, tree, 0, "SerTestAsset");
            object.data = FixtureObjectBytes(old);
        }
        else
        {
            SerTestAsset* asset = NewAsset();
            asset->SetName("new");
            asset->m_Value = 66;
            asset->m_Scale = 2.0f;
            asset->m_List = {1};
            tree = MakeClassTree(*asset);
            object.data = FixtureObjectBytes(*asset);
            DeleteObject(asset);
        }
        object.data.insert(object.data.end(), size_t(extraBytes), 0);
        object.swapTree = &tree;
        file.version = 17;
        file.bigEndian = bigEndian;
        file.typeTrees = typeTrees;
        FixtureType type;
        type.classID = kSerTestAssetID;
        type.tree = &tree;
        file.types.push_back(type);
        file.objects.push_back(object);
        bytes = WriteSerializedFile(file);
    }
    SerializedFile& Open(UInt32 options = 0)
    {
        SerializedFileOpenResult result = kNoOpenResult;
        opened = OpenBytes(bytes, &result, options);
        EXPECT_EQ(result, SerializedFileOpenResult::Ok);
        return *opened;
    }
    ~OneAssetFile()
    {
        if (opened != nullptr)
            opened->Release();
    }
};
} // namespace

TEST(SerializedFileReadObject, ReadPathSelection)
{
    RegisterFieldNameConversion("SerTestAsset", "m_Amount", "m_Value");
    struct Case
    {
        const char* what;
        bool bigEndian;
        bool trees;
        bool oldLayout;
        bool safe;
        TypeLayoutState layoutState;
        SInt32 value;
    };
    const Case cases[] = {
        {"equal layout", false, true, false, false, TypeLayoutState::Equal, 66},
        {"changed layout", false, true, true, true, TypeLayoutState::Different, 55},
        {"big-endian, equal layout", true, true, false, true, TypeLayoutState::Equal, 66},
        {"big-endian, changed layout", true, true, true, true, TypeLayoutState::Different, 55},
        {"no trees", false, false, false, false, TypeLayoutState::NotCompared, 66},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OneAssetFile fixture(c.bigEndian, c.trees, c.oldLayout);
        SerializedFile& file = fixture.Open();
        for (int pass = 0; pass < 2; ++pass)
        {
            SerTestAsset* asset = NewAsset();
            bool safe = !c.safe;
            ScopedLogCapture log;
            EXPECT_TRUE(file.ReadObject(3, 1, true, nullptr, &safe, *asset));
            EXPECT_EQ(safe, c.safe);
            EXPECT_EQ(file.GetTypes()[0].layoutState, c.layoutState);
            EXPECT_EQ(asset->m_Value, c.value);
            EXPECT_EQ(asset->m_List.size(), c.oldLayout ? 2u : 1u);
            EXPECT_EQ(asset->resetCount, c.safe ? 1 : 0); // the safe read starts from defaults
            EXPECT_EQ(log.Count(), 0u);
            DeleteObject(asset);
        }
    }
    ClearFieldNameConversions();
}

TEST(SerializedFileReadObject, ByteCountMismatchIsReportedAndNotComplete)
{
    struct Case
    {
        bool trees;
        bool oldLayout;
        bool reported;
    };
    // The stream read must use every byte; the safe read may use fewer (it never visits trailing
    // padding) but never more.
    for (const Case& c : {Case{false, false, true}, Case{true, true, false}})
    {
        OneAssetFile fixture(false, c.trees, c.oldLayout, 4);
        SerializedFile& file = fixture.Open();
        SerTestAsset* asset = NewAsset();
        ScopedLogCapture log;
        const bool complete = file.ReadObject(3, 0, true, nullptr, nullptr, *asset);
        EXPECT_EQ(complete, !c.reported);
        if (c.reported)
        {
            const std::string expected =
                "Mismatched serialization in the builtin class 'SerTestAsset'. (Read " +
                std::to_string(fixture.file.objects[0].data.size() - 4) + " bytes but expected " +
                std::to_string(fixture.file.objects[0].data.size()) + " bytes)";
            EXPECT_TRUE(log.Contains(expected.c_str()));
        }
        else
            EXPECT_EQ(log.Count(), 0u);
        DeleteObject(asset);
    }
}

TEST(SerializedFileReadObject, CorruptObjectCountsReadAsZerosAndAreReported)
{
    OneAssetFile fixture(false, true, false);
    // The list count sits 8 bytes before the single element at the end of the object.
    const size_t objectEnd = fixture.bytes.size();
    const SInt32 huge = 0x40000000;
    std::memcpy(fixture.bytes.data() + objectEnd - 8, &huge, 4);
    SerializedFile& file = fixture.Open();
    SerTestAsset* asset = NewAsset();
    ScopedLogCapture log;
    EXPECT_FALSE(file.ReadObject(3, 0, true, nullptr, nullptr, *asset));
    EXPECT_EQ(asset->m_List.size(), 0u);
    EXPECT_TRUE(log.Contains("is corrupted!"));
    EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'SerTestAsset'."));
    DeleteObject(asset);
}

TEST(SerializedFileReadObject, BuiltinResourcesGetAllHideFlags)
{
    OneAssetFile fixture(false, true, false);
    SerializedFile& file = fixture.Open(kBuiltinResourcesFile);
    SerTestAsset* asset = NewAsset();
    EXPECT_TRUE(file.ReadObject(3, 0, false, nullptr, nullptr, *asset));
    EXPECT_EQ(asset->GetHideFlags(), 63u);
    EXPECT_FALSE(asset->IsPersistent());
    DeleteObject(asset);
}

TEST(SerializedFileClassIDs, FormerIDsAndTheBuiltinScriptRule)
{
    TypeRegistry::Finalize();
    BuildFormerClassIDMap();
    EXPECT_EQ(RemapFormerClassID(1011), kSerFormerHolderID);
    EXPECT_EQ(RemapFormerClassID(1012), kSerFormerHolderID);
    EXPECT_EQ(RemapFormerClassID(-7), -1);
    EXPECT_EQ(RemapFormerClassID(55), 55);

    struct Case
    {
        const char* what;
        SInt32 classID;
        const char* externalPath;
        UInt32 guid2;
        SInt64 scriptPathID;
        SInt32 expected;
    };
    const Case cases[] = {
        {"former ID", 1011, "other", 0, 12000, kSerFormerHolderID},
        {"built-in script by path", kSerScriptHostID, "library/kovra default resources", 0, 12000, 218},
        {"built-in script by GUID", kSerScriptHostID, "elsewhere", 14, 12000, 218},
        {"other script path ID", kSerScriptHostID, "library/kovra default resources", 0, 12001,
         kSerScriptHostID},
        {"script in another file", kSerScriptHostID, "library/other", 0, 12000, kSerScriptHostID},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FixtureFile fixture;
        fixture.typeTrees = false;
        FixtureType type;
        type.classID = c.classID;
        type.scriptTypeIndex = 0;
        fixture.types.push_back(type);
        fixture.scriptTypes.push_back(FixtureScriptType{1, c.scriptPathID});
        FixtureExternal external;
        external.path = c.externalPath;
        external.guid[2] = c.guid2;
        fixture.externals.push_back(external);
        for (SInt64 pathID : {SInt64(1), SInt64(2)})
        {
            FixtureObject object;
            object.pathID = pathID;
            object.data = {0, 0, 0, 0};
            fixture.objects.push_back(object);
        }
        const std::vector<UInt8> bytes = WriteSerializedFile(fixture);
        SerializedFileOpenResult result = kNoOpenResult;
        SerializedFile* file = OpenBytes(bytes, &result);
        ASSERT_EQ(result, SerializedFileOpenResult::Ok);
        for (SInt64 pathID : {SInt64(1), SInt64(2)})
        {
            const TypeDescriptor* type = file->GetTypeOfObject(pathID);
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(type->persistentTypeID, c.expected);
        }
        // A class change always makes a new record: one per object that used the old one.
        EXPECT_EQ(file->GetTypes().size(), c.expected == c.classID ? 1u : 3u);
        file->Release();
    }
    ClearFormerClassIDMap();
}

namespace
{
struct ScriptRefLayout
{
    SInt32 m_FileID = 0;
    SInt64 m_PathID = 0;
    static const char* GetTypeString() { return "PPtr<ScriptAsset>"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_FileID, "m_FileID");
        transfer.Transfer(m_PathID, "m_PathID");
    }
};
// An old script component: game object, enabled byte (padded), then the script reference.
struct OldScriptComponentLayout
{
    ScriptRefLayout m_GameObject;
    UInt8 m_Enabled = 1;
    core::string m_Label;
    bool withLabel = false;
    ScriptRefLayout m_Script;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        if (withLabel)
            transfer.Transfer(m_Label, "m_Label");
        transfer.Transfer(m_Script, "m_Script");
    }
};
} // namespace

TEST(SerializedFileScripts, OldFilesFindTheScriptInsideTheObject)
{
    struct Case
    {
        const char* what;
        bool withLabel;
        size_t truncateTo;
        bool ok;
    };
    const Case cases[] = {
        {"script after fixed-size fields", false, 0, true},
        {"variable-size field before the script", true, 0, false},
        {"object too short for its script reference", false, 20, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OldScriptComponentLayout layout;
        layout.withLabel = c.withLabel;
        layout.m_Script.m_FileID = 1;
        layout.m_Script.m_PathID = 12000;
        TypeTree tree;
        GenerateTypeTreeForValue(layout, tree, 0, "ScriptBehaviour");
        FixtureFile fixture;
        fixture.version = 9;
        FixtureType type;
        type.classID = 114;
        type.tree = &tree;
        fixture.types.push_back(type);
        FixtureObject object;
        object.pathID = 1;
        object.typeField = 114;
        object.classID = 114;
        object.data = FixtureObjectBytes(layout);
        if (c.truncateTo != 0)
            object.data.resize(c.truncateTo);
        fixture.objects.push_back(object);
        FixtureExternal external;
        external.path = "library/kovra default resources";
        fixture.externals.push_back(external);
        const std::vector<UInt8> bytes = WriteSerializedFile(fixture);
        ScopedLogCapture log;
        SerializedFileOpenResult result = kNoOpenResult;
        SerializedFile* file = OpenBytes(bytes, &result);
        EXPECT_EQ(result == SerializedFileOpenResult::Ok, c.ok);
        EXPECT_EQ(log.Contains("Script extraction failure"), !c.ok);
        if (c.ok)
        {
            ASSERT_EQ(file->GetScriptTypes().size(), 1u);
            EXPECT_EQ(file->GetScriptTypes()[0].localSerializedFileIndex, 1);
            EXPECT_EQ(file->GetScriptTypes()[0].localIdentifierInFile, 12000);
            const TypeDescriptor* produced = nullptr;
            LocalObjectIdentifier script;
            MemLabelId label;
            ASSERT_TRUE(file->GetProduceData(1, &produced, &script, &label));
            EXPECT_EQ(script.localIdentifierInFile, 12000);
        }
        file->Release();
    }
}

// The report names what it can: nothing, a script-holding class, a built-in class, or a bare ID.
TEST(ReportMismatchedSerialization, PicksTheMessageByWhatIsKnown)
{
    const struct
    {
        const TypeDescriptor* type;
        const char* expected;
    } cases[] = {
        {nullptr, "Mismatched serialization in an unknown class. (Read 12 bytes but expected 16 bytes)"},
        {&SerScriptHost::s_Type, "A scripted object (script unknown or not yet loaded) has a different "
                                 "serialization layout when loading. (Read 12 bytes but expected 16 bytes)"},
        {&SerTestAsset::s_Type, "Mismatched serialization in the builtin class 'SerTestAsset'. (Read 12 "
                                "bytes but expected 16 bytes)"},
        {TypeRegistry::FindByPersistentClassID(987654), "Mismatched serialization in the unknown class with "
                                                        "type id '987654'. (Read 12 bytes but expected 16 "
                                                        "bytes)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        ScopedLogCapture log;
        ReportMismatchedSerialization(c.type, 16, 12, nullptr);
        EXPECT_TRUE(log.Contains(c.expected));
    }
}
