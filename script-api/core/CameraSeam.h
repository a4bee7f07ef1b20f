// The members of KovraEngine.Camera, KovraEngine.Display and the legacy GUI layer that the mouse
// events read. Every member is an internal call under the camera API's own name; the engine's
// cameras register their native halves, and until then a call raises MissingMethodException.
#pragma once
#include "script-api/core/Component.h"
#include "script-api/core/math/Matrix4x4.h"
#include "script-api/core/math/Rect.h"

namespace kovraengine
{
class GameObject;

// KovraEngine.CameraClearFlags: a camera clearing to a background hides what earlier cameras saw.
enum class CameraClearFlags : int32_t
{
    Skybox = 1,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};

class Camera : public Behaviour
{
    AOTRUN_CLASS(Camera, Behaviour)
    float get_nearClipPlane();
    float get_farClipPlane();
    int32_t get_cullingMask();
    int32_t get_eventMask();
    CameraClearFlags get_clearFlags();
    Rect get_pixelRect();
    Object* get_targetTexture();
    int32_t get_targetDisplay();
    // Keeps x and y of the position; the eye is the mono one.
    Ray ScreenPointToRay(Vector3 position);
    GameObject* RaycastTry(Ray ray, float distance, int32_t layerMask);
    GameObject* RaycastTry2D(Ray ray, float distance, int32_t layerMask);
    static int32_t get_allCamerasCount();
    // Fills the array with every camera; a null array raises NullReferenceException, one shorter
    // than the count ArgumentException.
    static int32_t GetAllCameras(aotrun::Array<Camera*>* cameras);
};
} // namespace kovraengine
AOTRUN_ENUM(kovraengine::CameraClearFlags)

namespace kovraengine
{
class Display : public aotrun::Object
{
    AOTRUN_CLASS(Display, aotrun::Object)
    intptr_t m_NativeDisplay = 0; // 0: the placeholder display
    static aotrun::Array<Display*>* s_Displays;
    static Display* s_MainDisplay;
    static void StaticCtor();

    int32_t get_systemWidth();
    int32_t get_systemHeight();
    static aotrun::Array<Display*>* get_displays();
    // (x, y) relative to the display the position is on, and that display's index as z; x and y
    // are truncated toward zero before the engine sees them. The zero vector: no display answers.
    static Vector3 RelativeMouseAt(Vector3 position);
    // Called by the engine with its display list: one display per native pointer, the first the
    // main one. An empty list changes nothing.
    static void RecreateDisplayList(aotrun::Array<intptr_t>* nativeDisplays);
};

class GUIElement : public Behaviour
{
    AOTRUN_CLASS(GUIElement, Behaviour)
};

class GUILayer : public Behaviour
{
    AOTRUN_CLASS(GUILayer, Behaviour)
    GUIElement* HitTest(Vector3 screenPosition);
};
} // namespace kovraengine
