// Stand-ins and recorders for the scene tests.
#include "Runtime/Resources/Tests/SceneManagerTestSupport.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Resources/LoadSceneOperation.h"
#include "Runtime/Resources/ResourcesTypes.h"
#include "Runtime/serialization/TransferPasses.h"
#include "Runtime/serialization/files/Tests/FileTestClasses.h"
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

// The writing side: each live object's file and path ID, for the references the objects hold.
struct SceneTest_Location
{
    SInt32 instanceID;
    size_t file;
    SInt64 pathID;
};
std::vector<SceneTest_Location> s_writeLocations;
size_t s_writingFile = 0;
std::vector<std::vector<size_t>> s_writeExternals; // per file: the files it references, in entry order

void SceneTest_InstanceIDToFileLocalID(SInt32 instanceID, FileLocalIdentifier* outID)
{
    *outID = FileLocalIdentifier();
    for (const SceneTest_Location& location : s_writeLocations)
    {
        if (location.instanceID != instanceID)
            continue;
        outID->pathID = location.pathID;
        if (location.file == s_writingFile)
            return;
        std::vector<size_t>& externals = s_writeExternals[s_writingFile];
        size_t index = 0;
        while (index < externals.size() && externals[index] != location.file)
            ++index;
        if (index == externals.size())
            externals.push_back(location.file);
        outID->fileID = static_cast<SInt32>(index + 1);
        return;
    }
}
const PersistentManagerHooks s_sceneTestWriteHooks = {nullptr, &SceneTest_InstanceIDToFileLocalID, nullptr,
                                                      nullptr};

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
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(GameObject::GetTypeStatic(), objects, true);
    for (Object* o : objects)
    {
        GameObject* go = ResolveGameObject(o != nullptr ? o->GetInstanceID() : 0);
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
    for (Object* o : objects)
        if (o->GetInstanceID() > 0 && !o->Is<Kovra::Component>() && !o->Is<GameObject>())
            DestroySingleObject(o);
}

void WriteSceneTestFiles(const std::string& directory, const std::vector<SceneTestFile>& files)
{
    s_writeLocations.clear();
    s_writeExternals.assign(files.size(), std::vector<size_t>());
    for (size_t f = 0; f < files.size(); ++f)
        for (const auto& entry : files[f].objects)
            s_writeLocations.push_back({entry.second->GetInstanceID(), f, entry.first});
    SetPersistentManagerHooks(&s_sceneTestWriteHooks);
    for (size_t f = 0; f < files.size(); ++f)
    {
        s_writingFile = f;
        FixtureFile file;
        std::vector<TypeTree> trees;
        trees.reserve(files[f].objects.size());
        std::vector<const TypeDescriptor*> typeOfTree;
        // Files list their objects by ascending path ID.
        std::vector<std::pair<SInt64, Object*>> objects = files[f].objects;
        std::sort(objects.begin(), objects.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : objects)
        {
            const TypeDescriptor* type = entry.second->GetType();
            size_t index = 0;
            while (index < typeOfTree.size() && typeOfTree[index] != type)
                ++index;
            if (index == typeOfTree.size())
            {
                typeOfTree.push_back(type);
                trees.push_back(MakeClassTree(*entry.second));
            }
            FixtureObject object;
            object.pathID = entry.first;
            object.typeField = static_cast<UInt32>(index);
            object.data = FixtureObjectBytes(*entry.second, kReadWriteFromSerializedFile);
            file.objects.push_back(object);
        }
        for (size_t t = 0; t < typeOfTree.size(); ++t)
        {
            FixtureType type;
            type.classID = typeOfTree[t]->persistentTypeID;
            type.tree = &trees[t];
            file.types.push_back(type);
        }
        for (size_t external : s_writeExternals[f])
        {
            FixtureExternal entry;
            entry.path = files[external].name.c_str();
            file.externals.push_back(entry);
        }
        const std::vector<UInt8> bytes = WriteSerializedFile(file);
        const std::string path = directory + "/" + files[f].name;
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    SetPersistentManagerHooks(nullptr);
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
