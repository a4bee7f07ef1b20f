// KovraEngine.Screen and KovraEngine.QualitySettings: the screen's size, density, resolution,
// full-screen mode and orientation, and the quality options scripts read and set. Each member is an
// internal call; the script side maps the convenience arguments (a full-screen flag becomes mode 1
// or 3; orientation 0 is logged and asked as automatic rotation).
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace kovraengine
{
enum class FullScreenMode : int32_t
{
    Exclusive = 0,
    FullScreenWindow = 1,
    MaximizedWindow = 2,
    Windowed = 3,
};

enum class ScreenOrientation : int32_t
{
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

enum class ColorSpace : int32_t
{
    Uninitialized = -1,
    Gamma = 0,
    Linear = 1,
};
} // namespace kovraengine
AOTRUN_ENUM(kovraengine::FullScreenMode)
AOTRUN_ENUM(kovraengine::ScreenOrientation)
AOTRUN_ENUM(kovraengine::ColorSpace)

namespace kovraengine
{
// Three 32-bit fields in this order; the engine writes the record by layout.
struct Resolution
{
    AOTRUN_CLASS(Resolution, void)
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RefreshRate = 0;
    int32_t get_width() const { return m_Width; }
    int32_t get_height() const { return m_Height; }
    int32_t get_refreshRate() const { return m_RefreshRate; }
    aotrun::String* ToString() const; // "1280 x 720 @ 60Hz"
};
static_assert(sizeof(Resolution) == 12, "the engine writes the resolution record by layout");

class Screen : public aotrun::Object
{
    AOTRUN_CLASS(Screen, aotrun::Object)
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    static bool get_fullScreen();
    static FullScreenMode get_fullScreenMode();
    static aotrun::Array<Resolution>* get_resolutions();
    static Resolution get_currentResolution();
    static void SetResolution(int32_t width, int32_t height, FullScreenMode mode, int32_t preferredRefreshRate);
    static void SetResolutionFullScreen(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    static void SetResolutionFullScreenDefaultRate(int32_t width, int32_t height, bool fullScreen);
    static ScreenOrientation get_orientation();
    static void set_orientation(ScreenOrientation value);
};

class QualitySettings : public aotrun::Object
{
    AOTRUN_CLASS(QualitySettings, aotrun::Object)
    static int32_t get_vSyncCount();
    static void set_vSyncCount(int32_t value);
    static ColorSpace get_activeColorSpace();
};
} // namespace kovraengine
