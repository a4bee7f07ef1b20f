// The input event record: fresh events, deep copies of the command name through copy, in-place copy
// and assignment (self-assignment included), the use marker over the whole 64-bit type; and the
// present step's order of device operations and its frame-pending flag.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "Runtime/Player/FramePresent.h"
#include "Runtime/Player/InputEvent.h"

namespace
{
InputEvent InputEventTests_MakeKeyEvent(const char* command)
{
    InputEvent e(2);
    e.type = kInputEventKeyDown;
    e.mousePosition[0] = 10.5f;
    e.mousePosition[1] = -3.0f;
    e.delta[0] = 1.0f;
    e.delta[1] = 2.0f;
    e.button = 1;
    e.modifiers = 6;
    e.pressure = 0.75f;
    e.clickCount = 1;
    e.character = -5;
    e.keyCode = 97;
    e.flags = 3;
    e.SetCommandName(command);
    return e;
}

void InputEventTests_ExpectSameScalars(const InputEvent& a, const InputEvent& b)
{
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.mousePosition[0], b.mousePosition[0]);
    EXPECT_EQ(a.mousePosition[1], b.mousePosition[1]);
    EXPECT_EQ(a.delta[0], b.delta[0]);
    EXPECT_EQ(a.delta[1], b.delta[1]);
    EXPECT_EQ(a.button, b.button);
    EXPECT_EQ(a.modifiers, b.modifiers);
    EXPECT_EQ(a.pressure, b.pressure);
    EXPECT_EQ(a.clickCount, b.clickCount);
    EXPECT_EQ(a.character, b.character);
    EXPECT_EQ(a.keyCode, b.keyCode);
    EXPECT_EQ(a.displayIndex, b.displayIndex);
    EXPECT_EQ(a.flags, b.flags);
}
} // namespace

TEST(InputEvent, FreshEventIsTheDefaultTypeOnItsDisplay)
{
    const InputEvent e(3);
    EXPECT_EQ(e.type, UInt64(11));
    EXPECT_EQ(e.displayIndex, 3);
    EXPECT_EQ(e.mousePosition[0], 0.0f);
    EXPECT_EQ(e.mousePosition[1], 0.0f);
    EXPECT_EQ(e.delta[0], 0.0f);
    EXPECT_EQ(e.delta[1], 0.0f);
    EXPECT_EQ(e.button, 0);
    EXPECT_EQ(e.modifiers, 0);
    EXPECT_EQ(e.pressure, 0.0f);
    EXPECT_EQ(e.clickCount, 0);
    EXPECT_EQ(e.character, 0);
    EXPECT_EQ(e.keyCode, 0);
    EXPECT_EQ(e.flags, 0);
    EXPECT_EQ(e.GetCommandName(), nullptr);
}

TEST(InputEvent, CopiesOwnTheirCommandName)
{
    InputEvent* source = new InputEvent(InputEventTests_MakeKeyEvent("Copy"));
    const InputEvent copy(*source);
    alignas(InputEvent) unsigned char storage[sizeof(InputEvent)];
    InputEvent* placed = ConstructInputEventCopy(storage, *source);
    InputEventTests_ExpectSameScalars(copy, *source);
    InputEventTests_ExpectSameScalars(*placed, *source);
    ASSERT_NE(copy.GetCommandName(), nullptr);
    EXPECT_NE(copy.GetCommandName(), source->GetCommandName());
    EXPECT_NE(placed->GetCommandName(), source->GetCommandName());
    delete source; // the copies' texts live on
    EXPECT_STREQ(copy.GetCommandName(), "Copy");
    EXPECT_STREQ(placed->GetCommandName(), "Copy");
    placed->~InputEvent();
}

TEST(InputEvent, AssignmentReplacesTheText)
{
    struct Case
    {
        const char* target;
        const char* source;
    };
    const Case cases[] = {{"Old", nullptr}, {nullptr, "New"}, {"Old", "Longer new name"}, {nullptr, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.target ? c.target : "null") + " <- " + (c.source ? c.source : "null"));
        InputEvent target(0);
        target.SetCommandName(c.target);
        const InputEvent source = InputEventTests_MakeKeyEvent(c.source);
        target = source;
        InputEventTests_ExpectSameScalars(target, source);
        if (c.source == nullptr)
            EXPECT_EQ(target.GetCommandName(), nullptr);
        else
        {
            EXPECT_STREQ(target.GetCommandName(), c.source);
            EXPECT_NE(target.GetCommandName(), source.GetCommandName());
        }
    }
}

TEST(InputEvent, SelfAssignmentKeepsTheText)
{
    InputEvent e = InputEventTests_MakeKeyEvent("Paste");
    InputEvent& alias = e;
    e = alias;
    EXPECT_STREQ(e.GetCommandName(), "Paste");
    e.SetCommandName(e.GetCommandName()); // the old text is the new one's source
    EXPECT_STREQ(e.GetCommandName(), "Paste");
}

TEST(InputEvent, UseMarksTheWhole64BitType)
{
    InputEvent e(0);
    e.type = (UInt64(1) << 40) | kInputEventKeyUp; // high bits must not survive the use
    EXPECT_EQ(e.GetRawType(), 5);
    e.Use();
    EXPECT_EQ(e.type, UInt64(12));
    EXPECT_EQ(e.GetRawType(), 12);
}

namespace
{
std::string s_presentLog;
bool s_vrTakesOver = false;
void InputEventTests_Finish()
{
    s_presentLog += "finish;";
}
void InputEventTests_Flip(bool flip)
{
    s_presentLog += flip ? "flip(on);" : "flip(off);";
}
void InputEventTests_Present(int argument)
{
    s_presentLog += "present(" + std::to_string(argument) + ");";
}
bool InputEventTests_VR()
{
    return s_vrTakesOver;
}
const FramePresentHooks s_recordingDevice = {InputEventTests_Finish, InputEventTests_Flip,
                                             InputEventTests_Present, InputEventTests_VR};
} // namespace

TEST(FramePresent, FinishesThenPresentsAndClearsThePendingFlag)
{
    struct Case
    {
        const FramePresentHooks* hooks;
        bool vr;
        const char* log;
        bool pendingAfter;
    };
    const Case cases[] = {
        {&s_recordingDevice, false, "finish;flip(off);present(-1);", false},
        {&s_recordingDevice, true, "finish;", true}, // the VR device presented: the flag stays
        {nullptr, false, "", false},                  // no graphics device at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.log);
        s_presentLog.clear();
        s_vrTakesOver = c.vr;
        SetFramePresentHooks(c.hooks);
        SetFramePendingPresent(true);
        PresentFrameAndFinish();
        EXPECT_EQ(s_presentLog, c.log);
        EXPECT_EQ(IsFramePendingPresent(), c.pendingAfter);
    }
    SetFramePresentHooks(nullptr);
    SetFramePendingPresent(false);
}
