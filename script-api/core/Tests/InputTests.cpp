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
