// Loading bundles end to end: in place or converted into memory, the CRC check, the result codes
// and their texts, the registry by name, and unloading with and without the loaded objects. Every
// bundle is written by the project's own fixture and archive writers.
#include <gtest/gtest.h>

#include <filesystem>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/Tests/AssetBundleFixtures.h"
#include "Runtime/BaseClasses/ManagedObjectHost.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Runtime/serialization/files/SerializedFile.h"
#include "Runtime/serialization/persistent/PersistentManager.h"
#include "tools/serialized-file-writer/LiveObjectFileWriter.h"
#include "tools/serialized-file-writer/SerializedFileWriter.h"

namespace
{
const char* BundleLoadTest_CompressionName(BundleFixtureCompression compression)
{
    switch (compression)
    {
    case BundleFixtureCompression::Stored:
        return "stored";
    case BundleFixtureCompression::Lz4Chunked:
        return "lz4";
    case BundleFixtureCompression::LzmaStreamed:
        return "lzma";
    }
    return "?";
}

class AssetBundleLoad : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallMemoryFileSystem();
        if (GetPersistentManagerPtr() != nullptr)
            CleanupPersistentManager();
        m_Folder = MakeArchiveTestDirectory("bundle-load");
        m_MemoryUsers = GetGlobalFileSystem().GetMemoryFileSystemUseCount();
    }

    void TearDown() override
    {
        // Bundles a test did not unload itself; the ones it did are gone from the object registry.
        for (size_t i = 0; i < m_Loaded.size(); ++i)
            if (Object::IDToPointer(m_LoadedIDs[i]) == m_Loaded[i])
                UnloadAssetBundle(m_Loaded[i], true);
        if (GetPreloadManagerPtr() != nullptr)
            DestroyPreloadManager();
        if (GetPersistentManagerPtr() != nullptr)
            CleanupPersistentManager();
        std::filesystem::remove_all(m_Folder);
        EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
        EXPECT_EQ(GetGlobalFileSystem().GetMemoryFileSystemUseCount(), m_MemoryUsers);
    }

    // Writes the fixture into the test folder (fixtures are built before persistence starts).
    std::string Write(const char* name, const ArchiveBytes& bytes)
    {
        const std::string path = m_Folder + "/" + name;
        WriteWholeFile(path, bytes);
        return path;
    }

    void StartPersistence() { InitPathNamePersistentManager(); }

    AssetBundleLoadOutcome Load(const std::string& path, UInt32 crc = 0)
    {
        AssetBundleLoadOutcome outcome = LoadAssetBundleFromFile(path.c_str(), crc, 0);
        Track(outcome);
        return outcome;
    }

    void Track(const AssetBundleLoadOutcome& outcome)
    {
        if (outcome.bundle != nullptr)
        {
            m_Loaded.push_back(outcome.bundle);
            m_LoadedIDs.push_back(outcome.bundle->GetInstanceID());
        }
    }

    // Nothing of a failed load may stay behind.
    void ExpectNothingMounted()
    {
        EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-fixture/CAB-fixture"));
        EXPECT_EQ(GetGlobalFileSystem().GetMemoryFileSystemUseCount(), m_MemoryUsers);
    }

    std::string m_Folder;
    int m_MemoryUsers = 0;
    std::vector<AssetBundle*> m_Loaded;
    std::vector<SInt32> m_LoadedIDs;
};

Object* BundleLoadTest_FirstAsset(AssetBundle& bundle, int index)
{
    AssetBundleRange range = bundle.FindAssetsByPath(BundleFixtureAssetPath(index).c_str());
    if (range.empty())
        return nullptr;
    return LoadObjectByInstanceID(range.begin->second.asset.GetInstanceID());
}
} // namespace

TEST_F(AssetBundleLoad, EveryCompressionLoadsWithAndWithoutCrcAndUnloadsCleanly)
{
    const BundleFixtureCompression compressions[] = {BundleFixtureCompression::Stored,
                                                     BundleFixtureCompression::Lz4Chunked,
                                                     BundleFixtureCompression::LzmaStreamed};
    std::vector<std::pair<std::string, BundleFixture>> fixtures;
    for (BundleFixtureCompression compression : compressions)
    {
        BundleFixtureOptions options;
        options.compression = compression;
        options.assetCount = 3;
        BundleFixture fixture = BuildBundleFixture(options);
        ASSERT_FALSE(fixture.bytes.empty());
        fixtures.push_back({Write(BundleLoadTest_CompressionName(compression), fixture.bytes), fixture});
    }
    StartPersistence();
    for (size_t i = 0; i < fixtures.size(); ++i)
    {
        const bool converted = compressions[i] == BundleFixtureCompression::LzmaStreamed;
        for (UInt32 crc : {UInt32(0), fixtures[i].second.payloadCrc})
        {
            SCOPED_TRACE(std::string(BundleLoadTest_CompressionName(compressions[i])) + " crc " + std::to_string(crc));
            AssetBundleLoadOutcome outcome = Load(fixtures[i].first, crc);
            ASSERT_NE(outcome.bundle, nullptr) << outcome.message.c_str();
            EXPECT_EQ(outcome.result, AssetBundleLoadResult::None);
            EXPECT_TRUE(outcome.message.empty());
            AssetBundle& bundle = *outcome.bundle;
            EXPECT_STREQ(bundle.GetAssetBundleName().c_str(), "fixture");
            // The bundle object came from the file, at local identifier 1.
            EXPECT_TRUE(bundle.IsPersistent());
            EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("archive:/CAB-fixture/CAB-fixture"));
            for (int asset = 0; asset < 3; ++asset)
            {
                Object* loaded = BundleLoadTest_FirstAsset(bundle, asset);
                ASSERT_NE(loaded, nullptr);
                EXPECT_STREQ(static_cast<AssetBundle*>(loaded)->GetName(), ("asset" + std::to_string(asset)).c_str());
            }
            const core::string backing = bundle.GetBackingPath();
            if (converted)
            {
                EXPECT_EQ(strncmp(backing.c_str(), "mem:/CAB-fixture", 16), 0) << backing.c_str();
                EXPECT_EQ(backing.size(), strlen("mem:/CAB-fixture") + 32);
                EXPECT_GT(GetFileLength((std::string(backing.c_str()) + "/__data").c_str()), 0u);
            }
            else
            {
                EXPECT_TRUE(backing.empty());
            }
            {
                AssetBundleManager& manager = GetAssetBundleManager();
                manager.GetLock().ReadLock();
                EXPECT_EQ(manager.FindAssetBundleByName("fixture"), &bundle);
                EXPECT_EQ(manager.FindAssetBundleByName("cab-fixture"), &bundle);
                manager.GetLock().ReadUnlock();
            }
            UnloadAssetBundle(&bundle, true);
            EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-fixture/CAB-fixture"));
            EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
            if (converted)
            {
                EXPECT_EQ(GetFileLength((std::string(backing.c_str()) + "/__data").c_str()), 0u);
            }
            GetAssetBundleManager().GetLock().ReadLock();
            EXPECT_EQ(GetAssetBundleManager().FindAssetBundleByName("fixture"), nullptr);
            GetAssetBundleManager().GetLock().ReadUnlock();
        }
    }
}

TEST_F(AssetBundleLoad, CrcMismatchNamesBothValuesAndLoadsNothing)
{
    std::vector<std::pair<std::string, UInt32>> files;
    for (BundleFixtureCompression compression :
         {BundleFixtureCompression::Stored, BundleFixtureCompression::Lz4Chunked, BundleFixtureCompression::LzmaStreamed})
    {
        BundleFixtureOptions options;
        options.compression = compression;
        BundleFixture fixture = BuildBundleFixture(options);
        files.push_back({Write(BundleLoadTest_CompressionName(compression), fixture.bytes), fixture.payloadCrc});
    }
    StartPersistence();
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.first);
        const UInt32 wrong = file.second ^ 0x00A0B0C1u;
        AssetBundleLoadOutcome outcome = Load(file.first, wrong);
        EXPECT_EQ(outcome.bundle, nullptr);
        EXPECT_EQ(outcome.result, AssetBundleLoadResult::InvalidCrc);
        const std::string name = std::filesystem::path(file.first).filename().string();
        const core::string expected = Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                                             wrong, file.second, name.c_str());
        EXPECT_STREQ(outcome.message.c_str(), expected.c_str());
        ExpectNothingMounted();
    }
}

TEST_F(AssetBundleLoad, SecondLoadOfTheSameFilesEndsWithCodeSevenAndKeepsTheFirst)
{
    const std::string path = Write("twice", BuildBundleFixture(BundleFixtureOptions()).bytes);
    StartPersistence();
    AssetBundleLoadOutcome first = Load(path);
    ASSERT_NE(first.bundle, nullptr);
    AssetBundleLoadOutcome second = Load(path);
    EXPECT_EQ(second.bundle, nullptr);
    EXPECT_EQ(second.result, AssetBundleLoadResult::AlreadyLoaded);
    EXPECT_STREQ(second.message.c_str(),
                 "The AssetBundle 'twice' can't be loaded because another AssetBundle with the same files is "
                 "already loaded.");
    // The refused load must not have unmounted or closed the first bundle's files.
    EXPECT_TRUE(GetAssetBundleFileSystem().IsRegistered());
    ASSERT_NE(BundleLoadTest_FirstAsset(*first.bundle, 1), nullptr);
}

TEST_F(AssetBundleLoad, MalformedBundlesFailWithTheirCodeAndLeaveNothingBehind)
{
    struct Case
    {
        const char* name;
        BundleFixtureOptions options;
        AssetBundleLoadResult expected;
        const char* message; // "" for any
    };
    std::vector<Case> cases;
    {
        Case noSerialized{"noserial", BundleFixtureOptions(), AssetBundleLoadResult::NoSerializedData,
                          "The AssetBundle 'noserial' can't be loaded because it doesn't have serialized data."};
        noSerialized.options.serializedNode = false;
        cases.push_back(noSerialized);
        Case noObject{"noobject", BundleFixtureOptions(), AssetBundleLoadResult::NotCompatible,
                      "The AssetBundle 'noobject' could not be loaded because it is not compatible with this newer "
                      "version of the Kovra runtime. Rebuild the AssetBundle to fix this error."};
        noObject.options.withBundleObject = false;
        cases.push_back(noObject);
        Case oldRuntime = noObject;
        oldRuntime.name = "oldruntime";
        oldRuntime.message = "The AssetBundle 'oldruntime' could not be loaded because it is not compatible with this "
                             "newer version of the Kovra runtime. Rebuild the AssetBundle to fix this error.";
        oldRuntime.options.withBundleObject = true;
        oldRuntime.options.runtimeCompatibility = 0;
        cases.push_back(oldRuntime);
        Case lzmaOld = oldRuntime;
        lzmaOld.name = "lzmaold";
        lzmaOld.message = "";
        lzmaOld.options.compression = BundleFixtureCompression::LzmaStreamed;
        cases.push_back(lzmaOld);
    }
    std::vector<std::string> paths;
    for (const Case& c : cases)
        paths.push_back(Write(c.name, BuildBundleFixture(c.options).bytes));
    StartPersistence();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        AssetBundleLoadOutcome outcome = Load(paths[i]);
        EXPECT_EQ(outcome.bundle, nullptr);
        EXPECT_EQ(outcome.result, cases[i].expected);
        if (cases[i].message[0] != '\0')
        {
            EXPECT_STREQ(outcome.message.c_str(), cases[i].message);
        }
        ExpectNothingMounted();
        GetAssetBundleManager().GetLock().ReadLock();
        EXPECT_EQ(GetAssetBundleManager().FindAssetBundleByName("fixture"), nullptr);
        GetAssetBundleManager().GetLock().ReadUnlock();
    }
}

TEST_F(AssetBundleLoad, TruncatedAndCorruptFilesFailWithoutCrashOrLeftovers)
{
    std::vector<std::pair<std::string, UInt32>> files; // path, CRC to pass
    for (BundleFixtureCompression compression :
         {BundleFixtureCompression::Stored, BundleFixtureCompression::Lz4Chunked, BundleFixtureCompression::LzmaStreamed})
    {
        BundleFixtureOptions options;
        options.compression = compression;
        const BundleFixture fixture = BuildBundleFixture(options);
        const std::string base = BundleLoadTest_CompressionName(compression);
        for (size_t keep : {size_t(0), size_t(7), size_t(40), fixture.bytes.size() / 2, fixture.bytes.size() - 1})
        {
            ArchiveBytes cut(fixture.bytes.begin(), fixture.bytes.begin() + keep);
            files.push_back({Write((base + "-cut" + std::to_string(keep)).c_str(), cut), 0});
        }
        // A flipped byte in the payload: only the CRC can tell.
        ArchiveBytes flipped = fixture.bytes;
        flipped[flipped.size() - 20] ^= 0x5A;
        files.push_back({Write((base + "-flip").c_str(), flipped), fixture.payloadCrc});
    }
    files.push_back({Write("garbage", MakeArchiveTestContent(4096, 3, false)), 0});
    files.push_back({m_Folder + "/missing", 0});
    StartPersistence();
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.first);
        AssetBundleLoadOutcome outcome = Load(file.first, file.second);
        EXPECT_EQ(outcome.bundle, nullptr);
        EXPECT_NE(outcome.result, AssetBundleLoadResult::None) << "a failed load must say why";
        EXPECT_FALSE(outcome.message.empty());
        ExpectNothingMounted();
    }
}

TEST_F(AssetBundleLoad, FilesOutsideTheKnownPrefixesMountDirectlyUnderTheProtocol)
{
    BundleFixtureOptions options;
    options.fileName = "level0";
    const std::string path = Write("plain", BuildBundleFixture(options).bytes);
    StartPersistence();
    AssetBundleLoadOutcome outcome = Load(path);
    ASSERT_NE(outcome.bundle, nullptr) << outcome.message.c_str();
    EXPECT_TRUE(GetPersistentManager().IsStreamLoaded("archive:/level0"));
    EXPECT_TRUE(outcome.bundle->GetArchive()->GetMountPrefix().empty());
}

TEST_F(AssetBundleLoad, FromMemoryConvertsIntoAMemoryFolder)
{
    BundleFixtureOptions options;
    options.compression = BundleFixtureCompression::Lz4Chunked;
    const BundleFixture fixture = BuildBundleFixture(options);
    StartPersistence();
    AssetBundleLoadOutcome wrong =
        LoadAssetBundleFromMemory(fixture.bytes.data(), fixture.bytes.size(), fixture.payloadCrc + 1);
    EXPECT_EQ(wrong.result, AssetBundleLoadResult::InvalidCrc);
    ExpectNothingMounted();
    AssetBundleLoadOutcome outcome =
        LoadAssetBundleFromMemory(fixture.bytes.data(), fixture.bytes.size(), fixture.payloadCrc);
    Track(outcome);
    ASSERT_NE(outcome.bundle, nullptr) << outcome.message.c_str();
    EXPECT_EQ(strncmp(outcome.bundle->GetBackingPath().c_str(), "mem:/CAB-fixture", 16), 0);
    EXPECT_NE(BundleLoadTest_FirstAsset(*outcome.bundle, 0), nullptr);
    AssetBundleLoadOutcome empty = LoadAssetBundleFromMemory(nullptr, 0, 0);
    EXPECT_EQ(empty.result, AssetBundleLoadResult::NotValidBundle);
}

TEST_F(AssetBundleLoad, UnloadKeepsOrDestroysTheLoadedObjects)
{
    const std::string path = Write("objects", BuildBundleFixture(BundleFixtureOptions()).bytes);
    StartPersistence();
    for (bool unloadAll : {false, true})
    {
        SCOPED_TRACE(unloadAll ? "unload all" : "keep objects");
        AssetBundleLoadOutcome outcome = Load(path);
        ASSERT_NE(outcome.bundle, nullptr);
        Object* asset = BundleLoadTest_FirstAsset(*outcome.bundle, 0);
        ASSERT_NE(asset, nullptr);
        const SInt32 assetID = asset->GetInstanceID();
        const SInt32 bundleID = outcome.bundle->GetInstanceID();
        UnloadAssetBundle(outcome.bundle, unloadAll);
        EXPECT_EQ(Object::IDToPointer(bundleID), nullptr);
        Object* after = Object::IDToPointer(assetID);
        if (unloadAll)
        {
            EXPECT_EQ(after, nullptr);
        }
        else
        {
            ASSERT_EQ(after, asset);
            // Cut loose from its file: a new load of the bundle makes a new object.
            EXPECT_FALSE(after->IsPersistent());
            AssetBundleLoadOutcome again = Load(path);
            ASSERT_NE(again.bundle, nullptr) << again.message.c_str();
            Object* reloaded = BundleLoadTest_FirstAsset(*again.bundle, 0);
            ASSERT_NE(reloaded, nullptr);
            EXPECT_NE(reloaded->GetInstanceID(), assetID);
            UnloadAssetBundle(again.bundle, true);
            DestroyObjectImmediate(after);
        }
    }
}

TEST_F(AssetBundleLoad, ALaterBundleTakesASharedNameAndKeepsItWhenTheEarlierGoes)
{
    BundleFixtureOptions a;
    a.fileName = "CAB-a";
    a.bundleName = "shared";
    BundleFixtureOptions b = a;
    b.fileName = "CAB-b";
    const std::string pathA = Write("a", BuildBundleFixture(a).bytes);
    const std::string pathB = Write("b", BuildBundleFixture(b).bytes);
    StartPersistence();
    AssetBundleLoadOutcome first = Load(pathA);
    AssetBundleLoadOutcome second = Load(pathB);
    ASSERT_NE(first.bundle, nullptr);
    ASSERT_NE(second.bundle, nullptr);
    AssetBundleManager& manager = GetAssetBundleManager();
    manager.GetLock().ReadLock();
    EXPECT_EQ(manager.FindAssetBundleByName("shared"), second.bundle);
    EXPECT_EQ(manager.FindAssetBundleByName("cab-a"), first.bundle);
    EXPECT_EQ(manager.FindAssetBundleByName("cab-b"), second.bundle);
    manager.GetLock().ReadUnlock();
    UnloadAssetBundle(first.bundle, true);
    manager.GetLock().ReadLock();
    EXPECT_EQ(manager.FindAssetBundleByName("shared"), second.bundle);
    EXPECT_EQ(manager.FindAssetBundleByName("cab-a"), nullptr);
    manager.GetLock().ReadUnlock();
}

TEST(AssetBundleLoadResultText, EveryCodeHasItsMessage)
{
    struct Row
    {
        SInt32 code;
        const char* text;
    };
    const Row rows[] = {
        {0, ""},
        {1, "Cancelled loading AssetBundle 'b'."},
        {2, "AssetBundle 'b' has invalid crc!"},
        {3, "Failed to initialize cache for the AssetBundle 'b'."},
        {4, "The 'b' file is not a valid AssetBundle."},
        {5, "The AssetBundle 'b' can't be loaded because it doesn't have serialized data."},
        {6, "The AssetBundle 'b' can't be loaded because it was not built with the right version or build target."},
        {7, "The AssetBundle 'b' can't be loaded because another AssetBundle with the same files is already loaded."},
        {8, "Failed to read data for the AssetBundle 'b'."},
        {9, "Failed to decompress data for the AssetBundle 'b'."},
        {10, "The AssetBundle 'b' can't be loaded because of internal error."},
        {11, "Failed to delete the target of a Recompression operation 'b' ahead of swapping temp file (it may be "
             "locked or in use)."},
        {12, "The AssetBundle 'b' can't be loaded because of internal error."},
        {-3, "The AssetBundle 'b' can't be loaded because of internal error."},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(GetAssetBundleLoadResultText(AssetBundleLoadResult(row.code), "b").c_str(), row.text)
            << "code " << row.code;
}

TEST_F(AssetBundleLoad, AsynchronousLoadsCompleteOnTheMainThreadWithTheirResult)
{
    BundleFixtureOptions lzma;
    lzma.compression = BundleFixtureCompression::LzmaStreamed;
    const BundleFixture converted = BuildBundleFixture(lzma);
    const std::string inPlace = Write("inplace", BuildBundleFixture(BundleFixtureOptions()).bytes);
    const std::string toConvert = Write("convert", converted.bytes);
    StartPersistence();
    struct Case
    {
        const std::string* path;
        UInt32 crc;
        AssetBundleLoadResult expected;
    };
    const Case cases[] = {
        {&inPlace, 0, AssetBundleLoadResult::None},
        {&toConvert, converted.payloadCrc, AssetBundleLoadResult::None},
        {&toConvert, converted.payloadCrc + 1, AssetBundleLoadResult::InvalidCrc},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(*c.path + " crc " + std::to_string(c.crc));
        ScopedLogCapture capture;
        AssetBundleLoadAsyncOperation* operation = LoadAssetBundleFromFileAsync(c.path->c_str(), c.crc, 0);
        AssetBundle* bundle = WaitForAssetBundle(*operation);
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(operation->GetResult(), c.expected);
        if (c.expected == AssetBundleLoadResult::None)
        {
            ASSERT_NE(bundle, nullptr) << operation->GetErrorMessage().c_str();
            EXPECT_EQ(operation->GetProgress(), 1.0f);
            EXPECT_NE(BundleLoadTest_FirstAsset(*bundle, 1), nullptr);
            UnloadAssetBundle(bundle, true);
            EXPECT_EQ(operation->GetAssetBundle(), nullptr); // unloaded since
        }
        else
        {
            EXPECT_EQ(bundle, nullptr);
            // Logged once, on completion.
            EXPECT_EQ(capture.Count(), 1u);
            EXPECT_TRUE(capture.Contains("CRC Mismatch."));
        }
        operation->Release();
        ExpectNothingMounted();
    }
}

TEST_F(AssetBundleLoad, CancellingEndsTheLoadSilentlyWhateverTheJobHadDone)
{
    BundleFixtureOptions lzma;
    lzma.compression = BundleFixtureCompression::LzmaStreamed;
    lzma.assetCount = 200;
    lzma.assetPadding = 2000;
    const std::string path = Write("cancel", BuildBundleFixture(lzma).bytes);
    StartPersistence();
    for (int round = 0; round < 4; ++round)
    {
        ScopedLogCapture capture;
        AssetBundleLoadAsyncOperation* operation = LoadAssetBundleFromFileAsync(path.c_str(), 0, 0);
        operation->Cancel();
        EXPECT_EQ(WaitForAssetBundle(*operation), nullptr);
        EXPECT_EQ(operation->GetResult(), AssetBundleLoadResult::Cancelled);
        EXPECT_STREQ(operation->GetErrorMessage().c_str(), "Cancelled loading AssetBundle 'cancel'.");
        operation->Cancel(); // a second cancel changes nothing
        EXPECT_EQ(operation->GetResult(), AssetBundleLoadResult::Cancelled);
        // The manager may still hold its reference until its next step.
        GetPreloadManager().UpdatePreloading();
        operation->Release();
        EXPECT_EQ(capture.Count(), 0u);
        ExpectNothingMounted();
    }
}

TEST_F(AssetBundleLoad, ABundleWhoseResourceFileAnotherBundleServesIsRefused)
{
    BundleFixtureOptions first;
    first.fileName = "level0";
    first.bundleName = "first";
    first.resourceFiles = {{"shared.resS", ArchiveBytes(300, 1)}};
    BundleFixtureOptions second = first;
    second.fileName = "level1";
    second.bundleName = "second";
    second.resourceFiles = {{"shared.resS", ArchiveBytes(300, 2)}};
    BundleFixtureOptions third = second;
    third.resourceFiles = {{"other.resS", ArchiveBytes(10, 3)}};
    third.bundleName = "third";
    const BundleFixture firstFixture = BuildBundleFixture(first);
    const std::string firstPath = Write("first", firstFixture.bytes);
    const std::string secondPath = Write("second", BuildBundleFixture(second).bytes);
    const std::string thirdPath = Write("third", BuildBundleFixture(third).bytes);
    StartPersistence();
    AssetBundleLoadOutcome loaded = Load(firstPath, firstFixture.payloadCrc);
    ASSERT_NE(loaded.bundle, nullptr) << loaded.message.c_str();
    AssetBundleLoadOutcome refused = Load(secondPath);
    EXPECT_EQ(refused.bundle, nullptr);
    EXPECT_EQ(refused.result, AssetBundleLoadResult::AlreadyLoaded);
    // The first bundle still serves its own bytes.
    EXPECT_EQ(GetFileLength("archive:/shared.resS"), 300u);
    ArchiveBytes bytes(300);
    ASSERT_TRUE(ReadFromFile("archive:/shared.resS", bytes.data(), 0, bytes.size()));
    EXPECT_EQ(bytes, ArchiveBytes(300, 1));
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/level1"));
    // Distinct names load side by side.
    AssetBundleLoadOutcome beside = Load(thirdPath);
    ASSERT_NE(beside.bundle, nullptr) << beside.message.c_str();
    EXPECT_EQ(GetFileLength("archive:/other.resS"), 10u);
}

// Bundles written without type trees: every stored type hash is checked against the build's.
class BundleHashTestScriptHost : public NamedObject
{
    KOVRA_DECLARE_OBJECT(BundleHashTestScriptHost, NamedObject)
public:
    BundleHashTestScriptHost(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
class BundleHashTestRenamed : public NamedObject
{
    KOVRA_DECLARE_OBJECT(BundleHashTestRenamed, NamedObject)
public:
    BundleHashTestRenamed(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};
KOVRA_IMPLEMENT_OBJECT(BundleHashTestScriptHost, 9610);
KOVRA_IMPLEMENT_OBJECT(BundleHashTestRenamed, 9611);

namespace
{
// The class ID BundleHashTestRenamed had before; no class is registered under it.
const SInt32 kBundleHashFormerClassID = 9612;
const SInt32 kBundleHashFormerIDs[] = {1, kBundleHashFormerClassID};
IManagedObjectHost* BundleHashTest_Host(Object*)
{
    return nullptr;
}
const TypeAttribute kBundleHashHostAttributes[] = {
    {kTypeAttributeManagedObjectHost, reinterpret_cast<const void*>(&BundleHashTest_Host)}};
const TypeAttribute kBundleHashFormerAttributes[] = {{kTypeAttributeFormerClassIDList, kBundleHashFormerIDs}};
struct BundleHashTestRegistrar
{
    BundleHashTestRegistrar()
    {
        BundleHashTestScriptHost::s_Type.attributes = kBundleHashHostAttributes;
        BundleHashTestScriptHost::s_Type.attributeCount = 1;
        BundleHashTestRenamed::s_Type.attributes = kBundleHashFormerAttributes;
        BundleHashTestRenamed::s_Type.attributeCount = 1;
        RegisterNativeType(BundleHashTestScriptHost::s_Type);
        RegisterNativeType(BundleHashTestRenamed::s_Type);
    }
};
BundleHashTestRegistrar s_bundleHashTestRegistrar;

Hash128 BundleHashTest_Hash(UInt64 value)
{
    return Hash128(value, ~value);
}

// What the build recorded: one native class and one script; anything else is absent.
struct BundleHashTestBuild
{
    SInt32 classID = 0;
    Hash128 classHash;
    Hash128 scriptID;
    Hash128 scriptHash;
};
BundleHashTestBuild s_bundleHashBuild;
std::vector<std::string> s_bundleHashLookups;

Hash128 BundleHashTest_ClassHash(const TypeDescriptor* type)
{
    s_bundleHashLookups.push_back("class " + std::to_string(type != nullptr ? type->persistentTypeID : -1));
    return type != nullptr && type->persistentTypeID == s_bundleHashBuild.classID ? s_bundleHashBuild.classHash
                                                                                  : Hash128();
}
Hash128 BundleHashTest_ScriptHash(const Hash128& scriptID)
{
    s_bundleHashLookups.push_back("script");
    return scriptID == s_bundleHashBuild.scriptID ? s_bundleHashBuild.scriptHash : Hash128();
}
const AssetBundleBuildHashHooks kBundleHashTestHooks = {&BundleHashTest_ClassHash, &BundleHashTest_ScriptHash};

// The hashes one bundle file stores for its bundle object's class, a script type and a type under a
// former class ID.
struct BundleHashTestStored
{
    Hash128 native;
    Hash128 script;
    Hash128 renamed;
};

const Hash128 kBundleHashNative = BundleHashTest_Hash(0x1111);
const Hash128 kBundleHashScriptID = BundleHashTest_Hash(0x2222);
const Hash128 kBundleHashScript = BundleHashTest_Hash(0x3333);

// A bundle whose serialized file has no type trees: its bundle object at local identifier 1.
BundleFixture BundleHashTest_Build(const BundleHashTestStored& stored)
{
    FixtureFile file;
    file.typeTrees = false;
    FixtureType bundleType;
    bundleType.classID = AssetBundle::s_Type.persistentTypeID;
    bundleType.typeHash = stored.native;
    FixtureType scriptType;
    scriptType.classID = BundleHashTestScriptHost::s_Type.persistentTypeID;
    scriptType.scriptTypeIndex = 0;
    scriptType.scriptID = kBundleHashScriptID;
    scriptType.typeHash = stored.script;
    FixtureType renamedType;
    renamedType.classID = kBundleHashFormerClassID;
    renamedType.typeHash = stored.renamed;
    file.types = {bundleType, scriptType, renamedType};
    file.scriptTypes.push_back(FixtureScriptType{0, 500});
    AssetBundle* bundle = CreateObjectFromCode<AssetBundle>();
    bundle->SetAssetBundleName("hashed");
    FixtureObject object;
    object.pathID = 1;
    object.typeField = 0;
    object.data = FixtureObjectBytes(*bundle, kReadWriteFromSerializedFile);
    DestroyLiveObjects({bundle});
    file.objects.push_back(object);
    const std::vector<UInt8> bytes = WriteSerializedFile(file);
    BundleFixtureOptions options;
    options.serializedFile.assign(bytes.begin(), bytes.end());
    return BuildBundleFixture(options);
}
} // namespace

TEST_F(AssetBundleLoad, FilesWithoutTypeTreesLoadOnlyWhenEveryTypeHashMatchesTheBuild)
{
    enum class Expect
    {
        Loads,
        NativeText,
        ScriptText,
    };
    struct Case
    {
        const char* what;
        BundleHashTestStored stored;
        BundleHashTestBuild build;
        bool hooks;
        bool formerIDs;
        Expect expect;
    };
    const SInt32 bundleID = AssetBundle::s_Type.persistentTypeID;
    const Hash128 other = BundleHashTest_Hash(0x9999);
    const Hash128 zero;
    const BundleHashTestBuild matching = {bundleID, kBundleHashNative, kBundleHashScriptID, kBundleHashScript};
    const Case cases[] = {
        {"every hash matches", {kBundleHashNative, kBundleHashScript, other}, matching, true, true, Expect::Loads},
        {"native class differs", {other, kBundleHashScript, other}, matching, true, true, Expect::NativeText},
        {"script differs", {kBundleHashNative, other, other}, matching, true, true, Expect::ScriptText},
        {"absent class entry is zero: zero stored",
         {zero, kBundleHashScript, other}, {0, zero, kBundleHashScriptID, kBundleHashScript}, true, true, Expect::Loads},
        {"absent class entry is zero: hash stored",
         {kBundleHashNative, kBundleHashScript, other}, {0, zero, kBundleHashScriptID, kBundleHashScript}, true, true,
         Expect::NativeText},
        {"absent script entry is zero: zero stored",
         {kBundleHashNative, zero, other}, {bundleID, kBundleHashNative, other, other}, true, true, Expect::Loads},
        {"absent script entry is zero: hash stored",
         {kBundleHashNative, kBundleHashScript, other}, {bundleID, kBundleHashNative, other, other}, true, true,
         Expect::ScriptText},
        {"no build hashes installed: zero stored", {zero, zero, other}, matching, false, true, Expect::Loads},
        {"no build hashes installed: hash stored", {kBundleHashNative, zero, other}, matching, false, true,
         Expect::NativeText},
        // The renamed type's record is only skipped because its ID is a former one.
        {"former class ID not known", {kBundleHashNative, kBundleHashScript, other}, matching, true, false,
         Expect::NativeText},
    };
    std::vector<std::string> paths;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const BundleFixture fixture = BundleHashTest_Build(cases[i].stored);
        ASSERT_FALSE(fixture.bytes.empty());
        paths.push_back(Write(("hashed" + std::to_string(i)).c_str(), fixture.bytes));
    }
    TypeRegistry::Finalize();
    StartPersistence();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        s_bundleHashBuild = c.build;
        s_bundleHashLookups.clear();
        SetAssetBundleBuildHashHooks(c.hooks ? &kBundleHashTestHooks : nullptr);
        if (c.formerIDs)
            BuildFormerClassIDMap();
        AssetBundleLoadOutcome outcome = Load(paths[i]);
        ClearFormerClassIDMap();
        SetAssetBundleBuildHashHooks(nullptr);
        const std::string name = std::filesystem::path(paths[i]).filename().string();
        if (c.expect == Expect::Loads)
        {
            ASSERT_NE(outcome.bundle, nullptr) << outcome.message.c_str();
            EXPECT_STREQ(outcome.bundle->GetAssetBundleName().c_str(), "hashed");
            EXPECT_TRUE(outcome.bundle->IsPersistent());
            UnloadAssetBundle(outcome.bundle, true);
            // Each of the two checked types was looked up once; the renamed one never.
            if (c.hooks)
            {
                EXPECT_EQ(s_bundleHashLookups,
                          (std::vector<std::string>{"class " + std::to_string(bundleID), "script"}));
            }
            continue;
        }
        EXPECT_EQ(outcome.bundle, nullptr);
        EXPECT_EQ(outcome.result, AssetBundleLoadResult::NotCompatible);
        const core::string expected =
            c.expect == Expect::ScriptText
                ? Format("The AssetBundle '%s' could not be loaded because it references scripts that are not "
                         "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                         name.c_str())
                : Format("The AssetBundle '%s' could not be loaded because it contains run-time classes of "
                         "incompatible version. Rebuild the AssetBundle to fix this error.",
                         name.c_str());
        EXPECT_STREQ(outcome.message.c_str(), expected.c_str());
        EXPECT_FALSE(GetAssetBundleFileSystem().IsRegistered());
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-fixture/CAB-fixture"));
    }
}

TEST_F(AssetBundleLoad, FilesWithTypeTreesLoadWhateverTheBuildHashes)
{
    const BundleFixture fixture = BuildBundleFixture(BundleFixtureOptions());
    ASSERT_FALSE(fixture.bytes.empty());
    const std::string path = Write("with-trees", fixture.bytes);
    StartPersistence();
    s_bundleHashBuild = {AssetBundle::s_Type.persistentTypeID, BundleHashTest_Hash(0x4444), kBundleHashScriptID,
                         kBundleHashScript};
    s_bundleHashLookups.clear();
    SetAssetBundleBuildHashHooks(&kBundleHashTestHooks);
    AssetBundleLoadOutcome outcome = Load(path);
    SetAssetBundleBuildHashHooks(nullptr);
    ASSERT_NE(outcome.bundle, nullptr) << outcome.message.c_str();
    EXPECT_TRUE(s_bundleHashLookups.empty());
}
