#include "platform/ios/PlatformServices.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "kits/uikit/Foundation.h"
#include "kits/uikit/UIDevice.h"
#include "platform/ios/OnScreenKeyboard.h"
#include "platform/ios/ScreenManagerIos.h"

namespace
{
struct LanguageCode
{
    const char* code;
    int language;
};
// Compared over the prefix's whole length, before the two-letter codes.
const LanguageCode kScriptPrefixes[] = {{"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 41}};
const LanguageCode kLanguageCodes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31}, {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
    {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21}, {"ja", 22}, {"ko", 23},
    {"lv", 24}, {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29}, {"ru", 30}, {"sr", 31},
    {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36}, {"tr", 37}, {"uk", 38}, {"vi", 39}};
constexpr int kUnknownSystemLanguage = 42;

int s_systemLanguage = -1;
// Released on the script runtime's finaliser thread.
std::atomic<int> s_liveNotificationRecords{0};

void PlatformJoystickNames(dynamic_array<core::string>& outNames)
{
    outNames.clear();
    for (const std::string& name : uikit::ConnectedControllerNames())
        outNames.push_back(core::string(name.c_str()));
}

// ---- native halves ----

void Application_CUSTOM_OpenURL(ScriptingStringPtr url)
{
    KovraOpenURL(ScriptingStringToCoreString(url));
}
SInt32 Application_Get_Custom_PropSystemLanguage()
{
    return KovraGetSystemLanguage();
}

// The player plays the handheld platform whatever the host runs: its family is "other" (0) and
// its device type handheld (1).
SInt32 SystemInfo_CUSTOM_GetOperatingSystemFamily()
{
    return 0;
}
SInt32 SystemInfo_CUSTOM_GetDeviceType()
{
    return 1;
}
ScriptingStringPtr SystemInfo_CUSTOM_GetDeviceName()
{
    return ScriptingStringNew(uikit::CurrentDevice().name.c_str());
}
ScriptingStringPtr SystemInfo_CUSTOM_GetDeviceModel()
{
    return ScriptingStringNew(uikit::CurrentDevice().model.c_str());
}
SInt32 Device_Get_Custom_PropGeneration()
{
    return ParseDeviceGeneration(uikit::CurrentDevice().model.c_str());
}

// A record of the other kind is left alone: freeing it as this kind would be wrong, and the
// finaliser of its own wrapper still releases it.
void NotificationHelper_ReleaseRecord(void* pointer, bool remote)
{
    auto* record = static_cast<NotificationRecord*>(pointer);
    if (record == nullptr)
        return;
    if (record->remote != remote)
    {
        LOG_ERROR("A %s notification was released as a %s one", record->remote ? "remote" : "local",
                  remote ? "remote" : "local");
        return;
    }
    KOVRA_DELETE(record, kMemDefault);
    --s_liveNotificationRecords;
}
void NotificationHelper_CUSTOM_DestroyLocal(void* pointer)
{
    NotificationHelper_ReleaseRecord(pointer, false);
}
void NotificationHelper_CUSTOM_DestroyRemote(void* pointer)
{
    NotificationHelper_ReleaseRecord(pointer, true);
}
} // namespace

void KovraOpenURL(const core::string& address)
{
    uikit::OpenURL(address.c_str());
}

int SystemLanguageFromPreferredLanguage(const char* tag)
{
    if (tag == nullptr)
        return kUnknownSystemLanguage;
    for (const LanguageCode& prefix : kScriptPrefixes)
        if (std::strncmp(tag, prefix.code, std::strlen(prefix.code)) == 0)
            return prefix.language;
    for (const LanguageCode& code : kLanguageCodes)
        if (std::strncmp(tag, code.code, 2) == 0)
            return code.language;
    return kUnknownSystemLanguage;
}

int KovraGetSystemLanguage()
{
    if (s_systemLanguage == -1)
    {
        const std::vector<std::string> languages = uikit::PreferredLanguages();
        s_systemLanguage = SystemLanguageFromPreferredLanguage(languages.empty() ? nullptr : languages[0].c_str());
    }
    return s_systemLanguage;
}

int ParseDeviceGeneration(const char* model)
{
    if (model == nullptr)
        return 0;
    const struct
    {
        const char* prefix;
        int generation;
    } families[] = {{"iPhone", 10001}, {"iPad", 10002}, {"iPod", 10003}};
    for (const auto& family : families)
        if (std::strncmp(model, family.prefix, std::strlen(family.prefix)) == 0)
            return family.generation;
    return 0;
}

NotificationRecord* NewNotificationRecord(bool remote)
{
    NotificationRecord* record = KOVRA_NEW(NotificationRecord, kMemDefault)();
    record->remote = remote;
    ++s_liveNotificationRecords;
    return record;
}

int GetLiveNotificationRecordCount()
{
    return s_liveNotificationRecords;
}

void InstallPlatformServices()
{
    RegisterInternalCall("KovraEngine.Application::OpenURL", reinterpret_cast<const void*>(&Application_CUSTOM_OpenURL));
    RegisterInternalCall("KovraEngine.Application::get_systemLanguage",
                         reinterpret_cast<const void*>(&Application_Get_Custom_PropSystemLanguage));
    RegisterInternalCall("KovraEngine.SystemInfo::GetOperatingSystemFamily",
                         reinterpret_cast<const void*>(&SystemInfo_CUSTOM_GetOperatingSystemFamily));
    RegisterInternalCall("KovraEngine.SystemInfo::GetDeviceName",
                         reinterpret_cast<const void*>(&SystemInfo_CUSTOM_GetDeviceName));
    RegisterInternalCall("KovraEngine.SystemInfo::GetDeviceModel",
                         reinterpret_cast<const void*>(&SystemInfo_CUSTOM_GetDeviceModel));
    RegisterInternalCall("KovraEngine.SystemInfo::GetDeviceType", reinterpret_cast<const void*>(&SystemInfo_CUSTOM_GetDeviceType));
    RegisterInternalCall("KovraEngine.iOS.Device::get_generation",
                         reinterpret_cast<const void*>(&Device_Get_Custom_PropGeneration));
    RegisterInternalCall("KovraEngine.iOS.NotificationHelper::DestroyLocal",
                         reinterpret_cast<const void*>(&NotificationHelper_CUSTOM_DestroyLocal));
    RegisterInternalCall("KovraEngine.iOS.NotificationHelper::DestroyRemote",
                         reinterpret_cast<const void*>(&NotificationHelper_CUSTOM_DestroyRemote));
    RegisterScreenBindings();
    RegisterTouchScreenKeyboardBindings();
    SetJoystickNamesSource(&PlatformJoystickNames);
}
