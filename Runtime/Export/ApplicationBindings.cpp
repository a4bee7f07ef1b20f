// Native halves of KovraEngine.Application: quit requests, the play state, the platform code, the
// player's folders and settings. The target frame rate is QualitySettingsBindings.cpp's; opening a
// URL and the system language are the platform's (platform/ios registers them).
#include "Runtime/Core/Environment/ApplicationFolders.h"
#include "Runtime/Core/Environment/EngineVersion.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
// The platform code scripts see for this player.
constexpr SInt32 kApplicationBindings_PlatformCode = 8;

void Application_CUSTOM_Quit(SInt32 exitCode)
{
    RequestQuit(exitCode);
}
void Application_CUSTOM_CancelQuit()
{
    CancelQuit();
}
bool Application_Get_Custom_PropIsPlaying()
{
    return ArePlayerManagersLoaded();
}
bool Application_CUSTOM_IsPlaying(ScriptingObjectPtr object)
{
    if (GetCachedPtrFromScriptingWrapper(object) == nullptr)
        RaiseNullReferenceExceptionEmpty();
    return ArePlayerManagersLoaded();
}
SInt32 Application_Get_Custom_PropPlatform()
{
    return kApplicationBindings_PlatformCode;
}
bool Application_Get_Custom_PropRunInBackground()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->runInBackground;
}
// Background running is the shell's decision on this platform.
void Application_Set_Custom_PropRunInBackground(bool) {}
ScriptingStringPtr Application_Get_Custom_PropStreamingAssetsPath()
{
    core::string path(GetPlayerDataFolder() ? GetPlayerDataFolder() : "", kMemTempAlloc);
    path.append("/streaming");
    return ScriptingStringNew(path.c_str());
}
ScriptingStringPtr Application_Get_Custom_PropPersistentDataPath()
{
    return ScriptingStringNew(GetPersistentDataPath().c_str());
}
ScriptingStringPtr Application_Get_Custom_PropKovraVersion()
{
    return ScriptingStringNew(EngineVersionText());
}
void Application_Set_Custom_PropBackgroundLoadingPriority(SInt32 priority)
{
    if (priority < kLowPriority || priority > kHighPriority)
        return;
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->SetThreadPriority(static_cast<ThreadPriority>(priority));
}

} // namespace

void RegisterApplicationBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.Application::Quit", reinterpret_cast<const void*>(&Application_CUSTOM_Quit)},
        {"KovraEngine.Application::CancelQuit", reinterpret_cast<const void*>(&Application_CUSTOM_CancelQuit)},
        {"KovraEngine.Application::get_isPlaying", reinterpret_cast<const void*>(&Application_Get_Custom_PropIsPlaying)},
        {"KovraEngine.Application::IsPlaying", reinterpret_cast<const void*>(&Application_CUSTOM_IsPlaying)},
        {"KovraEngine.Application::get_platform", reinterpret_cast<const void*>(&Application_Get_Custom_PropPlatform)},
        {"KovraEngine.Application::get_runInBackground",
         reinterpret_cast<const void*>(&Application_Get_Custom_PropRunInBackground)},
        {"KovraEngine.Application::set_runInBackground",
         reinterpret_cast<const void*>(&Application_Set_Custom_PropRunInBackground)},
        {"KovraEngine.Application::get_streamingAssetsPath",
         reinterpret_cast<const void*>(&Application_Get_Custom_PropStreamingAssetsPath)},
        {"KovraEngine.Application::get_persistentDataPath",
         reinterpret_cast<const void*>(&Application_Get_Custom_PropPersistentDataPath)},
        {"KovraEngine.Application::get_kovraVersion",
         reinterpret_cast<const void*>(&Application_Get_Custom_PropKovraVersion)},
        {"KovraEngine.Application::set_backgroundLoadingPriority",
         reinterpret_cast<const void*>(&Application_Set_Custom_PropBackgroundLoadingPriority)},
    };
    RegisterInternalCallEntries(entries);
}
