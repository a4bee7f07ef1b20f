// The input manager: key names, keys per frame, key changes from the platform, axes (gravity,
// sensitivity, snap, dead zone, inversion, duplicate names), buttons, touches, the GUI event queue,
// its stored form and its player-loop steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Player/Tests/PlayerLoopStepTestSupport.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/serialization/Tests/SerializationTestSupport.h"

namespace
{
// A manager of its own for each test, destroyed at the end.
struct InputManagerTests_Manager
{
    InputManager* manager = CreateObjectFromCode<InputManager>();
    ~InputManagerTests_Manager() { DestroySingleObject(manager); }
    InputManager* operator->() { return manager; }
};

InputAxis InputManagerTests_KeyAxis(const char* name, const char* negative, const char* positive)
{
    InputAxis axis;
    axis.m_Name = name;
    axis.negativeButton = negative;
    axis.positiveButton = positive;
    return axis;
}

InputAxis InputManagerTests_JoystickAxis(const char* name, int joyNum, int axisIndex, float dead, float sensitivity)
{
    InputAxis axis;
    axis.m_Name = name;
    axis.type = InputAxis::kJoystickAxis;
    axis.joyNum = joyNum;
    axis.axis = axisIndex;
    axis.dead = dead;
    axis.sensitivity = sensitivity;
    return axis;
}

void InputManagerTests_SetAxes(InputManager& manager, std::initializer_list<InputAxis> list)
{
    dynamic_array<InputAxis> axes;
    for (const InputAxis& axis : list)
        axes.push_back(axis);
    manager.SetAxes(axes);
}
} // namespace

TEST(InputManagerKeyNames, NamesAndCodes)
{
    const struct
    {
        const char* name;
        int code;
    } cases[] = {
        {"a", 97},           {"z", 122},          {"escape", 27},         {"enter", 271},
        {"[5]", 261},        {"left shift", 304}, {"LEFT SHIFT", 304},    {"space", 32},
        {"mouse 0", 323},    {"mouse 6", 329},    {"joystick button 0", 330},
        {"joystick 1 button 0", 350},             {"joystick 16 button 19", 669},
        {"f15", 296},        {"", 0},             {"A", 97},              {"nonsense", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCodeFromName(c.name), c.code) << c.name;
    EXPECT_EQ(KeyCodeFromName(nullptr), 0);
    EXPECT_STREQ(KeyNameFromCode(669), "joystick 16 button 19");
    EXPECT_STREQ(KeyNameFromCode(670), "");
    EXPECT_STREQ(KeyNameFromCode(-1), "");
    EXPECT_STREQ(KeyNameFromCode(65), ""); // upper-case letters have no key of their own
}

TEST(InputManagerKeyNames, EveryNamedCodeRoundTrips)
{
    // A duplicated name would send its second key to the first one's code.
    int named = 0;
    for (int code = 1; code < kKeyCodeCount; ++code)
    {
        const char* name = KeyNameFromCode(code);
        if (name[0] == '\0')
            continue;
        ++named;
        EXPECT_EQ(KeyCodeFromName(name), code) << name;
    }
    EXPECT_GT(named, 450); // 340 joystick buttons alone
}

TEST(InputManager, KeysGoDownAndUpOncePerFrame)
{
    InputManagerTests_Manager input;
    input->SetKeyState(97, true);
    EXPECT_TRUE(input->GetKey(97));
    EXPECT_TRUE(input->GetKeyDown(97));
    input->SetKeyState(97, true); // held: not a second press
    input->EndFrame();
    EXPECT_TRUE(input->GetKey(97));
    EXPECT_FALSE(input->GetKeyDown(97));
    input->SetKeyState(97, true);
    EXPECT_FALSE(input->GetKeyDown(97));
    input->SetKeyState(97, false);
    EXPECT_FALSE(input->GetKey(97));
    EXPECT_TRUE(input->GetKeyUp(97));
    input->EndFrame();
    EXPECT_FALSE(input->GetKeyUp(97));

    // A tap between two frames is seen as both a press and a release in the next frame.
    input->SetKeyState(kMouseButtonKeyCode + 2, true);
    input->SetKeyState(kMouseButtonKeyCode + 2, false);
    EXPECT_TRUE(input->GetKeyDown(325));
    EXPECT_TRUE(input->GetKeyUp(325));
    EXPECT_FALSE(input->GetKey(325));

    // Codes outside 1..669 are ignored and never read as held.
    for (int code : {0, -1, 670, 100000})
    {
        input->SetKeyState(code, true);
        EXPECT_FALSE(input->GetKey(code)) << code;
        EXPECT_FALSE(input->GetKeyDown(code)) << code;
    }
    input->SetKeyState(669, true);
    EXPECT_TRUE(input->GetKey(669));
}

TEST(InputManager, KeyChangesQueueGUIEventsAndTheInputString)
{
    InputManagerTests_Manager input;
    const struct
    {
        int code;
        bool down;
        SInt16 character;
        const char* inputStringAfter;
    } cases[] = {
        {97, true, 'a', "a"},     // named by its character
        {97, false, 'a', "a"},    // a release appends nothing
        {8, true, 8, "a\b"},      // "backspace": the code itself
        {273, true, 0, "a\b"},    // above 127: no character, no text
        {273, false, 0, "a\b"},
    };
    for (const auto& c : cases)
    {
        input->ProcessKeyChange(c.code, c.down);
        EXPECT_EQ(input->GetKey(c.code), c.down) << c.code;
        EXPECT_EQ(std::string(input->GetInputString().c_str()), c.inputStringAfter) << c.code;
    }
    GUIEventQueue& queue = input->GetGUIEventQueue();
    ASSERT_EQ(queue.Count(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(queue.At(i).type, cases[i].down ? kInputEventKeyDown : kInputEventKeyUp);
        EXPECT_EQ(queue.At(i).keyCode, cases[i].code);
        EXPECT_EQ(queue.At(i).character, cases[i].character);
        EXPECT_EQ(queue.At(i).displayIndex, 0);
    }
    input->EndFrame();
    EXPECT_TRUE(input->GetInputString().empty());
}

TEST(InputManagerAxes, KeyAxisGravitySensitivityAndSnap)
{
    // Steps of 0.1 s; per step R holds "right", L holds "left", B both, 0 none.
    const struct
    {
        const char* label;
        float gravity, sensitivity;
        bool snap, invert;
        const char* steps;
        float value, raw;
    } cases[] = {
        {"sensitivity ramps up", 3, 3, false, false, "RR", 0.6f, 1},
        {"the value stops at 1", 3, 3, false, false, "RRRRR", 1.0f, 1},
        {"gravity pulls back", 3, 3, false, false, "RR0", 0.3f, 0},
        {"gravity stops at 0", 3, 3, false, false, "RR00000", 0.0f, 0},
        {"reversing without snap passes through", 3, 3, false, false, "RRL", 0.3f, -1},
        {"reversing with snap starts at 0", 3, 3, true, false, "RRL", -0.3f, -1},
        {"both keys cancel, gravity applies", 3, 3, false, false, "RRB", 0.3f, 0},
        {"zero sensitivity arrives at once", 3, 0, false, false, "R", 1.0f, 1},
        {"zero gravity returns at once", 0, 3, false, false, "RR0", 0.0f, 0},
        {"inverted", 3, 3, false, true, "RR", -0.6f, -1},
        {"slow gravity", 1, 10, false, false, "R00", 0.8f, 0},
    };
    for (const auto& c : cases)
    {
        InputManagerTests_Manager input;
        InputAxis axis = InputManagerTests_KeyAxis("Horizontal", "left", "right");
        axis.gravity = c.gravity;
        axis.sensitivity = c.sensitivity;
        axis.snap = c.snap;
        axis.invert = c.invert;
        InputManagerTests_SetAxes(*input.manager, {axis});
        for (const char* step = c.steps; *step != '\0'; ++step)
        {
            input->SetKeyState(KeyCodeFromName("right"), *step == 'R' || *step == 'B');
            input->SetKeyState(KeyCodeFromName("left"), *step == 'L' || *step == 'B');
            input->Update(0.1f);
            input->EndFrame();
        }
        EXPECT_NEAR(input->GetAxis("Horizontal"), c.value, 1e-5f) << c.label;
        EXPECT_EQ(input->GetAxisRaw("Horizontal"), c.raw) << c.label;
    }
}

TEST(InputManagerAxes, JoystickDeadZoneAndSensitivity)
{
    const struct
    {
        float dead, sensitivity, stick, value, raw;
    } cases[] = {
        {0.2f, 1, 0.1f, 0, 0},        // inside the dead zone
        {0.2f, 1, 0.2f, 0, 0},        // on its edge
        {0.2f, 1, 0.6f, 0.5f, 0.5f},  // rescaled to start from the edge
        {0.2f, 1, -1.0f, -1, -1},
        {0.2f, 2, 0.6f, 1, 0.5f},     // scaled, then held within [-1, 1]
        {0, 1, 0.25f, 0.25f, 0.25f},
    };
    for (const auto& c : cases)
    {
        InputManagerTests_Manager input;
        InputManagerTests_SetAxes(*input.manager, {InputManagerTests_JoystickAxis("Stick", 1, 3, c.dead, c.sensitivity)});
        input->SetJoystickAxis(1, 3, c.stick);
        input->Update(0.016f);
        EXPECT_NEAR(input->GetAxis("Stick"), c.value, 1e-5f) << c.stick << " dead " << c.dead;
        EXPECT_NEAR(input->GetAxisRaw("Stick"), c.raw, 1e-5f) << c.stick << " dead " << c.dead;
    }
}

TEST(InputManagerAxes, AnyJoystickAndTableBounds)
{
    InputManagerTests_Manager input;
    InputManagerTests_SetAxes(*input.manager, {InputManagerTests_JoystickAxis("Any", 0, 0, 0, 1)});
    input->SetJoystickAxis(1, 0, 0.5f);
    input->SetJoystickAxis(2, 0, -0.7f);
    input->SetJoystickAxis(kJoystickRowCount, 0, 1.0f); // outside the table: ignored
    input->SetJoystickAxis(3, kJoystickAxisCount, 1.0f);
    input->SetJoystickAxis(-1, 0, 1.0f);
    input->Update(0.016f);
    EXPECT_FLOAT_EQ(input->GetAxis("Any"), -0.7f);
    EXPECT_EQ(input->GetJoystickAxis(kJoystickRowCount, 0), 0.0f);
}

// The platform's controller list, counted: the manager asks on its first update, then only once a
// second of frame time has gone by, and keeps the last answer in between.
int s_joystickNameQueries = 0;
void InputManagerTests_JoystickNames(dynamic_array<core::string>& out)
{
    ++s_joystickNameQueries;
    out.clear();
    for (int i = 0; i < s_joystickNameQueries; ++i)
        out.push_back(core::string(i == 0 ? "Pad A" : "Pad B"));
}

TEST(InputManager, JoystickNamesRefreshAtMostOnceASecond)
{
    InputManagerTests_Manager input;
    input->Update(0.5f); // no source: nothing asked, nothing known
    EXPECT_TRUE(input->GetJoystickNames().empty());
    s_joystickNameQueries = 0;
    SetJoystickNamesSource(&InputManagerTests_JoystickNames);
    struct Step
    {
        float frame;
        int queries; // in total
    };
    // Frame times exact in binary, so the second is reached exactly where the table says.
    const Step steps[] = {{0.0f, 1}, {0.25f, 1}, {0.5f, 1}, {0.25f, 2}, {0.75f, 2}, {0.25f, 3}, {3.0f, 4}, {0.0f, 4}};
    for (const Step& step : steps)
    {
        input->Update(step.frame);
        EXPECT_EQ(s_joystickNameQueries, step.queries) << step.frame;
        EXPECT_EQ(input->GetJoystickNames().size(), size_t(step.queries)) << "the last answer is kept";
    }
    EXPECT_EQ(input->GetJoystickNames()[1], core::string("Pad B"));
    SetJoystickNamesSource(nullptr);
}

TEST(InputManagerAxes, DuplicateNamesAnswerTheLargestMagnitude)
{
    InputManagerTests_Manager input;
    InputAxis keys = InputManagerTests_KeyAxis("Horizontal", "left", "right");
    keys.sensitivity = 0; // arrives at once
    InputManagerTests_SetAxes(*input.manager, {keys, InputManagerTests_JoystickAxis("Horizontal", 1, 0, 0, 1),
                                               InputManagerTests_KeyAxis("Vertical", "down", "up")});
    input->SetJoystickAxis(1, 0, -0.4f);
    input->Update(0.1f);
    EXPECT_FLOAT_EQ(input->GetAxis("Horizontal"), -0.4f);
    input->SetKeyState(KeyCodeFromName("right"), true);
    input->Update(0.1f);
    EXPECT_FLOAT_EQ(input->GetAxis("Horizontal"), 1.0f);
    EXPECT_EQ(input->GetAxis("horizontal"), 0.0f); // names are matched exactly
    EXPECT_EQ(input->GetAxis("Missing"), 0.0f);
    EXPECT_EQ(input->GetAxisRaw("Missing"), 0.0f);
    EXPECT_EQ(input->GetAxis(nullptr), 0.0f);
    EXPECT_TRUE(input->HasAxis("Vertical"));
    EXPECT_FALSE(input->HasAxis("Missing"));
}

TEST(InputManagerAxes, ButtonsThroughAnyOfTheirFourKeys)
{
    const char* keys[] = {"a", "b", "c", "d"};
    for (int which = 0; which < 4; ++which)
    {
        InputManagerTests_Manager input;
        InputAxis axis = InputManagerTests_KeyAxis("Fire", "a", "b");
        axis.altNegativeButton = "c";
        axis.altPositiveButton = "d";
        InputManagerTests_SetAxes(*input.manager, {axis});
        EXPECT_FALSE(input->GetButton("Fire"));
        input->SetKeyState(KeyCodeFromName(keys[which]), true);
        EXPECT_TRUE(input->GetButton("Fire")) << keys[which];
        EXPECT_TRUE(input->GetButtonDown("Fire")) << keys[which];
        EXPECT_FALSE(input->GetButtonUp("Fire")) << keys[which];
        input->EndFrame();
        EXPECT_FALSE(input->GetButtonDown("Fire"));
        input->SetKeyState(KeyCodeFromName(keys[which]), false);
        EXPECT_TRUE(input->GetButtonUp("Fire")) << keys[which];
        EXPECT_FALSE(input->GetButton("Fire"));
        EXPECT_FALSE(input->GetButton("Jump")); // no such axis
    }
}

TEST(InputManagerAxes, ResetZeroesAxesAndKeysAndRaisesTheRequest)
{
    InputManagerTests_Manager input;
    InputAxis axis = InputManagerTests_KeyAxis("Horizontal", "left", "right");
    axis.sensitivity = 0;
    InputManagerTests_SetAxes(*input.manager, {axis});
    input->SetKeyState(KeyCodeFromName("right"), true);
    input->Update(0.1f);
    ASSERT_EQ(input->GetAxis("Horizontal"), 1.0f);
    input->ResetInputAxes();
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(input->GetKey(KeyCodeFromName("right")));
    EXPECT_TRUE(input->GetResetInputAxesRequest());
    input->ClearResetInputAxesRequest();
    EXPECT_FALSE(input->GetResetInputAxesRequest());
}

TEST(InputManagerAxes, PointerMovementAxes)
{
    InputManagerTests_Manager input;
    InputAxis x;
    x.m_Name = "Mouse X";
    x.type = InputAxis::kMouseMovement;
    x.axis = 0;
    x.sensitivity = 0.5f;
    InputAxis wheel = x;
    wheel.m_Name = "Wheel";
    wheel.axis = 2;
    wheel.sensitivity = 1;
    InputManagerTests_SetAxes(*input.manager, {x, wheel});
    input->SetMousePosition(10, 20);
    input->Update(0.1f);
    input->SetMousePosition(14, 20);
    input->SetMouseScrollDelta(0, -2);
    input->Update(0.1f);
    EXPECT_FLOAT_EQ(input->GetMouseDelta()[0], 4.0f);
    EXPECT_FLOAT_EQ(input->GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(input->GetAxisRaw("Mouse X"), 4.0f);
    EXPECT_FLOAT_EQ(input->GetAxis("Wheel"), -2.0f);
    input->EndFrame();
    input->Update(0.1f); // no movement, the wheel delta lasted one frame
    EXPECT_EQ(input->GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(input->GetAxis("Wheel"), 0.0f);
}

TEST(InputManager, StoredAxesLoadWithTheirKeys)
{
    InputManagerTests_Manager stored;
    InputAxis axis = InputManagerTests_KeyAxis("Jump", "", "space");
    axis.gravity = 1000;
    axis.dead = 0.001f;
    axis.snap = true;
    axis.joyNum = 2;
    InputManagerTests_SetAxes(*stored.manager, {axis, InputManagerTests_JoystickAxis("Stick", 1, 4, 0.2f, 1)});
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(*stored.manager);

    InputManagerTests_Manager loaded;
    EXPECT_EQ(StreamReadValue(*loaded.manager, bytes), bytes.size());
    loaded->AwakeWithMode(kDidLoadFromDisk);
    ASSERT_EQ(loaded->GetAxes().size(), 2u);
    const InputAxis& jump = loaded->GetAxes()[0];
    EXPECT_STREQ(jump.m_Name.c_str(), "Jump");
    EXPECT_STREQ(jump.positiveButton.c_str(), "space");
    EXPECT_EQ(jump.gravity, 1000.0f);
    EXPECT_EQ(jump.dead, 0.001f);
    EXPECT_TRUE(jump.snap);
    EXPECT_FALSE(jump.invert);
    EXPECT_EQ(jump.joyNum, 2);
    EXPECT_EQ(loaded->GetAxes()[1].type, InputAxis::kJoystickAxis);
    EXPECT_EQ(loaded->GetAxes()[1].axis, 4);
    loaded->SetKeyState(32, true);
    EXPECT_TRUE(loaded->GetButtonDown("Jump")); // the key names were resolved on load
}

namespace
{
std::vector<Touch> s_InputManagerTests_Touches;
int InputManagerTests_TouchCount()
{
    return static_cast<int>(s_InputManagerTests_Touches.size());
}
bool InputManagerTests_GetTouch(int index, Touch& out)
{
    out = s_InputManagerTests_Touches[static_cast<size_t>(index)];
    return true;
}
int InputManagerTests_ActiveTouches()
{
    int active = 0;
    for (const Touch& touch : s_InputManagerTests_Touches)
        active += touch.phase != 3 && touch.phase != 4;
    return active;
}
Touch InputManagerTests_Touch(float x, float y, int phase)
{
    Touch touch;
    std::memset(&touch, 0, sizeof(touch));
    touch.position[0] = x;
    touch.position[1] = y;
    touch.phase = phase;
    return touch;
}
} // namespace

TEST(InputManager, TouchesDriveThePointer)
{
    InputManagerTests_Manager input;
    const InputTouchSource source = {&InputManagerTests_TouchCount, &InputManagerTests_GetTouch,
                                     &InputManagerTests_ActiveTouches};
    SetInputTouchSource(&source);
    s_InputManagerTests_Touches = {InputManagerTests_Touch(100, 50, 0)};
    input->SimulateMouseWithTouches();
    EXPECT_EQ(input->GetTouchCount(), 1);
    Touch touch;
    EXPECT_TRUE(input->GetTouch(0, touch));
    EXPECT_FALSE(input->GetTouch(1, touch));
    EXPECT_FALSE(input->GetTouch(-1, touch));
    EXPECT_EQ(input->GetMousePosition()[0], 100.0f);
    EXPECT_TRUE(input->GetKeyDown(kMouseButtonKeyCode));
    input->EndFrame();

    s_InputManagerTests_Touches = {InputManagerTests_Touch(120, 60, 3)}; // ended: published once
    input->SimulateMouseWithTouches();
    EXPECT_EQ(input->GetMousePosition()[1], 60.0f);
    EXPECT_TRUE(input->GetKeyUp(kMouseButtonKeyCode));
    input->EndFrame();

    // A mouse button the platform pressed itself is not released by the emulation.
    s_InputManagerTests_Touches.clear();
    input->SetKeyState(kMouseButtonKeyCode, true);
    input->SimulateMouseWithTouches();
    EXPECT_TRUE(input->GetKey(kMouseButtonKeyCode));
    SetInputTouchSource(nullptr);
    EXPECT_EQ(input->GetTouchCount(), 0);
}

TEST(GUIEventQueue, DropsGUIOwnTypesAndKeepsArrivalOrder)
{
    GUIEventQueue queue;
    for (UInt64 type : {0ull, 9ull, 1ull, 10ull, 11ull, 3ull, 15ull, 16ull, 20ull, 21ull, 4ull, 22ull, 1ull << 40})
    {
        InputEvent event(type == 1 || type == 22 ? 1 : 0);
        event.type = type;
        event.keyCode = static_cast<UInt16>(type);
        queue.Queue(event);
    }
    std::vector<UInt64> kept;
    for (size_t i = 0; i < queue.Count(); ++i)
        kept.push_back(queue.At(i).type);
    EXPECT_EQ(kept, (std::vector<UInt64>{0, 1, 3, 4, 22, 1ull << 40}));

    const InputEvent* newest = queue.NewestOfDisplay(1);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->type, 22u);
    EXPECT_EQ(queue.NewestOfDisplay(7), nullptr);

    queue.RemoveAt(1);
    queue.RemoveAt(100); // out of range: nothing
    InputEvent out(0);
    ASSERT_TRUE(queue.PopOldest(out));
    EXPECT_EQ(out.type, 0u);
    ASSERT_TRUE(queue.PopOldest(out));
    EXPECT_EQ(out.type, 3u);
    queue.Clear();
    EXPECT_FALSE(queue.PopOldest(out));
    EXPECT_EQ(out.type, 3u); // untouched when empty
}

TEST(GUIEventQueue, QueuedEventsOwnTheirCommandNames)
{
    GUIEventQueue queue;
    {
        InputEvent event(0);
        event.type = 13;
        char name[] = "Copy";
        event.SetCommandName(name);
        queue.Queue(event);
        event.SetCommandName("Paste");
    } // the producer's event is gone
    InputEvent out(0);
    ASSERT_TRUE(queue.PopOldest(out));
    EXPECT_STREQ(out.GetCommandName(), "Copy");
}

namespace
{
float InputManagerTests_DeltaTime()
{
    return 0.25f;
}

void InputManagerTests_RunStep(const char* name)
{
    RunPlayerLoopStepNamed(&GetInputManagerPlayerLoopSteps, name);
}
} // namespace

TEST(InputManager, PlayerLoopStepsRunTheFrame)
{
    // Before the manager exists the steps do nothing.
    ASSERT_EQ(GetInputManagerPtr(), nullptr);
    InputManagerTests_RunStep("EarlyUpdate/UpdateInputManager");
    InputManagerTests_RunStep("PostLateUpdate/GUIClearEvents");
    EXPECT_EQ(GetInputManagerPtr(), nullptr);

    InputManager& input = GetInputManager();
    EXPECT_EQ(GetManagerPtr(kInputManager), &input);
    InputAxis axis = InputManagerTests_KeyAxis("Horizontal", "left", "right");
    axis.sensitivity = 2;
    InputManagerTests_SetAxes(input, {axis});
    SetInputDeltaTimeSource(&InputManagerTests_DeltaTime);

    input.ProcessKeyChange(KeyCodeFromName("right"), true);
    InputManagerTests_RunStep("EarlyUpdate/UpdateInputManager");
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f); // 2 per second for 0.25 s
    InputEvent event(0);
    event.type = kInputEventPointerDown;
    QueueGUIEvent(event);
    EXPECT_EQ(input.GetGUIEventQueue().Count(), 2u);
    EXPECT_TRUE(PopGUIEvent(event));
    EXPECT_EQ(event.type, kInputEventKeyDown);
    input.ResetInputAxes();

    InputManagerTests_RunStep("PostLateUpdate/InputEndFrame");
    InputManagerTests_RunStep("PostLateUpdate/ResetInputAxis");
    InputManagerTests_RunStep("PostLateUpdate/GUIClearEvents");
    EXPECT_FALSE(input.GetKeyDown(KeyCodeFromName("right")));
    EXPECT_FALSE(input.GetResetInputAxesRequest());
    EXPECT_EQ(input.GetGUIEventQueue().Count(), 0u);
    EXPECT_FALSE(PopGUIEvent(event));

    SetInputDeltaTimeSource(nullptr);
    DestroySingleObject(&input);
    EXPECT_EQ(GetInputManagerPtr(), nullptr);
}
