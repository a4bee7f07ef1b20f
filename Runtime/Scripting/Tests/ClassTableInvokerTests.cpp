// Class-table invokers: arguments reach the script method, results come back, a raised exception
// lands in the caller's slot (nothing logged) or is logged without one, and an entry whose lookup
// failed is never called.
#include <gtest/gtest.h>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ClassTables/CoreModuleScriptingClasses.h"
#include "Runtime/Scripting/ClassTables/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Tests/ClassTableTestScripts.h"

// The tables are built before each test, so a capture sees only what the invocation logs.
class ClassTableInvokers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScopedLogCapture buildMessages;
        GetCoreModuleScriptingClasses();
        GetIMGUIModuleScriptingClasses();
        GetXRModuleScriptingClasses();
        GetAudioModuleScriptingClasses();
        GetKovraAnalyticsModuleScriptingClasses();
        tabletests::Application::s_Raise = false;
        tabletests::GUITargetAttribute::s_Raise = false;
        tabletests::GUIUtility::s_Raise = false;
    }
};

TEST_F(ClassTableInvokers, BooleanInvokerReturnsTheResultOrFalseWithTheExceptionInTheSlotOrLogged)
{
    ScopedLogCapture capture;
    tabletests::Application::s_WantsToQuit = true;
    EXPECT_TRUE(CallApplicationWantsToQuit());
    tabletests::Application::s_WantsToQuit = false;
    EXPECT_FALSE(CallApplicationWantsToQuit());
    EXPECT_EQ(capture.Count(), 0u);

    tabletests::Application::s_WantsToQuit = true;
    tabletests::Application::s_Raise = true;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_FALSE(CallApplicationWantsToQuit(&exception));
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(capture.Count(), 0u);

    EXPECT_FALSE(CallApplicationWantsToQuit());
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(LogTypeFromMode(capture.Records()[0].mode), kLogTypeException);
}

TEST_F(ClassTableInvokers, ArgumentsReachTheMethodAndByReferenceResultsComeBack)
{
    const int calls = tabletests::Application::s_FocusCalls;
    CallInvokeFocusChanged(true);
    EXPECT_EQ(tabletests::Application::s_FocusCalls, calls + 1);
    EXPECT_TRUE(tabletests::Application::s_LastFocus);
    CallInvokeFocusChanged(false);
    EXPECT_FALSE(tabletests::Application::s_LastFocus);

    bool supported = false;
    CallIsLightmapBakeTypeSupportedByRef(2, &supported);
    EXPECT_TRUE(supported);
    CallIsLightmapBakeTypeSupportedByRef(1, &supported);
    EXPECT_FALSE(supported);

    EXPECT_EQ(CallGetGUITargetAttrValue(nullptr, "OnGUI"), 5);
    EXPECT_TRUE(CallEndGUIFromException(nullptr));
}

TEST_F(ClassTableInvokers, ModuleInvokersHandTheExceptionToTheSlotOrLogIt)
{
    ScopedLogCapture capture;
    tabletests::GUITargetAttribute::s_Raise = true;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(CallGetGUITargetAttrValue(nullptr, "OnGUI", &exception), 0);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(capture.Count(), 0u);

    tabletests::GUIUtility::s_Raise = true;
    EXPECT_FALSE(CallEndGUIFromException(nullptr));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(LogTypeFromMode(capture.Records()[0].mode), kLogTypeException);
}

TEST_F(ClassTableInvokers, NullEntriesAreNeverCalled)
{
    // Each of these methods is missing from the test assembly: its entry is null, so the invokers
    // return their neutral value without a call (and without a message: the build logged already).
    ASSERT_EQ(GetCoreModuleScriptingClasses().application_Internal_ApplicationQuit, nullptr);
    ASSERT_EQ(GetIMGUIModuleScriptingClasses().guiUtility_MarkGUIChanged, nullptr);
    ScopedLogCapture capture;
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&capture);
    CallApplicationQuit(&exception);
    EXPECT_EQ(exception, nullptr);
    CallExecuteTasks();
    EXPECT_EQ(CallBuiltinRuntimeReflectionSystemNew(), nullptr);
    bool probesTicked = true;
    CallTickRealtimeProbes(nullptr, &probesTicked);
    EXPECT_TRUE(probesTicked);
    CallMarkGUIChanged();
    CallBeginGUI(0, 1, 1);
    CallGUIWindowDelegate(nullptr, 1, 2, nullptr, 0, 10.0f, 20.0f, nullptr);
    CallClearManagedDescriptors();
    CallClearManagedInstances();
    CallInvokeOnAudioManagerUpdate();
    CallSessionStateChanged(1, 2, 3, true);
    EXPECT_EQ(capture.Count(), 0u);
}
