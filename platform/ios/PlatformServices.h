// The platform services the script API reaches on this platform: opening an address, the device's
// language, identity and generation, the game controllers' names, and the native records behind the
// script notification classes. Each forwards to the application shell (the host's stand-ins in
// kits/uikit). Main thread only, except the release of notification records (the script runtime's
// finaliser thread).
#pragma once
#include "Runtime/Core/Strings/String.h"

// Hands the address to the shell to open; the result is not checked.
void KovraOpenURL(const core::string& address);

// The engine's language number of a preferred-language tag: "zh-Hans" 40; "zh-Hant", "zh-HK" and
// "zh-TW" 41; otherwise by the first two letters (af 0 ... vi 39); 42 for null or no match.
int SystemLanguageFromPreferredLanguage(const char* tag);
// The device's language number, from its most preferred language, worked out once and kept.
int KovraGetSystemLanguage();

// The device generation of a hardware model string: iPhone, iPad and iPod touch models that no
// table entry recognises give 10001, 10002 and 10003; anything else 0.
int ParseDeviceGeneration(const char* model);

// The native record behind a script notification: what the platform delivered. The script object
// holds the pointer and releases it through its finaliser.
struct NotificationRecord
{
    bool remote = false;
    core::string alertBody;
};
NotificationRecord* NewNotificationRecord(bool remote);
// The records not released yet (the platform's leak check at shutdown).
int GetLiveNotificationRecordCount();

// Registers the native halves of the platform-facing script classes (Application.OpenURL and
// systemLanguage, Screen, TouchScreenKeyboard, SystemInfo's device queries, iOS.Device, the
// notification helper) and installs the game-controller names as the input manager's joystick names.
void InstallPlatformServices();
