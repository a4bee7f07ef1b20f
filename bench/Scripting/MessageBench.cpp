// Messages by name against their floor. SendMessage1k: SendMessage("OnPing", 1) to each of 1,000 game
// objects carrying one script component whose OnPing(int) adds the value to a field: per receiver a
// walk of the components, one method-cache probe and a call with the argument passed as it is.
// VirtualCalls1k: as many C++ virtual calls doing the same addition. SendMessageNoReceiver1k: the
// same sends naming a method no script has (the cached miss).
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptObjectHelpers.h"
#include "bench/Scripting/BenchScriptComponents.h"

namespace benchmessage
{
constexpr int kMessageBenchCount = 1000;

using benchscripts::EngineScriptBehaviour;

class Pinged : public EngineScriptBehaviour
{
    AOTRUN_CLASS(Pinged, EngineScriptBehaviour)
    __attribute__((noinline)) void OnPing(int32_t value) { m_Sum += value; }
    int32_t m_Sum = 0;
};
AOTRUN_REGISTER_CLASS(Pinged, "BenchScripts.dll", "Bench", "Pinged")
void Pinged::Describe(aotrun::ClassBuilder<Pinged>& builder)
{
    builder.Field("m_Sum", &Pinged::m_Sum);
    builder.Method<&Pinged::OnPing>("OnPing");
}

class NativePingable
{
public:
    virtual ~NativePingable() = default;
    virtual void OnPing(int32_t value) = 0;
};
class NativePinged final : public NativePingable
{
public:
    __attribute__((noinline)) void OnPing(int32_t value) override { m_Sum += value; }
    int32_t m_Sum = 0;
};

void MessageBench_Send(benchmark::State& state, const char* methodName)
{
    benchscripts::WakeBenchScriptRuntime();
    std::vector<GameObject*> gameObjects;
    for (int i = 0; i < kMessageBenchCount; ++i)
    {
        GameObject* go = CreateGameObject("Pinged");
        auto* behaviour = static_cast<ScriptBehaviour*>(AddComponent(*go, ScriptBehaviour::GetTypeStatic()));
        behaviour->GetManagedScriptReference().SetScriptFromClass(*behaviour, Pinged::StaticClass(), nullptr);
        gameObjects.push_back(go);
    }
    const int32_t one = 1;
    ScriptingObjectPtr argument = static_cast<ScriptingObjectPtr>(aotrun::BoxOf(one));
    for (auto _ : state)
        for (GameObject* go : gameObjects)
            benchmark::DoNotOptimize(SendMessageToComponents(*go, methodName, argument));
    state.SetItemsProcessed(state.iterations() * kMessageBenchCount);
    // Calls that reached the first receiver per send: 1 when delivered, 0 for the missing method.
    auto* first = static_cast<Pinged*>(GetScriptComponentInstance(gameObjects[0]->GetComponentPtrAtIndex(1)));
    state.counters["delivered"] = first != nullptr ? static_cast<double>(first->m_Sum) / state.iterations() : -1.0;
    for (GameObject* go : gameObjects)
        DestroyObjectImmediate(go);
}

void BM_SendMessage1k(benchmark::State& state)
{
    MessageBench_Send(state, "OnPing");
}
BENCHMARK(BM_SendMessage1k)->Unit(benchmark::kMicrosecond);

void BM_SendMessageNoReceiver1k(benchmark::State& state)
{
    MessageBench_Send(state, "OnMissing");
}
BENCHMARK(BM_SendMessageNoReceiver1k)->Unit(benchmark::kMicrosecond);

void BM_VirtualCalls1k(benchmark::State& state)
{
    std::vector<NativePinged> objects(kMessageBenchCount);
    std::vector<NativePingable*> targets;
    for (NativePinged& object : objects)
        targets.push_back(&object);
    for (auto _ : state)
    {
        for (NativePingable* target : targets)
        {
            benchmark::DoNotOptimize(target);
            target->OnPing(1);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMessageBenchCount);
}
BENCHMARK(BM_VirtualCalls1k)->Unit(benchmark::kMicrosecond);
} // namespace benchmessage
