// Tests of the environment facts: UUID bytes, version text shape, the process ID as seen across a
// fork, and folder queries (configured, default roots from the environment, unavailable).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Core/Environment/ApplicationFolders.h"
#include "Runtime/Core/Environment/EngineVersion.h"
#include "Runtime/Core/Environment/SystemInfo.h"

namespace
{
bool IsDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string MakeTempRoot()
{
    char pattern[] = "/tmp/kovra_env_testXXXXXX";
    const char* made = ::mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    return made ? made : "";
}

// Restores an environment variable when the test ends.
struct ScopedEnvironmentVariable
{
    ScopedEnvironmentVariable(const char* name, const char* value) : m_Name(name)
    {
        const char* previous = std::getenv(name);
        m_HadValue = previous != nullptr;
        if (m_HadValue)
            m_Previous = previous;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironmentVariable()
    {
        if (m_HadValue)
            ::setenv(m_Name, m_Previous.c_str(), 1);
        else
            ::unsetenv(m_Name);
    }
    const char* m_Name;
    bool m_HadValue;
    std::string m_Previous;
};
} // namespace

TEST(SystemInfo, UUIDBytesAreVersion4AndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
    {
        UInt8 bytes[16];
        NewUUIDBytes(bytes);
        EXPECT_EQ(bytes[6] >> 4, 4);
        EXPECT_EQ(bytes[8] >> 6, 2);
        seen.insert(std::string(reinterpret_cast<const char*>(bytes), 16));
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(SystemInfo, VersionTextLongFormAppendsTwelveCharacterRevision)
{
    const std::string shortForm = EngineVersionText();
    const std::string longForm = EngineVersionText(true);
    const std::string revision = EngineSourceRevision();
    ASSERT_EQ(revision.size(), 12u);
    for (char c : revision)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;
    EXPECT_FALSE(shortForm.empty());
    EXPECT_EQ(longForm, shortForm + "_" + revision);
}

// The id must name the process that asks, as other processes see it: a forked child reports the
// id its parent was handed by fork, not a value remembered from before the fork.
TEST(SystemInfo, ProcessIDNamesTheAskingProcessAcrossFork)
{
    const UInt32 parentId = GetCurrentProcessID();
    EXPECT_EQ(GetCurrentProcessID(), parentId);
    EXPECT_EQ(::kill(static_cast<pid_t>(parentId), 0), 0); // a live process answers to it

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const UInt32 childId = GetCurrentProcessID();
        const bool written = ::write(pipeFds[1], &childId, sizeof(childId)) == ssize_t(sizeof(childId));
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    UInt32 reported = 0;
    const ssize_t got = ::read(pipeFds[0], &reported, sizeof(reported));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(got, ssize_t(sizeof(reported)));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(reported, static_cast<UInt32>(child));
    EXPECT_NE(reported, parentId);
    EXPECT_EQ(GetCurrentProcessID(), parentId);
}

TEST(ApplicationFolders, ConfiguredDefaultAndUnavailableFolders)
{
    const std::string root = MakeTempRoot();
    ASSERT_FALSE(root.empty());
    const std::string blockingFile = root + "/file";
    FILE* file = std::fopen(blockingFile.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);

    struct FolderCase
    {
        const char* name;
        std::string configured; // "" = default root
        const char* xdgValue;   // null = unset
        const char* homeValue;  // null = unset
        std::string expected;   // "" = unavailable
    };
    const std::string home = root + "/home";
    const std::string xdg = root + "/xdg";
    const FolderCase cases[] = {
        {"configured, created with parents", root + "/a/b/c", nullptr, nullptr, root + "/a/b/c"},
        {"configured below a file", blockingFile + "/sub", nullptr, nullptr, ""},
        {"default from the XDG variable", "", xdg.c_str(), nullptr, root + "/xdg/Kovra"},
        {"relative XDG value is ignored", "", "relative", nullptr, ""},
        {"neither variable", "", nullptr, nullptr, ""},
    };
    for (const FolderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", c.xdgValue);
        ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", c.xdgValue);
        ScopedEnvironmentVariable homeVariable("HOME", c.homeValue);
        SetPersistentDataFolder(c.configured.c_str());
        SetTemporaryCacheFolder(c.configured.c_str());
        const std::string persistent = GetPersistentDataFolder().c_str();
        const std::string cache = GetTemporaryCacheFolder().c_str();
        EXPECT_EQ(persistent, c.expected);
        EXPECT_EQ(cache, c.expected);
        EXPECT_EQ(std::string(GetPersistentDataPath().c_str()), persistent);
        if (!c.expected.empty())
        {
            EXPECT_TRUE(IsDirectory(c.expected));
        }
    }
    // HOME alone gives the two different fallback roots.
    {
        ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", nullptr);
        ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", nullptr);
        ScopedEnvironmentVariable homeVariable("HOME", home.c_str());
        SetPersistentDataFolder(nullptr);
        SetTemporaryCacheFolder(nullptr);
        EXPECT_EQ(std::string(GetPersistentDataFolder().c_str()), home + "/.local/share/Kovra");
        EXPECT_EQ(std::string(GetTemporaryCacheFolder().c_str()), home + "/.cache/Kovra");
    }
    SetPersistentDataFolder(nullptr);
    SetTemporaryCacheFolder(nullptr);
    std::system(("rm -rf '" + root + "'").c_str());
}

TEST(ApplicationFolders, ApplicationFolderHoldsTheRunningExecutable)
{
    const std::string folder = GetApplicationFolder().c_str();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(::access((folder + "/core_env_tests").c_str(), X_OK), 0) << folder;
    SetApplicationFolder("/opt/app");
    EXPECT_STREQ(GetApplicationFolder().c_str(), "/opt/app");
    SetApplicationFolder(nullptr);
    EXPECT_EQ(std::string(GetApplicationFolder().c_str()), folder);
}
