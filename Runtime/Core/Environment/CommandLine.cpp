// Command-line storage and the engine's own switches. The arguments are copied so callers may free
// argv; parsing happens at start-up before other threads query, so reads take no lock.
#include "Runtime/Core/Environment/CommandLine.h"

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Strings/StringUtils.h"

namespace
{
std::vector<std::string>& CommandLine_Arguments()
{
    // Never destroyed: static destructors elsewhere may still ask for a switch.
    static std::vector<std::string>* s_arguments = new std::vector<std::string>();
    return *s_arguments;
}

std::atomic<bool> s_batchMode{false};

int CommandLine_FindSwitch(const char* name)
{
    if (name == nullptr)
        return -1;
    const std::vector<std::string>& arguments = CommandLine_Arguments();
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument.size() >= 2 && argument[0] == '-' &&
            CompareCaseInsensitive(argument.c_str() + 1, name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// The argument after "-" + name, or null when the switch is absent or last.
const char* CommandLine_GetValue(const char* name)
{
    const int index = CommandLine_FindSwitch(name);
    const std::vector<std::string>& arguments = CommandLine_Arguments();
    if (index < 0 || static_cast<size_t>(index) + 1 >= arguments.size())
        return nullptr;
    return arguments[static_cast<size_t>(index) + 1].c_str();
}

bool CommandLine_ParseStackTraceType(const char* text, StackTraceLogType* outType)
{
    static const struct
    {
        const char* name;
        StackTraceLogType type;
    } kTraceTypes[] = {
        {"None", kStackTraceLogNone}, {"ScriptOnly", kStackTraceLogScriptOnly}, {"Full", kStackTraceLogFull}};
    for (const auto& entry : kTraceTypes)
    {
        if (CompareCaseInsensitive(text, entry.name) == 0)
        {
            *outType = entry.type;
            return true;
        }
    }
    return false;
}

void CommandLine_SetAllStackTraceTypes(StackTraceLogType type)
{
    for (int logType = 0; logType < kLogTypeCount; ++logType)
        SetStackTraceLogType(static_cast<LogType>(logType), type);
}
} // namespace

void ParseCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string>& arguments = CommandLine_Arguments();
    arguments.clear();
    for (int i = 0; i < argc && argv != nullptr; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");

    if (HasCommandLineArgument("batchmode"))
        SetBatchMode(true);

    if (HasCommandLineArgument("stackTraceLogType"))
    {
        const char* value = CommandLine_GetValue("stackTraceLogType");
        StackTraceLogType type = kStackTraceLogScriptOnly;
        if (value != nullptr && CommandLine_ParseStackTraceType(value, &type))
            CommandLine_SetAllStackTraceTypes(type);
        else
            LOG_WARNING("Unknown -stackTraceLogType value '%s' (expected None, ScriptOnly or Full); stack "
                        "traces stay as they are",
                        value ? value : "");
    }
    if (HasCommandLineArgument("forceFullStacktrace"))
        CommandLine_SetAllStackTraceTypes(kStackTraceLogFull);
}

bool HasCommandLineArgument(const char* name)
{
    return CommandLine_FindSwitch(name) >= 0;
}

bool IsInteractiveSession()
{
    return !HasCommandLineArgument("batchmode") && !HasCommandLineArgument("automated") &&
           !HasCommandLineArgument("runTests") && !HasCommandLineArgument("runEditorTests");
}

bool IsHeadlessPlayer()
{
    return HasCommandLineArgument("headless") ||
           (HasCommandLineArgument("batchmode") && HasCommandLineArgument("nographics"));
}

void SetBatchMode(bool enabled)
{
    s_batchMode.store(enabled, std::memory_order_relaxed);
}

bool IsBatchMode()
{
    return s_batchMode.load(std::memory_order_relaxed);
}
