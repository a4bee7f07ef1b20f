// Starts the script runtime once and registers the core module's internal calls, before any test.
#include <gtest/gtest.h>

#include "Runtime/Export/CoreModuleBindings.h"
#include "kits/aotrun/Aotrun.h"

namespace
{
class CoreTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterCoreModuleInternalCalls();
        ASSERT_TRUE(aotrun::Initialize());
    }
};
::testing::Environment* const s_coreTestEnvironment = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment());
} // namespace
