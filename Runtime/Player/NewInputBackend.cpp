// The device-input back end: device registry, the event queue with its size rules and the splitting
// of large states, the polling thread, and the player-loop steps that hand events to their consumer.
#include "Runtime/Player/NewInputBackend.h"

#include <cstring>

#include "Runtime/BaseClasses/PlayerLoopSteps.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Platform/Ticks.h"

namespace
{
template <class T>
T NewInputBackend_Read(const UInt8* event, size_t offset)
{
    T value;
    std::memcpy(&value, event + offset, sizeof(T));
    return value;
}

template <class T>
void NewInputBackend_Write(UInt8* event, size_t offset, T value)
{
    std::memcpy(event + offset, &value, sizeof(T));
}

// The polling thread wakes this often at most while it waits, so a stop is noticed quickly even
// for devices polled once a second.
constexpr double kNewInputBackendMaxPollWait = 0.005;
} // namespace

UInt32 GetInputEventType(const UInt8* event)
{
    return NewInputBackend_Read<UInt32>(event, 0);
}
UInt16 GetInputEventSize(const UInt8* event)
{
    return NewInputBackend_Read<UInt16>(event, 4);
}
UInt16 GetInputEventDeviceId(const UInt8* event)
{
    return NewInputBackend_Read<UInt16>(event, 6);
}
UInt32 GetInputEventId(const UInt8* event)
{
    return NewInputBackend_Read<UInt32>(event, 8);
}
double GetInputEventTime(const UInt8* event)
{
    return NewInputBackend_Read<double>(event, 12);
}

void WriteInputEventHeader(UInt8* event, UInt32 type, UInt16 size, UInt16 deviceId, double time)
{
    NewInputBackend_Write<UInt32>(event, 0, type);
    NewInputBackend_Write<UInt16>(event, 4, size);
    NewInputBackend_Write<UInt16>(event, 6, deviceId);
    NewInputBackend_Write<UInt32>(event, 8, 0);
    NewInputBackend_Write<double>(event, 12, time);
}

NewInputBackend::NewInputBackend()
    : m_Devices(kMemInput), m_RegistrationCount(0), m_Queue(kMemInput), m_QueuedCount(0), m_NextEventId(1),
      m_Running(false)
{
    m_PollThread.SetName("InputPolling");
}

NewInputBackend::~NewInputBackend()
{
    Stop();
}

void NewInputBackend::Start()
{
    m_Running.store(true, std::memory_order_release);
    StartPollingIfNeeded();
}

void NewInputBackend::Stop()
{
    MutexLockGuard control(m_PollControlMutex);
    m_Running.store(false, std::memory_order_release);
    m_PollThread.Join(true);
}

int NewInputBackend::RegisterDevice(const char* descriptionJson, InputDeviceCallbacks* callbacks)
{
    int id = 0;
    {
        MutexLockGuard lock(m_DevicesMutex);
        if (m_RegistrationCount >= kMaxInputDeviceRegistrations)
        {
            LOG_ERROR("Couldn't register input device (%s); exceeded maximum number of device registrations (65535)\n",
                      descriptionJson != nullptr ? descriptionJson : "");
            return 0;
        }
        id = ++m_RegistrationCount;
        m_Devices.push_back(Device{id, callbacks, core::string(descriptionJson != nullptr ? descriptionJson : "")});
        if (callbacks == nullptr || callbacks->GetPollFrequency() == 0)
            return id;
    }
    StartPollingIfNeeded();
    return id;
}

void NewInputBackend::RemoveDevice(int deviceId, double time)
{
    {
        // Waits for a poll in progress: once this returns, the callbacks are never called again.
        MutexLockGuard lock(m_DevicesMutex);
        for (size_t i = 0; i < m_Devices.size(); ++i)
            if (m_Devices[i].id == deviceId)
            {
                m_Devices.erase(m_Devices.begin() + i);
                break;
            }
    }
    UInt8 event[kInputEventHeaderSize];
    WriteInputEventHeader(event, kInputDeviceRemovedEvent, kInputEventHeaderSize, static_cast<UInt16>(deviceId),
                          time < 0.0 ? GetTimeSinceStartup() : time);
    QueueEvent(event);
}

bool NewInputBackend::GetDeviceDescription(int deviceId, core::string& out) const
{
    MutexLockGuard lock(m_DevicesMutex);
    for (const Device& device : m_Devices)
        if (device.id == deviceId)
        {
            out = device.description;
            return true;
        }
    return false;
}

SInt64 NewInputBackend::SendDeviceCommand(int deviceId, UInt32 code, void* buffer, int size)
{
    MutexLockGuard lock(m_DevicesMutex);
    for (const Device& device : m_Devices)
        if (device.id == deviceId && device.callbacks != nullptr)
            return device.callbacks->HandleCommand(code, buffer, size);
    return -1;
}

bool NewInputBackend::QueueBytes(const UInt8* event, size_t size, UInt8* idOut)
{
    MutexLockGuard lock(m_QueueMutex);
    const size_t at = m_Queue.size();
    m_Queue.resize_uninitialized(at + size);
    std::memcpy(m_Queue.data() + at, event, size);
    // Every event takes an id; one shorter than 12 bytes has no field to carry it.
    const UInt32 id = m_NextEventId++;
    if (size >= 12)
    {
        NewInputBackend_Write<UInt32>(m_Queue.data() + at, 8, id);
        if (idOut != nullptr)
            NewInputBackend_Write<UInt32>(idOut, 8, id);
    }
    ++m_QueuedCount;
    return true;
}

bool NewInputBackend::QueueEvent(UInt8* event)
{
    if (event == nullptr || !IsRunning())
        return false;
    const size_t size = GetInputEventSize(event);
    const UInt32 type = GetInputEventType(event);
    if (size < kInputEventMinimumSize)
    {
        LOG_ERROR("Input event of %u bytes refused: events are at least %d bytes", unsigned(size),
                  kInputEventMinimumSize);
        return false;
    }
    if (size <= kInputEventMaximumSize)
        return QueueBytes(event, size, event);
    if (type != kInputStateEvent)
    {
        LOG_ERROR("Input event of %u bytes refused: events are at most %d bytes", unsigned(size),
                  kInputEventMaximumSize);
        return false;
    }

    // A state too large for one event goes out as consecutive slices, each a delta event with the
    // slice's offset in the state. The whole state is sent, so the consumer sees every byte.
    const size_t stateSize = size - 24;
    const size_t sliceMax = kInputEventMaximumSize - kInputDeltaEventHeaderSize;
    UInt8 delta[kInputEventMaximumSize];
    bool first = true;
    for (size_t offset = 0; offset < stateSize; offset += sliceMax)
    {
        const size_t slice = stateSize - offset < sliceMax ? stateSize - offset : sliceMax;
        const size_t deltaSize = kInputDeltaEventHeaderSize + slice;
        WriteInputEventHeader(delta, kInputDeltaStateEvent, static_cast<UInt16>(deltaSize),
                              GetInputEventDeviceId(event), GetInputEventTime(event));
        NewInputBackend_Write<UInt32>(delta, 20, NewInputBackend_Read<UInt32>(event, 20)); // state format
        NewInputBackend_Write<UInt32>(delta, 24, static_cast<UInt32>(offset));
        std::memcpy(delta + kInputDeltaEventHeaderSize, event + 24 + offset, slice);
        QueueBytes(delta, deltaSize, first ? event : nullptr);
        first = false;
    }
    return true;
}

bool NewInputBackend::QueueTextEvent(UInt32 type, int deviceId, UInt32 character, double time)
{
    UInt8 event[24];
    WriteInputEventHeader(event, type, sizeof(event), static_cast<UInt16>(deviceId), time);
    NewInputBackend_Write<UInt32>(event, 20, character);
    return QueueEvent(event);
}

size_t NewInputBackend::TakeEvents(dynamic_array<UInt8>& out)
{
    out.clear();
    MutexLockGuard lock(m_QueueMutex);
    out.swap(m_Queue);
    const size_t count = m_QueuedCount;
    m_QueuedCount = 0;
    return count;
}

void NewInputBackend::StartPollingIfNeeded()
{
    MutexLockGuard control(m_PollControlMutex);
    if (!IsRunning() || m_PollThread.IsRunning())
        return;
    bool wanted = false;
    {
        MutexLockGuard lock(m_DevicesMutex);
        for (const Device& device : m_Devices)
            wanted = wanted || (device.callbacks != nullptr && device.callbacks->GetPollFrequency() != 0);
    }
    if (!wanted)
        return;
    m_PollThread.Join(false); // reaps a thread that ran out of polled devices
    m_PollThread.Run(&NewInputBackend::PollThreadMain, this);
}

void* NewInputBackend::PollThreadMain(void* self)
{
    NewInputBackend& backend = *static_cast<NewInputBackend*>(self);
    while (!backend.m_PollThread.IsQuitRequested())
    {
        int fastest = 0;
        {
            MutexLockGuard lock(backend.m_DevicesMutex);
            for (const Device& device : backend.m_Devices)
            {
                if (device.callbacks == nullptr)
                    continue;
                const int frequency = device.callbacks->GetPollFrequency();
                if (frequency <= 0)
                    continue;
                device.callbacks->Poll();
                fastest = frequency > fastest ? frequency : fastest;
            }
        }
        if (fastest == 0)
            break; // no device to poll any more; the next one that asks starts the thread again
        const double deadline = GetTimeSinceStartup() + 1.0 / fastest;
        for (double now = GetTimeSinceStartup(); now < deadline && !backend.m_PollThread.IsQuitRequested();
             now = GetTimeSinceStartup())
        {
            const double wait = deadline - now;
            Thread::Sleep(wait < kNewInputBackendMaxPollWait ? wait : kNewInputBackendMaxPollWait);
        }
    }
    return nullptr;
}

// ---- the process's back end ----

namespace
{
NewInputEventHandler s_NewInputEventHandler = nullptr;

void NewInputBackend_Deliver(NewInputUpdateType update)
{
    static dynamic_array<UInt8> s_events(kMemInput);
    const size_t count = GetNewInputBackend().TakeEvents(s_events);
    if (count != 0 && s_NewInputEventHandler != nullptr)
        s_NewInputEventHandler(update, s_events.data(), s_events.size(), count);
}

void NewInputBackend_UpdateStep()
{
    NewInputBackend_Deliver(kNewInputDynamicUpdate);
}

void NewInputBackend_FixedUpdateStep()
{
    NewInputBackend_Deliver(kNewInputFixedUpdate);
}

const PlayerLoopStepFunction kNewInputBackendPlayerLoopSteps[] = {
    {"PreUpdate/NewInputUpdate", &NewInputBackend_UpdateStep},
    {"FixedUpdate/NewInputFixedUpdate", &NewInputBackend_FixedUpdateStep},
};
} // namespace

NewInputBackend& GetNewInputBackend()
{
    static NewInputBackend s_backend;
    return s_backend;
}

void StartNewInputBackend()
{
    GetNewInputBackend().Start();
    PrintConsoleMessage("New input system (experimental) initialized\n");
}

void StopNewInputBackend()
{
    GetNewInputBackend().Stop();
}

int RegisterInputDevice(const char* descriptionJson, InputDeviceCallbacks* callbacks)
{
    return GetNewInputBackend().RegisterDevice(descriptionJson, callbacks);
}

bool QueueInputEvent(UInt8* event)
{
    return GetNewInputBackend().QueueEvent(event);
}

bool QueueTextEvent(UInt32 type, int deviceId, UInt32 character, double time)
{
    return GetNewInputBackend().QueueTextEvent(type, deviceId, character, time);
}

void RemoveInputDevice(int deviceId, double time)
{
    GetNewInputBackend().RemoveDevice(deviceId, time);
}

void SetNewInputEventHandler(NewInputEventHandler handler)
{
    s_NewInputEventHandler = handler;
}

const PlayerLoopStepFunction* GetNewInputBackendPlayerLoopSteps(size_t* outCount)
{
    if (outCount != nullptr)
        *outCount = sizeof(kNewInputBackendPlayerLoopSteps) / sizeof(kNewInputBackendPlayerLoopSteps[0]);
    return kNewInputBackendPlayerLoopSteps;
}
