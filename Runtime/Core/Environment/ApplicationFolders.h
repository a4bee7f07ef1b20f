// The application's folders: persistent data (the documents folder), the temporary cache folder and
// the folder of the application itself. On this platform the data and cache roots are configurable;
// by default they are "$XDG_DATA_HOME/Kovra" (else "$HOME/.local/share/Kovra") and
// "$XDG_CACHE_HOME/Kovra" (else "$HOME/.cache/Kovra"). A query creates a missing folder and answers
// an empty string when the folder is unavailable. Any thread may query.
#pragma once
#include "Runtime/Core/Strings/String.h"

core::string GetPersistentDataFolder();
inline core::string GetPersistentDataPath()
{
    return GetPersistentDataFolder();
}
core::string GetTemporaryCacheFolder();
// The folder holding the running executable, or the one recorded with SetApplicationFolder.
core::string GetApplicationFolder();

// Null or "" restores the default.
void SetPersistentDataFolder(const char* path);
void SetTemporaryCacheFolder(const char* path);
void SetApplicationFolder(const char* path);
