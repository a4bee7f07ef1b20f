// The test assembly of the class-table and proxy tests: a few script classes registered through the
// kit under the engine's module assembly names (so that the real tables find some entries and miss
// the rest) and under "TestScripts.dll" (for tables built in the tests).
#pragma once
#include "kits/aotrun/Aotrun.h"

namespace tabletests
{
using aotrun::Object;
using aotrun::String;

// --- "KovraEngine.CoreModule.dll" ------------------------------------------------------------------
class EngineObject : public Object // KovraEngine.Object
{
    AOTRUN_CLASS(EngineObject, Object)
    void* m_CachedPtr = nullptr;
};

// KovraEngine.Application: two of its entry points; the others are missing.
class Application : public Object
{
    AOTRUN_CLASS(Application, Object)
    static bool Internal_ApplicationWantsToQuit();
    static void InvokeFocusChanged(bool hasFocus);
    static bool s_WantsToQuit;
    static bool s_Raise; // the entry points raise InvalidOperationException
    static int s_FocusCalls;
    static bool s_LastFocus;
};

// KovraEngine.StackTraceUtility without SetProjectFolder.
class StackTraceUtility : public Object
{
    AOTRUN_CLASS(StackTraceUtility, Object)
};

// KovraEngine.Experimental.Rendering.SupportedRenderingFeatures: answers through the caller's bool.
class SupportedRenderingFeatures : public Object
{
    AOTRUN_CLASS(SupportedRenderingFeatures, Object)
    static void IsLightmapBakeTypeSupportedByRef(int32_t bakeType, void* outSupported);
};

// KovraEngine.Experimental.PlayerLoop.EarlyUpdate with one of its step classes.
class EarlyUpdate : public Object
{
    AOTRUN_CLASS(EarlyUpdate, Object)
    class UpdatePreloading : public Object
    {
        AOTRUN_CLASS(UpdatePreloading, Object)
    };
};

// --- "KovraEngine.IMGUIModule.dll" -------------------------------------------------------------------
class GUIContent : public Object
{
    AOTRUN_CLASS(GUIContent, Object)
    String* m_Text = nullptr;
    Object* m_Image = nullptr;
    String* m_Tooltip = nullptr;
};

class GUIStyle : public Object
{
    AOTRUN_CLASS(GUIStyle, Object)
};

class GUITargetAttribute : public Object
{
    AOTRUN_CLASS(GUITargetAttribute, Object)
    static int32_t GetGUITargetAttrValue(Object* type, String* methodName); // the name's length
    static bool s_Raise;
};

class GUIUtility : public Object
{
    AOTRUN_CLASS(GUIUtility, Object)
    static bool EndGUIFromException(Object* exception); // true
    static bool s_Raise;
};

// --- other module assemblies: one class each, so the assembly is there and the rest is missing ------
class ContactPoint2D : public Object // "KovraEngine.Physics2DModule.dll"
{
    AOTRUN_CLASS(ContactPoint2D, Object)
};

class DownloadHandler : public Object // "KovraEngine.KovraWebRequestModule.dll", none of its methods
{
    AOTRUN_CLASS(DownloadHandler, Object)
};

class VideoClip : public Object // "KovraEngine.VideoModule.dll"
{
    AOTRUN_CLASS(VideoClip, Object)
};

// --- "TestScripts.dll" ---------------------------------------------------------------------------------
class Widget : public Object
{
    AOTRUN_CLASS(Widget, Object)
    static int32_t Poke(int32_t times) { return times; }
};
} // namespace tabletests
