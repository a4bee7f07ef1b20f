// A script component loaded from a serialized file through the persistent manager, with the real
// script asset and script serialization hooks: the component gets its script's class and instance
// when it is produced, wakes with Awake and OnEnable, and runs Start and its updates in the next
// frame; a component whose script is not in the file keeps no instance and reports nothing it cannot.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <unistd.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestScripts.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/files/SerializedFile.h"
#include "Runtime/serialization/persistent/PersistentManager.h"
#include "tools/serialized-file-writer/SerializedFileWriter.h"

namespace behaviourtests
{
namespace
{
// Writing needs references in file form: the fixture answers them from its own table.
std::vector<std::pair<SInt32, SInt64>> s_loadingWritePathIDs;
void LoadingTest_InstanceIDToFileLocalID(SInt32 instanceID, FileLocalIdentifier* outID)
{
    *outID = FileLocalIdentifier();
    for (const auto& entry : s_loadingWritePathIDs)
        if (entry.first == instanceID)
            outID->pathID = entry.second;
}
const PersistentManagerHooks kLoadingWriteHooks = {nullptr, &LoadingTest_InstanceIDToFileLocalID, nullptr, nullptr};

class ScriptBehaviourLoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectModelSerialization();
        char pattern[] = "/tmp/kovra_scripts_XXXXXX";
        m_Directory = mkdtemp(pattern);
        BehaviourTestEvents().clear();
    }
    void TearDown() override
    {
        for (SInt32 id : m_Loaded)
            if (Object* object = FindLoadedObject(id); object != nullptr && object->Is<GameObject>())
                DestroyObjectImmediate(object);
        for (SInt32 id : m_Loaded)
            if (Object* object = FindLoadedObject(id))
                DestroyObjectImmediate(object);
        CleanupPersistentManager();
        unlink(m_Path.c_str());
        rmdir(m_Directory.c_str());
        BehaviourTestEvents().clear();
        SetNextScriptTag(nullptr);
    }

    // Path 1 a script asset of Recorder (left out of the file when scriptInFile is false: the
    // references then name path 9, which the file lacks), paths 2-4 a game object "Loaded" with its
    // transform and a script component running that script.
    void WriteAndLoad(bool scriptInFile)
    {
        const SInt64 scriptPathID = scriptInFile ? 1 : 9;
        ScriptAsset* script = CreateScriptAssetForClass(Recorder::StaticClass());
        GameObject* go = CreateGameObject("Loaded", false);
        auto* component = static_cast<ScriptBehaviour*>(AddComponent(*go, ScriptBehaviour::GetTypeStatic()));
        component->GetManagedScriptReference().SetScriptReference(script->GetInstanceID());
        go->SetActive(true); // written active; no instance, so nothing runs here
        Object* objects[] = {script, go, go->GetTransformPtr(), component};
        s_loadingWritePathIDs.clear();
        for (int i = 0; i < 4; ++i)
            s_loadingWritePathIDs.push_back({objects[i]->GetInstanceID(), i == 0 ? scriptPathID : i + 1});
        SetPersistentManagerHooks(&kLoadingWriteHooks);
        FixtureFile file;
        file.scriptTypes.push_back(FixtureScriptType{0, scriptPathID});
        const SInt32 classIDs[] = {115, 1, 4, 114};
        for (int i = scriptInFile ? 0 : 1; i < 4; ++i)
        {
            m_Trees.emplace_back(kMemTypeTree);
            GenerateTypeTree(*objects[i], m_Trees.back(), 0);
            FixtureType type;
            type.classID = classIDs[i];
            type.tree = &m_Trees.back();
            if (classIDs[i] == 114)
                type.scriptTypeIndex = 0;
            file.types.push_back(type);
            FixtureObject object;
            object.pathID = i + 1;
            object.typeField = static_cast<UInt32>(file.types.size() - 1);
            object.data = FixtureObjectBytes(*objects[i], kReadWriteFromSerializedFile);
            file.objects.push_back(object);
        }
        SetPersistentManagerHooks(nullptr);
        DestroyObjectImmediate(go);
        DestroyObjectImmediate(script);

        m_Path = m_Directory + "/level.serialized";
        ASSERT_TRUE(WriteSerializedFileTo(file, m_Path.c_str()));
        InitPathNamePersistentManager();
        PersistentManager& manager = GetPersistentManager();
        dynamic_array<SInt32> ids;
        ASSERT_TRUE(manager.LoadFileCompletely(m_Path.c_str(), nullptr, &ids, -1, kLoadFileFresh, nullptr, kLockNone));
        manager.IntegrateAllThreadedObjects();
        ASSERT_EQ(ids.size(), scriptInFile ? 4u : 3u);
        m_Loaded.assign(ids.begin(), ids.end());
    }
    ScriptBehaviour* LoadedComponent() const
    {
        Object* object = FindLoadedObject(m_Loaded.back());
        return object != nullptr && object->Is<ScriptBehaviour>() ? static_cast<ScriptBehaviour*>(object) : nullptr;
    }

    std::string m_Directory, m_Path;
    std::deque<TypeTree> m_Trees; // the file's types point into it
    std::vector<SInt32> m_Loaded;
};
} // namespace

TEST_F(ScriptBehaviourLoadingTest, LoadedComponentRunsItsScript)
{
    SetNextScriptTag("L");
    WriteAndLoad(true);
    ScriptBehaviour* component = LoadedComponent();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetManagedScriptReference().GetScript(), m_Loaded[0]);
    ASSERT_NE(component->GetInstance(), nullptr);
    EXPECT_EQ(aotrun::ObjectGetClass(component->GetInstance()), Recorder::StaticClass());
    // One cache for the class, shared by the script asset and the component.
    auto* script = static_cast<ScriptAsset*>(FindLoadedObject(m_Loaded[0]));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(component->GetScriptCache(), script->GetScriptCache());
    EXPECT_EQ(BehaviourTestEvents(), (std::vector<std::string>{"L Awake", "L OnEnable"}));
    RunScriptFrame();
    EXPECT_EQ(BehaviourTestEvents(), (std::vector<std::string>{"L Awake", "L OnEnable", "L Start", "L FixedUpdate",
                                                               "L Update", "L LateUpdate"}));
}

TEST_F(ScriptBehaviourLoadingTest, ComponentWhoseScriptIsNotThereKeepsNoInstance)
{
    ScopedLogCapture capture;
    WriteAndLoad(false);
    ScriptBehaviour* component = LoadedComponent();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetInstance(), nullptr);
    EXPECT_EQ(component->GetManagedScriptReference().GetScript(),
              GetPersistentManager().GetInstanceIDFromPathAndFileID(m_Path.c_str(), 9));
    RunScriptFrame();
    EXPECT_TRUE(BehaviourTestEvents().empty());
    // In play mode: the class error text when the instance is built, then the missing-script warning
    // when the reference is read (before the component is linked to its game object).
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Records()[0].message, "The referenced script (Unknown) on this Behaviour is missing!");
    EXPECT_EQ(capture.Records()[1].message, "The referenced script on this Behaviour (Game Object '<null>') is missing!");
    for (const CapturedLogRecord& record : capture.Records())
        EXPECT_EQ(record.mode, kLogModeScriptingWarning);
}
} // namespace behaviourtests
