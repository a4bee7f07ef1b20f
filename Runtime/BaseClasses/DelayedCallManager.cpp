// Delayed calls: scheduling, the run over due calls, cancellation.
#include "Runtime/BaseClasses/DelayedCallManager.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/Log.h"

KOVRA_IMPLEMENT_OBJECT(DelayedCallManager, -1);

DelayedCallManager::DelayedCallManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Calls(kMemManager), m_Running(kMemManager)
{
}

DelayedCallManager::~DelayedCallManager()
{
    for (Call& c : m_Calls)
        if (c.cleanup != nullptr)
            c.cleanup(c.userData);
}

double DelayedCallManager::ClockFor(int mode) const
{
    const bool fixed = (mode & kRunFixedFrameRate) != 0;
    const bool frame = (mode & kRunDynamicFrameRate) != 0;
    if (fixed && frame)
        return m_Clocks[kFixedClock] < m_Clocks[kFrameClock] ? m_Clocks[kFixedClock] : m_Clocks[kFrameClock];
    if (fixed)
        return m_Clocks[kFixedClock];
    if (frame)
        return m_Clocks[kFrameClock];
    return m_Clocks[kRealtimeClock];
}

void DelayedCallManager::Schedule(Callback callback, SInt32 objectInstanceID, void* userData, CleanupFunction cleanup,
                                  int mode, float delaySeconds, float repeatRateSeconds)
{
    Call c;
    c.dueTime = ClockFor(mode) + delaySeconds;
    c.repeatRate = repeatRateSeconds;
    c.mode = mode;
    c.frame = m_Frame;
    c.run = m_IsRunning ? m_RunCounter : 0;
    c.callback = callback;
    c.objectInstanceID = objectInstanceID;
    c.userData = userData;
    c.cleanup = cleanup;
    c.cancelled = false;
    m_Calls.push_back(c);
}

void DelayedCallManager::Update(int runMask)
{
    ENGINE_ASSERT(!m_IsRunning);
    if (m_IsRunning)
        return;
    m_IsRunning = true;
    ++m_RunCounter;
    // Take the due calls out first: callbacks may schedule (appending to m_Calls) or cancel.
    m_Running.clear();
    size_t kept = 0;
    for (size_t i = 0; i < m_Calls.size(); ++i)
    {
        const Call& c = m_Calls[i];
        const bool due = (c.mode & runMask) != 0 && c.run != m_RunCounter && c.dueTime <= ClockFor(c.mode) &&
                         ((c.mode & kWaitForNextFrame) == 0 || m_Frame > c.frame);
        if (due)
            m_Running.push_back(c);
        else
            m_Calls[kept++] = c;
    }
    m_Calls.resize_uninitialized(kept);
    for (m_RunningIndex = 0; m_RunningIndex < m_Running.size(); ++m_RunningIndex)
    {
        Call call = m_Running[m_RunningIndex];
        if (call.cancelled)
            continue;
        Object* object = call.objectInstanceID != 0 ? Object::IDToPointer(call.objectInstanceID) : nullptr;
        if (call.objectInstanceID != 0 && object == nullptr)
        {
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
            continue;
        }
        const int answer = call.callback(object, call.userData);
        if (m_Running[m_RunningIndex].cancelled)
            continue;   // cancelled by its own callback, which already ran the clean-up
        if (call.repeatRate != 0.0f)
        {
            call.dueTime += call.repeatRate;
            call.frame = m_Frame;
            call.run = m_RunCounter;
            m_Calls.push_back(call);
        }
        else if (answer == 1 && call.cleanup != nullptr)
        {
            call.cleanup(call.userData);
        }
    }
    m_Running.clear();
    m_IsRunning = false;
}

bool DelayedCallManager::Matches(const Call& c, SInt32 id, Callback callback, MatchFunction match, void* matchValue) const
{
    return !c.cancelled && c.objectInstanceID == id && c.callback == callback &&
           (match == nullptr || match(c.userData, matchValue));
}

void DelayedCallManager::CancelCalls(SInt32 objectInstanceID, Callback callback, MatchFunction match, void* matchValue)
{
    // Collect first: a clean-up may schedule or cancel again.
    dynamic_array<Call> removed(kMemTempAlloc);
    size_t kept = 0;
    for (size_t i = 0; i < m_Calls.size(); ++i)
    {
        if (Matches(m_Calls[i], objectInstanceID, callback, match, matchValue))
            removed.push_back(m_Calls[i]);
        else
            m_Calls[kept++] = m_Calls[i];
    }
    m_Calls.resize_uninitialized(kept);
    if (m_IsRunning)
    {
        // Calls of this run not yet reached, and the one running now.
        for (size_t i = m_RunningIndex; i < m_Running.size(); ++i)
        {
            if (Matches(m_Running[i], objectInstanceID, callback, match, matchValue))
            {
                m_Running[i].cancelled = true;
                removed.push_back(m_Running[i]);
            }
        }
    }
    for (const Call& c : removed)
        if (c.cleanup != nullptr)
            c.cleanup(c.userData);
}

void DelayedCallManager::CancelCalls(SInt32 objectInstanceID, Callback first, Callback second)
{
    CancelCalls(objectInstanceID, first, nullptr, nullptr);
    CancelCalls(objectInstanceID, second, nullptr, nullptr);
}

bool DelayedCallManager::HasCalls(SInt32 objectInstanceID, Callback callback, MatchFunction match, void* matchValue) const
{
    for (const Call& c : m_Calls)
        if (Matches(c, objectInstanceID, callback, match, matchValue))
            return true;
    if (m_IsRunning)
        for (size_t i = m_RunningIndex + 1; i < m_Running.size(); ++i)
            if (Matches(m_Running[i], objectInstanceID, callback, match, matchValue))
                return true;
    return false;
}

size_t DelayedCallManager::GetCallCount() const
{
    return m_Calls.size();
}

DelayedCallManager& GetDelayedCallManager()
{
    Object* existing = GetManagerPtr(kDelayedCallManager);
    if (existing == nullptr)
    {
        existing = CreateObjectFromCode<DelayedCallManager>(kMemManager);
        SetManager(kDelayedCallManager, existing);
    }
    return *static_cast<DelayedCallManager*>(existing);
}

namespace
{
int DelayedCallManager_DestroyCallback(Object* object, void*)
{
    DestroyObjectImmediate(object);
    return 0;
}
}

void DestroyObjectDelayed(Object* object, float delaySeconds)
{
    if (object == nullptr)
        return;
    GetDelayedCallManager().Schedule(&DelayedCallManager_DestroyCallback, object->GetInstanceID(), nullptr, nullptr,
                                     kRunDynamicFrameRate, delaySeconds, 0.0f);
}
