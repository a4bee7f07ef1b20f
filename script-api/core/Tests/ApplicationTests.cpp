// Application: the quit-request walk, the log callbacks, the before-render list, quit requests
// through the internal calls and the boot-configuration handle.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Player/PlayerInit.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/Application.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace
{
using kovraengine::Application;

std::vector<std::string> s_applicationTestsCalls;

template <int Id, char Answer> // 'T' true, 'F' false, 'R' raises
bool ApplicationTests_QuitHandler()
{
    s_applicationTestsCalls.push_back(std::to_string(Id));
    if (Answer == 'R')
        aotrun::Raise(aotrun::New<aotrun::InvalidOperationException>(aotrun::Str("handler failed")));
    return Answer == 'T';
}

using ApplicationTests_Factory = Application::WantsToQuitCallback* (*)();
template <int Id, char Answer>
Application::WantsToQuitCallback* ApplicationTests_Make()
{
    return aotrun::MakeDelegateStatic<Application::WantsToQuitCallback, &ApplicationTests_QuitHandler<Id, Answer>>();
}

void ApplicationTests_LogHandlerMain(aotrun::String* message, aotrun::String*, kovraengine::LogType type)
{
    s_applicationTestsCalls.push_back("main:" + CoreTest_Utf8(message) + ":" + std::to_string(int(type)));
}
void ApplicationTests_LogHandlerAny(aotrun::String* message, aotrun::String*, kovraengine::LogType type)
{
    s_applicationTestsCalls.push_back("any:" + CoreTest_Utf8(message) + ":" + std::to_string(int(type)));
}

template <int Id>
void ApplicationTests_BeforeRender()
{
    s_applicationTestsCalls.push_back("render" + std::to_string(Id));
}
bool s_applicationTestsRenderRaises = false;
void ApplicationTests_BeforeRenderMayRaise()
{
    s_applicationTestsCalls.push_back("raiser");
    if (s_applicationTestsRenderRaises)
        aotrun::Raise(aotrun::New<aotrun::InvalidOperationException>(aotrun::Str("render failed")));
}
} // namespace

TEST(Application, QuitRequestWalkStopsAtTheFirstRefusalAndLogsFailingHandlers)
{
    struct Case
    {
        const char* name;
        std::vector<ApplicationTests_Factory> handlers;
        bool result;
        std::vector<std::string> called;
        size_t logged;
    };
    const Case cases[] = {
        {"none", {}, true, {}, 0},
        {"first refuses", {&ApplicationTests_Make<0, 'F'>, &ApplicationTests_Make<1, 'T'>}, false, {"0"}, 0},
        {"second refuses",
         {&ApplicationTests_Make<0, 'T'>, &ApplicationTests_Make<1, 'F'>, &ApplicationTests_Make<2, 'T'>},
         false,
         {"0", "1"},
         0},
        {"raise then agree", {&ApplicationTests_Make<0, 'R'>, &ApplicationTests_Make<1, 'T'>}, true, {"0", "1"}, 1},
        {"raise then refuse", {&ApplicationTests_Make<0, 'R'>, &ApplicationTests_Make<1, 'F'>}, false, {"0", "1"}, 1},
        {"all agree", {&ApplicationTests_Make<0, 'T'>, &ApplicationTests_Make<1, 'T'>}, true, {"0", "1"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Application::WantsToQuitCallback*> added;
        for (ApplicationTests_Factory make : c.handlers)
        {
            added.push_back(make());
            Application::add_wantsToQuit(added.back());
        }
        s_applicationTestsCalls.clear();
        ScopedLogCapture capture;
        EXPECT_EQ(Application::Internal_ApplicationWantsToQuit(), c.result);
        EXPECT_EQ(s_applicationTestsCalls, c.called);
        EXPECT_EQ(capture.Count(), c.logged);
        if (c.logged)
        {
            EXPECT_TRUE(capture.Contains("handler failed"));
        }
        for (Application::WantsToQuitCallback* handler : added)
            Application::remove_wantsToQuit(handler);
        EXPECT_EQ(Application::quitRequestHandlers.Get(), nullptr);
    }
}

TEST(Application, LogCallbackReachesMainThreadHandlersOnlyForMainThreadMessages)
{
    auto* mainHandler = aotrun::MakeDelegateStatic<Application::LogCallback, &ApplicationTests_LogHandlerMain>();
    auto* anyHandler = aotrun::MakeDelegateStatic<Application::LogCallback, &ApplicationTests_LogHandlerAny>();
    Application::add_logMessageReceived(mainHandler);
    Application::add_logMessageReceivedThreaded(anyHandler);
    s_applicationTestsCalls.clear();
    Application::CallLogCallback(aotrun::Str("a"), aotrun::Str(""), kovraengine::LogType::Warning, true);
    Application::CallLogCallback(aotrun::Str("b"), aotrun::Str(""), kovraengine::LogType::Error, false);
    Application::remove_logMessageReceived(mainHandler);
    Application::remove_logMessageReceivedThreaded(anyHandler);
    Application::CallLogCallback(aotrun::Str("c"), aotrun::Str(""), kovraengine::LogType::Log, true);
    const std::vector<std::string> expected = {"main:a:2", "any:a:2", "any:b:0"};
    EXPECT_EQ(s_applicationTestsCalls, expected);
}

TEST(Application, BeforeRenderListRunsInOrderAndReleasesItsLockWhenACallbackRaises)
{
    kovraengine::BeforeRenderList::Add(
        20, aotrun::MakeDelegateStatic<kovraengine::Events::KovraAction, &ApplicationTests_BeforeRender<20>>());
    kovraengine::BeforeRenderList::Add(
        5, aotrun::MakeDelegateStatic<kovraengine::Events::KovraAction, &ApplicationTests_BeforeRender<5>>());
    kovraengine::BeforeRenderList::Add(10, aotrun::MakeDelegateStatic<kovraengine::Events::KovraAction,
                                                                      &ApplicationTests_BeforeRenderMayRaise>());
    kovraengine::BeforeRenderList::Add(15, nullptr);
    s_applicationTestsCalls.clear();
    Application::InvokeOnBeforeRender();
    const std::vector<std::string> expected = {"render5", "raiser", "render20"};
    EXPECT_EQ(s_applicationTestsCalls, expected);

    s_applicationTestsRenderRaises = true;
    EXPECT_EQ(CoreTest_RaisedClass([] { Application::InvokeOnBeforeRender(); }), "InvalidOperationException");
    s_applicationTestsRenderRaises = false;
    bool lockFree = false;
    std::thread other(
        [&lockFree]
        {
            aotrun::ThreadAttach(aotrun::GetDomain());
            lockFree = aotrun::MonitorTryEnter(kovraengine::BeforeRenderList::s_List);
            if (lockFree)
                aotrun::MonitorExit(kovraengine::BeforeRenderList::s_List);
        });
    other.join();
    EXPECT_TRUE(lockFree);
}

TEST(Application, QuitThenCancelInTheSameFrameLeavesNoRequest)
{
    Application::Quit(3);
    EXPECT_TRUE(IsQuitRequested());
    EXPECT_EQ(GetQuitExitCode(), 3);
    Application::CancelQuit();
    EXPECT_FALSE(IsQuitRequested());
    EXPECT_EQ(GetQuitExitCode(), 0);
}

TEST(Application, ScriptSideAnswersAndReceiverChecks)
{
    EXPECT_EQ(Application::get_platform(), 8);
    EXPECT_FALSE(Application::get_isPlatformCode25Or27());
    EXPECT_FALSE(Application::get_runsInsideEditor());
    EXPECT_EQ(CoreTest_RaisedClass([] { Application::IsPlaying(nullptr); }), "NullReferenceException");
    EXPECT_EQ(CoreTest_RaisedClass([] { kovraengine::BootConfigData::WrapBootConfigData(0); }), "ArgumentException");
    EXPECT_EQ(kovraengine::BootConfigData::WrapBootConfigData(0x1234)->m_NativePtr, 0x1234);
}
