// Helpers for the job tests: a gate a job can be held at until the test opens it, and a bounded
// wait that turns a hang into a failure.
#pragma once
#include <atomic>
#include <chrono>
#include <thread>

struct JobTests_Gate
{
    std::atomic<bool> open{false};
    std::atomic<bool> reached{false};
    std::atomic<bool> passed{false};

    static void Hold(void* data)
    {
        JobTests_Gate* gate = static_cast<JobTests_Gate*>(data);
        gate->reached = true;
        while (!gate->open.load())
            std::this_thread::yield();
        gate->passed = true;
    }
};

template <class Predicate>
bool JobTests_WaitUntil(Predicate predicate, double limitSeconds = 20.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
