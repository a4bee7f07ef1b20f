// The touch table over whole frames: what each commit publishes for taps, held and moving touches,
// ids reused within a frame, a full table, and what the input manager sees through it.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Player/InputManager.h"
#include "platform/ios/PlayerTouchTable.h"

namespace
{
class TouchTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The mouse follows the touches through the input manager; made here when no earlier test
        // left one, and taken away again after the test.
        m_MadeInputManager = GetInputManagerPtr() == nullptr;
        GetInputManager();
        KovraSetTouchViewHeight(100);
        KovraEnableTouchTable(true);
    }
    void TearDown() override
    {
        KovraEnableTouchTable(false);
        if (m_MadeInputManager)
        {
            InputManager* input = GetInputManagerPtr();
            SetManager(kInputManager, nullptr);
            DestroySingleObject(input);
        }
    }
    bool m_MadeInputManager = false;

    static void Report(int id, int phase, float x, float y, double time = 0)
    {
        KovraTouchChanged(KovraTouchReport{id, phase, x, y, time});
    }
    // The published touch of a finger id; fails the test when it is not published.
    static Touch Published(int fingerId)
    {
        Touch touch = {};
        for (int i = 0; i < GetInputManager().GetTouchCount(); ++i)
            if (GetInputManager().GetTouch(i, touch) && touch.fingerId == fingerId)
                return touch;
        ADD_FAILURE() << "finger " << fingerId << " is not published";
        return touch;
    }
};

TEST_F(TouchTableTest, ATapBetweenTwoFramesIsPublishedAsBeganThenEnded)
{
    Report(7, 0, 10, 30);
    Report(7, 3, 10, 30);
    KovraCommitTouchFrame();
    ASSERT_EQ(KovraGetTouchCount(), 1);
    Touch touch = Published(0);
    EXPECT_EQ(touch.phase, 0);
    EXPECT_FLOAT_EQ(touch.position[0], 10);
    EXPECT_FLOAT_EQ(touch.position[1], 70) << "bottom-left origin";
    EXPECT_FLOAT_EQ(touch.rawPosition[1], 30);
    EXPECT_EQ(KovraCountActiveTouches(), 1);
    KovraCommitTouchFrame();
    ASSERT_EQ(KovraGetTouchCount(), 1);
    touch = Published(0);
    EXPECT_EQ(touch.phase, 3);
    EXPECT_FLOAT_EQ(touch.positionDelta[0], 0);
    EXPECT_EQ(KovraCountActiveTouches(), 0);
    KovraCommitTouchFrame();
    EXPECT_EQ(KovraGetTouchCount(), 0) << "an ended touch is published once";
}

TEST_F(TouchTableTest, HeldTouchesTurnStationaryAndMovesAddUp)
{
    Report(1, 0, 10, 10, 1.0);
    KovraCommitTouchFrame();
    KovraCommitTouchFrame();
    Touch touch = Published(0);
    EXPECT_EQ(touch.phase, 2);
    EXPECT_FLOAT_EQ(touch.positionDelta[0], 0);

    Report(1, 1, 13, 10, 1.25);
    Report(1, 1, 15, 6, 1.5);
    KovraCommitTouchFrame();
    touch = Published(0);
    EXPECT_EQ(touch.phase, 1);
    EXPECT_FLOAT_EQ(touch.positionDelta[0], 5);
    EXPECT_FLOAT_EQ(touch.positionDelta[1], 4);
    EXPECT_FLOAT_EQ(touch.timeDelta, 0.5f);
}

TEST_F(TouchTableTest, AnIdReusedAfterItsEndInTheSameFrameTakesAnotherSlot)
{
    Report(4, 0, 1, 1);
    KovraCommitTouchFrame();
    Report(4, 3, 1, 1);
    Report(4, 0, 50, 50);
    KovraCommitTouchFrame();
    ASSERT_EQ(KovraGetTouchCount(), 2);
    EXPECT_EQ(Published(0).phase, 3);
    EXPECT_EQ(Published(1).phase, 0);
    KovraCommitTouchFrame();
    ASSERT_EQ(KovraGetTouchCount(), 1);
    EXPECT_EQ(Published(1).phase, 2);
}

TEST_F(TouchTableTest, AFullTableDropsTheExtraTouchAndAFreedSlotIsReused)
{
    for (int id = 0; id < kTouchSlotCount; ++id)
        Report(id, 0, 1, 1);
    {
        ScopedLogCapture log;
        Report(1000, 0, 1, 1);
        EXPECT_TRUE(log.Contains("Out of free touches!"));
    }
    KovraCommitTouchFrame();
    EXPECT_EQ(KovraGetTouchCount(), kTouchSlotCount);
    Report(5, 3, 1, 1);
    KovraCommitTouchFrame();
    Report(1000, 0, 1, 1);
    KovraCommitTouchFrame();
    EXPECT_EQ(KovraGetTouchCount(), kTouchSlotCount);
    EXPECT_EQ(Published(5).phase, 0) << "the new touch took the lowest free slot";
}

TEST_F(TouchTableTest, ResetAndSwitchingOffForgetTheTouches)
{
    Report(1, 0, 1, 1);
    KovraCommitTouchFrame();
    KovraResetTouches();
    EXPECT_EQ(KovraGetTouchCount(), 0);
    KovraCommitTouchFrame();
    EXPECT_EQ(KovraGetTouchCount(), 0);

    KovraEnableTouchTable(false);
    Report(2, 0, 1, 1);
    KovraCommitTouchFrame();
    EXPECT_EQ(KovraGetTouchCount(), 0);
    EXPECT_EQ(GetInputManager().GetTouchCount(), 0) << "no touch source while switched off";
}

TEST_F(TouchTableTest, TheFirstActiveTouchHoldsTheFirstMouseButton)
{
    const int mouse0 = KeyCodeFromName("mouse 0");
    Report(3, 0, 20, 40);
    KovraCommitTouchFrame();
    EXPECT_TRUE(GetInputManager().GetKey(mouse0));
    EXPECT_FLOAT_EQ(GetInputManager().GetMousePosition()[0], 20);
    EXPECT_FLOAT_EQ(GetInputManager().GetMousePosition()[1], 60);
    Report(3, 3, 20, 40);
    KovraCommitTouchFrame();
    EXPECT_FALSE(GetInputManager().GetKey(mouse0));
}
} // namespace
