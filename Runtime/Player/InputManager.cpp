// The input manager: key names, key and joystick state, axes, the pointer, touches and the GUI event
// queue, and its player-loop steps.
#include "Runtime/Player/InputManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/BaseClasses/PlayerLoopSteps.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Hash/HashFunctions.h"
#include "Runtime/Core/Strings/StringUtils.h"
#include "Runtime/serialization/TransferPasses.h"

KOVRA_IMPLEMENT_OBJECT(InputManager, 13);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(InputManager)

namespace
{
struct InputManager_Registration
{
    InputManager_Registration() { RegisterNativeType(InputManager::s_Type); }
};
InputManager_Registration s_InputManagerRegistration;

const InputTouchSource* s_InputTouchSource = nullptr;
JoystickNamesSource s_JoystickNamesSource = nullptr;
constexpr float kJoystickNamesRefreshSeconds = 1.0f;
float (*s_InputDeltaTimeSource)() = nullptr;

// ---- key names ----

struct InputManager_KeyNames
{
    char names[kKeyCodeCount][24];

    void Set(int code, const char* name) { std::snprintf(names[code], sizeof(names[code]), "%s", name); }

    InputManager_KeyNames()
    {
        std::memset(names, 0, sizeof(names));
        // Printable ASCII keys are named by their character; upper-case letters have no key of
        // their own (a letter key is its lower-case code).
        for (int code = 33; code <= 126; ++code)
            if (code < 'A' || code > 'Z')
                names[code][0] = static_cast<char>(code);
        const struct
        {
            int code;
            const char* name;
        } fixed[] = {
            {8, "backspace"},      {9, "tab"},           {12, "clear"},        {13, "return"},
            {19, "pause"},         {27, "escape"},       {32, "space"},        {127, "delete"},
            {266, "[.]"},          {267, "[/]"},         {268, "[*]"},         {269, "[-]"},
            {270, "[+]"},          {271, "enter"},       {272, "equals"},      {273, "up"},
            {274, "down"},         {275, "right"},       {276, "left"},        {277, "insert"},
            {278, "home"},         {279, "end"},         {280, "page up"},     {281, "page down"},
            {300, "numlock"},      {301, "caps lock"},   {302, "scroll lock"}, {303, "right shift"},
            {304, "left shift"},   {305, "right ctrl"},  {306, "left ctrl"},   {307, "right alt"},
            {308, "left alt"},     {309, "right cmd"},   {310, "left cmd"},    {311, "left super"},
            {312, "right super"},  {313, "alt gr"},      {315, "help"},        {316, "print screen"},
            {317, "sys req"},      {318, "break"},       {319, "menu"},
        };
        for (const auto& entry : fixed)
            Set(entry.code, entry.name);
        char text[24];
        for (int digit = 0; digit < 10; ++digit)
        {
            std::snprintf(text, sizeof(text), "[%d]", digit);
            Set(256 + digit, text);
        }
        for (int f = 1; f <= 15; ++f)
        {
            std::snprintf(text, sizeof(text), "f%d", f);
            Set(281 + f, text);
        }
        for (int button = 0; button < kMouseButtonCount; ++button)
        {
            std::snprintf(text, sizeof(text), "mouse %d", button);
            Set(kMouseButtonKeyCode + button, text);
        }
        for (int joystick = 0; joystick <= 16; ++joystick)
            for (int button = 0; button < 20; ++button)
            {
                if (joystick == 0)
                    std::snprintf(text, sizeof(text), "joystick button %d", button);
                else
                    std::snprintf(text, sizeof(text), "joystick %d button %d", joystick, button);
                Set(330 + joystick * 20 + button, text);
            }
    }
};

const InputManager_KeyNames& InputManager_Names()
{
    static const InputManager_KeyNames names;
    return names;
}

// ---- key bit sets ----

bool InputManager_ValidKey(int keyCode)
{
    return keyCode >= 1 && keyCode < kKeyCodeCount;
}
bool InputManager_TestBit(const UInt32* bits, int keyCode)
{
    return InputManager_ValidKey(keyCode) && (bits[keyCode >> 5] & (1u << (keyCode & 31))) != 0;
}
void InputManager_SetBit(UInt32* bits, int keyCode, bool value)
{
    if (value)
        bits[keyCode >> 5] |= 1u << (keyCode & 31);
    else
        bits[keyCode >> 5] &= ~(1u << (keyCode & 31));
}

UInt32 InputManager_HashName(const char* name)
{
    return FNV1a32(name, std::strlen(name));
}

// Moves value towards target by at most step; a step that is not positive arrives at once (a zero
// rate in the data means "no smoothing", not "never move").
float InputManager_MoveTowards(float value, float target, float step)
{
    if (!(step > 0.0f) || std::fabs(target - value) <= step)
        return target;
    return value + (target > value ? step : -step);
}

// Joystick dead zone: magnitudes at or below dead read 0, the rest is rescaled to start from 0.
float InputManager_ApplyDeadZone(float value, float dead)
{
    const float magnitude = std::fabs(value);
    if (magnitude <= dead)
        return 0.0f;
    if (dead <= 0.0f || dead >= 1.0f)
        return value;
    const float scaled = (magnitude - dead) / (1.0f - dead);
    return value < 0.0f ? -scaled : scaled;
}

float InputManager_Clamp1(float value)
{
    return value > 1.0f ? 1.0f : (value < -1.0f ? -1.0f : value);
}
} // namespace

int KeyCodeFromName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    const InputManager_KeyNames& table = InputManager_Names();
    for (int code = 1; code < kKeyCodeCount; ++code)
        if (table.names[code][0] != '\0' && CompareCaseInsensitive(table.names[code], name) == 0)
            return code;
    return 0;
}

const char* KeyNameFromCode(int keyCode)
{
    if (keyCode < 0 || keyCode >= kKeyCodeCount)
        return "";
    return InputManager_Names().names[keyCode];
}

// ---- GUI event queue ----

GUIEventQueue::GUIEventQueue() : m_Events(kMemInput)
{
}

GUIEventQueue::~GUIEventQueue()
{
    Clear();
}

bool GUIEventQueue::IsQueuedType(UInt64 type)
{
    switch (type)
    {
        case 9: case 10: case 11: case 15: case 16: case 20: case 21:
            return false;
        default:
            return true;
    }
}

bool GUIEventQueue::Queue(const InputEvent& event)
{
    if (!IsQueuedType(event.type))
        return false;
    void* storage = AllocateMemory(sizeof(InputEvent), alignof(InputEvent), kMemInput, 0, __FILE__, __LINE__);
    m_Events.push_back(ConstructInputEventCopy(storage, event));
    return true;
}

const InputEvent* GUIEventQueue::NewestOfDisplay(int displayIndex) const
{
    for (size_t i = m_Events.size(); i-- > 0;)
        if (m_Events[i]->displayIndex == displayIndex)
            return m_Events[i];
    return nullptr;
}

void GUIEventQueue::RemoveAt(size_t index)
{
    if (index >= m_Events.size())
        return;
    InputEvent* event = m_Events[index];
    m_Events.erase(m_Events.begin() + index);
    event->~InputEvent();
    FreeMemory(event, kMemInput, __FILE__, __LINE__);
}

bool GUIEventQueue::PopOldest(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    out = *m_Events[0];
    RemoveAt(0);
    return true;
}

void GUIEventQueue::Clear()
{
    while (!m_Events.empty())
        RemoveAt(m_Events.size() - 1);
}

// ---- the manager ----

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Axes(kMemInput), m_AxisStates(kMemInput), m_MousePosition{0.0f, 0.0f},
      m_LastMousePosition{0.0f, 0.0f}, m_MouseDelta{0.0f, 0.0f}, m_MouseScrollDelta{0.0f, 0.0f},
      m_Acceleration{0.0f, 0.0f, 0.0f}, m_MousePresent(false), m_TouchSupported(false), m_ExitRequested(false),
      m_QuitRequested(false), m_ResetInputAxesRequest(false), m_TouchHeldMouse(false), m_JoystickNames(kMemInput),
      m_JoystickNamesAge(-1.0f)
{
    std::memset(m_KeysHeld, 0, sizeof(m_KeysHeld));
    std::memset(m_KeysDown, 0, sizeof(m_KeysDown));
    std::memset(m_KeysUp, 0, sizeof(m_KeysUp));
    std::memset(m_Joysticks, 0, sizeof(m_Joysticks));
}

InputManager::~InputManager() = default;

void InputManager::AwakeWithMode(int awakeMode)
{
    Super::AwakeWithMode(awakeMode);
    RebuildAxisStates();
    // The manager the global managers file holds takes the entry, as the other settings managers do.
    SetManager(kInputManager, this);
}

void InputManager::SetAxes(const dynamic_array<InputAxis>& axes)
{
    m_Axes = axes;
    RebuildAxisStates();
}

void InputManager::RebuildAxisStates()
{
    m_AxisStates.resize_uninitialized(m_Axes.size());
    for (size_t i = 0; i < m_Axes.size(); ++i)
    {
        const InputAxis& axis = m_Axes[i];
        AxisState& state = m_AxisStates[i];
        state.nameHash = InputManager_HashName(axis.m_Name.c_str());
        state.keys[0] = KeyCodeFromName(axis.negativeButton.c_str());
        state.keys[1] = KeyCodeFromName(axis.positiveButton.c_str());
        state.keys[2] = KeyCodeFromName(axis.altNegativeButton.c_str());
        state.keys[3] = KeyCodeFromName(axis.altPositiveButton.c_str());
        state.value = 0.0f;
        state.rawValue = 0.0f;
    }
}

bool InputManager::HasAxis(const char* name) const
{
    if (name == nullptr)
        return false;
    const UInt32 hash = InputManager_HashName(name);
    for (size_t i = 0; i < m_Axes.size() && i < m_AxisStates.size(); ++i)
        if (m_AxisStates[i].nameHash == hash && std::strcmp(m_Axes[i].m_Name.c_str(), name) == 0)
            return true;
    return false;
}

float InputManager::LargestAxisValue(const char* name, bool raw) const
{
    float best = 0.0f;
    if (name == nullptr)
        return best;
    const UInt32 hash = InputManager_HashName(name);
    for (size_t i = 0; i < m_Axes.size() && i < m_AxisStates.size(); ++i)
    {
        if (m_AxisStates[i].nameHash != hash || std::strcmp(m_Axes[i].m_Name.c_str(), name) != 0)
            continue;
        const float stored = raw ? m_AxisStates[i].rawValue : m_AxisStates[i].value;
        const float value = m_Axes[i].invert ? -stored : stored;
        if (std::fabs(value) > std::fabs(best))
            best = value;
    }
    return best;
}

float InputManager::GetAxis(const char* name) const
{
    return LargestAxisValue(name, false);
}

float InputManager::GetAxisRaw(const char* name) const
{
    return LargestAxisValue(name, true);
}

bool InputManager::ButtonInState(const char* name, const UInt32* bits) const
{
    if (name == nullptr)
        return false;
    const UInt32 hash = InputManager_HashName(name);
    for (size_t i = 0; i < m_Axes.size() && i < m_AxisStates.size(); ++i)
    {
        const AxisState& state = m_AxisStates[i];
        if (state.nameHash != hash || std::strcmp(m_Axes[i].m_Name.c_str(), name) != 0)
            continue;
        for (int key : state.keys)
            if (InputManager_TestBit(bits, key))
                return true;
    }
    return false;
}

bool InputManager::GetButton(const char* name) const
{
    return ButtonInState(name, m_KeysHeld);
}

bool InputManager::GetButtonDown(const char* name) const
{
    return ButtonInState(name, m_KeysDown);
}

bool InputManager::GetButtonUp(const char* name) const
{
    return ButtonInState(name, m_KeysUp);
}

void InputManager::ResetInputAxes()
{
    for (AxisState& state : m_AxisStates)
    {
        state.value = 0.0f;
        state.rawValue = 0.0f;
    }
    std::memset(m_KeysHeld, 0, sizeof(m_KeysHeld));
    std::memset(m_KeysDown, 0, sizeof(m_KeysDown));
    std::memset(m_KeysUp, 0, sizeof(m_KeysUp));
    m_TouchHeldMouse = false;
    m_ResetInputAxesRequest = true;
}

void InputManager::SetKeyState(int keyCode, bool down)
{
    if (!InputManager_ValidKey(keyCode) || InputManager_TestBit(m_KeysHeld, keyCode) == down)
        return; // a repeat of the held state is no new press or release
    InputManager_SetBit(m_KeysHeld, keyCode, down);
    InputManager_SetBit(down ? m_KeysDown : m_KeysUp, keyCode, true);
}

bool InputManager::GetKey(int keyCode) const
{
    return InputManager_TestBit(m_KeysHeld, keyCode);
}

bool InputManager::GetKeyDown(int keyCode) const
{
    return InputManager_TestBit(m_KeysDown, keyCode);
}

bool InputManager::GetKeyUp(int keyCode) const
{
    return InputManager_TestBit(m_KeysUp, keyCode);
}

void InputManager::ProcessKeyChange(int keyCode, bool down)
{
    SetKeyState(keyCode, down);
    InputEvent event(0);
    event.type = down ? kInputEventKeyDown : kInputEventKeyUp;
    event.keyCode = static_cast<UInt16>(keyCode);
    if (keyCode >= 1 && keyCode <= 127)
    {
        const char* name = KeyNameFromCode(keyCode);
        const bool singleCharacter = name[0] != '\0' && name[1] == '\0';
        event.character = static_cast<SInt16>(singleCharacter ? static_cast<unsigned char>(name[0]) : keyCode);
        if (down)
            m_InputString.push_back(static_cast<char>(keyCode));
    }
    m_GUIEvents.Queue(event);
}

void InputManager::AppendInputString(const char* text)
{
    if (text != nullptr)
        m_InputString.append(text);
}

void InputManager::SetJoystickAxis(int row, int axis, float value)
{
    if (row < 0 || row >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_Joysticks[row][axis] = value;
}

float InputManager::GetJoystickAxis(int row, int axis) const
{
    if (row < 0 || row >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_Joysticks[row][axis];
}

float InputManager::ReadJoystick(int joyNum, int axis) const
{
    if (joyNum != 0)
        return GetJoystickAxis(joyNum, axis);
    float best = 0.0f;
    for (int row = 1; row < kJoystickRowCount; ++row)
    {
        const float value = GetJoystickAxis(row, axis);
        if (std::fabs(value) > std::fabs(best))
            best = value;
    }
    return best;
}

void InputManager::SetMousePosition(float x, float y)
{
    m_MousePosition[0] = x;
    m_MousePosition[1] = y;
}

void InputManager::SetMouseScrollDelta(float x, float y)
{
    m_MouseScrollDelta[0] = x;
    m_MouseScrollDelta[1] = y;
}

void InputManager::SetAcceleration(float x, float y, float z)
{
    m_Acceleration[0] = x;
    m_Acceleration[1] = y;
    m_Acceleration[2] = z;
}

int InputManager::GetTouchCount() const
{
    const InputTouchSource* source = s_InputTouchSource;
    return source != nullptr && source->getTouchCount != nullptr ? source->getTouchCount() : 0;
}

bool InputManager::GetTouch(int index, Touch& out) const
{
    const InputTouchSource* source = s_InputTouchSource;
    if (source == nullptr || source->getTouch == nullptr || index < 0 || index >= GetTouchCount())
        return false;
    return source->getTouch(index, out);
}

void InputManager::SimulateMouseWithTouches()
{
    const InputTouchSource* source = s_InputTouchSource;
    if (source == nullptr)
        return;
    Touch first;
    if (GetTouchCount() > 0 && GetTouch(0, first))
        SetMousePosition(first.position[0], first.position[1]);
    const bool active = source->countActiveTouches != nullptr && source->countActiveTouches() > 0;
    if (active != m_TouchHeldMouse)
    {
        // Only the button this emulation pressed is released by it.
        SetKeyState(kMouseButtonKeyCode, active);
        m_TouchHeldMouse = active;
    }
}

void InputManager::RefreshJoystickNames(float deltaTime)
{
    if (m_JoystickNamesAge >= 0.0f)
        m_JoystickNamesAge += deltaTime;
    if (s_JoystickNamesSource == nullptr ||
        (m_JoystickNamesAge >= 0.0f && m_JoystickNamesAge < kJoystickNamesRefreshSeconds))
        return;
    s_JoystickNamesSource(m_JoystickNames);
    m_JoystickNamesAge = 0.0f;
}

void InputManager::Update(float deltaTime)
{
    RefreshJoystickNames(deltaTime);
    m_MouseDelta[0] = m_MousePosition[0] - m_LastMousePosition[0];
    m_MouseDelta[1] = m_MousePosition[1] - m_LastMousePosition[1];
    m_LastMousePosition[0] = m_MousePosition[0];
    m_LastMousePosition[1] = m_MousePosition[1];

    for (size_t i = 0; i < m_Axes.size() && i < m_AxisStates.size(); ++i)
    {
        const InputAxis& axis = m_Axes[i];
        AxisState& state = m_AxisStates[i];
        switch (axis.type)
        {
            case InputAxis::kKeyOrMouseButton:
            {
                const bool negative = GetKey(state.keys[0]) || GetKey(state.keys[2]);
                const bool positive = GetKey(state.keys[1]) || GetKey(state.keys[3]);
                const float target = (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
                state.rawValue = target;
                if (target != 0.0f)
                {
                    if (axis.snap && state.value * target < 0.0f)
                        state.value = 0.0f;
                    state.value = InputManager_MoveTowards(state.value, target, axis.sensitivity * deltaTime);
                }
                else
                {
                    state.value = InputManager_MoveTowards(state.value, 0.0f, axis.gravity * deltaTime);
                }
                break;
            }
            case InputAxis::kMouseMovement:
            {
                const float movement = axis.axis == 0   ? m_MouseDelta[0]
                                       : axis.axis == 1 ? m_MouseDelta[1]
                                       : axis.axis == 2 ? m_MouseScrollDelta[1]
                                                        : 0.0f;
                state.rawValue = movement;
                state.value = movement * axis.sensitivity;
                break;
            }
            case InputAxis::kJoystickAxis:
            {
                const float value = InputManager_ApplyDeadZone(ReadJoystick(axis.joyNum, axis.axis), axis.dead);
                state.rawValue = value;
                state.value = InputManager_Clamp1(value * axis.sensitivity);
                break;
            }
            default:
                break;
        }
    }
}

void InputManager::EndFrame()
{
    std::memset(m_KeysDown, 0, sizeof(m_KeysDown));
    std::memset(m_KeysUp, 0, sizeof(m_KeysUp));
    m_InputString.clear();
    m_MouseScrollDelta[0] = 0.0f;
    m_MouseScrollDelta[1] = 0.0f;
}

// ---- globals ----

InputManager* GetInputManagerPtr()
{
    Object* manager = GetManagerPtr(kInputManager);
    return manager != nullptr && manager->Is<InputManager>() ? static_cast<InputManager*>(manager) : nullptr;
}

InputManager& GetInputManager()
{
    InputManager* manager = GetInputManagerPtr();
    if (manager == nullptr)
    {
        manager = CreateObjectFromCode<InputManager>(kMemInput);
        SetManager(kInputManager, manager);
    }
    return *manager;
}

void SetInputTouchSource(const InputTouchSource* source)
{
    s_InputTouchSource = source;
}

void SetJoystickNamesSource(JoystickNamesSource source)
{
    s_JoystickNamesSource = source;
}

void QueryJoystickNames(dynamic_array<core::string>& outNames)
{
    outNames.clear();
    if (s_JoystickNamesSource != nullptr)
        s_JoystickNamesSource(outNames);
}

void QueueGUIEvent(const InputEvent& event)
{
    GetInputManager().GetGUIEventQueue().Queue(event);
}

bool PopGUIEvent(InputEvent& out)
{
    InputManager* manager = GetInputManagerPtr();
    return manager != nullptr && manager->GetGUIEventQueue().PopOldest(out);
}

void SetInputDeltaTimeSource(float (*source)())
{
    s_InputDeltaTimeSource = source;
}

namespace
{
void InputManager_UpdateStep()
{
    if (InputManager* manager = GetInputManagerPtr())
        manager->Update(s_InputDeltaTimeSource != nullptr ? s_InputDeltaTimeSource() : 0.0f);
}

void InputManager_EndFrameStep()
{
    if (InputManager* manager = GetInputManagerPtr())
        manager->EndFrame();
}

void InputManager_ResetAxisStep()
{
    if (InputManager* manager = GetInputManagerPtr())
        manager->ClearResetInputAxesRequest();
}

// Events that no GUI consumed this frame are dropped, so the queue cannot grow without bound while
// nothing reads it.
void InputManager_GUIClearEventsStep()
{
    if (InputManager* manager = GetInputManagerPtr())
        manager->GetGUIEventQueue().Clear();
}

const PlayerLoopStepFunction kInputManagerPlayerLoopSteps[] = {
    {"EarlyUpdate/UpdateInputManager", &InputManager_UpdateStep},
    {"PostLateUpdate/InputEndFrame", &InputManager_EndFrameStep},
    {"PostLateUpdate/ResetInputAxis", &InputManager_ResetAxisStep},
    {"PostLateUpdate/GUIClearEvents", &InputManager_GUIClearEventsStep},
};
} // namespace

const PlayerLoopStepFunction* GetInputManagerPlayerLoopSteps(size_t* outCount)
{
    if (outCount != nullptr)
        *outCount = sizeof(kInputManagerPlayerLoopSteps) / sizeof(kInputManagerPlayerLoopSteps[0]);
    return kInputManagerPlayerLoopSteps;
}
