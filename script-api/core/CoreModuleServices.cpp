// Touching each class's StaticClass() registers it (and keeps its object file in the program).
#include "script-api/core/CoreModuleServices.h"

#include "script-api/core/Application.h"
#include "script-api/core/Assert.h"
#include "script-api/core/AsyncOperation.h"
#include "script-api/core/Events.h"
#include "script-api/core/Input.h"
#include "script-api/core/JsonUtility.h"
#include "script-api/core/ScriptableObject.h"
#include "script-api/core/SetupCoroutine.h"
#include "script-api/core/Logging.h"
#include "script-api/core/ManagedStreamHelpers.h"
#include "script-api/core/PlayerPrefs.h"
#include "script-api/core/PropertyName.h"
#include "script-api/core/Resources.h"
#include "script-api/core/ScriptAttributes.h"
#include "script-api/core/SceneManagement.h"
#include "script-api/core/ScriptConsole.h"
#include "script-api/core/StringFormat.h"
#include "script-api/core/SynchronizationContext.h"
#include "script-api/core/Time.h"
#include "script-api/core/YieldInstructions.h"
#include "script-api/core/Screen.h"
#include "script-api/core/SystemInfo.h"
#include "script-api/core/TouchScreenKeyboard.h"
#include "script-api/core/WallClock.h"
#include "script-api/core/PlayerConnectionInternal.h"
#include "script-api/core/MemoryProfiler.h"
#include "script-api/core/CameraSeam.h"
#include "script-api/core/SendMouseEvents.h"
#include "script-api/core/ObjectStack.h"
#include "script-api/core/PlayerConnection.h"

void kovraengine::RegisterCoreModuleServiceClasses()
{
    aotrun::Class* const classes[] = {
        aotrun::ClassOf<LogType>(),
        ILogHandler::StaticClass(),
        ILogger::StaticClass(),
        Logger::StaticClass(),
        DebugLogHandler::StaticClass(),
        Debug::StaticClass(),
        ClassLibraryInitializer::StaticClass(),
        FormatException::StaticClass(),
        TextWriter::StaticClass(),
        Console::StaticClass(),
        KovraLogWriter::StaticClass(),
        StackFrame::StaticClass(),
        StackTrace::StaticClass(),
        StackTraceUtility::StaticClass(),
        UnhandledExceptionHandler::StaticClass(),
        Time::StaticClass(),
        Events::KovraAction::StaticClass(),
        aotrun::ClassOf<ThreadPriority>(),
        Application::StaticClass(),
        BeforeRenderList::StaticClass(),
        BootConfigData::StaticClass(),
        SendOrPostCallback::StaticClass(),
        ManualResetEvent::StaticClass(),
        SynchronizationContext::StaticClass(),
        KovraSynchronizationContext::StaticClass(),
        TrackedReference::StaticClass(),
        PlayerPrefsStoreException::StaticClass(),
        PlayerPrefs::StaticClass(),
        Assertions::AssertionException::StaticClass(),
        Assertions::AssertionMessages::StaticClass(),
        Assertions::Assert::StaticClass(),
        aotrun::ClassOf<SceneManagement::LoadSceneMode>(),
        SceneManagement::Scene::StaticClass(),
        SceneManagement::LoadSceneParameters::StaticClass(),
        SceneManagement::SceneManagerAPIInternal::StaticClass(),
        SceneManagement::SceneManager::StaticClass(),
        Stream::StaticClass(),
        ManagedStreamHelpers::StaticClass(),
        aotrun::ClassOf<KeyCode>(),
        aotrun::ClassOf<IMECompositionMode>(),
        Touch::StaticClass(),
        Input::StaticClass(),
        Events::PersistentCallArguments::StaticClass(),
        Events::InvokableCallBase::StaticClass(),
        Events::InvokableCall::StaticClass(),
        Events::CachedInvokableCall::StaticClass(),
        Events::PersistentListener::StaticClass(),
        Events::InvokableCallList::StaticClass(),
        Events::KovraEventBase::StaticClass(),
        Events::KovraEvent::StaticClass(),
        ScriptableObject::StaticClass(),
        Resources::StaticClass(),
        SerializeField::StaticClass(),
        StartupMethodAttribute::StaticClass(),
        JsonUtility::StaticClass(),
        AsyncOperation::CompletedHandler::StaticClass(),
        AsyncOperation::StaticClass(),
        SetupCoroutine::StaticClass(),
        PropertyName::StaticClass(),
        WaitForEndOfFrame::StaticClass(),
        WaitForFixedUpdate::StaticClass(),
        WaitForSeconds::StaticClass(),
        WaitForSecondsRealtime::StaticClass(),
        WaitUntil::Predicate::StaticClass(),
        WaitUntil::StaticClass(),
        Profiling::Profiler::StaticClass(),
        aotrun::ClassOf<FullScreenMode>(),
        aotrun::ClassOf<ScreenOrientation>(),
        aotrun::ClassOf<ColorSpace>(),
        Resolution::StaticClass(),
        aotrun::Array<Resolution>::StaticClass(), // made by the engine: registered as this C++ type first
        Screen::StaticClass(),
        QualitySettings::StaticClass(),
        aotrun::ClassOf<TouchScreenKeyboardType>(),
        TouchScreenKeyboard_InternalConstructorHelperArguments::StaticClass(),
        TouchScreenKeyboard::StaticClass(),
        aotrun::ClassOf<OperatingSystemFamily>(),
        aotrun::ClassOf<DeviceType>(),
        aotrun::ClassOf<iOS::DeviceGeneration>(),
        SystemInfo::StaticClass(),
        iOS::Device::StaticClass(),
        iOS::LocalNotification::StaticClass(),
        iOS::RemoteNotification::StaticClass(),
        WallClock::StaticClass(),
        PlayerConnectionInternal::StaticClass(),
        Profiling::Memory::Experimental::SnapshotMetadata::StaticClass(),
        Profiling::Memory::Experimental::MemoryProfiler::StaticClass(),
        Profiling::Memory::Experimental::MemoryProfiler::SnapshotCompletedCallback::StaticClass(),
        Profiling::Memory::Experimental::MemoryProfiler::MetadataRequestedCallback::StaticClass(),
        Camera::StaticClass(),
        Display::StaticClass(),
        GUIElement::StaticClass(),
        GUILayer::StaticClass(),
        SendMouseEvents::HitInfo::StaticClass(),
        SendMouseEvents::StaticClass(),
        ObjectStack::StaticClass(),
        networking::MessageEventArgs::StaticClass(),
        networking::INativeConnectionApi::StaticClass(),
        networking::MessageTypeSubscribers::StaticClass(),
        networking::ConnectionEvents::StaticClass(),
        networking::PlayerConnection::StaticClass(),
    };
    (void)classes;
}
