#include "script-api/core/Logging.h"

#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/InternalCall.h"
#include "script-api/core/Object.h"
#include "script-api/core/ScriptConsole.h"
#include "script-api/core/StringFormat.h"

AOTRUN_REGISTER_ENUM(kovraengine::LogType, kovraengine::kCoreModuleAssembly, "KovraEngine", "LogType")
{
    values.Value("Error", kovraengine::LogType::Error);
    values.Value("Assert", kovraengine::LogType::Assert);
    values.Value("Warning", kovraengine::LogType::Warning);
    values.Value("Log", kovraengine::LogType::Log);
    values.Value("Exception", kovraengine::LogType::Exception);
}

namespace kovraengine
{
namespace
{
const char kLogging_OnePlaceholder[] = "{0}";
const char kLogging_TagPlaceholders[] = "{0}: {1}";
const char kLogging_NullMessage[] = "Null";

ObjectArray* Logging_Args(aotrun::Object* first)
{
    ObjectArray* args = ObjectArray::New(1);
    (*args)[0] = first;
    return args;
}
} // namespace

// --- interfaces ------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(ILogHandler, kCoreModuleAssembly, "KovraEngine", "ILogHandler")
void ILogHandler::Describe(aotrun::ClassBuilder<ILogHandler>& builder)
{
    builder.Method<&ILogHandler::LogFormat>("LogFormat");
    builder.Method<&ILogHandler::LogException>("LogException");
}

AOTRUN_REGISTER_CLASS(ILogger, kCoreModuleAssembly, "KovraEngine", "ILogger")
void ILogger::Describe(aotrun::ClassBuilder<ILogger>& builder)
{
    builder.Implements<ILogHandler>();
    builder.Method<&ILogger::get_logHandler>("get_logHandler");
    builder.Method<&ILogger::set_logHandler>("set_logHandler");
    builder.Method<&ILogger::get_logEnabled>("get_logEnabled");
    builder.Method<&ILogger::set_logEnabled>("set_logEnabled");
    builder.Method<&ILogger::get_filterLogType>("get_filterLogType");
    builder.Method<&ILogger::set_filterLogType>("set_filterLogType");
    builder.Method<&ILogger::IsLogTypeAllowed>("IsLogTypeAllowed");
    builder.Method<&ILogger::Log>("Log");
    builder.Method<&ILogger::LogWithContext>("Log");
    builder.Method<&ILogger::LogTagged>("Log");
    builder.Method<&ILogger::LogWarning>("LogWarning");
    builder.Method<&ILogger::LogError>("LogError");
    builder.Method<&ILogger::LogFormatNoContext>("LogFormat");
}

// --- Logger ----------------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(Logger, kCoreModuleAssembly, "KovraEngine", "Logger")
void Logger::Describe(aotrun::ClassBuilder<Logger>& builder)
{
    builder.Implements<ILogger>().Implements<ILogHandler>();
    builder.Field("<logHandler>k__BackingField", &Logger::m_LogHandler, aotrun::kFieldPrivate);
    builder.Field("<logEnabled>k__BackingField", &Logger::m_LogEnabled, aotrun::kFieldPrivate);
    builder.Field("<filterLogType>k__BackingField", &Logger::m_FilterLogType, aotrun::kFieldPrivate);
    builder.Constructor<&Logger::Ctor>();
    builder.Method<&Logger::get_logHandler>("get_logHandler");
    builder.Method<&Logger::set_logHandler>("set_logHandler");
    builder.Method<&Logger::get_logEnabled>("get_logEnabled");
    builder.Method<&Logger::set_logEnabled>("set_logEnabled");
    builder.Method<&Logger::get_filterLogType>("get_filterLogType");
    builder.Method<&Logger::set_filterLogType>("set_filterLogType");
    builder.Method<&Logger::IsLogTypeAllowed>("IsLogTypeAllowed");
    builder.Method<&Logger::GetString>("GetString");
    builder.Method<&Logger::Log>("Log");
    builder.Method<&Logger::LogWithContext>("Log");
    builder.Method<&Logger::LogTagged>("Log");
    builder.Method<&Logger::LogWarning>("LogWarning");
    builder.Method<&Logger::LogError>("LogError");
    builder.Method<&Logger::LogFormatNoContext>("LogFormat");
    builder.Method<&Logger::LogFormat>("LogFormat");
    builder.Method<&Logger::LogException>("LogException");
}

void Logger::Ctor(ILogHandler* handler)
{
    m_LogHandler = handler;
    m_LogEnabled = true;
    m_FilterLogType = LogType::Log;
}

bool Logger::IsLogTypeAllowed(LogType logType)
{
    if (!m_LogEnabled)
        return false;
    if (logType == LogType::Exception)
        return true;
    if (m_FilterLogType == LogType::Exception)
        return false;
    return int32_t(logType) <= int32_t(m_FilterLogType);
}

aotrun::String* Logger::GetString(aotrun::Object* message)
{
    if (message == nullptr)
        return aotrun::Str(kLogging_NullMessage);
    return InvariantText(message);
}

ILogHandler* Logger::RequireHandler()
{
    if (m_LogHandler == nullptr)
        aotrun::RaiseByName("System", "NullReferenceException",
                            "Object reference not set to an instance of an object.");
    return m_LogHandler;
}

void Logger::Log(LogType logType, aotrun::Object* message)
{
    if (IsLogTypeAllowed(logType))
        RequireHandler()->LogFormat(logType, nullptr, aotrun::Str(kLogging_OnePlaceholder),
                                    Logging_Args(GetString(message)));
}

void Logger::LogWithContext(LogType logType, aotrun::Object* message, kovraengine::Object* context)
{
    if (IsLogTypeAllowed(logType))
        RequireHandler()->LogFormat(logType, context, aotrun::Str(kLogging_OnePlaceholder),
                                    Logging_Args(GetString(message)));
}

void Logger::LogTaggedAs(LogType logType, aotrun::String* tag, aotrun::Object* message)
{
    if (!IsLogTypeAllowed(logType))
        return;
    ObjectArray* args = ObjectArray::New(2);
    (*args)[0] = tag;
    (*args)[1] = GetString(message);
    RequireHandler()->LogFormat(logType, nullptr, aotrun::Str(kLogging_TagPlaceholders), args);
}

void Logger::LogTagged(aotrun::String* tag, aotrun::Object* message)
{
    LogTaggedAs(LogType::Log, tag, message);
}

void Logger::LogWarning(aotrun::String* tag, aotrun::Object* message)
{
    LogTaggedAs(LogType::Warning, tag, message);
}

void Logger::LogError(aotrun::String* tag, aotrun::Object* message)
{
    LogTaggedAs(LogType::Error, tag, message);
}

void Logger::LogFormatNoContext(LogType logType, aotrun::String* format, ObjectArray* args)
{
    if (IsLogTypeAllowed(logType))
        RequireHandler()->LogFormat(logType, nullptr, format, args);
}

void Logger::LogFormat(LogType logType, kovraengine::Object* context, aotrun::String* format, ObjectArray* args)
{
    if (IsLogTypeAllowed(logType))
        RequireHandler()->LogFormat(logType, context, format, args);
}

void Logger::LogException(aotrun::Exception* exception, kovraengine::Object* context)
{
    // Exceptions pass any filter: only the enabled flag is consulted.
    if (m_LogEnabled)
        RequireHandler()->LogException(exception, context);
}

// --- DebugLogHandler -----------------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(DebugLogHandler, kCoreModuleAssembly, "KovraEngine", "DebugLogHandler")
void DebugLogHandler::Describe(aotrun::ClassBuilder<DebugLogHandler>& builder)
{
    builder.Implements<ILogHandler>();
    builder.Method<&DebugLogHandler::Internal_Log>("Internal_Log");
    builder.Method<&DebugLogHandler::Internal_LogException>("Internal_LogException");
    builder.Method<&DebugLogHandler::LogFormat>("LogFormat");
    builder.Method<&DebugLogHandler::LogException>("LogException");
}

void DebugLogHandler::Internal_Log(LogType level, aotrun::String* message, kovraengine::Object* context)
{
    KOVRA_ICALL(void (*)(int32_t, aotrun::String*, kovraengine::Object*), "KovraEngine.DebugLogHandler::Internal_Log(KovraEngine.LogType,System.String,KovraEngine.Object)")(
        int32_t(level), message, context);
}

void DebugLogHandler::Internal_LogException(aotrun::Exception* exception, kovraengine::Object* context)
{
    KOVRA_ICALL(void (*)(aotrun::Exception*, kovraengine::Object*), "KovraEngine.DebugLogHandler::Internal_LogException(System.Exception,KovraEngine.Object)")(exception,
                                                                                                            context);
}

void DebugLogHandler::LogFormat(LogType logType, kovraengine::Object* context, aotrun::String* format, ObjectArray* args)
{
    Internal_Log(logType, EngineStringFormat(format, args), context);
}

void DebugLogHandler::LogException(aotrun::Exception* exception, kovraengine::Object* context)
{
    if (exception == nullptr)
        aotrun::Raise(aotrun::CreateArgumentNullException("exception"));
    Internal_LogException(exception, context);
}

// --- Debug -------------------------------------------------------------------------------------------------
ILogger* Debug::s_Logger = nullptr;

AOTRUN_REGISTER_CLASS(Debug, kCoreModuleAssembly, "KovraEngine", "Debug")
void Debug::Describe(aotrun::ClassBuilder<Debug>& builder)
{
    builder.StaticConstructor(&Debug::StaticCtor);
    builder.StaticField("s_Logger", &Debug::s_Logger, aotrun::kFieldPrivate);
    builder.Method<&Debug::get_logger>("get_logger");
    builder.Method<&Debug::get_isDebugBuild>("get_isDebugBuild");
    builder.Method<&Debug::Log>("Log");
    builder.Method<&Debug::LogWithContext>("Log");
    builder.Method<&Debug::LogFormat>("LogFormat");
    builder.Method<&Debug::LogWarning>("LogWarning");
    builder.Method<&Debug::LogWarningWithContext>("LogWarning");
    builder.Method<&Debug::LogWarningFormat>("LogWarningFormat");
    builder.Method<&Debug::LogWarningFormatWithContext>("LogWarningFormat");
    builder.Method<&Debug::LogError>("LogError");
    builder.Method<&Debug::LogErrorWithContext>("LogError");
    builder.Method<&Debug::LogErrorFormat>("LogErrorFormat");
    builder.Method<&Debug::LogErrorFormatWithContext>("LogErrorFormat");
    builder.Method<&Debug::LogAssertion>("LogAssertion");
    builder.Method<&Debug::LogException>("LogException");
    builder.Method<&Debug::LogExceptionWithContext>("LogException");
    builder.Method<&Debug::DrawLineWhite>("DrawLine");
    builder.Method<&Debug::DrawLineColored>("DrawLine");
    builder.Method<&Debug::DrawLineFor>("DrawLine");
    builder.Method<&Debug::DrawLine>("DrawLine");
    builder.Method<&Debug::DrawRayWhite>("DrawRay");
    builder.Method<&Debug::DrawRayColored>("DrawRay");
    builder.Method<&Debug::DrawRayFor>("DrawRay");
    builder.Method<&Debug::DrawRay>("DrawRay");
}

void Debug::StaticCtor()
{
    DebugLogHandler* handler = aotrun::New<DebugLogHandler>();
    s_Logger = aotrun::New<Logger>(handler);
}

ILogger* Debug::Current()
{
    aotrun::EnsureClassConstructed<Debug>();
    if (s_Logger == nullptr)
        aotrun::RaiseByName("System", "NullReferenceException",
                            "Object reference not set to an instance of an object.");
    return s_Logger;
}

ILogger* Debug::get_logger()
{
    aotrun::EnsureClassConstructed<Debug>();
    return s_Logger;
}

bool Debug::get_isDebugBuild()
{
    return KOVRA_ICALL(bool (*)(), "KovraEngine.Debug::get_isDebugBuild()")();
}

void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    KOVRA_ICALL(void (*)(Vector3*, Vector3*, Color*, float, bool),
                "KovraEngine.Debug::DrawLine_Injected(KovraEngine.Vector3&,KovraEngine.Vector3&,KovraEngine.Color&,"
                "System.Single,System.Boolean)")(&start, &end, &color, duration, depthTest);
}

void Debug::Log(aotrun::Object* message)
{
    Current()->Log(LogType::Log, message);
}
void Debug::LogWithContext(aotrun::Object* message, kovraengine::Object* context)
{
    Current()->LogWithContext(LogType::Log, message, context);
}
void Debug::LogFormat(aotrun::String* format, ObjectArray* args)
{
    Current()->LogFormatNoContext(LogType::Log, format, args);
}
void Debug::LogWarning(aotrun::Object* message)
{
    Current()->Log(LogType::Warning, message);
}
void Debug::LogWarningWithContext(aotrun::Object* message, kovraengine::Object* context)
{
    Current()->LogWithContext(LogType::Warning, message, context);
}
void Debug::LogWarningFormat(aotrun::String* format, ObjectArray* args)
{
    Current()->LogFormatNoContext(LogType::Warning, format, args);
}
void Debug::LogWarningFormatWithContext(kovraengine::Object* context, aotrun::String* format, ObjectArray* args)
{
    Current()->LogFormat(LogType::Warning, context, format, args);
}
void Debug::LogError(aotrun::Object* message)
{
    Current()->Log(LogType::Error, message);
}
void Debug::LogErrorWithContext(aotrun::Object* message, kovraengine::Object* context)
{
    Current()->LogWithContext(LogType::Error, message, context);
}
void Debug::LogErrorFormat(aotrun::String* format, ObjectArray* args)
{
    Current()->LogFormatNoContext(LogType::Error, format, args);
}
void Debug::LogErrorFormatWithContext(kovraengine::Object* context, aotrun::String* format, ObjectArray* args)
{
    Current()->LogFormat(LogType::Error, context, format, args);
}
void Debug::LogAssertion(aotrun::Object* message)
{
    Current()->Log(LogType::Assert, message);
}
void Debug::LogException(aotrun::Exception* exception)
{
    Current()->LogException(exception, nullptr);
}
void Debug::LogExceptionWithContext(aotrun::Exception* exception, kovraengine::Object* context)
{
    Current()->LogException(exception, context);
}

// --- ClassLibraryInitializer -------------------------------------------------------------------------
AOTRUN_REGISTER_CLASS(ClassLibraryInitializer, kCoreModuleAssembly, "KovraEngine", "ClassLibraryInitializer")
void ClassLibraryInitializer::Describe(aotrun::ClassBuilder<ClassLibraryInitializer>& builder)
{
    builder.Method<&ClassLibraryInitializer::Init>("Init");
}

void ClassLibraryInitializer::Init()
{
    KovraLogWriter::Init();
}
} // namespace kovraengine
