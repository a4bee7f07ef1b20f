// The script API's vector and quaternion arithmetic next to the engine's own math types doing the
// same work over the same seeded data (1k elements, in cache): the script classes are meant to
// cost the same. Each pair runs one operation per element; items per second are elements.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "kits/aotrun/Aotrun.h"
#include "script-api/core/math/Quaternion.h"

namespace
{
constexpr size_t kScriptMathBenchCount = 1024;

struct ScriptMathBench_Data
{
    std::vector<kovraengine::Vector3> scriptVectors;
    std::vector<Vector3f> engineVectors;
    std::vector<kovraengine::Quaternion> scriptRotations;
    std::vector<Quaternionf> engineRotations;
};

const ScriptMathBench_Data& ScriptMathBench_Inputs()
{
    static const ScriptMathBench_Data s_data = []
    {
        aotrun::Initialize();
        ScriptMathBench_Data data;
        std::mt19937 random(42);
        std::uniform_real_distribution<float> value(-10.0f, 10.0f);
        for (size_t i = 0; i < kScriptMathBenchCount + 1; ++i)
        {
            const float x = value(random), y = value(random), z = value(random);
            data.scriptVectors.emplace_back(x, y, z);
            data.engineVectors.emplace_back(x, y, z);
            const Quaternionf q = NormalizeSafe(Quaternionf(value(random), value(random), value(random), value(random)));
            data.scriptRotations.emplace_back(q.x, q.y, q.z, q.w);
            data.engineRotations.push_back(q);
        }
        return data;
    }();
    return s_data;
}

// op(i) works on element i and its neighbour i + 1.
template <class Op>
void ScriptMathBench_Run(benchmark::State& state, Op op)
{
    for (auto _ : state)
    {
        for (size_t i = 0; i < kScriptMathBenchCount; ++i)
        {
            auto result = op(i);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kScriptMathBenchCount));
}

using kovraengine::Quaternion;
using kovraengine::Vector3;

void BM_Vector3AddScale_Script(benchmark::State& state)
{
    const auto& v = ScriptMathBench_Inputs().scriptVectors;
    ScriptMathBench_Run(state, [&](size_t i) { return Vector3::op_Addition(v[i], Vector3::op_Multiply(v[i + 1], 0.5f)); });
}
void BM_Vector3AddScale_Engine(benchmark::State& state)
{
    const auto& v = ScriptMathBench_Inputs().engineVectors;
    ScriptMathBench_Run(state, [&](size_t i) { return v[i] + v[i + 1] * 0.5f; });
}
void BM_Vector3DotCross_Script(benchmark::State& state)
{
    const auto& v = ScriptMathBench_Inputs().scriptVectors;
    ScriptMathBench_Run(state, [&](size_t i) { return Vector3::Dot(Vector3::Cross(v[i], v[i + 1]), v[i]); });
}
void BM_Vector3DotCross_Engine(benchmark::State& state)
{
    const auto& v = ScriptMathBench_Inputs().engineVectors;
    ScriptMathBench_Run(state, [&](size_t i) { return Dot(Cross(v[i], v[i + 1]), v[i]); });
}
void BM_Vector3Normalize_Script(benchmark::State& state)
{
    const auto& v = ScriptMathBench_Inputs().scriptVectors;
    ScriptMathBench_Run(state, [&](size_t i) { return v[i].get_normalized(); });
}
void BM_Vector3Normalize_Engine(benchmark::State& state)
{
    const auto& v = ScriptMathBench_Inputs().engineVectors;
    ScriptMathBench_Run(state, [&](size_t i) { return Normalize(v[i]); });
}
void BM_QuaternionProduct_Script(benchmark::State& state)
{
    const auto& q = ScriptMathBench_Inputs().scriptRotations;
    ScriptMathBench_Run(state, [&](size_t i) { return Quaternion::op_Multiply(q[i], q[i + 1]); });
}
void BM_QuaternionProduct_Engine(benchmark::State& state)
{
    const auto& q = ScriptMathBench_Inputs().engineRotations;
    ScriptMathBench_Run(state, [&](size_t i) { return q[i] * q[i + 1]; });
}
void BM_QuaternionRotateVector_Script(benchmark::State& state)
{
    const auto& q = ScriptMathBench_Inputs().scriptRotations;
    const auto& v = ScriptMathBench_Inputs().scriptVectors;
    ScriptMathBench_Run(state, [&](size_t i) { return Quaternion::op_MultiplyVector(q[i], v[i]); });
}
void BM_QuaternionRotateVector_Engine(benchmark::State& state)
{
    const auto& q = ScriptMathBench_Inputs().engineRotations;
    const auto& v = ScriptMathBench_Inputs().engineVectors;
    ScriptMathBench_Run(state, [&](size_t i) { return RotateVectorByQuat(q[i], v[i]); });
}
} // namespace

BENCHMARK(BM_Vector3AddScale_Script);
BENCHMARK(BM_Vector3AddScale_Engine);
BENCHMARK(BM_Vector3DotCross_Script);
BENCHMARK(BM_Vector3DotCross_Engine);
BENCHMARK(BM_Vector3Normalize_Script);
BENCHMARK(BM_Vector3Normalize_Engine);
BENCHMARK(BM_QuaternionProduct_Script);
BENCHMARK(BM_QuaternionProduct_Engine);
BENCHMARK(BM_QuaternionRotateVector_Script);
BENCHMARK(BM_QuaternionRotateVector_Engine);
