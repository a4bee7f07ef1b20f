// A resolved internal call against a direct call of the engine function it forwards to: the world
// position of a transform two levels deep, read and written through the script class's members.
// The internal-call side is what script code pays after the first call: the wrapper's slot load and
// indirect call, the native half's receiver check, then the same engine function. Goal: at most
// 1.5x the direct call.
#include <benchmark/benchmark.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Export/CoreModuleBindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "kits/aotrun/Aotrun.h"
#include "script-api/core/CoreModule.h"
#include "script-api/core/Transform.h"

namespace
{
ScriptingClassPtr InternalCallBench_ClassForNativeType(UInt32 runtimeTypeIndex)
{
    return runtimeTypeIndex == Transform::GetTypeStatic()->runtimeTypeIndex ? kovraengine::Transform::StaticClass()
                                                                             : nullptr;
}

struct InternalCallBench_Scene
{
    Transform* native = nullptr;
    kovraengine::Transform* script = nullptr;
};

// A child under a moved parent, so that the world position is a real composition.
InternalCallBench_Scene& InternalCallBench_Setup()
{
    static InternalCallBench_Scene s_scene;
    if (s_scene.native == nullptr)
    {
        RegisterCoreModuleInternalCalls();
        aotrun::Initialize();
        kovraengine::RegisterCoreModuleScriptClasses();
        SetScriptingClassForNativeTypeLookup(&InternalCallBench_ClassForNativeType);
        GameObject* parent = CreateGameObject("BenchParent");
        GameObject* child = CreateGameObject("BenchChild");
        child->GetTransformPtr()->SetParent(parent->GetTransformPtr());
        parent->GetTransformPtr()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
        s_scene.native = child->GetTransformPtr();
        s_scene.script = static_cast<kovraengine::Transform*>(GetOrCreateScriptingWrapper(s_scene.native));
    }
    return s_scene;
}

void BM_PositionGet_Direct(benchmark::State& state)
{
    Transform* transform = InternalCallBench_Setup().native;
    for (auto _ : state)
    {
        Vector3f position = transform->GetPosition();
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_PositionGet_Direct);

void BM_PositionGet_InternalCall(benchmark::State& state)
{
    kovraengine::Transform* transform = InternalCallBench_Setup().script;
    transform->get_position(); // resolved before timing
    for (auto _ : state)
    {
        kovraengine::Vector3 position = transform->get_position();
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_PositionGet_InternalCall);

void BM_PositionSet_Direct(benchmark::State& state)
{
    Transform* transform = InternalCallBench_Setup().native;
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        transform->SetPosition(Vector3f(x, 0.0f, 0.0f));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PositionSet_Direct);

void BM_PositionSet_InternalCall(benchmark::State& state)
{
    kovraengine::Transform* transform = InternalCallBench_Setup().script;
    transform->set_position(kovraengine::Vector3(0.0f, 0.0f, 0.0f));
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        transform->set_position(kovraengine::Vector3(x, 0.0f, 0.0f));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PositionSet_InternalCall);
} // namespace
