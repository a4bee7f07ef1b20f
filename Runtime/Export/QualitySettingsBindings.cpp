// Native halves of the frame pacing and quality options scripts set: Application.targetFrameRate
// and KovraEngine.QualitySettings (the current level's vertical-sync count, the colour space the
// player settings chose: -1 before they are loaded, 0 gamma, 1 linear).
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
void Application_Set_Custom_PropTargetFrameRate(SInt32 framesPerSecond)
{
    SetTargetFrameRate(framesPerSecond);
}
SInt32 QualitySettings_Get_Custom_PropVSyncCount()
{
    return GetQualityVSyncCount();
}
void QualitySettings_Set_Custom_PropVSyncCount(SInt32 count)
{
    SetQualityVSyncCount(count);
}
SInt32 QualitySettings_Get_Custom_PropActiveColorSpace()
{
    return GetActiveColorSpace();
}
} // namespace

void RegisterQualitySettingsBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.Application::set_targetFrameRate", reinterpret_cast<const void*>(&Application_Set_Custom_PropTargetFrameRate)},
        {"KovraEngine.QualitySettings::get_vSyncCount", reinterpret_cast<const void*>(&QualitySettings_Get_Custom_PropVSyncCount)},
        {"KovraEngine.QualitySettings::set_vSyncCount", reinterpret_cast<const void*>(&QualitySettings_Set_Custom_PropVSyncCount)},
        {"KovraEngine.QualitySettings::get_activeColorSpace",
         reinterpret_cast<const void*>(&QualitySettings_Get_Custom_PropActiveColorSpace)},
    };
    RegisterInternalCallEntries(entries);
}
