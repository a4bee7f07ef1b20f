// Starts the script runtime once and registers the native halves the tests reach through wrappers.
#include <gtest/gtest.h>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Export/CoreModuleBindings.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "kits/aotrun/Aotrun.h"
#include "script-api/core/ScriptConsole.h"

namespace
{
// The engine reads exception texts through the script side, as the runtime manager arranges it.
ScriptingMethodPtr CoreTestMain_ExceptionExtractor()
{
    return aotrun::FindMethod(KovraEngine::StackTraceUtility::StaticClass(), "ExtractStringFromExceptionInternal", 3,
                              aotrun::kSearchStaticOnly);
}

class CoreApiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetCurrentThreadAsMainThread();
        ASSERT_TRUE(aotrun::Initialize());
        RegisterDebugBindings();
        RegisterScriptConsoleBindings();
        RegisterTimeBindings();
        RegisterApplicationBindings();
        SetScriptingExceptionExtractorLookup(&CoreTestMain_ExceptionExtractor);
    }
};
::testing::Environment* const s_coreApiEnvironment = ::testing::AddGlobalTestEnvironment(new CoreApiEnvironment());
} // namespace
