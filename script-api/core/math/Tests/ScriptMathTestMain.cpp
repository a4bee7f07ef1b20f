// Starts the script runtime and registers the math classes and their native halves once, before
// any test runs.
#include "Runtime/Export/MathInternalCalls.h"
#include "kits/aotrun/Aotrun.h"
#include "script-api/core/math/ScriptMath.h"

#include <gtest/gtest.h>

namespace
{
class ScriptMathEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterMathInternalCalls();
        ASSERT_TRUE(aotrun::Initialize());
        kovraengine::RegisterScriptMathClasses();
    }
};
::testing::Environment* const s_scriptMathEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScriptMathEnvironment());
} // namespace
