// KovraEngine.SendMouseEvents: once per frame the engine asks it to turn the pointer into messages
// to the game objects under it. Three hit slots are kept (legacy GUI, 3D physics, 2D physics); for
// each camera the pointer lies in, later cameras overwrite earlier ones' hits when they hit
// something or clear to a background. A slot then sends, in this order within a frame: press, or
// drag, or click then release; then exit, enter and over.
#pragma once
#include "script-api/core/math/Vector.h"

namespace kovraengine
{
class Camera;
class GameObject;

class SendMouseEvents : public aotrun::Object
{
    AOTRUN_CLASS(SendMouseEvents, aotrun::Object)
    // What the pointer is over, and the camera that saw it.
    struct HitInfo
    {
        AOTRUN_CLASS(HitInfo, void)
        GameObject* target = nullptr;
        Camera* camera = nullptr;

        // Sends to the target; a target without a handler is silent.
        void SendMessage(aotrun::String* name);
        static bool op_Implicit(HitInfo exists); // target and camera both alive
        static bool IsSame(HitInfo a, HitInfo b);
    };

    static constexpr int32_t kSlotCount = 3;
    // The hit slots live in program data, where the collector finds their references.
    static HitInfo s_LastHits[kSlotCount];
    static HitInfo s_PressHits[kSlotCount];
    static HitInfo s_CurrentHits[kSlotCount];
    static aotrun::Array<Camera*>* s_CameraBuffer;
    static bool s_MouseUsed;

    // Called by the engine once per frame.
    static void DoSendMouseEvents(int32_t skipRenderTextureCameras);
    // The pointer was used by the immediate-mode GUI: the next frame finds no hits.
    static void MarkMouseUsed();
    static void DispatchSlot(int32_t index, HitInfo hit);
    static void HitTestGuiLayer(Camera* camera, Vector3 position, HitInfo& hit);
};
} // namespace kovraengine
