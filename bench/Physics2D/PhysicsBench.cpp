// Step timing of the project's 2D solver against the peer library on the same scenes. Each run
// builds the scene, warms up untimed, then times every Step; the counters report the median and
// 95th percentile per step, the stepping thread's CPU time per step (the figure to compare on a
// loaded machine for the serial step, where it is the whole step's work) and the work done (contacts, awake
// bodies) as a sanity check that both simulate comparable things. CrossCheck reports how far the two
// trajectories drift apart on a falling box and a small stack before any timing is trusted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <time.h>

#include "bench/Physics2D/BenchSim.h"

namespace physics2dbench
{
namespace
{
enum SceneId
{
    kPyramid20,
    kPyramid40,
    kMixed2000,
    kMixed8000,
    kSleeping10000,
    kChain100,
    kBullets200,
    kManyPyramids
};

SceneDesc PhysicsBench_MakeScene(int id)
{
    switch (id)
    {
    case kPyramid20:
        return MakePyramid(20);
    case kPyramid40:
        return MakePyramid(40);
    case kMixed2000:
        return MakeMixedContainer(2000);
    case kMixed8000:
        return MakeMixedContainer(8000);
    case kSleeping10000:
        return MakeManySleeping(10000);
    case kChain100:
        return MakeRevoluteChain(100);
    case kBullets200:
        return MakeBulletsAgainstWall(200);
    default:
        return MakeManyPyramids(100, 10); // 5,500 boxes in 100 islands, never asleep
    }
}

double PhysicsBench_ThreadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// Steps timed per run: enough for a stable median, small enough to keep the program quick.
const int kTimedSteps = 200;

void PhysicsBench_Run(benchmark::State& state, bool peer, int threads)
{
    const int id = (int)state.range(0);
    SceneDesc scene = PhysicsBench_MakeScene(id);
    std::unique_ptr<Sim> sim = peer ? MakePeerSim(scene) : MakeProjectSim(scene, threads);
    int stepIndex = 0;
    for (int i = 0; i < 60; ++i) // warm-up: contacts made, pools grown
    {
        DisturbIfDue(scene, *sim, stepIndex++);
        sim->Step();
    }
    std::vector<double> times, cpuTimes;
    times.reserve(kTimedSteps);
    cpuTimes.reserve(kTimedSteps);
    for (auto _ : state)
    {
        DisturbIfDue(scene, *sim, stepIndex++);
        double cpuStart = PhysicsBench_ThreadCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        sim->Step();
        auto end = std::chrono::steady_clock::now();
        cpuTimes.push_back(PhysicsBench_ThreadCpuSeconds() - cpuStart);
        double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    SimStats stats = sim->Stats();
    state.counters["median_us"] = times[times.size() / 2] * 1e6;
    state.counters["median_cpu_us"] = cpuTimes[cpuTimes.size() / 2] * 1e6;
    state.counters["p95_us"] = times[(times.size() * 95) / 100] * 1e6;
    state.counters["contacts"] = stats.contacts;
    state.counters["awake"] = stats.awakeBodies;
    state.SetLabel(scene.name);
}

void BM_PeerStep(benchmark::State& state)
{
    PhysicsBench_Run(state, true, 0);
}
void BM_ProjectStep(benchmark::State& state)
{
    PhysicsBench_Run(state, false, 0);
}
void BM_ProjectParallelStep(benchmark::State& state)
{
    PhysicsBench_Run(state, false, (int)state.range(1));
}

void PhysicsBench_Scenes(benchmark::internal::Benchmark* b)
{
    for (int id = kPyramid20; id <= kManyPyramids; ++id)
        b->Args({id});
    b->Iterations(kTimedSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void PhysicsBench_ParallelScenes(benchmark::internal::Benchmark* b)
{
    for (int id = kPyramid20; id <= kManyPyramids; ++id)
        for (int threads : {1, 2, 4, 8})
            b->Args({id, threads});
    b->Iterations(kTimedSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_PeerStep)->Apply(PhysicsBench_Scenes);
BENCHMARK(BM_ProjectStep)->Apply(PhysicsBench_Scenes);
BENCHMARK(BM_ProjectParallelStep)->Apply(PhysicsBench_ParallelScenes);

// Largest position difference between the two libraries over the first 60 steps.
void BM_CrossCheck(benchmark::State& state)
{
    SceneDesc scene = state.range(0) == 0 ? MakeFallingBox() : MakeBoxStack(10);
    double maxDiff = 0.0;
    for (auto _ : state)
    {
        std::unique_ptr<Sim> a = MakePeerSim(scene);
        std::unique_ptr<Sim> b = MakeProjectSim(scene, 0);
        for (int step = 0; step < 60; ++step)
        {
            a->Step();
            b->Step();
            for (size_t i = 0; i < scene.bodies.size(); ++i)
            {
                float ax, ay, aa, bx, by, ba;
                a->Position((int)i, &ax, &ay, &aa);
                b->Position((int)i, &bx, &by, &ba);
                maxDiff = std::max(maxDiff, (double)std::hypot(ax - bx, ay - by));
            }
        }
    }
    state.counters["max_position_diff"] = maxDiff;
    state.SetLabel(scene.name);
}
BENCHMARK(BM_CrossCheck)->Arg(0)->Arg(1)->Iterations(1);
} // namespace
} // namespace physics2dbench
