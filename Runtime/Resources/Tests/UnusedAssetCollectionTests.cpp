// Unused-asset collection over a reference graph: native references, script references through the
// stand-in liveness walk, the roots (attached components, hide flag, runtime objects, the counted
// storage, roots callbacks), objects that do not keep what they list, and the queued operation that
// runs the collection behind the operations taken before it while the loading thread waits.
#include <gtest/gtest.h>

#include <cstdarg>
#include <thread>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Resources/AssetReferenceStorage.h"
#include "Runtime/Resources/PreloadData.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Resources/Tests/ResourcesTestSupport.h"
#include "Runtime/Resources/UnloadUnusedAssetsOperation.h"
#include "Runtime/Resources/UnusedAssetCollector.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
std::string s_unusedAssetConsole;
bool UnusedAssetTest_CaptureConsole(LogType, const char* format, va_list args)
{
    char line[512];
    vsnprintf(line, sizeof(line), format, args);
    s_unusedAssetConsole += line;
    return true;
}

SInt32 s_unusedAssetCallbackRoot = 0;
void UnusedAssetTest_MarkCallbackRoot(void* markingContext)
{
    MarkUnusedAssetRoot(s_unusedAssetCallbackRoot, markingContext);
    MarkUnusedAssetRoot(0, markingContext);        // ignored
    MarkUnusedAssetRoot(0x7ffffff0, markingContext); // unknown: ignored
}

void UnusedAssetTest_CreateDuringCollection(void*)
{
    Object::CreateInstanceOfType(&ResTestAsset::s_Type, kMemBaseObject);
}

template <class T>
T* UnusedAssetTest_New()
{
    return static_cast<T*>(Object::CreateInstanceOfType(T::GetTypeStatic(), kMemBaseObject));
}
} // namespace

class UnusedAssetCollectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitPathNamePersistentManager();
        ResTestScriptRuntime::Get().Install();
        m_PreviousConsole = SetConsoleOutputHook(&UnusedAssetTest_CaptureConsole);
        // Whatever earlier tests left unreferenced goes first, so the counts below are this test's.
        CollectUnusedAssets(false, false);
        s_unusedAssetConsole.clear();
    }
    void TearDown() override
    {
        SetConsoleOutputHook(m_PreviousConsole);
        if (GetPreloadManagerPtr() != nullptr)
            DestroyPreloadManager();
        for (GameObject* go : m_GameObjects)
            DestroyObjectImmediate(go);
        CollectUnusedAssets(false, false);
        ResTestScriptRuntime::Get().Uninstall();
        CleanupPersistentManager();
    }
    SInt32 NewAsset(std::initializer_list<SInt32> refs = {})
    {
        ResTestAsset* asset = UnusedAssetTest_New<ResTestAsset>();
        for (SInt32 ref : refs)
            asset->m_Refs.push_back(PPtr<Object>(ref));
        return asset->GetInstanceID();
    }
    static bool Alive(SInt32 id) { return FindLoadedObject(id) != nullptr; }

    ConsoleOutputHook m_PreviousConsole = nullptr;
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(UnusedAssetCollectionTest, CollectsExactlyWhatNothingReaches)
{
    ResTestScriptRuntime& scripts = ResTestScriptRuntime::Get();
    // Native references: a scene component reaches a, which reaches b.
    const SInt32 b = NewAsset();
    const SInt32 a = NewAsset({b});
    GameObject* go = CreateGameObject("holder");
    m_GameObjects.push_back(go);
    AddComponent<ResTestHolder>(*go)->m_Refs.push_back(PPtr<Object>(a));
    GameObject* bare = CreateGameObject("bare"); // never collected, nor its transform
    m_GameObjects.push_back(bare);
    // Listed only by preload data, which does not keep what it lists.
    const SInt32 listed = NewAsset();
    PreloadData* preload = UnusedAssetTest_New<PreloadData>();
    preload->m_Assets.push_back(PPtr<Object>(listed));
    const SInt32 preloadID = preload->GetInstanceID();
    // The hide flag keeps an asset and what it reaches.
    const SInt32 keptByFlag = NewAsset();
    const SInt32 flagged = NewAsset({keptByFlag});
    FindLoadedObject(flagged)->SetHideFlags(kDontUnloadUnusedAsset);
    // The counted storage and a roots callback.
    const SInt32 stored = NewAsset();
    GetAssetReferenceStorage().AddReference(stored);
    GetAssetReferenceStorage().AddReference(stored);
    s_unusedAssetCallbackRoot = NewAsset();
    GetEngineCallbacks().unusedAssetRoots.Register(&UnusedAssetTest_MarkCallbackRoot);
    // Script references: a static reaches a plain asset and a script-backed asset, whose script
    // instance reaches another; an unreached script-backed asset keeps nothing.
    const SInt32 fromStatics = NewAsset();
    const SInt32 fromInstance = NewAsset();
    const SInt32 scripted = UnusedAssetTest_New<ResTestScripted>()->GetInstanceID();
    const SInt32 onlyFromDeadInstance = NewAsset();
    const SInt32 deadScripted = UnusedAssetTest_New<ResTestScripted>()->GetInstanceID();
    scripts.staticRefs = {fromStatics, scripted};
    scripts.instanceRefs = {{scripted, fromInstance}, {deadScripted, onlyFromDeadInstance}};
    // An unreferenced cycle keeps nothing alive.
    ResTestAsset* cycleA = UnusedAssetTest_New<ResTestAsset>();
    ResTestAsset* cycleB = UnusedAssetTest_New<ResTestAsset>();
    cycleA->m_Refs.push_back(PPtr<Object>(cycleB));
    cycleB->m_Refs.push_back(PPtr<Object>(cycleA));
    const SInt32 cycle[2] = {cycleA->GetInstanceID(), cycleB->GetInstanceID()};
    const SInt32 unreferenced = NewAsset();

    // Treating every object not loaded from a file as a root keeps everything made here.
    EXPECT_EQ(CollectUnusedAssets(true, true).unloadedCount, 0);

    const UnusedAssetCollectionResult result = CollectUnusedAssets(true, false);
    for (SInt32 id : {a, b, keptByFlag, flagged, stored, s_unusedAssetCallbackRoot, fromStatics, fromInstance, scripted})
        EXPECT_TRUE(Alive(id)) << id;
    for (SInt32 id : {listed, preloadID, deadScripted, onlyFromDeadInstance, cycle[0], cycle[1], unreferenced})
        EXPECT_FALSE(Alive(id)) << id;
    EXPECT_TRUE(Alive(bare->GetInstanceID()));
    EXPECT_TRUE(Alive(bare->GetTransformPtr()->GetInstanceID()));
    EXPECT_EQ(result.unloadedCount, 7);
    EXPECT_EQ(result.loadedObjectsAfter, int(Object::GetLoadedObjectCount()));
    // The script heap was walked from the reached script-backed asset only.
    EXPECT_EQ(std::count(scripts.walkedFrom.begin(), scripts.walkedFrom.end(), scripted), 2); // both runs
    EXPECT_EQ(std::count(scripts.walkedFrom.begin(), scripts.walkedFrom.end(), deadScripted), 1); // kept as a root in the first run only
    EXPECT_NE(s_unusedAssetConsole.find("Unloading 7 unused Assets to reduce memory usage. Loaded Objects now: " +
                                        std::to_string(result.loadedObjectsAfter) + "."),
              std::string::npos);
    EXPECT_NE(s_unusedAssetConsole.find("Total: "), std::string::npos);

    // The storage counts: one release keeps it, the last one lets the next collection take it.
    GetAssetReferenceStorage().ReleaseReference(stored);
    EXPECT_EQ(CollectUnusedAssets(true, false).unloadedCount, 0);
    GetAssetReferenceStorage().ReleaseReference(stored);
    EXPECT_EQ(GetAssetReferenceStorage().GetReferenceCount(stored), 0u);
    EXPECT_EQ(CollectUnusedAssets(true, false).unloadedCount, 1);
    EXPECT_FALSE(Alive(stored));
    GetEngineCallbacks().unusedAssetRoots.Unregister(&UnusedAssetTest_MarkCallbackRoot);
    for (SInt32 id : {a, b, keptByFlag, flagged, s_unusedAssetCallbackRoot, fromStatics, fromInstance, scripted})
        DestroyObjectByInstanceID(id, false);
}

TEST_F(UnusedAssetCollectionTest, ObjectsCreatedDuringTheCollectionAreReported)
{
    GetEngineCallbacks().unusedAssetRoots.Register(&UnusedAssetTest_CreateDuringCollection);
    ScopedLogCapture log;
    CollectUnusedAssets(false, false);
    GetEngineCallbacks().unusedAssetRoots.Unregister(&UnusedAssetTest_CreateDuringCollection);
    EXPECT_TRUE(log.Contains("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause "
                             "deadlocks or crashes."));
}

// The queued collection runs only after every operation taken before it completed; meanwhile the
// loading thread waits and reads nothing queued after it.
TEST_F(UnusedAssetCollectionTest, QueuedCollectionRunsBehindEarlierOperationsWhileTheThreadWaits)
{
    ResTestJournal journal;
    PreloadManager& manager = GetPreloadManager();
    ResTestOperation* scene = NewResTestOperation("scene", journal);
    scene->SetAllowSceneActivation(false);
    manager.AddToQueue(scene);
    UnloadUnusedAssetsOperation* collection = UnloadUnusedAssetsOperation::Queue(true, false);
    ResTestOperation* after = NewResTestOperation("after", journal);
    manager.AddToQueue(after);
    const SInt32 garbage = NewAsset();

    manager.UpdatePreloading();
    ASSERT_TRUE(WaitUntilPerformed(*collection));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (int frame = 0; frame < 3; ++frame)
        manager.UpdatePreloading();
    EXPECT_TRUE(Alive(garbage));
    EXPECT_FALSE(collection->IsDone());
    EXPECT_FLOAT_EQ(collection->GetProgress(), 0.0f);
    EXPECT_EQ(after->GetState(), kPreloadOperationWaiting);
    EXPECT_NE(s_unusedAssetConsole.find("Unused Serialized files"), std::string::npos);

    scene->SetAllowSceneActivation(true);
    for (int frame = 0; frame < 20 && !after->IsDone(); ++frame)
    {
        manager.UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(collection->IsDone());
    EXPECT_FLOAT_EQ(collection->GetProgress(), 1.0f);
    EXPECT_FALSE(Alive(garbage));
    EXPECT_TRUE(after->IsDone());
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"perform scene", "complete scene", "perform after",
                                                        "complete after"}));
    scene->Release();
    collection->Release();
    after->Release();
}
