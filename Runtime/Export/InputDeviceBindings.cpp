// Native halves of KovraEngine.Input's input-method composition and joystick names. The composition
// mode and text live in the input manager (the platform's input method sets the text); before the
// input manager exists the mode reads automatic and the text empty, and a mode set then is kept for
// it. The joystick names are asked of the platform at each call, not read from the input manager's
// once-a-second copy, so a controller connected this frame is listed.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
SInt32 Input_Get_Custom_PropImeCompositionMode()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetIMECompositionMode() : 0;
}
void Input_Set_Custom_PropImeCompositionMode(SInt32 mode)
{
    GetInputManager().SetIMECompositionMode(mode);
}
ScriptingStringPtr Input_Get_Custom_PropCompositionString()
{
    const InputManager* input = GetInputManagerPtr();
    return ScriptingStringNew(input != nullptr ? input->GetCompositionString().c_str() : "");
}

ScriptingArrayPtr Input_CUSTOM_GetJoystickNames()
{
    dynamic_array<core::string> names(kMemTempAlloc);
    QueryJoystickNames(names);
    ScriptingClassPtr stringClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "String");
    ScriptingArrayPtr result = ScriptingArrayNew(stringClass, sizeof(ScriptingStringPtr), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        ScriptingArraySetRef(result, UInt32(i), reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(names[i].c_str())));
    return result;
}
} // namespace

void RegisterInputDeviceBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.Input::get_imeCompositionMode", reinterpret_cast<const void*>(&Input_Get_Custom_PropImeCompositionMode)},
        {"KovraEngine.Input::set_imeCompositionMode", reinterpret_cast<const void*>(&Input_Set_Custom_PropImeCompositionMode)},
        {"KovraEngine.Input::get_compositionString", reinterpret_cast<const void*>(&Input_Get_Custom_PropCompositionString)},
        {"KovraEngine.Input::GetJoystickNames", reinterpret_cast<const void*>(&Input_CUSTOM_GetJoystickNames)},
    };
    RegisterInternalCallEntries(entries);
}
