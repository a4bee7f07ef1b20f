// The script runtime of the script API's tests, started as the player starts it: internal calls,
// the runtime, the script classes, the object model's serialization, then the script runtime
// manager over the given assemblies.
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "script-api/core/Tests/CoreTestSupport.h"

void coretests::RegisterScriptTestNativeTypes()
{
    RegisterScriptingTypes();
    RegisterScriptComponentTypes();
    InstallScriptSerializationHooks();
}

bool coretests::StartScriptTestRuntime(const ScriptTestRuntimeSetup& setup)
{
    setup.registerInternalCalls();
    if (!aotrun::Initialize())
        return false;
    setup.registerClasses();
    InitializeObjectModelSerialization();
    Object::SetPlayMode(true);
    auto* manager = static_cast<ScriptRuntimeManager*>(
        Object::CreateInstanceOfType(ScriptRuntimeManager::GetTypeStatic(), kMemBaseObject));
    dynamic_array<core::string> names;
    dynamic_array<SInt32> kinds;
    for (const ScriptTestAssembly& assembly : setup.assemblies)
    {
        names.push_back(core::string(assembly.name));
        kinds.push_back(assembly.kind);
    }
    manager->SetAssemblyList(names, kinds);
    // Tables miss the entries of classes built elsewhere: those messages are expected, and kept for
    // the start-up check.
    ScopedLogCapture capture;
    manager->AwakeWithMode(kDidLoadFromDisk);
    for (const CapturedLogRecord& record : capture.Records())
        StartupLog().push_back(record.message);
    return true;
}

std::vector<std::string>& coretests::StartupLog()
{
    static std::vector<std::string> s_lines;
    return s_lines;
}

aotrun::Object* coretests::NewGameObjectWrapper(const char* name, GameObject** outNative)
{
    GameObject* go = CreateGameObject(name);
    if (outNative != nullptr)
        *outNative = go;
    return GetOrCreateScriptingWrapper(go);
}
