// Player benchmarks: one player-loop frame with nothing to do (every step of the default loop
// registered, no behaviours, no delayed calls, no loading), against the floor of calling the same
// number of empty functions through a table.
#include <benchmark/benchmark.h>

#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
struct PlayerBenchClock
{
    double now = 0.0;
    static double Read(void* self)
    {
        PlayerBenchClock* clock = static_cast<PlayerBenchClock*>(self);
        clock->now += 1.0 / 60.0; // each frame reads the clock once
        return clock->now;
    }
};

void PlayerBench_EmptyStep()
{
    benchmark::ClobberMemory();
}

void BM_PlayerLoopEmptyFrame(benchmark::State& state)
{
    PlayerBenchClock clock;
    TimeManager* time = CreateObjectFromCode<TimeManager>(kMemManager);
    const TimeManagerClock source = {&PlayerBenchClock::Read, &clock};
    time->SetClock(&source);
    RegisterDefaultPlayerLoopSteps();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerLoop());
    ClearPlayerLoopSteps();
    DeleteObject(time);
}
BENCHMARK(BM_PlayerLoopEmptyFrame);

// The floor: 112 indirect calls through a table, as many as the loop has steps.
void BM_PlayerLoopEmptyFrame_Floor(benchmark::State& state)
{
    void (*table[112])();
    for (auto& entry : table)
        entry = &PlayerBench_EmptyStep;
    for (auto _ : state)
        for (auto entry : table)
            entry();
}
BENCHMARK(BM_PlayerLoopEmptyFrame_Floor);
} // namespace
