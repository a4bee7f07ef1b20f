// The device-input back end: device ids and their limit, the queue's size rules and event ids, the
// splitting of large states, text and removal events, producers on other threads, the polling
// thread, and the player-loop delivery.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Player/Tests/PlayerLoopStepTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/Player/NewInputBackend.h"

namespace
{
// A state event of the given total size whose state bytes count up from seed.
std::vector<UInt8> NewInputTests_StateEvent(size_t size, UInt16 device, UInt8 seed)
{
    std::vector<UInt8> event(size, 0);
    WriteInputEventHeader(event.data(), kInputStateEvent, static_cast<UInt16>(size), device, 1.5);
    const UInt32 format = InputFourCC("TOUC");
    std::memcpy(event.data() + 20, &format, 4);
    for (size_t i = 24; i < size; ++i)
        event[i] = static_cast<UInt8>(seed + i);
    return event;
}

struct NewInputTests_Event
{
    UInt32 type;
    UInt16 size;
    UInt16 device;
    UInt32 id;
    const UInt8* bytes;
};

std::vector<NewInputTests_Event> NewInputTests_Split(const dynamic_array<UInt8>& queued)
{
    std::vector<NewInputTests_Event> events;
    for (size_t at = 0; at < queued.size();)
    {
        const UInt8* event = queued.data() + at;
        events.push_back({GetInputEventType(event), GetInputEventSize(event), GetInputEventDeviceId(event),
                          GetInputEventId(event), event});
        at += GetInputEventSize(event);
    }
    return events;
}

class NewInputTests_PolledDevice : public InputDeviceCallbacks
{
public:
    explicit NewInputTests_PolledDevice(int frequency) : m_Frequency(frequency) {}
    void Poll() override { polls.fetch_add(1); }
    int GetPollFrequency() override { return m_Frequency; }
    SInt64 HandleCommand(UInt32 code, void* buffer, int size) override
    {
        (void)buffer;
        return code == InputFourCC("QENB") ? size : -1;
    }
    std::atomic<int> polls{0};

private:
    int m_Frequency;
};

bool NewInputTests_WaitFor(const std::atomic<int>& counter, int atLeast)
{
    const double deadline = GetTimeSinceStartup() + 5.0;
    while (counter.load() < atLeast && GetTimeSinceStartup() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return counter.load() >= atLeast;
}
} // namespace

TEST(NewInputBackend, DeviceIdsRunOutAfter65535Registrations)
{
    NewInputBackend backend;
    EXPECT_EQ(backend.RegisterDevice("{\"type\":\"Keyboard\"}", nullptr), 1);
    EXPECT_EQ(backend.RegisterDevice("{}", nullptr), 2);
    backend.RemoveDevice(2, 0.0); // ids are not reused
    for (int expected = 3; expected <= kMaxInputDeviceRegistrations; ++expected)
        ASSERT_EQ(backend.RegisterDevice("{}", nullptr), expected);
    ScopedLogCapture log;
    EXPECT_EQ(backend.RegisterDevice("{\"type\":\"Pen\"}", nullptr), 0);
    EXPECT_TRUE(log.Contains("Couldn't register input device ({\"type\":\"Pen\"}); exceeded maximum number of device "
                             "registrations (65535)"));
    core::string description;
    EXPECT_TRUE(backend.GetDeviceDescription(1, description));
    EXPECT_STREQ(description.c_str(), "{\"type\":\"Keyboard\"}");
    EXPECT_FALSE(backend.GetDeviceDescription(2, description));
}

TEST(NewInputBackend, QueueSizeRulesAndEventIds)
{
    NewInputBackend backend;
    backend.Start();
    const struct
    {
        UInt32 type;
        size_t size;
        bool queued;
    } cases[] = {
        {kInputTextEvent, 7, false},
        {kInputTextEvent, 8, true},
        {kInputTextEvent, 1024, true},
        {kInputTextEvent, 1025, false}, // only state events may be larger
        {kInputStateEvent, 4, false},
        {kInputStateEvent, 60, true},
        {kInputStateEvent, 1024, true},
    };
    ScopedLogCapture log;
    size_t expectedQueued = 0;
    UInt32 lastId = 0;
    for (const auto& c : cases)
    {
        std::vector<UInt8> event = NewInputTests_StateEvent(c.size < 24 ? 24 : c.size, 3, 0);
        WriteInputEventHeader(event.data(), c.type, static_cast<UInt16>(c.size), 3, 2.0);
        std::memset(event.data() + 8, 0xEE, 4); // whatever the caller left is replaced
        EXPECT_EQ(backend.QueueEvent(event.data()), c.queued) << c.size;
        if (!c.queued)
            continue;
        ++expectedQueued;
        if (c.size < 12)
        {
            // No id field: the bytes after the event are the caller's and stay untouched.
            EXPECT_EQ(event[8], 0xEE) << c.size;
            continue;
        }
        EXPECT_GT(GetInputEventId(event.data()), lastId) << c.size;
        lastId = GetInputEventId(event.data());
    }
    EXPECT_EQ(log.Count(), 3u); // each refusal is reported
    dynamic_array<UInt8> queued;
    EXPECT_EQ(backend.TakeEvents(queued), expectedQueued);
    const std::vector<NewInputTests_Event> events = NewInputTests_Split(queued);
    ASSERT_EQ(events.size(), expectedQueued);
    EXPECT_EQ(events.back().id, lastId);
    EXPECT_EQ(GetInputEventTime(events.back().bytes), 2.0);
    EXPECT_EQ(backend.TakeEvents(queued), 0u);
    EXPECT_TRUE(queued.empty());

    backend.Stop(); // stopped: nothing is queued
    std::vector<UInt8> event = NewInputTests_StateEvent(60, 3, 0);
    EXPECT_FALSE(backend.QueueEvent(event.data()));
    EXPECT_EQ(backend.TakeEvents(queued), 0u);
}

TEST(NewInputBackend, LargeStatesTravelAsDeltaSlices)
{
    NewInputBackend backend;
    backend.Start();
    for (size_t size : {size_t(1025), size_t(3000), size_t(24 + 2 * 996)})
    {
        std::vector<UInt8> state = NewInputTests_StateEvent(size, 9, 7);
        ASSERT_TRUE(backend.QueueEvent(state.data())) << size;
        dynamic_array<UInt8> queued;
        const size_t count = backend.TakeEvents(queued);
        const std::vector<NewInputTests_Event> events = NewInputTests_Split(queued);
        ASSERT_EQ(events.size(), count);
        std::vector<UInt8> rebuilt(size - 24, 0);
        size_t covered = 0;
        for (const NewInputTests_Event& delta : events)
        {
            EXPECT_EQ(delta.type, kInputDeltaStateEvent);
            EXPECT_LE(delta.size, kInputEventMaximumSize);
            EXPECT_EQ(delta.device, 9);
            EXPECT_EQ(GetInputEventTime(delta.bytes), 1.5);
            UInt32 format, offset;
            std::memcpy(&format, delta.bytes + 20, 4);
            std::memcpy(&offset, delta.bytes + 24, 4);
            EXPECT_EQ(format, InputFourCC("TOUC"));
            const size_t slice = delta.size - kInputDeltaEventHeaderSize;
            ASSERT_LE(offset + slice, rebuilt.size());
            std::memcpy(rebuilt.data() + offset, delta.bytes + kInputDeltaEventHeaderSize, slice);
            covered += slice;
        }
        EXPECT_EQ(covered, size - 24) << size;
        EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), state.begin() + 24)) << size;
        EXPECT_EQ(GetInputEventId(state.data()), events.front().id); // the caller gets the first id
    }
}

TEST(NewInputBackend, TextAndRemovalEvents)
{
    NewInputBackend backend;
    backend.Start();
    const int keyboard = backend.RegisterDevice("{}", nullptr);
    EXPECT_TRUE(backend.QueueTextEvent(kInputTextEvent, keyboard, 'b', 4.0));
    const double before = GetTimeSinceStartup();
    backend.RemoveDevice(keyboard, -1.0);
    backend.RemoveDevice(77, 8.0); // unknown: still reported
    dynamic_array<UInt8> queued;
    ASSERT_EQ(backend.TakeEvents(queued), 3u);
    const std::vector<NewInputTests_Event> events = NewInputTests_Split(queued);
    EXPECT_EQ(events[0].type, kInputTextEvent);
    EXPECT_EQ(events[0].size, 24);
    EXPECT_EQ(events[0].device, keyboard);
    UInt32 character;
    std::memcpy(&character, events[0].bytes + 20, 4);
    EXPECT_EQ(character, UInt32('b'));
    EXPECT_EQ(events[1].type, kInputDeviceRemovedEvent);
    EXPECT_EQ(events[1].size, kInputEventHeaderSize);
    EXPECT_GE(GetInputEventTime(events[1].bytes), before); // "now"
    EXPECT_EQ(GetInputEventTime(events[2].bytes), 8.0);
    EXPECT_EQ(events[2].device, 77);
    core::string description;
    EXPECT_FALSE(backend.GetDeviceDescription(keyboard, description));
}

TEST(NewInputBackend, ProducerThreadsKeepTheirOrderAndUniqueIds)
{
    NewInputBackend backend;
    backend.Start();
    constexpr int kProducers = 4;
    constexpr int kEventsEach = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&backend, p] {
            for (int i = 0; i < kEventsEach; ++i)
            {
                // Every few events a state too large for one event, split while others queue.
                std::vector<UInt8> event = NewInputTests_StateEvent(i % 50 == 0 ? 1500 : 32, UInt16(p + 1), 0);
                std::memcpy(event.data() + 24, &i, 4);
                backend.QueueEvent(event.data());
            }
        });
    // The consumer drains while the producers run.
    std::vector<int> next(kProducers + 1, 0);
    UInt32 lastId = 0;
    size_t total = 0;
    bool ordered = true;
    dynamic_array<UInt8> queued;
    auto drain = [&] {
        backend.TakeEvents(queued);
        for (const NewInputTests_Event& event : NewInputTests_Split(queued))
        {
            ordered = ordered && event.id > lastId;
            lastId = event.id;
            ++total;
            const bool whole = event.type == kInputStateEvent;
            UInt32 offset = 0;
            if (!whole)
                std::memcpy(&offset, event.bytes + 24, 4);
            if (!whole && offset != 0)
                continue; // later slices of a split state
            int sequence;
            std::memcpy(&sequence, event.bytes + (whole ? 24 : kInputDeltaEventHeaderSize), 4);
            ordered = ordered && sequence == next[event.device];
            next[event.device] = sequence + 1;
        }
    };
    const double deadline = GetTimeSinceStartup() + 10.0; // a lost event fails instead of hanging
    while (GetTimeSinceStartup() < deadline)
    {
        drain();
        bool done = true;
        for (int p = 1; p <= kProducers; ++p)
            done = done && next[p] == kEventsEach;
        if (done)
            break;
    }
    for (std::thread& producer : producers)
        producer.join();
    drain();
    EXPECT_TRUE(ordered);
    for (int p = 1; p <= kProducers; ++p)
        EXPECT_EQ(next[p], kEventsEach) << p;
    EXPECT_EQ(total, size_t(kProducers * kEventsEach + kProducers * (kEventsEach / 50))); // 1500 bytes = 2 slices
}

TEST(NewInputBackend, PollingThreadRunsForPolledDevicesOnly)
{
    NewInputBackend backend;
    backend.Start();
    NewInputTests_PolledDevice quiet(0);
    backend.RegisterDevice("{}", &quiet);
    EXPECT_FALSE(backend.IsPolling());
    EXPECT_EQ(backend.SendDeviceCommand(1, InputFourCC("QENB"), nullptr, 1), 1);
    EXPECT_EQ(backend.SendDeviceCommand(1, InputFourCC("XXXX"), nullptr, 1), -1);
    EXPECT_EQ(backend.SendDeviceCommand(42, InputFourCC("QENB"), nullptr, 1), -1);

    NewInputTests_PolledDevice polled(1000);
    const int id = backend.RegisterDevice("{}", &polled);
    EXPECT_TRUE(NewInputTests_WaitFor(polled.polls, 3));
    EXPECT_EQ(quiet.polls.load(), 0);

    // Once the device is removed its callbacks are never called again.
    backend.RemoveDevice(id, 0.0);
    const int afterRemoval = polled.polls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(polled.polls.load(), afterRemoval);

    // A stop ends the thread; a start with a polled device brings it back.
    NewInputTests_PolledDevice again(500);
    backend.RegisterDevice("{}", &again);
    EXPECT_TRUE(NewInputTests_WaitFor(again.polls, 1));
    backend.Stop();
    EXPECT_FALSE(backend.IsPolling());
    const int afterStop = again.polls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(again.polls.load(), afterStop);
    backend.Start();
    EXPECT_TRUE(NewInputTests_WaitFor(again.polls, afterStop + 1));
    backend.Stop();
}

namespace
{
std::vector<std::pair<int, size_t>> s_NewInputTests_Deliveries;
void NewInputTests_Handler(NewInputUpdateType update, const UInt8* events, size_t size, size_t count)
{
    (void)events;
    (void)size;
    s_NewInputTests_Deliveries.emplace_back(int(update), count);
}

void NewInputTests_RunStep(const char* name)
{
    RunPlayerLoopStepNamed(&GetNewInputBackendPlayerLoopSteps, name);
}
} // namespace

TEST(NewInputBackend, PlayerLoopStepsHandEventsToTheConsumer)
{
    StartNewInputBackend();
    std::vector<UInt8> event = NewInputTests_StateEvent(60, RegisterInputDevice("{}", nullptr), 0);
    ASSERT_TRUE(QueueInputEvent(event.data()));
    NewInputTests_RunStep("PreUpdate/NewInputUpdate"); // no consumer: dropped
    SetNewInputEventHandler(&NewInputTests_Handler);
    NewInputTests_RunStep("FixedUpdate/NewInputFixedUpdate"); // nothing queued: no call
    ASSERT_TRUE(QueueInputEvent(event.data()));
    ASSERT_TRUE(QueueTextEvent(kInputTextEvent, 1, 'x', 0.0));
    NewInputTests_RunStep("FixedUpdate/NewInputFixedUpdate");
    ASSERT_TRUE(QueueInputEvent(event.data()));
    NewInputTests_RunStep("PreUpdate/NewInputUpdate");
    EXPECT_EQ(s_NewInputTests_Deliveries,
              (std::vector<std::pair<int, size_t>>{{kNewInputFixedUpdate, 2}, {kNewInputDynamicUpdate, 1}}));
    SetNewInputEventHandler(nullptr);
    StopNewInputBackend();
    EXPECT_FALSE(QueueInputEvent(event.data()));
}
