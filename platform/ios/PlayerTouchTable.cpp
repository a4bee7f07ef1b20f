#include "platform/ios/PlayerTouchTable.h"

#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Player/InputManager.h"

namespace
{
constexpr int kTouchSlots = kTouchSlotCount;
constexpr int kNoTouch = -1;

struct TouchSlot
{
    Touch touch;
    int touchId; // kNoTouch: a free slot
    unsigned frame;
    double timestamp;
    int pendingEndPhase; // an end that came in the frame of the begin, applied at the next commit
};

struct TouchTable
{
    TouchSlot slots[kTouchSlots];
    Touch published[kTouchSlots];
    int usedSlots;
    int publishedCount;
    unsigned touchFrame;
    bool enabled;
    float viewHeight;
};
TouchTable s_touches = {};

bool TouchTable_IsEnd(int phase)
{
    return phase == 3 || phase == 4;
}

void TouchTable_ResetSlot(TouchSlot& slot, int phase)
{
    slot.touch.positionDelta[0] = slot.touch.positionDelta[1] = 0;
    slot.touch.timeDelta = 0;
    slot.touch.tapCount = 0;
    slot.pendingEndPhase = 0;
    slot.touch.pressure = 1.0f;
    slot.touch.maximumPossiblePressure = 1.0f;
    slot.touch.altitudeAngle = 0;
    slot.touch.azimuthAngle = 0;
    slot.touch.phase = phase;
}

// A slot already ended in this frame no longer matches: an id reused for a new finger gets a new slot.
int TouchTable_FindSlot(int touchId)
{
    for (int i = 0; i < s_touches.usedSlots; ++i)
    {
        const TouchSlot& slot = s_touches.slots[i];
        if (slot.touchId != touchId || TouchTable_IsEnd(slot.pendingEndPhase))
            continue;
        if (slot.frame == s_touches.touchFrame && TouchTable_IsEnd(slot.touch.phase))
            continue;
        return i;
    }
    return -1;
}

int TouchTable_TakeSlot(int touchId)
{
    for (int i = 0; i < kTouchSlots; ++i)
        if (s_touches.slots[i].touchId == kNoTouch)
        {
            s_touches.slots[i].touchId = touchId;
            if (s_touches.usedSlots < i + 1)
                s_touches.usedSlots = i + 1;
            return i;
        }
    return -1;
}

int TouchTable_GetTouchCount()
{
    return s_touches.publishedCount;
}

bool TouchTable_GetTouch(int index, Touch& out)
{
    if (index < 0 || index >= s_touches.publishedCount)
        return false;
    out = s_touches.published[index];
    return true;
}

const InputTouchSource kTouchTableSource = {&TouchTable_GetTouchCount, &TouchTable_GetTouch, &KovraCountActiveTouches};
} // namespace

void KovraViewPointToScreen(float x, float y, float* out)
{
    out[0] = x;
    out[1] = s_touches.viewHeight - y;
}

void KovraSetTouchViewHeight(float height)
{
    s_touches.viewHeight = height;
}

void KovraTouchChanged(const KovraTouchReport& report)
{
    if (!s_touches.enabled || report.phase < 0 || report.phase > 4)
        return;
    int index = TouchTable_FindSlot(report.touchId);
    if (index < 0)
        index = TouchTable_TakeSlot(report.touchId);
    if (index < 0)
    {
        LOG_ERROR("Out of free touches!");
        return;
    }
    TouchSlot& slot = s_touches.slots[index];
    float previous[2] = {slot.touch.position[0], slot.touch.position[1]};
    if (report.phase == 0)
    {
        slot.timestamp = report.timestamp;
        TouchTable_ResetSlot(slot, 0);
    }
    else if (slot.frame < s_touches.touchFrame)
        TouchTable_ResetSlot(slot, report.phase);
    else if (TouchTable_IsEnd(report.phase))
    {
        // The began phase has to reach this frame's commit; the end follows in the next one.
        if (slot.touch.phase == 0)
            slot.pendingEndPhase = report.phase;
        else
            slot.touch.phase = report.phase;
    }
    else if (report.phase == 1 && slot.touch.phase == 2)
        slot.touch.phase = 1;
    slot.touch.fingerId = index;
    slot.touch.type = 0;
    float position[2];
    KovraViewPointToScreen(report.x, report.y, position);
    if (report.phase == 0)
        previous[0] = position[0], previous[1] = position[1];
    slot.touch.position[0] = position[0];
    slot.touch.position[1] = position[1];
    slot.touch.rawPosition[0] = report.x;
    slot.touch.rawPosition[1] = report.y;
    slot.touch.positionDelta[0] += position[0] - previous[0];
    slot.touch.positionDelta[1] += position[1] - previous[1];
    slot.touch.radius = 0;
    slot.touch.radiusVariance = 0;
    slot.touch.tapCount = 1;
    const double step = report.timestamp - slot.timestamp;
    slot.touch.timeDelta += step > 0 ? static_cast<float>(step) : 0.0f;
    slot.timestamp = report.timestamp > 0 ? report.timestamp : 0;
    slot.frame = s_touches.touchFrame;
}

void KovraResetTouches()
{
    s_touches.touchFrame = 1;
    for (int i = 0; i < kTouchSlots; ++i)
    {
        TouchSlot& slot = s_touches.slots[i];
        std::memset(&slot.touch, 0, sizeof(slot.touch));
        slot.touch.fingerId = i;
        slot.touch.phase = 4;
        slot.touchId = kNoTouch;
        slot.frame = 0;
        slot.pendingEndPhase = 0;
    }
    s_touches.usedSlots = 0;
    s_touches.publishedCount = 0;
}

void KovraCommitTouchFrame()
{
    if (!s_touches.enabled)
        return;
    const unsigned frame = s_touches.touchFrame;
    for (int i = 0; i < s_touches.usedSlots; ++i)
    {
        TouchSlot& slot = s_touches.slots[i];
        if (slot.touchId == kNoTouch || slot.frame >= frame || TouchTable_IsEnd(slot.touch.phase))
            continue;
        // A deferred end, else a touch that did not move since the last frame.
        slot.touch.phase = TouchTable_IsEnd(slot.pendingEndPhase) ? slot.pendingEndPhase : 2;
        slot.pendingEndPhase = 0;
        slot.touch.positionDelta[0] = slot.touch.positionDelta[1] = 0;
        slot.frame = frame;
    }
    int published = 0;
    for (int i = 0; i < s_touches.usedSlots; ++i)
        if (s_touches.slots[i].touchId != kNoTouch)
            s_touches.published[published++] = s_touches.slots[i].touch;
    s_touches.publishedCount = published;
    ++s_touches.touchFrame;
    int used = 0;
    for (int i = 0; i < s_touches.usedSlots; ++i)
    {
        TouchSlot& slot = s_touches.slots[i];
        if (TouchTable_IsEnd(slot.touch.phase))
            slot.touchId = kNoTouch;
        if (slot.touchId != kNoTouch)
            used = i + 1;
    }
    s_touches.usedSlots = used;
    if (InputManager* input = GetInputManagerPtr())
        input->SimulateMouseWithTouches();
}

int KovraGetTouchCount()
{
    return s_touches.publishedCount;
}

int KovraCountActiveTouches()
{
    int active = 0;
    for (int i = 0; i < s_touches.publishedCount; ++i)
        if (!TouchTable_IsEnd(s_touches.published[i].phase) && s_touches.published[i].type != 1)
            ++active;
    return active;
}

void KovraEnableTouchTable(bool enabled)
{
    KovraResetTouches();
    s_touches.enabled = enabled;
    SetInputTouchSource(enabled ? &kTouchTableSource : nullptr);
    if (InputManager* input = GetInputManagerPtr())
        input->SetTouchSupported(enabled);
}

bool KovraIsTouchTableEnabled()
{
    return s_touches.enabled;
}
