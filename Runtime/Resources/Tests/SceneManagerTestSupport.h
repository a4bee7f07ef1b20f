// Shared by the scene tests: stand-in level-manager classes under the names the scene manager looks
// up, a component that counts its activations and deactivations, recorders of the scene callbacks
// and of the script-side scene events, and a fixture that owns the process's scene manager.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/Resources/SceneRecord.h"
#include "tools/serialized-file-writer/LiveObjectFileWriter.h"

// Two of the four level-manager classes exist in the tests; the other two slots stay empty.
class SceneTestRenderSettings : public LevelGameManager
{
    KOVRA_DECLARE_OBJECT(SceneTestRenderSettings, LevelGameManager)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    SceneTestRenderSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override { m_Name = name; }
    void AwakeWithMode(int mode) override { awakeModes.push_back(mode); }
    std::string m_Name;
    std::vector<int> awakeModes;
};

class SceneTestLightmapSettings : public LevelGameManager
{
    KOVRA_DECLARE_OBJECT(SceneTestLightmapSettings, LevelGameManager)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    SceneTestLightmapSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override { m_Name = name; }
    std::string m_Name;
};

class SceneTestActivationCounter : public Behaviour
{
    KOVRA_DECLARE_OBJECT(SceneTestActivationCounter, Behaviour)
public:
    SceneTestActivationCounter(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AwakeWithMode(int mode) override
    {
        Behaviour::AwakeWithMode(mode);
        ++awakes;
    }
    void Deactivate(int operation) override
    {
        Behaviour::Deactivate(operation);
        ++deactivations;
    }
    int awakes = 0;
    int deactivations = 0;
};

// An asset a scene owns or shares (named, with a value to tell copies apart).
class SceneTestAsset : public NamedObject
{
    KOVRA_DECLARE_OBJECT(SceneTestAsset, NamedObject)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    SceneTestAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
    }
    SInt32 m_Value = 0;
};

// A scene component: logs its awake ("awake <game object>") and "OnLevelWasLoaded" ("level <game
// object> <build index>") to SceneTestLog, and references an asset.
class SceneTestProbe : public Behaviour
{
    KOVRA_DECLARE_OBJECT(SceneTestProbe, Behaviour)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    SceneTestProbe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AwakeWithMode(int mode) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Asset, "m_Asset");
    }
    PPtr<Object> m_Asset;
};

inline constexpr SInt32 kSceneTestRenderSettingsID = 9411;
inline constexpr SInt32 kSceneTestLightmapSettingsID = 9412;
inline constexpr SInt32 kSceneTestAssetID = 9413;
inline constexpr SInt32 kSceneTestProbeID = 9414;

std::vector<std::string>& SceneTestLog();



// Every scene event as text, in order: "loaded(h,mode)", "unloaded(h)", "active(prev,new)" from the
// script hooks, "moved(go,prev)" and "merged(src,dst)" from the engine callbacks.
std::vector<std::string>& SceneTestEvents();
std::string SceneTestHandle(SInt32 handle); // "0" or the handle's number
void InstallSceneTestRecorders();
void RemoveSceneTestRecorders();

// A build list of the scene paths in "level<i>" files.
SceneBuildList MakeSceneTestBuildList(std::initializer_list<const char*> scenePaths);
// Destroys every root game object, every level manager and every object read from a file left over.
void DestroySceneTestObjects();

class SceneManagerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    RuntimeSceneManager& Manager() { return GetRuntimeSceneManager(); }
    static SceneBuildList MakeBuildList(std::initializer_list<const char*> scenePaths)
    {
        return MakeSceneTestBuildList(scenePaths);
    }
};
