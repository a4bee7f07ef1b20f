// KovraEngine.Application: process-wide facts, quitting, and the events the engine raises into
// scripts (focus, low memory, log messages, before-render, quit request, quitting), plus the
// before-render callback list and the boot-configuration handle.
// The quit-request walk: no handlers means quit; otherwise each handler in order, the first false
// answer cancels; a handler that raises is logged and the walk goes on.
#pragma once
#include "kits/aotrun/ClassLibrary/Delegates.h"
#include "kits/aotrun/ClassLibrary/List.h"
#include "script-api/core/Logging.h"

namespace kovraengine
{
namespace Events
{
// The parameterless callback of the serializable events and of the before-render list.
class KovraAction : public aotrun::DelegateOf<void()>
{
    AOTRUN_CLASS(KovraAction, aotrun::MulticastDelegate)
};
} // namespace Events

enum class ThreadPriority : int32_t
{
    Low = 0,
    BelowNormal = 1,
    Normal = 2,
    High = 4,
};
} // namespace kovraengine
AOTRUN_ENUM(kovraengine::ThreadPriority)

namespace kovraengine
{
class Object;

class Application : public aotrun::Object
{
    AOTRUN_CLASS(Application, aotrun::Object)

    class LowMemoryCallback : public aotrun::DelegateOf<void()>
    {
        AOTRUN_CLASS(LowMemoryCallback, aotrun::MulticastDelegate)
    };
    class LogCallback : public aotrun::DelegateOf<void(aotrun::String*, aotrun::String*, LogType)>
    {
        AOTRUN_CLASS(LogCallback, aotrun::MulticastDelegate)
    };
    class FocusCallback : public aotrun::DelegateOf<void(bool)>
    {
        AOTRUN_CLASS(FocusCallback, aotrun::MulticastDelegate)
    };
    class WantsToQuitCallback : public aotrun::DelegateOf<bool()>
    {
        AOTRUN_CLASS(WantsToQuitCallback, aotrun::MulticastDelegate)
    };
    class QuittingCallback : public aotrun::DelegateOf<void()>
    {
        AOTRUN_CLASS(QuittingCallback, aotrun::MulticastDelegate)
    };

    static aotrun::Event<LowMemoryCallback> lowMemoryHandlers;
    static aotrun::Event<LogCallback> logHandlersMainThread;
    static aotrun::Event<LogCallback> logHandlersAnyThread;
    static aotrun::Event<FocusCallback> focusChangedHandlers;
    static aotrun::Event<WantsToQuitCallback> quitRequestHandlers;
    static aotrun::Event<QuittingCallback> quittingHandlers;

    // Internal calls.
    static void Quit(int32_t exitCode);
    static void QuitWithoutCode();
    static void CancelQuit();
    static bool get_isPlaying();
    static bool IsPlaying(kovraengine::Object* object);
    static int32_t get_platform();
    static bool get_runInBackground();
    static void set_runInBackground(bool value);
    static aotrun::String* get_streamingAssetsPath();
    static aotrun::String* get_persistentDataPath();
    static aotrun::String* get_kovraVersion();
    static void OpenURL(aotrun::String* url);
    static void set_targetFrameRate(int32_t value);
    static int32_t get_systemLanguage();
    static void set_backgroundLoadingPriority(ThreadPriority value);

    // Script-side members.
    static bool get_runsInsideEditor() { return false; }
    static bool get_isPlatformCode25Or27() { return (get_platform() & ~2) == 25; }

    // Subscriptions.
    static void add_lowMemory(LowMemoryCallback* handler) { lowMemoryHandlers.Add(handler); }
    static void remove_lowMemory(LowMemoryCallback* handler) { lowMemoryHandlers.Remove(handler); }
    static void add_logMessageReceived(LogCallback* handler) { logHandlersMainThread.Add(handler); }
    static void remove_logMessageReceived(LogCallback* handler) { logHandlersMainThread.Remove(handler); }
    static void add_logMessageReceivedThreaded(LogCallback* handler) { logHandlersAnyThread.Add(handler); }
    static void remove_logMessageReceivedThreaded(LogCallback* handler) { logHandlersAnyThread.Remove(handler); }
    static void add_focusChanged(FocusCallback* handler) { focusChangedHandlers.Add(handler); }
    static void remove_focusChanged(FocusCallback* handler) { focusChangedHandlers.Remove(handler); }
    static void add_wantsToQuit(WantsToQuitCallback* handler) { quitRequestHandlers.Add(handler); }
    static void remove_wantsToQuit(WantsToQuitCallback* handler) { quitRequestHandlers.Remove(handler); }
    static void add_quitting(QuittingCallback* handler) { quittingHandlers.Add(handler); }
    static void remove_quitting(QuittingCallback* handler) { quittingHandlers.Remove(handler); }

    // Called by the engine, by name.
    static void InvokeFocusChanged(bool focused);
    static void CallLowMemory();
    static void CallLogCallback(aotrun::String* message, aotrun::String* stackTrace, LogType type,
                                bool invokedOnMainThread);
    static void InvokeOnBeforeRender();
    static bool Internal_ApplicationWantsToQuit();
    static void Internal_ApplicationQuit();
};

// The callbacks run once per rendered frame, in list order, under the list's lock.
class BeforeRenderList : public aotrun::Object
{
    AOTRUN_CLASS(BeforeRenderList, aotrun::Object)
    class OrderBlock : public aotrun::Object
    {
        AOTRUN_CLASS(OrderBlock, aotrun::Object)
        int32_t order = 0;
        Events::KovraAction* callback = nullptr;
    };
    static aotrun::List<OrderBlock*>* s_List;
    static void StaticCtor();
    static void Add(int32_t order, Events::KovraAction* callback); // kept sorted by order, stable
    static void Invoke();
};

// The engine's boot configuration, as a handle.
class BootConfigData : public aotrun::Object
{
    AOTRUN_CLASS(BootConfigData, aotrun::Object)
    intptr_t m_NativePtr = 0;
    void Ctor(intptr_t handle); // zero raises ArgumentException
    static BootConfigData* WrapBootConfigData(intptr_t handle);
};
} // namespace kovraengine
