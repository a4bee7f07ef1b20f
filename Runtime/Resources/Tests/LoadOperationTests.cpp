// Load operations: the block queues between the loading thread and the main thread, integration
// within a budget and behind unfinished uploads, heavy assets integrated while the rest is read, the
// load-order sort, and preload data in its serialized form and loaded from a file.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <unistd.h>

#include "Runtime/Resources/LoadOperation.h"
#include "Runtime/Resources/PreloadData.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Resources/Tests/ResourcesTestSupport.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/Tests/SerializationTestSupport.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

TEST(SpscBlockQueue, GrowsByDoublingAndFreesDrainedBlocks)
{
    SpscBlockQueue<SInt32> queue(1024, kMemSerialization, 0xffffffffu);
    EXPECT_EQ(queue.GetTotalCapacity(), 0u);
    for (SInt32 i = 0; i < 1500; ++i)
        ASSERT_TRUE(queue.Push(i));
    EXPECT_EQ(queue.GetTotalCapacity(), 1024u + 2048u);

    SInt32 expected = 0;
    SInt32* slots = nullptr;
    // The first block gives its 1024 entries as one run at most, in order.
    size_t run = queue.Peek(5000, &slots);
    EXPECT_EQ(run, 1024u);
    for (size_t i = 0; i < run; ++i)
        ASSERT_EQ(slots[i], expected++);
    queue.CommitRead(run);
    EXPECT_EQ(queue.GetTotalCapacity(), 3072u); // still referenced until the consumer moves on
    run = queue.Peek(5000, &slots);
    EXPECT_EQ(run, 476u);
    EXPECT_EQ(queue.GetTotalCapacity(), 2048u);
    for (size_t i = 0; i < run; ++i)
        ASSERT_EQ(slots[i], expected++);
    queue.CommitRead(run);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(SpscBlockQueue, RunsWrapAtTheBlockEndAndStopAtTheMaximum)
{
    SpscBlockQueue<SInt32> queue(4, kMemSerialization, 4);
    SInt32* slots = nullptr;
    ASSERT_EQ(queue.Reserve(3, &slots), 3u);
    slots[0] = 10, slots[1] = 11, slots[2] = 12;
    queue.CommitWrite(3);
    ASSERT_EQ(queue.Peek(2, &slots), 2u);
    queue.CommitRead(2);
    // Writable: one slot to the block's end, then the two freed at its start.
    ASSERT_EQ(queue.Reserve(8, &slots), 1u);
    slots[0] = 13;
    queue.CommitWrite(1);
    ASSERT_EQ(queue.Reserve(8, &slots), 2u);
    slots[0] = 14, slots[1] = 15;
    queue.CommitWrite(2);
    // The block is full and the maximum total is reached: no second block.
    EXPECT_EQ(queue.Reserve(1, &slots), 0u);
    EXPECT_FALSE(queue.Push(16));
    EXPECT_EQ(queue.GetTotalCapacity(), 4u);
    std::vector<SInt32> read;
    while (size_t n = queue.Peek(8, &slots))
    {
        read.insert(read.end(), slots, slots + n);
        queue.CommitRead(n);
    }
    EXPECT_EQ(read, (std::vector<SInt32>{12, 13, 14, 15}));
}

// One producer and one consumer thread with random run sizes: every entry arrives once, in order.
TEST(SpscBlockQueue, ProducerAndConsumerThreadsKeepTheOrder)
{
    constexpr UInt32 kCount = 200000;
    SpscBlockQueue<UInt32> queue(16, kMemSerialization, 0xffffffffu);
    std::thread producer([&queue] {
        std::mt19937 random(7);
        UInt32 next = 0;
        while (next < kCount)
        {
            UInt32* slots = nullptr;
            const size_t wanted = std::min<size_t>(1 + random() % 37, kCount - next);
            const size_t n = queue.Reserve(wanted, &slots);
            for (size_t i = 0; i < n; ++i)
                slots[i] = next++;
            queue.CommitWrite(n);
        }
    });
    std::mt19937 random(11);
    UInt32 expected = 0;
    bool inOrder = true;
    while (expected < kCount)
    {
        UInt32* slots = nullptr;
        const size_t n = queue.Peek(1 + random() % 53, &slots);
        for (size_t i = 0; i < n; ++i)
            inOrder = inOrder && slots[i] == expected++;
        queue.CommitRead(n);
        if (n == 0)
            std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(expected, kCount);
}

class LoadOperationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kovra_loadop_XXXXXX";
        m_Directory = mkdtemp(pattern);
        ResTestAwakeLog().clear();
    }
    void TearDown() override
    {
        if (GetPreloadManagerPtr() != nullptr)
            DestroyPreloadManager();
        for (SInt32 id : m_Ids)
            DeleteObject(FindLoadedObject(id));
        if (GetPersistentManagerPtr() != nullptr)
            CleanupPersistentManager();
        ResTestUploads::Get().Uninstall();
        for (const std::string& path : m_Paths)
            unlink(path.c_str());
        rmdir(m_Directory.c_str());
    }

    // Writes the file (path IDs 1..n, one object each, of the given classes; values 100 + path ID).
    // Every file is written before the persistent manager starts (the writer installs hooks of its own).
    void WriteFile(const char* name, const std::vector<const TypeDescriptor*>& classes)
    {
        ASSERT_EQ(GetPersistentManagerPtr(), nullptr);
        std::vector<ResTestFileObject> objects;
        for (size_t i = 0; i < classes.size(); ++i)
        {
            auto* object = static_cast<ResTestAsset*>(Object::CreateInstanceOfType(classes[i], kMemBaseObject));
            object->m_Value = SInt32(101 + i);
            objects.push_back({SInt64(i + 1), object, classes[i]->persistentTypeID});
        }
        m_Paths.push_back(WriteResTestFile(m_Directory, name, objects));
        m_Counts.push_back(classes.size());
        for (const ResTestFileObject& o : objects)
            DeleteObject(o.object);
    }
    // Starts the persistent manager (once) and answers the instance IDs of the n-th written file's
    // objects in path-ID order.
    std::vector<SInt32> Open(size_t file)
    {
        if (GetPersistentManagerPtr() == nullptr)
            InitPathNamePersistentManager();
        std::vector<SInt32> ids;
        for (size_t i = 0; i < m_Counts[file]; ++i)
            ids.push_back(GetPersistentManager().GetInstanceIDFromPathAndFileID(m_Paths[file].c_str(), SInt64(i + 1)));
        m_Ids.insert(m_Ids.end(), ids.begin(), ids.end());
        return ids;
    }
    std::vector<SInt32> WriteAndOpen(const char* name, const std::vector<const TypeDescriptor*>& classes)
    {
        WriteFile(name, classes);
        return Open(m_Paths.size() - 1);
    }

    static LoadOperation* NewLoad(const std::vector<SInt32>& ids)
    {
        LoadOperation* op = KOVRA_NEW(LoadOperation, kMemDefault)(kMemDefault);
        for (SInt32 id : ids)
            op->GetObjectList().push_back(id);
        return op;
    }

    std::string m_Directory;
    std::vector<std::string> m_Paths;
    std::vector<SInt32> m_Ids;
    std::vector<size_t> m_Counts;
};

// Textures are integrated as soon as they are read; everything else after the whole list, by class
// bucket. A budget of 0 integrates nothing.
TEST_F(LoadOperationTest, HeavyAssetsIntegrateFirstAndNothingWithoutBudget)
{
    const std::vector<SInt32> ids = WriteAndOpen(
        "mixed.serialized", {&ResTestAsset::s_Type, &ResTestTexture::s_Type, &ResTestAsset::s_Type, &ResTestTexture::s_Type});
    LoadOperation* op = NewLoad(ids);
    op->Perform();
    EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
    EXPECT_TRUE(op->GetObjectList().empty());
    EXPECT_FALSE(op->IntegrateMainThread(0));
    for (SInt32 id : ids)
        EXPECT_EQ(FindLoadedObject(id), nullptr);
    EXPECT_TRUE(op->IntegrateMainThread(1000));
    EXPECT_EQ(ResTestAwakeLog(), (std::vector<SInt32>{ids[1], ids[3], ids[0], ids[2]}));
    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto* loaded = static_cast<ResTestAsset*>(FindLoadedObject(ids[i]));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->m_Value, SInt32(101 + i));
    }
    op->CompleteMainThread();
    op->Release();
}

// A texture whose upload has not finished holds the upload queue and every object behind it, even
// those whose uploads are done.
TEST_F(LoadOperationTest, UnfinishedUploadHoldsTheQueue)
{
    const std::vector<SInt32> ids = WriteAndOpen(
        "uploads.serialized", {&ResTestTexture::s_Type, &ResTestAsset::s_Type, &ResTestTexture::s_Type});
    ResTestUploads& uploads = ResTestUploads::Get();
    uploads.Install();
    uploads.pendingObjects = {ids[0], ids[2]};
    uploads.done = {UInt64(UInt32(ids[2]))};
    LoadOperation* op = NewLoad(ids);
    op->Perform();
    for (int step = 0; step < 3; ++step)
        EXPECT_FALSE(op->IntegrateMainThread(1000));
    for (SInt32 id : ids)
        EXPECT_EQ(FindLoadedObject(id), nullptr);
    uploads.done.insert(UInt64(UInt32(ids[0])));
    EXPECT_TRUE(op->IntegrateMainThread(1000));
    EXPECT_EQ(ResTestAwakeLog(), (std::vector<SInt32>{ids[0], ids[2], ids[1]}));
    op->CompleteMainThread();
    op->Release();
}

// Through the manager and its thread: an empty load reads nothing and completes; a load of a file
// completes with every object integrated.
TEST_F(LoadOperationTest, LoadsCompleteThroughTheManager)
{
    const std::vector<SInt32> ids =
        WriteAndOpen("level.serialized", {&ResTestAsset::s_Type, &ResTestTexture::s_Type, &ResTestAsset::s_Type});
    LoadOperation* empty = NewLoad({});
    LoadOperation* full = NewLoad(ids);
    GetPreloadManager().AddToQueue(empty);
    GetPreloadManager().AddToQueue(full);
    GetPreloadManager().CompleteAllOperations();
    EXPECT_TRUE(empty->IsDone());
    EXPECT_FLOAT_EQ(empty->GetProgress(), 1.0f);
    EXPECT_TRUE(full->IsDone());
    for (SInt32 id : ids)
        EXPECT_NE(FindLoadedObject(id), nullptr);
    EXPECT_EQ(GetPersistentManager().GetActivationQueueSize(), 0u);
    empty->Release();
    full->Release();
}

TEST_F(LoadOperationTest, SortPutsScriptsFirstThenFileOrder)
{
    WriteFile("a.serialized", {&ResTestAsset::s_Type, &ResTestScriptAsset::s_Type, &ResTestAsset::s_Type});
    WriteFile("b.serialized", {&ResTestScriptAsset::s_Type, &ResTestAsset::s_Type});
    const std::vector<SInt32> a = Open(0);
    const std::vector<SInt32> b = Open(1);
    // The classes come from the open files.
    ASSERT_NE(GetPersistentManager().GetSerializedFile(m_Paths[0].c_str()), nullptr);
    ASSERT_NE(GetPersistentManager().GetSerializedFile(m_Paths[1].c_str()), nullptr);
    struct Case
    {
        bool scriptsOnly;
        std::vector<SInt32> expected;
    };
    const Case cases[] = {{false, {a[1], b[0], a[0], a[2], b[1]}}, {true, {a[1], b[0]}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scriptsOnly);
        dynamic_array<SInt32> list = {b[1], a[2], b[0], a[0], a[1]};
        SortInstanceIDsForLoading(list, c.scriptsOnly);
        EXPECT_EQ(std::vector<SInt32>(list.begin(), list.end()), c.expected);
    }
    dynamic_array<SInt32> empty;
    SortInstanceIDsForLoading(empty, false);
    EXPECT_TRUE(empty.empty());
}

TEST(PreloadData, StreamFormOfEmptyAndFilledData)
{
    auto* data = static_cast<PreloadData*>(Object::CreateInstanceOfType(&PreloadData::s_Type, kMemBaseObject));
    data->SetName("pre");
    const dynamic_array<UInt8> empty = StreamWriteToBytes(*data);
    // The name, then two zero counts, each aligned, then one zero byte.
    const std::vector<UInt8> expected = {3, 0, 0, 0, 'p', 'r', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<UInt8>(empty.begin(), empty.end()), expected);

    data->m_Assets.push_back(PPtr<Object>(42));
    data->m_Assets.push_back(PPtr<Object>(44));
    data->m_Dependencies.push_back(core::string("bundle"));
    data->m_ExplicitDataLayout = true;
    const dynamic_array<UInt8> filled = StreamWriteToBytes(*data);
    auto* back = static_cast<PreloadData*>(Object::CreateInstanceOfType(&PreloadData::s_Type, kMemBaseObject));
    EXPECT_EQ(StreamReadValue(*back, filled), filled.size());
    EXPECT_STREQ(back->GetName(), "pre");
    ASSERT_EQ(back->m_Assets.size(), 2u);
    EXPECT_EQ(back->m_Assets[1].GetInstanceID(), 44);
    ASSERT_EQ(back->m_Dependencies.size(), 1u);
    EXPECT_STREQ(back->m_Dependencies[0].c_str(), "bundle");
    EXPECT_TRUE(back->m_ExplicitDataLayout);
    EXPECT_TRUE(back->SkipReferenceTracing());
    DeleteObject(data);
    DeleteObject(back);
}

// A shared-assets file names its preload data at local file ID 1 by class ID 150 only.
TEST_F(LoadOperationTest, PreloadDataLoadsFromAFileByClassID)
{
    auto* asset = static_cast<ResTestAsset*>(Object::CreateInstanceOfType(&ResTestAsset::s_Type, kMemBaseObject));
    auto* data = static_cast<PreloadData*>(Object::CreateInstanceOfType(&PreloadData::s_Type, kMemBaseObject));
    data->m_Assets.push_back(PPtr<Object>(asset));
    data->m_Dependencies.push_back(core::string("shared_bundle"));
    m_Paths.push_back(WriteResTestFile(m_Directory, "sharedassets0.assets", {{1, data, 150}, {2, asset, kResTestAssetID}}));
    DeleteObject(data);
    DeleteObject(asset);
    InitPathNamePersistentManager();
    const SInt32 dataID = GetPersistentManager().GetInstanceIDFromPathAndFileID(m_Paths[0].c_str(), 1);
    const SInt32 assetID = GetPersistentManager().GetInstanceIDFromPathAndFileID(m_Paths[0].c_str(), 2);
    m_Ids = {dataID, assetID};
    LoadOperation* op = NewLoad({dataID});
    GetPreloadManager().AddToQueue(op);
    GetPreloadManager().CompleteAllOperations();
    auto* loaded = dynamic_cast<PreloadData*>(FindLoadedObject(dataID));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->m_Assets.size(), 1u);
    EXPECT_EQ(loaded->m_Assets[0].GetInstanceID(), assetID);
    ASSERT_EQ(loaded->m_Dependencies.size(), 1u);
    EXPECT_STREQ(loaded->m_Dependencies[0].c_str(), "shared_bundle");
    op->Release();
}
