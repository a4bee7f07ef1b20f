// Native halves of KovraEngine.KovraLogWriter and KovraEngine.UnhandledExceptionHandler: script
// console text goes to the engine's plain console print as it is; an unhandled script exception on
// the main thread leaves its three texts for the crash reporter and ends the process with a trap.
#include <csignal>
#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/DebugBindings.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
// Fixed storage: the crash reporter reads it after the trap, when allocating is no longer safe.
char s_unhandledTypeName[256];
char s_unhandledMessage[4096];
char s_unhandledStackTrace[16384];

void ScriptConsole_CopyText(ScriptingStringPtr text, char* out, size_t capacity)
{
    const core::string utf8 = ScriptingStringToCoreString(text); // null gives ""
    const size_t length = utf8.size() < capacity - 1 ? utf8.size() : capacity - 1;
    std::memcpy(out, utf8.c_str(), length);
    out[length] = '\0';
}

void KovraLogWriter_CUSTOM_WriteStringToKovraLogImpl(ScriptingStringPtr text)
{
    if (text == nullptr)
        return;
    const core::string utf8 = ScriptingStringToCoreString(text);
    ConsolePrintPlain(utf8.c_str());
}

void UnhandledExceptionHandler_CUSTOM_iOSNativeUnhandledExceptionHandler(ScriptingStringPtr typeName,
                                                                          ScriptingStringPtr message,
                                                                          ScriptingStringPtr stackTrace)
{
    if (!IsMainThread())
        return;
    ScriptConsole_CopyText(typeName, s_unhandledTypeName, sizeof(s_unhandledTypeName));
    ScriptConsole_CopyText(message, s_unhandledMessage, sizeof(s_unhandledMessage));
    ScriptConsole_CopyText(stackTrace, s_unhandledStackTrace, sizeof(s_unhandledStackTrace));
    std::raise(SIGTRAP);
}
} // namespace

UnhandledScriptExceptionTexts GetUnhandledScriptExceptionTexts()
{
    return {s_unhandledTypeName, s_unhandledMessage, s_unhandledStackTrace};
}

void RegisterScriptConsoleBindings()
{
    const InternalCallEntry entries[] = {
        {"KovraEngine.KovraLogWriter::WriteStringToKovraLogImpl",
         reinterpret_cast<const void*>(&KovraLogWriter_CUSTOM_WriteStringToKovraLogImpl)},
        {"KovraEngine.UnhandledExceptionHandler::iOSNativeUnhandledExceptionHandler",
         reinterpret_cast<const void*>(&UnhandledExceptionHandler_CUSTOM_iOSNativeUnhandledExceptionHandler)},
    };
    RegisterInternalCallEntries(entries);
}
