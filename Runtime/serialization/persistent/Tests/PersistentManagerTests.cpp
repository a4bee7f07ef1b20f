// The persistent manager: path table, remapper IDs and reserved ranges, file-local identifiers of
// opened streams (also through references read from and written for files), type queries without
// loading, detaching objects and lock masks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/serialization/files/Tests/FileTestClasses.h"
#include "Runtime/serialization/persistent/Internal/Remapper.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
class PersistentManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitPathNamePersistentManager();
        char pattern[] = "/tmp/kovra_pm_XXXXXX";
        m_Directory = mkdtemp(pattern);
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        for (const std::string& path : m_Written)
            unlink(path.c_str());
        rmdir(m_Directory.c_str());
    }
    // A version-17 file with objects of path IDs 5 and 9 and two external references.
    std::string WriteFile(const char* name, bool valid = true)
    {
        FixtureFile file;
        file.typeTrees = false;
        FixtureType type;
        type.classID = kSerTestAssetID;
        file.types.push_back(type);
        for (SInt64 pathID : {SInt64(5), SInt64(9)})
        {
            FixtureObject object;
            object.pathID = pathID;
            object.data = {0, 0, 0, 0};
            file.objects.push_back(object);
        }
        FixtureExternal first;
        first.path = "shared/Textures.assets";
        FixtureExternal second;
        second.path = "shared/Sounds.assets";
        file.externals = {first, second};
        std::vector<UInt8> bytes = WriteSerializedFile(file);
        if (!valid)
            bytes[11] = 1; // version 1 is invalid
        const std::string path = m_Directory + "/" + name;
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        m_Written.push_back(path);
        return path;
    }

    std::string m_Directory;
    std::vector<std::string> m_Written;
};

struct ReferenceHolder
{
    PPtr<Object> target;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(target, "target");
    }
};
} // namespace

TEST_F(PersistentManagerTest, PathNamesFoldAsciiCase)
{
    PersistentManager& manager = GetPersistentManager();
    const SInt32 index = manager.InsertPathName("Assets/Level One.dat", true);
    EXPECT_EQ(manager.InsertPathName("assets/LEVEL one.DAT", true), index);
    EXPECT_STREQ(manager.PathIDToPathName(index).c_str(), "Assets/Level One.dat");
    EXPECT_EQ(manager.InsertPathName("Assets/Other.dat", false), -1);
    EXPECT_NE(manager.InsertPathName("Assets/Other.dat", true), index);
}

TEST_F(PersistentManagerTest, RemapperIDsAndReservedRange)
{
    Remapper& remapper = GetPersistentManager().GetRemapper();
    EXPECT_EQ(remapper.GetOrGenerateInstanceID({0, 5}), 2);
    EXPECT_EQ(remapper.GetOrGenerateInstanceID({0, 9}), 4);
    EXPECT_EQ(remapper.GetOrGenerateInstanceID({0, 5}), 2);
    EXPECT_EQ(remapper.GetOrGenerateInstanceID({-1, 5}), 0);
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(4, &identifier));
    EXPECT_EQ(identifier.serializedFileIndex, 0);
    EXPECT_EQ(identifier.localIdentifierInFile, 9);
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(6, &identifier));
    EXPECT_EQ(identifier.serializedFileIndex, -1);

    // A bulk load of file 1 whose highest path ID is 10: 2 + 20 IDs, path ID p at first + 2p.
    ASSERT_TRUE(remapper.ReserveInstanceIDs(2));
    const SInt32 first = remapper.GetHighestInstanceID();
    ASSERT_TRUE(remapper.ReserveInstanceIDs(20));
    remapper.SetReservedRange(first, remapper.GetHighestInstanceID(), 1);
    EXPECT_EQ(remapper.GetOrGenerateInstanceID({1, 10}), first + 20);
    ASSERT_TRUE(remapper.InstanceIDToSerializedObjectIdentifier(first + 6, &identifier));
    EXPECT_EQ(identifier.serializedFileIndex, 1);
    EXPECT_EQ(identifier.localIdentifierInFile, 3);
    // A path ID beyond the range (or negative) is mapped one by one instead of aliasing other IDs.
    const SInt32 outside = remapper.GetOrGenerateInstanceID({1, 11});
    EXPECT_EQ(outside, first + 22);
    EXPECT_EQ(remapper.GetOrGenerateInstanceID({1, -4}), first + 24);
    remapper.ClearReservedRange();

    dynamic_array<SInt32> removed;
    remapper.RemoveCompleteSerializedFileIndex(0, removed);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0], 2);
    EXPECT_EQ(removed[1], 4);
    EXPECT_FALSE(remapper.InstanceIDToSerializedObjectIdentifier(2, &identifier));

    ScopedLogCapture log;
    const SInt32 highest = remapper.GetHighestInstanceID();
    EXPECT_FALSE(remapper.ReserveInstanceIDs(0x7FFFFFFF - highest + 1));
    EXPECT_EQ(remapper.GetHighestInstanceID(), highest);
    EXPECT_TRUE(log.Contains("The highest instance ID in the Remapper has overflown."));
}

TEST_F(PersistentManagerTest, LocalIdentifiersOfAnOpenedStream)
{
    PersistentManager& manager = GetPersistentManager();
    const std::string path = WriteFile("level.serialized");
    SerializedFile* file = manager.GetSerializedFile(path.c_str());
    ASSERT_NE(file, nullptr);
    const SInt32 self = manager.InsertPathName(path.c_str(), false);
    const SInt32 textures = manager.InsertPathName("shared/textures.assets", false);
    ASSERT_NE(textures, -1); // the externals were entered when the stream opened
    EXPECT_EQ(manager.GetStream(self)->highestPathID, 9);

    struct Case
    {
        SInt32 localFileID;
        SInt64 pathID;
        SInt32 expectedFile;
    };
    for (const Case& c : {Case{0, 5, self}, Case{1, 7, textures}, Case{3, 7, -1}, Case{1, 0, -1}})
    {
        SCOPED_TRACE(testing::Message() << c.localFileID << "/" << c.pathID);
        const SInt32 id = manager.LocalSerializedObjectIdentifierToInstanceID(self, c.localFileID, c.pathID);
        if (c.expectedFile == -1)
        {
            EXPECT_EQ(id, 0);
            continue;
        }
        SerializedObjectIdentifier identifier;
        ASSERT_TRUE(manager.GetRemapper().InstanceIDToSerializedObjectIdentifier(id, &identifier));
        EXPECT_EQ(identifier.serializedFileIndex, c.expectedFile);
        EXPECT_EQ(identifier.localIdentifierInFile, c.pathID);
        EXPECT_EQ(id % 2, 0);
    }

    // A reference read from this file (option 0x1) names the external's object.
    std::vector<UInt8> bytes(12, 0);
    const SInt32 fileID = 1;
    const SInt64 pathID = 7;
    std::memcpy(bytes.data(), &fileID, 4);
    std::memcpy(bytes.data() + 4, &pathID, 8);
    MemoryBufferReader reader(bytes.data(), bytes.size(), 256);
    StreamReadTransfer transfer(kReadWriteFromSerializedFile);
    transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
    ReferenceHolder holder;
    manager.SetActiveReadingFileIndex(self);
    holder.Transfer(transfer);
    manager.SetActiveReadingFileIndex(-1);
    EXPECT_EQ(holder.target.GetInstanceID(), manager.LocalSerializedObjectIdentifierToInstanceID(self, 1, 7));
    EXPECT_STREQ(manager.InstanceIDToPathName(holder.target.GetInstanceID()).c_str(),
                 "shared/Textures.assets");
}

TEST_F(PersistentManagerTest, StreamsThatCannotOpen)
{
    PersistentManager& manager = GetPersistentManager();
    EXPECT_EQ(manager.GetSerializedFile((m_Directory + "/missing.serialized").c_str()), nullptr);
    const std::string bad = WriteFile("bad.serialized", false);
    ScopedLogCapture log;
    EXPECT_EQ(manager.GetSerializedFile(bad.c_str()), nullptr);
    EXPECT_EQ(manager.GetStream(manager.InsertPathName(bad.c_str(), false))->loadResult,
              SerializedFileOpenResult::Invalid);
    EXPECT_TRUE(log.Contains("Unknown error occurred while loading"));
}

TEST_F(PersistentManagerTest, BuiltinResourcePathOpensWithBuiltinOption)
{
    PersistentManager& manager = GetPersistentManager();
    const std::string path = WriteFile("builtin.serialized");
    manager.SetPathRemap("library/kovra default resources", path.c_str());
    SerializedFile* file = manager.GetSerializedFile("library/kovra default resources");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->GetOptions() & kBuiltinResourcesFile, 0u);
    EXPECT_STREQ(manager.RemapPathName("library/kovra default resources").c_str(), path.c_str());
    manager.SetPathRemap("library/kovra default resources", "");
    EXPECT_STRNE(manager.RemapPathName("library/kovra default resources").c_str(), path.c_str());
}

TEST_F(PersistentManagerTest, DestroyedObjectsAreNeverAvailableAgain)
{
    PersistentManager& manager = GetPersistentManager();
    const std::string path = WriteFile("level.serialized");
    const SInt32 five = manager.GetInstanceIDFromPathAndFileID(path.c_str(), 5);
    const SInt32 nine = manager.GetInstanceIDFromPathAndFileID(path.c_str(), 9);
    EXPECT_TRUE(manager.IsObjectAvailable(five));
    EXPECT_FALSE(manager.IsObjectAvailable(
        manager.GetInstanceIDFromPathAndFileID(path.c_str(), 6))); // not in the file
    manager.MakeObjectUnpersistent(five, 1);
    EXPECT_FALSE(manager.IsObjectAvailable(five));
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(manager.GetRemapper().InstanceIDToSerializedObjectIdentifier(five, &identifier));
    // Asking again gives a new ID whose object is still on the destroyed list.
    const SInt32 again = manager.GetInstanceIDFromPathAndFileID(path.c_str(), 5);
    EXPECT_NE(again, five);
    EXPECT_FALSE(manager.IsObjectAvailable(again));
    EXPECT_TRUE(manager.IsObjectAvailable(nine));
    manager.MakeFileUnpersistent(path.c_str());
    EXPECT_FALSE(manager.GetRemapper().InstanceIDToSerializedObjectIdentifier(nine, &identifier));
}

TEST_F(PersistentManagerTest, LockMaskTakesAndReleasesOnlyTheNamedLocks)
{
    PersistentManager& manager = GetPersistentManager();
    auto otherThreadGetsIntegration = [&manager]
    {
        bool got = false;
        std::thread other(
            [&]
            {
                got = manager.TryLockIntegration();
                if (got)
                    manager.Unlock(kIntegrationLock);
            });
        other.join();
        return got;
    };
    manager.Lock(kMainLock);
    EXPECT_TRUE(otherThreadGetsIntegration());
    manager.Lock(kIntegrationLock);
    EXPECT_FALSE(otherThreadGetsIntegration());
    manager.Unlock(kMainLock | kIntegrationLock);
    EXPECT_TRUE(otherThreadGetsIntegration());
}

TEST_F(PersistentManagerTest, SerializedTypesAndIdentifiersWithoutLoading)
{
    PersistentManager& manager = GetPersistentManager();
    const std::string path = WriteFile("level.serialized");
    ASSERT_NE(manager.GetSerializedFile(path.c_str()), nullptr);
    const SInt32 self = manager.InsertPathName(path.c_str(), false);
    const SInt32 ids[] = {
        manager.GetInstanceIDFromPathAndFileID(path.c_str(), 9),
        manager.GetInstanceIDFromPathAndFileID("not/opened.assets", 5), // mapped, file not open
        manager.GetInstanceIDFromPathAndFileID(path.c_str(), 6),        // mapped, not in the file
        77777,                                                          // not mapped
    };
    dynamic_array<const TypeDescriptor*> types(kMemTempAlloc);
    dynamic_array<SerializedObjectIdentifier> identifiers(kMemTempAlloc);
    manager.GetSerializedTypesAndIdentifiers(ids, 4, types, identifiers);
    ASSERT_EQ(types.size(), 4u);
    ASSERT_EQ(identifiers.size(), 4u);
    EXPECT_EQ(types[0], &SerTestAsset::s_Type);
    EXPECT_EQ(types[1], nullptr);
    EXPECT_EQ(types[2], nullptr);
    EXPECT_EQ(types[3], nullptr);
    const SerializedObjectIdentifier expected[] = {
        {self, 9}, {manager.InsertPathName("not/opened.assets", false), 5}, {self, 6}, {-1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(identifiers[i].serializedFileIndex, expected[i].serializedFileIndex);
        EXPECT_EQ(identifiers[i].localIdentifierInFile, expected[i].localIdentifierInFile);
    }
    EXPECT_EQ(FindLoadedObject(ids[0]), nullptr); // asked about, never loaded
}

TEST_F(PersistentManagerTest, WritingReferencesAppendsNewFilesToTheExternals)
{
    PersistentManager& manager = GetPersistentManager();
    const std::string path = WriteFile("level.serialized");
    SerializedFile* file = manager.GetSerializedFile(path.c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetExternalCount(), 2u);
    const SInt32 self = manager.InsertPathName(path.c_str(), false);
    const SInt32 own = manager.GetInstanceIDFromPathAndFileID(path.c_str(), 9);
    const SInt32 texture = manager.GetInstanceIDFromPathAndFileID("shared/Textures.assets", 40);
    const SInt32 mesh = manager.GetInstanceIDFromPathAndFileID("shared/Meshes.assets", 12);

    auto convert = [&manager](SInt32 id)
    {
        SInt32 fileID = -5;
        SInt64 pathID = -5;
        manager.InstanceIDToLocalSerializedObjectIdentifier(id, &fileID, &pathID);
        return std::make_pair(fileID, pathID);
    };
    // No writing file: nothing converts.
    EXPECT_EQ(convert(texture), std::make_pair(0, SInt64(0)));
    {
        PersistentManager::ActiveWritingFileScope writing(manager, self);
        EXPECT_EQ(convert(own), std::make_pair(0, SInt64(9)));
        EXPECT_EQ(convert(texture), std::make_pair(1, SInt64(40)));
        EXPECT_EQ(convert(mesh), std::make_pair(3, SInt64(12))); // appended as the third external
        EXPECT_EQ(convert(mesh), std::make_pair(3, SInt64(12))); // and found from then on
        EXPECT_EQ(convert(0), std::make_pair(0, SInt64(0)));
        EXPECT_EQ(convert(99999), std::make_pair(0, SInt64(0)));
        ASSERT_EQ(file->GetExternalCount(), 3u);
        EXPECT_STREQ(file->GetExternal(2).path.c_str(), "shared/Meshes.assets");

        // A reference written for a file goes through the same conversion.
        ReferenceHolder holder;
        holder.target.SetInstanceID(mesh);
        const dynamic_array<UInt8> bytes = StreamWriteToBytes(holder, kReadWriteFromSerializedFile);
        ASSERT_EQ(bytes.size(), 12u);
        SInt32 fileID = 0;
        SInt64 pathID = 0;
        std::memcpy(&fileID, bytes.data(), 4);
        std::memcpy(&pathID, bytes.data() + 4, 8);
        EXPECT_EQ(fileID, 3);
        EXPECT_EQ(pathID, 12);
    }
    EXPECT_EQ(manager.GetActiveWritingFileIndex(), -1);
    EXPECT_EQ(convert(mesh), std::make_pair(0, SInt64(0)));
    // The new local ID reads back to the same object.
    EXPECT_EQ(manager.LocalSerializedObjectIdentifierToInstanceID(self, 3, 12), mesh);
}
