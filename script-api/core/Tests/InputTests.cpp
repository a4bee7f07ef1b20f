// Input members through their internal calls over an input manager: key and mouse-button checks,
// the mouse-button key codes, unknown axis names.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Player/InputManager.h"
#include "script-api/core/Input.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace
{
class ScriptInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Input = CreateObjectFromCode<InputManager>();
        SetManager(kInputManager, m_Input);
    }
    void TearDown() override
    {
        SetManager(kInputManager, nullptr);
        DestroySingleObject(m_Input);
    }
    InputManager* m_Input = nullptr;
};
} // namespace

TEST_F(ScriptInputTest, KeyCodesAreCheckedAndMouseButtonsReadTheirKeyCodes)
{
    using kovraengine::Input;
    using kovraengine::KeyCode;
    struct Case
    {
        int32_t key;
        const char* raised;
    };
    const Case keys[] = {{0, ""}, {1, ""}, {669, ""}, {670, "ArgumentException"}, {-1, "ArgumentException"}};
    for (const Case& c : keys)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(CoreTest_RaisedClass([&] { Input::GetKey(KeyCode(c.key)); }), c.raised);
        EXPECT_EQ(CoreTest_RaisedClass([&] { Input::GetKeyDown(KeyCode(c.key)); }), c.raised);
    }
    const Case buttons[] = {{0, ""}, {6, ""}, {7, "ArgumentException"}, {-1, "ArgumentException"}};
    for (const Case& c : buttons)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(CoreTest_RaisedClass([&] { Input::GetMouseButton(c.key); }), c.raised);
    }
    EXPECT_EQ(coretests::MessageOf(coretests::Raised([] { Input::GetKey(KeyCode(670)); })), "Invalid KeyCode enum.");
    EXPECT_EQ(coretests::MessageOf(coretests::Raised([] { Input::GetMouseButton(7); })), "Invalid mouse button index.");

    EXPECT_FALSE(Input::get_anyKey());
    m_Input->SetKeyState(323 + 2, true); // mouse button 2
    EXPECT_TRUE(Input::GetMouseButton(2));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetKey(KeyCode(325)));
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
    EXPECT_TRUE(Input::get_anyKey());
}

TEST_F(ScriptInputTest, UnknownAxesAndButtonsReadZeroAndFalse)
{
    using kovraengine::Input;
    EXPECT_EQ(Input::GetAxis(aotrun::Str("No Such Axis")), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw(aotrun::Str("No Such Axis")), 0.0f);
    EXPECT_FALSE(Input::GetButton(aotrun::Str("No Such Button")));
    EXPECT_EQ(Input::get_touchCount(), 0);
    m_Input->AppendInputString("ab");
    EXPECT_EQ(CoreTest_Utf8(Input::get_inputString()), "ab");
}

namespace
{
Touch s_inputTestsTouches[2];
int s_inputTestsTouchCount = 0;
int InputTests_TouchCount()
{
    return s_inputTestsTouchCount;
}
bool InputTests_GetTouch(int index, Touch& out)
{
    out = s_inputTestsTouches[index];
    return index == 0; // the second touch cannot be delivered
}
} // namespace

TEST_F(ScriptInputTest, TouchesAreCopiedWholeAndBadIndicesRaise)
{
    using kovraengine::Input;
    const InputTouchSource source = {&InputTests_TouchCount, &InputTests_GetTouch, &InputTests_TouchCount};
    SetInputTouchSource(&source);
    s_inputTestsTouchCount = 0;
    EXPECT_EQ(Input::get_touches()->Length(), 0u);
    s_inputTestsTouches[0] = Touch{};
    s_inputTestsTouches[0].fingerId = 3;
    s_inputTestsTouches[0].position[0] = 10.0f;
    s_inputTestsTouches[0].position[1] = 20.0f;
    s_inputTestsTouches[0].tapCount = 2;
    s_inputTestsTouches[0].phase = 1;
    s_inputTestsTouches[0].azimuthAngle = 0.75f;
    s_inputTestsTouchCount = 1;
    aotrun::Array<kovraengine::Touch>* touches = Input::get_touches();
    ASSERT_EQ(touches->Length(), 1u);
    const kovraengine::Touch& touch = (*touches)[0];
    EXPECT_EQ(touch.get_fingerId(), 3);
    EXPECT_EQ(touch.get_position().x, 10.0f);
    EXPECT_EQ(touch.get_position().y, 20.0f);
    EXPECT_EQ(touch.get_tapCount(), 2);
    EXPECT_EQ(touch.get_phase(), 1);
    EXPECT_EQ(touch.m_AzimuthAngle, 0.75f); // the last word of the record arrived too
    EXPECT_EQ(coretests::MessageOf(coretests::Raised([] { Input::GetTouch(1); })), "Index out of bounds.");
    s_inputTestsTouchCount = 2;
    EXPECT_EQ(coretests::MessageOf(coretests::Raised([] { Input::GetTouch(1); })), "Internal error.");
    EXPECT_EQ(coretests::MessageOf(coretests::Raised([] { Input::GetTouch(-1); })), "Index out of bounds.");
    SetInputTouchSource(nullptr);
}

TEST_F(ScriptInputTest, PointerAndAccelerationVectors)
{
    using kovraengine::Input;
    m_Input->SetMousePosition(4.0f, 5.0f);
    m_Input->SetMouseScrollDelta(0.5f, -1.0f);
    m_Input->SetAcceleration(0.1f, 0.2f, -0.9f);
    const kovraengine::Vector3 mouse = Input::get_mousePosition();
    EXPECT_EQ(mouse.x, 4.0f);
    EXPECT_EQ(mouse.y, 5.0f);
    EXPECT_EQ(mouse.z, 0.0f);
    EXPECT_EQ(Input::get_mouseScrollDelta().y, -1.0f);
    EXPECT_EQ(Input::get_acceleration().z, -0.9f);
}
