#include "script-api/core/Application.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/Object.h"

AOTRUN_REGISTER_ENUM(kovraengine::ThreadPriority, kovraengine::kCoreModuleAssembly, "KovraEngine", "ThreadPriority")
{
    values.Value("Low", kovraengine::ThreadPriority::Low);
    values.Value("BelowNormal", kovraengine::ThreadPriority::BelowNormal);
    values.Value("Normal", kovraengine::ThreadPriority::Normal);
    values.Value("High", kovraengine::ThreadPriority::High);
}

namespace kovraengine
{
AOTRUN_REGISTER_CLASS(Events::KovraAction, kCoreModuleAssembly, "KovraEngine.Events", "KovraAction")
void Events::KovraAction::Describe(aotrun::ClassBuilder<KovraAction>&) {}

AOTRUN_REGISTER_CLASS(Application::LowMemoryCallback, kCoreModuleAssembly, "KovraEngine", "LowMemoryCallback")
void Application::LowMemoryCallback::Describe(aotrun::ClassBuilder<LowMemoryCallback>& builder)
{
    builder.NestedIn<Application>();
}
AOTRUN_REGISTER_CLASS(Application::LogCallback, kCoreModuleAssembly, "KovraEngine", "LogCallback")
void Application::LogCallback::Describe(aotrun::ClassBuilder<LogCallback>& builder)
{
    builder.NestedIn<Application>();
}
AOTRUN_REGISTER_CLASS(Application::FocusCallback, kCoreModuleAssembly, "KovraEngine", "FocusCallback")
void Application::FocusCallback::Describe(aotrun::ClassBuilder<FocusCallback>& builder)
{
    builder.NestedIn<Application>();
}
AOTRUN_REGISTER_CLASS(Application::WantsToQuitCallback, kCoreModuleAssembly, "KovraEngine", "WantsToQuitCallback")
void Application::WantsToQuitCallback::Describe(aotrun::ClassBuilder<WantsToQuitCallback>& builder)
{
    builder.NestedIn<Application>();
}
AOTRUN_REGISTER_CLASS(Application::QuittingCallback, kCoreModuleAssembly, "KovraEngine", "QuittingCallback")
void Application::QuittingCallback::Describe(aotrun::ClassBuilder<QuittingCallback>& builder)
{
    builder.NestedIn<Application>();
}

aotrun::Event<Application::LowMemoryCallback> Application::lowMemoryHandlers;
aotrun::Event<Application::LogCallback> Application::logHandlersMainThread;
aotrun::Event<Application::LogCallback> Application::logHandlersAnyThread;
aotrun::Event<Application::FocusCallback> Application::focusChangedHandlers;
aotrun::Event<Application::WantsToQuitCallback> Application::quitRequestHandlers;
aotrun::Event<Application::QuittingCallback> Application::quittingHandlers;

AOTRUN_REGISTER_CLASS(Application, kCoreModuleAssembly, "KovraEngine", "Application")
void Application::Describe(aotrun::ClassBuilder<Application>& builder)
{
    builder.StaticField("lowMemoryHandlers", &Application::lowMemoryHandlers, aotrun::kFieldPrivate);
    builder.StaticField("logHandlersMainThread", &Application::logHandlersMainThread, aotrun::kFieldPrivate);
    builder.StaticField("logHandlersAnyThread", &Application::logHandlersAnyThread, aotrun::kFieldPrivate);
    builder.StaticField("focusChangedHandlers", &Application::focusChangedHandlers, aotrun::kFieldPrivate);
    builder.StaticField("quitRequestHandlers", &Application::quitRequestHandlers, aotrun::kFieldPrivate);
    builder.StaticField("quittingHandlers", &Application::quittingHandlers, aotrun::kFieldPrivate);
    builder.Method<&Application::Quit>("Quit");
    builder.Method<&Application::QuitWithoutCode>("Quit");
    builder.Method<&Application::CancelQuit>("CancelQuit");
    builder.Method<&Application::get_isPlaying>("get_isPlaying");
    builder.Method<&Application::IsPlaying>("IsPlaying");
    builder.Method<&Application::get_platform>("get_platform");
    builder.Method<&Application::get_runInBackground>("get_runInBackground");
    builder.Method<&Application::set_runInBackground>("set_runInBackground");
    builder.Method<&Application::get_streamingAssetsPath>("get_streamingAssetsPath");
    builder.Method<&Application::get_persistentDataPath>("get_persistentDataPath");
    builder.Method<&Application::get_kovraVersion>("get_kovraVersion");
    builder.Method<&Application::OpenURL>("OpenURL");
    builder.Method<&Application::set_targetFrameRate>("set_targetFrameRate");
    builder.Method<&Application::get_systemLanguage>("get_systemLanguage");
    builder.Method<&Application::set_backgroundLoadingPriority>("set_backgroundLoadingPriority");
    builder.Method<&Application::get_runsInsideEditor>("get_runsInsideEditor");
    builder.Method<&Application::get_isPlatformCode25Or27>("get_isPlatformCode25Or27");
    builder.Method<&Application::add_lowMemory>("add_lowMemory");
    builder.Method<&Application::remove_lowMemory>("remove_lowMemory");
    builder.Method<&Application::add_logMessageReceived>("add_logMessageReceived");
    builder.Method<&Application::remove_logMessageReceived>("remove_logMessageReceived");
    builder.Method<&Application::add_logMessageReceivedThreaded>("add_logMessageReceivedThreaded");
    builder.Method<&Application::remove_logMessageReceivedThreaded>("remove_logMessageReceivedThreaded");
    builder.Method<&Application::add_focusChanged>("add_focusChanged");
    builder.Method<&Application::remove_focusChanged>("remove_focusChanged");
    builder.Method<&Application::add_wantsToQuit>("add_wantsToQuit");
    builder.Method<&Application::remove_wantsToQuit>("remove_wantsToQuit");
    builder.Method<&Application::add_quitting>("add_quitting");
    builder.Method<&Application::remove_quitting>("remove_quitting");
    builder.Method<&Application::InvokeFocusChanged>("InvokeFocusChanged");
    builder.Method<&Application::CallLowMemory>("CallLowMemory");
    builder.Method<&Application::CallLogCallback>("CallLogCallback");
    builder.Method<&Application::InvokeOnBeforeRender>("InvokeOnBeforeRender");
    builder.Method<&Application::Internal_ApplicationWantsToQuit>("Internal_ApplicationWantsToQuit");
    builder.Method<&Application::Internal_ApplicationQuit>("Internal_ApplicationQuit");
}

// --- internal calls ------------------------------------------------------------------------------------
#define KOVRA_APPLICATION_CALL(Fn, signature) return KOVRA_ICALL(Fn, "KovraEngine.Application::" signature)

void Application::Quit(int32_t exitCode)
{
    KOVRA_APPLICATION_CALL(void (*)(int32_t), "Quit(System.Int32)")(exitCode);
}
void Application::QuitWithoutCode()
{
    Quit(0);
}
void Application::CancelQuit()
{
    KOVRA_APPLICATION_CALL(void (*)(), "CancelQuit()")();
}
bool Application::get_isPlaying()
{
    KOVRA_APPLICATION_CALL(bool (*)(), "get_isPlaying()")();
}
bool Application::IsPlaying(kovraengine::Object* object)
{
    KOVRA_APPLICATION_CALL(bool (*)(kovraengine::Object*), "IsPlaying(KovraEngine.Object)")(object);
}
int32_t Application::get_platform()
{
    KOVRA_APPLICATION_CALL(int32_t (*)(), "get_platform()")();
}
bool Application::get_runInBackground()
{
    KOVRA_APPLICATION_CALL(bool (*)(), "get_runInBackground()")();
}
void Application::set_runInBackground(bool value)
{
    KOVRA_APPLICATION_CALL(void (*)(bool), "set_runInBackground(System.Boolean)")(value);
}
aotrun::String* Application::get_streamingAssetsPath()
{
    KOVRA_APPLICATION_CALL(aotrun::String* (*)(), "get_streamingAssetsPath()")();
}
aotrun::String* Application::get_persistentDataPath()
{
    KOVRA_APPLICATION_CALL(aotrun::String* (*)(), "get_persistentDataPath()")();
}
aotrun::String* Application::get_kovraVersion()
{
    KOVRA_APPLICATION_CALL(aotrun::String* (*)(), "get_kovraVersion()")();
}
void Application::OpenURL(aotrun::String* url)
{
    KOVRA_APPLICATION_CALL(void (*)(aotrun::String*), "OpenURL(System.String)")(url);
}
void Application::set_targetFrameRate(int32_t value)
{
    KOVRA_APPLICATION_CALL(void (*)(int32_t), "set_targetFrameRate(System.Int32)")(value);
}
int32_t Application::get_systemLanguage()
{
    KOVRA_APPLICATION_CALL(int32_t (*)(), "get_systemLanguage()")();
}
void Application::set_backgroundLoadingPriority(ThreadPriority value)
{
    KOVRA_APPLICATION_CALL(void (*)(int32_t), "set_backgroundLoadingPriority(KovraEngine.ThreadPriority)")(
        int32_t(value));
}
#undef KOVRA_APPLICATION_CALL

// --- engine-called members -----------------------------------------------------------------------------------
void Application::InvokeFocusChanged(bool focused)
{
    if (FocusCallback* handlers = focusChangedHandlers.Get())
        handlers->Invoke(focused);
}

void Application::CallLowMemory()
{
    if (LowMemoryCallback* handlers = lowMemoryHandlers.Get())
        handlers->Invoke();
}

void Application::CallLogCallback(aotrun::String* message, aotrun::String* stackTrace, LogType type,
                                  bool invokedOnMainThread)
{
    if (invokedOnMainThread)
        if (LogCallback* handlers = logHandlersMainThread.Get())
            handlers->Invoke(message, stackTrace, type);
    if (LogCallback* handlers = logHandlersAnyThread.Get())
        handlers->Invoke(message, stackTrace, type);
}

void Application::InvokeOnBeforeRender()
{
    BeforeRenderList::Invoke();
}

bool Application::Internal_ApplicationWantsToQuit()
{
    WantsToQuitCallback* handlers = quitRequestHandlers.Get();
    if (handlers == nullptr)
        return true;
    aotrun::Array<aotrun::MulticastDelegate*>* list = handlers->GetInvocationList();
    for (uint32_t i = 0; i < list->Length(); ++i)
    {
        WantsToQuitCallback* handler = aotrun::Cast<WantsToQuitCallback>((*list)[i]);
        try
        {
            if (!handler->Invoke())
                return false;
        }
        catch (const aotrun::ScriptException& e)
        {
            // One failing handler must not keep the others from being asked.
            Debug::LogException(e.Get());
        }
    }
    return true;
}

void Application::Internal_ApplicationQuit()
{
    if (QuittingCallback* handlers = quittingHandlers.Get())
        handlers->Invoke();
}

// --- BeforeRenderList -------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(BeforeRenderList::OrderBlock, kCoreModuleAssembly, "KovraEngine", "OrderBlock")
void BeforeRenderList::OrderBlock::Describe(aotrun::ClassBuilder<OrderBlock>& builder)
{
    builder.NestedIn<BeforeRenderList>();
    builder.Field("order", &OrderBlock::order);
    builder.Field("callback", &OrderBlock::callback);
}

aotrun::List<BeforeRenderList::OrderBlock*>* BeforeRenderList::s_List = nullptr;

AOTRUN_REGISTER_CLASS(BeforeRenderList, kCoreModuleAssembly, "KovraEngine", "BeforeRenderList")
void BeforeRenderList::Describe(aotrun::ClassBuilder<BeforeRenderList>& builder)
{
    builder.StaticConstructor(&BeforeRenderList::StaticCtor);
    builder.StaticField("s_List", &BeforeRenderList::s_List, aotrun::kFieldPrivate);
    builder.Method<&BeforeRenderList::Add>("Add");
    builder.Method<&BeforeRenderList::Invoke>("Invoke");
}

void BeforeRenderList::StaticCtor()
{
    s_List = aotrun::New<aotrun::List<OrderBlock*>>();
}

void BeforeRenderList::Add(int32_t order, Events::KovraAction* callback)
{
    aotrun::EnsureClassConstructed<BeforeRenderList>();
    OrderBlock* block = aotrun::New<OrderBlock>();
    block->order = order;
    block->callback = callback;
    aotrun::MonitorScope lock(s_List);
    int32_t at = s_List->get_Count();
    while (at > 0 && s_List->get_Item(at - 1)->order > order)
        --at;
    s_List->Insert(at, block);
}

void BeforeRenderList::Invoke()
{
    aotrun::EnsureClassConstructed<BeforeRenderList>();
    aotrun::MonitorScope lock(s_List); // released by unwinding when a callback raises
    for (int32_t i = 0; i < s_List->get_Count(); ++i)
        if (Events::KovraAction* callback = s_List->get_Item(i)->callback)
            callback->Invoke();
}

// --- BootConfigData ---------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(BootConfigData, kCoreModuleAssembly, "KovraEngine", "BootConfigData")
void BootConfigData::Describe(aotrun::ClassBuilder<BootConfigData>& builder)
{
    builder.Field("m_NativePtr", &BootConfigData::m_NativePtr, aotrun::kFieldPrivate);
    builder.Constructor<&BootConfigData::Ctor>();
    builder.Method<&BootConfigData::WrapBootConfigData>("WrapBootConfigData");
}

void BootConfigData::Ctor(intptr_t handle)
{
    if (handle == 0)
        aotrun::Raise(aotrun::New<aotrun::ArgumentException>(aotrun::Str("A null handle was passed.")));
    m_NativePtr = handle;
}

BootConfigData* BootConfigData::WrapBootConfigData(intptr_t handle)
{
    BootConfigData* data = aotrun::New<BootConfigData>();
    data->Ctor(handle);
    return data;
}
} // namespace kovraengine
