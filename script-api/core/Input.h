// KovraEngine.Input: this frame's sampled input state, each member one internal call. Key codes run
// from 1 to 669 (0 is no key and reads false); mouse button n is key code 323 + n for n 0 to 6.
#pragma once
#include "kits/aotrun/Aotrun.h"
#include "script-api/core/math/Vector.h"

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
// The 68-byte touch record, copied whole from the engine.
struct Touch
{
    AOTRUN_CLASS(Touch, void)
    int32_t m_FingerId = 0;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta = 0.0f;
    int32_t m_TapCount = 0;
    int32_t m_Phase = 0; // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
    int32_t m_Type = 0;  // 0 direct, 1 indirect, 2 stylus
    float m_Pressure = 0.0f;
    float m_maximumPossiblePressure = 0.0f;
    float m_Radius = 0.0f;
    float m_RadiusVariance = 0.0f;
    float m_AltitudeAngle = 0.0f;
    float m_AzimuthAngle = 0.0f;
    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    int32_t get_tapCount() const { return m_TapCount; }
    int32_t get_phase() const { return m_Phase; }
    int32_t get_type() const { return m_Type; }
};
static_assert(sizeof(Touch) == 68, "the engine copies the touch record by layout");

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
    static Touch GetTouch(int32_t index);
    // A new array of every touch of the frame (empty without touches).
    static aotrun::Array<Touch>* get_touches();
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static Vector3 get_acceleration();
};
} // namespace kovraengine
