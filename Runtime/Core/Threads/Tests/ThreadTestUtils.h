// Helpers shared by the thread tests: wait for a condition another thread makes true, with a
// generous limit that only a hang reaches (the limit turns a deadlock into a failure, it does not
// measure speed).
#pragma once
#include <chrono>
#include <thread>

template <class Predicate>
bool ThreadTests_WaitUntil(Predicate predicate, double limitSeconds = 20.0)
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
