// Calls into KovraEngine.Debug by name (see the header).
#include "script-api/core/Internal/ScriptLogging.h"

#include "script-api/core/Object.h"

namespace
{
// The static method of KovraEngine.Debug with that name and parameter count, looked up once.
aotrun::Method* ScriptLogging_Find(aotrun::Method*& slot, const char* name, int32_t paramCount, const char* signature)
{
    if (slot == nullptr)
    {
        aotrun::Class* debug = aotrun::ClassFromName(aotrun::ClassGetImage(kovraengine::Object::StaticClass()),
                                                     "KovraEngine", "Debug");
        slot = debug != nullptr ? aotrun::FindMethod(debug, name, paramCount, aotrun::kSearchStaticOnly) : nullptr;
        if (slot == nullptr)
            aotrun::RaiseByName("System", "MissingMethodException", signature);
    }
    return slot;
}

void ScriptLogging_Invoke(aotrun::Method* method, void** args)
{
    aotrun::Exception* exception = nullptr;
    aotrun::Invoke(method, nullptr, args, &exception);
    if (exception != nullptr)
        aotrun::Raise(exception);
}
} // namespace

void kovraengine::DebugLog(aotrun::Object* message)
{
    static aotrun::Method* s_log = nullptr;
    void* args[] = {message};
    ScriptLogging_Invoke(ScriptLogging_Find(s_log, "Log", 1, "KovraEngine.Debug::Log(System.Object)"), args);
}

void kovraengine::DebugLogWarning(aotrun::Object* message, aotrun::Object* context)
{
    static aotrun::Method* s_logWarning = nullptr;
    void* args[] = {message, context};
    ScriptLogging_Invoke(ScriptLogging_Find(s_logWarning, "LogWarning", 2,
                                            "KovraEngine.Debug::LogWarning(System.Object,KovraEngine.Object)"),
                         args);
}
