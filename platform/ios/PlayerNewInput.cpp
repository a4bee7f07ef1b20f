#include "platform/ios/PlayerNewInput.h"

#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/Player/NewInputBackend.h"
#include "platform/ios/PlayerTouchTable.h"

namespace
{
constexpr int kNewInputKeyCodeCount = 311;
constexpr int kKeyboardEventSize = 40;
constexpr int kTouchEventSize = 60;
const UInt32 kKeyboardStateFormat = InputFourCC("KEYS");
const UInt32 kTouchStateFormat = InputFourCC("TOUC");

// Descriptions as the back end's consumers expect them: every field present, in this order.
const char kKeyboardDescription[] =
    "{\"interface\":\"iOS\",\"type\":\"Keyboard\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\",\"version\":\"\"}";
const char kTouchscreenDescription[] =
    "{\"interface\":\"iOS\",\"type\":\"Touchscreen\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\",\"version\":\"\"}";

// The input manager's key codes against the keyboard's key numbers (unlisted codes: 0).
struct NewInputKeyRange
{
    int firstCode, lastCode, firstKey;
};
const NewInputKeyRange kNewInputKeyRanges[] = {
    {8, 8, 65},     {9, 9, 3},      {13, 13, 2},    {27, 27, 60},   {32, 32, 1},    {39, 39, 5},
    {44, 44, 8},    {45, 45, 13},   {47, 47, 9},    {48, 48, 50},   {49, 57, 41},   {59, 59, 6},
    {61, 61, 14},   {91, 91, 12},   {92, 92, 10},   {93, 93, 11},   {96, 96, 4},    {97, 122, 15},
    {256, 265, 84}, {266, 266, 82}, {267, 267, 78}, {268, 268, 79}, {269, 269, 81}, {270, 270, 80},
    {271, 271, 77}, {272, 272, 83}, {273, 273, 63}, {274, 274, 64}, {275, 275, 62}, {276, 276, 61},
    {301, 301, 72}, {304, 304, 51}, {306, 306, 55}, {308, 308, 53}, {310, 310, 57},
};

struct NewInputTouch
{
    int reportedId; // the shell's name of the touch
    int touchId;    // the id the events carry
};

struct NewInputContext
{
    int keyboardDeviceId;
    int touchscreenDeviceId;
    int lastTouchId;
    int keyMap[kNewInputKeyCodeCount];
    UInt8 keyboardEvent[kKeyboardEventSize];
    dynamic_array<NewInputTouch> touches{kMemDefault};
};
NewInputContext* s_newInput = nullptr;

void NewInput_FillKeyMap(int* keyMap)
{
    std::memset(keyMap, 0, sizeof(int) * kNewInputKeyCodeCount);
    for (const NewInputKeyRange& range : kNewInputKeyRanges)
        for (int code = range.firstCode; code <= range.lastCode; ++code)
            keyMap[code] = range.firstKey + (code - range.firstCode);
}

template <class T>
void NewInput_Write(UInt8* event, int offset, T value)
{
    std::memcpy(event + offset, &value, sizeof(T));
}

// The next touch id: 0 is never used, so -1 is followed by 1.
int NewInput_NextTouchId(NewInputContext& context)
{
    context.lastTouchId = context.lastTouchId == -1 ? 1 : context.lastTouchId + 1;
    return context.lastTouchId;
}

int NewInput_FindTouch(const NewInputContext& context, int reportedId)
{
    for (size_t i = 0; i < context.touches.size(); ++i)
        if (context.touches[i].reportedId == reportedId)
            return static_cast<int>(i);
    return -1;
}
} // namespace

bool KovraCreateNewInputContext()
{
    if (s_newInput != nullptr)
        return true;
    NewInputContext* context = KOVRA_NEW(NewInputContext, kMemDefault)();
    StartNewInputBackend();
    NewInput_FillKeyMap(context->keyMap);
    std::memset(context->keyboardEvent, 0, sizeof(context->keyboardEvent));
    context->keyboardDeviceId = RegisterInputDevice(kKeyboardDescription, nullptr);
    WriteInputEventHeader(context->keyboardEvent, kInputStateEvent, kKeyboardEventSize,
                          static_cast<UInt16>(context->keyboardDeviceId), 0);
    NewInput_Write(context->keyboardEvent, 20, kKeyboardStateFormat);
    context->touchscreenDeviceId = RegisterInputDevice(kTouchscreenDescription, nullptr);
    context->lastTouchId = 0;
    if (context->keyboardDeviceId == 0 || context->touchscreenDeviceId == 0)
    {
        PrintConsoleMessage("Could not initialize new input system\n");
        if (context->keyboardDeviceId != 0)
            RemoveInputDevice(context->keyboardDeviceId, -1);
        if (context->touchscreenDeviceId != 0)
            RemoveInputDevice(context->touchscreenDeviceId, -1);
        StopNewInputBackend();
        KOVRA_DELETE(context, kMemDefault);
        return false;
    }
    s_newInput = context;
    return true;
}

void KovraDestroyNewInputContext()
{
    if (s_newInput == nullptr)
        return;
    StopNewInputBackend();
    KOVRA_DELETE(s_newInput, kMemDefault);
    s_newInput = nullptr;
}

bool KovraHasNewInputContext()
{
    return s_newInput != nullptr;
}

int KovraGetNewInputKeyboardId()
{
    return s_newInput != nullptr ? s_newInput->keyboardDeviceId : 0;
}

int KovraGetNewInputTouchscreenId()
{
    return s_newInput != nullptr ? s_newInput->touchscreenDeviceId : 0;
}

void KovraSendKeyboardKey(int keyCode, bool down)
{
    if (s_newInput == nullptr || keyCode < 0 || keyCode >= kNewInputKeyCodeCount)
        return;
    const int key = s_newInput->keyMap[keyCode];
    if (key > 127)
        return;
    UInt8& bits = s_newInput->keyboardEvent[24 + key / 8];
    const UInt8 mask = static_cast<UInt8>(1u << (key % 8));
    bits = down ? static_cast<UInt8>(bits | mask) : static_cast<UInt8>(bits & ~mask);
    NewInput_Write(s_newInput->keyboardEvent, 12, GetTimeSinceStartup());
    QueueInputEvent(s_newInput->keyboardEvent);
}

void KovraSendTouchEvent(const KovraTouchReport& touch)
{
    if (s_newInput == nullptr)
        return;
    NewInputContext& context = *s_newInput;
    if (touch.phase < 0 || touch.phase > 4)
    {
        LOG_ERROR("Unknown touch event: %d", touch.phase);
        return;
    }
    const int known = NewInput_FindTouch(context, touch.touchId);
    int touchId = 0;
    UInt8 phase = 0;
    if (touch.phase == 0 || (known < 0 && (touch.phase == 1 || touch.phase == 2)))
    {
        if (known >= 0)
        {
            LOG_ERROR("Touch was already allocated");
            return;
        }
        touchId = NewInput_NextTouchId(context);
        context.touches.push_back({touch.touchId, touchId});
        phase = 1;
    }
    else if (touch.phase == 3 || touch.phase == 4)
    {
        if (known < 0)
        {
            LOG_ERROR("Touch was already deallocated");
            return;
        }
        touchId = context.touches[known].touchId;
        context.touches.erase(context.touches.begin() + known);
        phase = touch.phase == 3 ? 3 : 4;
    }
    else
    {
        touchId = context.touches[known].touchId;
        phase = 2;
    }
    UInt8 event[kTouchEventSize] = {};
    WriteInputEventHeader(event, kInputStateEvent, kTouchEventSize, static_cast<UInt16>(context.touchscreenDeviceId),
                          GetTimeSinceStartup());
    NewInput_Write(event, 20, kTouchStateFormat);
    NewInput_Write(event, 24, touchId);
    float screen[2];
    KovraViewPointToScreen(touch.x, touch.y, screen);
    NewInput_Write(event, 28, screen[0]);
    NewInput_Write(event, 32, screen[1]);
    NewInput_Write(event, 44, 1.0f); // no pressure sensing on the host
    event[56] = phase;
    QueueInputEvent(event);
}
