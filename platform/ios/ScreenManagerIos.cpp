#include "platform/ios/ScreenManagerIos.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "kits/uikit/UIDevice.h"

namespace
{
struct IosScreenState
{
    unsigned systemWidth = 0;
    unsigned systemHeight = 0;
    int currentWidth = 0;
    int currentHeight = 0;
    int currentOrientation = 0;
    int requestedWidth = 0;
    int requestedHeight = 0;
    int requestedOrientation = 0;
    bool orientationRequestPending = false;
    bool autorotationRequested = false;
    int fullScreenMode = 1;
    int requestedRefreshRate = 0;
};
IosScreenState s_screen;

constexpr int kScreenPortrait = 1;
constexpr int kScreenPortraitUpsideDown = 2;
constexpr int kScreenLandscapeLeft = 3;
constexpr int kScreenLandscapeRight = 4;
constexpr int kScreenAutoRotation = 5;

bool ScreenIsPortrait(int orientation)
{
    return orientation == kScreenPortrait || orientation == kScreenPortraitUpsideDown;
}
bool ScreenIsLandscape(int orientation)
{
    return orientation == kScreenLandscapeLeft || orientation == kScreenLandscapeRight;
}

// Turns the requested size to the orientation's shape; automatic rotation and 0 keep it.
void OrientRequestedSize(int orientation)
{
    int& width = s_screen.requestedWidth;
    int& height = s_screen.requestedHeight;
    if (width <= 0 || height <= 0)
        return;
    if ((ScreenIsPortrait(orientation) && height < width) || (ScreenIsLandscape(orientation) && width < height))
    {
        const int swapped = width;
        width = height;
        height = swapped;
    }
}

// The orientations the device can take: bit n for orientation n. The host's view turns every way;
// whether it turns upside down is asked separately.
int SupportedOrientationMask()
{
    return (1 << kScreenPortrait) | (1 << kScreenPortraitUpsideDown) | (1 << kScreenLandscapeLeft) |
           (1 << kScreenLandscapeRight);
}

int ScreenRefreshRate()
{
    const int rate = uikit::MainScreen().maximumFramesPerSecond;
    return rate > 0 ? rate : 30;
}
} // namespace

int ScreenManagerIos::UpdateScreenState(unsigned width, unsigned height, int orientation)
{
    s_screen.systemWidth = width;
    s_screen.systemHeight = height;
    s_screen.currentOrientation = orientation;
    if (orientation == 0)
        return 0;
    int corrected = orientation;
    if (height < width && ScreenIsPortrait(orientation))
        corrected = orientation == kScreenPortrait ? kScreenLandscapeLeft : kScreenLandscapeRight;
    else if (width < height && ScreenIsLandscape(orientation))
        corrected = orientation == kScreenLandscapeLeft ? kScreenPortraitUpsideDown : kScreenPortrait;
    s_screen.currentOrientation = corrected;
    OrientRequestedSize(corrected);
    s_screen.currentWidth = s_screen.requestedWidth > 0 ? s_screen.requestedWidth : int(width);
    s_screen.currentHeight = s_screen.requestedHeight > 0 ? s_screen.requestedHeight : int(height);
    return corrected;
}

void ScreenManagerIos::SetScreenRenderingSize(int width, int height)
{
    s_screen.currentWidth = width;
    s_screen.currentHeight = height;
}

int ScreenManagerIos::GetRequestedOrientation()
{
    return s_screen.orientationRequestPending ? s_screen.requestedOrientation : s_screen.currentOrientation;
}

bool ScreenManagerIos::IsOrientationRequestPending()
{
    return s_screen.orientationRequestPending;
}

bool ScreenManagerIos::IsAutorotationRequested()
{
    return s_screen.autorotationRequested;
}

void ScreenManagerIos::AcknowledgeOrientationRequest()
{
    s_screen.orientationRequestPending = false;
    s_screen.requestedOrientation = 0;
}

void ScreenManagerIos::GetRequestedRenderingSize(int* outWidth, int* outHeight)
{
    *outWidth = s_screen.requestedWidth > 0 ? s_screen.requestedWidth : s_screen.currentWidth;
    *outHeight = s_screen.requestedHeight > 0 ? s_screen.requestedHeight : s_screen.currentHeight;
}

ScreenResolution ScreenManagerIos::GetRequestedResolution()
{
    return {s_screen.requestedWidth, s_screen.requestedHeight, s_screen.requestedRefreshRate};
}

int ScreenManagerIos::GetWidth()
{
    return s_screen.currentWidth;
}

int ScreenManagerIos::GetHeight()
{
    return s_screen.currentHeight;
}

float ScreenManagerIos::GetDPI()
{
    return uikit::MainScreen().pixelsPerInch;
}

ScreenResolution ScreenManagerIos::GetCurrentResolution()
{
    return {s_screen.currentWidth, s_screen.currentHeight, ScreenRefreshRate()};
}

ScreenResolution ScreenManagerIos::GetDisplayResolution()
{
    return {int(s_screen.systemWidth), int(s_screen.systemHeight), ScreenRefreshRate()};
}

int ScreenManagerIos::GetFullScreenMode()
{
    return s_screen.fullScreenMode;
}

void ScreenManagerIos::RequestResolution(int width, int height, int fullScreenMode, int refreshRate)
{
    s_screen.requestedWidth = width;
    s_screen.requestedHeight = height;
    s_screen.fullScreenMode = fullScreenMode;
    s_screen.requestedRefreshRate = refreshRate;
    OrientRequestedSize(s_screen.orientationRequestPending ? s_screen.requestedOrientation : s_screen.currentOrientation);
}

void ScreenManagerIos::RequestOrientation(int orientation)
{
    if (orientation == kScreenAutoRotation)
    {
        s_screen.autorotationRequested = true;
        s_screen.orientationRequestPending = true;
        s_screen.requestedOrientation = kScreenAutoRotation;
        OrientRequestedSize(orientation);
        return;
    }
    if (orientation == kScreenPortraitUpsideDown && !uikit::MainScreen().supportsUpsideDown)
    {
        PrintConsoleMessage("This device does not support UpsideDown orientation, so we use Portrait instead.\n");
        orientation = kScreenPortrait;
    }
    if (orientation > 0 && orientation < 31 && (SupportedOrientationMask() & (1 << orientation)) != 0)
    {
        s_screen.autorotationRequested = false;
        s_screen.orientationRequestPending = true;
        s_screen.requestedOrientation = orientation;
    }
    else
        orientation = s_screen.orientationRequestPending ? s_screen.requestedOrientation : s_screen.currentOrientation;
    OrientRequestedSize(orientation);
}

int ScreenManagerIos::GetScreenOrientation()
{
    return s_screen.currentOrientation;
}

void ScreenManagerIos::ResetScreenState()
{
    s_screen = IosScreenState();
}

void KovraApplyHostScreen()
{
    const uikit::ScreenDescription& screen = uikit::MainScreen();
    const unsigned wide = unsigned(screen.widthPoints * screen.scale);
    const unsigned tall = unsigned(screen.heightPoints * screen.scale);
    int orientation = s_screen.currentOrientation;
    if (orientation == 0)
        orientation = wide >= tall ? kScreenLandscapeLeft : kScreenPortrait;
    if (s_screen.orientationRequestPending)
    {
        // The host turns at once; automatic rotation keeps the way the view stands.
        if (s_screen.requestedOrientation != kScreenAutoRotation)
            orientation = s_screen.requestedOrientation;
        ScreenManagerIos::AcknowledgeOrientationRequest();
    }
    const unsigned longSide = wide > tall ? wide : tall;
    const unsigned shortSide = wide > tall ? tall : wide;
    if (ScreenIsPortrait(orientation))
        ScreenManagerIos::UpdateScreenState(shortSide, longSide, orientation);
    else
        ScreenManagerIos::UpdateScreenState(longSide, shortSide, orientation);
}

// ---- native halves of KovraEngine.Screen ----

namespace
{
SInt32 Screen_Get_Custom_PropWidth()
{
    return ScreenManagerIos::GetWidth();
}
SInt32 Screen_Get_Custom_PropHeight()
{
    return ScreenManagerIos::GetHeight();
}
float Screen_Get_Custom_PropDpi()
{
    return ScreenManagerIos::GetDPI();
}
bool Screen_Get_Custom_PropFullScreen()
{
    return ScreenManagerIos::GetFullScreenMode() != 3;
}
SInt32 Screen_Get_Custom_PropFullScreenMode()
{
    return ScreenManagerIos::GetFullScreenMode();
}
void Screen_Get_Custom_PropCurrentResolution_Injected(ScreenResolution* outResolution)
{
    *outResolution = ScreenManagerIos::GetCurrentResolution();
}
// The platform has one display mode: the display's own resolution.
ScriptingArrayPtr Screen_Get_Custom_PropResolutions()
{
    ScriptingClassPtr resolutionClass = RequireScriptingClass("KovraEngine.CoreModule.dll", "KovraEngine", "Resolution");
    if (resolutionClass == nullptr)
        return nullptr; // logged by the look-up
    ScriptingArrayPtr result = ScriptingArrayNew(resolutionClass, sizeof(ScreenResolution), 1);
    *ScriptingArrayElementAddress<ScreenResolution>(result, 0) = ScreenManagerIos::GetDisplayResolution();
    return result;
}
void Screen_CUSTOM_SetResolution(SInt32 width, SInt32 height, SInt32 fullScreenMode, SInt32 preferredRefreshRate)
{
    ScreenManagerIos::RequestResolution(width, height, fullScreenMode, preferredRefreshRate);
}
void Screen_CUSTOM_RequestOrientation(SInt32 orientation)
{
    ScreenManagerIos::RequestOrientation(orientation);
}
SInt32 Screen_CUSTOM_GetScreenOrientation()
{
    return ScreenManagerIos::GetScreenOrientation();
}
} // namespace

void RegisterScreenBindings()
{
    RegisterInternalCall("KovraEngine.Screen::get_width", reinterpret_cast<const void*>(&Screen_Get_Custom_PropWidth));
    RegisterInternalCall("KovraEngine.Screen::get_height", reinterpret_cast<const void*>(&Screen_Get_Custom_PropHeight));
    RegisterInternalCall("KovraEngine.Screen::get_dpi", reinterpret_cast<const void*>(&Screen_Get_Custom_PropDpi));
    RegisterInternalCall("KovraEngine.Screen::get_fullScreen", reinterpret_cast<const void*>(&Screen_Get_Custom_PropFullScreen));
    RegisterInternalCall("KovraEngine.Screen::get_fullScreenMode",
                         reinterpret_cast<const void*>(&Screen_Get_Custom_PropFullScreenMode));
    RegisterInternalCall("KovraEngine.Screen::get_currentResolution_Injected",
                         reinterpret_cast<const void*>(&Screen_Get_Custom_PropCurrentResolution_Injected));
    RegisterInternalCall("KovraEngine.Screen::get_resolutions", reinterpret_cast<const void*>(&Screen_Get_Custom_PropResolutions));
    RegisterInternalCall("KovraEngine.Screen::SetResolution", reinterpret_cast<const void*>(&Screen_CUSTOM_SetResolution));
    RegisterInternalCall("KovraEngine.Screen::RequestOrientation",
                         reinterpret_cast<const void*>(&Screen_CUSTOM_RequestOrientation));
    RegisterInternalCall("KovraEngine.Screen::GetScreenOrientation",
                         reinterpret_cast<const void*>(&Screen_CUSTOM_GetScreenOrientation));
}
