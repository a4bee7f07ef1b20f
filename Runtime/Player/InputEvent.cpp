// The input event record: construction, deep copies and assignment of its command-name text.
#include "Runtime/Player/InputEvent.h"

#include <cstring>
#include <new>

namespace
{
char* InputEvent_DuplicateText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}
} // namespace

InputEvent::InputEvent(int index)
    : type(kInputEventIgnore), mousePosition{0.0f, 0.0f}, delta{0.0f, 0.0f}, button(0), modifiers(0),
      pressure(0.0f), clickCount(0), character(0), keyCode(0), displayIndex(index), m_CommandName(nullptr),
      flags(0)
{
}

InputEvent::InputEvent(const InputEvent& other) : m_CommandName(nullptr)
{
    CopyScalars(other);
    m_CommandName = InputEvent_DuplicateText(other.m_CommandName);
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    // Releasing the old text first would free the source's text on self-assignment and then copy
    // from freed memory: an event assigned to itself stays as it is.
    if (&other == this)
        return *this;
    CopyScalars(other);
    delete[] m_CommandName;
    m_CommandName = nullptr;
    m_CommandName = InputEvent_DuplicateText(other.m_CommandName);
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] m_CommandName;
}

void InputEvent::SetCommandName(const char* name)
{
    // Duplicated before the old text goes, so a name taken from this event's own text survives.
    char* copy = InputEvent_DuplicateText(name);
    delete[] m_CommandName;
    m_CommandName = copy;
}

void InputEvent::CopyScalars(const InputEvent& other)
{
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    flags = other.flags;
}

InputEvent* ConstructInputEventCopy(void* storage, const InputEvent& source)
{
    return new (storage) InputEvent(source);
}
