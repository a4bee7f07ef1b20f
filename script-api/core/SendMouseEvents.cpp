#include "script-api/core/SendMouseEvents.h"

#include <cmath>
#include <limits>

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CameraSeam.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/Input.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/math/Mathf.h"

namespace kovraengine
{
namespace
{
// The handler names game scripts implement, one per role.
const char kMouseEvents_Press[] = "OnMouseDown";
const char kMouseEvents_Drag[] = "OnMouseDrag";
const char kMouseEvents_Release[] = "OnMouseUp";
const char kMouseEvents_Click[] = "OnMouseClick";
const char kMouseEvents_Enter[] = "OnMouseEnter";
const char kMouseEvents_Over[] = "OnMouseOver";
const char kMouseEvents_Exit[] = "OnMouseExit";

enum MouseEvents_Slot : int32_t
{
    kMouseEvents_GuiSlot = 0,
    kMouseEvents_PhysicsSlot = 1,
    kMouseEvents_Physics2DSlot = 2,
};

void MouseEvents_Send(SendMouseEvents::HitInfo& hit, const char* name)
{
    hit.SendMessage(aotrun::Str(name));
}

// The size the pointer position is measured against on the camera's display.
void MouseEvents_DisplaySize(int32_t display, float& width, float& height)
{
    aotrun::Array<Display*>* displays = Display::get_displays();
    if (display > 0 && displays != nullptr && uint32_t(display) < displays->Length())
    {
        Display* target = (*displays)[display];
        width = float(target->get_systemWidth());
        height = float(target->get_systemHeight());
        return;
    }
    width = float(KOVRA_ICALL(int32_t (*)(), "KovraEngine.Screen::get_width()")());
    height = float(KOVRA_ICALL(int32_t (*)(), "KovraEngine.Screen::get_height()")());
}

bool MouseEvents_InUnitRange(float value)
{
    return value >= 0.0f && value <= 1.0f; // NaN (a display of size 0) is outside
}

// The physics slots: a hit wins; no hit clears the slot only when this camera clears to a background.
void MouseEvents_TakeRaycast(GameObject* hitObject, Camera* camera, CameraClearFlags clearFlags,
                             SendMouseEvents::HitInfo& slot)
{
    if (kovraengine::Object::op_Implicit(hitObject))
        slot = SendMouseEvents::HitInfo{hitObject, camera};
    else if (clearFlags == CameraClearFlags::Skybox || clearFlags == CameraClearFlags::SolidColor)
        slot = SendMouseEvents::HitInfo{};
}
} // namespace

AOTRUN_REGISTER_CLASS(SendMouseEvents::HitInfo, kCoreModuleAssembly, "KovraEngine", "HitInfo")
void SendMouseEvents::HitInfo::Describe(aotrun::ClassBuilder<HitInfo>& builder)
{
    builder.NestedIn<SendMouseEvents>();
    builder.Field("target", &HitInfo::target);
    builder.Field("camera", &HitInfo::camera);
    builder.Method<&HitInfo::SendMessage>("SendMessage");
    builder.Method<&HitInfo::op_Implicit>("op_Implicit");
    builder.Method<&HitInfo::IsSame>("IsSame");
}

SendMouseEvents::HitInfo SendMouseEvents::s_LastHits[kSlotCount];
SendMouseEvents::HitInfo SendMouseEvents::s_PressHits[kSlotCount];
SendMouseEvents::HitInfo SendMouseEvents::s_CurrentHits[kSlotCount];
aotrun::Array<Camera*>* SendMouseEvents::s_CameraBuffer = nullptr;
bool SendMouseEvents::s_MouseUsed = false;

AOTRUN_REGISTER_CLASS(SendMouseEvents, kCoreModuleAssembly, "KovraEngine", "SendMouseEvents")
void SendMouseEvents::Describe(aotrun::ClassBuilder<SendMouseEvents>& builder)
{
    builder.StaticField("m_MouseUsed", &SendMouseEvents::s_MouseUsed, aotrun::kFieldPrivate);
    builder.StaticField("m_Cameras", &SendMouseEvents::s_CameraBuffer, aotrun::kFieldPrivate);
    builder.Method<&SendMouseEvents::DoSendMouseEvents>("DoSendMouseEvents");
    builder.Method<&SendMouseEvents::MarkMouseUsed>("MarkMouseUsed");
    // The immediate-mode GUI's name for the same mark.
    builder.Method<&SendMouseEvents::MarkMouseUsed>("SetMouseMoved");
    builder.Method<&SendMouseEvents::DispatchSlot>("DispatchSlot");
    builder.Method<&SendMouseEvents::HitTestGuiLayer>("HitTestGuiLayer");
}

void SendMouseEvents::HitInfo::SendMessage(aotrun::String* name)
{
    target->SendMessage(name, nullptr, int32_t(SendMessageOptions::DontRequireReceiver));
}

bool SendMouseEvents::HitInfo::op_Implicit(HitInfo exists)
{
    return kovraengine::Object::op_Implicit(exists.target) && kovraengine::Object::op_Implicit(exists.camera);
}

bool SendMouseEvents::HitInfo::IsSame(HitInfo a, HitInfo b)
{
    return kovraengine::Object::op_Equality(a.target, b.target) && kovraengine::Object::op_Equality(a.camera, b.camera);
}

void SendMouseEvents::MarkMouseUsed()
{
    s_MouseUsed = true;
}

void SendMouseEvents::HitTestGuiLayer(Camera* camera, Vector3 position, HitInfo& hit)
{
    auto* layer = static_cast<GUILayer*>(camera->GetComponent(aotrun::ClassGetTypeObject(GUILayer::StaticClass())));
    if (!kovraengine::Object::op_Implicit(layer))
        return;
    GUIElement* element = layer->HitTest(position);
    hit = kovraengine::Object::op_Implicit(element) ? HitInfo{element->get_gameObject(), camera} : HitInfo{};
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRenderTextureCameras)
{
    const Vector3 pointer = Input::get_mousePosition();
    const int32_t cameraCount = Camera::get_allCamerasCount();
    if (s_CameraBuffer == nullptr || int64_t(s_CameraBuffer->Length()) != cameraCount)
        s_CameraBuffer = aotrun::Array<Camera*>::New(cameraCount);
    Camera::GetAllCameras(s_CameraBuffer);
    for (HitInfo& hit : s_CurrentHits)
        hit = HitInfo{};

    if (!s_MouseUsed)
    {
        for (uint32_t i = 0; i < s_CameraBuffer->Length(); ++i)
        {
            Camera* camera = (*s_CameraBuffer)[i];
            if (!kovraengine::Object::op_Implicit(camera))
                continue;
            if (skipRenderTextureCameras != 0 && kovraengine::Object::op_Implicit(camera->get_targetTexture()))
                continue;
            const int32_t display = camera->get_targetDisplay();
            Vector3 position = Display::RelativeMouseAt(pointer);
            if (position.x != 0.0f || position.y != 0.0f || position.z != 0.0f)
            {
                if (int32_t(position.z) != display)
                    continue;
                float width, height;
                MouseEvents_DisplaySize(display, width, height);
                if (!MouseEvents_InUnitRange(position.x / width) || !MouseEvents_InUnitRange(position.y / height))
                    continue;
            }
            else
                position = pointer;
            if (!camera->get_pixelRect().Contains(Vector2(position.x, position.y)))
                continue;

            HitTestGuiLayer(camera, position, s_CurrentHits[kMouseEvents_GuiSlot]);
            const int32_t eventMask = camera->get_eventMask();
            if (eventMask == 0)
                continue;

            const Ray ray = camera->ScreenPointToRay(position);
            const float dz = ray.m_Direction.z;
            const float distance = Mathf::Approximately(0.0f, dz)
                                       ? std::numeric_limits<float>::infinity()
                                       : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dz);
            const int32_t layers = camera->get_cullingMask() & eventMask;
            const CameraClearFlags clearFlags = camera->get_clearFlags();
            MouseEvents_TakeRaycast(camera->RaycastTry(ray, distance, layers), camera, clearFlags,
                                    s_CurrentHits[kMouseEvents_PhysicsSlot]);
            MouseEvents_TakeRaycast(camera->RaycastTry2D(ray, distance, layers), camera, clearFlags,
                                    s_CurrentHits[kMouseEvents_Physics2DSlot]);
        }
    }

    for (int32_t i = 0; i < kSlotCount; ++i)
        DispatchSlot(i, s_CurrentHits[i]);
    s_MouseUsed = false;
}

void SendMouseEvents::DispatchSlot(int32_t index, HitInfo hit)
{
    // A script may call this with any index: the slots are three.
    if (index < 0 || index >= kSlotCount)
        aotrun::Raise(aotrun::New<aotrun::IndexOutOfRangeException>());
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    HitInfo& pressed = s_PressHits[index];
    if (down)
    {
        if (HitInfo::op_Implicit(hit))
        {
            pressed = hit;
            MouseEvents_Send(pressed, kMouseEvents_Press);
        }
    }
    else if (held)
    {
        if (HitInfo::op_Implicit(pressed))
            MouseEvents_Send(pressed, kMouseEvents_Drag);
    }
    else if (HitInfo::op_Implicit(pressed))
    {
        if (HitInfo::IsSame(hit, pressed))
            MouseEvents_Send(pressed, kMouseEvents_Click);
        MouseEvents_Send(pressed, kMouseEvents_Release);
        pressed = HitInfo{};
    }

    HitInfo& last = s_LastHits[index];
    if (HitInfo::IsSame(hit, last))
    {
        if (HitInfo::op_Implicit(hit))
            MouseEvents_Send(hit, kMouseEvents_Over);
    }
    else
    {
        if (HitInfo::op_Implicit(last))
            MouseEvents_Send(last, kMouseEvents_Exit);
        if (HitInfo::op_Implicit(hit))
        {
            MouseEvents_Send(hit, kMouseEvents_Enter);
            MouseEvents_Send(hit, kMouseEvents_Over);
        }
    }
    last = hit;
}
} // namespace kovraengine
