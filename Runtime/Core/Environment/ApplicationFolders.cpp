// Folder queries. Configured paths are kept as std::string under one mutex; every answer is a copy,
// so a later Set never invalidates text a caller holds.
#include "Runtime/Core/Environment/ApplicationFolders.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct FolderSettings
{
    std::string persistentData;
    std::string temporaryCache;
    std::string application;
};

std::mutex& Folders_Mutex()
{
    static std::mutex* s_mutex = new std::mutex();
    return *s_mutex;
}

FolderSettings& Folders_Settings()
{
    static FolderSettings* s_settings = new FolderSettings();
    return *s_settings;
}

// "$primary/Kovra", else "$HOME/fallback/Kovra", else "".
std::string Folders_DefaultRoot(const char* primaryVariable, const char* homeFallback)
{
    const char* primary = std::getenv(primaryVariable);
    if (primary != nullptr && primary[0] == '/')
        return std::string(primary) + "/Kovra";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/" + homeFallback + "/Kovra";
    return std::string();
}

bool Folders_IsDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder and its missing parents; true when it exists afterwards.
bool Folders_Ensure(const std::string& path)
{
    if (path.empty())
        return false;
    if (Folders_IsDirectory(path))
        return true;
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1))
    {
        const std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            break;
        if (slash == std::string::npos)
            break;
    }
    return Folders_IsDirectory(path);
}

core::string Folders_Answer(const std::string& configured, const char* primaryVariable,
                            const char* homeFallback)
{
    const std::string path =
        configured.empty() ? Folders_DefaultRoot(primaryVariable, homeFallback) : configured;
    if (!Folders_Ensure(path))
        return core::string();
    return core::string(path.c_str(), path.size(), kMemString);
}

std::string Folders_ExecutableFolder()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    const std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
} // namespace

core::string GetPersistentDataFolder()
{
    std::lock_guard<std::mutex> lock(Folders_Mutex());
    return Folders_Answer(Folders_Settings().persistentData, "XDG_DATA_HOME", ".local/share");
}

core::string GetTemporaryCacheFolder()
{
    std::lock_guard<std::mutex> lock(Folders_Mutex());
    return Folders_Answer(Folders_Settings().temporaryCache, "XDG_CACHE_HOME", ".cache");
}

core::string GetApplicationFolder()
{
    std::lock_guard<std::mutex> lock(Folders_Mutex());
    const std::string& configured = Folders_Settings().application;
    const std::string path = configured.empty() ? Folders_ExecutableFolder() : configured;
    return core::string(path.c_str(), path.size(), kMemString);
}

void SetPersistentDataFolder(const char* path)
{
    std::lock_guard<std::mutex> lock(Folders_Mutex());
    Folders_Settings().persistentData = path ? path : "";
}

void SetTemporaryCacheFolder(const char* path)
{
    std::lock_guard<std::mutex> lock(Folders_Mutex());
    Folders_Settings().temporaryCache = path ? path : "";
}

void SetApplicationFolder(const char* path)
{
    std::lock_guard<std::mutex> lock(Folders_Mutex());
    Folders_Settings().application = path ? path : "";
}
