// The platform's side of the device-input back end: while the player setting asks for it, a
// keyboard and a touchscreen registered with the back end, and the shell's keys and touches sent to
// them as state events. One context per process, between the input back ends' start and stop.
// Main thread only.
#pragma once

struct KovraTouchReport;

// Starts the back end and registers the devices; false (with "Could not initialize new input
// system") when a device is refused, leaving nothing behind. True at once when the context exists.
bool KovraCreateNewInputContext();
// Stops the back end and drops the context; nothing when there is none.
void KovraDestroyNewInputContext();
bool KovraHasNewInputContext();
// The device ids the context registered (0 without a context).
int KovraGetNewInputKeyboardId();
int KovraGetNewInputTouchscreenId();

// Sets or clears the key's bit in the keyboard state and queues the state. Codes above 310 are
// ignored; a code the keyboard has no key for touches key 0. Nothing without a context.
void KovraSendKeyboardKey(int keyCode, bool down);
// Queues a touch state event for a reported touch: a begin takes the next touch id (never 0), an end
// or cancel gives its id back, a move of an unknown touch starts it. A begin of a touch already down
// ("Touch was already allocated"), an end of one that is not ("Touch was already deallocated") and an
// unknown phase ("Unknown touch event: %d") are logged and dropped. Nothing without a context.
void KovraSendTouchEvent(const KovraTouchReport& touch);
