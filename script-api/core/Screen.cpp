#include "script-api/core/Screen.h"

#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/Logging.h"
#include "script-api/core/StringFormat.h"

AOTRUN_REGISTER_ENUM(kovraengine::FullScreenMode, kovraengine::kCoreModuleAssembly, "KovraEngine", "FullScreenMode")
{
    values.Value("Exclusive", kovraengine::FullScreenMode::Exclusive);
    values.Value("FullScreenWindow", kovraengine::FullScreenMode::FullScreenWindow);
    values.Value("MaximizedWindow", kovraengine::FullScreenMode::MaximizedWindow);
    values.Value("Windowed", kovraengine::FullScreenMode::Windowed);
}
AOTRUN_REGISTER_ENUM(kovraengine::ScreenOrientation, kovraengine::kCoreModuleAssembly, "KovraEngine",
                     "ScreenOrientation")
{
    values.Value("Unknown", kovraengine::ScreenOrientation::Unknown);
    values.Value("Portrait", kovraengine::ScreenOrientation::Portrait);
    values.Value("PortraitUpsideDown", kovraengine::ScreenOrientation::PortraitUpsideDown);
    values.Value("LandscapeLeft", kovraengine::ScreenOrientation::LandscapeLeft);
    values.Value("LandscapeRight", kovraengine::ScreenOrientation::LandscapeRight);
    values.Value("AutoRotation", kovraengine::ScreenOrientation::AutoRotation);
}
AOTRUN_REGISTER_ENUM(kovraengine::ColorSpace, kovraengine::kCoreModuleAssembly, "KovraEngine", "ColorSpace")
{
    values.Value("Uninitialized", kovraengine::ColorSpace::Uninitialized);
    values.Value("Gamma", kovraengine::ColorSpace::Gamma);
    values.Value("Linear", kovraengine::ColorSpace::Linear);
}

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(Resolution, kCoreModuleAssembly, "KovraEngine", "Resolution")
void Resolution::Describe(aotrun::ClassBuilder<Resolution>& builder)
{
    builder.Field("m_Width", &Resolution::m_Width, aotrun::kFieldPrivate);
    builder.Field("m_Height", &Resolution::m_Height, aotrun::kFieldPrivate);
    builder.Field("m_RefreshRate", &Resolution::m_RefreshRate, aotrun::kFieldPrivate);
    builder.Method<&Resolution::get_width>("get_width");
    builder.Method<&Resolution::get_height>("get_height");
    builder.Method<&Resolution::get_refreshRate>("get_refreshRate");
    builder.Method<&Resolution::ToString>("ToString");
}

aotrun::String* Resolution::ToString() const
{
    auto* args = aotrun::Array<aotrun::Object*>::New(3);
    (*args)[0] = aotrun::BoxOf(m_Width);
    (*args)[1] = aotrun::BoxOf(m_Height);
    (*args)[2] = aotrun::BoxOf(m_RefreshRate);
    return EngineStringFormat(aotrun::Str("{0} x {1} @ {2}Hz"), args);
}

AOTRUN_REGISTER_CLASS(Screen, kCoreModuleAssembly, "KovraEngine", "Screen")
void Screen::Describe(aotrun::ClassBuilder<Screen>& builder)
{
    builder.Method<&Screen::get_width>("get_width");
    builder.Method<&Screen::get_height>("get_height");
    builder.Method<&Screen::get_dpi>("get_dpi");
    builder.Method<&Screen::get_fullScreen>("get_fullScreen");
    builder.Method<&Screen::get_fullScreenMode>("get_fullScreenMode");
    builder.Method<&Screen::get_resolutions>("get_resolutions");
    builder.Method<&Screen::get_currentResolution>("get_currentResolution");
    builder.Method<&Screen::SetResolution>("SetResolution");
    builder.Method<&Screen::SetResolutionFullScreen>("SetResolution");
    builder.Method<&Screen::SetResolutionFullScreenDefaultRate>("SetResolution");
    builder.Method<&Screen::get_orientation>("get_orientation");
    builder.Method<&Screen::set_orientation>("set_orientation");
}

#define KOVRA_SCREEN_GETTER(Type, Name)                                                                      \
    Type Screen::Name()                                                                                      \
    {                                                                                                        \
        return KOVRA_ICALL(Type (*)(), "KovraEngine.Screen::" #Name "()")();                                 \
    }
KOVRA_SCREEN_GETTER(int32_t, get_width)
KOVRA_SCREEN_GETTER(int32_t, get_height)
KOVRA_SCREEN_GETTER(float, get_dpi)
KOVRA_SCREEN_GETTER(bool, get_fullScreen)
#undef KOVRA_SCREEN_GETTER

FullScreenMode Screen::get_fullScreenMode()
{
    return FullScreenMode(KOVRA_ICALL(int32_t (*)(), "KovraEngine.Screen::get_fullScreenMode()")());
}

aotrun::Array<Resolution>* Screen::get_resolutions()
{
    return KOVRA_ICALL(aotrun::Array<Resolution>* (*)(), "KovraEngine.Screen::get_resolutions()")();
}

Resolution Screen::get_currentResolution()
{
    Resolution result;
    KOVRA_ICALL(void (*)(Resolution*), "KovraEngine.Screen::get_currentResolution_Injected(KovraEngine.Resolution&)")(
        &result);
    return result;
}

void Screen::SetResolution(int32_t width, int32_t height, FullScreenMode mode, int32_t preferredRefreshRate)
{
    KOVRA_ICALL(void (*)(int32_t, int32_t, int32_t, int32_t),
                "KovraEngine.Screen::SetResolution(System.Int32,System.Int32,KovraEngine.FullScreenMode,System.Int32)")(
        width, height, int32_t(mode), preferredRefreshRate);
}

void Screen::SetResolutionFullScreen(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    SetResolution(width, height, fullScreen ? FullScreenMode::FullScreenWindow : FullScreenMode::Windowed, refreshRate);
}

void Screen::SetResolutionFullScreenDefaultRate(int32_t width, int32_t height, bool fullScreen)
{
    SetResolutionFullScreen(width, height, fullScreen, 0);
}

ScreenOrientation Screen::get_orientation()
{
    return ScreenOrientation(KOVRA_ICALL(int32_t (*)(), "KovraEngine.Screen::GetScreenOrientation()")());
}

void Screen::set_orientation(ScreenOrientation value)
{
    if (value == ScreenOrientation::Unknown)
    {
        Debug::Log(aotrun::Str("Screen.orientation cannot be Unknown: automatic rotation is asked for instead."));
        value = ScreenOrientation::AutoRotation;
    }
    KOVRA_ICALL(void (*)(int32_t), "KovraEngine.Screen::RequestOrientation(KovraEngine.ScreenOrientation)")(
        int32_t(value));
}

AOTRUN_REGISTER_CLASS(QualitySettings, kCoreModuleAssembly, "KovraEngine", "QualitySettings")
void QualitySettings::Describe(aotrun::ClassBuilder<QualitySettings>& builder)
{
    builder.Method<&QualitySettings::get_vSyncCount>("get_vSyncCount");
    builder.Method<&QualitySettings::set_vSyncCount>("set_vSyncCount");
    builder.Method<&QualitySettings::get_activeColorSpace>("get_activeColorSpace");
}

int32_t QualitySettings::get_vSyncCount()
{
    return KOVRA_ICALL(int32_t (*)(), "KovraEngine.QualitySettings::get_vSyncCount()")();
}

void QualitySettings::set_vSyncCount(int32_t value)
{
    KOVRA_ICALL(void (*)(int32_t), "KovraEngine.QualitySettings::set_vSyncCount(System.Int32)")(value);
}

ColorSpace QualitySettings::get_activeColorSpace()
{
    return ColorSpace(KOVRA_ICALL(int32_t (*)(), "KovraEngine.QualitySettings::get_activeColorSpace()")());
}
} // namespace kovraengine
