// Starts the script runtime once with the core module and the 2D physics module's classes, as the
// player does, before any test. The 2D physics internal calls are the tests' own stand-ins.
#include <gtest/gtest.h>

#include "Runtime/Export/CoreModuleBindings.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/Tests/CoreTestSupport.h"
#include "script-api/physics2d/Physics2D.h"

namespace
{
struct Physics2DScriptTestRegistrar
{
    Physics2DScriptTestRegistrar() { coretests::RegisterScriptTestNativeTypes(); }
};
Physics2DScriptTestRegistrar s_physics2DScriptTestRegistrar;

void Physics2DScriptTests_InternalCalls()
{
    RegisterCoreModuleInternalCalls();
}

void Physics2DScriptTests_Classes()
{
    kovraengine::RegisterCoreModuleScriptClasses();
    kovraengine::RegisterPhysics2DModuleScriptClasses();
}

class Physics2DScriptTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const coretests::ScriptTestRuntimeSetup setup = {
            &Physics2DScriptTests_InternalCalls,
            &Physics2DScriptTests_Classes,
            {{"KovraEngine.dll", 0},
             {"KovraEngine.CoreModule.dll", 2},
             {kovraengine::kPhysics2DModuleAssembly, 2}},
        };
        ASSERT_TRUE(coretests::StartScriptTestRuntime(setup));
    }
};
::testing::Environment* const s_physics2DScriptTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new Physics2DScriptTestEnvironment());
} // namespace
