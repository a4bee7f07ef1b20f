// The asset-bundle cache on a temporary caches folder: the index thread with expiry, eviction to
// make room (in-use, locked and enclosing folders spared), the "__info" texts read strictly, the
// clean-up of temporary conversions at start, names and keys that must stay inside the cache, and
// loads that convert into the cache end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleCache.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/Internal/AssetBundleCacheFiles.h"
#include "Runtime/AssetBundles/Tests/AssetBundleFixtures.h"
#include "Runtime/Core/Environment/ApplicationFolders.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
const UInt64 kCacheTestDay = 24 * 60 * 60;

void CacheTest_WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string CacheTest_ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string CacheTest_EntryInfo(UInt64 stamp)
{
    return "-1\n" + std::to_string(stamp) + "\n1\n__data\n";
}

// An entry folder with dataBytes of "__data" and the given "__info" text (none when empty).
void CacheTest_WriteEntry(const std::string& folder, size_t dataBytes, const std::string& info)
{
    CacheTest_WriteFile(folder + "/__data", std::string(dataBytes, 'd'));
    if (!info.empty())
        CacheTest_WriteFile(folder + "/__info", info);
}

void CacheTest_WaitForIndex(const Cache& cache)
{
    while (!cache.IsIndexReady())
        Thread::Sleep(0.001);
}

class AssetBundleCache : public testing::Test
{
protected:
    void SetUp() override
    {
        DestroyCachingManager();
        m_Root = MakeArchiveTestDirectory("bundle-cache");
        SetTemporaryCacheFolder(m_Root.c_str());
        m_CacheRoot = m_Root + "/KovraCache";
        m_Shared = m_CacheRoot + "/Shared";
    }

    void TearDown() override
    {
        DestroyCachingManager();
        SetTemporaryCacheFolder(nullptr);
        std::filesystem::remove_all(m_Root);
    }

    // A cache over m_Shared that the test owns, started with its index built.
    Cache* StartCache(UInt64 maximum, const std::vector<std::string>& inUse = {})
    {
        Cache* cache = KOVRA_NEW(Cache, kMemDefault)(kMemDefault);
        cache->SetPath(m_Shared.c_str());
        cache->SetMaximumSpace(maximum);
        for (const std::string& path : inUse)
            cache->MarkInUse(path.c_str());
        cache->Start(true);
        CacheTest_WaitForIndex(*cache);
        return cache;
    }

    std::string m_Root;
    std::string m_CacheRoot;
    std::string m_Shared;
};
} // namespace

TEST_F(AssetBundleCache, AFreshDeviceGetsTheSharedCacheWithoutCreatingItsFolder)
{
    CachingManager& manager = GetCachingManager();
    Cache* cache = manager.GetDefaultCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(manager.GetCacheForWriting(), cache);
    EXPECT_TRUE(manager.IsCompressionEnabled());
    EXPECT_STREQ(cache->GetName().c_str(), "Shared");
    EXPECT_STREQ(cache->GetPath().c_str(), m_Shared.c_str());
    CacheTest_WaitForIndex(*cache);
    EXPECT_EQ(cache->GetBytesUsed(), 0u);
    EXPECT_TRUE(cache->GetIndexEntries().empty());
    // Nothing was written, so there is no folder and no "__info" in it.
    EXPECT_FALSE(std::filesystem::exists(m_Shared));
    const UInt64 now = CacheFiles_Now();
    EXPECT_GE(cache->GetExpirationTime(), now + Cache::kExpirationDelaySeconds - 5);

    // Each cache takes the next identifier; the newest is written to.
    Cache* other = manager.AddCache("Other", 1000);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetIdentifier(), cache->GetIdentifier() + 1);
    EXPECT_EQ(manager.GetCacheForWriting(), other);
    EXPECT_EQ(manager.GetDefaultCache(), other);
}

TEST_F(AssetBundleCache, TheIndexExpiresOldEntriesAndKeepsTheRest)
{
    const UInt64 now = CacheFiles_Now();
    struct Case
    {
        const char* folder;
        std::string info;
        size_t bytes;
        bool inUse;
        bool kept;
        UInt64 stamp; // expected in the index
        SInt32 number;
    };
    const Case cases[] = {
        {"old151", CacheTest_EntryInfo(now - 151 * kCacheTestDay), 10, false, false, 0, 0},
        {"old151used", CacheTest_EntryInfo(now - 151 * kCacheTestDay), 11, true, true,
         now - 151 * kCacheTestDay, 0},
        {"old149@7", CacheTest_EntryInfo(now - 149 * kCacheTestDay), 12, false, true, now - 149 * kCacheTestDay, 7},
        {"noinfo", "", 13, false, true, 0, 0},
        {"cutshort", "-1\n" + std::to_string(now - 151 * kCacheTestDay), 14, false, true, 0, 0},
        {"notanentry", "5\n" + std::to_string(now - 151 * kCacheTestDay) + "\n1\n__data\n", 15, false, true, 0, 0},
        {"badcount@x", "-1\n" + std::to_string(now - 151 * kCacheTestDay) + "\n3\n__data\n", 16, false, true, 0, 0},
        {"dots", "-1\n" + std::to_string(now - 151 * kCacheTestDay) + "\n1\n../x\n", 17, false, true, 0, 0},
        {"nested/deep@-3", CacheTest_EntryInfo(now - 2 * kCacheTestDay), 18, false, true, now - 2 * kCacheTestDay, -3},
    };
    std::vector<std::string> inUse;
    UInt64 expectedBytes = 0;
    for (const Case& c : cases)
    {
        CacheTest_WriteEntry(m_Shared + "/" + c.folder, c.bytes, c.info);
        if (c.inUse)
            inUse.push_back(m_Shared + "/" + c.folder);
        if (c.kept)
            expectedBytes += c.bytes + c.info.size();
    }
    // The cache's own "__info" counts as used but is no entry.
    const std::string ownInfo = "99\n1\n0\n";
    CacheTest_WriteFile(m_Shared + "/__info", ownInfo);
    expectedBytes += ownInfo.size();

    Cache* cache = StartCache(UInt64(1) << 40, inUse);
    EXPECT_EQ(cache->GetExpirationTime(), 99u); // read from the stored "__info"
    const dynamic_array<CacheIndexEntry> index = cache->GetIndexEntries();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        const std::string path = m_Shared + "/" + c.folder;
        EXPECT_EQ(std::filesystem::exists(path), c.kept);
        const CacheIndexEntry* found = nullptr;
        for (const CacheIndexEntry& entry : index)
            if (entry.path == path.c_str())
                found = &entry;
        ASSERT_EQ(found != nullptr, c.kept);
        if (!c.kept)
            continue;
        EXPECT_EQ(found->timeStamp, c.stamp);
        EXPECT_EQ(found->number, c.number);
        EXPECT_EQ(found->size, c.bytes + c.info.size());
    }
    EXPECT_EQ(index.size(), 8u); // the kept entries; never the cache folder or "nested" (no files)
    for (size_t i = 1; i < index.size(); ++i)
        EXPECT_LE(index[i - 1].timeStamp, index[i].timeStamp);
    EXPECT_EQ(cache->GetBytesUsed(), expectedBytes);
    // The walk rewrote the cache's "__info" with the oldest stamp (0: entries without one).
    EXPECT_EQ(CacheTest_ReadFile(m_Shared + "/__info"), "99\n1\n0\n");
    cache->Release();
}

TEST_F(AssetBundleCache, MakeRoomEvictsOldestFirstAndSparesEntriesInUseOrLocked)
{
    struct Case
    {
        const char* name;
        bool firstInUse;
        bool firstLocked;
        bool secondInUse;
        bool answer;
        std::vector<bool> left; // A, B, C still there
    };
    const Case cases[] = {
        {"plain", false, false, false, true, {false, true, true}},
        {"oldest in use", true, false, false, true, {true, false, true}},
        {"oldest locked", false, true, false, true, {true, false, true}},
        {"two spared", true, false, true, false, {true, true, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_Shared);
        // 80 of 100 bytes used: A (30), B (30), C (20); 50 are asked for. None has a stamp, so they
        // are equally old and go in the order they were indexed (path order).
        const char* names[] = {"A", "B", "C"};
        const size_t sizes[] = {30, 30, 20};
        for (int i = 0; i < 3; ++i)
            CacheTest_WriteEntry(m_Shared + "/" + names[i], sizes[i], "");
        std::vector<std::string> inUse;
        if (c.firstInUse)
            inUse.push_back(m_Shared + "/A");
        if (c.secondInUse)
            inUse.push_back(m_Shared + "/B");
        File holder;
        if (c.firstLocked)
        {
            ASSERT_TRUE(holder.Open((m_Shared + "/A/__data").c_str(), kFileOpenReadWrite));
            ASSERT_TRUE(holder.Lock(kFileLockExclusive | kFileLockNonBlocking));
        }
        Cache* cache = StartCache(100, inUse);
        ASSERT_EQ(cache->GetBytesUsed(), 80u);
        EXPECT_EQ(cache->GetFreeSpace(), 20u);
        EXPECT_EQ(cache->MakeRoom(50), c.answer);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::filesystem::exists(m_Shared + "/" + names[i]), c.left[i]) << names[i];
        UInt64 left = 0;
        for (int i = 0; i < 3; ++i)
            left += c.left[i] ? sizes[i] : 0;
        EXPECT_EQ(cache->GetBytesUsed(), left);
        EXPECT_EQ(cache->GetIndexEntries().size(), size_t(c.left[0] + c.left[1] + c.left[2]));
        cache->Release();
    }
}

TEST_F(AssetBundleCache, EvictionNeverTakesTheCacheFolderOrAFolderAroundAnEntryInUse)
{
    // "outer" has files of its own and holds the entry "outer/inner", which a bundle uses. Both
    // have no stamp, so they are the oldest; the cache folder's "__info" is older still.
    CacheTest_WriteFile(m_Shared + "/__info", "1\n1\n0\n");
    CacheTest_WriteEntry(m_Shared + "/outer", 10, "");
    CacheTest_WriteEntry(m_Shared + "/outer/inner", 10, "");
    CacheTest_WriteEntry(m_Shared + "/free", 10, CacheTest_EntryInfo(CacheFiles_Now()));
    Cache* cache = StartCache(40, {m_Shared + "/outer/inner"});
    EXPECT_FALSE(cache->MakeRoom(1000));
    EXPECT_TRUE(std::filesystem::exists(m_Shared + "/__info"));
    EXPECT_TRUE(std::filesystem::exists(m_Shared + "/outer/inner/__data"));
    EXPECT_TRUE(std::filesystem::exists(m_Shared + "/outer/__data"));
    EXPECT_FALSE(std::filesystem::exists(m_Shared + "/free"));

    // Released, the inner entry may go, and evicting the outer folder takes the inner record too.
    EXPECT_TRUE(cache->ReleaseEntry((m_Shared + "/outer/inner").c_str()));
    EXPECT_FALSE(cache->ReleaseEntry((m_Shared + "/outer/inner").c_str()));
    EXPECT_FALSE(cache->MakeRoom(1000));
    EXPECT_FALSE(std::filesystem::exists(m_Shared + "/outer"));
    EXPECT_TRUE(cache->GetIndexEntries().empty());
    EXPECT_EQ(cache->GetBytesUsed(), std::string("1\n1\n0\n").size());
    cache->Release();
}

TEST_F(AssetBundleCache, InfoTextsReadBackOnlyWhenWhole)
{
    struct NumberCase
    {
        const char* text;
        bool ok;
        SInt64 value;
    };
    const NumberCase numbers[] = {
        {"0", true, 0},
        {"-1", true, -1},
        {"  +42", true, 42},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"12a", false, 0},
        {"1 ", false, 0},
    };
    for (const NumberCase& c : numbers)
    {
        SCOPED_TRACE(c.text);
        SInt64 value = 0;
        EXPECT_EQ(CacheInfo_ParseNumber(core::string(c.text), &value), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(value, c.value);
        }
    }

    // A written entry text reads back; a copy cut anywhere does not.
    dynamic_array<core::string> files;
    files.push_back(core::string("__data"));
    const UInt64 stamp = UInt64(5000000000); // past 2038: needs more than 32 bits
    const core::string text = CacheInfo_FormatEntry(stamp, files);
    EXPECT_STREQ(text.c_str(), "-1\n5000000000\n1\n__data\n");
    const std::string folder = m_Root + "/entry";
    for (size_t cut = 0; cut <= text.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        CacheTest_WriteFile(folder + "/__info", std::string(text.c_str(), cut));
        const CacheEntryInfo info = CacheInfo_ReadEntry(folder.c_str());
        EXPECT_EQ(info.valid, cut == text.size());
        if (info.valid)
        {
            EXPECT_EQ(info.timeStamp, stamp);
            ASSERT_EQ(info.fileNames.size(), 1u);
            EXPECT_STREQ(info.fileNames[0].c_str(), "__data");
        }
    }

    // Writing replaces the whole file at once; a piece left by a writer that was killed does not
    // change what is read.
    EXPECT_EQ(CacheInfo_WriteAtomically(folder.c_str(), text), text.size());
    CacheTest_WriteFile(folder + "/__info.part", "-1\n12");
    EXPECT_TRUE(CacheInfo_ReadEntry(folder.c_str()).valid);
    EXPECT_EQ(CacheInfo_WriteAtomically(folder.c_str(), CacheInfo_FormatCache(7, 3)), 6u);
    EXPECT_EQ(CacheTest_ReadFile(folder + "/__info"), "7\n1\n3\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/__info.part"));
    EXPECT_EQ(CacheInfo_WriteAtomically((m_Root + "/missing").c_str(), text), 0u);
}

TEST_F(AssetBundleCache, NamesAndKeysFromOutsideStayInsideTheCacheFolder)
{
    struct PathCase
    {
        const char* relative;
        bool accepted;
    };
    const PathCase paths[] = {
        {"a", true},      {"a/b@3", true}, {"../x", false}, {"a/../../x", false}, {"/abs", false}, {"a//b", false},
        {"a\\..\\b", false}, {".", false},   {"", false},     {"a/", false},       {"c:/x", false},
    };
    Cache* cache = StartCache(1000);
    for (const PathCase& c : paths)
    {
        SCOPED_TRACE(c.relative);
        ScopedLogCapture log;
        const core::string path = cache->GetEntryPath(c.relative, true);
        EXPECT_EQ(!path.empty(), c.accepted);
        EXPECT_EQ(log.Contains("is not a relative path of plain names"), !c.accepted);
        if (c.accepted)
        {
            EXPECT_STREQ(path.c_str(), (m_Shared + "/" + c.relative).c_str());
            EXPECT_TRUE(std::filesystem::is_directory(path.c_str()));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(m_CacheRoot + "/x"));
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/x"));
    cache->Release();

    struct KeyCase
    {
        const char* key;
        bool lastTwo;
        const char* relative; // "" = refused
    };
    const KeyCase keys[] = {
        {"bundles/level1", false, "bundles/level1"},
        {"https://host.example/dir/name.bundle", false, "dir/name.bundle"},
        {"https://host.example/name.bundle", false, "host.example/name.bundle"},
        {"a/b/c", true, "b/c"},
        {"../../etc", false, ""},
        {"https://host/../..", false, ""},
        {"/abs/key", false, ""},
        {"", false, ""},
    };
    for (const KeyCase& c : keys)
    {
        SCOPED_TRACE(c.key);
        EXPECT_STREQ(CacheFiles_KeyToRelativePath(core::string(c.key), c.lastTwo).c_str(), c.relative);
    }

    CachingManager& manager = GetCachingManager();
    Cache* shared = manager.GetCacheForWriting();
    for (const char* name : {"Temp", "..", ".", "a/b", "a\\b", ""})
    {
        SCOPED_TRACE(name);
        ScopedLogCapture log;
        EXPECT_EQ(manager.AddCache(name, 10), nullptr);
        EXPECT_TRUE(log.Contains("is not a plain folder name"));
        EXPECT_EQ(manager.GetCacheForWriting(), shared);
    }
}

TEST_F(AssetBundleCache, StartDeletesTemporaryFoldersWhoseWriterIsGone)
{
    const std::string temp = m_CacheRoot + "/Temp/";
    CacheTest_WriteFile(temp + "nolock/__data", "x");
    CacheTest_WriteFile(temp + "freelock/__lock", "");
    CacheTest_WriteFile(temp + "freelock/__data", "x");
    CacheTest_WriteFile(temp + "held/__lock", "");
    CacheTest_WriteFile(temp + "held/__data", "x");
    File writer;
    ASSERT_TRUE(writer.Open((temp + "held/__lock").c_str(), kFileOpenReadWrite));
    ASSERT_TRUE(writer.Lock(kFileLockExclusive | kFileLockNonBlocking));

    GetCachingManager();
    EXPECT_FALSE(std::filesystem::exists(temp + "nolock"));
    EXPECT_FALSE(std::filesystem::exists(temp + "freelock"));
    EXPECT_TRUE(std::filesystem::exists(temp + "held/__data"));

    // A new conversion folder is 32 hexadecimal digits inside the temporary folder.
    const core::string fresh = CreateCacheTemporaryFolder();
    ASSERT_EQ(fresh.size(), temp.size() + 32) << fresh.c_str();
    EXPECT_EQ(strncmp(fresh.c_str(), temp.c_str(), temp.size()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(fresh.c_str()));

    // Once the writer is gone, the next start removes its folder too.
    writer.Close();
    DestroyCachingManager();
    GetCachingManager();
    EXPECT_FALSE(std::filesystem::exists(temp + "held"));
    EXPECT_FALSE(std::filesystem::exists(fresh.c_str()));
}

TEST_F(AssetBundleCache, WithoutACachesFolderThereIsNoTemporaryFolder)
{
    // A caches folder that cannot be made: its parent is a file.
    CacheTest_WriteFile(m_Root + "/file", "x");
    SetTemporaryCacheFolder((m_Root + "/file/caches").c_str());
    ScopedLogCapture log;
    EXPECT_TRUE(CreateCacheTemporaryFolder().empty());
    EXPECT_TRUE(log.Contains("Failed to get Caching Temp directory!"));
}

namespace
{
class AssetBundleCacheLoad : public AssetBundleCache
{
protected:
    void SetUp() override
    {
        AssetBundleCache::SetUp();
        InstallMemoryFileSystem();
        if (GetPersistentManagerPtr() != nullptr)
            CleanupPersistentManager();
        m_MemoryUsers = GetGlobalFileSystem().GetMemoryFileSystemUseCount();
        BundleFixtureOptions options;
        options.compression = BundleFixtureCompression::LzmaStreamed; // must be converted
        m_Fixture = BuildBundleFixture(options);
        InitPathNamePersistentManager();
    }

    void TearDown() override
    {
        for (SInt32 instanceID : m_Loaded)
            if (Object* object = Object::IDToPointer(instanceID))
                UnloadAssetBundle(static_cast<AssetBundle*>(object), true);
        if (GetPersistentManagerPtr() != nullptr)
            CleanupPersistentManager();
        EXPECT_EQ(GetGlobalFileSystem().GetMemoryFileSystemUseCount(), m_MemoryUsers);
        // No conversion is left half written.
        if (std::filesystem::exists(m_CacheRoot + "/Temp"))
        {
            EXPECT_TRUE(std::filesystem::is_empty(m_CacheRoot + "/Temp"));
        }
        AssetBundleCache::TearDown();
    }

    AssetBundleLoadOutcome Load(const char* key, UInt32 crc = 0)
    {
        AssetBundleLoadOutcome outcome =
            LoadAssetBundleFromMemory(m_Fixture.bytes.data(), m_Fixture.bytes.size(), crc, key);
        if (outcome.bundle != nullptr)
            m_Loaded.push_back(outcome.bundle->GetInstanceID());
        return outcome;
    }

    BundleFixture m_Fixture;
    int m_MemoryUsers = 0;
    std::vector<SInt32> m_Loaded;
};
} // namespace

TEST_F(AssetBundleCacheLoad, AConversionWithACacheKeyBecomesAnIndexedEntryInUse)
{
    const std::string entry = m_Shared + "/bundles/fixture";
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        AssetBundleLoadOutcome outcome = Load("bundles/fixture", m_Fixture.payloadCrc);
        ASSERT_NE(outcome.bundle, nullptr) << outcome.message.c_str();
        AssetBundle& bundle = *outcome.bundle;
        EXPECT_TRUE(bundle.IsBackingPathCached());
        EXPECT_STREQ(bundle.GetBackingPath().c_str(), entry.c_str());
        EXPECT_EQ(GetGlobalFileSystem().GetMemoryFileSystemUseCount(), m_MemoryUsers);
        // The entry holds the converted archive and a whole "__info"; the lock went with the writer.
        EXPECT_FALSE(std::filesystem::exists(entry + "/__lock"));
        const CacheEntryInfo info = CacheInfo_ReadEntry(entry.c_str());
        ASSERT_TRUE(info.valid) << CacheTest_ReadFile(entry + "/__info");
        EXPECT_LE(CacheFiles_Now() - info.timeStamp, 60u);
        Cache* cache = GetCachingManager().GetCacheForWriting();
        EXPECT_TRUE(cache->IsInUse(entry.c_str()));
        const dynamic_array<CacheIndexEntry> index = cache->GetIndexEntries();
        ASSERT_EQ(index.size(), 1u); // written again, the entry replaced its record
        EXPECT_STREQ(index[0].path.c_str(), entry.c_str());
        EXPECT_EQ(index[0].size, std::filesystem::file_size(entry + "/__data") + std::filesystem::file_size(entry + "/__info"));
        EXPECT_EQ(cache->GetBytesUsed(), index[0].size);
        // An entry in use cannot be evicted.
        EXPECT_FALSE(cache->MakeRoom(UInt64(1) << 62));
        EXPECT_TRUE(std::filesystem::exists(entry + "/__data"));

        UnloadAssetBundle(&bundle, true);
        m_Loaded.clear();
        EXPECT_FALSE(cache->IsInUse(entry.c_str()));
        EXPECT_TRUE(std::filesystem::exists(entry + "/__data"));
        EXPECT_EQ(cache->GetIndexEntries().size(), 1u);
    }
}

TEST_F(AssetBundleCacheLoad, AKeyThatCannotBeCachedFallsBackToMemory)
{
    struct Case
    {
        const char* name;
        const char* key;
        const char* warning;
    };
    const Case cases[] = {
        {"escaping key", "../../outside", "does not name a folder inside the cache"},
        {"no room", "bundles/fixture", "Not enough space in cache to write file '"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (strcmp(c.name, "no room") == 0)
        {
            ASSERT_NE(GetCachingManager().AddCache("Small", 10), nullptr);
        }
        ScopedLogCapture log;
        AssetBundleLoadOutcome outcome = Load(c.key);
        ASSERT_NE(outcome.bundle, nullptr) << outcome.message.c_str();
        EXPECT_TRUE(log.Contains(c.warning));
        EXPECT_FALSE(outcome.bundle->IsBackingPathCached());
        EXPECT_EQ(strncmp(outcome.bundle->GetBackingPath().c_str(), "mem:/", 5), 0);
        UnloadAssetBundle(outcome.bundle, true);
        m_Loaded.clear();
    }
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/outside"));
    EXPECT_FALSE(std::filesystem::exists(m_CacheRoot + "/Small/bundles"));
}

TEST_F(AssetBundleCacheLoad, AnEntryInUseIsNeverReplacedAndBadDataNeverEntersTheCache)
{
    AssetBundleLoadOutcome first = Load("bundles/fixture");
    ASSERT_NE(first.bundle, nullptr) << first.message.c_str();
    const std::string entry = m_Shared + "/bundles/fixture";
    const std::string data = CacheTest_ReadFile(entry + "/__data");
    {
        // The same key again while the first bundle reads the entry: the entry stays, the second
        // load converts into memory and is then refused as the same files.
        ScopedLogCapture log;
        AssetBundleLoadOutcome second = Load("bundles/fixture");
        EXPECT_EQ(second.bundle, nullptr);
        EXPECT_EQ(second.result, AssetBundleLoadResult::AlreadyLoaded);
        EXPECT_TRUE(log.Contains(("Couldn't remove existing cached file '" + entry + "'.").c_str()));
        EXPECT_EQ(CacheTest_ReadFile(entry + "/__data"), data);
    }
    {
        ScopedLogCapture log;
        AssetBundleLoadOutcome bad = Load("bundles/other", m_Fixture.payloadCrc ^ 1);
        EXPECT_EQ(bad.bundle, nullptr);
        EXPECT_EQ(bad.result, AssetBundleLoadResult::InvalidCrc);
        EXPECT_TRUE(log.Contains("CRC Mismatch"));
        EXPECT_FALSE(std::filesystem::exists(m_Shared + "/bundles/other"));
    }
    EXPECT_EQ(GetCachingManager().GetCacheForWriting()->GetIndexEntries().size(), 1u);
}
