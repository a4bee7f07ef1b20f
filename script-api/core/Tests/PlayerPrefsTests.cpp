// Preferences through the script class, the internal calls and the platform store over the user
// defaults: keys with "@" are stored under "_", typed reads refuse values of another type.
#include <gtest/gtest.h>

#include "kits/uikit/Foundation.h"
#include "platform/ios/PlayerPrefsStore.h"
#include "script-api/core/PlayerPrefs.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace
{
class ScriptPlayerPrefsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        uikit::SetStandardUserDefaultsPath(""); // in memory only
        RegisterPlayerPrefsBindings();
    }
};
} // namespace

TEST_F(ScriptPlayerPrefsTest, KeysWithAtSignsAreStoredWithUnderscores)
{
    kovraengine::PlayerPrefs::SetInt(aotrun::Str("player@1.score"), 42);
    kovraengine::PlayerPrefs::SetString(aotrun::Str("a@b@c"), aotrun::Str("text"));
    const uikit::DefaultsValue* score = uikit::StandardUserDefaults().ValueForKey("player_1.score");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->integer, 42);
    EXPECT_EQ(uikit::StandardUserDefaults().ValueForKey("player@1.score"), nullptr);
    EXPECT_NE(uikit::StandardUserDefaults().ValueForKey("a_b_c"), nullptr);
    // Reading under either spelling finds the same value.
    EXPECT_EQ(kovraengine::PlayerPrefs::GetIntOrZero(aotrun::Str("player_1.score")), 42);
    EXPECT_TRUE(kovraengine::PlayerPrefs::HasKey(aotrun::Str("a_b@c")));
}

TEST_F(ScriptPlayerPrefsTest, TypedReadsGiveTheDefaultForOtherTypesAndMissingKeys)
{
    kovraengine::PlayerPrefs::SetInt(aotrun::Str("int"), 7);
    kovraengine::PlayerPrefs::SetFloat(aotrun::Str("float"), 2.5f);
    kovraengine::PlayerPrefs::SetString(aotrun::Str("text"), aotrun::Str("hello"));
    struct Case
    {
        const char* key;
        int32_t asInt;
        float asFloat;
        const char* asText;
    };
    const Case cases[] = {
        {"int", 7, -1.0f, "dflt"},
        {"float", -1, 2.5f, "dflt"},
        {"text", -1, -1.0f, "hello"},
        {"missing", -1, -1.0f, "dflt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(kovraengine::PlayerPrefs::GetInt(aotrun::Str(c.key), -1), c.asInt);
        EXPECT_EQ(kovraengine::PlayerPrefs::GetFloat(aotrun::Str(c.key), -1.0f), c.asFloat);
        EXPECT_EQ(CoreTest_Utf8(kovraengine::PlayerPrefs::GetString(aotrun::Str(c.key), aotrun::Str("dflt"))), c.asText);
    }
    EXPECT_EQ(CoreTest_Utf8(kovraengine::PlayerPrefs::GetStringOrEmpty(aotrun::Str("missing"))), "");
    EXPECT_EQ(kovraengine::PlayerPrefs::GetString(aotrun::Str("missing"), nullptr), nullptr);
}

TEST_F(ScriptPlayerPrefsTest, DeleteRemovesAndSetReplacesTheType)
{
    kovraengine::PlayerPrefs::SetInt(aotrun::Str("k"), 1);
    kovraengine::PlayerPrefs::SetString(aotrun::Str("k"), aotrun::Str("now text"));
    EXPECT_EQ(kovraengine::PlayerPrefs::GetInt(aotrun::Str("k"), -5), -5);
    kovraengine::PlayerPrefs::DeleteKey(aotrun::Str("k"));
    EXPECT_FALSE(kovraengine::PlayerPrefs::HasKey(aotrun::Str("k")));
    kovraengine::PlayerPrefs::Save(); // an in-memory store has nothing to write and must not fail
}
