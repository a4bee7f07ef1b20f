// The logger: its filter rule, the text of message objects and what reaches the handler.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "script-api/core/Logging.h"
#include "script-api/core/Object.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace LoggerTests
{
// Records every call it receives, formatted with its own arguments.
class RecordingHandler : public aotrun::Object, public kovraengine::ILogHandler
{
    AOTRUN_CLASS(RecordingHandler, aotrun::Object)
    void LogFormat(kovraengine::LogType logType, kovraengine::Object* context, aotrun::String* format,
                   kovraengine::ObjectArray* args) override
    {
        std::string entry = std::to_string(int(logType)) + "|" + CoreTest_Utf8(format);
        for (uint32_t i = 0; args && i < args->Length(); ++i)
            entry += "|" + CoreTest_Utf8(aotrun::Cast<aotrun::String>((*args)[i]));
        entry += context ? "|ctx" : "";
        s_Calls.push_back(entry);
    }
    void LogException(aotrun::Exception*, kovraengine::Object* context) override
    {
        s_Calls.push_back(std::string("exception") + (context ? "|ctx" : ""));
    }
    static std::vector<std::string> s_Calls;
};
std::vector<std::string> RecordingHandler::s_Calls;
} // namespace LoggerTests

AOTRUN_REGISTER_CLASS(LoggerTests::RecordingHandler, "TestScripts.dll", "LoggerTests", "RecordingHandler")
void LoggerTests::RecordingHandler::Describe(aotrun::ClassBuilder<RecordingHandler>& builder)
{
    builder.Implements<kovraengine::ILogHandler>();
}

namespace
{

kovraengine::Logger* LoggerTests_NewLogger()
{
    LoggerTests::RecordingHandler::s_Calls.clear();
    return aotrun::New<kovraengine::Logger>(aotrun::New<LoggerTests::RecordingHandler>());
}

struct LoggerTests_FilterCase
{
    bool enabled;
    kovraengine::LogType filter;
    kovraengine::LogType type;
    bool passes;
};

const LoggerTests_FilterCase kLoggerTests_FilterCases[] = {
    {false, kovraengine::LogType::Log, kovraengine::LogType::Error, false},      {false, kovraengine::LogType::Log, kovraengine::LogType::Exception, false},
    {true, kovraengine::LogType::Log, kovraengine::LogType::Error, true},        {true, kovraengine::LogType::Log, kovraengine::LogType::Assert, true},
    {true, kovraengine::LogType::Log, kovraengine::LogType::Warning, true},      {true, kovraengine::LogType::Log, kovraengine::LogType::Log, true},
    {true, kovraengine::LogType::Log, kovraengine::LogType::Exception, true},    {true, kovraengine::LogType::Error, kovraengine::LogType::Error, true},
    {true, kovraengine::LogType::Error, kovraengine::LogType::Exception, true},   {true, kovraengine::LogType::Error, kovraengine::LogType::Warning, false},
    {true, kovraengine::LogType::Error, kovraengine::LogType::Log, false},       {true, kovraengine::LogType::Error, kovraengine::LogType::Assert, false},
    {true, kovraengine::LogType::Exception, kovraengine::LogType::Exception, true}, {true, kovraengine::LogType::Exception, kovraengine::LogType::Error, false},
    {true, kovraengine::LogType::Exception, kovraengine::LogType::Log, false},   {true, kovraengine::LogType::Warning, kovraengine::LogType::Warning, true},
    {true, kovraengine::LogType::Warning, kovraengine::LogType::Assert, true},   {true, kovraengine::LogType::Warning, kovraengine::LogType::Log, false},
};
} // namespace

TEST(Logger, ConstructorDefaultsAreEnabledWithFilterLog)
{
    kovraengine::Logger* logger = aotrun::New<kovraengine::Logger>();
    logger->m_LogEnabled = false;
    logger->m_FilterLogType = kovraengine::LogType::Error;
    aotrun::Object* handler = aotrun::New<LoggerTests::RecordingHandler>();
    logger->Ctor(static_cast<LoggerTests::RecordingHandler*>(handler));
    EXPECT_TRUE(logger->get_logEnabled());
    EXPECT_EQ(logger->get_filterLogType(), kovraengine::LogType::Log);
    EXPECT_EQ(logger->get_logHandler(), static_cast<LoggerTests::RecordingHandler*>(handler));
}

TEST(Logger, FilterTableDecidesWhatReachesTheHandler)
{
    for (const LoggerTests_FilterCase& c : kLoggerTests_FilterCases)
    {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " filter " << int(c.filter) << " type "
                                        << int(c.type));
        kovraengine::Logger* logger = LoggerTests_NewLogger();
        logger->set_logEnabled(c.enabled);
        logger->set_filterLogType(c.filter);
        EXPECT_EQ(logger->IsLogTypeAllowed(c.type), c.passes);
        if (c.type == kovraengine::LogType::Exception)
            logger->LogException(aotrun::New<aotrun::Exception>(aotrun::Str("boom")), nullptr);
        else
            logger->Log(c.type, aotrun::Str("m"));
        EXPECT_EQ(LoggerTests::RecordingHandler::s_Calls.size(), c.passes ? 1u : 0u);
    }
}

TEST(Logger, MembersHandTheHandlerTheirTypeFormatAndArguments)
{
    kovraengine::Logger* logger = LoggerTests_NewLogger();
    kovraengine::Object* context = aotrun::New<kovraengine::Object>();
    logger->Log(kovraengine::LogType::Warning, aotrun::Str("plain"));
    logger->LogWithContext(kovraengine::LogType::Error, aotrun::Str("withContext"), context);
    logger->LogTagged(aotrun::Str("Net"), aotrun::Str("up"));
    logger->LogWarning(aotrun::Str("Net"), aotrun::Str("slow"));
    logger->LogError(aotrun::Str("Net"), nullptr);
    kovraengine::ObjectArray* args = kovraengine::ObjectArray::New(1);
    (*args)[0] = aotrun::Str("x");
    logger->LogFormat(kovraengine::LogType::Log, context, aotrun::Str("<{0}>"), args);
    logger->LogException(aotrun::New<aotrun::Exception>(aotrun::Str("e")), context);

    const std::vector<std::string> expected = {
        "2|{0}|plain",        "0|{0}|withContext|ctx", "3|{0}: {1}|Net|up", "2|{0}: {1}|Net|slow",
        "0|{0}: {1}|Net|Null", "3|<{0}>|x|ctx",        "exception|ctx"};
    EXPECT_EQ(LoggerTests::RecordingHandler::s_Calls, expected);
}

TEST(Logger, NullHandlerRaisesOnlyForMessagesThatPassTheFilter)
{
    kovraengine::Logger* logger = aotrun::New<kovraengine::Logger>(nullptr);
    logger->set_filterLogType(kovraengine::LogType::Error);
    EXPECT_EQ(CoreTest_RaisedClass([&] { logger->Log(kovraengine::LogType::Log, aotrun::Str("dropped")); }), "");
    EXPECT_EQ(CoreTest_RaisedClass([&] { logger->Log(kovraengine::LogType::Error, aotrun::Str("kept")); }),
              "NullReferenceException");
}

TEST(Logger, MessageTextOfNullNumbersAndObjects)
{
    struct Case
    {
        aotrun::Object* message;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, "Null"},
        {aotrun::BoxOf(0.1f), "0.1"},
        {aotrun::BoxOf(1.5), "1.5"},
        {aotrun::BoxOf(-2.25f), "-2.25"},
        {aotrun::BoxOf(int32_t(-7)), "-7"},
        {aotrun::Str("text"), "text"},
    };
    // A locale with a decimal comma must not change the texts.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    const bool commaLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CoreTest_Utf8(kovraengine::Logger::GetString(c.message)), c.text);
    }
    if (commaLocale)
        std::setlocale(LC_NUMERIC, saved.c_str());
}
