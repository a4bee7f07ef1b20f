#include "script-api/core/CameraSeam.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/InternalCall.h"

AOTRUN_REGISTER_ENUM(kovraengine::CameraClearFlags, kovraengine::kCoreModuleAssembly, "KovraEngine", "CameraClearFlags")
{
    values.Value("Skybox", kovraengine::CameraClearFlags::Skybox);
    values.Value("SolidColor", kovraengine::CameraClearFlags::SolidColor);
    values.Value("Depth", kovraengine::CameraClearFlags::Depth);
    values.Value("Nothing", kovraengine::CameraClearFlags::Nothing);
}

namespace kovraengine
{
namespace
{
// The mono eye of the conversion calls.
constexpr int32_t kCameraSeam_MonoEye = 2;
} // namespace

AOTRUN_REGISTER_CLASS(Camera, kCoreModuleAssembly, "KovraEngine", "Camera")
void Camera::Describe(aotrun::ClassBuilder<Camera>& builder)
{
    builder.Method<&Camera::get_nearClipPlane>("get_nearClipPlane");
    builder.Method<&Camera::get_farClipPlane>("get_farClipPlane");
    builder.Method<&Camera::get_cullingMask>("get_cullingMask");
    builder.Method<&Camera::get_eventMask>("get_eventMask");
    builder.Method<&Camera::get_clearFlags>("get_clearFlags");
    builder.Method<&Camera::get_pixelRect>("get_pixelRect");
    builder.Method<&Camera::get_targetTexture>("get_targetTexture");
    builder.Method<&Camera::get_targetDisplay>("get_targetDisplay");
    builder.Method<&Camera::ScreenPointToRay>("ScreenPointToRay");
    builder.Method<&Camera::RaycastTry>("RaycastTry");
    builder.Method<&Camera::RaycastTry2D>("RaycastTry2D");
    builder.Method<&Camera::get_allCamerasCount>("get_allCamerasCount");
    builder.Method<&Camera::GetAllCameras>("GetAllCameras");
}

float Camera::get_nearClipPlane()
{
    return KOVRA_ICALL(float (*)(Camera*), "KovraEngine.Camera::get_nearClipPlane()")(this);
}
float Camera::get_farClipPlane()
{
    return KOVRA_ICALL(float (*)(Camera*), "KovraEngine.Camera::get_farClipPlane()")(this);
}
int32_t Camera::get_cullingMask()
{
    return KOVRA_ICALL(int32_t (*)(Camera*), "KovraEngine.Camera::get_cullingMask()")(this);
}
int32_t Camera::get_eventMask()
{
    return KOVRA_ICALL(int32_t (*)(Camera*), "KovraEngine.Camera::get_eventMask()")(this);
}
CameraClearFlags Camera::get_clearFlags()
{
    return KOVRA_ICALL(CameraClearFlags (*)(Camera*), "KovraEngine.Camera::get_clearFlags()")(this);
}
Rect Camera::get_pixelRect()
{
    Rect result;
    KOVRA_ICALL(void (*)(Camera*, Rect*), "KovraEngine.Camera::get_pixelRect_Injected(KovraEngine.Rect&)")(this,
                                                                                                            &result);
    return result;
}
Object* Camera::get_targetTexture()
{
    return KOVRA_ICALL(Object * (*)(Camera*), "KovraEngine.Camera::get_targetTexture()")(this);
}
int32_t Camera::get_targetDisplay()
{
    return KOVRA_ICALL(int32_t (*)(Camera*), "KovraEngine.Camera::get_targetDisplay()")(this);
}

Ray Camera::ScreenPointToRay(Vector3 position)
{
    Vector2 point(position.x, position.y);
    Ray result;
    KOVRA_ICALL(void (*)(Camera*, Vector2*, int32_t, Ray*),
                "KovraEngine.Camera::ScreenPointToRay_Injected(KovraEngine.Vector2&,KovraEngine.Camera/"
                "MonoOrStereoscopicEye,KovraEngine.Ray&)")(this, &point, kCameraSeam_MonoEye, &result);
    return result;
}

GameObject* Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
{
    return KOVRA_ICALL(GameObject * (*)(Camera*, Ray*, float, int32_t),
                       "KovraEngine.Camera::RaycastTry_Injected(KovraEngine.Ray&,System.Single,System.Int32)")(
        this, &ray, distance, layerMask);
}

GameObject* Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
{
    return KOVRA_ICALL(GameObject * (*)(Camera*, Ray*, float, int32_t),
                       "KovraEngine.Camera::RaycastTry2D_Injected(KovraEngine.Ray&,System.Single,System.Int32)")(
        this, &ray, distance, layerMask);
}

int32_t Camera::get_allCamerasCount()
{
    return KOVRA_ICALL(int32_t (*)(), "KovraEngine.Camera::GetAllCamerasCount()")();
}

int32_t Camera::GetAllCameras(aotrun::Array<Camera*>* cameras)
{
    if (cameras == nullptr)
        aotrun::Raise(aotrun::New<aotrun::NullReferenceException>());
    if (int64_t(cameras->Length()) < get_allCamerasCount())
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(
            aotrun::Str("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                        "Camera.allCamerasCount to get the needed size.")));
    return KOVRA_ICALL(int32_t (*)(aotrun::Array<Camera*>*),
                       "KovraEngine.Camera::GetAllCamerasImpl(KovraEngine.Camera[])")(cameras);
}

// --- Display -------------------------------------------------------------------------------------------
aotrun::Array<Display*>* Display::s_Displays = nullptr;
Display* Display::s_MainDisplay = nullptr;

AOTRUN_REGISTER_CLASS(Display, kCoreModuleAssembly, "KovraEngine", "Display")
void Display::Describe(aotrun::ClassBuilder<Display>& builder)
{
    builder.StaticConstructor(&Display::StaticCtor);
    builder.Field("nativeDisplay", &Display::m_NativeDisplay, aotrun::kFieldPrivate);
    builder.StaticField("displays", &Display::s_Displays);
    builder.StaticField("_mainDisplay", &Display::s_MainDisplay, aotrun::kFieldPrivate);
    builder.Method<&Display::get_systemWidth>("get_systemWidth");
    builder.Method<&Display::get_systemHeight>("get_systemHeight");
    builder.Method<&Display::RelativeMouseAt>("RelativeMouseAt");
    builder.Method<&Display::RecreateDisplayList>("RecreateDisplayList");
}

void Display::StaticCtor()
{
    s_Displays = aotrun::Array<Display*>::New(1);
    (*s_Displays)[0] = aotrun::New<Display>();
    s_MainDisplay = (*s_Displays)[0];
}

namespace
{
using DisplayExtFn = void (*)(intptr_t, int32_t*, int32_t*);
void Display_SystemExt(intptr_t display, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    KOVRA_ICALL(DisplayExtFn, "KovraEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)")(
        display, &width, &height);
}
} // namespace

int32_t Display::get_systemWidth()
{
    int32_t width, height;
    Display_SystemExt(m_NativeDisplay, width, height);
    return width;
}

int32_t Display::get_systemHeight()
{
    int32_t width, height;
    Display_SystemExt(m_NativeDisplay, width, height);
    return height;
}

aotrun::Array<Display*>* Display::get_displays()
{
    aotrun::EnsureClassConstructed<Display>();
    return s_Displays;
}

Vector3 Display::RelativeMouseAt(Vector3 position)
{
    int32_t x = 0;
    int32_t y = 0;
    const int32_t display =
        KOVRA_ICALL(int32_t (*)(int32_t, int32_t, int32_t*, int32_t*),
                    "KovraEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)")(
            int32_t(position.x), int32_t(position.y), &x, &y);
    return Vector3(float(x), float(y), float(display));
}

void Display::RecreateDisplayList(aotrun::Array<intptr_t>* nativeDisplays)
{
    aotrun::EnsureClassConstructed<Display>();
    if (nativeDisplays == nullptr)
        aotrun::Raise(aotrun::New<aotrun::NullReferenceException>());
    if (nativeDisplays->Length() == 0)
        return;
    auto* displays = aotrun::Array<Display*>::New(nativeDisplays->Length());
    for (uint32_t i = 0; i < nativeDisplays->Length(); ++i)
    {
        (*displays)[i] = aotrun::New<Display>();
        (*displays)[i]->m_NativeDisplay = (*nativeDisplays)[i];
    }
    s_Displays = displays;
    s_MainDisplay = (*displays)[0];
}

// --- legacy GUI -------------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(GUIElement, kCoreModuleAssembly, "KovraEngine", "GUIElement")
void GUIElement::Describe(aotrun::ClassBuilder<GUIElement>&) {}

AOTRUN_REGISTER_CLASS(GUILayer, kCoreModuleAssembly, "KovraEngine", "GUILayer")
void GUILayer::Describe(aotrun::ClassBuilder<GUILayer>& builder)
{
    builder.Method<&GUILayer::HitTest>("HitTest");
}

GUIElement* GUILayer::HitTest(Vector3 screenPosition)
{
    Vector2 point(screenPosition.x, screenPosition.y);
    return KOVRA_ICALL(GUIElement * (*)(GUILayer*, Vector2*),
                       "KovraEngine.GUILayer::HitTest_Injected(KovraEngine.Vector2&)")(this, &point);
}
} // namespace kovraengine
