#include "script-api/core/TouchScreenKeyboard.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/Application.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"

AOTRUN_REGISTER_ENUM(kovraengine::TouchScreenKeyboardType, kovraengine::kCoreModuleAssembly, "KovraEngine",
                     "TouchScreenKeyboardType")
{
    values.Value("Default", kovraengine::TouchScreenKeyboardType::Default);
    values.Value("ASCIICapable", kovraengine::TouchScreenKeyboardType::ASCIICapable);
    values.Value("NumbersAndPunctuation", kovraengine::TouchScreenKeyboardType::NumbersAndPunctuation);
    values.Value("URL", kovraengine::TouchScreenKeyboardType::URL);
    values.Value("NumberPad", kovraengine::TouchScreenKeyboardType::NumberPad);
    values.Value("PhonePad", kovraengine::TouchScreenKeyboardType::PhonePad);
    values.Value("NamePhonePad", kovraengine::TouchScreenKeyboardType::NamePhonePad);
    values.Value("EmailAddress", kovraengine::TouchScreenKeyboardType::EmailAddress);
    values.Value("DecimalPad", kovraengine::TouchScreenKeyboardType::DecimalPad);
    values.Value("Search", kovraengine::TouchScreenKeyboardType::Search);
}

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(TouchScreenKeyboard_InternalConstructorHelperArguments, kCoreModuleAssembly, "KovraEngine",
                      "TouchScreenKeyboard_InternalConstructorHelperArguments")
void TouchScreenKeyboard_InternalConstructorHelperArguments::Describe(
    aotrun::ClassBuilder<TouchScreenKeyboard_InternalConstructorHelperArguments>& builder)
{
    using Arguments = TouchScreenKeyboard_InternalConstructorHelperArguments;
    builder.Field("keyboardType", &Arguments::keyboardType);
    builder.Field("autocorrection", &Arguments::autocorrection);
    builder.Field("multiline", &Arguments::multiline);
    builder.Field("secure", &Arguments::secure);
    builder.Field("alert", &Arguments::alert);
    builder.Field("characterLimit", &Arguments::characterLimit);
}

AOTRUN_REGISTER_CLASS(TouchScreenKeyboard, kCoreModuleAssembly, "KovraEngine", "TouchScreenKeyboard")
void TouchScreenKeyboard::Describe(aotrun::ClassBuilder<TouchScreenKeyboard>& builder)
{
    builder.Finalizer();
    builder.Field("m_NativePtr", &TouchScreenKeyboard::m_NativePtr, aotrun::kFieldPrivate);
    builder.Field("m_CanGetSelection", &TouchScreenKeyboard::m_CanGetSelection, aotrun::kFieldPrivate);
    builder.Field("m_CanSetSelection", &TouchScreenKeyboard::m_CanSetSelection, aotrun::kFieldPrivate);
    builder.Constructor<&TouchScreenKeyboard::Ctor>();
    builder.Method<&TouchScreenKeyboard::Open>("Open");
    builder.Method<&TouchScreenKeyboard::Destroy>("Destroy");
    builder.Method<&TouchScreenKeyboard::get_text>("get_text");
    builder.Method<&TouchScreenKeyboard::set_text>("set_text");
    builder.Method<&TouchScreenKeyboard::set_hideInput>("set_hideInput");
    builder.Method<&TouchScreenKeyboard::get_active>("get_active");
    builder.Method<&TouchScreenKeyboard::set_active>("set_active");
    builder.Method<&TouchScreenKeyboard::get_status>("get_status");
    builder.Method<&TouchScreenKeyboard::set_characterLimit>("set_characterLimit");
    builder.Method<&TouchScreenKeyboard::get_selection>("get_selection");
    builder.Method<&TouchScreenKeyboard::set_selection>("set_selection");
    builder.Method<&TouchScreenKeyboard::get_canGetSelection>("get_canGetSelection");
    builder.Method<&TouchScreenKeyboard::get_canSetSelection>("get_canSetSelection");
    builder.Method<&TouchScreenKeyboard::get_isSupported>("get_isSupported");
}

void TouchScreenKeyboard::Ctor(aotrun::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                               bool multiline, bool secure, bool alert, aotrun::String* textPlaceholder,
                               int32_t characterLimit)
{
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments;
    arguments.keyboardType = uint32_t(keyboardType);
    arguments.autocorrection = autocorrection ? 1 : 0;
    arguments.multiline = multiline ? 1 : 0;
    arguments.secure = secure ? 1 : 0;
    arguments.alert = alert ? 1 : 0;
    arguments.characterLimit = characterLimit;
    m_NativePtr = KOVRA_ICALL(intptr_t (*)(TouchScreenKeyboard_InternalConstructorHelperArguments*, aotrun::String*,
                                           aotrun::String*),
                              "KovraEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
                              "KovraEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,"
                              "System.String)")(&arguments, text, textPlaceholder);
}

TouchScreenKeyboard* TouchScreenKeyboard::Open(aotrun::String* text, TouchScreenKeyboardType keyboardType,
                                               bool autocorrection, bool multiline, bool secure, bool alert,
                                               aotrun::String* textPlaceholder, int32_t characterLimit)
{
    TouchScreenKeyboard* keyboard = aotrun::New<TouchScreenKeyboard>();
    keyboard->Ctor(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder, characterLimit);
    return keyboard;
}

void TouchScreenKeyboard::Destroy()
{
    if (m_NativePtr != 0)
    {
        KOVRA_ICALL(void (*)(intptr_t), "KovraEngine.TouchScreenKeyboard::Internal_Destroy(System.IntPtr)")(m_NativePtr);
        m_NativePtr = 0;
    }
    aotrun::GCSuppressFinalize(this);
}

void TouchScreenKeyboard::Finalize()
{
    try
    {
        Destroy();
    }
    catch (const aotrun::ScriptException&)
    {
    }
    aotrun::Object::Finalize();
}

aotrun::String* TouchScreenKeyboard::get_text()
{
    return KOVRA_ICALL(aotrun::String* (*)(TouchScreenKeyboard*), "KovraEngine.TouchScreenKeyboard::get_text()")(this);
}

void TouchScreenKeyboard::set_text(aotrun::String* value)
{
    KOVRA_ICALL(void (*)(TouchScreenKeyboard*, aotrun::String*), "KovraEngine.TouchScreenKeyboard::set_text(System.String)")(
        this, value);
}

void TouchScreenKeyboard::set_hideInput(bool value)
{
    KOVRA_ICALL(void (*)(bool), "KovraEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)")(value);
}

bool TouchScreenKeyboard::get_active()
{
    return KOVRA_ICALL(bool (*)(TouchScreenKeyboard*), "KovraEngine.TouchScreenKeyboard::get_active()")(this);
}

void TouchScreenKeyboard::set_active(bool value)
{
    KOVRA_ICALL(void (*)(TouchScreenKeyboard*, bool), "KovraEngine.TouchScreenKeyboard::set_active(System.Boolean)")(
        this, value);
}

int32_t TouchScreenKeyboard::get_status()
{
    return KOVRA_ICALL(int32_t (*)(TouchScreenKeyboard*), "KovraEngine.TouchScreenKeyboard::get_status()")(this);
}

void TouchScreenKeyboard::set_characterLimit(int32_t value)
{
    KOVRA_ICALL(void (*)(TouchScreenKeyboard*, int32_t),
                "KovraEngine.TouchScreenKeyboard::set_characterLimit(System.Int32)")(this, value);
}

RangeInt TouchScreenKeyboard::get_selection()
{
    RangeInt selection;
    KOVRA_ICALL(void (*)(int32_t*, int32_t*),
                "KovraEngine.TouchScreenKeyboard::GetSelection(System.Int32&,System.Int32&)")(&selection.start,
                                                                                               &selection.length);
    return selection;
}

void TouchScreenKeyboard::set_selection(RangeInt value)
{
    auto refuse = [] {
        aotrun::Raise(aotrun::New<aotrun::ArgumentOutOfRangeException>(
            aotrun::Str("The selection must lie within the keyboard's text."), aotrun::Str("selection")));
    };
    if (value.start < 0 || value.length < 0)
        refuse();
    aotrun::String* text = get_text();
    if (text == nullptr)
        aotrun::Raise(aotrun::New<aotrun::NullReferenceException>());
    if (int64_t(aotrun::StringGetLength(text)) < int64_t(value.start) + int64_t(value.length))
        refuse();
    KOVRA_ICALL(void (*)(int32_t, int32_t), "KovraEngine.TouchScreenKeyboard::SetSelection(System.Int32,System.Int32)")(
        value.start, value.length);
}

bool TouchScreenKeyboard::IsSupportedOnPlatform(int32_t platform)
{
    return platform == 8 || platform == 11 || platform == 31 || platform == 32;
}

bool TouchScreenKeyboard::get_isSupported()
{
    return IsSupportedOnPlatform(Application::get_platform());
}
} // namespace kovraengine
