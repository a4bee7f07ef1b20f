// Loading reaching script code through the hooks the script runtime manager installs: unused-asset
// collection over the real script heap (fields of live script objects and the runtime's statics keep
// assets, nothing else does), the script-side completion event of an asynchronous operation (once, on
// the main thread, after completion; a throwing handler is logged), and the scene manager's script
// events for an additive and a single load of scenes read from files.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Resources/LoadSceneOperation.h"
#include "Runtime/Resources/PreloadData.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Resources/ResourcesScriptingHooks.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/Resources/SceneRecord.h"
#include "Runtime/Resources/UnusedAssetCollector.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/LoadingHooksTestScripts.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/persistent/PersistentManager.h"
#include "tools/serialized-file-writer/LiveObjectFileWriter.h"

namespace loadinghooktests
{
namespace
{
typedef std::vector<std::string> Texts;

ScriptRuntimeManager* LoadingHooksTest_WakeManager()
{
    auto* manager = static_cast<ScriptRuntimeManager*>(
        Object::CreateInstanceOfType(ScriptRuntimeManager::GetTypeStatic(), kMemBaseObject));
    manager->SetAssemblyList(LoadingHooksTestAssemblyNames(), LoadingHooksTestAssemblyKinds());
    ScopedLogCapture wakeMessages; // the core-module table misses most of its entries in this assembly
    manager->AwakeWithMode(kDidLoadFromDisk);
    return manager;
}

void LoadingHooksTest_DestroyManager(ScriptRuntimeManager* manager)
{
    ScopedLogCapture teardownMessages;
    DestroySingleObject(manager);
}

// Runs preload steps until nothing is queued or integrating (false after 10 s).
bool LoadingHooksTest_Pump()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetPreloadManager().HasPendingOperations())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Records where it was performed, and whether the loading thread was attached to the script runtime.
class HookTestOperation : public PreloadManagerOperation
{
public:
    HookTestOperation() : PreloadManagerOperation(kMemDefault) {}
    void Perform() override
    {
        m_PerformedOnWorker = !IsMainThread();
        m_PerformedAttached = ScriptingThreadIsAttached();
    }
    std::atomic<bool> m_PerformedOnWorker{false};
    std::atomic<bool> m_PerformedAttached{false};
};

// A queued operation with a script-side object holding it, as the internal calls create them.
struct HookTestQueuedOperation
{
    HookTestOperation* native;
    AsyncOperation* script;
};
HookTestQueuedOperation LoadingHooksTest_Queue()
{
    HookTestOperation* native = KOVRA_NEW(HookTestOperation, kMemDefault)();
    AsyncOperation* script = aotrun::New<AsyncOperation>();
    script->m_Ptr = native;
    native->Retain(); // the script object's reference, dropped by its finaliser's native half
    native->SetScriptingWrapper(script);
    GetPreloadManager().AddToQueue(native);
    return {native, script};
}

// The finaliser's native half, then the creator's reference.
void LoadingHooksTest_Drop(const HookTestQueuedOperation& operation)
{
    AsyncOperationInternalDestroy(operation.native);
    operation.native->Release();
}
} // namespace

class LoadingHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectModelSerialization();
        InitPathNamePersistentManager();
        m_Manager = LoadingHooksTest_WakeManager();
        LoadingHooksTestEvents().clear();
        AsyncOperation::s_Raise = false;
        // Whatever earlier tests left unreferenced goes first.
        CollectUnusedAssets(false, false);
    }
    void TearDown() override
    {
        if (GetPreloadManagerPtr() != nullptr)
            DestroyPreloadManager();
        Registry::s_Kept = nullptr;
        AsyncOperation::s_Raise = false;
        LoadingHooksTest_DestroyManager(m_Manager);
        CleanupPersistentManager();
    }

    static HookTestAsset* NewAsset() { return CreateObjectFromCode<HookTestAsset>(); }
    // The asset's script wrapper, bound to it as the script API would hand it out.
    static EngineObject* WrapperOf(HookTestAsset* asset)
    {
        return static_cast<EngineObject*>(ScriptingObjectNewBound(EngineObject::StaticClass(), asset));
    }
    static bool Alive(SInt32 instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    ScriptRuntimeManager* m_Manager = nullptr;
};

TEST(LoadingHooks, InstalledWhileTheScriptRuntimeManagerIsAwake)
{
    SetResourcesScriptingHooks(nullptr);
    SetSceneScriptHooks(nullptr);
    ScriptRuntimeManager* manager = LoadingHooksTest_WakeManager();
    const ResourcesScriptingHooks* hooks = GetResourcesScriptingHooks();
    ASSERT_NE(hooks, nullptr);
    EXPECT_NE(hooks->beginLivenessWalk, nullptr);
    EXPECT_NE(hooks->invokeCompletionEvent, nullptr);
    ASSERT_NE(GetSceneScriptHooks(), nullptr);
    EXPECT_NE(GetSceneScriptHooks()->sceneLoaded, nullptr);
    LoadingHooksTest_DestroyManager(manager);
    EXPECT_EQ(GetResourcesScriptingHooks(), nullptr);
    EXPECT_EQ(GetSceneScriptHooks(), nullptr);
}

TEST_F(LoadingHooksTest, UnusedAssetCollectionKeepsExactlyWhatTheScriptHeapReaches)
{
    // A scene component whose script instance holds a bag, which holds a second bag holding an asset.
    GameObject* go = CreateGameObject("carrier");
    ScriptedCarrier* carrier = AddComponent<ScriptedCarrier>(*go);
    auto* instance = static_cast<Carrier*>(ScriptingObjectNewBound(Carrier::StaticClass(), carrier));
    ASSERT_NE(instance, nullptr);
    HookTestAsset* viaField = NewAsset();
    instance->m_Bag = aotrun::New<Bag>();
    instance->m_Bag->m_Next = aotrun::New<Bag>();
    instance->m_Bag->m_Next->m_Item = WrapperOf(viaField);
    // A static field of a script class holds another.
    HookTestAsset* viaStatic = NewAsset();
    Registry::s_Kept = aotrun::New<Bag>();
    Registry::s_Kept->m_Item = WrapperOf(viaStatic);
    // A script object nothing reaches holds a third; the fourth has a wrapper only, the fifth nothing.
    HookTestAsset* heldByGarbage = NewAsset();
    Bag* garbage = aotrun::New<Bag>();
    garbage->m_Item = WrapperOf(heldByGarbage);
    HookTestAsset* wrapperOnly = NewAsset();
    ASSERT_NE(WrapperOf(wrapperOnly), nullptr);
    HookTestAsset* nothing = NewAsset();
    // Script, native, script: a script field reaches an asset, whose native reference reaches a
    // script-backed object lying about (no game object), whose script instance reaches the last asset.
    HookTestAsset* mixedFirst = NewAsset();
    instance->m_Bag->m_Item = WrapperOf(mixedFirst);
    auto* loose = CreateObjectFromCode<ScriptedCarrier>();
    mixedFirst->m_Ref = PPtr<Object>(loose);
    auto* looseInstance = static_cast<Carrier*>(ScriptingObjectNewBound(Carrier::StaticClass(), loose));
    HookTestAsset* mixedLast = NewAsset();
    looseInstance->m_Bag = aotrun::New<Bag>();
    looseInstance->m_Bag->m_Item = WrapperOf(mixedLast);

    const SInt32 viaFieldID = viaField->GetInstanceID(), viaStaticID = viaStatic->GetInstanceID(),
                 heldByGarbageID = heldByGarbage->GetInstanceID(), wrapperOnlyID = wrapperOnly->GetInstanceID(),
                 nothingID = nothing->GetInstanceID();
    EXPECT_EQ(CollectUnusedAssets(true, false).unloadedCount, 3);
    EXPECT_TRUE(Alive(viaFieldID));
    EXPECT_TRUE(Alive(viaStaticID));
    EXPECT_TRUE(Alive(carrier->GetInstanceID()));
    for (const Object* kept : {static_cast<Object*>(mixedFirst), static_cast<Object*>(loose),
                               static_cast<Object*>(mixedLast)})
        EXPECT_TRUE(Alive(kept->GetInstanceID())) << kept->GetInstanceID();
    for (SInt32 id : {heldByGarbageID, wrapperOnlyID, nothingID})
        EXPECT_FALSE(Alive(id)) << id;

    // Once the static lets go, its asset goes; the one the live component's script reaches stays.
    Registry::s_Kept = nullptr;
    EXPECT_EQ(CollectUnusedAssets(true, false).unloadedCount, 1);
    EXPECT_FALSE(Alive(viaStaticID));
    EXPECT_TRUE(Alive(viaFieldID));
    // And once the component is gone, nothing keeps what its script reached.
    DestroyObjectImmediate(go);
    EXPECT_EQ(CollectUnusedAssets(true, false).unloadedCount, 4);
    EXPECT_FALSE(Alive(viaFieldID));
}

TEST_F(LoadingHooksTest, CompletionEventFiresOnceOnTheMainThreadAfterCompletion)
{
    const HookTestQueuedOperation operation = LoadingHooksTest_Queue();
    EXPECT_TRUE(LoadingHooksTestEvents().empty()) << "nothing before completion";
    ASSERT_TRUE(LoadingHooksTest_Pump());
    EXPECT_TRUE(operation.native->m_PerformedOnWorker);
    EXPECT_TRUE(operation.native->m_PerformedAttached) << "the loading thread attaches to the script runtime";
    EXPECT_EQ(LoadingHooksTestEvents(), (Texts{"completed main done"}));
    EXPECT_FALSE(operation.native->HasScriptingWrapper()) << "a completed operation lets its script object go";

    // More steps, and another operation completing, send it no second event.
    const HookTestQueuedOperation later = LoadingHooksTest_Queue();
    ASSERT_TRUE(LoadingHooksTest_Pump());
    EXPECT_EQ(LoadingHooksTestEvents(), (Texts{"completed main done", "completed main done"}));
    LoadingHooksTest_Drop(operation);
    LoadingHooksTest_Drop(later);
}

TEST_F(LoadingHooksTest, ThrowingCompletionHandlerIsLoggedAndTheNextOperationsStillComplete)
{
    AsyncOperation::s_Raise = true;
    ScopedLogCapture capture;
    const HookTestQueuedOperation first = LoadingHooksTest_Queue();
    const HookTestQueuedOperation second = LoadingHooksTest_Queue();
    ASSERT_TRUE(LoadingHooksTest_Pump());
    EXPECT_TRUE(first.native->IsDone());
    EXPECT_TRUE(second.native->IsDone());
    EXPECT_EQ(LoadingHooksTestEvents(), (Texts{"completed main done", "completed main done"}));
    EXPECT_FALSE(first.native->HasScriptingWrapper());
    const std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    for (const CapturedLogRecord& record : records)
    {
        EXPECT_EQ(LogTypeFromMode(record.mode), kLogTypeException);
        EXPECT_NE(record.message.find("completion handler failed"), std::string::npos) << record.message;
    }
    LoadingHooksTest_Drop(first);
    LoadingHooksTest_Drop(second);
}

namespace
{
// The stand-in script cache is the script kind itself.
SInt32 LoadingHooksTest_CacheKind(const ScriptAssetCache* cache)
{
    return *reinterpret_cast<const SInt32*>(cache);
}
const SerializationScriptingHooks kLoadingHooksTestSerialization = []
{
    SerializationScriptingHooks hooks = {};
    hooks.scriptCacheGetStatus = &LoadingHooksTest_CacheKind;
    return hooks;
}();
} // namespace

TEST_F(LoadingHooksTest, ScriptObjectsOfTheScriptableKindsBelongToTheirScene)
{
    const SerializationScriptingHooks* previous = GetSerializationScriptingHooks();
    SetSerializationScriptingHooks(&kLoadingHooksTestSerialization);
    const SceneScriptHooks* hooks = GetSceneScriptHooks();
    ASSERT_TRUE(hooks != nullptr && hooks->isSceneOwnedScriptObject != nullptr);
    struct KindCase
    {
        SInt32 kind;
        bool owned;
    };
    // 0 a component; 1 and 2 scriptable objects; below 0 a class that cannot be used.
    const KindCase cases[] = {{0, false}, {1, true}, {2, true}, {-3, false}};
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(c.kind);
        auto* script = CreateObjectFromCode<ScriptedCarrier>();
        SInt32 kind = c.kind;
        script->m_Reference.SetScriptCache(reinterpret_cast<ScriptAssetCache*>(&kind));
        EXPECT_EQ(hooks->isSceneOwnedScriptObject(*script), c.owned);
        script->m_Reference.SetScriptCache(nullptr);
        EXPECT_FALSE(hooks->isSceneOwnedScriptObject(*script)) << "no script cache";
        DestroySingleObject(script);
    }
    HookTestAsset* notScript = NewAsset();
    EXPECT_FALSE(hooks->isSceneOwnedScriptObject(*notScript));
    DestroySingleObject(notScript);
    SetSerializationScriptingHooks(previous);
}

// Two scenes of one root game object each, "level0" and "level1" with their shared-assets files.
class LoadingHooksSceneTest : public LoadingHooksTest
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kovra_hook_scenes_XXXXXX";
        m_Directory = mkdtemp(pattern);
        std::vector<LiveObjectFile> files;
        std::vector<Object*> sources;
        for (int index = 0; index < 2; ++index)
        {
            GameObject* root = CreateGameObject(index == 0 ? "MeadowRoot" : "HarbourRoot");
            PreloadData* preload = CreateObjectFromCode<PreloadData>();
            files.push_back({"level" + std::to_string(index), {{1, root}, {2, root->GetTransformPtr()}}});
            files.push_back({"sharedassets" + std::to_string(index) + ".assets", {{1, preload}}});
            sources.insert(sources.end(), {root, preload});
        }
        // The writer installs identifier hooks of its own and wants no persistent manager around.
        ASSERT_TRUE(WriteLiveObjectFiles(m_Directory, files));
        DestroyLiveObjects(sources);
        for (const LiveObjectFile& file : files)
            m_FileNames.push_back(file.name);

        LoadingHooksTest::SetUp();
        for (const std::string& name : m_FileNames)
            GetPersistentManager().SetPathRemap(name.c_str(), (m_Directory + "/" + name).c_str());
        CreateRuntimeSceneManager();
        SceneBuildList scenes;
        scenes.scenePaths = {core::string("Assets/Scenes/Meadow.kovra"), core::string("Assets/Scenes/Harbour.kovra")};
        scenes.levelPaths = {core::string("level0"), core::string("level1")};
        GetRuntimeSceneManager().SetBuildScenes(scenes);
    }
    void TearDown() override
    {
        if (GetPreloadManagerPtr() != nullptr)
            DestroyPreloadManager();
        // Scene roots first: the scene manager's destruction expects its scenes emptied by their owners.
        dynamic_array<Object*> objects(kMemTempAlloc);
        Object::FindAllObjectsOfType(GameObject::GetTypeStatic(), objects, true);
        dynamic_array<SInt32> roots(kMemTempAlloc);
        for (Object* object : objects)
        {
            auto* go = static_cast<GameObject*>(object);
            if (go->GetTransformPtr() != nullptr && go->GetTransformPtr()->GetParent() == nullptr)
                roots.push_back(go->GetInstanceID());
        }
        for (SInt32 id : roots)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectImmediate(go);
        // Objects read from files: another test's files hand out the same instance IDs again.
        objects.clear();
        Object::FindAllObjectsOfType(Object::GetTypeStatic(), objects, true);
        dynamic_array<SInt32> loaded(kMemTempAlloc);
        for (Object* object : objects)
            if (object->GetInstanceID() > 0 && !object->Is<Kovra::Component>() && !object->Is<GameObject>())
                loaded.push_back(object->GetInstanceID());
        for (SInt32 id : loaded)
            DestroySingleObject(Object::IDToPointer(id));
        DestroyRuntimeSceneManager();
        LoadingHooksTest::TearDown();
        for (const std::string& name : m_FileNames)
            unlink((m_Directory + "/" + name).c_str());
        rmdir(m_Directory.c_str());
    }

    static SceneRecord* Load(const char* name, int loadMode)
    {
        LoadSceneParameters parameters;
        parameters.loadSceneMode = loadMode;
        LoadSceneOperation* operation = GetRuntimeSceneManager().LoadScene(name, -1, parameters, false);
        if (operation == nullptr || !LoadingHooksTest_Pump())
            return nullptr;
        SceneRecord* scene = operation->GetScene();
        operation->Release();
        return scene;
    }
    static std::string H(const SceneRecord* scene) { return std::to_string(scene->GetHandle()); }

    std::string m_Directory;
    std::vector<std::string> m_FileNames;
};

TEST_F(LoadingHooksSceneTest, SceneEventsReachTheScriptSideInOrderForAdditiveAndSingleLoads)
{
    SceneRecord* first = GetRuntimeSceneManager().CreateFirstEmptyScene();
    EXPECT_EQ(LoadingHooksTestEvents(), (Texts{"active(0," + H(first) + ")"}));

    LoadingHooksTestEvents().clear();
    SceneRecord* meadow = Load("Meadow", kSceneLoadAdditive);
    ASSERT_NE(meadow, nullptr);
    EXPECT_EQ(LoadingHooksTestEvents(), (Texts{"loaded(" + H(meadow) + ",1)"}));
    EXPECT_EQ(GetRuntimeSceneManager().GetActiveScene(), first);

    // A single load unloads both, in list order, then activates and announces the new scene.
    const std::string firstHandle = H(first), meadowHandle = H(meadow);
    LoadingHooksTestEvents().clear();
    SceneRecord* harbour = Load("Harbour", kSceneLoadSingle);
    ASSERT_NE(harbour, nullptr);
    EXPECT_EQ(LoadingHooksTestEvents(), (Texts{"unloaded(" + firstHandle + ")", "unloaded(" + meadowHandle + ")",
                                               "active(0," + H(harbour) + ")", "loaded(" + H(harbour) + ",0)"}));
    EXPECT_EQ(GetRuntimeSceneManager().GetActiveScene(), harbour);
}
} // namespace loadinghooktests
