// The player's screen manager on the platform: the process-wide screen state the application shell
// reports into (the view's size in pixels, the interface orientation) and the requests scripts make
// of it (a resolution, an orientation), which wait for the shell to apply them. Main thread only.
// Orientations: 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right, 5 automatic
// rotation (a request only); 0 before the shell has reported one.
#pragma once

struct ScreenResolution
{
    int width;
    int height;
    int refreshRate;
};

namespace ScreenManagerIos
{
// The shell's reports. UpdateScreenState corrects an orientation that contradicts the view's shape
// (a wide view reported as portrait is landscape) and answers the corrected orientation; with
// orientation 0 it only records the system size. The current size is the requested one when a
// request was made, else the system size.
int UpdateScreenState(unsigned width, unsigned height, int orientation);
void SetScreenRenderingSize(int width, int height);

// What the shell polls and acknowledges.
int GetRequestedOrientation(); // the pending request, else the current orientation
bool IsOrientationRequestPending();
bool IsAutorotationRequested();
void AcknowledgeOrientationRequest();
void GetRequestedRenderingSize(int* outWidth, int* outHeight);
// The last resolution request as made: width and height (oriented), the refresh rate asked for.
ScreenResolution GetRequestedResolution();

// Script queries and requests.
int GetWidth();
int GetHeight();
float GetDPI();
ScreenResolution GetCurrentResolution();
ScreenResolution GetDisplayResolution();
int GetFullScreenMode(); // 0 exclusive, 1 full-screen window (the start), 2 maximized, 3 windowed
// Records the request; the size is oriented to the pending orientation, else the current one.
void RequestResolution(int width, int height, int fullScreenMode, int refreshRate);
// 5 asks for automatic rotation; 2 on a device that cannot turn upside down prints a line and asks
// for portrait; an orientation the device does not support records nothing.
void RequestOrientation(int orientation);
int GetScreenOrientation();

// Everything back to the zeroed start.
void ResetScreenState();
} // namespace ScreenManagerIos

// The host shell's share, once per repaint: applies a pending orientation request (automatic
// rotation keeps the current orientation) and reports the host's view, turned to the orientation.
void KovraApplyHostScreen();

// Registers the native halves of KovraEngine.Screen (over the screen manager above).
void RegisterScreenBindings();
