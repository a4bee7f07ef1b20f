// Console writer, stack-trace texts and the unhandled-exception handler.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Logging/LogCapture.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/Logging.h"
#include "script-api/core/ScriptConsole.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace consoletests
{
// A script method that asks for the current stack in the ways the engine and scripts do.
class TraceCaller : public aotrun::Object
{
    AOTRUN_CLASS(TraceCaller, aotrun::Object)
    enum Way : int32_t
    {
        kDirect,           // script code calling the utility
        kEngineByName,     // the engine invoking the utility's method by name
        kWithException,    // the exception texts, which end with the current stack
    };
    static aotrun::String* s_Trace;
    static void Run(int32_t way, aotrun::String* label);
    void Nested(int32_t way);
};
aotrun::String* TraceCaller::s_Trace = nullptr;
} // namespace consoletests

AOTRUN_REGISTER_CLASS(consoletests::TraceCaller, "TestScripts.dll", "ConsoleTests", "TraceCaller")
void consoletests::TraceCaller::Describe(aotrun::ClassBuilder<TraceCaller>& builder)
{
    builder.Method<&TraceCaller::Run>("Run");
    builder.Method<&TraceCaller::Nested>("Nested");
}

void consoletests::TraceCaller::Nested(int32_t way)
{
    void* args[] = {&way, nullptr};
    aotrun::Exception* error = nullptr;
    aotrun::Invoke(aotrun::FindMethod(StaticClass(), "Run", 2, 0), nullptr, args, &error);
    EXPECT_EQ(error, nullptr);
}

void consoletests::TraceCaller::Run(int32_t way, aotrun::String*)
{
    aotrun::Exception* error = nullptr;
    switch (way)
    {
    case kDirect:
        s_Trace = kovraengine::StackTraceUtility::ExtractStackTrace();
        break;
    case kEngineByName:
        s_Trace = static_cast<aotrun::String*>(aotrun::Invoke(
            aotrun::FindMethod(kovraengine::StackTraceUtility::StaticClass(), "ExtractStackTrace", 0, 0), nullptr,
            nullptr, &error));
        break;
    case kWithException:
    {
        aotrun::Object* exception = aotrun::New<aotrun::Exception>(aotrun::Str("m"));
        aotrun::Object* message = nullptr;
        aotrun::Object* trace = nullptr;
        void* args[] = {exception, &message, &trace};
        aotrun::Invoke(aotrun::FindMethod(kovraengine::StackTraceUtility::StaticClass(),
                                          "ExtractStringFromExceptionInternal", 3, 0),
                       nullptr, args, &error);
        s_Trace = static_cast<aotrun::String*>(trace);
        break;
    }
    }
    EXPECT_EQ(error, nullptr);
}

namespace
{
std::vector<std::string> s_scriptConsoleTestsPrints;

bool ScriptConsoleTests_Hook(LogType, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    s_scriptConsoleTestsPrints.push_back(text);
    return true;
}

struct ScriptConsoleTests_PrintCapture
{
    ScriptConsoleTests_PrintCapture()
    {
        s_scriptConsoleTestsPrints.clear();
        m_Previous = SetConsoleOutputHook(&ScriptConsoleTests_Hook);
    }
    ~ScriptConsoleTests_PrintCapture() { SetConsoleOutputHook(m_Previous); }
    ConsoleOutputHook m_Previous;
};

aotrun::Array<aotrun::String*>* ScriptConsoleTests_Strings(std::initializer_list<const char*> texts)
{
    auto* array = aotrun::Array<aotrun::String*>::New(int64_t(texts.size()));
    int64_t i = 0;
    for (const char* text : texts)
        (*array)[i++] = aotrun::Str(text);
    return array;
}

kovraengine::StackFrame* ScriptConsoleTests_Frame(const char* nameSpace, const char* className, const char* method,
                                                  aotrun::Array<aotrun::String*>* params, const char* file, int line)
{
    auto* frame = aotrun::New<kovraengine::StackFrame>();
    frame->m_Namespace = nameSpace ? aotrun::Str(nameSpace) : nullptr;
    frame->m_ClassName = className ? aotrun::Str(className) : nullptr;
    frame->m_MethodName = method ? aotrun::Str(method) : nullptr;
    frame->m_ParameterTypes = params;
    frame->m_FileName = file ? aotrun::Str(file) : nullptr;
    frame->m_Line = line;
    return frame;
}

template <class E>
E* ScriptConsoleTests_Exception(const char* message, const char* trace, aotrun::Exception* inner = nullptr)
{
    E* exception = aotrun::New<E>(message ? aotrun::Str(message) : nullptr);
    exception->m_InnerException = inner;
    exception->m_StackTrace = aotrun::Str(trace);
    return exception;
}

void ScriptConsoleTests_Extract(aotrun::Object* exception, std::string& message, std::string& trace)
{
    aotrun::String* messageText = nullptr;
    aotrun::String* traceText = nullptr;
    kovraengine::StackTraceUtility::ExtractStringFromExceptionInternal(exception, aotrun::Out<aotrun::String*>{&messageText},
                                                                       aotrun::Out<aotrun::String*>{&traceText});
    message = CoreTest_Utf8(messageText);
    trace = CoreTest_Utf8(traceText);
}
} // namespace

TEST(KovraLogWriter, ConsoleWritesReachThePlainPrintUnchanged)
{
    kovraengine::ClassLibraryInitializer::Init();
    ASSERT_NE(aotrun::TryCast<kovraengine::KovraLogWriter>(kovraengine::Console::get_Out()), nullptr);
    ScriptConsoleTests_PrintCapture capture;
    kovraengine::Console::WriteLine(aotrun::Str("line one"));
    kovraengine::Console::Write(nullptr);
    kovraengine::Console::Write(aotrun::Str("50%d"));
    kovraengine::KovraLogWriter::WriteStringToKovraLog(nullptr);
    kovraengine::Console::get_Out()->WriteChar(u'x');
    auto* buffer = aotrun::Array<char16_t>::New(4);
    for (int i = 0; i < 4; ++i)
        (*buffer)[i] = char16_t(u'a' + i);
    kovraengine::Console::get_Out()->WriteBuffer(buffer, 1, 2);
    const std::vector<std::string> expected = {"line one", "\n", "50%d", "x", "bc"};
    EXPECT_EQ(s_scriptConsoleTestsPrints, expected);
}

TEST(KovraLogWriter, BufferWriteRejectsInvalidRanges)
{
    kovraengine::KovraLogWriter* writer = aotrun::New<kovraengine::KovraLogWriter>();
    auto* buffer = aotrun::Array<char16_t>::New(3);
    ScriptConsoleTests_PrintCapture capture;
    struct Case
    {
        int32_t index, count;
        const char* raised;
    };
    const Case cases[] = {{-1, 1, "ArgumentOutOfRangeException"},
                          {0, -1, "ArgumentOutOfRangeException"},
                          {2, 2, "ArgumentOutOfRangeException"},
                          {3, 0, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.index << "," << c.count);
        EXPECT_EQ(CoreTest_RaisedClass([&] { writer->WriteBuffer(buffer, c.index, c.count); }), c.raised);
    }
    EXPECT_EQ(CoreTest_RaisedClass([&] { writer->WriteBuffer(nullptr, 0, 0); }), "ArgumentNullException");
}

TEST(StackTraceUtility, ExceptionChainGivesInnermostMessageAndInnerFramesFirst)
{
    auto* inner = ScriptConsoleTests_Exception<aotrun::InvalidOperationException>("inner broke", "at Inner.Run ()\n");
    auto* outer = ScriptConsoleTests_Exception<aotrun::ArgumentException>("outer failed", "at Outer.Call ()\n", inner);
    std::string message, trace;
    ScriptConsoleTests_Extract(outer, message, trace);
    EXPECT_EQ(message, "System.InvalidOperationException: inner broke");
    EXPECT_EQ(trace, "at Inner.Run ()\n\nRethrown as System.ArgumentException: outer failed\nat Outer.Call ()\n\n");
}

TEST(StackTraceUtility, BlankMessageGivesTheClassNameAlone)
{
    const char* const blanks[] = {"", "   ", "\t\n"};
    for (const char* blank : blanks)
    {
        std::string message, trace;
        ScriptConsoleTests_Extract(ScriptConsoleTests_Exception<aotrun::Exception>(blank, "t"), message, trace);
        EXPECT_EQ(message, "System.Exception");
        EXPECT_EQ(trace, "t\n");
    }
    std::string message, trace;
    ScriptConsoleTests_Extract(ScriptConsoleTests_Exception<aotrun::Exception>(nullptr, ""), message, trace);
    EXPECT_EQ(message, "System.Exception");
}

TEST(StackTraceUtility, NullOrNonExceptionObjectsRaiseArgumentException)
{
    std::string message, trace;
    EXPECT_EQ(CoreTest_RaisedClass([&] { ScriptConsoleTests_Extract(nullptr, message, trace); }), "ArgumentException");
    EXPECT_EQ(CoreTest_RaisedClass([&] { ScriptConsoleTests_Extract(aotrun::Str("text"), message, trace); }),
              "ArgumentException");
}

TEST(StackTraceUtility, FramesFormatWithLocationsRelativeToTheProjectFolder)
{
    kovraengine::StackTraceUtility::SetProjectFolder(aotrun::Str("C:\\Game\\"));
    auto* frames = aotrun::Array<kovraengine::StackFrame*>::New(7);
    (*frames)[0] = ScriptConsoleTests_Frame("Game", "Player", "Jump", ScriptConsoleTests_Strings({"System.Single", "System.Int32"}),
                                            "C:/Game/Assets/Player.cs", 12);
    (*frames)[1] = ScriptConsoleTests_Frame("", "Global", "Tick", nullptr, "/elsewhere/Global.cs", 3);
    (*frames)[2] = ScriptConsoleTests_Frame("Game", "NoFile", "Run", nullptr, nullptr, 9);
    (*frames)[3] = ScriptConsoleTests_Frame("KovraEngine", "Debug", "Log", ScriptConsoleTests_Strings({"System.Object"}),
                                            "C:/Game/Debug.cs", 40);
    (*frames)[4] = ScriptConsoleTests_Frame("Game", nullptr, "Orphan", nullptr, "x.cs", 1);
    (*frames)[5] = ScriptConsoleTests_Frame("Game", "Lost", nullptr, nullptr, "x.cs", 1);
    (*frames)[6] = nullptr;
    auto* stackTrace = aotrun::New<kovraengine::StackTrace>();
    stackTrace->m_Frames = frames;
    EXPECT_EQ(CoreTest_Utf8(kovraengine::StackTraceUtility::ExtractFormattedStackTrace(stackTrace)),
              "Game.Player:Jump(System.Single, System.Int32) (at Assets/Player.cs:12)\n"
              "Global:Tick() (at /elsewhere/Global.cs:3)\n"
              "Game.NoFile:Run()\n"
              "KovraEngine.Debug:Log(System.Object)\n");
    kovraengine::StackTraceUtility::SetProjectFolder(aotrun::Str(""));
    EXPECT_EQ(CoreTest_RaisedClass([] { kovraengine::StackTraceUtility::ExtractFormattedStackTrace(nullptr); }),
              "NullReferenceException");
}

TEST(StackTraceUtility, CurrentStackListsTheRunningScriptFramesInnermostFirst)
{
    using consoletests::TraceCaller;
    const std::string frames = "ConsoleTests.TraceCaller:Run(System.Int32, System.String)\n"
                               "ConsoleTests.TraceCaller:Nested(System.Int32)\n";
    struct Case
    {
        TraceCaller::Way way;
        std::string expected;
    };
    // The exception has no trace of its own: its text is the line separator, then the stack.
    const Case cases[] = {{TraceCaller::kDirect, frames},
                          {TraceCaller::kEngineByName, frames},
                          {TraceCaller::kWithException, "\n" + frames}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.way));
        TraceCaller::s_Trace = nullptr;
        int32_t way = c.way;
        void* args[] = {&way};
        aotrun::Exception* error = nullptr;
        aotrun::Invoke(aotrun::FindMethod(TraceCaller::StaticClass(), "Nested", 1, 0), aotrun::New<TraceCaller>(), args,
                       &error);
        EXPECT_EQ(error, nullptr);
        EXPECT_EQ(CoreTest_Utf8(TraceCaller::s_Trace), c.expected);
    }
    // Outside any script frame the stack is empty.
    EXPECT_EQ(CoreTest_Utf8(kovraengine::StackTraceUtility::ExtractStackTrace()), "");
}

TEST(UnhandledExceptionHandler, WorkerThreadExceptionIsLoggedOuterFirstAndDoesNotEndTheProcess)
{
    auto* inner = ScriptConsoleTests_Exception<aotrun::InvalidOperationException>("first cause", "at A ()\n");
    auto* outer = ScriptConsoleTests_Exception<aotrun::ArgumentException>("wrapper", "at B ()\n", inner);
    aotrun::GCHandle handle = aotrun::GCHandleNew(outer, true);
    ScopedLogCapture capture;
    std::thread worker(
        [handle]
        {
            aotrun::ThreadAttach(aotrun::GetDomain());
            kovraengine::UnhandledExceptionHandler::HandleUnhandledException(nullptr, aotrun::GCHandleGetTarget(handle));
        });
    worker.join();
    aotrun::GCHandleFree(handle);
    const std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    // Each record's message is that of the innermost exception of the chain it was logged with.
    for (const CapturedLogRecord& record : records)
    {
        EXPECT_EQ(record.message, "System.InvalidOperationException: first cause");
        EXPECT_EQ(LogTypeFromMode(record.mode), kLogTypeException);
    }
}
