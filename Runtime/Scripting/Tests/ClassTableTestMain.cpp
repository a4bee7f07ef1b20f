// Starts the script runtime once and runs the static registration list (which creates the proxy
// registry and registers every proxy), as the program entry does, before any test runs.
#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "kits/aotrun/Aotrun.h"

namespace
{
class ClassTableTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RunStaticInitCallbacks();
        ASSERT_TRUE(aotrun::Initialize());
    }
};
::testing::Environment* const s_classTableTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new ClassTableTestEnvironment());
} // namespace
