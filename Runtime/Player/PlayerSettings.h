// The player's global settings managers: PlayerSettings (orientation, splash, input back ends,
// background running) and BuildSettings (the scenes of the build, by build index). Both are loaded
// with the other global managers from the data folder; each takes its manager entry when it wakes.
// The class IDs and the entries below are this module's choice: nothing else fixes them.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/serialization/SerializedHash128.h"
#include "Runtime/serialization/SerializedMap.h"

inline constexpr SInt32 kTimeManagerClassID = 7001;
inline constexpr SInt32 kPlayerSettingsClassID = 7002;
inline constexpr SInt32 kBuildSettingsClassID = 7003;

// Screen orientations as the settings store them.
enum ScreenOrientationSetting : int
{
    kPortrait = 0,
    kPortraitUpsideDown = 1,
    kLandscapeRight = 2,
    kLandscapeLeft = 3,
    kAutoRotation = 4,
};

// The colour space the game renders in; GetActiveColorSpace answers kUnknownColorSpace before the
// settings are loaded.
enum ColorSpaceSetting : int
{
    kUnknownColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

class PlayerSettings : public GlobalGameManager
{
    KOVRA_DECLARE_OBJECT(PlayerSettings, GlobalGameManager)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    PlayerSettings(MemLabelId label, ObjectCreationMode mode);
    ~PlayerSettings() override;
    void AwakeWithMode(int mode) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetDefaultScreenOrientation() const { return defaultScreenOrientation; }
    // Index 0..3: portrait, upside down, landscape right, landscape left. Another index logs
    // "orientation out of range" and answers false.
    bool GetAutorotationAllowed(int orientation) const;

    core::string productName;
    core::string companyName;
    core::string bundleVersion;
    SInt32 defaultScreenOrientation = kAutoRotation;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool runInBackground = false;
    bool showSplashScreen = true;
    bool enableNativePlatformBackendsForNewInputSystem = false;
    bool disableOldInputManagerSupport = false;
    SInt32 accelerometerFrequency = 60;
    SInt32 targetFrameRate = -1; // -1: the platform's own rate
    // What the display and its surfaces are asked for (read by the screen and graphics set-up).
    SInt32 activeColorSpace = kGammaColorSpace;
    dynamic_array<SInt32> colorGamuts; // by preference; the display takes the first it supports
    bool iosUseCustomAppBackgroundBehavior = false;
    bool hideHomeButton = false;
    bool disableDepthAndStencilBuffers = false;
    bool metalFramebufferOnly = false;
    SInt32 deferSystemGesturesMode = 0;       // a mask of screen edges
    SInt32 framebufferDepthMemorylessMode = 0; // 1 always, 2 automatic
    SInt32 targetPixelDensity = 30;
    SInt32 resolutionScalingMode = 0;
};

class BuildSettings : public GlobalGameManager
{
    KOVRA_DECLARE_OBJECT(BuildSettings, GlobalGameManager)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    BuildSettings(MemLabelId label, ObjectCreationMode mode);
    ~BuildSettings() override;
    // Takes the manager entry and hands the scene list to the scene manager.
    void AwakeWithMode(int mode) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetSceneCount() const { return static_cast<int>(scenes.size()); }
    // "" when the index is out of range.
    core::string GetScenePathAt(int buildIndex) const;
    // The level file of a build index: "level<index>".
    static core::string GetLevelPathAt(int buildIndex);
    // See SceneBuildList::GetSceneIndex.
    int GetSceneIndex(const char* nameOrPath) const;
    // "Assets/" in front unless the path starts with it, ".kovra" after unless it ends with it
    // (both tests ignore ASCII case).
    static core::string CompleteScenePath(const char* path);
    // The hashes the build recorded for a native class and for a script (by the script's ID), which
    // bundles and serialized files without type trees are checked against; all zero when absent.
    Hash128 GetRuntimeClassHash(const TypeDescriptor* type) const;
    Hash128 GetScriptHash(const Hash128& scriptID) const;

    dynamic_array<core::string> scenes; // scene paths by build index
    bool isDevelopmentBuild = false;
    bool usesOnMouseEvents = false;
    // What the build was made for: its graphics device types (8 OpenGL ES 2, 11 OpenGL ES 3,
    // 16 Metal) in order of preference, and the rendering features it kept.
    dynamic_array<SInt32> graphicsDeviceTypes;
    bool enableDynamicBatching = false;
    bool hasShadows = false;
    bool hasSoftShadows = false;
    bool hasLocalLightShadows = false;
    SerializedMap<SInt32, SerializedHash128> runtimeClassHashes{kMemDefault}; // persistent class ID -> hash
    SerializedMap<SerializedHash128, SerializedHash128> scriptHashes{kMemDefault}; // script ID -> hash
};

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(productName, "productName");
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(showSplashScreen, "m_ShowKovraSplashScreen");
    transfer.Transfer(enableNativePlatformBackendsForNewInputSystem, "enableNativePlatformBackendsForNewInputSystem");
    transfer.Transfer(disableOldInputManagerSupport, "disableOldInputManagerSupport");
    transfer.Align();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Transfer(targetFrameRate, "targetFrameRate");
    transfer.Transfer(activeColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(colorGamuts, "m_ColorGamuts");
    transfer.Transfer(iosUseCustomAppBackgroundBehavior, "iosUseCustomAppBackgroundBehavior");
    transfer.Transfer(hideHomeButton, "hideHomeButton");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Transfer(metalFramebufferOnly, "metalFramebufferOnly");
    transfer.Align();
    transfer.Transfer(deferSystemGesturesMode, "deferSystemGesturesMode");
    transfer.Transfer(framebufferDepthMemorylessMode, "framebufferDepthMemorylessMode");
    transfer.Transfer(targetPixelDensity, "targetPixelDensity");
    transfer.Transfer(resolutionScalingMode, "resolutionScalingMode");
}

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(isDevelopmentBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Align();
    transfer.Transfer(graphicsDeviceTypes, "m_GraphicsAPIs");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Align();
    transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
    transfer.Transfer(scriptHashes, "scriptHashes");
}

// Null before the global managers are loaded.
PlayerSettings* GetPlayerSettingsPtr();
// The player settings' colour space; kUnknownColorSpace without them.
ColorSpaceSetting GetActiveColorSpace();
BuildSettings* GetBuildSettingsPtr();

// The frame rate the game asks for, in frames per second; -1 (or any value below 1) leaves the
// platform's own rate. Loading the player settings sets it from their targetFrameRate; scripts
// change it at run time. The host's frame clock follows it.
int GetTargetFrameRate();
void SetTargetFrameRate(int framesPerSecond);

// The vertical-sync count of the current quality level: how many display refreshes each frame
// waits for (0: none).
int GetQualityVSyncCount();
void SetQualityVSyncCount(int count);

// The classes of this module's managers, for the type registry; call before it is finalised.
void RegisterPlayerTypes();
