#include "kits/uikit/UIKeyboard.h"

#include <memory>

namespace uikit
{
namespace
{
std::unique_ptr<KeyboardDelegate> s_keyboardDelegate;

// Bytes of the UTF-8 sequence that starts with lead (a stray continuation byte counts as one).
size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// The byte offset where UTF-16 unit `units` starts; a character of two units is never split, so an
// offset inside one stays before it. The text's size when it has fewer units.
size_t ByteOffsetOfUnit(const std::string& utf8, int units)
{
    size_t offset = 0;
    int counted = 0;
    while (offset < utf8.size() && counted < units)
    {
        const size_t length = Utf8SequenceLength(static_cast<unsigned char>(utf8[offset]));
        if (length == 4 && counted + 2 > units)
            break;
        counted += length == 4 ? 2 : 1;
        offset += length;
    }
    return offset < utf8.size() ? offset : utf8.size();
}
} // namespace

int Utf16Length(const std::string& utf8)
{
    int units = 0;
    for (size_t offset = 0; offset < utf8.size();)
    {
        const size_t length = Utf8SequenceLength(static_cast<unsigned char>(utf8[offset]));
        units += length == 4 ? 2 : 1;
        offset += length;
    }
    return units;
}

std::string Utf16Prefix(const std::string& utf8, int units)
{
    return utf8.substr(0, ByteOffsetOfUnit(utf8, units < 0 ? 0 : units));
}

KeyboardDelegate& KeyboardDelegate::Get()
{
    if (!s_keyboardDelegate)
        s_keyboardDelegate = std::make_unique<KeyboardDelegate>();
    return *s_keyboardDelegate;
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return s_keyboardDelegate.get();
}

void KeyboardDelegate::SetParameters(const KeyboardParameters& parameters)
{
    m_Parameters = parameters;
    ApplyLimit();
    m_SelectionStart = Utf16Length(m_Parameters.text);
    m_SelectionLength = 0;
}

void KeyboardDelegate::Show()
{
    m_Active = true;
    m_Status = KeyboardStatus::Visible;
    ++m_ShowCount;
}

void KeyboardDelegate::Hide()
{
    if (m_Active)
        m_Status = KeyboardStatus::LostFocus;
    m_Active = false;
}

void KeyboardDelegate::SetText(const std::string& text)
{
    m_Parameters.text = text;
    ApplyLimit();
    SetSelection(m_SelectionStart, m_SelectionLength);
}

void KeyboardDelegate::SetCharacterLimit(int limit)
{
    m_Parameters.characterLimit = limit;
    ApplyLimit();
    SetSelection(m_SelectionStart, m_SelectionLength);
}

void KeyboardDelegate::GetSelection(int* outStart, int* outLength) const
{
    *outStart = m_SelectionStart;
    *outLength = m_SelectionLength;
}

void KeyboardDelegate::SetSelection(int start, int length)
{
    const int units = Utf16Length(m_Parameters.text);
    m_SelectionStart = start < 0 ? 0 : start > units ? units : start;
    const int room = units - m_SelectionStart;
    m_SelectionLength = length < 0 ? 0 : length > room ? room : length;
}

void KeyboardDelegate::Type(const std::string& text)
{
    if (!m_Active)
        return;
    const std::string& current = m_Parameters.text;
    const size_t from = ByteOffsetOfUnit(current, m_SelectionStart);
    const size_t to = ByteOffsetOfUnit(current, m_SelectionStart + m_SelectionLength);
    std::string typed = text;
    if (m_Parameters.characterLimit > 0)
    {
        const int room = m_Parameters.characterLimit - (Utf16Length(current) - m_SelectionLength);
        typed = Utf16Prefix(typed, room);
    }
    m_Parameters.text = current.substr(0, from) + typed + current.substr(to);
    m_SelectionStart += Utf16Length(typed);
    m_SelectionLength = 0;
}

void KeyboardDelegate::Submit()
{
    if (!m_Active)
        return;
    m_Active = false;
    m_Status = KeyboardStatus::Done;
}

void KeyboardDelegate::Cancel()
{
    if (!m_Active)
        return;
    m_Active = false;
    m_Status = KeyboardStatus::Canceled;
}

void KeyboardDelegate::ApplyLimit()
{
    if (m_Parameters.characterLimit > 0)
        m_Parameters.text = Utf16Prefix(m_Parameters.text, m_Parameters.characterLimit);
}
} // namespace uikit
