// Native halves of KovraEngine.Input over the input manager's frame state. Key codes outside 1 to
// 669 and mouse buttons outside 0 to 6 are refused with an ArgumentException; key code 0 reads false.
// Before the input manager exists every read answers false, 0 or an empty text. The input-method
// composition and the joystick names are InputDeviceBindings.cpp's.
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
constexpr int kInputBindings_LastKeyCode = 669;
constexpr int kInputBindings_FirstMouseKeyCode = 323;
constexpr int kInputBindings_LastMouseButton = 6;

// The key code checked for scripts; 0 (no key) answers -1, which reads as not pressed.
int InputBindings_CheckedKey(SInt32 keyCode)
{
    if (keyCode == 0)
        return -1;
    if (keyCode < 0 || keyCode > kInputBindings_LastKeyCode)
        RaiseArgumentException("Invalid KeyCode enum.");
    return keyCode;
}

int InputBindings_MouseKey(SInt32 button)
{
    if (button < 0 || button > kInputBindings_LastMouseButton)
        RaiseArgumentException("Invalid mouse button index.");
    return kInputBindings_FirstMouseKeyCode + button;
}

template <class Read>
bool InputBindings_Key(int keyCode, Read read)
{
    const InputManager* input = GetInputManagerPtr();
    return keyCode > 0 && input != nullptr && read(*input, keyCode);
}

bool Input_CUSTOM_GetKeyInt(SInt32 key)
{
    return InputBindings_Key(InputBindings_CheckedKey(key), [](const InputManager& m, int k) { return m.GetKey(k); });
}
bool Input_CUSTOM_GetKeyDownInt(SInt32 key)
{
    return InputBindings_Key(InputBindings_CheckedKey(key),
                             [](const InputManager& m, int k) { return m.GetKeyDown(k); });
}
bool Input_CUSTOM_GetMouseButton(SInt32 button)
{
    return InputBindings_Key(InputBindings_MouseKey(button), [](const InputManager& m, int k) { return m.GetKey(k); });
}
bool Input_CUSTOM_GetMouseButtonDown(SInt32 button)
{
    return InputBindings_Key(InputBindings_MouseKey(button),
                             [](const InputManager& m, int k) { return m.GetKeyDown(k); });
}
bool Input_CUSTOM_GetMouseButtonUp(SInt32 button)
{
    return InputBindings_Key(InputBindings_MouseKey(button),
                             [](const InputManager& m, int k) { return m.GetKeyUp(k); });
}

float Input_CUSTOM_GetAxis(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetAxis(ScriptingStringToCoreString(name).c_str()) : 0.0f;
}
float Input_CUSTOM_GetAxisRaw(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetAxisRaw(ScriptingStringToCoreString(name).c_str()) : 0.0f;
}
bool Input_CUSTOM_GetButton(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetButton(ScriptingStringToCoreString(name).c_str());
}
bool Input_CUSTOM_GetButtonDown(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetButtonDown(ScriptingStringToCoreString(name).c_str());
}
bool Input_CUSTOM_GetButtonUp(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetButtonUp(ScriptingStringToCoreString(name).c_str());
}

SInt32 Input_Get_Custom_PropTouchCount()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetTouchCount() : 0;
}
bool Input_Get_Custom_PropTouchSupported()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTouchSupported();
}
template <class Read>
bool InputBindings_AnyKey(Read read)
{
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return false;
    for (int key = 1; key <= kInputBindings_LastKeyCode; ++key)
        if (read(*input, key))
            return true;
    return false;
}
bool Input_Get_Custom_PropAnyKey()
{
    return InputBindings_AnyKey([](const InputManager& m, int k) { return m.GetKey(k); });
}
bool Input_Get_Custom_PropAnyKeyDown()
{
    return InputBindings_AnyKey([](const InputManager& m, int k) { return m.GetKeyDown(k); });
}
ScriptingStringPtr Input_Get_Custom_PropInputString()
{
    const InputManager* input = GetInputManagerPtr();
    return ScriptingStringNew(input != nullptr ? input->GetInputString().c_str() : "");
}
bool Input_Get_Custom_PropMousePresent()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetMousePresent();
}

void Input_CUSTOM_GetTouch_Injected(SInt32 index, Touch* outTouch)
{
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr || index < 0 || index >= input->GetTouchCount())
        RaiseArgumentException("Index out of bounds.");
    if (!input->GetTouch(index, *outTouch))
        RaiseArgumentException("Internal error.");
}

// Vectors are written as their float components, in order, at the address the script side gives.
void InputBindings_WriteFloats(float* out, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = values != nullptr ? values[i] : 0.0f;
}
void Input_Get_Custom_PropMousePosition_Injected(float* outVector3)
{
    const InputManager* input = GetInputManagerPtr();
    InputBindings_WriteFloats(outVector3, input != nullptr ? input->GetMousePosition() : nullptr, 2);
    outVector3[2] = 0.0f;
}
void Input_Get_Custom_PropMouseScrollDelta_Injected(float* outVector2)
{
    const InputManager* input = GetInputManagerPtr();
    InputBindings_WriteFloats(outVector2, input != nullptr ? input->GetMouseScrollDelta() : nullptr, 2);
}
void Input_Get_Custom_PropAcceleration_Injected(float* outVector3)
{
    const InputManager* input = GetInputManagerPtr();
    InputBindings_WriteFloats(outVector3, input != nullptr ? input->GetAcceleration() : nullptr, 3);
}
} // namespace

void RegisterInputBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.Input::GetKeyInt", reinterpret_cast<const void*>(&Input_CUSTOM_GetKeyInt)},
        {"KovraEngine.Input::GetKeyDownInt", reinterpret_cast<const void*>(&Input_CUSTOM_GetKeyDownInt)},
        {"KovraEngine.Input::GetAxis", reinterpret_cast<const void*>(&Input_CUSTOM_GetAxis)},
        {"KovraEngine.Input::GetAxisRaw", reinterpret_cast<const void*>(&Input_CUSTOM_GetAxisRaw)},
        {"KovraEngine.Input::GetButton", reinterpret_cast<const void*>(&Input_CUSTOM_GetButton)},
        {"KovraEngine.Input::GetButtonDown", reinterpret_cast<const void*>(&Input_CUSTOM_GetButtonDown)},
        {"KovraEngine.Input::GetButtonUp", reinterpret_cast<const void*>(&Input_CUSTOM_GetButtonUp)},
        {"KovraEngine.Input::GetMouseButton", reinterpret_cast<const void*>(&Input_CUSTOM_GetMouseButton)},
        {"KovraEngine.Input::GetMouseButtonDown", reinterpret_cast<const void*>(&Input_CUSTOM_GetMouseButtonDown)},
        {"KovraEngine.Input::GetMouseButtonUp", reinterpret_cast<const void*>(&Input_CUSTOM_GetMouseButtonUp)},
        {"KovraEngine.Input::get_touchCount", reinterpret_cast<const void*>(&Input_Get_Custom_PropTouchCount)},
        {"KovraEngine.Input::get_touchSupported", reinterpret_cast<const void*>(&Input_Get_Custom_PropTouchSupported)},
        {"KovraEngine.Input::get_anyKey", reinterpret_cast<const void*>(&Input_Get_Custom_PropAnyKey)},
        {"KovraEngine.Input::get_anyKeyDown", reinterpret_cast<const void*>(&Input_Get_Custom_PropAnyKeyDown)},
        {"KovraEngine.Input::get_inputString", reinterpret_cast<const void*>(&Input_Get_Custom_PropInputString)},
        {"KovraEngine.Input::get_mousePresent", reinterpret_cast<const void*>(&Input_Get_Custom_PropMousePresent)},
        {"KovraEngine.Input::GetTouch_Injected", reinterpret_cast<const void*>(&Input_CUSTOM_GetTouch_Injected)},
        {"KovraEngine.Input::get_mousePosition_Injected",
         reinterpret_cast<const void*>(&Input_Get_Custom_PropMousePosition_Injected)},
        {"KovraEngine.Input::get_mouseScrollDelta_Injected",
         reinterpret_cast<const void*>(&Input_Get_Custom_PropMouseScrollDelta_Injected)},
        {"KovraEngine.Input::get_acceleration_Injected",
         reinterpret_cast<const void*>(&Input_Get_Custom_PropAcceleration_Injected)},
    };
    RegisterInternalCallEntries(entries);
}
