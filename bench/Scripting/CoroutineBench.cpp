// One frame of coroutine continuations: 10,000 coroutines, each on its own script behaviour, each
// yielding null every frame, resumed by the frame's delayed-call step (the MoveNext through the
// script-side entry, the Current read, the yield classification and the rescheduling).
// NativeResume10k is the floor: as many C++20 coroutine resumes over a dense array.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PlayerLoopSteps.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Scripting/Coroutine.h"
#include "bench/Scripting/BenchScriptComponents.h"
#include "kits/aotrun/ClassLibrary/Enumerator.h"

namespace benchcoroutine
{
constexpr int kBenchCoroutineCount = 10000;

using benchscripts::EngineScriptBehaviour;
using benchscripts::kBenchCoreModule;

class SetupCoroutine : public aotrun::Object
{
    AOTRUN_CLASS(SetupCoroutine, aotrun::Object)
    static void InvokeMoveNext(aotrun::Object* enumerator, void* returnValueAddress)
    {
        *static_cast<bool*>(returnValueAddress) = dynamic_cast<aotrun::IEnumerator*>(enumerator)->MoveNext();
    }
};
AOTRUN_REGISTER_CLASS(SetupCoroutine, kBenchCoreModule, "KovraEngine", "SetupCoroutine")
void SetupCoroutine::Describe(aotrun::ClassBuilder<SetupCoroutine>& builder)
{
    builder.Method<&SetupCoroutine::InvokeMoveNext>("InvokeMoveNext");
}

class Ticker : public EngineScriptBehaviour
{
    AOTRUN_CLASS(Ticker, EngineScriptBehaviour)
    aotrun::Generator Tick()
    {
        for (;;)
        {
            ++m_Ticks;
            co_yield nullptr;
        }
    }
    int32_t m_Ticks = 0;
};
AOTRUN_REGISTER_CLASS(Ticker, "BenchScripts.dll", "Bench", "Ticker")
void Ticker::Describe(aotrun::ClassBuilder<Ticker>& builder)
{
    builder.Field("m_Ticks", &Ticker::m_Ticks);
    builder.Method<&Ticker::Tick>("Tick");
}

void BenchCoroutine_WakeManager()
{
    if (benchscripts::WakeBenchScriptRuntime())
        InstallScriptCoroutines();
}

void BM_CoroutineYieldNull(benchmark::State& state)
{
    BenchCoroutine_WakeManager();
    std::vector<SInt32> gameObjects;
    gameObjects.reserve(kBenchCoroutineCount);
    DelayedCallManager& calls = GetDelayedCallManager();
    for (int i = 0; i < kBenchCoroutineCount; ++i)
    {
        GameObject* go = CreateGameObject("Ticker");
        auto* behaviour = static_cast<ScriptBehaviour*>(AddComponent(*go, ScriptBehaviour::GetTypeStatic()));
        behaviour->GetManagedScriptReference().SetScriptFromClass(*behaviour, Ticker::StaticClass(), nullptr);
        auto* ticker = static_cast<Ticker*>(static_cast<aotrun::Object*>(behaviour->GetInstance()));
        StartCoroutineFromEnumerator(*behaviour, static_cast<ScriptingObjectPtr>(ticker->Tick().ToEnumerator()));
        gameObjects.push_back(go->GetInstanceID());
    }
    for (auto _ : state)
    {
        calls.NextFrame();
        ScriptRunDelayedDynamicFrameRate();
    }
    state.SetItemsProcessed(state.iterations() * kBenchCoroutineCount);
    if (calls.GetCallCount() != static_cast<size_t>(kBenchCoroutineCount))
        state.SkipWithError("a coroutine stopped resuming");
    for (SInt32 id : gameObjects)
        DestroyObjectImmediate(Object::IDToPointer(id));
    ReleasePendingCoroutines();
}
BENCHMARK(BM_CoroutineYieldNull)->Unit(benchmark::kMicrosecond);

// The floor: resuming a suspended native C++20 coroutine that yields at once.
struct BenchNativeTask
{
    struct promise_type
    {
        BenchNativeTask get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(std::nullptr_t) noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {}
    };
    std::coroutine_handle<promise_type> handle;
};

BenchNativeTask BenchNativeTick(int* ticks)
{
    for (;;)
    {
        ++*ticks;
        co_yield nullptr;
    }
}

void BM_NativeCoroutineResume(benchmark::State& state)
{
    std::vector<int> ticks(kBenchCoroutineCount, 0);
    std::vector<BenchNativeTask> tasks;
    for (int i = 0; i < kBenchCoroutineCount; ++i)
        tasks.push_back(BenchNativeTick(&ticks[i]));
    for (auto _ : state)
    {
        for (BenchNativeTask& task : tasks)
            task.handle.resume();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBenchCoroutineCount);
    for (BenchNativeTask& task : tasks)
        task.handle.destroy();
}
BENCHMARK(BM_NativeCoroutineResume)->Unit(benchmark::kMicrosecond);
} // namespace benchcoroutine
