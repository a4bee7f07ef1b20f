// The host's keyboard: typing replaces the selection, the character limit counts UTF-16 units and
// never splits a character, and the status follows show, hide, done and cancel.
#include <gtest/gtest.h>

#include "kits/uikit/UIKeyboard.h"

namespace
{
uikit::KeyboardDelegate& KeyboardTest_Shown(const char* text, int limit)
{
    uikit::KeyboardDelegate& keyboard = uikit::KeyboardDelegate::Get();
    uikit::KeyboardParameters parameters;
    parameters.text = text;
    parameters.characterLimit = limit;
    keyboard.SetParameters(parameters);
    keyboard.Show();
    return keyboard;
}
} // namespace

TEST(UIKeyboard, Utf16CountsAndPrefixesKeepCharactersWhole)
{
    const std::string clef = "\xF0\x9D\x84\x9E"; // one character, two UTF-16 units
    const std::string text = "a\xC3\xA9" + clef + "z";
    EXPECT_EQ(uikit::Utf16Length(text), 5);
    struct Case
    {
        int units;
        std::string prefix;
    };
    const Case cases[] = {{0, ""}, {1, "a"}, {2, "a\xC3\xA9"}, {3, "a\xC3\xA9"}, {4, "a\xC3\xA9" + clef}, {9, text}, {-1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(uikit::Utf16Prefix(text, c.units), c.prefix) << c.units;
}

TEST(UIKeyboard, TypingReplacesTheSelectionWithinTheLimit)
{
    uikit::KeyboardDelegate& keyboard = KeyboardTest_Shown("hello", 8);
    int start = -1, length = -1;
    keyboard.GetSelection(&start, &length);
    EXPECT_EQ(start, 5); // the caret after the text
    EXPECT_EQ(length, 0);
    keyboard.SetSelection(1, 3);
    keyboard.Type("ipp");
    EXPECT_EQ(keyboard.GetText(), "hippo");
    keyboard.Type("potamus"); // three units of room left
    EXPECT_EQ(keyboard.GetText(), "hipppoto");
    keyboard.GetSelection(&start, &length);
    EXPECT_EQ(start, 7);
    keyboard.SetSelection(-4, 99); // clamped into the text
    keyboard.GetSelection(&start, &length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 8);
    keyboard.SetCharacterLimit(3);
    EXPECT_EQ(keyboard.GetText(), "hip");
    keyboard.GetSelection(&start, &length);
    EXPECT_EQ(length, 3);
}

TEST(UIKeyboard, StatusFollowsTheEndOfEditing)
{
    uikit::KeyboardDelegate& keyboard = KeyboardTest_Shown("", 0);
    EXPECT_TRUE(keyboard.IsActive());
    EXPECT_EQ(keyboard.GetStatus(), uikit::KeyboardStatus::Visible);
    keyboard.Submit();
    EXPECT_FALSE(keyboard.IsActive());
    EXPECT_EQ(keyboard.GetStatus(), uikit::KeyboardStatus::Done);
    keyboard.Hide(); // an ended keyboard keeps its status
    EXPECT_EQ(keyboard.GetStatus(), uikit::KeyboardStatus::Done);
    keyboard.Type("x"); // nobody types into a hidden keyboard
    EXPECT_EQ(keyboard.GetText(), "");
    keyboard.Show();
    keyboard.Hide();
    EXPECT_EQ(keyboard.GetStatus(), uikit::KeyboardStatus::LostFocus);
    keyboard.Show();
    keyboard.Cancel();
    EXPECT_EQ(keyboard.GetStatus(), uikit::KeyboardStatus::Canceled);
}
