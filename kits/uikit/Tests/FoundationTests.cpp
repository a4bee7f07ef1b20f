// The user-defaults file (typed values, escaping, the atomic replace, failures keep the store dirty)
// and the languages read from the locale environment.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <gtest/gtest.h>

#include "kits/uikit/Foundation.h"

namespace
{
class UserDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kovra_defaults_XXXXXX";
        m_Directory = mkdtemp(pattern);
        m_Path = m_Directory + "/prefs/userdefaults";
    }
    void TearDown() override { std::system(("rm -rf '" + m_Directory + "'").c_str()); }

    int CountFilesIn(const std::string& folder) const
    {
        int count = 0;
        if (DIR* dir = opendir(folder.c_str()))
        {
            while (dirent* entry = readdir(dir))
                count += entry->d_name[0] != '.';
            closedir(dir);
        }
        return count;
    }

    std::string m_Directory;
    std::string m_Path;
};

TEST_F(UserDefaultsTest, ValuesSurviveAWriteAndReloadWithTheirKinds)
{
    {
        uikit::UserDefaults defaults(m_Path);
        defaults.SetInteger("high_score", -9000000000LL);
        defaults.SetFloat("volume", 0.1);
        defaults.SetString("name\twith\\odd\nchars", "line one\nline\ttwo\\");
        defaults.SetString("empty", "");
        defaults.SetInteger("removed", 1);
        defaults.RemoveObjectForKey("removed");
        ASSERT_TRUE(defaults.Synchronize());
    }
    uikit::UserDefaults reloaded(m_Path);
    EXPECT_EQ(reloaded.GetCount(), 4u);
    const uikit::DefaultsValue* score = reloaded.ValueForKey("high_score");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->kind, uikit::DefaultsValue::Kind::Integer);
    EXPECT_EQ(score->integer, -9000000000LL);
    const uikit::DefaultsValue* volume = reloaded.ValueForKey("volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->kind, uikit::DefaultsValue::Kind::Float);
    EXPECT_EQ(volume->real, 0.1);
    const uikit::DefaultsValue* odd = reloaded.ValueForKey("name\twith\\odd\nchars");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->kind, uikit::DefaultsValue::Kind::String);
    EXPECT_EQ(odd->text, "line one\nline\ttwo\\");
    ASSERT_NE(reloaded.ValueForKey("empty"), nullptr);
    EXPECT_EQ(reloaded.ValueForKey("removed"), nullptr);
    // The replace leaves no temporary file behind.
    EXPECT_EQ(CountFilesIn(m_Directory + "/prefs"), 1);
}

TEST_F(UserDefaultsTest, DamagedLinesAreSkippedAndTheRestIsKept)
{
    mkdir((m_Directory + "/prefs").c_str(), 0755);
    FILE* file = std::fopen(m_Path.c_str(), "wb");
    std::fputs("i\tgood\t42\ni\tbad_number\t4x2\nq\tunknown_kind\t1\nno tabs at all\ns\tbad_escape\t\\q\n"
               "f\tratio\t2.5",
               file);
    std::fclose(file);
    uikit::UserDefaults defaults(m_Path);
    EXPECT_EQ(defaults.GetCount(), 2u);
    ASSERT_NE(defaults.ValueForKey("good"), nullptr);
    EXPECT_EQ(defaults.ValueForKey("good")->integer, 42);
    ASSERT_NE(defaults.ValueForKey("ratio"), nullptr);
    EXPECT_EQ(defaults.ValueForKey("ratio")->real, 2.5);
}

TEST_F(UserDefaultsTest, AFailedWriteKeepsTheOldFileAndTheChanges)
{
    uikit::UserDefaults defaults(m_Path);
    defaults.SetInteger("level", 3);
    ASSERT_TRUE(defaults.Synchronize());
    defaults.SetInteger("level", 4);
    // A folder in the way of the temporary file makes the write fail (for any user): the old file
    // stays whole and the change stays pending.
    const std::string blocker = m_Path + ".tmp" + std::to_string(getpid());
    ASSERT_EQ(mkdir(blocker.c_str(), 0755), 0);
    EXPECT_FALSE(defaults.Synchronize());
    EXPECT_EQ(uikit::UserDefaults(m_Path).ValueForKey("level")->integer, 3);
    rmdir(blocker.c_str());
    ASSERT_TRUE(defaults.Synchronize());
    EXPECT_EQ(uikit::UserDefaults(m_Path).ValueForKey("level")->integer, 4);
}

std::map<std::string, std::string> s_fakeEnvironment;
const char* FoundationTests_FakeEnv(const char* name)
{
    auto found = s_fakeEnvironment.find(name);
    return found == s_fakeEnvironment.end() ? nullptr : found->second.c_str();
}

TEST(PreferredLanguagesTest, ComeFromTheLocaleVariablesInTheirOrder)
{
    struct Case
    {
        std::map<std::string, std::string> env;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{}, {"en"}},
        {{{"LANG", "C"}}, {"en"}},
        {{{"LANG", "POSIX"}}, {"en"}},
        {{{"LANG", "de_DE.UTF-8"}}, {"de-DE"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR@euro"}}, {"fr-FR"}},
        {{{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "pt_BR.UTF-8"}}, {"pt-BR"}},
        {{{"LANG", "de_DE"}, {"LANGUAGE", "sv:en_GB::"}}, {"sv", "en-GB"}},
        {{{"LANG", "de_DE"}, {"LANGUAGE", ""}}, {"de-DE"}},
        {{{"LANG", ""}, {"LC_ALL", ""}}, {"en"}},
    };
    for (const Case& c : cases)
    {
        s_fakeEnvironment = c.env;
        EXPECT_EQ(uikit::PreferredLanguages(FoundationTests_FakeEnv), c.expected);
    }
}
} // namespace
