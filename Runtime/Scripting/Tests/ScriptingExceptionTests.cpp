// Script exceptions: the creators' classes and texts, raising from an internal call back into the
// script that called it, and the exception records and stack traces handed to the log system.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/Tests/TestScripts.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"

namespace scriptingtests
{
namespace
{
std::string ExceptionTests_Message(ScriptingExceptionPtr exception)
{
    return aotrun::StringToUtf8(aotrun::ExceptionGetMessage(exception));
}

std::string ExceptionTests_ClassOf(ScriptingExceptionPtr exception)
{
    ScriptingClassPtr klass = ScriptingObjectGetClass(exception);
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
}

// Runs fn as script code would run an internal call, and answers the exception it raised.
template <class Fn>
ScriptingExceptionPtr ExceptionTests_Raised(Fn fn)
{
    try
    {
        fn();
    }
    catch (const aotrun::ScriptException& e)
    {
        return e.Get();
    }
    return nullptr;
}
} // namespace

TEST(ScriptingExceptions, CreatorsMakeTheirClassesWithFormattedMessages)
{
    struct CreatorCase
    {
        ScriptingExceptionPtr exception;
        const char* className;
        const char* message;
    };
    const CreatorCase cases[] = {
        {CreateArgumentException("bad %s %d", "value", 3), "System.ArgumentException", "bad value 3"},
        {CreateNullReferenceException(), "System.NullReferenceException", ""},
        {CreateNullReferenceExceptionFormat("%s is gone", "Enemy"), "System.NullReferenceException",
         "Enemy is gone"},
        {CreateInvalidOperationException("state %c", 'x'), "System.InvalidOperationException", "state x"},
        {CreateIndexOutOfRangeException("index %d", -1), "System.IndexOutOfRangeException", "index -1"},
        {CreateKovraException("engine %s", "says no"), "KovraEngine.KovraException", "engine says no"},
    };
    for (const CreatorCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        ASSERT_NE(c.exception, nullptr);
        EXPECT_EQ(ExceptionTests_ClassOf(c.exception), c.className);
        if (c.message[0] != '\0')
            EXPECT_EQ(ExceptionTests_Message(c.exception), c.message);
        else
            EXPECT_EQ(c.exception->m_Message, nullptr);
    }
    ScriptingExceptionPtr argumentNull = CreateArgumentNullException("target");
    EXPECT_EQ(ExceptionTests_ClassOf(argumentNull), "System.ArgumentNullException");
    EXPECT_EQ(aotrun::StringToUtf8(static_cast<aotrun::ArgumentException*>(argumentNull)->m_ParamName),
              "target");
}

TEST(ScriptingExceptions, LongMessagesAreCutTo5119BytesOnACharacterBoundary)
{
    const std::string ascii(6000, 'a');
    EXPECT_EQ(ExceptionTests_Message(CreateArgumentException("%s", ascii.c_str())).size(), 5119u);
    EXPECT_EQ(ExceptionTests_Message(CreateArgumentException("%s", ascii.substr(0, 5119).c_str())).size(),
              5119u);
    EXPECT_EQ(ExceptionTests_Message(CreateArgumentException("%s", ascii.substr(0, 5118).c_str())).size(),
              5118u);
    // 5118 single bytes and a three-byte character: the character would be cut, so it goes whole.
    const std::string split = ascii.substr(0, 5118) + "\xE2\x82\xAC";
    EXPECT_EQ(ExceptionTests_Message(CreateKovraException("%s", split.c_str())), ascii.substr(0, 5118));
    const std::string fits = ascii.substr(0, 5116) + "\xE2\x82\xAC";
    EXPECT_EQ(ExceptionTests_Message(CreateInvalidOperationException("%s", fits.c_str())), fits);
}

TEST(ScriptingExceptions, RaisingUnwindsToTheCallingScriptCode)
{
    EXPECT_EQ(ExceptionTests_ClassOf(ExceptionTests_Raised([] { RaiseIfNull(static_cast<int*>(nullptr)); })),
              "System.NullReferenceException");
    EXPECT_EQ(ExceptionTests_Message(ExceptionTests_Raised([] { RaiseIfNull(static_cast<int*>(nullptr)); })),
              "(null)");
    int value = 0;
    EXPECT_EQ(RaiseIfNull(&value), &value);

    struct RaiseCase
    {
        ScriptingExceptionPtr raised;
        const char* className;
        const char* message;
    };
    const RaiseCase cases[] = {
        {ExceptionTests_Raised([] { RaiseException("System", "NotSupportedException", "bad %s", "call"); }),
         "System.NotSupportedException", "bad call"},
        {ExceptionTests_Raised([] { RaiseNullReferenceException("%d gone", 5); }),
         "System.NullReferenceException", "5 gone"},
        {ExceptionTests_Raised([] { RaiseArgumentException("arg %d", 2); }), "System.ArgumentException",
         "arg 2"},
        {ExceptionTests_Raised([] { ScriptingRaiseException(CreateIndexOutOfRangeException("at %d", 9)); }),
         "System.IndexOutOfRangeException", "at 9"},
    };
    for (const RaiseCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        ASSERT_NE(c.raised, nullptr);
        EXPECT_EQ(ExceptionTests_ClassOf(c.raised), c.className);
        EXPECT_EQ(ExceptionTests_Message(c.raised), c.message);
    }
    ScriptingExceptionPtr empty = ExceptionTests_Raised([] { RaiseNullReferenceExceptionEmpty(); });
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_Message, nullptr);
}

namespace
{
// An internal call: a receiver whose native object is gone raises into the calling script.
int32_t ExceptionTests_GetHealth(aotrun::Object* self)
{
    ::Object* native = RaiseIfNull(GetCachedPtrFromScriptingWrapper(self));
    return native->GetInstanceID() != 0 ? 100 : 0;
}
} // namespace

TEST(ScriptingExceptions, AnInternalCallRaisesThroughItsScriptCallerToTheInvokeBoundary)
{
    ScriptingInternalCallTableAdd("TestScripts.Calculator::GetHealth",
                                  reinterpret_cast<const void*>(&ExceptionTests_GetHealth));
    ScriptingTestThing* thing = CreateScriptingTestObject<ScriptingTestThing>();
    ScriptingObjectPtr bound = ScriptingObjectNewBound(ThingWrapper::StaticClass(), thing);
    ScopedLogCapture log;
    for (bool destroyed : {false, true})
    {
        SCOPED_TRACE(destroyed);
        if (destroyed)
            DestroyObjectCore(thing);
        ManagedInvocation call(Calculator::StaticClass(), "HealthOf");
        call.AddObject(bound);
        ScriptingExceptionPtr exception = nullptr;
        const SInt32 health = call.InvokeInt(&exception);
        EXPECT_EQ(health, destroyed ? 0 : 101);
        EXPECT_EQ(exception != nullptr, destroyed);
        if (exception != nullptr)
        {
            EXPECT_EQ(ExceptionTests_ClassOf(exception), "System.NullReferenceException");
            EXPECT_EQ(ExceptionTests_Message(exception), "(null)");
        }
    }
    EXPECT_EQ(log.Count(), 1u); // the invocation logged it
}

namespace
{
ScriptingMethodPtr ExceptionTests_Extractor()
{
    return ScriptingFindMethodByName(StackTraceUtility::StaticClass(), "ExtractStringFromExceptionInternal");
}

struct ExceptionTests_Forwarded
{
    std::string message, auxiliary, stripped, full, file;
    int errorNumber, line, mode, identifier;
    SInt32 instanceID;
    bool forward;
};
std::vector<ExceptionTests_Forwarded> s_exceptionTestsForwarded;

void ExceptionTests_Forward(const LogRecord& record, LogType)
{
    s_exceptionTestsForwarded.push_back({record.message, record.auxiliaryText, record.strippedStackTrace,
                                         record.stackTrace, record.file, record.errorNumber, record.line,
                                         record.mode, record.identifier, record.instanceID, record.forward});
}

// Captures both the printed lines (silenced) and the full records handed to the log callbacks.
struct ExceptionTests_ScopedLog
{
    ExceptionTests_ScopedLog()
    {
        s_exceptionTestsForwarded.clear();
        m_Previous = SetLogForwardHandler(ExceptionTests_Forward);
        SetScriptingExceptionExtractorLookup(ExceptionTests_Extractor);
        StackTraceUtility::s_ExtractStringThrows = false;
        StackTraceUtility::s_ExtractStringCalls = 0;
    }
    ~ExceptionTests_ScopedLog()
    {
        SetLogForwardHandler(m_Previous);
        SetScriptingExceptionExtractorLookup(nullptr);
        StackTraceUtility::s_ExtractStringThrows = false;
    }
    ScopedLogCapture m_Capture;
    LogForwardHandler m_Previous;
};

ScriptingExceptionPtr ExceptionTests_WithTrace(const char* message, const char* trace)
{
    ScriptingExceptionPtr exception = CreateInvalidOperationException("%s", message);
    exception->m_StackTrace = aotrun::StringNew(trace);
    return exception;
}
} // namespace

TEST(ScriptingExceptions, LoggedExceptionRecordCarriesMessageTracesAndContext)
{
    ExceptionTests_ScopedLog log;
    const char* raw = "at Game.Enemy.Hit () [0x0001a] in <filename unknown>:0\nat Game.Enemy.Update ()";
    LogManagedException(ExceptionTests_WithTrace("enemy lost", raw), 1234, "Update: ", false);
    ASSERT_EQ(log.m_Capture.Count(), 1u);
    EXPECT_EQ(log.m_Capture.Records()[0].message, "Update: enemy lost"); // prefix, nothing between
    EXPECT_TRUE(s_exceptionTestsForwarded.empty());                      // forwarding was off

    LogManagedException(ExceptionTests_WithTrace("enemy lost", raw), 77);
    ASSERT_EQ(s_exceptionTestsForwarded.size(), 1u);
    const ExceptionTests_Forwarded& record = s_exceptionTestsForwarded[0];
    EXPECT_EQ(record.message, "enemy lost");
    EXPECT_EQ(record.auxiliary, "InvalidOperationException");
    EXPECT_EQ(record.full, raw);
    EXPECT_EQ(record.stripped, "Game.Enemy.Hit ()\nGame.Enemy.Update ()\n");
    EXPECT_EQ(record.errorNumber, 0);
    EXPECT_EQ(record.file, "currently not available on aotrun");
    EXPECT_EQ(record.line, -1);
    EXPECT_EQ(record.mode, 0x100 | 0x20000 | 0x400000);
    EXPECT_EQ(record.instanceID, 77);
    EXPECT_EQ(record.identifier, 0);
    EXPECT_TRUE(record.forward);
}

TEST(ScriptingExceptions, AFailingExtractionIsReportedOnceAndNeverRecurses)
{
    ExceptionTests_ScopedLog log;
    StackTraceUtility::s_ExtractStringThrows = true;
    ScriptingExceptionRecord record;
    record.message = "stale";
    ExtractExceptionMessageAndStackTrace(ExceptionTests_WithTrace("lost", "at Game.A ()"), record);
    EXPECT_EQ(StackTraceUtility::s_ExtractStringCalls, 1);
    EXPECT_TRUE(record.message.empty());
    EXPECT_TRUE(record.stackTrace.empty());
    EXPECT_TRUE(record.rawStackTrace.empty());
    EXPECT_TRUE(record.file.empty());
    EXPECT_EQ(record.line, -1);
    ASSERT_EQ(log.m_Capture.Count(), 1u);
    EXPECT_EQ(log.m_Capture.Records()[0].message, "Couldn't extract exception string from exception (another "
                                                  "exception of class 'NotSupportedException' was "
                                                  "thrown while processing the stack trace)");

    // Logging the first exception: the failure report, then the exception with an empty message.
    log.m_Capture.Clear();
    LogManagedException(ExceptionTests_WithTrace("lost", "at Game.A ()"), 5);
    EXPECT_EQ(StackTraceUtility::s_ExtractStringCalls, 2);
    ASSERT_EQ(log.m_Capture.Count(), 2u);
    EXPECT_EQ(log.m_Capture.Records()[1].message, "");
    EXPECT_EQ(log.m_Capture.Records()[1].instanceID, 5);

    // Without the utility (no script runtime manager) the texts stay empty.
    SetScriptingExceptionExtractorLookup(nullptr);
    ExtractExceptionMessageAndStackTrace(ExceptionTests_WithTrace("lost", "at Game.A ()"), record);
    EXPECT_TRUE(record.message.empty());
    EXPECT_EQ(record.file, "currently not available on aotrun");
}

TEST(ScriptingExceptions, AScriptExceptionFromAnInvokedMethodIsLoggedWithItsRealTrace)
{
    ExceptionTests_ScopedLog log;
    ManagedInvocation fail(Calculator::StaticClass(), "Fail");
    fail.AddInt(3);
    fail.m_ContextInstanceID = 9;
    EXPECT_EQ(fail.Invoke(), nullptr);
    ASSERT_EQ(s_exceptionTestsForwarded.size(), 1u);
    EXPECT_EQ(s_exceptionTestsForwarded[0].message, "failure 3");
    EXPECT_EQ(s_exceptionTestsForwarded[0].auxiliary, "InvalidOperationException");
    EXPECT_NE(s_exceptionTestsForwarded[0].full.find("Calculator"), std::string::npos)
        << s_exceptionTestsForwarded[0].full;
    EXPECT_EQ(s_exceptionTestsForwarded[0].instanceID, 9);
}

namespace
{
struct ExceptionTests_ProviderCase
{
    int mode;
    bool attachedThread;
    bool throws;
    const char* trace;
    std::string expectedFull;
    std::string expectedStripped;
};

void ExceptionTests_RunProvider(const ExceptionTests_ProviderCase& c, std::string& outFull,
                                std::string& outStripped)
{
    StackTraceUtility::s_CurrentTrace = c.trace ? aotrun::StringNew(c.trace) : nullptr;
    StackTraceUtility::s_ExtractTraceThrows = c.throws;
    char full[4096] = "untouched";
    char stripped[4096] = "untouched";
    LogTraceText fullOut{full, sizeof(full)};
    LogTraceText strippedOut{stripped, sizeof(stripped)};
    int line = 12;
    LogStackTraceProvider("message", &strippedOut, &fullOut, 0, "Game.cs", &line, c.mode);
    outFull = full;
    outStripped = stripped;
    StackTraceUtility::s_ExtractTraceThrows = false;
    StackTraceUtility::s_CurrentTrace = nullptr;
}
} // namespace

TEST(ScriptingExceptions, LogStackTraceProviderCases)
{
    const char* trace = "at Game.Enemy.Hit () [0x0001a] in <filename unknown>:0";
    const ExceptionTests_ProviderCase cases[] = {
        {0x1, true, false, trace, std::string(trace) + "\n[Game.cs line 12]", "Game.Enemy.Hit ()\n"},
        {0x1 | 0x4000, true, false, trace, trace, "Game.Enemy.Hit ()\n"}, // bare trace
        {0x1 | 0x40000, true, false, trace, "untouched", "untouched"},    // no trace wanted
        {0x1, false, false, trace, "untouched", "untouched"},             // thread not attached
        {0x1, true, false, "", "", "untouched"},                          // empty: nothing more
        {0x1, true, true, trace, "untouched", "untouched"},               // the utility threw
    };
    ScopedLogCapture silence;
    for (const ExceptionTests_ProviderCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + (c.attachedThread ? " attached" : " detached") +
                     (c.throws ? " throws" : ""));
        std::string full, stripped;
        if (c.attachedThread)
            ExceptionTests_RunProvider(c, full, stripped);
        else
            std::thread([&] { ExceptionTests_RunProvider(c, full, stripped); }).join();
        EXPECT_EQ(full, c.expectedFull);
        EXPECT_EQ(stripped, c.expectedStripped);
    }
}
} // namespace scriptingtests
