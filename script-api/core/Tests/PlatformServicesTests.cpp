// The engine sides of members whose wrappers reach the platform or the player: opening an address,
// the system language, the target frame rate, the input-method composition, the joystick names, the
// device queries, the notification wrappers' release and the two fixed dates of the script classes.
#include <sys/utsname.h>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "kits/aotrun/ClassLibrary/DateTime.h"
#include "kits/uikit/Foundation.h"
#include "kits/uikit/UIDevice.h"
#include "platform/ios/PlatformServices.h"
#include "platform/ios/PlayerEntryPoints.h"
#include "script-api/core/Application.h"
#include "script-api/core/Input.h"
#include "script-api/core/Screen.h"
#include "script-api/core/SystemInfo.h"
#include "script-api/core/Tests/CoreTestHelpers.h"
#include "script-api/core/WallClock.h"

namespace
{
class ScriptPlatformServicesTest : public testing::Test
{
protected:
    void SetUp() override { InstallPlatformServices(); }
};

class ScriptInputDeviceTest : public ScriptPlatformServicesTest
{
protected:
    void SetUp() override
    {
        ScriptPlatformServicesTest::SetUp();
        m_Input = CreateObjectFromCode<InputManager>();
        SetManager(kInputManager, m_Input);
    }
    void TearDown() override
    {
        SetManager(kInputManager, nullptr);
        DestroySingleObject(m_Input);
        uikit::SetConnectedControllerNames({});
    }
    InputManager* m_Input = nullptr;
};
} // namespace

TEST_F(ScriptPlatformServicesTest, OpenURLHandsTheTextToTheShell)
{
    uikit::ClearOpenedURLs();
    kovraengine::Application::OpenURL(aotrun::Str("https://kovra.example/caf\xC3\xA9?q=1"));
    kovraengine::Application::OpenURL(aotrun::Str("mailto:team@kovra.example"));
    ASSERT_EQ(uikit::OpenedURLs().size(), 2u);
    EXPECT_EQ(uikit::OpenedURLs()[0], "https://kovra.example/caf\xC3\xA9?q=1");
    EXPECT_EQ(uikit::OpenedURLs()[1], "mailto:team@kovra.example");
}

TEST_F(ScriptPlatformServicesTest, PreferredLanguagesMapToLanguageNumbers)
{
    const struct
    {
        const char* tag;
        int language;
    } cases[] = {
        {"zh-Hant-TW", 41}, {"zh-HK", 41}, {"zh-TW", 41}, {"zh-Hans-CN", 40}, {"zh", 6}, {"zh-SG", 6},
        {"pt-BR", 28},      {"iw", 17},    {"he", 17},    {"in", 20},         {"nb", 26}, {"no", 26},
        {"hr", 31},         {"sr-Latn", 31}, {"en", 10},  {"en-GB", 10},      {"vi", 39}, {"af", 0},
        {"xx", 42},         {"e", 42},     {"", 42},      {nullptr, 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemLanguageFromPreferredLanguage(c.tag), c.language) << (c.tag ? c.tag : "(null)");
    const std::vector<std::string> languages = uikit::PreferredLanguages();
    EXPECT_EQ(kovraengine::Application::get_systemLanguage(),
              SystemLanguageFromPreferredLanguage(languages.empty() ? nullptr : languages[0].c_str()));
}

TEST_F(ScriptPlatformServicesTest, TheTargetFrameRatePacesTheHost)
{
    const struct
    {
        int32_t asked;
        int paced;
    } cases[] = {{45, 45}, {120, 120}, {1, 1}, {0, 30}, {-1, 30}, {-20, 30}};
    for (const auto& c : cases)
    {
        kovraengine::Application::set_targetFrameRate(c.asked);
        EXPECT_EQ(GetTargetFrameRate(), c.asked);
        EXPECT_EQ(KovraPreferredFrameRate(), c.paced) << c.asked;
    }
}

TEST_F(ScriptPlatformServicesTest, TheVerticalSyncCountIsTheQualityLevels)
{
    const int before = GetQualityVSyncCount();
    kovraengine::QualitySettings::set_vSyncCount(2);
    EXPECT_EQ(GetQualityVSyncCount(), 2);
    EXPECT_EQ(kovraengine::QualitySettings::get_vSyncCount(), 2);
    kovraengine::QualitySettings::set_vSyncCount(before);
}

TEST_F(ScriptInputDeviceTest, TheCompositionModeAndTextLiveInTheInputManager)
{
    EXPECT_EQ(kovraengine::Input::get_imeCompositionMode(), kovraengine::IMECompositionMode::Auto);
    kovraengine::Input::set_imeCompositionMode(kovraengine::IMECompositionMode::Off);
    EXPECT_EQ(m_Input->GetIMECompositionMode(), 2);
    EXPECT_EQ(kovraengine::Input::get_imeCompositionMode(), kovraengine::IMECompositionMode::Off);
    EXPECT_EQ(CoreTest_Utf8(kovraengine::Input::get_compositionString()), "");
    m_Input->SetCompositionString("\xE3\x81\x8B\xE3\x81\xAA"); // two kana being composed
    aotrun::String* composing = kovraengine::Input::get_compositionString();
    ASSERT_NE(composing, nullptr);
    EXPECT_EQ(aotrun::StringGetLength(composing), 2);
    EXPECT_EQ(CoreTest_Utf8(composing), "\xE3\x81\x8B\xE3\x81\xAA");
}

TEST_F(ScriptInputDeviceTest, JoystickNamesAreAskedOfThePlatformAtEachCall)
{
    aotrun::Array<aotrun::String*>* none = kovraengine::Input::GetJoystickNames();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Length(), 0u);
    uikit::SetConnectedControllerNames({"Pad One", "Arcade Stick"});
    // Connected this frame: listed at once, not a second later.
    aotrun::Array<aotrun::String*>* names = kovraengine::Input::GetJoystickNames();
    ASSERT_EQ(names->Length(), 2u);
    EXPECT_EQ(CoreTest_Utf8((*names)[0]), "Pad One");
    EXPECT_EQ(CoreTest_Utf8((*names)[1]), "Arcade Stick");
    m_Input->Update(0.0f);
    ASSERT_EQ(m_Input->GetJoystickNames().size(), 2u); // the frame's refresh reads the same source
    EXPECT_EQ(m_Input->GetJoystickNames()[1], "Arcade Stick");
}

TEST_F(ScriptPlatformServicesTest, DeviceQueriesDescribeTheHostAsAHandheld)
{
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    EXPECT_EQ(CoreTest_Utf8(kovraengine::SystemInfo::get_deviceModel()), system.machine);
    EXPECT_EQ(CoreTest_Utf8(kovraengine::SystemInfo::get_deviceName()), uikit::CurrentDevice().name);
    EXPECT_EQ(kovraengine::SystemInfo::get_deviceType(), kovraengine::DeviceType::Handheld);
    EXPECT_EQ(kovraengine::SystemInfo::get_operatingSystemFamily(), kovraengine::OperatingSystemFamily::Other);
    EXPECT_EQ(int(kovraengine::iOS::Device::get_generation()), ParseDeviceGeneration(system.machine));

    const struct
    {
        const char* model;
        int generation;
    } cases[] = {{"iPhone99,9", 10001}, {"iPad99,1", 10002}, {"iPod99,1", 10003}, {"x86_64", 0},
                 {"iphone1,1", 0},      {"", 0},             {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseDeviceGeneration(c.model), c.generation) << (c.model ? c.model : "(null)");
}

TEST_F(ScriptPlatformServicesTest, NotificationWrappersReleaseTheirOwnKindOfRecord)
{
    const int live = GetLiveNotificationRecordCount();
    auto* local = aotrun::New<kovraengine::iOS::LocalNotification>();
    local->m_Ptr = reinterpret_cast<intptr_t>(NewNotificationRecord(false));
    auto* remote = aotrun::New<kovraengine::iOS::RemoteNotification>();
    remote->m_Ptr = reinterpret_cast<intptr_t>(NewNotificationRecord(true));
    auto* mismatched = aotrun::New<kovraengine::iOS::LocalNotification>();
    NotificationRecord* remoteRecord = NewNotificationRecord(true);
    mismatched->m_Ptr = reinterpret_cast<intptr_t>(remoteRecord);
    EXPECT_EQ(GetLiveNotificationRecordCount(), live + 3);

    local->Finalize();
    remote->Finalize();
    EXPECT_EQ(GetLiveNotificationRecordCount(), live + 1);
    {
        ScopedLogCapture capture;
        mismatched->Finalize(); // a remote record is not freed as a local one
        EXPECT_TRUE(capture.Contains("remote notification was released as a local one"));
    }
    EXPECT_EQ(GetLiveNotificationRecordCount(), live + 1);
    auto* owner = aotrun::New<kovraengine::iOS::RemoteNotification>();
    owner->m_Ptr = reinterpret_cast<intptr_t>(remoteRecord);
    owner->Finalize();
    EXPECT_EQ(GetLiveNotificationRecordCount(), live);
    auto* empty = aotrun::New<kovraengine::iOS::LocalNotification>();
    empty->Finalize(); // no record: nothing to release
    EXPECT_EQ(GetLiveNotificationRecordCount(), live);
}

TEST_F(ScriptPlatformServicesTest, ReferenceDatesAreSetByTheStaticConstructors)
{
    aotrun::EnsureClassConstructed<kovraengine::iOS::LocalNotification>();
    aotrun::EnsureClassConstructed<kovraengine::WallClock>();
    // 2001-01-01 is 978307200 seconds after the Unix epoch.
    EXPECT_EQ(kovraengine::iOS::LocalNotification::m_NSReferenceDateTicks,
              aotrun::DateTime::kUnixEpochTicks + 978307200LL * aotrun::DateTime::kTicksPerSecond);
    EXPECT_EQ(kovraengine::WallClock::s_Epoch.get_Ticks(), aotrun::DateTime::kUnixEpochTicks);
    EXPECT_EQ(kovraengine::WallClock::s_Epoch.get_Kind(), aotrun::DateTimeKind::Utc);
    EXPECT_EQ(kovraengine::WallClock::GetNow().get_Kind(), aotrun::DateTimeKind::Local);
}
