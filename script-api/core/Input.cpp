#include "script-api/core/Input.h"

#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"

AOTRUN_REGISTER_ENUM(kovraengine::KeyCode, kovraengine::kCoreModuleAssembly, "KovraEngine", "KeyCode")
{
    values.Value("None", kovraengine::KeyCode::None);
    values.Value("Mouse0", kovraengine::KeyCode::Mouse0);
}

AOTRUN_REGISTER_ENUM(kovraengine::IMECompositionMode, kovraengine::kCoreModuleAssembly, "KovraEngine",
                     "IMECompositionMode")
{
    values.Value("Auto", kovraengine::IMECompositionMode::Auto);
    values.Value("On", kovraengine::IMECompositionMode::On);
    values.Value("Off", kovraengine::IMECompositionMode::Off);
}

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(Touch, kCoreModuleAssembly, "KovraEngine", "Touch")
void Touch::Describe(aotrun::ClassBuilder<Touch>& builder)
{
    builder.Field("m_FingerId", &Touch::m_FingerId, aotrun::kFieldPrivate);
    builder.Field("m_Position", &Touch::m_Position, aotrun::kFieldPrivate);
    builder.Field("m_RawPosition", &Touch::m_RawPosition, aotrun::kFieldPrivate);
    builder.Field("m_PositionDelta", &Touch::m_PositionDelta, aotrun::kFieldPrivate);
    builder.Field("m_TimeDelta", &Touch::m_TimeDelta, aotrun::kFieldPrivate);
    builder.Field("m_TapCount", &Touch::m_TapCount, aotrun::kFieldPrivate);
    builder.Field("m_Phase", &Touch::m_Phase, aotrun::kFieldPrivate);
    builder.Field("m_Type", &Touch::m_Type, aotrun::kFieldPrivate);
    builder.Field("m_Pressure", &Touch::m_Pressure, aotrun::kFieldPrivate);
    builder.Field("m_maximumPossiblePressure", &Touch::m_maximumPossiblePressure, aotrun::kFieldPrivate);
    builder.Field("m_Radius", &Touch::m_Radius, aotrun::kFieldPrivate);
    builder.Field("m_RadiusVariance", &Touch::m_RadiusVariance, aotrun::kFieldPrivate);
    builder.Field("m_AltitudeAngle", &Touch::m_AltitudeAngle, aotrun::kFieldPrivate);
    builder.Field("m_AzimuthAngle", &Touch::m_AzimuthAngle, aotrun::kFieldPrivate);
    builder.Method<&Touch::get_fingerId>("get_fingerId");
    builder.Method<&Touch::get_position>("get_position");
    builder.Method<&Touch::get_tapCount>("get_tapCount");
    builder.Method<&Touch::get_phase>("get_phase");
    builder.Method<&Touch::get_type>("get_type");
}

AOTRUN_REGISTER_CLASS(Input, kCoreModuleAssembly, "KovraEngine", "Input")
void Input::Describe(aotrun::ClassBuilder<Input>& builder)
{
    builder.Method<&Input::GetKey>("GetKey");
    builder.Method<&Input::GetKeyDown>("GetKeyDown");
    builder.Method<&Input::GetAxis>("GetAxis");
    builder.Method<&Input::GetAxisRaw>("GetAxisRaw");
    builder.Method<&Input::GetButton>("GetButton");
    builder.Method<&Input::GetButtonDown>("GetButtonDown");
    builder.Method<&Input::GetButtonUp>("GetButtonUp");
    builder.Method<&Input::GetMouseButton>("GetMouseButton");
    builder.Method<&Input::GetMouseButtonDown>("GetMouseButtonDown");
    builder.Method<&Input::GetMouseButtonUp>("GetMouseButtonUp");
    builder.Method<&Input::GetJoystickNames>("GetJoystickNames");
    builder.Method<&Input::get_touchCount>("get_touchCount");
    builder.Method<&Input::get_touchSupported>("get_touchSupported");
    builder.Method<&Input::get_anyKey>("get_anyKey");
    builder.Method<&Input::get_anyKeyDown>("get_anyKeyDown");
    builder.Method<&Input::get_inputString>("get_inputString");
    builder.Method<&Input::get_mousePresent>("get_mousePresent");
    builder.Method<&Input::get_imeCompositionMode>("get_imeCompositionMode");
    builder.Method<&Input::set_imeCompositionMode>("set_imeCompositionMode");
    builder.Method<&Input::get_compositionString>("get_compositionString");
    builder.Method<&Input::GetTouch>("GetTouch");
    builder.Method<&Input::get_touches>("get_touches");
    builder.Method<&Input::get_mousePosition>("get_mousePosition");
    builder.Method<&Input::get_mouseScrollDelta>("get_mouseScrollDelta");
    builder.Method<&Input::get_acceleration>("get_acceleration");
}

bool Input::GetKey(KeyCode key)
{
    return KOVRA_ICALL(bool (*)(int32_t), "KovraEngine.Input::GetKeyInt(KovraEngine.KeyCode)")(int32_t(key));
}
bool Input::GetKeyDown(KeyCode key)
{
    return KOVRA_ICALL(bool (*)(int32_t), "KovraEngine.Input::GetKeyDownInt(KovraEngine.KeyCode)")(int32_t(key));
}
float Input::GetAxis(aotrun::String* axisName)
{
    return KOVRA_ICALL(float (*)(aotrun::String*), "KovraEngine.Input::GetAxis(System.String)")(axisName);
}
float Input::GetAxisRaw(aotrun::String* axisName)
{
    return KOVRA_ICALL(float (*)(aotrun::String*), "KovraEngine.Input::GetAxisRaw(System.String)")(axisName);
}
bool Input::GetButton(aotrun::String* buttonName)
{
    return KOVRA_ICALL(bool (*)(aotrun::String*), "KovraEngine.Input::GetButton(System.String)")(buttonName);
}
bool Input::GetButtonDown(aotrun::String* buttonName)
{
    return KOVRA_ICALL(bool (*)(aotrun::String*), "KovraEngine.Input::GetButtonDown(System.String)")(buttonName);
}
bool Input::GetButtonUp(aotrun::String* buttonName)
{
    return KOVRA_ICALL(bool (*)(aotrun::String*), "KovraEngine.Input::GetButtonUp(System.String)")(buttonName);
}
bool Input::GetMouseButton(int32_t button)
{
    return KOVRA_ICALL(bool (*)(int32_t), "KovraEngine.Input::GetMouseButton(System.Int32)")(button);
}
bool Input::GetMouseButtonDown(int32_t button)
{
    return KOVRA_ICALL(bool (*)(int32_t), "KovraEngine.Input::GetMouseButtonDown(System.Int32)")(button);
}
bool Input::GetMouseButtonUp(int32_t button)
{
    return KOVRA_ICALL(bool (*)(int32_t), "KovraEngine.Input::GetMouseButtonUp(System.Int32)")(button);
}
aotrun::Array<aotrun::String*>* Input::GetJoystickNames()
{
    return KOVRA_ICALL(aotrun::Array<aotrun::String*>* (*)(), "KovraEngine.Input::GetJoystickNames()")();
}
int32_t Input::get_touchCount()
{
    return KOVRA_ICALL(int32_t (*)(), "KovraEngine.Input::get_touchCount()")();
}
bool Input::get_touchSupported()
{
    return KOVRA_ICALL(bool (*)(), "KovraEngine.Input::get_touchSupported()")();
}
bool Input::get_anyKey()
{
    return KOVRA_ICALL(bool (*)(), "KovraEngine.Input::get_anyKey()")();
}
bool Input::get_anyKeyDown()
{
    return KOVRA_ICALL(bool (*)(), "KovraEngine.Input::get_anyKeyDown()")();
}
aotrun::String* Input::get_inputString()
{
    return KOVRA_ICALL(aotrun::String* (*)(), "KovraEngine.Input::get_inputString()")();
}
bool Input::get_mousePresent()
{
    return KOVRA_ICALL(bool (*)(), "KovraEngine.Input::get_mousePresent()")();
}
IMECompositionMode Input::get_imeCompositionMode()
{
    return IMECompositionMode(KOVRA_ICALL(int32_t (*)(), "KovraEngine.Input::get_imeCompositionMode()")());
}
void Input::set_imeCompositionMode(IMECompositionMode mode)
{
    KOVRA_ICALL(void (*)(int32_t), "KovraEngine.Input::set_imeCompositionMode(KovraEngine.IMECompositionMode)")(
        int32_t(mode));
}
aotrun::String* Input::get_compositionString()
{
    return KOVRA_ICALL(aotrun::String* (*)(), "KovraEngine.Input::get_compositionString()")();
}
Touch Input::GetTouch(int32_t index)
{
    Touch touch;
    KOVRA_ICALL(void (*)(int32_t, Touch*), "KovraEngine.Input::GetTouch_Injected(System.Int32,KovraEngine.Touch&)")(
        index, &touch);
    return touch;
}

aotrun::Array<Touch>* Input::get_touches()
{
    const int32_t count = get_touchCount();
    aotrun::Array<Touch>* touches = aotrun::Array<Touch>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*touches)[i] = GetTouch(i);
    return touches;
}

Vector3 Input::get_mousePosition()
{
    Vector3 value;
    KOVRA_ICALL(void (*)(Vector3*), "KovraEngine.Input::get_mousePosition_Injected(KovraEngine.Vector3&)")(&value);
    return value;
}

Vector2 Input::get_mouseScrollDelta()
{
    Vector2 value;
    KOVRA_ICALL(void (*)(Vector2*), "KovraEngine.Input::get_mouseScrollDelta_Injected(KovraEngine.Vector2&)")(&value);
    return value;
}

Vector3 Input::get_acceleration()
{
    Vector3 value;
    KOVRA_ICALL(void (*)(Vector3*), "KovraEngine.Input::get_acceleration_Injected(KovraEngine.Vector3&)")(&value);
    return value;
}
} // namespace kovraengine
