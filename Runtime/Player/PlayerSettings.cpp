// The player settings and build settings managers.
#include "Runtime/Player/PlayerSettings.h"

#include <cstdio>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/StringUtils.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT(PlayerSettings, kPlayerSettingsClassID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(PlayerSettings)
KOVRA_IMPLEMENT_OBJECT(BuildSettings, kBuildSettingsClassID);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(BuildSettings)

PlayerSettings::PlayerSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), colorGamuts(label)
{
}
PlayerSettings::~PlayerSettings() = default;

void PlayerSettings::AwakeWithMode(int mode)
{
    Super::AwakeWithMode(mode);
    SetManager(kPlayerSettings, this);
    SetTargetFrameRate(targetFrameRate);
}

bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    switch (orientation)
    {
    case kPortrait: return allowedAutorotateToPortrait;
    case kPortraitUpsideDown: return allowedAutorotateToPortraitUpsideDown;
    case kLandscapeRight: return allowedAutorotateToLandscapeRight;
    case kLandscapeLeft: return allowedAutorotateToLandscapeLeft;
    default: LOG_ERROR("orientation out of range"); return false;
    }
}

BuildSettings::BuildSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), scenes(label), graphicsDeviceTypes(label)
{
}
BuildSettings::~BuildSettings() = default;

void BuildSettings::AwakeWithMode(int mode)
{
    Super::AwakeWithMode(mode);
    SetManager(kBuildSettings, this);
    if (RuntimeSceneManager* sceneManager = GetRuntimeSceneManagerPtr())
    {
        SceneBuildList list;
        for (int i = 0; i < GetSceneCount(); ++i)
        {
            list.scenePaths.push_back(scenes[i]);
            list.levelPaths.push_back(GetLevelPathAt(i));
        }
        sceneManager->SetBuildScenes(list);
    }
}

core::string BuildSettings::GetScenePathAt(int buildIndex) const
{
    return buildIndex >= 0 && buildIndex < GetSceneCount() ? scenes[buildIndex] : core::string();
}

Hash128 BuildSettings::GetRuntimeClassHash(const TypeDescriptor* type) const
{
    if (type != nullptr)
        for (const auto& entry : runtimeClassHashes)
            if (entry.first == type->persistentTypeID)
                return entry.second.value;
    return Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& scriptID) const
{
    for (const auto& entry : scriptHashes)
        if (entry.first.value == scriptID)
            return entry.second.value;
    return Hash128();
}

core::string BuildSettings::GetLevelPathAt(int buildIndex)
{
    char name[32];
    snprintf(name, sizeof(name), "level%d", buildIndex);
    return core::string(name);
}

int BuildSettings::GetSceneIndex(const char* nameOrPath) const
{
    SceneBuildList list;
    for (const core::string& scene : scenes)
        list.scenePaths.push_back(scene);
    return list.GetSceneIndex(nameOrPath);
}

core::string BuildSettings::CompleteScenePath(const char* path)
{
    core::string result;
    if (!StartsWithCaseInsensitive(path, "Assets/"))
        result += "Assets/";
    result += path;
    if (!EndsWithCaseInsensitive(path, ".kovra"))
        result += ".kovra";
    return result;
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetManagerPtr(kPlayerSettings));
}

ColorSpaceSetting GetActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return kUnknownColorSpace;
    // Anything but linear renders as gamma: a damaged value must not switch the pipeline's maths.
    return settings->activeColorSpace == kLinearColorSpace ? kLinearColorSpace : kGammaColorSpace;
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerPtr(kBuildSettings));
}

namespace
{
int s_TargetFrameRate = -1;
int s_QualityVSyncCount = 0;
} // namespace

int GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

void SetTargetFrameRate(int framesPerSecond)
{
    s_TargetFrameRate = framesPerSecond;
}

int GetQualityVSyncCount()
{
    return s_QualityVSyncCount;
}

void SetQualityVSyncCount(int count)
{
    s_QualityVSyncCount = count;
}

void RegisterPlayerTypes()
{
    RegisterNativeType(TimeManager::s_Type);
    RegisterNativeType(PlayerSettings::s_Type);
    RegisterNativeType(BuildSettings::s_Type);
    RegisterNativeType(InputManager::s_Type);
}

namespace
{
// Linked in with the settings managers: registers before any code can finalise the registry.
struct PlayerTypes_StaticRegistration
{
    PlayerTypes_StaticRegistration() { RegisterPlayerTypes(); }
};
PlayerTypes_StaticRegistration s_playerTypesStaticRegistration;
}
