// Loading script-backed objects against the stand-in scripting backend: the script reference is
// resolved and the instance rebuilt when the object is produced (before its data is read), the
// object-created callback's wrapper is bound or used as the instance, and script components wake
// in execution order without the caller's script context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/serialization/Tests/ScriptingStandIn.h"
#include "Runtime/serialization/files/Tests/FileTestClasses.h"
#include "Runtime/serialization/persistent/AwakeFromLoadQueue.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
constexpr SInt64 kScriptPathID = 1;
constexpr SInt64 kHostPathID = 2;
constexpr SInt64 kPlainPathID = 3;
constexpr SInt32 kHostSpeed = 33;

struct CallbackAnswers
{
    void* forHost = nullptr;
    void* forOthers = nullptr;
};
void* ScriptLoading_ObjectCreated(Object& object, void* userData)
{
    const CallbackAnswers& answers = *static_cast<CallbackAnswers*>(userData);
    return object.Is<SerStandInHost>() ? answers.forHost : answers.forOthers;
}

class ScriptLoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_WasPlaying = Object::IsPlayMode();
        Object::SetPlayMode(false);
        InitPathNamePersistentManager();
        InstallStandInScripting();
        char pattern[] = "/tmp/kovra_script_XXXXXX";
        m_Directory = mkdtemp(pattern);
    }
    void TearDown() override
    {
        for (SInt32 id : m_Loaded)
            DeleteObject(FindLoadedObject(id));
        CleanupPersistentManager();
        UninstallStandInScripting();
        Object::SetPlayMode(m_WasPlaying);
        for (const std::string& path : m_Written)
            unlink(path.c_str());
        rmdir(m_Directory.c_str());
    }

    // Path 1: the script asset "Mover" (or a plain asset); path 2: a host whose script is
    // (scriptFile, scriptPathID); path 3: a plain asset. The host's bytes carry the script field
    // when hostHasInstance.
    std::string WriteFile(SInt32 scriptFile, SInt64 scriptPathID, bool hostHasInstance,
                          bool firstIsScript = true)
    {
        FixtureFile file;
        file.typeTrees = false;
        FixtureType scriptType;
        scriptType.classID = kSerStandInScriptAssetID;
        FixtureType hostType;
        hostType.classID = kSerStandInHostID;
        hostType.scriptTypeIndex = 0;
        FixtureType plainType;
        plainType.classID = kSerTestAssetID;
        file.types = {scriptType, hostType, plainType};
        file.scriptTypes.push_back(FixtureScriptType{scriptFile, scriptPathID});
        FixtureExternal external;
        external.path = "elsewhere/Scripts.assets";
        file.externals.push_back(external);

        Object* script = firstIsScript ? static_cast<Object*>(NewStandInScriptAsset("Mover", "Game", 0))
                                       : static_cast<Object*>(NewAsset());
        SerStandInHost* host = NewStandInHost();
        host->m_Native = 5;
        if (hostHasInstance)
        {
            host->m_ManagedRef.RebuildInstanceFromClass(*host, &g_StandInMover, nullptr, nullptr);
            static_cast<StandInScriptObject*>(host->m_Instance)->fields[1] = kHostSpeed;
        }
        SerTestAsset* plain = NewAsset();
        Object* objects[] = {script, host, plain};
        for (UInt32 i = 0; i < 3; ++i)
        {
            FixtureObject object;
            object.pathID = SInt64(i + 1);
            object.typeField = i == 0 && !firstIsScript ? 2 : i;
            object.data = FixtureObjectBytes(*objects[i]);
            file.objects.push_back(object);
            DeleteObject(objects[i]);
        }
        InstallStandInScripting(); // forget what writing the fixture did
        const std::vector<UInt8> bytes = WriteSerializedFile(file);
        const std::string path = m_Directory + "/scripts" + std::to_string(m_Written.size()) + ".serialized";
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        m_Written.push_back(path);
        return path;
    }
    // Loads the whole file and answers the loaded host.
    SerStandInHost* LoadHost(const std::string& path)
    {
        PersistentManager& manager = GetPersistentManager();
        EXPECT_TRUE(manager.LoadFileCompletely(path.c_str()));
        for (SInt64 pathID : {kScriptPathID, kHostPathID, kPlainPathID})
            m_Loaded.push_back(manager.GetInstanceIDFromPathAndFileID(path.c_str(), pathID));
        Object* host = FindLoadedObject(m_Loaded[m_Loaded.size() - 2]);
        return host != nullptr && host->Is<SerStandInHost>() ? static_cast<SerStandInHost*>(host) : nullptr;
    }
    SInt32 IDOf(const std::string& path, SInt64 pathID)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(path.c_str(), pathID);
    }

    bool m_WasPlaying = false;
    std::string m_Directory;
    std::vector<std::string> m_Written;
    std::vector<SInt32> m_Loaded;
};
} // namespace

TEST_F(ScriptLoadingTest, ProducedHostGetsItsScriptAndInstanceBeforeItsDataIsRead)
{
    const std::string path = WriteFile(0, kScriptPathID, true);
    ScopedLogCapture log;
    SerStandInHost* host = LoadHost(path);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(host->m_ManagedRef.GetScript(), IDOf(path, kScriptPathID));
    EXPECT_EQ(host->m_ManagedRef.GetScriptClass(), &g_StandInMover);
    ASSERT_NE(host->m_Instance, nullptr);
    // The script field was read into the instance: it existed before the read.
    EXPECT_EQ(static_cast<StandInScriptObject*>(host->m_Instance)->fields[1], kHostSpeed);
    EXPECT_EQ(host->m_Native, 5);
    EXPECT_EQ(FindStandInCache(&g_StandInMover)->references, 1);
    EXPECT_EQ(StandInScripting().createdFor, std::vector<Object*>{host});
}

TEST_F(ScriptLoadingTest, ScriptsThatAreNotHereGiveNoClassAndAreNotLoaded)
{
    struct Case
    {
        const char* what;
        SInt32 scriptFile;
        SInt64 scriptPathID;
        const char* scriptPath; // null: this file
        bool firstIsScript;
    };
    const Case cases[] = {
        {"the script names a plain asset read before the host", 0, kScriptPathID, nullptr, false},
        {"the script is in a file that is not loaded", 1, 7, "elsewhere/Scripts.assets", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = WriteFile(c.scriptFile, c.scriptPathID, false, c.firstIsScript);
        ScopedLogCapture log;
        SerStandInHost* host = LoadHost(path);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(log.Count(), 0u); // in particular no refused recursive load
        const char* scriptPath = c.scriptPath != nullptr ? c.scriptPath : path.c_str();
        EXPECT_EQ(host->m_ManagedRef.GetScript(),
                  GetPersistentManager().GetInstanceIDFromPathAndFileID(scriptPath, c.scriptPathID));
        EXPECT_NE(host->m_ManagedRef.GetScript(), 0);
        EXPECT_EQ(host->m_ManagedRef.GetScriptClass(), nullptr);
        EXPECT_EQ(host->m_Instance, nullptr);
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("elsewhere/Scripts.assets"));
    }
}

TEST_F(ScriptLoadingTest, ObjectCreatedCallbackWrappers)
{
    struct Case
    {
        const char* what;
        StandInClass* hostWrapperClass;
        bool hostTakesWrapper;
    };
    const Case cases[] = {
        {"a wrapper of the script's class becomes the instance", &g_StandInMover, true},
        {"a wrapper of another class is not used", &g_StandInSpinner, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = WriteFile(0, kScriptPathID, true);
        StandInScriptingState& state = StandInScripting();
        CallbackAnswers answers;
        answers.forHost = NewStandInScriptObject(c.hostWrapperClass);
        answers.forOthers = NewStandInScriptObject(&g_StandInSpinner);
        GetPersistentManager().SetObjectCreatedCallback(&ScriptLoading_ObjectCreated, &answers);
        SerStandInHost* host = LoadHost(path);
        GetPersistentManager().SetObjectCreatedCallback(nullptr, nullptr);
        ASSERT_NE(host, nullptr);
        Object* script = FindLoadedObject(IDOf(path, kScriptPathID));
        Object* plain = FindLoadedObject(IDOf(path, kPlainPathID));

        // Objects without a script take the callback's answer as their script object.
        std::vector<std::pair<void*, Object*>> expectedBound = {{answers.forOthers, script},
                                                                {answers.forOthers, plain}};
        if (c.hostTakesWrapper)
            expectedBound.insert(expectedBound.begin() + 1, {answers.forHost, host});
        EXPECT_EQ(state.bound, expectedBound);
        EXPECT_EQ(host->m_Instance == answers.forHost, c.hostTakesWrapper);
        EXPECT_EQ(state.createdFor.size(), c.hostTakesWrapper ? 0u : 1u);
        ASSERT_NE(host->m_Instance, nullptr);
        EXPECT_EQ(static_cast<StandInScriptObject*>(host->m_Instance)->fields[1], kHostSpeed);
    }
}

TEST_F(ScriptLoadingTest, ScriptBucketWakesInExecutionOrderWithoutScriptContext)
{
    StandInScriptingState& state = StandInScripting();
    SerStandInScriptAsset* late = NewStandInScriptAsset("Mover", "Game", 100);
    SerStandInScriptAsset* early = NewStandInScriptAsset("Spinner", "", -5);
    SerStandInHost* hosts[4];
    SerStandInScriptAsset* scripts[4] = {late, early, nullptr, late};
    for (int i = 0; i < 4; ++i)
    {
        hosts[i] = NewStandInHost();
        if (scripts[i] != nullptr)
            hosts[i]->m_ManagedRef.SetScript(*hosts[i], scripts[i]->GetInstanceID(), nullptr);
    }
    SerTestAsset* asset = NewAsset();
    std::vector<SInt32> byID = {hosts[0]->GetInstanceID(), hosts[1]->GetInstanceID(),
                                hosts[2]->GetInstanceID(), hosts[3]->GetInstanceID()};
    std::sort(byID.begin(), byID.end());
    std::vector<SInt32> lateByID = {hosts[0]->GetInstanceID(), hosts[3]->GetInstanceID()};
    std::sort(lateByID.begin(), lateByID.end());
    const std::vector<SInt32> byOrder = {hosts[1]->GetInstanceID(), hosts[2]->GetInstanceID(), lateByID[0],
                                         lateByID[1]};

    int context = 0;
    for (bool inExecutionOrder : {true, false})
    {
        SCOPED_TRACE(inExecutionOrder);
        AwakeFromLoadQueue queue;
        for (int i = 3; i >= 0; --i)
            queue.Add(*hosts[i]);
        queue.Add(*asset);
        EXPECT_EQ(queue.GetBucket(AwakeFromLoadQueue::kScriptBucket).size(), 4u);
        state.awakes.clear();
        state.threadFirst = &context;
        state.threadSecond = &context;
        if (inExecutionOrder)
            queue.AwakeAllInExecutionOrder(kDidLoadFromDisk);
        else
            queue.AwakeAll(kDidLoadFromDisk);
        std::vector<SInt32> order;
        for (const auto& awake : state.awakes)
        {
            order.push_back(awake.first);
            EXPECT_EQ(awake.second, nullptr); // the context was hidden during the awake
        }
        EXPECT_EQ(order, inExecutionOrder ? byOrder : byID);
        EXPECT_EQ(state.threadFirst, &context);
        EXPECT_EQ(state.threadSecond, &context);
    }
    for (SerStandInHost* host : hosts)
        DeleteObject(host);
    DeleteObject(late);
    DeleteObject(early);
    DeleteObject(asset);
}
