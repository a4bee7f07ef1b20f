// KovraEngine.TouchScreenKeyboard: a handle on one native keyboard record (m_NativePtr, zero once
// destroyed). The script side packs the constructor's arguments into the record the engine reads and
// checks a selection before handing it on; everything else is an internal call, whose native half
// refuses a keyboard without native state with ArgumentNullException.
#pragma once
#include "kits/aotrun/Aotrun.h"
#include "script-api/core/math/Rect.h"

namespace kovraengine
{
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    DecimalPad = 8,
    Search = 9,
};
} // namespace kovraengine
AOTRUN_ENUM(kovraengine::TouchScreenKeyboardType)

namespace kovraengine
{
// The constructor's arguments as the engine reads them: six 32-bit fields in this order.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    AOTRUN_CLASS(TouchScreenKeyboard_InternalConstructorHelperArguments, void)
    uint32_t keyboardType = 0;
    uint32_t autocorrection = 0;
    uint32_t multiline = 0;
    uint32_t secure = 0;
    uint32_t alert = 0;
    int32_t characterLimit = 0;
};
static_assert(sizeof(TouchScreenKeyboard_InternalConstructorHelperArguments) == 24, "read by layout");

class TouchScreenKeyboard : public aotrun::Object
{
    AOTRUN_CLASS(TouchScreenKeyboard, aotrun::Object)
    intptr_t m_NativePtr = 0;
    bool m_CanGetSelection = false; // nothing in this system sets these two
    bool m_CanSetSelection = false;

    void Ctor(aotrun::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
              bool secure, bool alert, aotrun::String* textPlaceholder, int32_t characterLimit);
    static TouchScreenKeyboard* Open(aotrun::String* text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                                     bool multiline, bool secure, bool alert, aotrun::String* textPlaceholder,
                                     int32_t characterLimit);
    // Releases the native keyboard once; the finaliser then has nothing left to do.
    void Destroy();
    void Finalize() override;

    aotrun::String* get_text();
    void set_text(aotrun::String* value);
    static void set_hideInput(bool value);
    bool get_active();
    void set_active(bool value);
    int32_t get_status();
    void set_characterLimit(int32_t value);
    RangeInt get_selection();
    // Negative parts, or a range past the end of the text, raise ArgumentOutOfRangeException.
    void set_selection(RangeInt value);
    bool get_canGetSelection() const { return m_CanGetSelection; }
    bool get_canSetSelection() const { return m_CanSetSelection; }
    static bool get_isSupported();
    // Whether a keyboard exists on the platform of that application platform value.
    static bool IsSupportedOnPlatform(int32_t platform);
};
} // namespace kovraengine
