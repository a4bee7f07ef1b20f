// Starts the runtime once, on the main thread, before any test runs.
#include "kits/aotrun/Aotrun.h"

#include <gtest/gtest.h>

namespace
{
class AotrunEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(aotrun::Initialize()); }
};
::testing::Environment* const s_aotrunEnvironment =
    ::testing::AddGlobalTestEnvironment(new AotrunEnvironment());
} // namespace
