// Registrations and bodies of the class-table test assembly.
#include "Runtime/Scripting/Tests/ClassTableTestScripts.h"

namespace tabletests
{
constexpr const char* kCoreModule = "KovraEngine.CoreModule.dll";
constexpr const char* kIMGUIModule = "KovraEngine.IMGUIModule.dll";

AOTRUN_REGISTER_CLASS(EngineObject, kCoreModule, "KovraEngine", "Object")
void EngineObject::Describe(aotrun::ClassBuilder<EngineObject>& builder)
{
    builder.Field("m_CachedPtr", &EngineObject::m_CachedPtr, aotrun::kFieldPrivate);
}

bool Application::s_WantsToQuit = true;
bool Application::s_Raise = false;
int Application::s_FocusCalls = 0;
bool Application::s_LastFocus = false;

AOTRUN_REGISTER_CLASS(Application, kCoreModule, "KovraEngine", "Application")
void Application::Describe(aotrun::ClassBuilder<Application>& builder)
{
    builder.Method<&Application::Internal_ApplicationWantsToQuit>("Internal_ApplicationWantsToQuit");
    builder.Method<&Application::InvokeFocusChanged>("InvokeFocusChanged");
}

bool Application::Internal_ApplicationWantsToQuit()
{
    if (s_Raise)
        aotrun::RaiseByName("System", "InvalidOperationException", "quit refused");
    return s_WantsToQuit;
}

void Application::InvokeFocusChanged(bool hasFocus)
{
    ++s_FocusCalls;
    s_LastFocus = hasFocus;
}

AOTRUN_REGISTER_CLASS(StackTraceUtility, kCoreModule, "KovraEngine", "StackTraceUtility")
void StackTraceUtility::Describe(aotrun::ClassBuilder<StackTraceUtility>&) {}

AOTRUN_REGISTER_CLASS(SupportedRenderingFeatures, kCoreModule, "KovraEngine.Experimental.Rendering",
                      "SupportedRenderingFeatures")
void SupportedRenderingFeatures::Describe(aotrun::ClassBuilder<SupportedRenderingFeatures>& builder)
{
    builder.Method<&SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef>("IsLightmapBakeTypeSupportedByRef");
}

void SupportedRenderingFeatures::IsLightmapBakeTypeSupportedByRef(int32_t bakeType, void* outSupported)
{
    *static_cast<bool*>(outSupported) = bakeType == 2;
}

AOTRUN_REGISTER_CLASS(EarlyUpdate, kCoreModule, "KovraEngine.Experimental.PlayerLoop", "EarlyUpdate")
void EarlyUpdate::Describe(aotrun::ClassBuilder<EarlyUpdate>&) {}

AOTRUN_REGISTER_CLASS(EarlyUpdate::UpdatePreloading, kCoreModule, "", "UpdatePreloading")
void EarlyUpdate::UpdatePreloading::Describe(aotrun::ClassBuilder<UpdatePreloading>& builder)
{
    builder.NestedIn<EarlyUpdate>();
}

AOTRUN_REGISTER_CLASS(GUIContent, kIMGUIModule, "KovraEngine", "GUIContent")
void GUIContent::Describe(aotrun::ClassBuilder<GUIContent>& builder)
{
    builder.Field("m_Text", &GUIContent::m_Text);
    builder.Field("m_Image", &GUIContent::m_Image);
    builder.Field("m_Tooltip", &GUIContent::m_Tooltip);
}

AOTRUN_REGISTER_CLASS(GUIStyle, kIMGUIModule, "KovraEngine", "GUIStyle")
void GUIStyle::Describe(aotrun::ClassBuilder<GUIStyle>&) {}

bool GUITargetAttribute::s_Raise = false;
AOTRUN_REGISTER_CLASS(GUITargetAttribute, kIMGUIModule, "KovraEngine", "GUITargetAttribute")
void GUITargetAttribute::Describe(aotrun::ClassBuilder<GUITargetAttribute>& builder)
{
    builder.Method<&GUITargetAttribute::GetGUITargetAttrValue>("GetGUITargetAttrValue");
}

int32_t GUITargetAttribute::GetGUITargetAttrValue(Object*, String* methodName)
{
    if (s_Raise)
        aotrun::RaiseByName("System", "InvalidOperationException", "no target");
    return aotrun::StringGetLength(methodName);
}

bool GUIUtility::s_Raise = false;
AOTRUN_REGISTER_CLASS(GUIUtility, kIMGUIModule, "KovraEngine", "GUIUtility")
void GUIUtility::Describe(aotrun::ClassBuilder<GUIUtility>& builder)
{
    builder.Method<&GUIUtility::EndGUIFromException>("EndGUIFromException");
}

bool GUIUtility::EndGUIFromException(Object*)
{
    if (s_Raise)
        aotrun::RaiseByName("System", "InvalidOperationException", "GUI pass broken");
    return true;
}

AOTRUN_REGISTER_CLASS(ContactPoint2D, "KovraEngine.Physics2DModule.dll", "KovraEngine", "ContactPoint2D")
void ContactPoint2D::Describe(aotrun::ClassBuilder<ContactPoint2D>&) {}

AOTRUN_REGISTER_CLASS(DownloadHandler, "KovraEngine.KovraWebRequestModule.dll", "KovraEngine.Networking",
                      "DownloadHandler")
void DownloadHandler::Describe(aotrun::ClassBuilder<DownloadHandler>&) {}

AOTRUN_REGISTER_CLASS(VideoClip, "KovraEngine.VideoModule.dll", "KovraEngine.Video", "VideoClip")
void VideoClip::Describe(aotrun::ClassBuilder<VideoClip>&) {}

AOTRUN_REGISTER_CLASS(Widget, "TestScripts.dll", "TestScripts", "Widget")
void Widget::Describe(aotrun::ClassBuilder<Widget>& builder)
{
    builder.Method<&Widget::Poke>("Poke");
}
} // namespace tabletests
