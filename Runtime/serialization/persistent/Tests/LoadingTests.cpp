// Loading through the persistent manager: dereferences that open, produce, read and integrate;
// bulk loads with a reserved ID range (and files whose path IDs cannot use one); awake order;
// the failure messages; and unloading streams.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/serialization/files/Tests/FileTestClasses.h"
#include "Runtime/serialization/persistent/AwakeFromLoadQueue.h"
#include "Runtime/serialization/persistent/ExecutionOrderTable.h"
#include "Runtime/serialization/persistent/Internal/Remapper.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
std::string s_consoleText;
bool LoadingTests_CaptureConsole(LogType, const char* format, va_list args)
{
    char line[512];
    vsnprintf(line, sizeof(line), format, args);
    s_consoleText += line;
    return true;
}

class LoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitPathNamePersistentManager();
        char pattern[] = "/tmp/kovra_load_XXXXXX";
        m_Directory = mkdtemp(pattern);
        SerTestAwakeLog().clear();
    }
    void TearDown() override
    {
        for (SInt32 id : m_Loaded)
            DeleteObject(FindLoadedObject(id));
        CleanupPersistentManager();
        for (const std::string& path : m_Written)
            unlink(path.c_str());
        rmdir(m_Directory.c_str());
    }
    // Assets with the given path IDs (values 100 + path ID), with type trees.
    std::string WriteAssets(const char* name, std::initializer_list<SInt64> pathIDs,
                            SInt32 classID = kSerTestAssetID, bool corruptLast = false)
    {
        SerTestAsset* asset = NewAsset();
        m_Tree = MakeClassTree(*asset);
        FixtureFile file;
        FixtureType type;
        type.classID = classID;
        type.tree = &m_Tree;
        file.types.push_back(type);
        for (SInt64 pathID : pathIDs)
        {
            asset->m_Value = SInt32(100 + pathID);
            asset->m_List = {1, 2};
            FixtureObject object;
            object.pathID = pathID;
            object.data = FixtureObjectBytes(*asset);
            file.objects.push_back(object);
        }
        DeleteObject(asset);
        if (corruptLast)
        {
            std::vector<UInt8>& data = file.objects.back().data;
            const SInt32 huge = 0x30000000;
            std::memcpy(data.data() + data.size() - 12, &huge, 4); // the list's count
        }
        const std::vector<UInt8> bytes = WriteSerializedFile(file);
        const std::string path = m_Directory + "/" + name;
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        m_Written.push_back(path);
        return path;
    }
    SInt32 Track(SInt32 id)
    {
        m_Loaded.push_back(id);
        return id;
    }

    TypeTree m_Tree;
    std::string m_Directory;
    std::vector<std::string> m_Written;
    std::vector<SInt32> m_Loaded;
};
} // namespace

TEST_F(LoadingTest, DereferenceOpensProducesReadsAndIntegrates)
{
    const std::string path = WriteAssets("level.serialized", {5, 9});
    PersistentManager& manager = GetPersistentManager();
    const SInt32 id = Track(manager.GetInstanceIDFromPathAndFileID(path.c_str(), 9));
    EXPECT_FALSE(manager.IsStreamLoaded(path.c_str()));
    PPtr<SerTestAsset> reference(id);
    SerTestAsset* asset = reference;
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->m_Value, 109);
    EXPECT_TRUE(asset->IsPersistent());
    EXPECT_EQ(FindLoadedObject(id), asset);
    EXPECT_EQ(SerTestAwakeLog(), std::vector<SInt32>{id});
    EXPECT_EQ(manager.GetActivationQueueSize(), 0u);
    EXPECT_TRUE(manager.IsStreamLoaded(path.c_str()));
    // A path ID the file does not hold gives null.
    EXPECT_EQ(
        PPtr<SerTestAsset>(manager.GetInstanceIDFromPathAndFileID(path.c_str(), 6)).operator SerTestAsset*(),
        nullptr);
}

// Destroying a loaded asset keeps it destroyed: its ID no longer loads it from the file. Freeing
// forgets the ID but not the stored object; destroying without dropping the identity (an unload)
// leaves the stored object reachable through the same ID.
TEST_F(LoadingTest, DestroyAndFreeDetachLoadedObjectsFromTheirFile)
{
    const std::string path = WriteAssets("level.serialized", {5, 9, 11});
    PersistentManager& manager = GetPersistentManager();
    const SInt32 destroyed = manager.GetInstanceIDFromPathAndFileID(path.c_str(), 5);
    const SInt32 freed = manager.GetInstanceIDFromPathAndFileID(path.c_str(), 9);
    const SInt32 unloaded = Track(manager.GetInstanceIDFromPathAndFileID(path.c_str(), 11));
    for (SInt32 id : {destroyed, freed, unloaded})
        ASSERT_NE(manager.LoadObject(id), nullptr);

    DestroyObjectImmediate(FindLoadedObject(destroyed));
    EXPECT_EQ(FindLoadedObject(destroyed), nullptr);
    EXPECT_FALSE(manager.IsObjectAvailable(destroyed));
    EXPECT_EQ(PPtr<SerTestAsset>(destroyed).operator SerTestAsset*(), nullptr);
    // Asked again by file and path ID, the destroyed object is not produced.
    const SInt32 again = manager.GetInstanceIDFromPathAndFileID(path.c_str(), 5);
    EXPECT_EQ(manager.LoadObject(again), nullptr);

    FreeObject(FindLoadedObject(freed));
    EXPECT_EQ(manager.LoadObject(freed), nullptr); // the old ID names nothing now
    const SInt32 renamed = Track(manager.GetInstanceIDFromPathAndFileID(path.c_str(), 9));
    EXPECT_NE(renamed, freed);
    EXPECT_NE(manager.LoadObject(renamed), nullptr); // the file still holds it

    DestroyObjectByInstanceID(unloaded, false);
    EXPECT_EQ(FindLoadedObject(unloaded), nullptr);
    EXPECT_NE(manager.LoadObject(unloaded), nullptr);
}

TEST_F(LoadingTest, DereferenceWhileReadingIsRefused)
{
    const std::string path = WriteAssets("level.serialized", {5});
    PersistentManager& manager = GetPersistentManager();
    const SInt32 id = manager.GetInstanceIDFromPathAndFileID(path.c_str(), 5);
    manager.SetActiveReadingFileIndex(0);
    ScopedLogCapture log;
    EXPECT_EQ(manager.LoadObject(id), nullptr);
    EXPECT_TRUE(log.Contains("Recursive Serialization is not supported."));
    manager.SetActiveReadingFileIndex(-1);
    Track(id);
    EXPECT_NE(manager.LoadObject(id), nullptr); // the same request once nothing is being read
}

TEST_F(LoadingTest, UnproducibleClassIsNamed)
{
    const std::string path = WriteAssets("level.serialized", {5}, 4242);
    PersistentManager& manager = GetPersistentManager();
    dynamic_array<SInt64> loadable;
    manager.GetLoadableFileIDs(path.c_str(), loadable);
    EXPECT_EQ(loadable.size(), 0u);
    ScopedLogCapture log;
    EXPECT_EQ(manager.LoadObject(manager.GetInstanceIDFromPathAndFileID(path.c_str(), 5)), nullptr);
    EXPECT_TRUE(log.Contains(
        "Could not produce class with ID 4242.\nThis could be caused by a class being stripped"));
}

TEST_F(LoadingTest, FreshBulkLoadUsesOneReservedRange)
{
    const std::string path = WriteAssets("scene.serialized", {1, 4, 10});
    PersistentManager& manager = GetPersistentManager();
    const SInt32 highestBefore = manager.GetRemapper().GetHighestInstanceID();
    dynamic_array<SInt32> ids;
    EXPECT_TRUE(
        manager.LoadFileCompletely(path.c_str(), nullptr, &ids, -1, kLoadFileFresh, nullptr, kLockNone));
    EXPECT_EQ(manager.GetRemapper().GetHighestInstanceID(), highestBefore + 22);
    const SInt32 first = highestBefore + 2;
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], first + 2);
    EXPECT_EQ(ids[2], first + 20);
    EXPECT_EQ(manager.GetRemapper().GetMappedCount(), 0u); // no per-object entries
    manager.IntegrateAllThreadedObjects();
    for (SInt32 id : ids)
    {
        SerTestAsset* asset = static_cast<SerTestAsset*>(FindLoadedObject(Track(id)));
        ASSERT_NE(asset, nullptr);
        EXPECT_FALSE(asset->IsPersistent());
    }
    EXPECT_EQ(static_cast<SerTestAsset*>(FindLoadedObject(ids[1]))->m_Value, 104);
}

TEST_F(LoadingTest, PathIDsThatCannotShareARangeAreMappedOneByOne)
{
    const std::string path = WriteAssets("hostile.serialized", {-3, 1, SInt64(1) << 40});
    PersistentManager& manager = GetPersistentManager();
    dynamic_array<SInt32> ids;
    ScopedLogCapture log;
    EXPECT_TRUE(
        manager.LoadFileCompletely(path.c_str(), nullptr, &ids, -1, kLoadFileFresh, nullptr, kLockNone));
    EXPECT_TRUE(log.Contains("cannot share one instance-ID range; mapping them one by one"));
    manager.IntegrateAllThreadedObjects();
    ASSERT_EQ(ids.size(), 3u);
    for (SInt32 id : ids)
    {
        EXPECT_GT(id, 0);
        EXPECT_EQ(id % 2, 0);
        ASSERT_NE(FindLoadedObject(Track(id)), nullptr);
    }
    EXPECT_EQ(static_cast<SerTestAsset*>(FindLoadedObject(ids[0]))->m_Value, 97);
}

TEST_F(LoadingTest, LoadFileCompletelyReportsFailureAsFailure)
{
    PersistentManager& manager = GetPersistentManager();
    EXPECT_FALSE(manager.LoadFileCompletely((m_Directory + "/missing.serialized").c_str()));
    const std::string path = WriteAssets("broken.serialized", {1, 2}, kSerTestAssetID, true);
    ScopedLogCapture log;
    dynamic_array<SInt32> ids;
    EXPECT_FALSE(manager.LoadFileCompletely(path.c_str(), nullptr, &ids, -1, 0, nullptr, kLockNone));
    manager.IntegrateAllThreadedObjects();
    for (SInt32 id : ids)
        Track(id);
    EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'SerTestAsset'."));
}

TEST_F(LoadingTest, AwakeOrderFollowsBuckets)
{
    RegisterAwakeFromLoadPriority(&SerFormerHolder::s_Type, 1);
    struct Made
    {
        const TypeDescriptor* type;
        SInt32 id;
    };
    const Made made[] = {{&SerScriptHost::s_Type, 2},
                         {&SerTestAsset::s_Type, 8},
                         {&SerFormerHolder::s_Type, 10},
                         {&SerTestAsset::s_Type, 4},
                         {&SerFormerHolder::s_Type, 6}};
    AwakeFromLoadQueue queue;
    for (const Made& m : made)
        queue.Add(*Object::CreateInstanceOfType(m.type, Track(m.id), kMemBaseObject,
                                                kCreateObjectFromNonMainThread));
    EXPECT_EQ(AwakeFromLoadQueue::GetBucket(&SerScriptHost::s_Type), 20);
    EXPECT_EQ(AwakeFromLoadQueue::GetBucket(&SerTestAsset::s_Type), 7);
    // The family rules of the object model's own classes.
    EXPECT_EQ(AwakeFromLoadQueue::GetBucket(GameObject::GetTypeStatic()), 1);
    EXPECT_EQ(AwakeFromLoadQueue::GetBucket(Transform::GetTypeStatic()), 2);
    EXPECT_EQ(AwakeFromLoadQueue::GetBucket(LevelGameManager::GetTypeStatic()), 0);
    EXPECT_EQ(AwakeFromLoadQueue::GetBucket(GlobalGameManager::GetTypeStatic()), 0);
    EXPECT_EQ(AwakeFromLoadQueue::GetBucket(Behaviour::GetTypeStatic()), 16);
    queue.RegisterObjects();
    queue.AwakeAll(kAwakeFromLoadAfterLoading);
    EXPECT_EQ(SerTestAwakeLog(), (std::vector<SInt32>{6, 10, 4, 8, 2}));
    ClearAwakeFromLoadPriorities();
    RegisterDefaultAwakeFromLoadPriorities();
}

// An awake may destroy objects still waiting in the queue (later in its own bucket, a later bucket,
// the script bucket); they are skipped, never woken through a freed pointer nor woken twice.
TEST_F(LoadingTest, AwakeSkipsObjectsDestroyedByAnEarlierAwake)
{
    RegisterAwakeFromLoadPriority(&SerFormerHolder::s_Type, 1);
    for (bool inExecutionOrder : {false, true})
    {
        SCOPED_TRACE(inExecutionOrder ? "AwakeAllInExecutionOrder" : "AwakeAll");
        SerTestAwakeLog().clear();
        const SInt32 base = inExecutionOrder ? 100 : 0;
        const struct
        {
            const TypeDescriptor* type;
            SInt32 id;
        } made[] = {{&SerFormerHolder::s_Type, base + 2}, {&SerFormerHolder::s_Type, base + 4},
                    {&SerTestAsset::s_Type, base + 6},    {&SerTestAsset::s_Type, base + 8},
                    {&SerScriptHost::s_Type, base + 10},  {&SerScriptHost::s_Type, base + 12}};
        AwakeFromLoadQueue queue;
        for (const auto& m : made)
            queue.Add(*Object::CreateInstanceOfType(m.type, Track(m.id), kMemBaseObject,
                                                    kCreateObjectFromNonMainThread));
        queue.RegisterObjects();
        SerTestHolderAwakeHook() = [base](Object& self)
        {
            if (self.GetInstanceID() != base + 2)
                return;
            for (SInt32 victim : {base + 4, base + 6, base + 10})
            {
                ASSERT_NE(FindLoadedObject(victim), nullptr);
                DestroySingleObject(FindLoadedObject(victim));
            }
        };
        if (inExecutionOrder)
            queue.AwakeAllInExecutionOrder(kAwakeFromLoadAfterLoading);
        else
            queue.AwakeAll(kAwakeFromLoadAfterLoading);
        SerTestHolderAwakeHook() = nullptr;
        EXPECT_EQ(SerTestAwakeLog(), (std::vector<SInt32>{base + 2, base + 8, base + 12}));
    }
    ClearAwakeFromLoadPriorities();
    RegisterDefaultAwakeFromLoadPriorities();
}

// The order of an object that is not loaded yet comes from the object itself: asking loads it.
TEST_F(LoadingTest, ExecutionOrderOfAnUnloadedObjectLoadsIt)
{
    const std::string path = WriteAssets("ordered.serialized", {5});
    const SInt32 id = Track(GetPersistentManager().GetInstanceIDFromPathAndFileID(path.c_str(), 5));
    ASSERT_EQ(FindLoadedObject(id), nullptr);
    const SInt32 group = ExecutionOrderTable::GetGroup(&SerTestAsset::s_Type);
    ExecutionOrderTable::Set(&SerTestAsset::s_Type, group, 40);
    EXPECT_EQ(ExecutionOrderTable::GetOrderOfInstance(id), 40);
    EXPECT_NE(FindLoadedObject(id), nullptr);
    ExecutionOrderTable::Set(&SerTestAsset::s_Type, group, 0);
}

TEST_F(LoadingTest, UnloadNonDirtyStreamsKeepsExternalAndDestroyed)
{
    PersistentManager& manager = GetPersistentManager();
    const std::string plain = WriteAssets("plain.serialized", {1});
    const std::string destroyed = WriteAssets("destroyed.serialized", {1, 2});
    const std::string external = WriteAssets("external.serialized", {1});
    ASSERT_NE(manager.GetSerializedFile(plain.c_str()), nullptr);
    ASSERT_NE(manager.GetSerializedFile(destroyed.c_str()), nullptr);
    manager.MakeObjectUnpersistent(manager.GetInstanceIDFromPathAndFileID(destroyed.c_str(), 2), 1);
    ASSERT_TRUE(manager.LoadExternalStream("archive:/external", external.c_str(), 0, 0, kReadEndOfReader));
    EXPECT_TRUE(manager.IsExternalStreamLoaded("archive:/external"));
    {
        ScopedLogCapture log;
        EXPECT_FALSE(
            manager.LoadExternalStream("archive:/external", external.c_str(), 0, 0, kReadEndOfReader));
        EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));
    }
    s_consoleText.clear();
    ConsoleOutputHook previous = SetConsoleOutputHook(&LoadingTests_CaptureConsole);
    EXPECT_EQ(manager.UnloadNonDirtyStreams(), 1);
    SetConsoleOutputHook(previous);
    EXPECT_NE(s_consoleText.find("Unloading 1 Unused Serialized files (Serialized files now loaded: 2)"),
              std::string::npos);
    EXPECT_FALSE(manager.IsStreamLoaded(plain.c_str()));
    EXPECT_TRUE(manager.IsStreamLoaded(destroyed.c_str()));
    manager.UnloadStream("archive:/external", true);
    EXPECT_FALSE(manager.IsExternalStreamLoaded("archive:/external"));
}

// The unused-asset collection closes a file only when nothing is loaded from it any more; one whose
// last object goes is closed by the next run.
TEST_F(LoadingTest, UnloadUnusedSerializedFilesKeepsFilesWithLoadedObjects)
{
    PersistentManager& manager = GetPersistentManager();
    const std::string idle = WriteAssets("idle.serialized", {1});
    const std::string used = WriteAssets("used.serialized", {1, 2});
    ASSERT_NE(manager.GetSerializedFile(idle.c_str()), nullptr);
    Object* loaded = LoadObjectByInstanceID(manager.GetInstanceIDFromPathAndFileID(used.c_str(), 2));
    ASSERT_NE(loaded, nullptr);
    ConsoleOutputHook previous = SetConsoleOutputHook(&LoadingTests_CaptureConsole);
    s_consoleText.clear();
    EXPECT_EQ(manager.UnloadUnusedSerializedFiles(), 1);
    EXPECT_NE(s_consoleText.find("Unloading 1 Unused Serialized files (Serialized files now loaded: 1)"),
              std::string::npos);
    EXPECT_FALSE(manager.IsStreamLoaded(idle.c_str()));
    EXPECT_TRUE(manager.IsStreamLoaded(used.c_str()));
    DestroyObjectByInstanceID(loaded->GetInstanceID(), false);
    EXPECT_EQ(manager.UnloadUnusedSerializedFiles(), 1);
    SetConsoleOutputHook(previous);
    EXPECT_FALSE(manager.IsStreamLoaded(used.c_str()));
}

TEST_F(LoadingTest, ReloadOfAnObjectNotOnDisk)
{
    SerTestAsset* asset = NewAsset();
    ScopedLogCapture log;
    EXPECT_FALSE(GetPersistentManager().ReloadFromDisk(*asset));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
    DeleteObject(asset);
}

TEST_F(LoadingTest, RepeatedIDsInOneLoadAreReadOnce)
{
    const std::string path = WriteAssets("repeats.serialized", {5, 9});
    PersistentManager& manager = GetPersistentManager();
    const SInt32 a = Track(manager.GetInstanceIDFromPathAndFileID(path.c_str(), 5));
    const SInt32 b = Track(manager.GetInstanceIDFromPathAndFileID(path.c_str(), 9));
    SInt32 toLoad[4] = {a, b, a, b};
    manager.LoadObjectsAndIntegrate(toLoad, 4);
    EXPECT_EQ(std::vector<SInt32>(toLoad, toLoad + 4), (std::vector<SInt32>{a, b, 0, 0}));
    EXPECT_EQ(SerTestAwakeLog(), (std::vector<SInt32>{a, b}));
    const SerTestAsset* first = static_cast<SerTestAsset*>(FindLoadedObject(a));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Value, 105);
    EXPECT_EQ(first->resetCount, 0); // a second read would have reset it first
}

TEST_F(LoadingTest, QueueQueriesBeforeIntegration)
{
    const std::string path = WriteAssets("level.serialized", {5, 9});
    PersistentManager& manager = GetPersistentManager();
    SInt32 ids[2] = {Track(manager.GetInstanceIDFromPathAndFileID(path.c_str(), 5)),
                     Track(manager.GetInstanceIDFromPathAndFileID(path.c_str(), 9))};
    dynamic_array<const TypeDescriptor*> types;
    manager.GetSerializedTypes(ids, 2, types);
    EXPECT_EQ(types[0], nullptr); // the stream is not open yet: no type without loading
    SInt32 toLoad[2] = {ids[0], ids[1]};
    manager.LoadObjects(toLoad, 2, nullptr, true, kLockNone);
    EXPECT_EQ(manager.GetSerializedTypeByPath(path.c_str(), 9), &SerTestAsset::s_Type);
    EXPECT_EQ(manager.GetSerializedType(ids[1]), &SerTestAsset::s_Type);
    EXPECT_NE(manager.FindLoadingObject(ids[0]), nullptr);
    EXPECT_EQ(FindLoadedObject(ids[0]), nullptr); // read, not integrated
    std::vector<SInt32> received;
    manager.IntegrateAllIntoCallback(
        [](SInt32 id, void* user) { static_cast<std::vector<SInt32>*>(user)->push_back(id); }, &received);
    EXPECT_EQ(received, (std::vector<SInt32>{ids[0], ids[1]}));
    EXPECT_EQ(manager.GetActivationQueueSize(), 2u);
    AwakeFromLoadQueue queue;
    manager.TakeIntoAwakeQueue(ids, 1, queue);
    EXPECT_EQ(manager.GetActivationQueueSize(), 1u);
    EXPECT_EQ(queue.GetBucket(7).size(), 1u);
    queue.RegisterObjects();
    queue.AwakeAll(kAwakeFromLoadAfterLoading);
    manager.IntegrateAllThreadedObjects();
    EXPECT_EQ(SerTestAwakeLog(), (std::vector<SInt32>{ids[0], ids[1]}));
    EXPECT_EQ(static_cast<SerTestAsset*>(FindLoadedObject(ids[1]))->m_Value, 109);
}
