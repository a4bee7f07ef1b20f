// InputEvent: one pointer, key or command event on its way from the platform layer through the GUI
// event queue to the immediate-mode GUI and the script-facing event object. A value type: every copy
// owns its own command-name text, so a queued copy outlives the event its producer built on the stack.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

enum InputEventType : UInt64
{
    kInputEventPointerDown = 0, // touch began
    kInputEventPointerUp = 1,   // touch ended or cancelled
    kInputEventPointerDrag = 3, // touch moved
    kInputEventKeyDown = 4,
    kInputEventKeyUp = 5,
    kInputEventRepaint = 7, // sent by the immediate-mode GUI for each display
    kInputEventIgnore = 11, // a freshly constructed event
    kInputEventUsed = 12,   // consumed by GUI code
};

class InputEvent
{
public:
    explicit InputEvent(int displayIndex);
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // The command name owned by this event (null: none); the text is copied.
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return m_CommandName; }
    // What the script-facing event reads as its raw type: the low 32 bits of the type.
    int GetRawType() const { return static_cast<int>(static_cast<UInt32>(type)); }
    // The script-facing use operation: the whole 64-bit type becomes "used".
    void Use() { type = kInputEventUsed; }

    UInt64 type;             // whole 64 bits are copied and filtered on
    float mousePosition[2];  // pixels, y from the bottom of the screen
    float delta[2];          // pixels; 0 for touches
    SInt32 button;           // 0 for touches
    SInt32 modifiers;        // modifier-key bits
    float pressure;          // touch force; 1 when the device reports none
    SInt32 clickCount;       // 1 for a touch that begins or ends
    SInt16 character;        // UTF-16 unit of a key event, read as signed
    UInt16 keyCode;
    SInt32 displayIndex;

private:
    void CopyScalars(const InputEvent& other);
    char* m_CommandName; // owned, NUL-terminated; new[] / delete[]

public:
    UInt8 flags; // carried with the event; nothing in the engine interprets it
};

// Constructs a copy of source in raw storage (the GUI event queue places copies in its blocks).
InputEvent* ConstructInputEventCopy(void* storage, const InputEvent& source);
