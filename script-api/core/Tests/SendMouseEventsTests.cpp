// Mouse events over stand-in cameras: the cameras' native halves are the test's own (the engine's
// cameras are not part of this module), the pointer and button come from a real input manager, and
// the messages reach script components of real game objects.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "script-api/core/CameraSeam.h"
#include "script-api/core/GameObject.h"
#include "script-api/core/ScriptBehaviour.h"
#include "script-api/core/SendMouseEvents.h"
#include "script-api/core/Tests/CoreTestHelpers.h"
#include "platform/ios/ScriptPlayerLoopSteps.h"

namespace mouseeventtests
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

class Receiver : public kovraengine::ScriptBehaviour
{
    AOTRUN_CLASS(Receiver, kovraengine::ScriptBehaviour)
    void Record(const char* message) { Calls().push_back(coretests::Utf8(get_gameObject()->get_name()) + ":" + message); }
    void OnMouseDown() { Record("Down"); }
    void OnMouseDrag() { Record("Drag"); }
    void OnMouseUp() { Record("Up"); }
    void OnMouseClick() { Record("Click"); }
    void OnMouseEnter() { Record("Enter"); }
    void OnMouseOver() { Record("Over"); }
    void OnMouseExit() { Record("Exit"); }
};
} // namespace mouseeventtests

AOTRUN_REGISTER_CLASS(mouseeventtests::Receiver, "KovraEngineTests.dll", "MouseEventTests", "Receiver")
void mouseeventtests::Receiver::Describe(aotrun::ClassBuilder<Receiver>& builder)
{
    builder.Method<&Receiver::OnMouseDown>("OnMouseDown");
    builder.Method<&Receiver::OnMouseDrag>("OnMouseDrag");
    builder.Method<&Receiver::OnMouseUp>("OnMouseUp");
    builder.Method<&Receiver::OnMouseClick>("OnMouseClick");
    builder.Method<&Receiver::OnMouseEnter>("OnMouseEnter");
    builder.Method<&Receiver::OnMouseOver>("OnMouseOver");
    builder.Method<&Receiver::OnMouseExit>("OnMouseExit");
}

namespace
{
using kovraengine::Camera;
using kovraengine::CameraClearFlags;
using kovraengine::SendMouseEvents;

// One stand-in camera: what its native half answers. The 3D ray hits `left` for x below 50 and
// `right` from 50 on.
struct MouseTest_Camera
{
    Camera* camera = nullptr;
    kovraengine::Rect pixelRect{0.0f, 0.0f, 100.0f, 100.0f};
    int32_t eventMask = -1;
    int32_t cullingMask = -1;
    CameraClearFlags clearFlags = CameraClearFlags::Depth;
    int32_t targetDisplay = 0;
    bool rendersToTexture = false;
    float directionZ = 1.0f;
    kovraengine::GameObject* left = nullptr;
    kovraengine::GameObject* right = nullptr;
    kovraengine::GameObject* hit2D = nullptr;
    // What the rays asked for.
    int32_t rays = 0;
    float lastDistance = 0.0f;
    int32_t lastLayers = 0;
    kovraengine::Vector2 lastPoint;
};

// In program data, where the collector sees the script references.
MouseTest_Camera s_mouseTestCameras[3];
int32_t s_mouseTestCameraCount = 0;
kovraengine::Object* s_mouseTestTexture = nullptr;
kovraengine::Vector3 s_mouseTestRelative; // what the display stand-in answers: (x, y, display)

MouseTest_Camera& MouseTest_State(Camera* camera)
{
    for (MouseTest_Camera& state : s_mouseTestCameras)
        if (state.camera == camera)
            return state;
    ADD_FAILURE() << "unknown camera";
    return s_mouseTestCameras[0];
}

int32_t MouseTest_Count()
{
    return s_mouseTestCameraCount;
}
int32_t MouseTest_Fill(aotrun::Array<Camera*>* cameras)
{
    for (int32_t i = 0; i < s_mouseTestCameraCount; ++i)
        (*cameras)[i] = s_mouseTestCameras[i].camera;
    return s_mouseTestCameraCount;
}
float MouseTest_Near(Camera*)
{
    return 0.5f;
}
float MouseTest_Far(Camera*)
{
    return 10.5f;
}
int32_t MouseTest_EventMask(Camera* c)
{
    return MouseTest_State(c).eventMask;
}
int32_t MouseTest_CullingMask(Camera* c)
{
    return MouseTest_State(c).cullingMask;
}
CameraClearFlags MouseTest_ClearFlags(Camera* c)
{
    return MouseTest_State(c).clearFlags;
}
void MouseTest_PixelRect(Camera* c, kovraengine::Rect* out)
{
    *out = MouseTest_State(c).pixelRect;
}
kovraengine::Object* MouseTest_Texture(Camera* c)
{
    return MouseTest_State(c).rendersToTexture ? s_mouseTestTexture : nullptr;
}
int32_t MouseTest_TargetDisplay(Camera* c)
{
    return MouseTest_State(c).targetDisplay;
}
void MouseTest_ScreenPointToRay(Camera* c, kovraengine::Vector2* point, int32_t, kovraengine::Ray* out)
{
    MouseTest_State(c).lastPoint = *point;
    out->m_Origin = kovraengine::Vector3(point->x, point->y, 0.0f);
    out->m_Direction = kovraengine::Vector3(0.0f, 0.0f, MouseTest_State(c).directionZ);
}
kovraengine::GameObject* MouseTest_Raycast(Camera* c, kovraengine::Ray* ray, float distance, int32_t layers)
{
    MouseTest_Camera& state = MouseTest_State(c);
    ++state.rays;
    state.lastDistance = distance;
    state.lastLayers = layers;
    return ray->m_Origin.x < 50.0f ? state.left : state.right;
}
kovraengine::GameObject* MouseTest_Raycast2D(Camera* c, kovraengine::Ray*, float, int32_t)
{
    return MouseTest_State(c).hit2D;
}
int32_t MouseTest_RelativeMouseAt(int32_t, int32_t, int32_t* x, int32_t* y)
{
    *x = int32_t(s_mouseTestRelative.x);
    *y = int32_t(s_mouseTestRelative.y);
    return int32_t(s_mouseTestRelative.z);
}
void MouseTest_SystemExt(intptr_t display, int32_t* width, int32_t* height)
{
    *width = display == 77 ? 200 : 0;
    *height = display == 77 ? 100 : 0;
}

class SendMouseEventsTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::pair<const char*, const void*> natives[] = {
            {"KovraEngine.Camera::GetAllCamerasCount", reinterpret_cast<const void*>(&MouseTest_Count)},
            {"KovraEngine.Camera::GetAllCamerasImpl", reinterpret_cast<const void*>(&MouseTest_Fill)},
            {"KovraEngine.Camera::get_nearClipPlane", reinterpret_cast<const void*>(&MouseTest_Near)},
            {"KovraEngine.Camera::get_farClipPlane", reinterpret_cast<const void*>(&MouseTest_Far)},
            {"KovraEngine.Camera::get_eventMask", reinterpret_cast<const void*>(&MouseTest_EventMask)},
            {"KovraEngine.Camera::get_cullingMask", reinterpret_cast<const void*>(&MouseTest_CullingMask)},
            {"KovraEngine.Camera::get_clearFlags", reinterpret_cast<const void*>(&MouseTest_ClearFlags)},
            {"KovraEngine.Camera::get_pixelRect_Injected", reinterpret_cast<const void*>(&MouseTest_PixelRect)},
            {"KovraEngine.Camera::get_targetTexture", reinterpret_cast<const void*>(&MouseTest_Texture)},
            {"KovraEngine.Camera::get_targetDisplay", reinterpret_cast<const void*>(&MouseTest_TargetDisplay)},
            {"KovraEngine.Camera::ScreenPointToRay_Injected", reinterpret_cast<const void*>(&MouseTest_ScreenPointToRay)},
            {"KovraEngine.Camera::RaycastTry_Injected", reinterpret_cast<const void*>(&MouseTest_Raycast)},
            {"KovraEngine.Camera::RaycastTry2D_Injected", reinterpret_cast<const void*>(&MouseTest_Raycast2D)},
            {"KovraEngine.Display::RelativeMouseAtImpl", reinterpret_cast<const void*>(&MouseTest_RelativeMouseAt)},
            {"KovraEngine.Display::GetSystemExtImpl", reinterpret_cast<const void*>(&MouseTest_SystemExt)},
        };
        for (const auto& [name, function] : natives)
            aotrun::RegisterInternalCall(name, function);
        s_mouseTestTexture = aotrun::New<kovraengine::Object>();
        s_mouseTestTexture->m_CachedPtr = &s_mouseTestCameraCount; // any native address: alive
    }

    void SetUp() override
    {
        m_Input = CreateObjectFromCode<InputManager>();
        SetManager(kInputManager, m_Input);
        m_Left = Target("Left");
        m_Right = Target("Right");
        m_Other = Target("Other");
        s_mouseTestRelative = kovraengine::Vector3();
        AddCamera();
        Frame(500.0f, false); // nothing hovered or pressed from earlier tests
        mouseeventtests::Calls().clear();
    }

    void TearDown() override
    {
        for (MouseTest_Camera& state : s_mouseTestCameras)
            state = MouseTest_Camera{};
        s_mouseTestCameraCount = 0;
        Frame(500.0f, false);
        SetManager(kInputManager, nullptr);
        DestroySingleObject(m_Input);
        // The targets and the cameras' game objects go too: later tests search the loaded objects.
        for (::GameObject* go : m_GameObjects)
            DestroyObjectImmediate(go);
        m_GameObjects.clear();
    }

    kovraengine::GameObject* Target(const char* name)
    {
        ::GameObject* native = nullptr;
        auto* wrapper = static_cast<kovraengine::GameObject*>(coretests::NewGameObjectWrapper(name, &native));
        m_GameObjects.push_back(native);
        auto* behaviour = static_cast<::ScriptBehaviour*>(AddComponent(*native, ::ScriptBehaviour::GetTypeStatic()));
        behaviour->GetManagedScriptReference().SetScriptFromClass(*behaviour, mouseeventtests::Receiver::StaticClass(),
                                                                  nullptr);
        return wrapper;
    }

    // A camera on a game object of its own (so that its component look-ups reach a real one).
    MouseTest_Camera& AddCamera()
    {
        ::GameObject* native = CreateGameObject("Camera");
        m_GameObjects.push_back(native);
        MouseTest_Camera& state = s_mouseTestCameras[s_mouseTestCameraCount++];
        state = MouseTest_Camera{};
        state.camera = aotrun::New<Camera>();
        state.camera->m_CachedPtr = native->GetTransformPtr();
        state.left = m_Left;
        state.right = m_Right;
        return state;
    }

    // One frame with the pointer at (x, 10) and the primary button held or not.
    std::vector<std::string> Frame(float x, bool held, int32_t skipRenderTextureCameras = 1)
    {
        mouseeventtests::Calls().clear();
        m_Input->SetMousePosition(x, 10.0f);
        m_Input->SetKeyState(323, held);
        SendMouseEvents::DoSendMouseEvents(skipRenderTextureCameras);
        m_Input->EndFrame();
        return mouseeventtests::Calls();
    }

    InputManager* m_Input = nullptr;
    kovraengine::GameObject* m_Left = nullptr;
    kovraengine::GameObject* m_Right = nullptr;
    kovraengine::GameObject* m_Other = nullptr;
    std::vector<::GameObject*> m_GameObjects; // made by the fixture, destroyed after each test
};

using Strings = std::vector<std::string>;

TEST_F(SendMouseEventsTest, PointerSequencesGiveTheirMessagesInOrder)
{
    struct Step
    {
        float x; // 10: over Left, 60: over Right, 500: outside the camera
        bool held;
        bool markUsedBefore;
        Strings expected;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"press and release on one object",
         {{10, true, false, {"Left:Down", "Left:Enter", "Left:Over"}},
          {10, false, false, {"Left:Click", "Left:Up", "Left:Over"}}}},
        {"press on one, release over another: no click",
         {{10, true, false, {"Left:Down", "Left:Enter", "Left:Over"}},
          {60, true, false, {"Left:Drag", "Left:Exit", "Right:Enter", "Right:Over"}},
          {60, false, false, {"Left:Up", "Right:Over"}}}},
        {"moving from one object to another and off",
         {{10, false, false, {"Left:Enter", "Left:Over"}},
          {60, false, false, {"Left:Exit", "Right:Enter", "Right:Over"}},
          {500, false, false, {"Right:Exit"}}}},
        {"a used mouse finds nothing for one frame",
         {{10, false, false, {"Left:Enter", "Left:Over"}},
          {10, false, true, {"Left:Exit"}},
          {10, false, false, {"Left:Enter", "Left:Over"}}}},
        {"dragging off the camera keeps the press target",
         {{10, true, false, {"Left:Down", "Left:Enter", "Left:Over"}},
          {500, true, false, {"Left:Drag", "Left:Exit"}},
          {500, false, false, {"Left:Up"}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE(i);
            if (c.steps[i].markUsedBefore)
                SendMouseEvents::MarkMouseUsed();
            EXPECT_EQ(Frame(c.steps[i].x, c.steps[i].held), c.steps[i].expected);
        }
        Frame(500.0f, false);
    }
}

TEST_F(SendMouseEventsTest, LaterCamerasOverwriteHitsOnlyWhenTheyHitOrClearToABackground)
{
    struct Case
    {
        const char* name;
        bool secondHits;
        CameraClearFlags secondClears;
        Strings expected;
    };
    const Case cases[] = {
        {"a later hit wins", true, CameraClearFlags::Depth, {"Other:Enter", "Other:Over"}},
        {"a miss clearing depth only keeps the earlier hit", false, CameraClearFlags::Depth, {"Left:Enter", "Left:Over"}},
        {"a miss clearing nothing keeps the earlier hit", false, CameraClearFlags::Nothing, {"Left:Enter", "Left:Over"}},
        {"a miss clearing to a colour empties the slot", false, CameraClearFlags::SolidColor, {}},
        {"a miss clearing to a sky empties the slot", false, CameraClearFlags::Skybox, {}},
    };
    MouseTest_Camera& second = AddCamera();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        second.left = c.secondHits ? m_Other : nullptr;
        second.clearFlags = c.secondClears;
        EXPECT_EQ(Frame(10.0f, false), c.expected);
        Frame(500.0f, false);
    }
}

TEST_F(SendMouseEventsTest, CamerasThatCannotSeeThePointerAreSkipped)
{
    struct Case
    {
        const char* name;
        void (*configure)(MouseTest_Camera&);
        int32_t skipRenderTextureCameras;
        bool hits;
    };
    const Case cases[] = {
        {"a plain camera", [](MouseTest_Camera&) {}, 1, true},
        {"event mask 0: no rays", [](MouseTest_Camera& s) { s.eventMask = 0; }, 1, false},
        {"render-texture camera when skipped", [](MouseTest_Camera& s) { s.rendersToTexture = true; }, 1, false},
        {"render-texture camera when not skipped", [](MouseTest_Camera& s) { s.rendersToTexture = true; }, 0, true},
        {"destroyed camera", [](MouseTest_Camera& s) { s.camera->m_CachedPtr = nullptr; }, 1, false},
        {"pixel rectangle's max edge is outside", [](MouseTest_Camera& s) { s.pixelRect = {0, 0, 10, 100}; }, 1, false},
        {"pixel rectangle's min edge is inside", [](MouseTest_Camera& s) { s.pixelRect = {10, 10, 5, 5}; }, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MouseTest_Camera& state = s_mouseTestCameras[0];
        Camera* camera = state.camera;
        void* native = camera->m_CachedPtr;
        state = MouseTest_Camera{};
        state.camera = camera;
        state.left = m_Left;
        c.configure(state);
        const Strings expected = c.hits ? Strings{"Left:Enter", "Left:Over"} : Strings{};
        EXPECT_EQ(Frame(10.0f, false, c.skipRenderTextureCameras), expected);
        if (c.name == cases[1].name)
        {
            EXPECT_EQ(state.rays, 0);
        }
        camera->m_CachedPtr = native;
        Frame(500.0f, false);
    }
}

TEST_F(SendMouseEventsTest, RayLengthAndLayersComeFromTheCamera)
{
    MouseTest_Camera& state = s_mouseTestCameras[0];
    state.cullingMask = 0b0110;
    state.eventMask = 0b0011;
    struct Case
    {
        float directionZ;
        float distance;
    };
    // (far - near) / |dz|; infinite when dz is approximately 0 (within eight times the smallest normal float).
    const Case cases[] = {{0.5f, 20.0f}, {-2.0f, 5.0f}, {0.0f, std::numeric_limits<float>::infinity()}, {1e-39f, std::numeric_limits<float>::infinity()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.directionZ);
        state.directionZ = c.directionZ;
        Frame(10.0f, false);
        EXPECT_EQ(state.lastDistance, c.distance);
        EXPECT_EQ(state.lastLayers, 0b0010);
    }
}

TEST_F(SendMouseEventsTest, PointerOnAnotherDisplayIsMeasuredAgainstThatDisplay)
{
    auto* natives = aotrun::Array<intptr_t>::New(3);
    (*natives)[0] = 0;
    (*natives)[1] = 77; // 200 x 100 in the stand-in
    (*natives)[2] = 5;  // 0 x 0: a display that reports no size
    kovraengine::Display::RecreateDisplayList(natives);
    MouseTest_Camera& state = s_mouseTestCameras[0];
    state.pixelRect = {0, 0, 200, 100};
    struct Case
    {
        const char* name;
        int32_t targetDisplay;
        kovraengine::Vector3 relative;
        bool hits;
        float rayX;
    };
    const Case cases[] = {
        {"the display-relative position is used", 1, {30.0f, 10.0f, 1.0f}, true, 30.0f},
        {"the pointer is on another display", 1, {30.0f, 10.0f, 2.0f}, false, 0.0f},
        {"beyond the display's width", 1, {250.0f, 10.0f, 1.0f}, false, 0.0f},
        {"no display answers: the pointer itself", 1, {0.0f, 0.0f, 0.0f}, true, 10.0f},
        {"a display without a size sees nothing", 2, {0.0f, 0.0f, 2.0f}, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state.targetDisplay = c.targetDisplay;
        s_mouseTestRelative = c.relative;
        state.lastPoint = kovraengine::Vector2();
        EXPECT_EQ(Frame(10.0f, false).size(), c.hits ? 2u : 0u);
        EXPECT_EQ(state.lastPoint.x, c.rayX);
        s_mouseTestRelative = kovraengine::Vector3();
        Frame(500.0f, false);
    }
    auto* single = aotrun::Array<intptr_t>::New(1);
    kovraengine::Display::RecreateDisplayList(single);
}

TEST_F(SendMouseEventsTest, TwoDimensionalHitsHaveTheirOwnSlot)
{
    s_mouseTestCameras[0].hit2D = m_Right;
    EXPECT_EQ(Frame(10.0f, true), (Strings{"Left:Down", "Left:Enter", "Left:Over", "Right:Down", "Right:Enter", "Right:Over"}));
    EXPECT_EQ(Frame(10.0f, false), (Strings{"Left:Click", "Left:Up", "Left:Over", "Right:Click", "Right:Up", "Right:Over"}));
}

TEST_F(SendMouseEventsTest, DispatchRefusesSlotsThatDoNotExistAndHitsNeedBothEnds)
{
    EXPECT_EQ(CoreTest_RaisedClass([] { SendMouseEvents::DispatchSlot(3, SendMouseEvents::HitInfo{}); }),
              "IndexOutOfRangeException");
    EXPECT_EQ(CoreTest_RaisedClass([] { SendMouseEvents::DispatchSlot(-1, SendMouseEvents::HitInfo{}); }),
              "IndexOutOfRangeException");
    Camera* camera = s_mouseTestCameras[0].camera;
    EXPECT_TRUE(SendMouseEvents::HitInfo::op_Implicit({m_Left, camera}));
    EXPECT_FALSE(SendMouseEvents::HitInfo::op_Implicit({m_Left, nullptr}));
    EXPECT_FALSE(SendMouseEvents::HitInfo::op_Implicit({nullptr, camera}));
    EXPECT_TRUE(SendMouseEvents::HitInfo::IsSame({m_Left, camera}, {m_Left, camera}));
    EXPECT_FALSE(SendMouseEvents::HitInfo::IsSame({m_Left, camera}, {m_Right, camera}));
    EXPECT_TRUE(SendMouseEvents::HitInfo::IsSame({}, {}));
}

TEST_F(SendMouseEventsTest, GetAllCamerasChecksTheArray)
{
    AddCamera();
    EXPECT_EQ(CoreTest_RaisedClass([] { Camera::GetAllCameras(nullptr); }), "NullReferenceException");
    EXPECT_EQ(CoreTest_RaisedClass([] { Camera::GetAllCameras(aotrun::Array<Camera*>::New(1)); }), "ArgumentException");
    auto* exact = aotrun::Array<Camera*>::New(2);
    EXPECT_EQ(Camera::GetAllCameras(exact), 2);
    EXPECT_EQ((*exact)[1], s_mouseTestCameras[1].camera);
}

// The player-loop step sends mouse events only when the build says scripts use them.
TEST_F(SendMouseEventsTest, ThePlayerLoopStepFollowsTheBuildFlag)
{
    InstallScriptPlayerLoopSteps();
    PlayerLoopStepCallback step = GetPlayerLoopStep("PreUpdate/SendMouseEvents");
    ASSERT_NE(step, nullptr);
    auto frame = [&](bool held) {
        mouseeventtests::Calls().clear();
        m_Input->SetMousePosition(10.0f, 10.0f);
        m_Input->SetKeyState(323, held);
        step();
        m_Input->EndFrame();
        return mouseeventtests::Calls();
    };
    EXPECT_EQ(frame(true), Strings{}); // no build settings at all

    BuildSettings* build = CreateObjectFromCode<BuildSettings>();
    SetManager(kBuildSettings, build);
    EXPECT_EQ(frame(false), Strings{}); // the flag is off
    build->usesOnMouseEvents = true;
    EXPECT_EQ(frame(true), (Strings{"Left:Down", "Left:Enter", "Left:Over"}));
    EXPECT_EQ(frame(false), (Strings{"Left:Click", "Left:Up", "Left:Over"}));

    SetManager(kBuildSettings, nullptr);
    DestroySingleObject(build);
    ClearPlayerLoopSteps();
}
} // namespace
