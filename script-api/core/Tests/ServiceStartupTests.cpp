// The engine-called members of the service classes are found when the script runtime manager
// builds its core-module table: every entry is set and the start-up log names none of the classes.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "script-api/core/Tests/CoreTestSupport.h"

TEST(CoreModuleServicesStartup, EngineCalledMembersAreFoundWithoutReports)
{
    const CoreModuleScriptingClasses& table = GetCoreModuleScriptingClasses();
    const void* const found[] = {
        table.application_Internal_ApplicationWantsToQuit, table.application_CallLogCallback,
        table.application_CallLowMemory,                   table.application_Internal_ApplicationQuit,
        table.application_InvokeFocusChanged,              table.application_InvokeOnBeforeRender,
        table.bootConfigData_WrapBootConfigData,           table.classLibraryInitializer_Init,
        table.stackTraceUtility_ExtractStackTrace,         table.stackTraceUtility_ExtractStringFromExceptionInternal,
        table.stackTraceUtility_SetProjectFolder,          table.unhandledExceptionHandler_RegisterUECatcher,
        table.kovraSynchronizationContext_ExecutePendingTasks, table.kovraSynchronizationContext_ExecuteTasks,
        table.kovraSynchronizationContext_InitializeSynchronizationContext,
        table.sceneManager, table.sceneManager_Internal_SceneLoaded, table.sceneManager_Internal_SceneUnloaded,
        table.sceneManager_Internal_ActiveSceneChanged,
    };
    for (size_t i = 0; i < sizeof(found) / sizeof(found[0]); ++i)
        EXPECT_NE(found[i], nullptr) << "entry " << i;
    const char* const classes[] = {"Application", "BootConfigData", "ClassLibraryInitializer", "StackTraceUtility",
                                   "UnhandledExceptionHandler", "KovraSynchronizationContext", "SceneManagement.SceneManager"};
    for (const std::string& line : coretests::StartupLog())
        for (const char* name : classes)
        {
            const std::string suffix = std::string("]KovraEngine.") + name;
            EXPECT_FALSE(line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
                << line;
        }
}
