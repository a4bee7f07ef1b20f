// The screen through the script classes, their internal calls and the platform's screen manager: the
// shell's corrections of a reported orientation, requests waiting for the shell, the convenience
// arguments the script side maps, and the host shell applying a request at the next repaint.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogCapture.h"
#include "kits/uikit/UIDevice.h"
#include "platform/ios/PlatformServices.h"
#include "platform/ios/ScreenManagerIos.h"
#include "script-api/core/Screen.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace
{
std::vector<std::string> s_screenTestConsole;

bool ScreenTest_ConsoleHook(LogType, const char* format, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    s_screenTestConsole.push_back(line);
    return true;
}

class ScriptScreenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallPlatformServices();
        ScreenManagerIos::ResetScreenState();
        uikit::SetMainScreen(uikit::ScreenDescription());
        s_screenTestConsole.clear();
        m_PreviousHook = SetConsoleOutputHook(&ScreenTest_ConsoleHook);
    }
    void TearDown() override
    {
        SetConsoleOutputHook(m_PreviousHook);
        ScreenManagerIos::ResetScreenState();
        uikit::SetMainScreen(uikit::ScreenDescription());
    }
    ConsoleOutputHook m_PreviousHook = nullptr;
};
} // namespace

TEST_F(ScriptScreenTest, ReportedOrientationsAreCorrectedByTheViewsShape)
{
    struct Case
    {
        unsigned width, height;
        int reported, expected;
    };
    const Case cases[] = {
        {2436, 1125, 1, 3}, {2436, 1125, 2, 4}, {1125, 2436, 3, 2}, {1125, 2436, 4, 1},
        {1125, 2436, 1, 1}, {2436, 1125, 3, 3}, {1000, 1000, 1, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ScreenManagerIos::UpdateScreenState(c.width, c.height, c.reported), c.expected)
            << c.width << "x" << c.height << " reported " << c.reported;
        EXPECT_EQ(kovraengine::Screen::get_orientation(), kovraengine::ScreenOrientation(c.expected));
        EXPECT_EQ(kovraengine::Screen::get_width(), int32_t(c.width));
        EXPECT_EQ(kovraengine::Screen::get_height(), int32_t(c.height));
    }
    // Orientation 0 records the system size and leaves the current size alone.
    EXPECT_EQ(ScreenManagerIos::UpdateScreenState(640, 480, 0), 0);
    EXPECT_EQ(kovraengine::Screen::get_width(), 1000);
    EXPECT_EQ(ScreenManagerIos::GetDisplayResolution().width, 640);
}

TEST_F(ScriptScreenTest, ARequestedResolutionTakesTheShapeOfTheOrientation)
{
    ScreenManagerIos::UpdateScreenState(1125, 2436, 1);
    kovraengine::Screen::SetResolution(640, 480, kovraengine::FullScreenMode::MaximizedWindow, 75);
    const ScreenResolution requested = ScreenManagerIos::GetRequestedResolution();
    EXPECT_EQ(requested.width, 480);
    EXPECT_EQ(requested.height, 640);
    EXPECT_EQ(requested.refreshRate, 75);
    EXPECT_EQ(kovraengine::Screen::get_fullScreenMode(), kovraengine::FullScreenMode::MaximizedWindow);
    EXPECT_TRUE(kovraengine::Screen::get_fullScreen());
    EXPECT_EQ(kovraengine::Screen::get_width(), 1125); // nothing changes before the shell applies it
    ScreenManagerIos::UpdateScreenState(1125, 2436, 1);
    EXPECT_EQ(kovraengine::Screen::get_width(), 480);
    EXPECT_EQ(kovraengine::Screen::get_height(), 640);
    // Turning to landscape turns the request with it.
    ScreenManagerIos::UpdateScreenState(2436, 1125, 3);
    EXPECT_EQ(kovraengine::Screen::get_width(), 640);
    EXPECT_EQ(kovraengine::Screen::get_height(), 480);
}

TEST_F(ScriptScreenTest, TheFullScreenFlagMapsToModesAndTheRateDefaultsToZero)
{
    struct Case
    {
        bool fullScreen;
        kovraengine::FullScreenMode mode;
        bool readsFullScreen;
    };
    const Case cases[] = {{true, kovraengine::FullScreenMode::FullScreenWindow, true},
                          {false, kovraengine::FullScreenMode::Windowed, false}};
    for (const Case& c : cases)
    {
        kovraengine::Screen::SetResolutionFullScreen(800, 600, c.fullScreen, 50);
        EXPECT_EQ(kovraengine::Screen::get_fullScreenMode(), c.mode);
        EXPECT_EQ(ScreenManagerIos::GetRequestedResolution().refreshRate, 50);
        kovraengine::Screen::SetResolutionFullScreenDefaultRate(800, 600, c.fullScreen);
        EXPECT_EQ(kovraengine::Screen::get_fullScreenMode(), c.mode);
        EXPECT_EQ(ScreenManagerIos::GetRequestedResolution().refreshRate, 0);
        EXPECT_EQ(kovraengine::Screen::get_fullScreen(), c.readsFullScreen);
    }
}

TEST_F(ScriptScreenTest, OrientationRequestsFollowTheDevice)
{
    ScreenManagerIos::UpdateScreenState(1280, 720, 3);
    // Unknown is logged once and asked as automatic rotation.
    {
        ScopedLogCapture capture;
        kovraengine::Screen::set_orientation(kovraengine::ScreenOrientation::Unknown);
        EXPECT_EQ(capture.Count(), 1u);
    }
    EXPECT_TRUE(ScreenManagerIos::IsOrientationRequestPending());
    EXPECT_TRUE(ScreenManagerIos::IsAutorotationRequested());
    EXPECT_EQ(ScreenManagerIos::GetRequestedOrientation(), 5);

    struct Case
    {
        bool upsideDown;
        kovraengine::ScreenOrientation asked;
        int requested;
        bool printed;
    };
    const Case cases[] = {
        {true, kovraengine::ScreenOrientation::PortraitUpsideDown, 2, false},
        {false, kovraengine::ScreenOrientation::PortraitUpsideDown, 1, true},
        {false, kovraengine::ScreenOrientation::LandscapeRight, 4, false},
    };
    for (const Case& c : cases)
    {
        uikit::ScreenDescription screen;
        screen.supportsUpsideDown = c.upsideDown;
        uikit::SetMainScreen(screen);
        s_screenTestConsole.clear();
        kovraengine::Screen::set_orientation(c.asked);
        EXPECT_EQ(ScreenManagerIos::GetRequestedOrientation(), c.requested);
        EXPECT_FALSE(ScreenManagerIos::IsAutorotationRequested());
        EXPECT_EQ(s_screenTestConsole.size(), c.printed ? 1u : 0u);
        if (c.printed && !s_screenTestConsole.empty())
        {
            EXPECT_EQ(s_screenTestConsole[0],
                      "This device does not support UpsideDown orientation, so we use Portrait instead.\n");
        }
    }
    // An orientation the device does not have records nothing.
    kovraengine::Screen::set_orientation(kovraengine::ScreenOrientation(9));
    EXPECT_EQ(ScreenManagerIos::GetRequestedOrientation(), 4);
    // The current orientation changes only when the shell applies the request.
    EXPECT_EQ(kovraengine::Screen::get_orientation(), kovraengine::ScreenOrientation::LandscapeLeft);
}

TEST_F(ScriptScreenTest, TheHostShellAppliesRequestsAtTheNextRepaint)
{
    KovraApplyHostScreen();
    EXPECT_EQ(kovraengine::Screen::get_orientation(), kovraengine::ScreenOrientation::LandscapeLeft);
    kovraengine::Resolution current = kovraengine::Screen::get_currentResolution();
    EXPECT_EQ(current.get_width(), 1280);
    EXPECT_EQ(current.get_height(), 720);
    EXPECT_EQ(current.get_refreshRate(), 60);
    EXPECT_EQ(CoreTest_Utf8(current.ToString()), "1280 x 720 @ 60Hz");

    kovraengine::Screen::set_orientation(kovraengine::ScreenOrientation::Portrait);
    EXPECT_EQ(kovraengine::Screen::get_width(), 1280);
    KovraApplyHostScreen();
    EXPECT_FALSE(ScreenManagerIos::IsOrientationRequestPending());
    EXPECT_EQ(kovraengine::Screen::get_orientation(), kovraengine::ScreenOrientation::Portrait);
    EXPECT_EQ(kovraengine::Screen::get_width(), 720);
    EXPECT_EQ(kovraengine::Screen::get_height(), 1280);

    // Automatic rotation keeps the way the view stands.
    kovraengine::Screen::set_orientation(kovraengine::ScreenOrientation::AutoRotation);
    KovraApplyHostScreen();
    EXPECT_EQ(kovraengine::Screen::get_orientation(), kovraengine::ScreenOrientation::Portrait);

    aotrun::Array<kovraengine::Resolution>* resolutions = kovraengine::Screen::get_resolutions();
    ASSERT_NE(resolutions, nullptr);
    ASSERT_EQ(resolutions->Length(), 1u);
    EXPECT_EQ((*resolutions)[0].get_width(), 720);
    EXPECT_EQ((*resolutions)[0].get_height(), 1280);

    uikit::ScreenDescription dense;
    dense.pixelsPerInch = 326;
    uikit::SetMainScreen(dense);
    EXPECT_EQ(kovraengine::Screen::get_dpi(), 326.0f);
}
