// Test support: some engine state lives as long as the process (ID counters that must never hand
// out a value twice, the renderer of the last device initialisation), so only a process that has
// done nothing else yet shows its starting values. ExpectInFreshProcess runs report in a newly
// started copy of the test program, in which only the current test runs, and matches what report
// printed to stderr against pattern. Call it at most once per test. Assertions made inside report
// do not reach this process: report prints what it found and the pattern is the check.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

inline void ExpectInFreshProcess(void (*report)(), const char* pattern)
{
    // The "threadsafe" style starts the program anew instead of forking this process.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            report();
            std::exit(0);
        },
        testing::ExitedWithCode(0), pattern);
    GTEST_FLAG_SET(death_test_style, style);
}
