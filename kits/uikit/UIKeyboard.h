// The on-screen keyboard as the headless host stands in for it: one keyboard delegate owning the text
// input the keyboard edits. The engine hands it the keyboard's parameters and shows or hides it; the
// host (a script line, a test) types into it and ends it with done or cancel. Plain std:: code;
// nothing here knows the engine. Main thread only.
#pragma once
#include <string>

namespace uikit
{
struct KeyboardParameters
{
    int type = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    int characterLimit = 0; // at most this many UTF-16 units; 0 or less: no limit
    std::string text;        // UTF-8
    std::string placeholder; // UTF-8
};

// The status the keyboard reports: shown and editing, ended with done, ended with cancel, or no
// longer editing because its input lost the focus.
enum class KeyboardStatus : int
{
    Visible = 0,
    Done = 1,
    Canceled = 2,
    LostFocus = 3,
};

class KeyboardDelegate
{
public:
    // The delegate, made on first use (the shell makes it when a keyboard is first asked for).
    static KeyboardDelegate& Get();
    // Null until the first Get.
    static KeyboardDelegate* Existing();

    // Takes the parameters (the text cut to the limit); shows nothing yet.
    void SetParameters(const KeyboardParameters& parameters);
    const KeyboardParameters& GetParameters() const { return m_Parameters; }
    // Shows the keyboard (active, status visible) with the text of the parameters.
    void Show();
    // Takes the focus from the keyboard's input: no longer active, status lost focus (a keyboard that
    // already ended keeps its status).
    void Hide();
    bool IsActive() const { return m_Active; }
    KeyboardStatus GetStatus() const { return m_Status; }

    const std::string& GetText() const { return m_Parameters.text; }
    // Cut to the character limit; the selection is clamped into the new text.
    void SetText(const std::string& text);
    void SetCharacterLimit(int limit);
    void SetHideInput(bool hide) { m_HideInput = hide; }
    bool GetHideInput() const { return m_HideInput; }
    // The selection in UTF-16 units; a caret is a selection of length 0. SetSelection clamps both
    // into the text.
    void GetSelection(int* outStart, int* outLength) const;
    void SetSelection(int start, int length);

    // The user's side: typing replaces the selection, done and cancel end the editing.
    void Type(const std::string& text);
    void Submit();
    void Cancel();

    int GetShowCount() const { return m_ShowCount; }

private:
    void ApplyLimit();
    KeyboardParameters m_Parameters;
    bool m_Active = false;
    bool m_HideInput = false;
    KeyboardStatus m_Status = KeyboardStatus::Canceled;
    int m_SelectionStart = 0;
    int m_SelectionLength = 0;
    int m_ShowCount = 0;
};

// The number of UTF-16 units of a UTF-8 text (how the platform counts characters).
int Utf16Length(const std::string& utf8);
// The longest prefix of the text with at most units UTF-16 units, never splitting a character.
std::string Utf16Prefix(const std::string& utf8, int units);
} // namespace uikit
