#include "tools/sample-data/SampleData.h"

#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Resources/PreloadData.h"
#include "Runtime/Resources/ResourcesTypes.h"
#include "Runtime/Scripting/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "tools/serialized-file-writer/LiveObjectFileWriter.h"

namespace
{
// The first scene: a root "World" with a small hierarchy under it, enough for the player's per-second
// line to count objects and for loading to build real transform hierarchies.
constexpr int kSampleBranches = 4;
constexpr int kSampleLeavesPerBranch = 3;

bool WriteSampleTextFile(const std::string& path, const char* text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fputs(text, file) >= 0;
    return std::fclose(file) == 0 && written;
}
// Two key axes and a button, as a game starts with: arrows or WASD, and the left control key or the
// first mouse button (which a touch holds).
dynamic_array<InputAxis> SampleInputAxes()
{
    struct AxisKeys
    {
        const char* name;
        const char* negative;
        const char* positive;
        const char* altNegative;
        const char* altPositive;
    };
    const AxisKeys keys[] = {{"Horizontal", "left", "right", "a", "d"},
                             {"Vertical", "down", "up", "s", "w"},
                             {"Fire1", "", "left ctrl", "", "mouse 0"}};
    dynamic_array<InputAxis> axes(kMemTempAlloc);
    for (const AxisKeys& k : keys)
    {
        InputAxis& axis = axes.emplace_back();
        axis.m_Name = k.name;
        axis.negativeButton = k.negative;
        axis.positiveButton = k.positive;
        axis.altNegativeButton = k.altNegative;
        axis.altPositiveButton = k.altPositive;
        axis.gravity = 3.0f;
        axis.sensitivity = 3.0f;
        axis.dead = 0.001f;
        axis.snap = true;
    }
    return axes;
}

// The script assemblies the player opens when the script runtime manager wakes: the engine's
// umbrella assembly first (the engine looks its classes up there), then the core module, which a
// class missing from the umbrella is searched in (its kind word has bit 1 set), then the asset-bundle
// module.
ScriptRuntimeManager* CreateSampleScriptRuntimeManager()
{
    // Not woken: waking opens the assemblies and builds the class tables, the player's work at start.
    auto* manager = static_cast<ScriptRuntimeManager*>(
        Object::CreateInstanceOfType(ScriptRuntimeManager::GetTypeStatic(), kMemBaseObject));
    if (manager == nullptr)
        return nullptr;
    manager->ResetToDefaults();
    manager->SetAssemblyList(dynamic_array<core::string>{"KovraEngine.dll", "KovraEngine.CoreModule.dll",
                                                                 "KovraEngine.AssetBundleModule.dll"},
                             dynamic_array<SInt32>{0, 1 << 1, 1 << 1});
    return manager;
}
} // namespace

void RegisterSampleDataTypes()
{
    RegisterBaseClassesTypes();
    RegisterResourcesTypes();
    RegisterScriptingTypes();
    RegisterPlayerTypes();
    TypeRegistry::Finalize();
    InitializeObjectModelSerialization();
}

bool BuildSampleData(const std::string& dataFolder, const std::string& serializedFolder,
                     SampleDataSummary* outSummary)
{
    mkdir(dataFolder.c_str(), 0755);
    const std::string filesFolder = serializedFolder.empty() ? dataFolder : serializedFolder;
    mkdir(filesFolder.c_str(), 0755);
    const std::string managed = dataFolder + "/Managed";
    mkdir(managed.c_str(), 0755);
    struct stat info = {};
    if (stat(managed.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        std::fprintf(stderr, "sample-data: cannot create the folder '%s'\n", managed.c_str());
        return false;
    }
    if (!WriteSampleTextFile(dataFolder + "/boot.config", "preload-manager-thread-stack-size=0\n"))
    {
        std::fprintf(stderr, "sample-data: cannot write '%s/boot.config'\n", dataFolder.c_str());
        return false;
    }

    std::vector<Object*> owned; // destroyed once written
    std::vector<LiveObjectFile> files;

    TagManager* tags = CreateObjectFromCode<TagManager>();
    tags->AddTag("Player");
    tags->SetLayerName(8, "Gameplay");
    owned.push_back(tags);
    PlayerSettings* player = CreateObjectFromCode<PlayerSettings>();
    player->productName = "Kovra Sample";
    player->companyName = "Kovra";
    player->bundleVersion = "0.1";
    player->showSplashScreen = false;
    owned.push_back(player);
    BuildSettings* build = CreateObjectFromCode<BuildSettings>();
    build->scenes.push_back(core::string("Assets/Scenes/Sample.kovra"));
    owned.push_back(build);
    TimeManager* time = CreateObjectFromCode<TimeManager>();
    owned.push_back(time);
    InputManager* input = CreateObjectFromCode<InputManager>();
    input->SetAxes(SampleInputAxes());
    owned.push_back(input);
    ScriptRuntimeManager* scripting = CreateSampleScriptRuntimeManager();
    if (scripting == nullptr)
    {
        std::fprintf(stderr, "sample-data: cannot create the script runtime manager\n");
        for (Object* object : owned)
            DestroySingleObject(object);
        return false;
    }
    owned.push_back(scripting);
    files.push_back(
        {"globalgamemanagers", {{1, tags}, {2, player}, {3, build}, {4, time}, {5, input}, {6, scripting}}});

    LiveObjectFile level{"level0", {}};
    SInt64 nextPathID = 1;
    int gameObjects = 0;
    auto addGameObject = [&](const char* name, Transform* parent) {
        GameObject* go = CreateGameObject(name);
        if (parent != nullptr)
            go->GetTransformPtr()->SetParent(parent, false);
        else
            owned.push_back(go);
        level.objects.push_back({nextPathID++, go});
        level.objects.push_back({nextPathID++, go->GetTransformPtr()});
        ++gameObjects;
        return go->GetTransformPtr();
    };
    Transform* world = addGameObject("World", nullptr);
    for (int branch = 0; branch < kSampleBranches; ++branch)
    {
        const std::string branchName = "Branch" + std::to_string(branch);
        Transform* node = addGameObject(branchName.c_str(), world);
        for (int leaf = 0; leaf < kSampleLeavesPerBranch; ++leaf)
            addGameObject((branchName + "Leaf" + std::to_string(leaf)).c_str(), node);
    }
    files.push_back(level);

    PreloadData* preload = CreateObjectFromCode<PreloadData>();
    owned.push_back(preload);
    files.push_back({"sharedassets0.assets", {{1, preload}}});

    const bool written = WriteLiveObjectFiles(filesFolder, files);
    for (Object* object : owned)
    {
        if (object->Is<GameObject>())
            DestroyObjectImmediate(object);
        else
            DestroySingleObject(object);
    }
    if (!written)
    {
        std::fprintf(stderr, "sample-data: cannot write the serialized files into '%s'\n", filesFolder.c_str());
        return false;
    }
    if (outSummary != nullptr)
    {
        outSummary->gameObjectCount = gameObjects;
        outSummary->fileCount = static_cast<int>(files.size());
    }
    return true;
}
