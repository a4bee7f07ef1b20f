// What the script component benchmarks share: stand-ins for the engine script classes the script
// cache recognises (KovraEngine.Object and ScriptBehaviour in the core module), the start-up of the
// native types and the kit, and a script runtime manager over the core module and "BenchScripts.dll".
// Each benchmark program is one source file that includes this once: it registers the classes.
#pragma once
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "kits/aotrun/Aotrun.h"

namespace benchscripts
{
constexpr const char* kBenchCoreModule = "KovraEngine.CoreModule.dll";

class EngineObject : public aotrun::Object
{
    AOTRUN_CLASS(EngineObject, aotrun::Object)
    void* m_CachedPtr = nullptr;
};
AOTRUN_REGISTER_CLASS(EngineObject, kBenchCoreModule, "KovraEngine", "Object")
void EngineObject::Describe(aotrun::ClassBuilder<EngineObject>& builder)
{
    builder.Field("m_CachedPtr", &EngineObject::m_CachedPtr, aotrun::kFieldPrivate);
}
class EngineScriptBehaviour : public EngineObject
{
    AOTRUN_CLASS(EngineScriptBehaviour, EngineObject)
};
AOTRUN_REGISTER_CLASS(EngineScriptBehaviour, kBenchCoreModule, "KovraEngine", "ScriptBehaviour")
void EngineScriptBehaviour::Describe(aotrun::ClassBuilder<EngineScriptBehaviour>&) {}

struct BenchScriptStart
{
    BenchScriptStart()
    {
        RegisterScriptingTypes();
        RegisterScriptComponentTypes();
        InstallScriptSerializationHooks();
        aotrun::Initialize();
        Object::SetPlayMode(true);
    }
};
const BenchScriptStart s_benchScriptStart;

// Once per program; true the first time.
inline bool WakeBenchScriptRuntime()
{
    static bool s_awake = false;
    if (s_awake)
        return false;
    s_awake = true;
    auto* manager = static_cast<ScriptRuntimeManager*>(
        Object::CreateInstanceOfType(ScriptRuntimeManager::GetTypeStatic(), kMemBaseObject));
    manager->SetAssemblyList(dynamic_array<core::string>{"KovraEngine.dll", kBenchCoreModule, "BenchScripts.dll"},
                             dynamic_array<SInt32>{0, 2, 0});
    ScopedLogCapture quiet; // the core table misses most of its entries here
    manager->AwakeWithMode(kDidLoadFromDisk);
    return true;
}
} // namespace benchscripts
