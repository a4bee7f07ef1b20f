// Stand-ins and recorders for the scene tests.
#include "Runtime/Resources/Tests/SceneManagerTestSupport.h"

#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Resources/LoadSceneOperation.h"
#include "Runtime/Resources/ResourcesTypes.h"
#include "Runtime/serialization/TransferPasses.h"
#include "Runtime/serialization/ObjectModelSerialization.h"

KOVRA_IMPLEMENT_OBJECT_IN(SceneTestRenderSettings, RenderSettings, "", "Core", kSceneTestRenderSettingsID);
KOVRA_IMPLEMENT_OBJECT_IN(SceneTestLightmapSettings, LightmapSettings, "", "Core", kSceneTestLightmapSettingsID);
KOVRA_IMPLEMENT_OBJECT(SceneTestActivationCounter, -1);
KOVRA_IMPLEMENT_OBJECT(SceneTestAsset, kSceneTestAssetID);
KOVRA_IMPLEMENT_OBJECT(SceneTestProbe, kSceneTestProbeID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(SceneTestRenderSettings)
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(SceneTestLightmapSettings)
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(SceneTestAsset)
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(SceneTestProbe)

std::vector<std::string>& SceneTestLog()
{
    static std::vector<std::string> s_log;
    return s_log;
}

void SceneTestProbe::AwakeWithMode(int mode)
{
    Behaviour::AwakeWithMode(mode);
    if (GetGameObjectPtr() != nullptr)
        SceneTestLog().push_back(std::string("awake ") + GetGameObjectPtr()->GetName());
}

namespace
{
void SceneTest_LevelWasLoaded(void* receiver, const EngineMessage&, MessageData& data)
{
    const SceneTestProbe& probe = *static_cast<SceneTestProbe*>(receiver);
    SceneTestLog().push_back(std::string("level ") + probe.GetGameObjectPtr()->GetName() + " " +
                             std::to_string(static_cast<int>(data.data)));
}

struct SceneTestRegistrar
{
    SceneTestRegistrar()
    {
        RegisterNativeType(SceneTestRenderSettings::s_Type);
        RegisterNativeType(SceneTestLightmapSettings::s_Type);
        RegisterNativeType(SceneTestActivationCounter::s_Type);
        RegisterNativeType(SceneTestAsset::s_Type);
        RegisterNativeType(SceneTestProbe::s_Type);
        RegisterResourcesTypes();
        GetMessageHandlerTable().RegisterHandler(&SceneTestProbe::s_Type, kLevelWasLoaded,
                                                 &SceneTest_LevelWasLoaded);
    }
};
SceneTestRegistrar s_sceneTestRegistrar;

void SceneTest_Loaded(SInt32 handle, int mode)
{
    SceneTestEvents().push_back("loaded(" + SceneTestHandle(handle) + "," + std::to_string(mode) + ")");
}
void SceneTest_Unloaded(SInt32 handle)
{
    SceneTestEvents().push_back("unloaded(" + SceneTestHandle(handle) + ")");
}
void SceneTest_ActiveChanged(SInt32 previous, SInt32 next)
{
    SceneTestEvents().push_back("active(" + SceneTestHandle(previous) + "," + SceneTestHandle(next) + ")");
}
void SceneTest_RootMoved(GameObject* go, EngineSceneHandle previous)
{
    SceneTestEvents().push_back(std::string("moved(") + go->GetName() + "," + SceneTestHandle(previous) + ")");
}
void SceneTest_Merged(EngineSceneHandle source, EngineSceneHandle destination)
{
    SceneTestEvents().push_back("merged(" + SceneTestHandle(source) + "," + SceneTestHandle(destination) + ")");
}
const SceneScriptHooks s_sceneTestScriptHooks = {SceneTest_Loaded, SceneTest_Unloaded, SceneTest_ActiveChanged,
                                                 nullptr, nullptr};

} // namespace

void DestroySceneTestObjects()
{
    // By instance ID: destroying a root frees its children, which the list names too.
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(GameObject::GetTypeStatic(), objects, true);
    dynamic_array<SInt32> ids(kMemTempAlloc);
    for (Object* o : objects)
        ids.push_back(o->GetInstanceID());
    for (SInt32 id : ids)
    {
        GameObject* go = ResolveGameObject(id);
        if (go != nullptr && go->GetTransformPtr() != nullptr && go->GetTransformPtr()->GetParent() == nullptr)
            DestroyObjectImmediate(go);
    }
    objects.clear();
    Object::FindAllObjectsOfType(LevelGameManager::GetTypeStatic(), objects, true);
    for (Object* o : objects)
        DestroySingleObject(o);
    // Objects read from files: the next test's files hand out the same instance IDs again.
    objects.clear();
    Object::FindAllObjectsOfType(Object::GetTypeStatic(), objects, true);
    ids.clear();
    for (Object* o : objects)
        if (o->GetInstanceID() > 0 && !o->Is<Kovra::Component>() && !o->Is<GameObject>())
            ids.push_back(o->GetInstanceID());
    for (SInt32 id : ids)
        DestroySingleObject(Object::IDToPointer(id));
}

std::vector<std::string>& SceneTestEvents()
{
    static std::vector<std::string> s_events;
    return s_events;
}

std::string SceneTestHandle(SInt32 handle)
{
    return std::to_string(handle);
}

void InstallSceneTestRecorders()
{
    SceneTestEvents().clear();
    SetSceneScriptHooks(&s_sceneTestScriptHooks);
    GetEngineCallbacks().rootMovedBetweenScenes.Register(SceneTest_RootMoved);
    GetEngineCallbacks().scenesMerged.Register(SceneTest_Merged);
}

void RemoveSceneTestRecorders()
{
    SetSceneScriptHooks(nullptr);
    GetEngineCallbacks().rootMovedBetweenScenes.Unregister(SceneTest_RootMoved);
    GetEngineCallbacks().scenesMerged.Unregister(SceneTest_Merged);
}

void SceneManagerTest::SetUp()
{
    InitializeObjectModelSerialization();
    CreateRuntimeSceneManager();
    InstallSceneTestRecorders();
}

void SceneManagerTest::TearDown()
{
    RemoveSceneTestRecorders();
    DestroySceneTestObjects();
    DestroyRuntimeSceneManager();
    for (int slot = kFirstLevelManager; slot < kManagerCount; ++slot)
        SetManager(slot, nullptr);
}

SceneBuildList MakeSceneTestBuildList(std::initializer_list<const char*> scenePaths)
{
    SceneBuildList list;
    int index = 0;
    for (const char* path : scenePaths)
    {
        list.scenePaths.push_back(core::string(path));
        list.levelPaths.push_back(Format("level%d", index++));
    }
    return list;
}
