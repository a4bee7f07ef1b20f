// UIKit and QuartzCore stand-in for the headless host: the application life cycle driven by a frame
// clock in place of the display link, input events from a small script (a file or command-line
// lines) in place of touches and keys, and the terminate path, also reached by SIGINT and SIGTERM.
// Plain std:: code; nothing here knows the engine.
#pragma once
#include <string>
#include <vector>

namespace uikit
{
// One scripted event, delivered before the repaint of the tick whose index it names (0: the first
// tick after launch).
struct HostEvent
{
    enum class Kind
    {
        Key,           // "<tick> key <code>|<name> down|up" (a name may hold blanks: "left shift")
        Touch,         // "<tick> touch <id> began|moved|stationary|ended|cancelled <x> <y>"
        ResignActive,  // "<tick> resign-active"
        BecomeActive,  // "<tick> become-active"
        MemoryWarning, // "<tick> memory-warning"
        Terminate,     // "<tick> terminate"
    };
    enum class Phase
    {
        Began,
        Moved,
        Stationary,
        Ended,
        Cancelled,
    };
    long long tick = 0;
    Kind kind = Kind::Key;
    int keyCode = 0;
    std::string keyName; // the key as the script names it, when not given by code; the engine resolves it
    bool keyDown = false;
    int touchId = 0;
    Phase phase = Phase::Began;
    float x = 0, y = 0; // points, origin at the top left as the platform's views report them
};

// Parses one script line. Blank lines and lines starting with '#' give false with an empty error;
// a malformed line gives false and a message naming what is wrong.
bool ParseHostEvent(const std::string& line, HostEvent* outEvent, std::string* outError);
// Parses a whole script; on the first malformed line returns false with "line N: <message>".
bool ParseHostEventScript(const std::string& text, std::vector<HostEvent>* outEvents, std::string* outError);
// Reads and parses a script file; false with a message when it cannot be read or parsed.
bool LoadHostEventScript(const std::string& path, std::vector<HostEvent>* outEvents, std::string* outError);

// The display link's replacement: ticks at a frame rate, either paced by the monotonic clock
// (real) or advancing a virtual clock by exactly one frame per tick without waiting (tests and
// deterministic runs).
// Where a real clock reads the time and waits. The host's clocks use the monotonic clock and its
// absolute sleep; a caller that paces something else passes its own pair.
struct FrameClockSource
{
    double (*now)();                              // monotonic seconds
    void (*sleepUntil)(double monotonicSeconds); // may return early when a signal arrives
};
FrameClockSource MonotonicFrameClockSource();

class FrameClock
{
public:
    FrameClock(double framesPerSecond, bool isVirtual, FrameClockSource source = MonotonicFrameClockSource());
    // Waits for the next tick (returns at once on a virtual clock, or when a signal interrupts the
    // wait) and advances the tick count.
    void WaitForNextTick();
    // Seconds since the clock was made: the virtual time, or the monotonic clock's.
    double GetTime() const;
    long long GetTickCount() const { return m_Ticks; }
    double GetFramesPerSecond() const { return m_FramesPerSecond; }
    bool IsVirtual() const { return m_IsVirtual; }
    // The frame rate the engine asks for; at or below 0 keeps the current one.
    void SetFramesPerSecond(double framesPerSecond);

private:
    double m_FramesPerSecond;
    bool m_IsVirtual;
    FrameClockSource m_Source;
    long long m_Ticks = 0;
    double m_Start;
    double m_NextDeadline; // monotonic seconds of the next real tick
};

// What the host calls, in the platform's order: launch, first activation, a repaint per tick,
// life-cycle events, terminate. Every method has an empty default.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual void DidFinishLaunching() {}
    virtual void StartApplication() {} // the first activation, once, after launching
    virtual void Repaint() {}
    virtual void HandleKey(int /*keyCode*/, bool /*down*/) {}
    virtual void HandleTouch(const HostEvent& /*touch*/) {}
    virtual void WillResignActive() {}
    virtual void DidBecomeActive() {}
    virtual void DidReceiveMemoryWarning() {}
    // The host is ending the application (signal, scripted terminate, frame limit).
    virtual void WillTerminate() {}
};

struct HostOptions
{
    double framesPerSecond = 60;
    bool virtualClock = false;
    long long maxTicks = 0; // 0: no limit; otherwise terminate after this many repaints
    std::vector<HostEvent> events;
};

// Runs the application until it ends; returns the process exit status: the one given to
// QuitApplication, 0 after a scripted terminate or the tick limit, 128 + the signal number after
// SIGINT or SIGTERM (the delegate's WillTerminate runs first in those three cases). Installs the
// signal handlers for its duration and ignores SIGPIPE.
int ApplicationMain(ApplicationDelegate& delegate, HostOptions options);

// The running host's frame clock (null outside ApplicationMain).
FrameClock* GetHostFrameClock();
// The shell's quit: ends the run after the current tick with status, without WillTerminate (the
// caller has shut its side down already).
void QuitApplication(int status);
// Stops the ticks (the display link is gone): the run ends after the current tick with status 0.
void DestroyDisplayLink();
// The signal that asked the host to end, or 0.
int GetTerminateSignal();
} // namespace uikit
