// The touch table: the touches the shell reports between frames, gathered into 128 slots and
// published to the input manager once per frame. A slot keeps its index (the touch's finger id) from
// the touch's begin to the frame of its end; a begin and an end in the same frame are published over
// two frames so that scripts see both. Main thread only; fixed-size tables, no allocation.
#pragma once

// One touch as the shell reports it. The id names the touch from its begin to its end (the host's
// stand-in for the platform's touch object); x and y are points in the engine view, origin top left.
struct KovraTouchReport
{
    int touchId;
    int phase; // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
    float x, y;
    double timestamp; // seconds on the shell's clock
};

// The engine view's height in points; the headless host's view has one pixel per point, so touch
// positions only turn to the engine's bottom-left origin against this height.
void KovraSetTouchViewHeight(float height);
// A point of the engine view in screen pixels, origin bottom left.
void KovraViewPointToScreen(float x, float y, float* out);
// Takes one changed touch. A touch beyond the 128th live one logs "Out of free touches!" and is
// dropped. Does nothing while the table is switched off.
void KovraTouchChanged(const KovraTouchReport& touch);
// Frees every slot and restarts the frame count.
void KovraResetTouches();
// The once-per-frame commit: untouched live touches become stationary, the live touches are
// published, ended ones are freed, then the input manager's pointer follows the first touch.
void KovraCommitTouchFrame();
// The touches of the last commit, in slot order.
int KovraGetTouchCount();
int KovraCountActiveTouches();
// Switches the table on or off (the input back ends' start and stop); on installs it as the input
// manager's touch source, off removes it.
void KovraEnableTouchTable(bool enabled);
bool KovraIsTouchTableEnabled();
