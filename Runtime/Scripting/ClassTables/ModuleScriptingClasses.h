// The scripting class tables of the feature modules: twelve modules (audio, director, UI,
// immediate-mode GUI, 3D physics, text rendering, web request, asset bundle, analytics, video,
// animation, XR) plus game center and 2D physics each keep a small table of the script classes and
// static script methods their native code needs, in their own assembly file. Each table is built
// by its first get (from its reader, not at script start-up), then rebuilt and released with the
// core-module table through the scripting manager's class-table lists.
// A required entry that cannot be found was logged when the table was built and stays null; an
// optional one stays null silently. Nothing is ever called through a null method entry.
// Main thread, no lock (the audio sample provider's notification is the one reader elsewhere: see
// GetAudioModuleScriptingClasses).
#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

#define KOVRA_CLASS_ENTRY(kind, nameSpace, className, member) ScriptingClassPtr member;
#define KOVRA_METHOD_ENTRY(kind, nameSpace, className, methodName, member) ScriptingMethodPtr member;

// Entries of "KovraEngine.AudioModule.dll", in the order of AudioModuleScriptingClasses.def.
struct AudioModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/AudioModuleScriptingClasses.def"
};

// Entries of "KovraEngine.DirectorModule.dll", in the order of DirectorModuleScriptingClasses.def.
struct DirectorModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/DirectorModuleScriptingClasses.def"
};

// Entries of "KovraEngine.UIModule.dll", in the order of UIModuleScriptingClasses.def.
struct UIModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/UIModuleScriptingClasses.def"
};

// Entries of "KovraEngine.IMGUIModule.dll", in the order of IMGUIModuleScriptingClasses.def.
struct IMGUIModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/IMGUIModuleScriptingClasses.def"
};

// Entries of "KovraEngine.PhysicsModule.dll", in the order of PhysicsModuleScriptingClasses.def.
struct PhysicsModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/PhysicsModuleScriptingClasses.def"
};

// Entries of "KovraEngine.TextRenderingModule.dll", in the order of TextRenderingModuleScriptingClasses.def.
struct TextRenderingModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/TextRenderingModuleScriptingClasses.def"
};

// Entries of "KovraEngine.KovraWebRequestModule.dll", in the order of KovraWebRequestModuleScriptingClasses.def.
struct KovraWebRequestModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/KovraWebRequestModuleScriptingClasses.def"
};

// Entries of "KovraEngine.AssetBundleModule.dll", in the order of AssetBundleModuleScriptingClasses.def.
struct AssetBundleModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/AssetBundleModuleScriptingClasses.def"
};

// Entries of "KovraEngine.KovraAnalyticsModule.dll", in the order of KovraAnalyticsModuleScriptingClasses.def.
struct KovraAnalyticsModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/KovraAnalyticsModuleScriptingClasses.def"
};

// Entries of "KovraEngine.VideoModule.dll", in the order of VideoModuleScriptingClasses.def.
struct VideoModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/VideoModuleScriptingClasses.def"
};

// Entries of "KovraEngine.AnimationModule.dll", in the order of AnimationModuleScriptingClasses.def.
struct AnimationModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/AnimationModuleScriptingClasses.def"
};

// Entries of "KovraEngine.XRModule.dll", in the order of XRModuleScriptingClasses.def.
struct XRModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/XRModuleScriptingClasses.def"
};

// Entries of "KovraEngine.GameCenterModule.dll", in the order of GameCenterModuleScriptingClasses.def.
struct GameCenterModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/GameCenterModuleScriptingClasses.def"
};

// Entries of "KovraEngine.Physics2DModule.dll", in the order of Physics2DModuleScriptingClasses.def.
struct Physics2DModuleScriptingClasses
{
#include "Runtime/Scripting/ClassTables/Physics2DModuleScriptingClasses.def"
};

#undef KOVRA_CLASS_ENTRY
#undef KOVRA_METHOD_ENTRY

// Per table: the get returns the current table, building it and registering its builder (one that
// builds only a missing table) and releaser (each once) when there is none; the build makes a fresh
// table current; the release frees it and nulls the pointer (the clear callback).
const AudioModuleScriptingClasses& GetAudioModuleScriptingClasses();
void BuildAudioModuleScriptingClasses();
void ReleaseAudioModuleScriptingClasses();
const DirectorModuleScriptingClasses& GetDirectorModuleScriptingClasses();
void BuildDirectorModuleScriptingClasses();
void ReleaseDirectorModuleScriptingClasses();
const UIModuleScriptingClasses& GetUIModuleScriptingClasses();
void BuildUIModuleScriptingClasses();
void ReleaseUIModuleScriptingClasses();
const IMGUIModuleScriptingClasses& GetIMGUIModuleScriptingClasses();
void BuildIMGUIModuleScriptingClasses();
void ReleaseIMGUIModuleScriptingClasses();
const PhysicsModuleScriptingClasses& GetPhysicsModuleScriptingClasses();
void BuildPhysicsModuleScriptingClasses();
void ReleasePhysicsModuleScriptingClasses();
const TextRenderingModuleScriptingClasses& GetTextRenderingModuleScriptingClasses();
void BuildTextRenderingModuleScriptingClasses();
void ReleaseTextRenderingModuleScriptingClasses();
const KovraWebRequestModuleScriptingClasses& GetKovraWebRequestModuleScriptingClasses();
void BuildKovraWebRequestModuleScriptingClasses();
void ReleaseKovraWebRequestModuleScriptingClasses();
const AssetBundleModuleScriptingClasses& GetAssetBundleModuleScriptingClasses();
void BuildAssetBundleModuleScriptingClasses();
void ReleaseAssetBundleModuleScriptingClasses();
const KovraAnalyticsModuleScriptingClasses& GetKovraAnalyticsModuleScriptingClasses();
void BuildKovraAnalyticsModuleScriptingClasses();
void ReleaseKovraAnalyticsModuleScriptingClasses();
const VideoModuleScriptingClasses& GetVideoModuleScriptingClasses();
void BuildVideoModuleScriptingClasses();
void ReleaseVideoModuleScriptingClasses();
const AnimationModuleScriptingClasses& GetAnimationModuleScriptingClasses();
void BuildAnimationModuleScriptingClasses();
void ReleaseAnimationModuleScriptingClasses();
const XRModuleScriptingClasses& GetXRModuleScriptingClasses();
void BuildXRModuleScriptingClasses();
void ReleaseXRModuleScriptingClasses();
const GameCenterModuleScriptingClasses& GetGameCenterModuleScriptingClasses();
void BuildGameCenterModuleScriptingClasses();
void ReleaseGameCenterModuleScriptingClasses();
const Physics2DModuleScriptingClasses& GetPhysics2DModuleScriptingClasses();
void BuildPhysics2DModuleScriptingClasses();
void ReleasePhysics2DModuleScriptingClasses();

// Invokers: each calls one method entry with the arguments given. With an exception slot, a script
// exception raised by the method is stored there and not logged; without one it is logged. When
// the entry is null (its lookup failed) nothing is called and the result is 0, false or nothing.
void CallInvokeOnAudioManagerUpdate(ScriptingExceptionPtr* outException = nullptr);
void CallInvokeOnAudioSourcePlay(ScriptingObjectPtr audioSource, ScriptingExceptionPtr* outException = nullptr);
void CallMakeMasterEventCurrent(SInt32 displayIndex, ScriptingExceptionPtr* outException = nullptr);
void CallGUIWindowDelegate(ScriptingObjectPtr callback, SInt32 windowID, SInt32 instanceID, ScriptingObjectPtr skin,
                           SInt32 forceRect, float width, float height, ScriptingObjectPtr style,
                           ScriptingExceptionPtr* outException = nullptr);
SInt32 CallGetGUITargetAttrValue(ScriptingObjectPtr type, const char* methodName,
                                 ScriptingExceptionPtr* outException = nullptr);
bool CallEndGUIFromException(ScriptingObjectPtr exception, ScriptingExceptionPtr* outException = nullptr);
void CallBeginGUI(SInt32 skinMode, SInt32 instanceID, SInt32 useGUILayout, ScriptingExceptionPtr* outException = nullptr);
void CallEndGUI(SInt32 layoutType, ScriptingExceptionPtr* outException = nullptr);
void CallMarkGUIChanged(ScriptingExceptionPtr* outException = nullptr);
void CallRemoveCapture(ScriptingExceptionPtr* outException = nullptr);
void CallTakeCapture(ScriptingExceptionPtr* outException = nullptr);
void CallSessionStateChanged(SInt32 sessionState, SInt64 sessionId, SInt64 sessionElapsedTime, bool sessionChanged,
                             ScriptingExceptionPtr* outException = nullptr);
void CallRemoteSettingsBeforeFetchFromServer(ScriptingExceptionPtr* outException = nullptr);
void CallRemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, SInt32 serverResponse,
                                       ScriptingExceptionPtr* outException = nullptr);
void CallRemoteSettingsUpdated(bool wasLastUpdatedFromServer, ScriptingExceptionPtr* outException = nullptr);
void CallClearManagedDescriptors(ScriptingExceptionPtr* outException = nullptr);
void CallClearManagedInstances(ScriptingExceptionPtr* outException = nullptr);
