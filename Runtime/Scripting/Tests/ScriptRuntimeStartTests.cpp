// The script layer's whole life, end to end over the test assembly, as the process runs it once:
// the static registrations, StartScriptingRuntime (internal calls before the runtime, then the root
// domain), the ScriptRuntimeManager wake-up (assembly map, synchronization context, unhandled-
// exception catcher, class tables and common classes, proxies, project folder, native class tables,
// stack-trace provider, loaded-assemblies callbacks), its destruction and ShutdownScriptingRuntime.
// It shuts the runtime down, so it is the only test of its executable.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Callbacks/StaticInitCallbacks.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTableLists.h"
#include "Runtime/Scripting/Proxies/ScriptingProxyRegistry.h"
#include "Runtime/Scripting/ScriptRuntime.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/Tests/ManagerTestScripts.h"

namespace managertests
{

namespace
{
std::vector<std::string> s_startTestSteps;
std::string s_startTestTrace;

int StartTest_Answer()
{
    return 42;
}

void StartTest_RegisterInternalCalls()
{
    RegisterInternalCall("ManagerTests.Probe::Answer", reinterpret_cast<const void*>(&StartTest_Answer));
    RegisterInternalCall("ManagerTests.Probe::Again", reinterpret_cast<const void*>(&StartTest_Answer));
}

void StartTest_SeeInternalCall(const char* name, const void*)
{
    s_startTestSteps.push_back(std::string("internal call ") + name +
                               (aotrun::IsInitialized() ? " (runtime up)" : " (before the runtime)"));
}

void StartTest_CatchTrace(const LogRecord& record, LogType)
{
    s_startTestTrace = record.strippedStackTrace;
}

bool StartTest_HasScriptTrace()
{
    s_startTestTrace.clear();
    ScopedLogCapture capture;
    LOG_ERROR("probe");
    return !s_startTestTrace.empty();
}

// What is in place when a step runs: the assembly map (a class only assembly 0's fallback finds),
// the common classes, the native class table, the stack-trace provider.
std::string StartTest_State()
{
    const ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    std::string state;
    state += ScriptingClassFromAssembly("KovraEngine.dll", "KovraEngine", "Object") != nullptr ? " map" : "";
    state += manager != nullptr && manager->GetCommonClasses().string != nullptr ? " common" : "";
    state += manager != nullptr &&
                     manager->GetScriptClassForRuntimeType(GameObject::GetTypeStatic()->runtimeTypeIndex)
                 ? " classes"
                 : "";
    state += StartTest_HasScriptTrace() ? " trace" : "";
    return state;
}

void StartTest_Step(const std::string& step)
{
    s_startTestSteps.push_back(step + ":" + StartTest_State());
}

void StartTest_BuildTable()
{
    StartTest_Step("table built");
}
void StartTest_ReleaseTable()
{
    StartTest_Step("table released");
}
void StartTest_ProxyInit()
{
    StartTest_Step("proxy init");
}
void StartTest_ProxyReset()
{
    StartTest_Step("proxy reset");
}
void StartTest_AssembliesLoaded()
{
    StartTest_Step("assemblies loaded");
}

StaticInitNode s_startTestProxyNode;
void StartTest_RegisterProxy(void*)
{
    RegisterScriptingProxy(GetScriptingProxyRegistry(), "::Scripting::ManagerTests::StartProbeProxy",
                           &StartTest_ProxyInit, &StartTest_ProxyReset);
}
} // namespace

TEST(ScriptRuntimeStart, StartWakeDestroyAndShutdownRunInOrder)
{
    // The process entry: static registrations (the proxies among them) before anything else.
    RegisterStaticInitCallbacks(&s_startTestProxyNode, &StartTest_RegisterProxy, nullptr, 0, nullptr);
    RunStaticInitCallbacks();
    EXPECT_GT(GetScriptingProxyRegistry().GetCount(), 1u);
    RegisterScriptingClassTable(&StartTest_BuildTable, &StartTest_ReleaseTable);
    RegisterInternalCallHook(&StartTest_SeeInternalCall);
    GetEngineCallbacks().logMessage.Register(&StartTest_CatchTrace);
    GetEngineCallbacks().afterScriptAssembliesLoaded.Register(&StartTest_AssembliesLoaded);

    const char* arguments[] = {"kovra"};
    ASSERT_TRUE(StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments,
                                      &StartTest_RegisterInternalCalls));
    ASSERT_NE(ScriptingDomainGet(), nullptr);
    EXPECT_STREQ(aotrun::DomainGetName(ScriptingDomainGet()), "AOTRUN Root Domain");
    EXPECT_EQ(ResolveInternalCall("ManagerTests.Probe::Answer(System.Int32)"),
              reinterpret_cast<const void*>(&StartTest_Answer));

    SetManagerTestObserver(&StartTest_Step);
    ScriptRuntimeManager* manager = CreateAwakeManagerTestManager();
    SetManagerTestObserver(nullptr);
    const std::vector<std::string> started = {
        "internal call ManagerTests.Probe::Answer (before the runtime)",
        "internal call ManagerTests.Probe::Again (before the runtime)",
        "synchronization context: map",
        "unhandled exception catcher: map",
        "table built: map",
        "proxy init: map common",
        "project folder: map common",
        "assemblies loaded: map common classes trace",
    };
    EXPECT_EQ(s_startTestSteps, started);

    s_startTestSteps.clear();
    DestroyManagerTestManager(manager);
    // The manager has left its slot by then (and the provider went first): the steps see nothing.
    const std::vector<std::string> destroyed = {"proxy reset:", "table released:"};
    EXPECT_EQ(s_startTestSteps, destroyed);
    EXPECT_FALSE(StartTest_HasScriptTrace());

    // A provider still installed when the runtime goes (no manager was ever destroyed) goes with it.
    SetScriptStackTraceCallback(&LogStackTraceProvider);
    ShutdownScriptingRuntime();
    EXPECT_FALSE(StartTest_HasScriptTrace());
    GetEngineCallbacks().logMessage.Unregister(&StartTest_CatchTrace);
    GetEngineCallbacks().afterScriptAssembliesLoaded.Unregister(&StartTest_AssembliesLoaded);
}
} // namespace managertests
