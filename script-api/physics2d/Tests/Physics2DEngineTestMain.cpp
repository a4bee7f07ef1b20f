// Starts the script runtime once with the core module, the 2D physics module's classes and the
// tests' own script classes, and registers the real native halves of both modules, as the player
// does, before any test.
#include <gtest/gtest.h>

#include "Modules/Physics2D/ScriptBindings/Physics2DBindings.h"
#include "Runtime/Export/CoreModuleBindings.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/Tests/CoreTestSupport.h"
#include "script-api/physics2d/Physics2D.h"

namespace
{
struct Physics2DEngineTestRegistrar
{
    Physics2DEngineTestRegistrar() { coretests::RegisterScriptTestNativeTypes(); }
};
Physics2DEngineTestRegistrar s_physics2DEngineTestRegistrar;

void Physics2DEngineTests_InternalCalls()
{
    RegisterCoreModuleInternalCalls();
    RegisterPhysics2DModuleInternalCalls();
}

void Physics2DEngineTests_Classes()
{
    kovraengine::RegisterCoreModuleScriptClasses();
    kovraengine::RegisterPhysics2DModuleScriptClasses();
}

class Physics2DEngineTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const coretests::ScriptTestRuntimeSetup setup = {
            &Physics2DEngineTests_InternalCalls,
            &Physics2DEngineTests_Classes,
            {{"KovraEngine.dll", 0},
             {"KovraEngine.CoreModule.dll", 2},
             {kovraengine::kPhysics2DModuleAssembly, 2},
             {"KovraEngineTests.dll", 0}},
        };
        ASSERT_TRUE(coretests::StartScriptTestRuntime(setup));
        InstallCollision2DScriptObjects();
    }
};
::testing::Environment* const s_physics2DEngineTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new Physics2DEngineTestEnvironment());
} // namespace
