// Script exceptions as native code meets them. Going in: an internal call that a script misused
// creates an exception and raises it with ScriptingRaiseException, which does not return (it
// unwinds the internal call's frames back to the script code that called it; nothing else in the
// engine raises). Coming out: an exception that invoked script code threw is logged here with its
// message and a cleaned stack trace. The log system's script stack traces come from here too.
#pragma once
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct LogTraceText;

// One exception as it is handed to the log system.
struct ScriptingExceptionRecord
{
    core::string message;
    core::string stackTrace;    // cleaned (CleanStackTrace)
    core::string rawStackTrace; // as the script side returned it
    int errorNumber = 0;
    core::string file;
    int line = -1;
};

// Creators: a new exception object, not raised. Messages are formatted printf-style into a
// 5120-byte buffer; longer texts are cut to 5119 bytes.
ScriptingExceptionPtr CreateArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName);
ScriptingExceptionPtr CreateNullReferenceException();
ScriptingExceptionPtr CreateNullReferenceExceptionFormat(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateInvalidOperationException(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateIndexOutOfRangeException(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
// KovraEngine.KovraException from "KovraEngine.CoreModule.dll".
ScriptingExceptionPtr CreateKovraException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Raises the exception into the script code that called the current internal call.
[[noreturn]] void ScriptingRaiseException(ScriptingExceptionPtr exception);
// Creates an exception of the named class-library class with the formatted message and raises it.
[[noreturn]] void RaiseException(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceExceptionEmpty();

// The pointer unchanged; a null one raises NullReferenceException "(null)".
template <class T>
inline T* RaiseIfNull(T* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("(null)");
    return pointer;
}

// Fills the record through the script side's StackTraceUtility; never lets an exception escape.
void ExtractExceptionMessageAndStackTrace(ScriptingExceptionPtr exception,
                                          ScriptingExceptionRecord& outRecord);
// Logs one exception record: the message (after the prefix, when given, with nothing between), the
// exception's class name as auxiliary text, the cleaned and raw traces, the context instance ID.
void LogManagedException(ScriptingExceptionPtr exception, SInt32 contextInstanceID = 0,
                         const char* prefix = nullptr, bool forwardToLogCallbacks = true);

// StackTraceUtility.ExtractStringFromExceptionInternal of the core-module table, or null while the
// script runtime manager is missing or being destroyed. Installed by the manager; null uninstalls.
typedef ScriptingMethodPtr (*ScriptingExceptionExtractorLookup)();
void SetScriptingExceptionExtractorLookup(ScriptingExceptionExtractorLookup lookup);

// The log system's script stack-trace callback (SetScriptStackTraceCallback): installed by the
// script runtime manager. Does nothing on threads not attached to the script runtime.
void LogStackTraceProvider(const char* message, LogTraceText* outStrippedTrace, LogTraceText* outFullTrace,
                           int errorNumber, const char* file, int* line, int mode);

// Cleans a script stack trace for display: drops runtime-internal and wrapper frames, shortens
// engine frames, and turns "at M [0x..] in file:line" into "M (at file:line)". Appends to out; a
// null text leaves out untouched.
void CleanStackTrace(const char* text, core::string& out);
