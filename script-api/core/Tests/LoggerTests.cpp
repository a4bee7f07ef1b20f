// The logger: its filter rule, the text of message objects and what reaches the handler.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "script-api/core/Logging.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

namespace LoggerTests
{
// Records every call it receives, formatted with its own arguments.
class RecordingHandler : public aotrun::Object, public KovraEngine::ILogHandler
{
    AOTRUN_CLASS(RecordingHandler, aotrun::Object)
    void LogFormat(KovraEngine::LogType logType, aotrun::Object* context, aotrun::String* format,
                   KovraEngine::ObjectArray* args) override
    {
        std::string entry = std::to_string(int(logType)) + "|" + CoreTest_Utf8(format);
        for (uint32_t i = 0; args && i < args->Length(); ++i)
            entry += "|" + CoreTest_Utf8(aotrun::Cast<aotrun::String>((*args)[i]));
        entry += context ? "|ctx" : "";
        s_Calls.push_back(entry);
    }
    void LogException(aotrun::Exception*, aotrun::Object* context) override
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
    builder.Implements<KovraEngine::ILogHandler>();
}

namespace
{

KovraEngine::Logger* LoggerTests_NewLogger()
{
    LoggerTests::RecordingHandler::s_Calls.clear();
    return aotrun::New<KovraEngine::Logger>(aotrun::New<LoggerTests::RecordingHandler>());
}

struct LoggerTests_FilterCase
{
    bool enabled;
    KovraEngine::LogType filter;
    KovraEngine::LogType type;
    bool passes;
};

const LoggerTests_FilterCase kLoggerTests_FilterCases[] = {
    {false, KovraEngine::LogType::Log, KovraEngine::LogType::Error, false},      {false, KovraEngine::LogType::Log, KovraEngine::LogType::Exception, false},
    {true, KovraEngine::LogType::Log, KovraEngine::LogType::Error, true},        {true, KovraEngine::LogType::Log, KovraEngine::LogType::Assert, true},
    {true, KovraEngine::LogType::Log, KovraEngine::LogType::Warning, true},      {true, KovraEngine::LogType::Log, KovraEngine::LogType::Log, true},
    {true, KovraEngine::LogType::Log, KovraEngine::LogType::Exception, true},    {true, KovraEngine::LogType::Error, KovraEngine::LogType::Error, true},
    {true, KovraEngine::LogType::Error, KovraEngine::LogType::Exception, true},   {true, KovraEngine::LogType::Error, KovraEngine::LogType::Warning, false},
    {true, KovraEngine::LogType::Error, KovraEngine::LogType::Log, false},       {true, KovraEngine::LogType::Error, KovraEngine::LogType::Assert, false},
    {true, KovraEngine::LogType::Exception, KovraEngine::LogType::Exception, true}, {true, KovraEngine::LogType::Exception, KovraEngine::LogType::Error, false},
    {true, KovraEngine::LogType::Exception, KovraEngine::LogType::Log, false},   {true, KovraEngine::LogType::Warning, KovraEngine::LogType::Warning, true},
    {true, KovraEngine::LogType::Warning, KovraEngine::LogType::Assert, true},   {true, KovraEngine::LogType::Warning, KovraEngine::LogType::Log, false},
};
} // namespace

TEST(Logger, ConstructorDefaultsAreEnabledWithFilterLog)
{
    KovraEngine::Logger* logger = aotrun::New<KovraEngine::Logger>();
    logger->m_LogEnabled = false;
    logger->m_FilterLogType = KovraEngine::LogType::Error;
    aotrun::Object* handler = aotrun::New<LoggerTests::RecordingHandler>();
    logger->Ctor(static_cast<LoggerTests::RecordingHandler*>(handler));
    EXPECT_TRUE(logger->get_logEnabled());
    EXPECT_EQ(logger->get_filterLogType(), KovraEngine::LogType::Log);
    EXPECT_EQ(logger->get_logHandler(), static_cast<LoggerTests::RecordingHandler*>(handler));
}

TEST(Logger, FilterTableDecidesWhatReachesTheHandler)
{
    for (const LoggerTests_FilterCase& c : kLoggerTests_FilterCases)
    {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " filter " << int(c.filter) << " type "
                                        << int(c.type));
        KovraEngine::Logger* logger = LoggerTests_NewLogger();
        logger->set_logEnabled(c.enabled);
        logger->set_filterLogType(c.filter);
        EXPECT_EQ(logger->IsLogTypeAllowed(c.type), c.passes);
        if (c.type == KovraEngine::LogType::Exception)
            logger->LogException(aotrun::New<aotrun::Exception>(aotrun::Str("boom")), nullptr);
        else
            logger->Log(c.type, aotrun::Str("m"));
        EXPECT_EQ(LoggerTests::RecordingHandler::s_Calls.size(), c.passes ? 1u : 0u);
    }
}

TEST(Logger, MembersHandTheHandlerTheirTypeFormatAndArguments)
{
    KovraEngine::Logger* logger = LoggerTests_NewLogger();
    aotrun::Object* context = aotrun::New<aotrun::Object>();
    logger->Log(KovraEngine::LogType::Warning, aotrun::Str("plain"));
    logger->LogWithContext(KovraEngine::LogType::Error, aotrun::Str("withContext"), context);
    logger->LogTagged(aotrun::Str("Net"), aotrun::Str("up"));
    logger->LogWarning(aotrun::Str("Net"), aotrun::Str("slow"));
    logger->LogError(aotrun::Str("Net"), nullptr);
    KovraEngine::ObjectArray* args = KovraEngine::ObjectArray::New(1);
    (*args)[0] = aotrun::Str("x");
    logger->LogFormat(KovraEngine::LogType::Log, context, aotrun::Str("<{0}>"), args);
    logger->LogException(aotrun::New<aotrun::Exception>(aotrun::Str("e")), context);

    const std::vector<std::string> expected = {
        "2|{0}|plain",        "0|{0}|withContext|ctx", "3|{0}: {1}|Net|up", "2|{0}: {1}|Net|slow",
        "0|{0}: {1}|Net|Null", "3|<{0}>|x|ctx",        "exception|ctx"};
    EXPECT_EQ(LoggerTests::RecordingHandler::s_Calls, expected);
}

TEST(Logger, NullHandlerRaisesOnlyForMessagesThatPassTheFilter)
{
    KovraEngine::Logger* logger = aotrun::New<KovraEngine::Logger>(nullptr);
    logger->set_filterLogType(KovraEngine::LogType::Error);
    EXPECT_EQ(CoreTest_RaisedClass([&] { logger->Log(KovraEngine::LogType::Log, aotrun::Str("dropped")); }), "");
    EXPECT_EQ(CoreTest_RaisedClass([&] { logger->Log(KovraEngine::LogType::Error, aotrun::Str("kept")); }),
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
        EXPECT_EQ(CoreTest_Utf8(KovraEngine::Logger::GetString(c.message)), c.text);
    }
    if (commaLocale)
        std::setlocale(LC_NUMERIC, saved.c_str());
}
