// The device-input back end as the platform layer drives it: which back ends the player settings
// start and the quit stops, the keyboard's state events for key changes, and the touchscreen's
// events and touch ids for the shell's touches (including the reports it must refuse).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Player/NewInputBackend.h"
#include "Runtime/Player/PlayerSettings.h"
#include "platform/ios/PlayerEntryPoints.h"
#include "platform/ios/PlayerNewInput.h"
#include "platform/ios/PlayerTouchTable.h"

namespace
{
// The events the back end queued since the last call, each as its bytes.
std::vector<std::vector<UInt8>> NewInputTest_TakeEvents()
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    const size_t count = GetNewInputBackend().TakeEvents(bytes);
    std::vector<std::vector<UInt8>> events;
    size_t offset = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const UInt16 size = GetInputEventSize(bytes.data() + offset);
        events.emplace_back(bytes.data() + offset, bytes.data() + offset + size);
        offset += size;
    }
    return events;
}

template <class T>
T NewInputTest_Read(const std::vector<UInt8>& event, size_t offset)
{
    T value;
    std::memcpy(&value, event.data() + offset, sizeof(T));
    return value;
}

class NewInputContextTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testing::internal::CaptureStdout();
        ASSERT_TRUE(KovraCreateNewInputContext());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "New input system (experimental) initialized\n");
        NewInputTest_TakeEvents();
    }
    void TearDown() override
    {
        KovraDestroyNewInputContext();
        NewInputTest_TakeEvents();
    }
};

TEST_F(NewInputContextTest, KeyChangesQueueTheKeyboardStateWithTheMappedBits)
{
    struct Step
    {
        int keyCode;
        bool down;
        std::vector<int> expectedKeys; // the set key numbers after the step; empty list: no event
        bool queued;
    };
    const Step steps[] = {
        {'a', true, {15}, true},         {'0', true, {15, 50}, true},  {273, true, {15, 50, 63}, true},
        {'a', false, {50, 63}, true},    {311, true, {}, false},       // beyond the keyboard's codes
        {46, true, {0, 50, 63}, true},   // no key of its own: key 0
        {'0', false, {0, 63}, true},     {-1, true, {}, false},
    };
    for (const Step& step : steps)
    {
        KovraSendKeyboardKey(step.keyCode, step.down);
        const std::vector<std::vector<UInt8>> events = NewInputTest_TakeEvents();
        if (!step.queued)
        {
            EXPECT_TRUE(events.empty()) << step.keyCode;
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << step.keyCode;
        const std::vector<UInt8>& event = events[0];
        ASSERT_EQ(event.size(), 40u);
        EXPECT_EQ(GetInputEventType(event.data()), kInputStateEvent);
        EXPECT_EQ(GetInputEventDeviceId(event.data()), KovraGetNewInputKeyboardId());
        EXPECT_EQ(NewInputTest_Read<UInt32>(event, 20), InputFourCC("KEYS"));
        std::vector<int> keys;
        for (int key = 0; key < 128; ++key)
            if (event[24 + key / 8] & (1u << (key % 8)))
                keys.push_back(key);
        EXPECT_EQ(keys, step.expectedKeys) << step.keyCode;
    }
}

TEST_F(NewInputContextTest, TouchesGetIdsFromTheirBeginToTheirEnd)
{
    KovraSetTouchViewHeight(100);
    struct Step
    {
        int reportedId;
        int phase; // as the shell reports it
        int expectedTouchId; // 0: nothing queued
        int expectedPhase;
        const char* expectedError;
    };
    const Step steps[] = {
        {7, 0, 1, 1, nullptr},  {7, 1, 1, 2, nullptr}, {7, 2, 1, 2, nullptr},
        {9, 0, 2, 1, nullptr},  {7, 3, 1, 3, nullptr},
        {7, 3, 0, 0, "Touch was already deallocated"}, {9, 0, 0, 0, "Touch was already allocated"},
        {11, 1, 3, 1, nullptr}, // a move of a touch never begun starts it
        {9, 4, 2, 4, nullptr},  {5, 5, 0, 0, "Unknown touch event: 5"},
        {7, 0, 4, 1, nullptr},  // ids are not reused
    };
    for (const Step& step : steps)
    {
        ScopedLogCapture log;
        KovraSendTouchEvent(KovraTouchReport{step.reportedId, step.phase, 12, 30, 0});
        const std::vector<std::vector<UInt8>> events = NewInputTest_TakeEvents();
        SCOPED_TRACE(testing::Message() << "touch " << step.reportedId << " phase " << step.phase);
        if (step.expectedError != nullptr)
        {
            EXPECT_TRUE(events.empty());
            EXPECT_TRUE(log.Contains(step.expectedError));
            continue;
        }
        EXPECT_EQ(log.Count(), 0u);
        ASSERT_EQ(events.size(), 1u);
        const std::vector<UInt8>& event = events[0];
        ASSERT_EQ(event.size(), 60u);
        EXPECT_EQ(GetInputEventDeviceId(event.data()), KovraGetNewInputTouchscreenId());
        EXPECT_EQ(NewInputTest_Read<UInt32>(event, 20), InputFourCC("TOUC"));
        EXPECT_EQ(NewInputTest_Read<SInt32>(event, 24), step.expectedTouchId);
        EXPECT_FLOAT_EQ(NewInputTest_Read<float>(event, 28), 12);
        EXPECT_FLOAT_EQ(NewInputTest_Read<float>(event, 32), 70) << "screen pixels, bottom-left origin";
        EXPECT_FLOAT_EQ(NewInputTest_Read<float>(event, 44), 1.0f);
        EXPECT_EQ(event[56], step.expectedPhase);
    }
}

TEST(NewInputWithoutContext, NothingIsSent)
{
    ASSERT_FALSE(KovraHasNewInputContext());
    NewInputTest_TakeEvents();
    KovraSendKeyboardKey('a', true);
    KovraSendTouchEvent(KovraTouchReport{1, 0, 0, 0, 0});
    EXPECT_TRUE(NewInputTest_TakeEvents().empty());
    EXPECT_EQ(KovraGetNewInputKeyboardId(), 0);
}

// The player settings choose the back ends; stopping drops both, after which nothing is queued.
TEST(InputBackends, TheSettingsChooseWhatStartsAndStopEndsBoth)
{
    struct Case
    {
        bool enableNewInput;
        bool disableOldInput;
        bool expectContext;
        bool expectTouchTable;
    };
    const Case cases[] = {
        {false, false, false, true}, {true, false, true, true}, {true, true, true, false}, {false, true, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "new " << c.enableNewInput << " old off " << c.disableOldInput);
        PlayerSettings* settings = CreateObjectFromCode<PlayerSettings>(kMemManager);
        settings->enableNativePlatformBackendsForNewInputSystem = c.enableNewInput;
        settings->disableOldInputManagerSupport = c.disableOldInput;
        testing::internal::CaptureStdout();
        KovraStartInputBackends();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(KovraHasNewInputContext(), c.expectContext);
        EXPECT_EQ(GetNewInputBackend().IsRunning(), c.expectContext);
        EXPECT_EQ(KovraIsTouchTableEnabled(), c.expectTouchTable);
        KovraStopInputBackends();
        EXPECT_FALSE(KovraHasNewInputContext());
        EXPECT_FALSE(GetNewInputBackend().IsRunning());
        EXPECT_FALSE(KovraIsTouchTableEnabled());
        {
            ScopedLogCapture log;
            UInt8 event[24] = {};
            WriteInputEventHeader(event, kInputTextEvent, sizeof(event), 1, 0);
            EXPECT_FALSE(QueueInputEvent(event)) << "the back end stopped";
        }
        DeleteObject(settings);
    }
}
} // namespace
