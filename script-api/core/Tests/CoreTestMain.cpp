// Starts the script runtime once, registers the core module's internal calls and its classes, and
// builds the script runtime manager over "KovraEngine.CoreModule.dll", as the player does, before
// any test.
#include <gtest/gtest.h>

#include "Runtime/Export/CoreModuleBindings.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/Tests/CoreTestSupport.h"

namespace
{
// The native classes, before the type registry is first read.
struct CoreTestRegistrar
{
    CoreTestRegistrar() { coretests::RegisterScriptTestNativeTypes(); }
};
CoreTestRegistrar s_coreTestRegistrar;

class CoreTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const coretests::ScriptTestRuntimeSetup setup = {
            &RegisterCoreModuleInternalCalls,
            &kovraengine::RegisterCoreModuleScriptClasses,
            {{"KovraEngine.dll", 0}, {"KovraEngine.CoreModule.dll", 2}, {"KovraEngineTests.dll", 0}},
        };
        ASSERT_TRUE(coretests::StartScriptTestRuntime(setup));
    }
};
::testing::Environment* const s_coreTestEnvironment = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment());
} // namespace
