#include "platform/ios/OnScreenKeyboard.h"

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Export/ScriptBindingChecks.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "kits/uikit/UIKeyboard.h"

namespace
{
// The native record of one script keyboard.
struct KeyboardRecord
{
    int type = 0;
    core::string text;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    int characterLimit = 0;
};

bool s_keyboardShowRequested = false;

KeyboardRecord* KeyboardSelf(ScriptingObjectPtr self)
{
    return static_cast<KeyboardRecord*>(GetHandleNativePtrOrRaise(self));
}

void* TouchScreenKeyboard_CUSTOM_InternalConstructorHelper(TouchScreenKeyboardArguments* arguments,
                                                           ScriptingStringPtr text, ScriptingStringPtr placeholder)
{
    KeyboardRecord* record = KOVRA_NEW(KeyboardRecord, kMemDefault)();
    record->type = int(arguments->keyboardType);
    record->text = ScriptingStringToCoreString(text);
    record->autocorrection = arguments->autocorrection != 0;
    record->multiline = arguments->multiline != 0;
    record->secure = arguments->secure != 0;
    record->alert = arguments->alert != 0;
    record->characterLimit = arguments->characterLimit;

    uikit::KeyboardParameters parameters;
    parameters.type = record->type;
    parameters.autocorrection = record->autocorrection;
    parameters.multiline = record->multiline;
    parameters.secure = record->secure;
    parameters.alert = record->alert;
    parameters.characterLimit = record->characterLimit;
    parameters.text = record->text.c_str();
    parameters.placeholder = ScriptingStringToCoreString(placeholder).c_str();
    uikit::KeyboardDelegate::Get().SetParameters(parameters);
    s_keyboardShowRequested = true;
    return record;
}

void TouchScreenKeyboard_CUSTOM_Internal_Destroy(void* nativePtr)
{
    if (nativePtr != nullptr)
        KOVRA_DELETE(static_cast<KeyboardRecord*>(nativePtr), kMemDefault);
}

// Members that read the shell's keyboard still check their receiver: a keyboard without native
// state raises ArgumentNullException.
ScriptingStringPtr TouchScreenKeyboard_Get_Custom_PropText(ScriptingObjectPtr self)
{
    KeyboardSelf(self);
    const uikit::KeyboardDelegate* keyboard = uikit::KeyboardDelegate::Existing();
    return ScriptingStringNew(keyboard != nullptr ? keyboard->GetText().c_str() : "");
}
void TouchScreenKeyboard_Set_Custom_PropText(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    KeyboardRecord* record = KeyboardSelf(self);
    record->text = ScriptingStringToCoreString(text);
    uikit::KeyboardDelegate::Get().SetText(record->text.c_str());
}
void TouchScreenKeyboard_Set_Custom_PropHideInput(bool hide)
{
    uikit::KeyboardDelegate::Get().SetHideInput(hide);
}
bool TouchScreenKeyboard_Get_Custom_PropActive(ScriptingObjectPtr self)
{
    KeyboardSelf(self);
    const uikit::KeyboardDelegate* keyboard = uikit::KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->IsActive();
}
void TouchScreenKeyboard_Set_Custom_PropActive(ScriptingObjectPtr self, bool active)
{
    KeyboardSelf(self);
    if (active)
        uikit::KeyboardDelegate::Get().Show();
    else if (uikit::KeyboardDelegate* keyboard = uikit::KeyboardDelegate::Existing())
        keyboard->Hide();
}
SInt32 TouchScreenKeyboard_Get_Custom_PropStatus(ScriptingObjectPtr self)
{
    KeyboardSelf(self);
    const uikit::KeyboardDelegate* keyboard = uikit::KeyboardDelegate::Existing();
    return keyboard != nullptr ? SInt32(keyboard->GetStatus()) : SInt32(uikit::KeyboardStatus::Canceled);
}
void TouchScreenKeyboard_Set_Custom_PropCharacterLimit(ScriptingObjectPtr self, SInt32 limit)
{
    KeyboardRecord* record = KeyboardSelf(self);
    record->characterLimit = limit;
    uikit::KeyboardDelegate::Get().SetCharacterLimit(limit);
}
void TouchScreenKeyboard_CUSTOM_GetSelection(SInt32* outStart, SInt32* outLength)
{
    int start = 0, length = 0;
    if (const uikit::KeyboardDelegate* keyboard = uikit::KeyboardDelegate::Existing())
        keyboard->GetSelection(&start, &length);
    *outStart = start;
    *outLength = length;
}
void TouchScreenKeyboard_CUSTOM_SetSelection(SInt32 start, SInt32 length)
{
    if (uikit::KeyboardDelegate* keyboard = uikit::KeyboardDelegate::Existing())
        keyboard->SetSelection(start, length);
}
} // namespace

void PerformDeferredKeyboardActions()
{
    if (!s_keyboardShowRequested)
        return;
    s_keyboardShowRequested = false;
    uikit::KeyboardDelegate::Get().Show();
}

bool IsKeyboardShowRequested()
{
    return s_keyboardShowRequested;
}

void HideKeyboardInput()
{
    if (uikit::KeyboardDelegate* keyboard = uikit::KeyboardDelegate::Existing())
        keyboard->Hide();
}

void RegisterTouchScreenKeyboardBindings()
{
    RegisterInternalCall("KovraEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                         reinterpret_cast<const void*>(&TouchScreenKeyboard_CUSTOM_InternalConstructorHelper));
    RegisterInternalCall("KovraEngine.TouchScreenKeyboard::Internal_Destroy",
                         reinterpret_cast<const void*>(&TouchScreenKeyboard_CUSTOM_Internal_Destroy));
    RegisterInternalCall("KovraEngine.TouchScreenKeyboard::get_text",
                         reinterpret_cast<const void*>(&TouchScreenKeyboard_Get_Custom_PropText));
    RegisterInternalCall("KovraEngine.TouchScreenKeyboard::set_text",
                         reinterpret_cast<const void*>(&TouchScreenKeyboard_Set_Custom_PropText));
    RegisterInternalCall("KovraEngine.TouchScreenKeyboard::set_hideInput",
                         reinterpret_cast<const void*>(&TouchScreenKeyboard_Set_Custom_PropHideInput));
    RegisterInternalCall("KovraEngine.TouchScreenKeyboard::get_active",
                         reinterpret_cast<const void*>(&TouchScreenKeyboard_Get_Custom_PropActive));
    RegisterInternalCall("KovraEngine.TouchScreenKeyboard::set_active",
                         reinterpret_cast<const void*>(&TouchScreenKeyboard_Set_Custom_PropActive));
    RegisterInternalCall("KovraEngine.TouchScreenKeyboard::get_status",
                         reinterpret_cast<const void*>(&TouchScreenKeyboard_Get_Custom_PropStatus));
    RegisterInternalCall("KovraEngine.TouchScreenKeyboard::set_characterLimit",
                         reinterpret_cast<const void*>(&TouchScreenKeyboard_Set_Custom_PropCharacterLimit));
    RegisterInternalCall("KovraEngine.TouchScreenKeyboard::GetSelection",
                         reinterpret_cast<const void*>(&TouchScreenKeyboard_CUSTOM_GetSelection));
    RegisterInternalCall("KovraEngine.TouchScreenKeyboard::SetSelection",
                         reinterpret_cast<const void*>(&TouchScreenKeyboard_CUSTOM_SetSelection));
}
