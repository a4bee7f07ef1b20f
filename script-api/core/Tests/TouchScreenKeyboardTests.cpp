// The on-screen keyboard through the script class, its internal calls and the host's keyboard: the
// constructor's arguments reach the keyboard, which shows at the next repaint; selections are checked
// against the text before they reach it; a destroyed keyboard refuses its members.
#include <climits>

#include <gtest/gtest.h>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "kits/uikit/UIKeyboard.h"
#include "platform/ios/OnScreenKeyboard.h"
#include "platform/ios/PlatformServices.h"
#include "script-api/core/TouchScreenKeyboard.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace
{
class ScriptKeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallPlatformServices();
        // A show an earlier test asked for takes effect first, then the hide: each test starts
        // with nothing pending and the keyboard inactive.
        PerformDeferredKeyboardActions();
        HideKeyboardInput();
    }

    static kovraengine::TouchScreenKeyboard* Open(const char* text, int32_t limit = 0)
    {
        return kovraengine::TouchScreenKeyboard::Open(aotrun::Str(text), kovraengine::TouchScreenKeyboardType::URL,
                                                      true, false, true, false, aotrun::Str("address"), limit);
    }
};
} // namespace

TEST_F(ScriptKeyboardTest, TheArgumentsReachTheKeyboardWhichShowsAtTheNextRepaint)
{
    kovraengine::TouchScreenKeyboard* keyboard = Open("kovra.example", 20);
    ASSERT_NE(keyboard->m_NativePtr, 0);
    const uikit::KeyboardDelegate& shell = uikit::KeyboardDelegate::Get();
    const uikit::KeyboardParameters& parameters = shell.GetParameters();
    EXPECT_EQ(parameters.type, int(kovraengine::TouchScreenKeyboardType::URL));
    EXPECT_TRUE(parameters.autocorrection);
    EXPECT_FALSE(parameters.multiline);
    EXPECT_TRUE(parameters.secure);
    EXPECT_FALSE(parameters.alert);
    EXPECT_EQ(parameters.characterLimit, 20);
    EXPECT_EQ(parameters.placeholder, "address");

    EXPECT_TRUE(IsKeyboardShowRequested());
    EXPECT_FALSE(keyboard->get_active()); // not at once
    const int shown = shell.GetShowCount();
    PerformDeferredKeyboardActions();
    EXPECT_TRUE(keyboard->get_active());
    EXPECT_EQ(keyboard->get_status(), int32_t(uikit::KeyboardStatus::Visible));
    EXPECT_EQ(shell.GetShowCount(), shown + 1);
    PerformDeferredKeyboardActions(); // one request, one show
    EXPECT_EQ(shell.GetShowCount(), shown + 1);

    EXPECT_EQ(CoreTest_Utf8(keyboard->get_text()), "kovra.example");
    uikit::KeyboardDelegate::Get().Type("/x");
    EXPECT_EQ(CoreTest_Utf8(keyboard->get_text()), "kovra.example/x");
    keyboard->set_characterLimit(5);
    EXPECT_EQ(CoreTest_Utf8(keyboard->get_text()), "kovra");
    keyboard->set_text(aotrun::Str("engine"));
    EXPECT_EQ(CoreTest_Utf8(keyboard->get_text()), "engin");
    keyboard->set_active(false);
    EXPECT_FALSE(keyboard->get_active());
    EXPECT_EQ(keyboard->get_status(), int32_t(uikit::KeyboardStatus::LostFocus));
    kovraengine::TouchScreenKeyboard::set_hideInput(true);
    EXPECT_TRUE(shell.GetHideInput());
    kovraengine::TouchScreenKeyboard::set_hideInput(false);
    keyboard->Destroy();
}

TEST_F(ScriptKeyboardTest, SelectionsAreCheckedAgainstTheText)
{
    kovraengine::TouchScreenKeyboard* keyboard = Open("abcd");
    PerformDeferredKeyboardActions();
    struct Case
    {
        int32_t start, length;
        bool accepted;
    };
    const Case cases[] = {
        {1, 3, true},  {0, 4, true},   {4, 0, true},          {2, 3, false},
        {-1, 0, false}, {0, -1, false}, {INT_MAX, INT_MAX, false}, {5, 0, false},
    };
    for (const Case& c : cases)
    {
        const kovraengine::RangeInt before = keyboard->get_selection();
        aotrun::Exception* raised = coretests::Raised([&] { keyboard->set_selection(kovraengine::RangeInt(c.start, c.length)); });
        const kovraengine::RangeInt after = keyboard->get_selection();
        if (c.accepted)
        {
            EXPECT_EQ(raised, nullptr) << c.start << "," << c.length;
            EXPECT_EQ(after.start, c.start);
            EXPECT_EQ(after.length, c.length);
        }
        else
        {
            EXPECT_TRUE(coretests::IsA<aotrun::ArgumentOutOfRangeException>(raised)) << c.start << "," << c.length;
            EXPECT_EQ(after.start, before.start); // left unchanged
            EXPECT_EQ(after.length, before.length);
        }
    }
    EXPECT_FALSE(keyboard->get_canGetSelection());
    EXPECT_FALSE(keyboard->get_canSetSelection());
    keyboard->Destroy();
}

TEST_F(ScriptKeyboardTest, ADestroyedKeyboardRefusesItsMembers)
{
    kovraengine::TouchScreenKeyboard* keyboard = Open("text");
    keyboard->Destroy();
    EXPECT_EQ(keyboard->m_NativePtr, 0);
    keyboard->Destroy(); // a second destroy has nothing left to release
    using Member = void (*)(kovraengine::TouchScreenKeyboard*);
    const Member members[] = {
        [](kovraengine::TouchScreenKeyboard* k) { k->get_text(); },
        [](kovraengine::TouchScreenKeyboard* k) { k->set_text(aotrun::Str("x")); },
        [](kovraengine::TouchScreenKeyboard* k) { k->get_active(); },
        [](kovraengine::TouchScreenKeyboard* k) { k->set_active(true); },
        [](kovraengine::TouchScreenKeyboard* k) { k->get_status(); },
        [](kovraengine::TouchScreenKeyboard* k) { k->set_characterLimit(3); },
    };
    for (Member member : members)
    {
        aotrun::Exception* raised = coretests::Raised([&] { member(keyboard); });
        ASSERT_TRUE(coretests::IsA<aotrun::ArgumentNullException>(raised));
        EXPECT_EQ(CoreTest_Utf8(static_cast<aotrun::ArgumentNullException*>(raised)->m_ParamName), "_kovra_self");
    }
}

TEST_F(ScriptKeyboardTest, TheKeyboardIsSupportedOnTheHandheldPlatforms)
{
    const struct
    {
        int32_t platform;
        bool supported;
    } cases[] = {{8, true}, {11, true}, {31, true}, {32, true}, {0, false}, {7, false}, {9, false}, {-8, false}};
    for (const auto& c : cases)
        EXPECT_EQ(kovraengine::TouchScreenKeyboard::IsSupportedOnPlatform(c.platform), c.supported) << c.platform;
    EXPECT_TRUE(kovraengine::TouchScreenKeyboard::get_isSupported()); // this player plays platform 8
}
