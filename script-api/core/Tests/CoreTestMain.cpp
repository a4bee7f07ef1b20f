// Starts the script runtime once, registers the core module's internal calls and its classes, and
// builds the script runtime manager over "KovraEngine.CoreModule.dll", as the player does, before
// any test.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Export/CoreModuleBindings.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptRuntimeManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/Tests/CoreTestSupport.h"

namespace
{
// The native classes, before the type registry is first read.
struct CoreTestRegistrar
{
    CoreTestRegistrar()
    {
        RegisterScriptingTypes();
        RegisterScriptComponentTypes();
        InstallScriptSerializationHooks();
    }
};
CoreTestRegistrar s_coreTestRegistrar;

class CoreTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterCoreModuleInternalCalls();
        ASSERT_TRUE(aotrun::Initialize());
        kovraengine::RegisterCoreModuleScriptClasses();
        InitializeObjectModelSerialization();
        Object::SetPlayMode(true);
        auto* manager = static_cast<ScriptRuntimeManager*>(
            Object::CreateInstanceOfType(ScriptRuntimeManager::GetTypeStatic(), kMemBaseObject));
        manager->SetAssemblyList(dynamic_array<core::string>{"KovraEngine.dll", "KovraEngine.CoreModule.dll", "KovraEngineTests.dll"},
                                 dynamic_array<SInt32>{0, 2, 0});
        // The core table misses the entries of classes built elsewhere: those messages are expected,
        // and kept for the start-up check.
        ScopedLogCapture capture;
        manager->AwakeWithMode(kDidLoadFromDisk);
        for (const CapturedLogRecord& record : capture.Records())
            coretests::StartupLog().push_back(record.message);
    }
};
::testing::Environment* const s_coreTestEnvironment = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment());
} // namespace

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
