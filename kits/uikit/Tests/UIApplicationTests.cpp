// The host's input script, its frame clock and the life cycle it drives: the delegate sees launch,
// first activation, scripted events before the repaint of their tick, and one of the three ways out
// (the shell's quit, the tick limit or a scripted terminate, a signal).
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kits/uikit/UIApplication.h"

namespace
{
TEST(HostEventScriptTest, LinesParseOrNameTheirFault)
{
    struct Case
    {
        const char* line;
        bool parsed;
        const char* error; // substring of the message; "" when the line is skipped silently
    };
    const Case cases[] = {
        {"3 key 32 down", true, ""},
        {"0 key 27 up", true, ""},
        {"5 touch 1 began 10.5 20", true, ""},
        {"7 resign-active", true, ""},
        {"8 become-active", true, ""},
        {"9 memory-warning", true, ""},
        {"10 terminate", true, ""},
        {"", false, ""},
        {"   ", false, ""},
        {"# a comment", false, ""},
        {"x key 1 down", false, "tick number"},
        {"-1 key 1 down", false, "tick number"},
        {"3", false, "missing event kind"},
        {"3 jump", false, "unknown event kind 'jump'"},
        {"3 key 32 sideways", false, "key events"},
        {"3 key left shift down", true, ""},
        {"3 key down", false, "key events"},
        {"3 key", false, "key events"},
        {"3 touch 1 hovering 1 2", false, "touch events"},
        {"3 touch 1 began 1", false, "touch events"},
        {"3 terminate now", false, "unexpected 'now'"},
    };
    for (const Case& c : cases)
    {
        uikit::HostEvent event;
        std::string error;
        EXPECT_EQ(uikit::ParseHostEvent(c.line, &event, &error), c.parsed) << c.line;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.line << " -> " << error;
        if (c.error[0] == '\0')
        {
            EXPECT_TRUE(error.empty()) << c.line << " -> " << error;
        }
    }
    uikit::HostEvent key;
    std::string error;
    ASSERT_TRUE(uikit::ParseHostEvent("2 key joystick 1 button 3 up", &key, &error));
    EXPECT_EQ(key.keyName, "joystick 1 button 3");
    EXPECT_EQ(key.keyCode, 0);
    EXPECT_FALSE(key.keyDown);
    ASSERT_TRUE(uikit::ParseHostEvent("2 key 275 down", &key, &error));
    EXPECT_EQ(key.keyCode, 275);
    EXPECT_TRUE(key.keyName.empty());
    EXPECT_TRUE(key.keyDown);
    uikit::HostEvent touch;
    ASSERT_TRUE(uikit::ParseHostEvent("5 touch 2 ended 10.5 20", &touch, &error));
    EXPECT_EQ(touch.tick, 5);
    EXPECT_EQ(touch.kind, uikit::HostEvent::Kind::Touch);
    EXPECT_EQ(touch.touchId, 2);
    EXPECT_EQ(touch.phase, uikit::HostEvent::Phase::Ended);
    EXPECT_FLOAT_EQ(touch.x, 10.5f);
    EXPECT_FLOAT_EQ(touch.y, 20.0f);
}

TEST(HostEventScriptTest, AScriptIsSortedByTickAndReportsTheBadLine)
{
    std::vector<uikit::HostEvent> events;
    std::string error;
    ASSERT_TRUE(uikit::ParseHostEventScript("# keys\n4 key 1 down\n2 key 2 down\n4 key 3 up\n", &events, &error));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].keyCode, 2);
    EXPECT_EQ(events[1].keyCode, 1);
    EXPECT_EQ(events[2].keyCode, 3);
    events.clear();
    EXPECT_FALSE(uikit::ParseHostEventScript("1 key 1 down\n\n3 wobble\n", &events, &error));
    EXPECT_EQ(error, "line 3: unknown event kind 'wobble'");
    EXPECT_FALSE(uikit::LoadHostEventScript("/nonexistent/input.txt", &events, &error));
    EXPECT_EQ(error, "cannot open input script '/nonexistent/input.txt'");
}

// Stands in for the monotonic clock: time moves only when a clock sleeps (to the deadline it asked
// for) or when a test moves it, so pacing is checked by the waits asked for, not by elapsed time.
double s_uiApplicationTestsNow = 0;
std::vector<double> s_uiApplicationTestsSleeps;

double UIApplicationTests_Now()
{
    return s_uiApplicationTestsNow;
}

void UIApplicationTests_SleepUntil(double deadline)
{
    s_uiApplicationTestsSleeps.push_back(deadline);
    if (deadline > s_uiApplicationTestsNow)
        s_uiApplicationTestsNow = deadline;
}

uikit::FrameClockSource UIApplicationTests_Source(double start)
{
    s_uiApplicationTestsNow = start;
    s_uiApplicationTestsSleeps.clear();
    return uikit::FrameClockSource{&UIApplicationTests_Now, &UIApplicationTests_SleepUntil};
}

// A real clock at 5 ms per frame: `ticks` ticks from 100 s ask for sleeps to 100.005, 100.010, ...
void UIApplicationTests_ExpectPaced(int ticks)
{
    uikit::FrameClock clock(200, false, UIApplicationTests_Source(100.0));
    for (int i = 0; i < ticks; ++i)
        clock.WaitForNextTick();
    EXPECT_EQ(clock.GetTickCount(), ticks);
    ASSERT_EQ(s_uiApplicationTestsSleeps.size(), size_t(ticks - 1)); // the first tick does not wait
    for (size_t i = 0; i < s_uiApplicationTestsSleeps.size(); ++i)
        EXPECT_NEAR(s_uiApplicationTestsSleeps[i], 100.0 + 0.005 * double(i + 1), 1e-9) << i;
    EXPECT_NEAR(clock.GetTime(), 0.005 * (ticks - 1), 1e-9);
}

TEST(FrameClockTest, AVirtualClockAdvancesOneFramePerTickAndARealOnePaces)
{
    uikit::FrameClock virtualClock(50, true, UIApplicationTests_Source(100.0));
    for (int i = 0; i < 25; ++i)
        virtualClock.WaitForNextTick();
    EXPECT_EQ(virtualClock.GetTickCount(), 25);
    EXPECT_DOUBLE_EQ(virtualClock.GetTime(), 0.5);
    EXPECT_TRUE(s_uiApplicationTestsSleeps.empty()); // a virtual clock never waits

    UIApplicationTests_ExpectPaced(11);
}

TEST(FrameClockTest, ALateFrameStartsANewScheduleInsteadOfABurst)
{
    uikit::FrameClock clock(100, false, UIApplicationTests_Source(50.0));
    clock.WaitForNextTick();
    clock.WaitForNextTick(); // sleeps to 50.01
    s_uiApplicationTestsNow += 1.0; // a frame that took a second
    clock.WaitForNextTick();         // late: no wait
    clock.WaitForNextTick();         // one frame after the late one
    clock.WaitForNextTick();
    ASSERT_EQ(s_uiApplicationTestsSleeps.size(), 3u);
    EXPECT_NEAR(s_uiApplicationTestsSleeps[0], 50.01, 1e-9);
    EXPECT_NEAR(s_uiApplicationTestsSleeps[1], 51.02, 1e-9);
    EXPECT_NEAR(s_uiApplicationTestsSleeps[2], 51.03, 1e-9);
    EXPECT_EQ(clock.GetTickCount(), 5);
}

// Records the calls it gets; can quit, or raise a signal, from a chosen repaint.
class RecordingDelegate : public uikit::ApplicationDelegate
{
public:
    void DidFinishLaunching() override { calls.push_back("launch"); }
    void StartApplication() override { calls.push_back("start"); }
    void Repaint() override
    {
        ++repaints;
        calls.push_back("repaint " + std::to_string(uikit::GetHostFrameClock()->GetTickCount()));
        if (repaints == quitAtRepaint)
            uikit::QuitApplication(quitStatus);
        if (repaints == signalAtRepaint)
            std::raise(SIGTERM);
    }
    void HandleKey(int code, bool down) override
    {
        calls.push_back("key " + std::to_string(code) + (down ? " down" : " up"));
    }
    void HandleTouch(const uikit::HostEvent& touch) override { calls.push_back("touch " + std::to_string(touch.touchId)); }
    void WillResignActive() override { calls.push_back("resign"); }
    void DidBecomeActive() override { calls.push_back("active"); }
    void DidReceiveMemoryWarning() override { calls.push_back("memory"); }
    void WillTerminate() override { calls.push_back("terminate"); }

    std::vector<std::string> calls;
    int repaints = 0;
    int quitAtRepaint = -1;
    int quitStatus = 0;
    int signalAtRepaint = -1;
};

uikit::HostOptions UIApplicationTests_Options(const char* script, long long maxTicks)
{
    uikit::HostOptions options;
    options.virtualClock = true;
    options.maxTicks = maxTicks;
    std::string error;
    EXPECT_TRUE(uikit::ParseHostEventScript(script, &options.events, &error)) << error;
    return options;
}

TEST(ApplicationMainTest, EventsArriveBeforeTheRepaintOfTheirTickAndTheLimitTerminates)
{
    RecordingDelegate delegate;
    const int status = uikit::ApplicationMain(
        delegate, UIApplicationTests_Options("1 key 32 down\n0 touch 4 began 1 1\n1 memory-warning\n"
                                             "2 resign-active\n2 become-active\n9 key 32 up\n",
                                             3));
    EXPECT_EQ(status, 0);
    const std::vector<std::string> expected = {"launch", "start", "touch 4", "repaint 1", "key 32 down", "memory",
                                               "repaint 2", "resign", "active", "repaint 3", "terminate"};
    EXPECT_EQ(delegate.calls, expected);
    EXPECT_EQ(uikit::GetHostFrameClock(), nullptr);
}

TEST(ApplicationMainTest, TheShellsQuitEndsTheRunWithItsStatusAndNoTerminate)
{
    RecordingDelegate delegate;
    delegate.quitAtRepaint = 2;
    delegate.quitStatus = 7;
    EXPECT_EQ(uikit::ApplicationMain(delegate, UIApplicationTests_Options("", 0)), 7);
    const std::vector<std::string> expected = {"launch", "start", "repaint 1", "repaint 2"};
    EXPECT_EQ(delegate.calls, expected);
}

TEST(ApplicationMainTest, AScriptedTerminateAndASignalEndTheRunThroughWillTerminate)
{
    RecordingDelegate scripted;
    EXPECT_EQ(uikit::ApplicationMain(scripted, UIApplicationTests_Options("2 terminate\n2 key 1 down\n", 0)), 0);
    const std::vector<std::string> scriptedCalls = {"launch", "start", "repaint 1", "repaint 2", "terminate"};
    EXPECT_EQ(scripted.calls, scriptedCalls);

    // SIGTERM in the middle of a frame: the frame finishes, then the host terminates with 128 + 15.
    RecordingDelegate signalled;
    signalled.signalAtRepaint = 2;
    uikit::HostOptions options = UIApplicationTests_Options("", 0);
    options.virtualClock = false;
    options.framesPerSecond = 1000;
    EXPECT_EQ(uikit::ApplicationMain(signalled, options), 128 + SIGTERM);
    const std::vector<std::string> signalledCalls = {"launch", "start", "repaint 1", "repaint 2", "terminate"};
    EXPECT_EQ(signalled.calls, signalledCalls);
    EXPECT_EQ(uikit::GetTerminateSignal(), SIGTERM);
    // The handler is gone afterwards: the default disposition is back.
    struct sigaction current = {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST(ApplicationMainTest, ASignalThatEndedARunLeavesLaterClocksPaced)
{
    RecordingDelegate signalled;
    signalled.signalAtRepaint = 1;
    EXPECT_EQ(uikit::ApplicationMain(signalled, UIApplicationTests_Options("", 0)), 128 + SIGTERM);
    EXPECT_EQ(uikit::GetTerminateSignal(), SIGTERM); // still readable after the run
    UIApplicationTests_ExpectPaced(4);
}
} // namespace
