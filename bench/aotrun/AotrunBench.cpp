// Costs of the script runtime kit next to their C++ limits: a call through the uniform invoker vs
// a direct virtual call (0 and 4 arguments), allocate-and-drop of small script objects vs
// new/delete (with the collector's pause times as counters), and coroutine MoveNext vs a
// hand-written enumerator state machine.
#include "kits/aotrun/Aotrun.h"
#include "kits/aotrun/ClassLibrary/Enumerator.h"

#include <benchmark/benchmark.h>
#include <gc/gc.h>

#include <chrono>

namespace benchaotrun
{
class Target : public aotrun::Object
{
    AOTRUN_CLASS(Target, aotrun::Object)
    // Out of line so that both paths pay for a real call (no inlining into the loop).
    __attribute__((noinline)) virtual void Tick() { ++m_Count; }
    __attribute__((noinline)) virtual void Apply(int32_t a, float b, double c, aotrun::Object* d)
    {
        m_Count += a + int32_t(b) + int32_t(c) + (d ? 1 : 0);
    }
    virtual int32_t Count() { return m_Count; }
    int32_t m_Count = 0;
};

AOTRUN_REGISTER_CLASS(Target, "BenchScripts.dll", "Bench", "Target")
void Target::Describe(aotrun::ClassBuilder<Target>& builder)
{
    builder.Method<&Target::Tick>("Tick");
    builder.Method<&Target::Apply>("Apply");
    builder.Method<&Target::Count>("Count");
}

class Small : public aotrun::Object
{
    AOTRUN_CLASS(Small, aotrun::Object)
    int64_t m_A = 0;
    int64_t m_B = 0;
};
AOTRUN_REGISTER_CLASS(Small, "BenchScripts.dll", "Bench", "Small")
void Small::Describe(aotrun::ClassBuilder<Small>&) {}

// The same step sequence as the coroutine below, written by hand.
class HandEnumerator final : public aotrun::Object, public aotrun::IEnumerator
{
    AOTRUN_CLASS(HandEnumerator, aotrun::Object)
    bool MoveNext() override
    {
        switch (m_State)
        {
        case 0:
            m_Index = 0;
            m_State = 1;
            [[fallthrough]];
        case 1:
            if (m_Index < m_Limit)
            {
                m_Current = m_Token;
                ++m_Index;
                return true;
            }
            m_State = 2;
            m_Current = nullptr;
            return false;
        default:
            return false;
        }
    }
    aotrun::Object* get_Current() override { return m_Current; }
    void Reset() override {}
    aotrun::Object* m_Token = nullptr;
    aotrun::Object* m_Current = nullptr;
    int32_t m_Limit = 0;
    int32_t m_Index = 0;
    int32_t m_State = 0;
};
AOTRUN_REGISTER_CLASS(HandEnumerator, "BenchScripts.dll", "Bench", "HandEnumerator")
void HandEnumerator::Describe(aotrun::ClassBuilder<HandEnumerator>& builder)
{
    builder.Implements<aotrun::IEnumerator>();
}

aotrun::Generator Steps(int32_t limit, aotrun::Object* token)
{
    for (int32_t i = 0; i < limit; ++i)
        co_yield token;
}

struct RuntimeStart
{
    RuntimeStart() { aotrun::Initialize(); }
};
const RuntimeStart s_runtimeStart;

// --- invoke ---------------------------------------------------------------------------------------
static void BM_DirectVirtualCall0(benchmark::State& state)
{
    Target* target = aotrun::New<Target>();
    aotrun::Object* opaque = target;
    benchmark::DoNotOptimize(opaque);
    Target* receiver = static_cast<Target*>(opaque);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(receiver);
        receiver->Tick();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectVirtualCall0);

static void BM_InvokerCall0(benchmark::State& state)
{
    Target* target = aotrun::New<Target>();
    aotrun::Method* tick = aotrun::FindMethod(Target::StaticClass(), "Tick", 0, 0);
    aotrun::Exception* error = nullptr;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(aotrun::Invoke(tick, target, nullptr, &error));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InvokerCall0);

static void BM_DirectVirtualCall4(benchmark::State& state)
{
    Target* target = aotrun::New<Target>();
    aotrun::Object* opaque = target;
    benchmark::DoNotOptimize(opaque);
    Target* receiver = static_cast<Target*>(opaque);
    int32_t a = 1;
    float b = 2;
    double c = 3;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(receiver);
        benchmark::DoNotOptimize(a);
        receiver->Apply(a, b, c, opaque);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectVirtualCall4);

static void BM_InvokerCall4(benchmark::State& state)
{
    Target* target = aotrun::New<Target>();
    aotrun::Method* apply = aotrun::FindMethod(Target::StaticClass(), "Apply", 4, 0);
    int32_t a = 1;
    float b = 2;
    double c = 3;
    void* args[] = {&a, &b, &c, target};
    aotrun::Exception* error = nullptr;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(aotrun::Invoke(apply, target, args, &error));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InvokerCall4);

// An int result comes back boxed: one small allocation per call.
static void BM_InvokerCall0BoxedResult(benchmark::State& state)
{
    Target* target = aotrun::New<Target>();
    aotrun::Method* count = aotrun::FindMethod(Target::StaticClass(), "Count", 0, 0);
    aotrun::Exception* error = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(aotrun::Invoke(count, target, nullptr, &error));
}
BENCHMARK(BM_InvokerCall0BoxedResult);

// --- allocation -------------------------------------------------------------------------------------
namespace
{
using BenchClock = std::chrono::steady_clock;
BenchClock::time_point s_pauseStart;
double s_pauseTotalUs = 0;
double s_pauseMaxUs = 0;
int s_pauseCount = 0;

void OnCollectionEvent(GC_EventType event)
{
    // Called with the world stopped around it: only plain arithmetic here.
    if (event == GC_EVENT_PRE_STOP_WORLD)
        s_pauseStart = BenchClock::now();
    else if (event == GC_EVENT_POST_START_WORLD)
    {
        double us = std::chrono::duration<double, std::micro>(BenchClock::now() - s_pauseStart).count();
        s_pauseTotalUs += us;
        s_pauseMaxUs = us > s_pauseMaxUs ? us : s_pauseMaxUs;
        ++s_pauseCount;
    }
}

struct NativeSmall
{
    void* vtableStandIn;
    void* word;
    int64_t a;
    int64_t b;
};
} // namespace

constexpr int64_t kAllocCount = 10'000'000;

static void BM_GcAllocateAndDrop(benchmark::State& state)
{
    GC_set_on_collection_event(&OnCollectionEvent);
    s_pauseTotalUs = s_pauseMaxUs = 0;
    s_pauseCount = 0;
    for (auto _ : state)
        for (int64_t i = 0; i < kAllocCount; ++i)
            benchmark::DoNotOptimize(aotrun::New<Small>());
    GC_set_on_collection_event(nullptr);
    state.SetItemsProcessed(state.iterations() * kAllocCount);
    state.counters["collections"] = s_pauseCount;
    state.counters["pause_mean_us"] = s_pauseCount ? s_pauseTotalUs / s_pauseCount : 0;
    state.counters["pause_max_us"] = s_pauseMaxUs;
    state.counters["object_bytes"] = double(sizeof(Small));
}
BENCHMARK(BM_GcAllocateAndDrop)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_NewDeleteAllocateAndDrop(benchmark::State& state)
{
    for (auto _ : state)
        for (int64_t i = 0; i < kAllocCount; ++i)
        {
            NativeSmall* object = new NativeSmall();
            benchmark::DoNotOptimize(object);
            delete object;
        }
    state.SetItemsProcessed(state.iterations() * kAllocCount);
}
BENCHMARK(BM_NewDeleteAllocateAndDrop)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- coroutines -------------------------------------------------------------------------------------

static void BM_CoroutineMoveNext(benchmark::State& state)
{
    aotrun::Object* token = aotrun::New<Small>();
    const int32_t steps = int32_t(state.range(0));
    for (auto _ : state)
    {
        aotrun::IEnumerator* e = Steps(steps, token);
        while (e->MoveNext())
            benchmark::DoNotOptimize(e->get_Current());
    }
    state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_CoroutineMoveNext)->Arg(100)->Arg(10000);

static void BM_HandWrittenMoveNext(benchmark::State& state)
{
    aotrun::Object* token = aotrun::New<Small>();
    const int32_t steps = int32_t(state.range(0));
    for (auto _ : state)
    {
        HandEnumerator* hand = aotrun::New<HandEnumerator>();
        hand->m_Token = token;
        hand->m_Limit = steps;
        aotrun::IEnumerator* e = hand;
        while (e->MoveNext())
            benchmark::DoNotOptimize(e->get_Current());
    }
    state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_HandWrittenMoveNext)->Arg(100)->Arg(10000);
} // namespace benchaotrun
