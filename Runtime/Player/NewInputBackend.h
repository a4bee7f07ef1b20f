// The device-input back end: the event-based input path beside the input manager. Platform code
// registers devices (a JSON description and, optionally, callbacks) and queues binary events from
// any thread; the player loop hands the queued events to their consumer once per frame
// (PreUpdate/NewInputUpdate) and before each fixed step (FixedUpdate/NewInputFixedUpdate). Devices
// whose callbacks ask to be polled are polled from the back end's own thread.
//
// Event wire format (little-endian, no padding): FourCC type (u32), total size (u16), device id
// (u16), event id (u32, written by the queue), time (f64, seconds on the start-up clock); then, for a
// state event, the state format (FourCC) and the device state; for a text event, the character (u32).
#pragma once
#include <atomic>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Platform/PlatformTypes.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

struct PlayerLoopStepFunction;

// A four-character code: the first character in the most significant byte ("STAT" = 0x53544154).
constexpr UInt32 InputFourCC(const char (&text)[5])
{
    return (UInt32(UInt8(text[0])) << 24) | (UInt32(UInt8(text[1])) << 16) | (UInt32(UInt8(text[2])) << 8) |
           UInt32(UInt8(text[3]));
}

inline constexpr UInt32 kInputStateEvent = InputFourCC("STAT");
inline constexpr UInt32 kInputTextEvent = InputFourCC("TEXT");
// A slice of a state too large for one event: state format (u32) at 20, the slice's byte offset in
// the state (u32) at 24, the slice from 28.
inline constexpr UInt32 kInputDeltaStateEvent = InputFourCC("DLTA");
// A device was removed (header only).
inline constexpr UInt32 kInputDeviceRemovedEvent = InputFourCC("DREM");

inline constexpr int kInputEventHeaderSize = 20;
inline constexpr int kInputEventMinimumSize = 8;
inline constexpr int kInputEventMaximumSize = 1024;
inline constexpr int kInputDeltaEventHeaderSize = 28;
inline constexpr int kMaxInputDeviceRegistrations = 65535;

// Field access by wire offset.
UInt32 GetInputEventType(const UInt8* event);
UInt16 GetInputEventSize(const UInt8* event);
UInt16 GetInputEventDeviceId(const UInt8* event);
UInt32 GetInputEventId(const UInt8* event);
double GetInputEventTime(const UInt8* event);
// Writes the 20-byte header.
void WriteInputEventHeader(UInt8* event, UInt32 type, UInt16 size, UInt16 deviceId, double time);

// What a device may give at registration. The back end does not own it: the device stays registered
// until RemoveInputDevice, which waits for a poll in progress, so the owner may delete it after that.
class InputDeviceCallbacks
{
public:
    // A device command; -1 when not handled.
    virtual SInt64 HandleCommand(UInt32 code, void* buffer, int size)
    {
        (void)code;
        (void)buffer;
        (void)size;
        return -1;
    }
    // Called from the polling thread.
    virtual void Poll() {}
    // Polls per second; 0: never polled.
    virtual int GetPollFrequency() { return 0; }
    virtual ~InputDeviceCallbacks() = default;
};

class NewInputBackend
{
public:
    NewInputBackend();
    ~NewInputBackend(); // stops the polling thread
    NewInputBackend(const NewInputBackend&) = delete;
    NewInputBackend& operator=(const NewInputBackend&) = delete;

    // Marks the back end running (events are queued only while it runs) and starts polling the
    // devices that ask for it.
    void Start();
    // Marks it stopped and stops the polling thread.
    void Stop();
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    bool IsPolling() const { return m_PollThread.IsRunning(); }

    // Ids 1, 2, ... up to 65535, never reused; 0 (logged) after that.
    int RegisterDevice(const char* descriptionJson, InputDeviceCallbacks* callbacks);
    // Queues a device-removed event (time < 0: now) and forgets the device's callbacks.
    void RemoveDevice(int deviceId, double time);
    // The description a device registered with; false for an unknown id.
    bool GetDeviceDescription(int deviceId, core::string& out) const;
    // Sends a command to a registered device's callbacks; -1 without them.
    SInt64 SendDeviceCommand(int deviceId, UInt32 code, void* buffer, int size);

    // Queues a copy of the event and writes its event id into it (and into the copy) when the event
    // is long enough to have the field. Refused (false, logged) while
    // stopped and for sizes below 8 or above 1024, except state events, which are sent as delta
    // events of at most 1024 bytes each (the event gets the first one's id).
    bool QueueEvent(UInt8* event);
    // A 24-byte text event of the given type.
    bool QueueTextEvent(UInt32 type, int deviceId, UInt32 character, double time);

    // Moves every queued event, back to back, into out (replacing its contents); answers how many.
    size_t TakeEvents(dynamic_array<UInt8>& out);

private:
    struct Device
    {
        int id;
        InputDeviceCallbacks* callbacks;
        core::string description;
    };

    bool QueueBytes(const UInt8* event, size_t size, UInt8* idOut);
    void StartPollingIfNeeded();
    static void* PollThreadMain(void* self);

    mutable Mutex m_DevicesMutex; // the device list; held while devices are polled
    dynamic_array<Device> m_Devices;
    int m_RegistrationCount;

    Mutex m_QueueMutex; // the queue and the event ids
    dynamic_array<UInt8> m_Queue;
    size_t m_QueuedCount;
    UInt32 m_NextEventId;

    Mutex m_PollControlMutex; // starting and stopping the polling thread
    std::atomic<bool> m_Running;
    Thread m_PollThread;
};

// The process's back end.
NewInputBackend& GetNewInputBackend();
// Prints "New input system (experimental) initialized" and starts the process's back end.
void StartNewInputBackend();
void StopNewInputBackend();
int RegisterInputDevice(const char* descriptionJson, InputDeviceCallbacks* callbacks);
bool QueueInputEvent(UInt8* event);
bool QueueTextEvent(UInt32 type, int deviceId, UInt32 character, double time);
void RemoveInputDevice(int deviceId, double time);

enum NewInputUpdateType : int
{
    kNewInputDynamicUpdate = 1,
    kNewInputFixedUpdate = 2,
};
// The consumer of the queued events (the script side installs it); without one the steps drop them,
// so the queue cannot grow while nothing reads it.
typedef void (*NewInputEventHandler)(NewInputUpdateType update, const UInt8* events, size_t size, size_t count);
void SetNewInputEventHandler(NewInputEventHandler handler);

// "PreUpdate/NewInputUpdate" and "FixedUpdate/NewInputFixedUpdate"; the table is static.
const PlayerLoopStepFunction* GetNewInputBackendPlayerLoopSteps(size_t* outCount);
