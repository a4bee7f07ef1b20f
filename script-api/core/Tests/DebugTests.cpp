// Debug members through the logger and the handler to the engine's log records.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Export/DebugBindings.h"
#include "Runtime/Export/InternalCallRegistry.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "script-api/core/Logging.h"
#include "script-api/core/Object.h"
#include "script-api/core/Tests/CoreTestHelpers.h"

TEST(Debug, LogTypeMapsToTheEngineLogModes)
{
    struct Case
    {
        int type;
        int mode;
    };
    const Case cases[] = {{0, 0x4100}, {1, 0x204000}, {2, 0x4200}, {3, 0x4400}, {4, 0x24000}, {7, 0x204000}, {-1, 0x204000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ScriptLogTypeToLogMode(c.type), c.mode);
        ScopedLogCapture capture;
        kovraengine::DebugLogHandler::Internal_Log(kovraengine::LogType(c.type), aotrun::Str("direct"), nullptr);
        const std::vector<CapturedLogRecord> records = capture.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].mode, c.mode);
        EXPECT_EQ(records[0].message, "direct");
    }
}

TEST(Debug, MembersLogOneRecordOfTheirTypeWithTheFormattedText)
{
    auto* args = aotrun::Array<aotrun::Object*>::New(2);
    (*args)[0] = aotrun::BoxOf(int32_t(3));
    (*args)[1] = aotrun::BoxOf(0.5f);
    struct Case
    {
        void (*log)(aotrun::Array<aotrun::Object*>*);
        int mode;
        const char* message;
    };
    const Case cases[] = {
        {[](aotrun::Array<aotrun::Object*>*) { kovraengine::Debug::Log(aotrun::Str("hello")); }, 0x4400, "hello"},
        {[](aotrun::Array<aotrun::Object*>*) { kovraengine::Debug::LogWarning(aotrun::BoxOf(2.5)); }, 0x4200, "2.5"},
        {[](aotrun::Array<aotrun::Object*>*) { kovraengine::Debug::LogError(nullptr); }, 0x4100, "Null"},
        {[](aotrun::Array<aotrun::Object*>*) { kovraengine::Debug::LogAssertion(aotrun::Str("a")); }, 0x204000, "a"},
        {[](aotrun::Array<aotrun::Object*>* a) { kovraengine::Debug::LogFormat(aotrun::Str("{0}x{1}"), a); }, 0x4400,
         "3x0.5"},
        {[](aotrun::Array<aotrun::Object*>* a) { kovraengine::Debug::LogWarningFormat(aotrun::Str("{1}"), a); },
         0x4200, "0.5"},
        {[](aotrun::Array<aotrun::Object*>* a)
         { kovraengine::Debug::LogErrorFormatWithContext(nullptr, aotrun::Str("e{0}"), a); },
         0x4100, "e3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        ScopedLogCapture capture;
        c.log(args);
        const std::vector<CapturedLogRecord> records = capture.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].mode, c.mode);
        EXPECT_EQ(records[0].message, c.message);
        EXPECT_EQ(records[0].instanceID, 0);
    }
}

TEST(Debug, LoggerFilterAppliesToDebugMembers)
{
    kovraengine::ILogger* logger = kovraengine::Debug::get_logger();
    ASSERT_NE(logger, nullptr);
    logger->set_filterLogType(kovraengine::LogType::Error);
    ScopedLogCapture capture;
    kovraengine::Debug::Log(aotrun::Str("dropped"));
    kovraengine::Debug::LogWarning(aotrun::Str("dropped"));
    kovraengine::Debug::LogError(aotrun::Str("kept"));
    logger->set_filterLogType(kovraengine::LogType::Log);
    const std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "kept");
}

TEST(Debug, LogExceptionOfNullRaisesBeforeReachingTheEngine)
{
    ScopedLogCapture capture;
    EXPECT_EQ(CoreTest_RaisedClass([] { kovraengine::Debug::LogException(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(capture.Count(), 0u);
    kovraengine::Debug::LogException(aotrun::New<aotrun::InvalidOperationException>(aotrun::Str("bad state")));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_TRUE(capture.Contains("bad state"));
}

TEST(Debug, ContextInstanceIdIsAttachedOnlyOnTheMainThread)
{
    GameObject* native = nullptr;
    auto* context = static_cast<kovraengine::Object*>(coretests::NewGameObjectWrapper("LogContext", &native));
    ASSERT_NE(native, nullptr);
    ScopedLogCapture capture;
    kovraengine::Debug::LogWithContext(aotrun::Str("main"), context);
    aotrun::GCHandle handle = aotrun::GCHandleNew(context, true);
    std::thread worker(
        [handle]
        {
            aotrun::ThreadAttach(aotrun::GetDomain());
            kovraengine::Debug::LogWarningWithContext(
                aotrun::Str("worker"), static_cast<kovraengine::Object*>(aotrun::GCHandleGetTarget(handle)));
        });
    worker.join();
    aotrun::GCHandleFree(handle);
    const std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "main");
    EXPECT_EQ(records[0].instanceID, native->GetInstanceID());
    EXPECT_NE(records[0].instanceID, 0);
    EXPECT_EQ(records[1].message, "worker");
    EXPECT_EQ(records[1].instanceID, 0);
}

namespace
{
struct DebugTests_Line
{
    float start[3], end[3], color[4], duration;
    bool depthTest;
};
std::vector<DebugTests_Line> s_debugTestsLines;
void DebugTests_RecordLine(const float* start, const float* end, const float* color, float duration, bool depthTest)
{
    DebugTests_Line line{};
    std::memcpy(line.start, start, sizeof(line.start));
    std::memcpy(line.end, end, sizeof(line.end));
    std::memcpy(line.color, color, sizeof(line.color));
    line.duration = duration;
    line.depthTest = depthTest;
    s_debugTestsLines.push_back(line);
}
} // namespace

TEST(Debug, DrawRayQueuesTheSameLineAsDrawLineToStartPlusDirection)
{
    // The player's native half draws nothing; a recording one stands in (no other test draws, and
    // the wrapper resolves its call at its first use, here).
    RegisterInternalCall("KovraEngine.Debug::DrawLine_Injected", reinterpret_cast<const void*>(&DebugTests_RecordLine));
    using kovraengine::Color;
    using kovraengine::Debug;
    using kovraengine::Vector3;
    const Vector3 p(1, 2, 3);
    const Vector3 d(0.5f, -1, 4);
    s_debugTestsLines.clear();
    Debug::DrawRayWhite(p, d);
    Debug::DrawLineWhite(p, Vector3(1.5f, 1, 7));
    Debug::DrawRayFor(p, d, Color(1, 0, 0, 1), 2.0f);
    ASSERT_EQ(s_debugTestsLines.size(), 3u);
    EXPECT_EQ(std::memcmp(&s_debugTestsLines[0], &s_debugTestsLines[1], sizeof(DebugTests_Line)), 0);
    EXPECT_EQ(s_debugTestsLines[0].end[2], 7.0f);
    EXPECT_EQ(s_debugTestsLines[0].color[0], 1.0f); // white
    EXPECT_EQ(s_debugTestsLines[0].color[1], 1.0f);
    EXPECT_EQ(s_debugTestsLines[0].duration, 0.0f);
    EXPECT_TRUE(s_debugTestsLines[0].depthTest);
    EXPECT_EQ(s_debugTestsLines[2].color[1], 0.0f);
    EXPECT_EQ(s_debugTestsLines[2].duration, 2.0f);
}
