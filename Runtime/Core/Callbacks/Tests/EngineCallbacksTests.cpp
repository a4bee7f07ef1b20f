// Tests of the engine callback record: LogMessage forwarding into its log-message list (types,
// forward flag, many logging threads) and the fixed positions other code indexes by.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
std::vector<std::pair<std::string, LogType>> s_logged;
std::atomic<int> s_threadedLogCount{0};

void OnLogMessage(const LogRecord& record, LogType type)
{
    s_logged.emplace_back(record.message, type);
}

void IgnoreLogMessage(const LogRecord&, LogType) {}

void CountLogMessage(void* userData, const LogRecord&, LogType)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}
} // namespace

TEST(EngineCallbacks, LogMessageListReceivesForwardedRecordsWithTheirType)
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    ScopedLogCapture capture;
    s_logged.clear();
    ASSERT_TRUE(callbacks.logMessage.Register(&OnLogMessage));
    EXPECT_FALSE(callbacks.logMessage.Register(&OnLogMessage));

    LOG_WARNING("careful %d", 3);
    LOG_ERROR("broken");
    LogRecord silent;
    silent.message = "not forwarded";
    silent.mode = kLogModeError;
    silent.forward = false;
    LogMessage(silent);
    LogRecord exception;
    exception.message = "thrown";
    exception.mode = kLogModeException | kLogModeError;
    LogMessage(exception);

    const std::vector<std::pair<std::string, LogType>> expected = {
        {"careful 3", kLogTypeWarning}, {"broken", kLogTypeError}, {"thrown", kLogTypeException}};
    EXPECT_EQ(s_logged, expected);
    EXPECT_EQ(capture.Count(), 4u);

    EXPECT_TRUE(callbacks.logMessage.Unregister(&OnLogMessage));
    LOG_ERROR("after");
    EXPECT_EQ(s_logged.size(), 3u);
}

TEST(EngineCallbacks, LogMessageListServesManyLoggingThreads)
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    ScopedLogCapture capture;
    std::atomic<int> count{0};
    ASSERT_TRUE(callbacks.logMessage.Register(&CountLogMessage, &count));
    const int kThreads = 4;
    const int kLogsPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            []
            {
                for (int i = 0; i < kLogsPerThread; ++i)
                    LOG_INFO("worker log %d", i);
            });
    }
    // Registration changes on this thread while the workers invoke the list.
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_TRUE(callbacks.logMessage.Register(&IgnoreLogMessage));
        EXPECT_TRUE(callbacks.logMessage.Unregister(&IgnoreLogMessage));
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(callbacks.logMessage.Unregister(&CountLogMessage, &count));
    EXPECT_EQ(count.load(), kThreads * kLogsPerThread);
}

TEST(EngineCallbacks, ArraysOtherCodeIndexesSitAtTheirPositions)
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    const char* base = reinterpret_cast<const char*>(&callbacks);
    // Every array has the same size whatever its argument types.
    static_assert(sizeof(CallbackArray) == sizeof(CallbackArray1<void*>));
    static_assert(sizeof(CallbackArray) ==
                  sizeof(CallbackArray5<void*, const void*, CulledLightList*, UInt32*, int>));
    EXPECT_EQ(reinterpret_cast<const char*>(&callbacks.clearScriptTypeCaches) - base,
              static_cast<std::ptrdiff_t>(2 * sizeof(CallbackArray)));
    EXPECT_EQ(reinterpret_cast<const char*>(&callbacks.newScriptAssetCache) - base,
              static_cast<std::ptrdiff_t>(13 * sizeof(CallbackArray)));
    EXPECT_EQ(&GetEngineCallbacks(), &callbacks);
}
