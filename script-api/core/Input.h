// KovraEngine.Input: this frame's sampled input state, each member one internal call. Key codes run
// from 1 to 669 (0 is no key and reads false); mouse button n is key code 323 + n for n 0 to 6.
// The members that answer vectors and touch records come with the vector value types.
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
enum class KeyCode : int32_t
{
    None = 0,
    Mouse0 = 323,
};

enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};
} // namespace kovraengine
AOTRUN_ENUM(kovraengine::KeyCode)
AOTRUN_ENUM(kovraengine::IMECompositionMode)

namespace kovraengine
{
class Input : public aotrun::Object
{
    AOTRUN_CLASS(Input, aotrun::Object)
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static float GetAxis(aotrun::String* axisName);
    static float GetAxisRaw(aotrun::String* axisName);
    static bool GetButton(aotrun::String* buttonName);
    static bool GetButtonDown(aotrun::String* buttonName);
    static bool GetButtonUp(aotrun::String* buttonName);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static aotrun::Array<aotrun::String*>* GetJoystickNames();
    static int32_t get_touchCount();
    static bool get_touchSupported();
    static bool get_anyKey();
    static bool get_anyKeyDown();
    static aotrun::String* get_inputString();
    static bool get_mousePresent();
    static IMECompositionMode get_imeCompositionMode();
    static void set_imeCompositionMode(IMECompositionMode mode);
    static aotrun::String* get_compositionString();
};
} // namespace kovraengine
