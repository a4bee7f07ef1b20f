// Job system costs, side by side: scheduling and waiting for 10k empty jobs (one fence each, and
// as one parallel group) against calling the empty function directly, and a parallel-for over
// 16M floats against the same loop on one thread. The argument is the main queue's worker count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobRanges.h"
#include "Runtime/Core/Jobs/Jobs.h"

namespace
{
const int kEmptyJobs = 10000;
const size_t kFloats = size_t(16) << 20;

// A fresh main queue per benchmark: each measures its own worker count.
void JobBench_UseQueue(int workers)
{
    DestroyJobQueue();
    CreateJobQueue(workers);
}

void JobBench_Empty(void* data)
{
    benchmark::DoNotOptimize(data);
}

void JobBench_EmptyIndex(void* data, unsigned index)
{
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(index);
}

void BM_EmptyJobs_DirectCalls(benchmark::State& state)
{
    int value = 0;
    JobFunc* volatile fn = &JobBench_Empty;
    for (auto _ : state)
    {
        for (int i = 0; i < kEmptyJobs; ++i)
            fn(&value);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}

void BM_EmptyJobs_ScheduleJobEach(benchmark::State& state)
{
    JobBench_UseQueue(int(state.range(0)));
    std::vector<JobFence> fences(kEmptyJobs);
    int value = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kEmptyJobs; ++i)
            ScheduleJob(fences[i], &JobBench_Empty, &value);
        WaitForFences(fences.data(), kEmptyJobs);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
    DestroyJobQueue();
}

void BM_EmptyJobs_OneParallelGroup(benchmark::State& state)
{
    JobBench_UseQueue(int(state.range(0)));
    int value = 0;
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleParallelJob(fence, &JobBench_EmptyIndex, &value, kEmptyJobs);
        WaitForFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
    DestroyJobQueue();
}

struct FloatWork
{
    const float* input;
    float* output;
    BlockRange ranges[kMaxJobRanges];
};

void JobBench_Transform(const float* input, float* output, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        output[i] = std::sqrt(input[i]) * 1.5f + input[i] * 0.25f;
}

void JobBench_TransformRange(void* data, unsigned index)
{
    FloatWork* work = static_cast<FloatWork*>(data);
    const BlockRange& r = work->ranges[index];
    JobBench_Transform(work->input, work->output, size_t(r.start), size_t(r.start + r.count));
}

std::vector<float>& JobBench_Input()
{
    static std::vector<float> input = []
    {
        std::vector<float> v(kFloats);
        for (size_t i = 0; i < kFloats; ++i)
            v[i] = float(i % 1000) * 0.5f;
        return v;
    }();
    return input;
}

void BM_ParallelFor16MFloats_SingleThread(benchmark::State& state)
{
    const std::vector<float>& input = JobBench_Input();
    std::vector<float> output(kFloats);
    for (auto _ : state)
    {
        JobBench_Transform(input.data(), output.data(), 0, kFloats);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFloats * sizeof(float)));
}

void BM_ParallelFor16MFloats_Jobs(benchmark::State& state)
{
    JobBench_UseQueue(int(state.range(0)));
    const std::vector<float>& input = JobBench_Input();
    std::vector<float> output(kFloats);
    FloatWork work;
    work.input = input.data();
    work.output = output.data();
    for (auto _ : state)
    {
        const int jobs = SplitRangeIntoJobs(work.ranges, kFloats, 64 * 1024);
        JobFence fence;
        ScheduleParallelJob(fence, &JobBench_TransformRange, &work, UInt32(jobs));
        WaitForFence(fence);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFloats * sizeof(float)));
    DestroyJobQueue();
}
} // namespace

BENCHMARK(BM_EmptyJobs_DirectCalls);
BENCHMARK(BM_EmptyJobs_ScheduleJobEach)->Arg(0)->Arg(1)->Arg(3)->Arg(7)->UseRealTime();
BENCHMARK(BM_EmptyJobs_OneParallelGroup)->Arg(0)->Arg(1)->Arg(3)->Arg(7)->UseRealTime();
BENCHMARK(BM_ParallelFor16MFloats_SingleThread)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParallelFor16MFloats_Jobs)->Arg(1)->Arg(3)->Arg(7)->UseRealTime()->Unit(benchmark::kMillisecond);
