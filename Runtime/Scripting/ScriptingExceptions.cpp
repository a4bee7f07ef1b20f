// Script exceptions in both directions: creation and raising for internal calls that a script
// misused, and logging of exceptions that invoked script code threw. Raising is the one place where
// native code unwinds: the runtime's raise throws through the internal call's frames back to the
// script code that called it, and every invoke boundary catches it.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "kits/aotrun/Aotrun.h"

namespace
{
constexpr size_t kExceptionMessageBufferSize = 5120;
const char* const kExceptionFileNotAvailable = "currently not available on aotrun";

ScriptingExceptionExtractorLookup s_extractorLookup = nullptr;

// printf-style into the fixed buffer; a text that does not fit is cut to 5119 bytes, backing off to
// a character boundary so the script side never receives half a UTF-8 sequence.
const char* ScriptingExceptions_Format(char (&buffer)[kExceptionMessageBufferSize], const char* format,
                                       va_list args)
{
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (length < 0)
    {
        buffer[0] = '\0';
        return buffer;
    }
    size_t end = size_t(length) < sizeof(buffer) ? size_t(length) : sizeof(buffer) - 1;
    if (size_t(length) >= sizeof(buffer))
    {
        size_t start = end;
        while (start > 0 && (static_cast<unsigned char>(buffer[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0)
        {
            const unsigned char lead = static_cast<unsigned char>(buffer[start - 1]);
            const size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (end - (start - 1) < needed)
                end = start - 1;
        }
    }
    buffer[end] = '\0';
    return buffer;
}

ScriptingExceptionPtr ScriptingExceptions_New(ScriptingClassPtr klass, const char* message)
{
    if (klass == nullptr || !aotrun::ClassIsSubclassOf(klass, aotrun::Exception::StaticClass()))
        return nullptr;
    auto* exception = static_cast<aotrun::Exception*>(aotrun::ObjectNew(klass));
    if (exception != nullptr && message != nullptr && message[0] != '\0')
        exception->m_Message = aotrun::StringNew(message);
    return exception;
}

ScriptingExceptionPtr ScriptingExceptions_NewSystem(const char* nameSpace, const char* className,
                                                    const char* message)
{
    return ScriptingExceptions_New(aotrun::ClassFromName(aotrun::GetCorlib(), nameSpace, className), message);
}

ScriptingExceptionPtr ScriptingExceptions_NewSystemV(const char* className, const char* format, va_list args)
{
    char buffer[kExceptionMessageBufferSize];
    return ScriptingExceptions_NewSystem("System", className,
                                         ScriptingExceptions_Format(buffer, format, args));
}

const char* ScriptingExceptions_ClassName(ScriptingExceptionPtr exception)
{
    ScriptingClassPtr klass = exception != nullptr ? aotrun::ObjectGetClass(exception) : nullptr;
    return klass != nullptr ? aotrun::ClassGetName(klass) : "";
}
} // namespace

// --- creators --------------------------------------------------------------------------------------------
#define SCRIPTING_EXCEPTIONS_CREATOR(FunctionName, ClassName)                                                \
    ScriptingExceptionPtr FunctionName(const char* format, ...)                                              \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        ScriptingExceptionPtr exception = ScriptingExceptions_NewSystemV(ClassName, format, args);           \
        va_end(args);                                                                                        \
        return exception;                                                                                    \
    }
SCRIPTING_EXCEPTIONS_CREATOR(CreateArgumentException, "ArgumentException")
SCRIPTING_EXCEPTIONS_CREATOR(CreateNullReferenceExceptionFormat, "NullReferenceException")
SCRIPTING_EXCEPTIONS_CREATOR(CreateInvalidOperationException, "InvalidOperationException")
SCRIPTING_EXCEPTIONS_CREATOR(CreateIndexOutOfRangeException, "IndexOutOfRangeException")
#undef SCRIPTING_EXCEPTIONS_CREATOR

ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName)
{
    return aotrun::CreateArgumentNullException(parameterName);
}

ScriptingExceptionPtr CreateNullReferenceException()
{
    return ScriptingExceptions_NewSystem("System", "NullReferenceException", nullptr);
}

ScriptingExceptionPtr CreateKovraException(const char* format, ...)
{
    char buffer[kExceptionMessageBufferSize];
    va_list args;
    va_start(args, format);
    const char* message = ScriptingExceptions_Format(buffer, format, args);
    va_end(args);
    ScriptingClassPtr klass =
        RequireScriptingClass("KovraEngine.CoreModule.dll", "KovraEngine", "KovraException");
    // Without the engine's core module the script still gets an exception carrying the text.
    if (klass == nullptr)
        return ScriptingExceptions_NewSystem("System", "Exception", message);
    return ScriptingExceptions_New(klass, message);
}

// --- raising ---------------------------------------------------------------------------------------------
[[noreturn]] void ScriptingRaiseException(ScriptingExceptionPtr exception)
{
    aotrun::Raise(exception);
}

[[noreturn]] void RaiseException(const char* nameSpace, const char* className, const char* format, ...)
{
    char buffer[kExceptionMessageBufferSize];
    va_list args;
    va_start(args, format);
    const char* message = ScriptingExceptions_Format(buffer, format, args);
    va_end(args);
    ScriptingRaiseException(ScriptingExceptions_NewSystem(nameSpace, className, message));
}

#define SCRIPTING_EXCEPTIONS_RAISER(FunctionName, ClassName)                                                 \
    [[noreturn]] void FunctionName(const char* format, ...)                                                  \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        ScriptingExceptionPtr exception = ScriptingExceptions_NewSystemV(ClassName, format, args);           \
        va_end(args);                                                                                        \
        ScriptingRaiseException(exception);                                                                  \
    }
SCRIPTING_EXCEPTIONS_RAISER(RaiseNullReferenceException, "NullReferenceException")
SCRIPTING_EXCEPTIONS_RAISER(RaiseArgumentException, "ArgumentException")
#undef SCRIPTING_EXCEPTIONS_RAISER

[[noreturn]] void RaiseNullReferenceExceptionEmpty()
{
    ScriptingRaiseException(CreateNullReferenceException());
}

// --- logging ---------------------------------------------------------------------------------------------
void SetScriptingExceptionExtractorLookup(ScriptingExceptionExtractorLookup lookup)
{
    s_extractorLookup = lookup;
}

void ExtractExceptionMessageAndStackTrace(ScriptingExceptionPtr exception,
                                          ScriptingExceptionRecord& outRecord)
{
    outRecord = ScriptingExceptionRecord();
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr stackTrace = nullptr;
    if (ScriptingMethodPtr extractor = s_extractorLookup != nullptr ? s_extractorLookup() : nullptr)
    {
        ManagedInvocation invocation(extractor);
        invocation.AddObject(exception);
        invocation.AddOutObject(reinterpret_cast<ScriptingObjectPtr*>(&message));
        invocation.AddOutObject(reinterpret_cast<ScriptingObjectPtr*>(&stackTrace));
        // Reported here, not by the invocation: logging it there would extract its text through the
        // same utility, which may throw again, without end.
        invocation.m_LogException = false;
        ScriptingExceptionPtr nested = nullptr;
        invocation.Invoke(&nested);
        if (nested != nullptr)
        {
            LOG_ERROR("Couldn't extract exception string from exception (another exception of class '%s' was "
                      "thrown while processing the stack trace)",
                      ScriptingExceptions_ClassName(nested));
            return;
        }
    }
    if (message != nullptr)
        outRecord.message = ScriptingStringToCoreString(message);
    outRecord.rawStackTrace = ScriptingStringToCoreString(stackTrace);
    CleanStackTrace(outRecord.rawStackTrace.c_str(), outRecord.stackTrace);
    outRecord.file = kExceptionFileNotAvailable;
}

void LogManagedException(ScriptingExceptionPtr exception, SInt32 contextInstanceID, const char* prefix,
                         bool forwardToLogCallbacks)
{
    ScriptingExceptionRecord record;
    ExtractExceptionMessageAndStackTrace(exception, record);
    core::string message(kMemTempAlloc);
    if (prefix != nullptr)
        message.assign(prefix);
    message.append(record.message);

    LogRecord log;
    log.message = message.c_str();
    log.auxiliaryText = ScriptingExceptions_ClassName(exception);
    log.strippedStackTrace = record.stackTrace.c_str();
    log.stackTrace = record.rawStackTrace.c_str();
    log.errorNumber = record.errorNumber;
    log.file = record.file.c_str();
    log.line = record.line;
    log.mode = kLogModeScriptingError | kLogModeException | kLogModeStackTraceSupplied;
    log.instanceID = contextInstanceID;
    log.identifier = 0;
    log.forward = forwardToLogCallbacks;
    LogMessage(log);
}

void LogStackTraceProvider(const char* message, LogTraceText* outStrippedTrace, LogTraceText* outFullTrace,
                           int errorNumber, const char* file, int* line, int mode)
{
    (void)message;
    (void)errorNumber;
    if ((mode & kLogModeNoStackTrace) != 0 || !aotrun::ThreadIsAttached())
        return;
    ScriptingClassPtr utility =
        ScriptingClassFromAssembly("KovraEngine.dll", "KovraEngine", "StackTraceUtility");
    ScriptingMethodPtr extract = ScriptingFindMethod(
        utility, "ExtractStackTrace", 0, kScriptingMethodStaticOnly | kScriptingMethodThisClassOnly);
    if (extract == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = aotrun::Invoke(extract, nullptr, nullptr, &exception);
    if (exception != nullptr)
    {
        PrintConsoleMessage("Failed to extract aotrun stacktrace from Log message\n");
        return;
    }
    core::string trace = ScriptingStringToCoreString(static_cast<ScriptingStringPtr>(result));
    if (outFullTrace != nullptr)
        outFullTrace->Assign(trace.c_str());
    if (trace.empty())
        return;
    if ((mode & kLogModeNoFileAndLine) == 0)
    {
        // The trace and the logging call's own place, as the log window shows them.
        const int lineNumber = line != nullptr ? *line : 0;
        const int needed =
            std::snprintf(nullptr, 0, "%s\n[%s line %d]", trace.c_str(), file ? file : "", lineNumber);
        core::string withPlace(kMemTempAlloc);
        withPlace.resize(size_t(needed));
        std::snprintf(withPlace.data(), size_t(needed) + 1, "%s\n[%s line %d]", trace.c_str(),
                      file ? file : "", lineNumber);
        trace = withPlace;
    }
    if (outFullTrace != nullptr)
        outFullTrace->Assign(trace.c_str());
    core::string cleaned(kMemTempAlloc);
    CleanStackTrace(trace.c_str(), cleaned);
    if (outStrippedTrace != nullptr)
        outStrippedTrace->Assign(cleaned.c_str());
}
