// One frame's update pass over script components against its floor. Behaviours100k: 100,000 script
// behaviours, each on its own game object, whose script's Update adds one to a field, run by the
// behaviour manager's update pass. VirtualCalls100k: the same count of C++ virtual calls doing the
// same addition over a dense array of objects. Goal: the script pass at most 2x the virtual calls.
// The 1,000 variants fit in the caches: they show the calls' own cost without the memory traffic.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PlayerLoopSteps.h"
#include "bench/Scripting/BenchScriptComponents.h"

namespace benchbehaviour
{
using benchscripts::EngineScriptBehaviour;

class Spinner : public EngineScriptBehaviour
{
    AOTRUN_CLASS(Spinner, EngineScriptBehaviour)
    __attribute__((noinline)) void Update() { ++m_Turns; }
    int32_t m_Turns = 0;
};
AOTRUN_REGISTER_CLASS(Spinner, "BenchScripts.dll", "Bench", "Spinner")
void Spinner::Describe(aotrun::ClassBuilder<Spinner>& builder)
{
    builder.Field("m_Turns", &Spinner::m_Turns);
    builder.Method<&Spinner::Update>("Update");
}

// The floor: what a native behaviour's per-frame call costs.
class NativeUpdater
{
public:
    virtual ~NativeUpdater() = default;
    virtual void Update() = 0;
};
class NativeSpinner final : public NativeUpdater
{
public:
    __attribute__((noinline)) void Update() override { ++m_Turns; }
    int32_t m_Turns = 0;
};

constexpr int kBenchBehaviourCount = 100000; // Behaviours100k / VirtualCalls100k
constexpr int kBenchHotBehaviourCount = 1000; // Behaviours1k: everything stays in cache

void BM_ScriptBehaviourUpdate(benchmark::State& state)
{
    benchscripts::WakeBenchScriptRuntime();
    const int count = static_cast<int>(state.range(0));
    std::vector<SInt32> gameObjects;
    gameObjects.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        GameObject* go = CreateGameObject("Spinner");
        auto* behaviour = static_cast<ScriptBehaviour*>(AddComponent(*go, ScriptBehaviour::GetTypeStatic()));
        behaviour->GetManagedScriptReference().SetScriptFromClass(*behaviour, Spinner::StaticClass(), nullptr);
        gameObjects.push_back(go->GetInstanceID());
    }
    ScriptRunBehaviourUpdate(); // Start and the integration of the new behaviours
    for (auto _ : state)
        ScriptRunBehaviourUpdate();
    state.SetItemsProcessed(state.iterations() * count);
    for (SInt32 id : gameObjects)
        DestroyObjectImmediate(Object::IDToPointer(id));
}
BENCHMARK(BM_ScriptBehaviourUpdate)->Arg(kBenchBehaviourCount)->Arg(kBenchHotBehaviourCount)->Unit(benchmark::kMicrosecond);

void BM_NativeVirtualUpdate(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    std::vector<NativeSpinner> spinners(count);
    std::vector<NativeUpdater*> updaters;
    for (NativeSpinner& spinner : spinners)
        updaters.push_back(&spinner);
    for (auto _ : state)
    {
        for (NativeUpdater* updater : updaters)
        {
            benchmark::DoNotOptimize(updater);
            updater->Update();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NativeVirtualUpdate)->Arg(kBenchBehaviourCount)->Arg(kBenchHotBehaviourCount)->Unit(benchmark::kMicrosecond);
} // namespace benchbehaviour
