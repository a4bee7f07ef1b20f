// Script logging: the log type, the log-handler and logger interfaces, the logger (enabled flag and
// type filter in front of a handler), the handler that reaches the engine's log, and the static
// Debug class whose members all go through one logger over that handler.
// Filter rule: a disabled logger passes nothing; exceptions pass any filter; filter Exception
// passes only exceptions; otherwise a type passes when it is at most the filter (smaller is more
// severe). The context parameters are engine objects (their instance ID goes to the log record).
#pragma once
#include "kits/aotrun/Aotrun.h"
#include "script-api/core/math/Color.h"
#include "script-api/core/math/Vector.h"

namespace kovraengine
{
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};
} // namespace kovraengine
AOTRUN_ENUM(kovraengine::LogType)

namespace kovraengine
{
class Object;
using ObjectArray = aotrun::Array<aotrun::Object*>;

class ILogHandler
{
    AOTRUN_CLASS(ILogHandler, void)
    virtual void LogFormat(LogType logType, kovraengine::Object* context, aotrun::String* format, ObjectArray* args) = 0;
    virtual void LogException(aotrun::Exception* exception, kovraengine::Object* context) = 0;

protected:
    ~ILogHandler() = default;
};

class ILogger : public ILogHandler
{
    AOTRUN_CLASS(ILogger, void)
    virtual ILogHandler* get_logHandler() = 0;
    virtual void set_logHandler(ILogHandler* handler) = 0;
    virtual bool get_logEnabled() = 0;
    virtual void set_logEnabled(bool enabled) = 0;
    virtual LogType get_filterLogType() = 0;
    virtual void set_filterLogType(LogType type) = 0;
    virtual bool IsLogTypeAllowed(LogType logType) = 0;
    virtual void Log(LogType logType, aotrun::Object* message) = 0;
    virtual void LogWithContext(LogType logType, aotrun::Object* message, kovraengine::Object* context) = 0;
    virtual void LogTagged(aotrun::String* tag, aotrun::Object* message) = 0;
    virtual void LogWarning(aotrun::String* tag, aotrun::Object* message) = 0;
    virtual void LogError(aotrun::String* tag, aotrun::Object* message) = 0;
    virtual void LogFormatNoContext(LogType logType, aotrun::String* format, ObjectArray* args) = 0;

protected:
    ~ILogger() = default;
};

class Logger : public aotrun::Object, public ILogger
{
    AOTRUN_CLASS(Logger, aotrun::Object)
    Logger() = default;
    explicit Logger(ILogHandler* handler) : m_LogHandler(handler) {}
    void Ctor(ILogHandler* handler);

    ILogHandler* m_LogHandler = nullptr;
    bool m_LogEnabled = true;
    LogType m_FilterLogType = LogType::Log;

    ILogHandler* get_logHandler() override { return m_LogHandler; }
    void set_logHandler(ILogHandler* handler) override { m_LogHandler = handler; }
    bool get_logEnabled() override { return m_LogEnabled; }
    void set_logEnabled(bool enabled) override { m_LogEnabled = enabled; }
    LogType get_filterLogType() override { return m_FilterLogType; }
    void set_filterLogType(LogType type) override { m_FilterLogType = type; }

    bool IsLogTypeAllowed(LogType logType) override;
    static aotrun::String* GetString(aotrun::Object* message);

    void Log(LogType logType, aotrun::Object* message) override;
    void LogWithContext(LogType logType, aotrun::Object* message, kovraengine::Object* context) override;
    void LogTagged(aotrun::String* tag, aotrun::Object* message) override;
    void LogWarning(aotrun::String* tag, aotrun::Object* message) override;
    void LogError(aotrun::String* tag, aotrun::Object* message) override;
    void LogFormatNoContext(LogType logType, aotrun::String* format, ObjectArray* args) override;
    void LogFormat(LogType logType, kovraengine::Object* context, aotrun::String* format, ObjectArray* args) override;
    void LogException(aotrun::Exception* exception, kovraengine::Object* context) override;

private:
    void LogTaggedAs(LogType logType, aotrun::String* tag, aotrun::Object* message);
    ILogHandler* RequireHandler();
};

// Formats with EngineStringFormat and hands the text to the engine's log.
class DebugLogHandler : public aotrun::Object, public ILogHandler
{
    AOTRUN_CLASS(DebugLogHandler, aotrun::Object)
    void LogFormat(LogType logType, kovraengine::Object* context, aotrun::String* format, ObjectArray* args) override;
    void LogException(aotrun::Exception* exception, kovraengine::Object* context) override;

    static void Internal_Log(LogType level, aotrun::String* message, kovraengine::Object* context);
    static void Internal_LogException(aotrun::Exception* exception, kovraengine::Object* context);
};

class Debug : public aotrun::Object
{
    AOTRUN_CLASS(Debug, aotrun::Object)
    static ILogger* s_Logger;
    static void StaticCtor();

    static ILogger* get_logger();
    static bool get_isDebugBuild();

    static void Log(aotrun::Object* message);
    static void LogWithContext(aotrun::Object* message, kovraengine::Object* context);
    static void LogFormat(aotrun::String* format, ObjectArray* args);
    static void LogWarning(aotrun::Object* message);
    static void LogWarningWithContext(aotrun::Object* message, kovraengine::Object* context);
    static void LogWarningFormat(aotrun::String* format, ObjectArray* args);
    static void LogWarningFormatWithContext(kovraengine::Object* context, aotrun::String* format, ObjectArray* args);
    static void LogError(aotrun::Object* message);
    static void LogErrorWithContext(aotrun::Object* message, kovraengine::Object* context);
    static void LogErrorFormat(aotrun::String* format, ObjectArray* args);
    static void LogErrorFormatWithContext(kovraengine::Object* context, aotrun::String* format, ObjectArray* args);
    static void LogAssertion(aotrun::Object* message);
    static void LogException(aotrun::Exception* exception);
    static void LogExceptionWithContext(aotrun::Exception* exception, kovraengine::Object* context);

    // Debug lines: white, no duration and depth-tested unless given; a ray goes from start to
    // start + direction.
    static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest);
    static void DrawLineWhite(Vector3 start, Vector3 end) { DrawLine(start, end, Color(1, 1, 1, 1), 0.0f, true); }
    static void DrawLineColored(Vector3 start, Vector3 end, Color color) { DrawLine(start, end, color, 0.0f, true); }
    static void DrawLineFor(Vector3 start, Vector3 end, Color color, float duration)
    {
        DrawLine(start, end, color, duration, true);
    }
    static void DrawRay(Vector3 start, Vector3 direction, Color color, float duration, bool depthTest)
    {
        DrawLine(start, Vector3::op_Addition(start, direction), color, duration, depthTest);
    }
    static void DrawRayWhite(Vector3 start, Vector3 direction) { DrawRay(start, direction, Color(1, 1, 1, 1), 0.0f, true); }
    static void DrawRayColored(Vector3 start, Vector3 direction, Color color) { DrawRay(start, direction, color, 0.0f, true); }
    static void DrawRayFor(Vector3 start, Vector3 direction, Color color, float duration)
    {
        DrawRay(start, direction, color, duration, true);
    }

private:
    static ILogger* Current();
};

// The engine's class-library initialisation entry: installs the script console writer.
class ClassLibraryInitializer : public aotrun::Object
{
    AOTRUN_CLASS(ClassLibraryInitializer, aotrun::Object)
    static void Init();
};
} // namespace kovraengine
