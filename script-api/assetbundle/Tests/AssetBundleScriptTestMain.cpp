// Starts the script runtime once with the core module and the asset-bundle module, their internal
// calls and their classes, as the player does, before any test.
#include <gtest/gtest.h>

#include "Runtime/AssetBundles/AssetBundleTypes.h"
#include "Runtime/Export/AssetBundleBindings.h"
#include "Runtime/Export/CoreModuleBindings.h"
#include "script-api/assetbundle/AssetBundle.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/Tests/CoreTestSupport.h"

namespace
{
struct AssetBundleScriptTestRegistrar
{
    AssetBundleScriptTestRegistrar()
    {
        coretests::RegisterScriptTestNativeTypes();
        RegisterAssetBundleTypes();
    }
};
AssetBundleScriptTestRegistrar s_assetBundleScriptTestRegistrar;

void AssetBundleScriptTests_InternalCalls()
{
    RegisterCoreModuleInternalCalls();
    RegisterAssetBundleModuleInternalCalls();
}

void AssetBundleScriptTests_Classes()
{
    kovraengine::RegisterCoreModuleScriptClasses();
    kovraengine::RegisterAssetBundleModuleScriptClasses();
}

class AssetBundleScriptTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const coretests::ScriptTestRuntimeSetup setup = {
            &AssetBundleScriptTests_InternalCalls,
            &AssetBundleScriptTests_Classes,
            {{"KovraEngine.dll", 0},
             {"KovraEngine.CoreModule.dll", 2},
             {kovraengine::kAssetBundleModuleAssembly, 2}},
        };
        ASSERT_TRUE(coretests::StartScriptTestRuntime(setup));
    }
};
::testing::Environment* const s_assetBundleScriptTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new AssetBundleScriptTestEnvironment());
} // namespace
