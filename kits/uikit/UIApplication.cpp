#include "kits/uikit/UIApplication.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "kits/uikit/Foundation.h"

namespace uikit
{
namespace
{
volatile std::sig_atomic_t s_terminateSignal = 0;
FrameClock* s_clock = nullptr;
bool s_quitRequested = false;
int s_quitStatus = 0;

void OnTerminateSignal(int signal)
{
    s_terminateSignal = signal;
}

bool ParseTouchPhase(const std::string& word, HostEvent::Phase* phase)
{
    static const char* const kNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    for (int i = 0; i < 5; ++i)
        if (word == kNames[i])
        {
            *phase = static_cast<HostEvent::Phase>(i);
            return true;
        }
    return false;
}

// Reads one number that must be followed by a blank or the end of the line.
template <class T>
bool ReadHostNumber(std::istringstream& in, T* value)
{
    in >> *value;
    return !in.fail() && (in.eof() || std::isspace(in.peek()));
}

void SleepUntil(double monotonicSeconds)
{
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(monotonicSeconds);
    deadline.tv_nsec = static_cast<long>((monotonicSeconds - static_cast<double>(deadline.tv_sec)) * 1e9);
    // A signal ends the wait early (EINTR) so that the host sees it before the next frame.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
}
} // namespace

bool ParseHostEvent(const std::string& line, HostEvent* outEvent, std::string* outError)
{
    outError->clear();
    std::istringstream in(line);
    std::string first;
    if (!(in >> first) || first[0] == '#')
        return false;
    HostEvent event;
    char* end = nullptr;
    event.tick = std::strtoll(first.c_str(), &end, 10);
    if (*end != '\0' || event.tick < 0)
    {
        *outError = "expected a tick number, got '" + first + "'";
        return false;
    }
    std::string kind;
    if (!(in >> kind))
    {
        *outError = "missing event kind";
        return false;
    }
    if (kind == "key")
    {
        event.kind = HostEvent::Kind::Key;
        // The key is every word up to the last one, so names may hold blanks ("left shift").
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        const std::string state = words.empty() ? std::string() : words.back();
        if (words.size() < 2 || (state != "down" && state != "up"))
        {
            *outError = "key events read '<tick> key <code>|<name> down|up'";
            return false;
        }
        std::string key = words[0];
        for (size_t i = 1; i + 1 < words.size(); ++i)
            key += " " + words[i];
        char* keyEnd = nullptr;
        errno = 0;
        const long code = std::strtol(key.c_str(), &keyEnd, 10);
        if (*keyEnd == '\0' && errno == 0 && code >= 0 && code <= 0x7fffffff)
            event.keyCode = static_cast<int>(code);
        else
            event.keyName = key;
        event.keyDown = state == "down";
    }
    else if (kind == "touch")
    {
        event.kind = HostEvent::Kind::Touch;
        std::string phase;
        if (!ReadHostNumber(in, &event.touchId) || !(in >> phase) || !ParseTouchPhase(phase, &event.phase) ||
            !ReadHostNumber(in, &event.x) || !ReadHostNumber(in, &event.y))
        {
            *outError = "touch events read '<tick> touch <id> began|moved|stationary|ended|cancelled <x> <y>'";
            return false;
        }
    }
    else if (kind == "resign-active")
        event.kind = HostEvent::Kind::ResignActive;
    else if (kind == "become-active")
        event.kind = HostEvent::Kind::BecomeActive;
    else if (kind == "memory-warning")
        event.kind = HostEvent::Kind::MemoryWarning;
    else if (kind == "terminate")
        event.kind = HostEvent::Kind::Terminate;
    else
    {
        *outError = "unknown event kind '" + kind + "'";
        return false;
    }
    std::string extra;
    if (in >> extra)
    {
        *outError = "unexpected '" + extra + "' after the event";
        return false;
    }
    *outEvent = event;
    return true;
}

bool ParseHostEventScript(const std::string& text, std::vector<HostEvent>* outEvents, std::string* outError)
{
    std::istringstream in(text);
    std::string line;
    std::string error;
    for (int number = 1; std::getline(in, line); ++number)
    {
        HostEvent event;
        if (ParseHostEvent(line, &event, &error))
            outEvents->push_back(event);
        else if (!error.empty())
        {
            *outError = "line " + std::to_string(number) + ": " + error;
            return false;
        }
    }
    // Delivery walks the events in tick order; lines of one tick keep their order.
    std::stable_sort(outEvents->begin(), outEvents->end(),
                     [](const HostEvent& a, const HostEvent& b) { return a.tick < b.tick; });
    return true;
}

bool LoadHostEventScript(const std::string& path, std::vector<HostEvent>* outEvents, std::string* outError)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        *outError = "cannot open input script '" + path + "'";
        return false;
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    if (!ParseHostEventScript(text, outEvents, outError))
    {
        *outError = path + ": " + *outError;
        return false;
    }
    return true;
}

FrameClockSource MonotonicFrameClockSource()
{
    return FrameClockSource{&SystemUptime, &SleepUntil};
}

FrameClock::FrameClock(double framesPerSecond, bool isVirtual, FrameClockSource source)
    : m_FramesPerSecond(framesPerSecond > 0 ? framesPerSecond : 60), m_IsVirtual(isVirtual), m_Source(source),
      m_Start(source.now()), m_NextDeadline(m_Start)
{
}

void FrameClock::WaitForNextTick()
{
    if (!m_IsVirtual && m_Ticks > 0)
    {
        m_NextDeadline += 1.0 / m_FramesPerSecond;
        const double now = m_Source.now();
        // A signal that asked the running host to end skips the wait of its clock. The signal stays
        // recorded after the run (GetTerminateSignal), so only the running host's clock may look at
        // it: any other clock would stop pacing for the rest of the process.
        const bool hostEnding = this == s_clock && s_terminateSignal != 0;
        // A late frame starts a new schedule rather than running a burst of frames to catch up.
        if (m_NextDeadline < now)
            m_NextDeadline = now;
        else if (!hostEnding)
            m_Source.sleepUntil(m_NextDeadline);
    }
    ++m_Ticks;
}

double FrameClock::GetTime() const
{
    if (m_IsVirtual)
        return static_cast<double>(m_Ticks) / m_FramesPerSecond;
    return m_Source.now() - m_Start;
}

void FrameClock::SetFramesPerSecond(double framesPerSecond)
{
    if (framesPerSecond > 0)
        m_FramesPerSecond = framesPerSecond;
}

int ApplicationMain(ApplicationDelegate& delegate, HostOptions options)
{
    struct sigaction action = {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInt = {}, oldTerm = {}, oldPipe = {};
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &oldPipe);
    s_terminateSignal = 0;
    s_quitRequested = false;
    s_quitStatus = 0;

    FrameClock clock(options.framesPerSecond, options.virtualClock);
    s_clock = &clock;
    std::stable_sort(options.events.begin(), options.events.end(),
                     [](const HostEvent& a, const HostEvent& b) { return a.tick < b.tick; });
    size_t nextEvent = 0;
    bool terminate = false;
    int status = 0;

    delegate.DidFinishLaunching();
    if (!s_quitRequested && s_terminateSignal == 0)
        delegate.StartApplication();
    while (!s_quitRequested)
    {
        if (s_terminateSignal != 0)
        {
            terminate = true;
            status = 128 + s_terminateSignal;
            break;
        }
        if (options.maxTicks > 0 && clock.GetTickCount() >= options.maxTicks)
        {
            terminate = true;
            break;
        }
        const long long tick = clock.GetTickCount();
        for (; nextEvent < options.events.size() && options.events[nextEvent].tick <= tick; ++nextEvent)
        {
            const HostEvent& event = options.events[nextEvent];
            switch (event.kind)
            {
            case HostEvent::Kind::Key: delegate.HandleKey(event.keyCode, event.keyDown); break;
            case HostEvent::Kind::Touch: delegate.HandleTouch(event); break;
            case HostEvent::Kind::ResignActive: delegate.WillResignActive(); break;
            case HostEvent::Kind::BecomeActive: delegate.DidBecomeActive(); break;
            case HostEvent::Kind::MemoryWarning: delegate.DidReceiveMemoryWarning(); break;
            case HostEvent::Kind::Terminate: terminate = true; break;
            }
            if (terminate || s_quitRequested)
                break;
        }
        if (terminate || s_quitRequested)
            break;
        clock.WaitForNextTick();
        delegate.Repaint();
    }
    if (terminate)
        delegate.WillTerminate();
    else
        status = s_quitStatus;

    s_clock = nullptr;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    return status;
}

FrameClock* GetHostFrameClock()
{
    return s_clock;
}

void QuitApplication(int status)
{
    s_quitRequested = true;
    s_quitStatus = status;
}

void DestroyDisplayLink()
{
    QuitApplication(0);
}

int GetTerminateSignal()
{
    return s_terminateSignal;
}
} // namespace uikit
