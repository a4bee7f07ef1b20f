// Script runtime start and shutdown, and this module's native class registrations.
#include "Runtime/Scripting/ScriptRuntime.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "kits/aotrun/Aotrun.h"

bool StartScriptingRuntime(const char* configFolder, const char* dataFolder, int argumentCount,
                           const char* const* arguments, RegisterInternalCallsFunction registerInternalCalls)
{
    if (registerInternalCalls != nullptr)
        registerInternalCalls();
    // The kit takes no process arguments and has no debugger agent to configure: the player runs
    // without a managed debugger, so the empty agent option and the arguments change nothing.
    (void)argumentCount;
    (void)arguments;
    aotrun::RuntimeSettings settings;
    settings.startupFlags = 0;
    settings.configDirectory = configFolder != nullptr ? configFolder : "";
    settings.dataDirectory = dataFolder != nullptr ? dataFolder : "";
    settings.domainName = "AOTRUN Root Domain";
    settings.appConfigName = "unused_application_configuration";
    return aotrun::Initialize(settings);
}

void ShutdownScriptingRuntime()
{
    SetScriptStackTraceCallback(nullptr);
    aotrun::Shutdown();
}

void RegisterScriptingTypes()
{
    RegisterNativeType(TextAsset::s_Type);
    RegisterNativeType(ScriptingManager::s_Type);
    RegisterNativeType(ScriptRuntimeManager::s_Type);
}
