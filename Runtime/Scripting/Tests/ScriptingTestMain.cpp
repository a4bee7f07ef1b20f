// Starts the script runtime once, on the main thread, before any test runs.
#include <gtest/gtest.h>

#include "kits/aotrun/Aotrun.h"

namespace
{
class ScriptingTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(aotrun::Initialize()); }
};
::testing::Environment* const s_scriptingTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScriptingTestEnvironment());
} // namespace
