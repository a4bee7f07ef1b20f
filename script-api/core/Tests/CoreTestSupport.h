// Helpers shared by the script API's tests: catching the script exception a call raises, native
// game objects with their script wrappers, and starting the script runtime as the player does.
#pragma once
#include <string>
#include <vector>

#include "kits/aotrun/Aotrun.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"

class GameObject;

namespace coretests
{
// The script exception the call raised, or null when it returned.
template <class F>
aotrun::Exception* Raised(F&& call)
{
    try
    {
        call();
    }
    catch (const aotrun::ScriptException& e)
    {
        return e.Get();
    }
    return nullptr;
}

inline std::string MessageOf(aotrun::Exception* exception)
{
    return exception != nullptr ? aotrun::StringToUtf8(aotrun::ExceptionGetMessage(exception)) : std::string("<none>");
}

template <class E>
bool IsA(aotrun::Exception* exception)
{
    return exception != nullptr && aotrun::IsInstanceOf(exception, E::StaticClass());
}

inline std::string Utf8(aotrun::String* text)
{
    return aotrun::StringToUtf8(text);
}

// A native game object named as given, with its script wrapper (of the class the test environment
// maps game objects to).
aotrun::Object* NewGameObjectWrapper(const char* name, GameObject** outNative = nullptr);

// What the script runtime manager logged while it started and built its class tables.
std::vector<std::string>& StartupLog();

// The native classes the script tests need; call before the type registry is first read.
void RegisterScriptTestNativeTypes();

struct ScriptTestAssembly
{
    const char* name;
    int kind; // the script runtime manager's assembly kind word
};
struct ScriptTestRuntimeSetup
{
    void (*registerInternalCalls)();
    void (*registerClasses)();
    std::vector<ScriptTestAssembly> assemblies; // in the script runtime manager's order
};
// Starts the script runtime and the script runtime manager once, as the player does; false when
// the runtime does not start.
bool StartScriptTestRuntime(const ScriptTestRuntimeSetup& setup);
} // namespace coretests
