// InputManager: the global manager (slot kInputManager) behind the scripts' key, button, axis and
// pointer queries and the immediate-mode GUI's event queue. The platform layer pushes key changes,
// joystick axes, the pointer and touches into it between frames; the player loop turns them into
// the frame's state (EarlyUpdate/UpdateInputManager) and clears the per-frame parts at the end of the
// frame (PostLateUpdate/InputEndFrame). The configured axes are its serialized data. Main thread.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Player/InputEvent.h"

struct PlayerLoopStepFunction;

// Key codes: 1..127 are the ASCII range, 256..319 the keypad, arrows, function and modifier keys,
// 323 + n mouse button n (n 0..6), 330.. joystick buttons ("joystick button b" for any joystick,
// then "joystick j button b" for j 1..16, 20 buttons each).
inline constexpr int kKeyCodeCount = 670;
inline constexpr int kMouseButtonKeyCode = 323;
inline constexpr int kMouseButtonCount = 7;
inline constexpr int kJoystickRowCount = 17; // row 0 unused by the platform, which numbers from 1
inline constexpr int kJoystickAxisCount = 28;
inline constexpr int kTouchSlotCount = 128;

// The key code of a key name ("a", "left shift", "[5]", "mouse 0", "joystick 2 button 3"), compared
// ASCII case-insensitively; 0 for an unknown, empty or null name.
int KeyCodeFromName(const char* name);
// The name of a key code; "" for codes without a name and for codes outside 0..669.
const char* KeyNameFromCode(int keyCode);

// One touch as scripts receive it (68 bytes): the first fourteen fields of the platform's touch slot.
struct Touch
{
    SInt32 fingerId;
    float position[2];      // screen pixels, origin bottom left
    float rawPosition[2];   // the reporting view's points
    float positionDelta[2]; // pixels since the touch was last committed
    float timeDelta;
    SInt32 tapCount;
    SInt32 phase; // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
    SInt32 type;  // 0 direct, 1 indirect, 2 stylus
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(Touch) == 68, "scripts read the touch record by layout");

// Where the touches come from: the platform's touch table installs these (null members: no touches).
struct InputTouchSource
{
    int (*getTouchCount)();                   // touches published for this frame
    bool (*getTouch)(int index, Touch& out);  // false when the platform cannot deliver it
    int (*countActiveTouches)();              // published touches not ended or cancelled
};

// The GUI event queue: copies of InputEvent in arrival order. Pointer moves, repaints, layout and
// other events the GUI makes for itself (types 9, 10, 11, 15, 16, 20, 21) are not queued.
class GUIEventQueue
{
public:
    GUIEventQueue();
    ~GUIEventQueue();
    GUIEventQueue(const GUIEventQueue&) = delete;
    GUIEventQueue& operator=(const GUIEventQueue&) = delete;

    static bool IsQueuedType(UInt64 type);
    // Queues a deep copy; false (nothing queued) for a filtered type.
    bool Queue(const InputEvent& event);
    size_t Count() const { return m_Events.size(); }
    const InputEvent& At(size_t index) const { return *m_Events[index]; }
    // The most recently queued event of a display; null when it has none.
    const InputEvent* NewestOfDisplay(int displayIndex) const;
    void RemoveAt(size_t index);
    // Assigns the oldest event to out and drops it from the queue; false when the queue is empty.
    bool PopOldest(InputEvent& out);
    void Clear();

private:
    dynamic_array<InputEvent*> m_Events; // each a copy in memory of its own
};

// One configured axis. The key names are resolved to key codes when the axes change or load.
struct InputAxis
{
    enum Type : SInt32
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1, // axis 0 x, 1 y, 2 scroll wheel
        kJoystickAxis = 2,
    };

    core::string m_Name;
    core::string descriptiveName;
    core::string descriptiveNegativeName;
    core::string negativeButton;
    core::string positiveButton;
    core::string altNegativeButton;
    core::string altPositiveButton;
    float gravity = 0.0f;     // units per second back to 0 while no key is held
    float dead = 0.0f;        // joystick magnitudes at or below this read 0
    float sensitivity = 1.0f; // units per second towards the target (keys), or a scale (pointer, joystick)
    bool snap = false;        // a key against the current direction starts from 0
    bool invert = false;
    SInt32 type = kKeyOrMouseButton;
    SInt32 axis = 0;
    SInt32 joyNum = 0; // 0: whichever joystick reads the largest magnitude

    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(descriptiveName, "descriptiveName");
        transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
        transfer.Transfer(negativeButton, "negativeButton");
        transfer.Transfer(positiveButton, "positiveButton");
        transfer.Transfer(altNegativeButton, "altNegativeButton");
        transfer.Transfer(altPositiveButton, "altPositiveButton");
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(dead, "dead");
        transfer.Transfer(sensitivity, "sensitivity");
        transfer.Transfer(snap, "snap");
        transfer.Transfer(invert, "invert");
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(axis, "axis");
        transfer.Transfer(joyNum, "joyNum");
    }
};

class InputManager : public GlobalGameManager
{
    KOVRA_DECLARE_OBJECT(InputManager, GlobalGameManager)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    InputManager(MemLabelId label, ObjectCreationMode mode);
    ~InputManager() override;
    void AwakeWithMode(int awakeMode) override;

    // Axes.
    void SetAxes(const dynamic_array<InputAxis>& axes);
    const dynamic_array<InputAxis>& GetAxes() const { return m_Axes; }
    // Among the axes of that name, the value of largest magnitude (the first on a tie); 0 when none.
    float GetAxis(const char* name) const;
    float GetAxisRaw(const char* name) const;
    // True when an axis of that name has one of its four keys held / pressed / released this frame.
    bool GetButton(const char* name) const;
    bool GetButtonDown(const char* name) const;
    bool GetButtonUp(const char* name) const;
    // Whether any axis has the name (the script layer reports unknown axis names).
    bool HasAxis(const char* name) const;
    // Zeroes every axis and the held keys, and raises the reset-input-axes request flag.
    void ResetInputAxes();
    bool GetResetInputAxesRequest() const { return m_ResetInputAxesRequest; }
    void ClearResetInputAxesRequest() { m_ResetInputAxesRequest = false; }

    // Keys. Codes outside 1..669 are ignored (and read as not held).
    void SetKeyState(int keyCode, bool down);
    bool GetKey(int keyCode) const;
    bool GetKeyDown(int keyCode) const; // went down this frame
    bool GetKeyUp(int keyCode) const;   // went up this frame
    // A key change from the platform: the key state, a GUI key event (type 4 or 5, display 0) and,
    // on a press of a code in 1..127, the byte appended to the frame's input string. The event's
    // character is the key name's single character when the name has one, the code itself for
    // other codes in 1..127, else 0.
    void ProcessKeyChange(int keyCode, bool down);
    const core::string& GetInputString() const { return m_InputString; }
    void AppendInputString(const char* text);

    // Joysticks: row 1 is the first controller; rows or axes outside the table are ignored.
    void SetJoystickAxis(int row, int axis, float value);
    float GetJoystickAxis(int row, int axis) const;
    // The connected controllers' names as the platform last reported them (see
    // SetJoystickNamesSource): the frame's update asks again after a second of frame time.
    const dynamic_array<core::string>& GetJoystickNames() const { return m_JoystickNames; }

    // The input-method composition: the mode scripts ask for (0 automatic, 1 on, 2 off) and the text
    // the platform's input method is composing (empty when it composes nothing).
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetCompositionString(const char* text) { m_CompositionString = text != nullptr ? text : ""; }
    const core::string& GetCompositionString() const { return m_CompositionString; }

    // Pointer and device state the platform sets.
    void SetMousePosition(float x, float y);
    const float* GetMousePosition() const { return m_MousePosition; }
    const float* GetMouseDelta() const { return m_MouseDelta; } // this frame's movement
    void SetMouseScrollDelta(float x, float y);
    const float* GetMouseScrollDelta() const { return m_MouseScrollDelta; }
    void SetAcceleration(float x, float y, float z);
    const float* GetAcceleration() const { return m_Acceleration; }
    void SetMousePresent(bool present) { m_MousePresent = present; }
    bool GetMousePresent() const { return m_MousePresent; }
    void SetTouchSupported(bool supported) { m_TouchSupported = supported; }
    bool GetTouchSupported() const { return m_TouchSupported; }

    // Touches, through the installed source.
    int GetTouchCount() const;
    bool GetTouch(int index, Touch& out) const;
    // The pointer follows the first published touch, and mouse button 0 is held while a touch is
    // active. Run by the platform after it commits a touch frame.
    void SimulateMouseWithTouches();

    // Quit processing sets both flags together; the frame driver reads them.
    void SetExitRequested(bool value) { m_ExitRequested = value; }
    bool GetExitRequested() const { return m_ExitRequested; }
    void SetQuitRequested(bool value) { m_QuitRequested = value; }
    bool GetQuitRequested() const { return m_QuitRequested; }

    GUIEventQueue& GetGUIEventQueue() { return m_GUIEvents; }

    // The frame's input update: pointer movement and the axes advanced by deltaTime seconds.
    void Update(float deltaTime);
    // Clears what lasts one frame: went-down and went-up keys, the input string, the scroll delta.
    void EndFrame();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Axes, "m_Axes");
    }

private:
    struct AxisState
    {
        UInt32 nameHash;
        int keys[4]; // negative, positive, alternative negative, alternative positive; 0 = none
        float value; // before inversion
        float rawValue;
    };
    void RebuildAxisStates();
    const AxisState* FindAxes(const char* name, size_t* outCount) const;
    float LargestAxisValue(const char* name, bool raw) const;
    bool ButtonInState(const char* name, const UInt32* bits) const;
    float ReadJoystick(int joyNum, int axis) const;
    void RefreshJoystickNames(float deltaTime);

    dynamic_array<InputAxis> m_Axes;
    dynamic_array<AxisState> m_AxisStates; // parallel to m_Axes
    UInt32 m_KeysHeld[(kKeyCodeCount + 31) / 32];
    UInt32 m_KeysDown[(kKeyCodeCount + 31) / 32];
    UInt32 m_KeysUp[(kKeyCodeCount + 31) / 32];
    float m_Joysticks[kJoystickRowCount][kJoystickAxisCount];
    core::string m_InputString;
    float m_MousePosition[2];
    float m_LastMousePosition[2];
    float m_MouseDelta[2];
    float m_MouseScrollDelta[2];
    float m_Acceleration[3];
    bool m_MousePresent;
    bool m_TouchSupported;
    bool m_ExitRequested;
    bool m_QuitRequested;
    bool m_ResetInputAxesRequest;
    bool m_TouchHeldMouse; // mouse button 0 is held on behalf of a touch
    GUIEventQueue m_GUIEvents;
    dynamic_array<core::string> m_JoystickNames;
    int m_IMECompositionMode = 0;
    core::string m_CompositionString;
    float m_JoystickNamesAge; // frame time since the names were asked for; negative: never asked
};

// The kInputManager manager; null before it exists.
InputManager* GetInputManagerPtr();
// The manager, created in its slot on first use.
InputManager& GetInputManager();

// The touch source the platform installs; null removes it.
void SetInputTouchSource(const InputTouchSource* source);
// The platform's list of connected controllers, in its order, replacing what outNames holds. Asking
// may be slow on a platform, so the input manager asks at most once a second; null removes it.
typedef void (*JoystickNamesSource)(dynamic_array<core::string>& outNames);
void SetJoystickNamesSource(JoystickNamesSource source);
// Asks the installed source now, past the once-a-second refresh (scripts' joystick-name query);
// empty without a source.
void QueryJoystickNames(dynamic_array<core::string>& outNames);
// The GUI event queue of the input manager: types 9, 10, 11, 15, 16, 20, 21 are dropped.
void QueueGUIEvent(const InputEvent& event);
// Assigns the oldest queued GUI event to out and drops it; false when none is queued.
bool PopGUIEvent(InputEvent& out);

// The seconds the frame's axis update advances by (the player installs the time manager's unscaled
// frame time); without a source the update uses 0, and key axes hold their values.
void SetInputDeltaTimeSource(float (*source)());

// The player-loop steps of the input manager (UpdateInputManager, InputEndFrame, ResetInputAxis,
// GUIClearEvents), each under its "<phase>/<step>" name; the table is static.
const PlayerLoopStepFunction* GetInputManagerPlayerLoopSteps(size_t* outCount);
