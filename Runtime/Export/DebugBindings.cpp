// Native halves of KovraEngine.DebugLogHandler and KovraEngine.Debug: a script log line becomes one
// engine log record in script mode; the context object's instance ID is attached only on the main
// thread, where reading the native object is safe.
#include "Runtime/Export/DebugBindings.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
SInt32 DebugBindings_ContextInstanceID(ScriptingObjectPtr context)
{
    if (context == nullptr || !IsMainThread())
        return 0;
    return GetInstanceIDFromScriptingWrapper(context);
}

void DebugLogHandler_CUSTOM_Internal_Log(SInt32 logType, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    const core::string text = ScriptingStringToCoreString(message);
    LogRecord record;
    record.message = text.c_str();
    record.mode = ScriptLogTypeToLogMode(logType);
    record.instanceID = DebugBindings_ContextInstanceID(context);
    LogMessage(record);
}

void DebugLogHandler_CUSTOM_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    LogManagedException(exception, DebugBindings_ContextInstanceID(context));
}

bool Debug_Get_Custom_PropIsDebugBuild()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->isDevelopmentBuild;
}

// Debug lines are an editor aid: the player draws none.
void Debug_CUSTOM_DrawLine_Injected(const void*, const void*, const void*, float, bool) {}
} // namespace

int ScriptLogTypeToLogMode(int scriptLogType)
{
    switch (scriptLogType)
    {
    case 0:
        return kLogModeNoFileAndLine | kLogModeScriptingError;
    case 2:
        return kLogModeNoFileAndLine | kLogModeScriptingWarning;
    case 3:
        return kLogModeNoFileAndLine | kLogModeScriptingLog;
    case 4:
        return kLogModeNoFileAndLine | kLogModeException;
    default: // 1 and every unknown value
        return kLogModeNoFileAndLine | kLogModeAssert;
    }
}

void RegisterDebugBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.DebugLogHandler::Internal_Log", reinterpret_cast<const void*>(&DebugLogHandler_CUSTOM_Internal_Log)},
        {"KovraEngine.DebugLogHandler::Internal_LogException",
         reinterpret_cast<const void*>(&DebugLogHandler_CUSTOM_Internal_LogException)},
        {"KovraEngine.Debug::get_isDebugBuild", reinterpret_cast<const void*>(&Debug_Get_Custom_PropIsDebugBuild)},
        {"KovraEngine.Debug::DrawLine_Injected", reinterpret_cast<const void*>(&Debug_CUSTOM_DrawLine_Injected)},
    };
    RegisterInternalCallEntries(entries);
}
