// What the scripting backend adds over the script runtime kit: an engine-to-script call through
// ManagedInvocation (0 and 4 arguments) next to the kit's own invoke and a direct C++ virtual call,
// and GetOrCreateScriptingWrapper for objects that already have a wrapper next to one find in a
// hash map from native object to wrapper; ScriptingClassFromName next to one find in a hash map from
// "namespace.name" to class. Goals: at most 2x the kit's invoke; a cached wrapper look-up no dearer
// than one map find. Class look-up by name is a start-up operation (the class tables cache it), so
// it has no goal: the pair shows what caching saves.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Strings/StringHash.h"
#include "Runtime/Scripting/ManagedInvocation.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "kits/aotrun/Aotrun.h"

namespace benchscripting
{
class Target : public aotrun::Object
{
    AOTRUN_CLASS(Target, aotrun::Object)
    // Out of line so that every path pays for a real call (no inlining into the loop).
    __attribute__((noinline)) virtual void Tick() { ++m_Count; }
    __attribute__((noinline)) virtual void Apply(int32_t a, float b, double c, aotrun::Object* d)
    {
        m_Count += a + int32_t(b) + int32_t(c) + (d ? 1 : 0);
    }
    int32_t m_Count = 0;
};
AOTRUN_REGISTER_CLASS(Target, "BenchScripts.dll", "Bench", "Target")
void Target::Describe(aotrun::ClassBuilder<Target>& builder)
{
    builder.Method<&Target::Tick>("Tick");
    builder.Method<&Target::Apply>("Apply");
}

// KovraEngine.Object as far as wrapping needs it.
class EngineObject : public aotrun::Object
{
    AOTRUN_CLASS(EngineObject, aotrun::Object)
    void* m_CachedPtr = nullptr;
};
AOTRUN_REGISTER_CLASS(EngineObject, "KovraEngine.CoreModule.dll", "KovraEngine", "Object")
void EngineObject::Describe(aotrun::ClassBuilder<EngineObject>& builder)
{
    builder.Field("m_CachedPtr", &EngineObject::m_CachedPtr, aotrun::kFieldPrivate);
}
} // namespace benchscripting

class ScriptingBenchThing : public Object
{
    KOVRA_DECLARE_OBJECT(ScriptingBenchThing, Object)
public:
    ScriptingBenchThing(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
};
KOVRA_IMPLEMENT_OBJECT(ScriptingBenchThing, -1);

namespace
{
struct ScriptingBenchStart
{
    ScriptingBenchStart()
    {
        RegisterNativeType(ScriptingBenchThing::s_Type);
        aotrun::Initialize();
        SetScriptingClassForNativeTypeLookup(
            [](UInt32 index) -> ScriptingClassPtr
            {
                return index == ScriptingBenchThing::GetTypeStatic()->runtimeTypeIndex
                           ? benchscripting::EngineObject::StaticClass()
                           : nullptr;
            });
    }
};
const ScriptingBenchStart s_scriptingBenchStart;

constexpr int kScriptingBenchObjects = 1024; // Objects1024: look-ups rotate over this many

// --- invoke -------------------------------------------------------------------------------------------
void BM_DirectVirtualCall0(benchmark::State& state)
{
    aotrun::Object* opaque = aotrun::New<benchscripting::Target>();
    benchmark::DoNotOptimize(opaque);
    auto* receiver = static_cast<benchscripting::Target*>(opaque);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(receiver);
        receiver->Tick();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectVirtualCall0);

void BM_KitInvoke0(benchmark::State& state)
{
    aotrun::Object* target = aotrun::New<benchscripting::Target>();
    aotrun::Method* tick = aotrun::FindMethod(benchscripting::Target::StaticClass(), "Tick", 0, 0);
    aotrun::Exception* error = nullptr;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(aotrun::Invoke(tick, target, nullptr, &error));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KitInvoke0);

void BM_ManagedInvocation0(benchmark::State& state)
{
    ScriptingObjectPtr target = aotrun::New<benchscripting::Target>();
    ScriptingMethodPtr tick = ScriptingFindMethod(benchscripting::Target::StaticClass(), "Tick", 0, 0);
    for (auto _ : state)
    {
        ManagedInvocation invocation(target, tick);
        benchmark::DoNotOptimize(invocation.Invoke());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ManagedInvocation0);

void BM_DirectVirtualCall4(benchmark::State& state)
{
    aotrun::Object* opaque = aotrun::New<benchscripting::Target>();
    benchmark::DoNotOptimize(opaque);
    auto* receiver = static_cast<benchscripting::Target*>(opaque);
    int32_t a = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(receiver);
        benchmark::DoNotOptimize(a);
        receiver->Apply(a, 2.0f, 3.0, opaque);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectVirtualCall4);

void BM_KitInvoke4(benchmark::State& state)
{
    aotrun::Object* target = aotrun::New<benchscripting::Target>();
    aotrun::Method* apply = aotrun::FindMethod(benchscripting::Target::StaticClass(), "Apply", 4, 0);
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
BENCHMARK(BM_KitInvoke4);

void BM_ManagedInvocation4(benchmark::State& state)
{
    ScriptingObjectPtr target = aotrun::New<benchscripting::Target>();
    ScriptingMethodPtr apply = ScriptingFindMethod(benchscripting::Target::StaticClass(), "Apply", 4, 0);
    for (auto _ : state)
    {
        ManagedInvocation invocation(target, apply);
        invocation.AddInt(1);
        invocation.AddFloat(2.0f);
        invocation.AddDouble(3.0);
        invocation.AddObject(target);
        benchmark::DoNotOptimize(invocation.Invoke());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ManagedInvocation4);

// --- wrapper look-up ----------------------------------------------------------------------------------
std::vector<Object*> ScriptingBench_MakeWrappedObjects()
{
    std::vector<Object*> objects;
    for (int i = 0; i < kScriptingBenchObjects; ++i)
    {
        Object* object = Object::CreateInstanceOfType(ScriptingBenchThing::GetTypeStatic(), kMemBaseObject);
        GetOrCreateScriptingWrapper(object);
        objects.push_back(object);
    }
    return objects;
}

void BM_CachedWrapperLookup(benchmark::State& state)
{
    static const std::vector<Object*> s_objects = ScriptingBench_MakeWrappedObjects();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(GetOrCreateScriptingWrapper(s_objects[i]));
        i = (i + 1) & (kScriptingBenchObjects - 1);
    }
}
BENCHMARK(BM_CachedWrapperLookup);

void BM_HashMapFind(benchmark::State& state)
{
    static const std::vector<Object*> s_objects = ScriptingBench_MakeWrappedObjects();
    core::hash_map<Object*, ScriptingObjectPtr> wrappers;
    for (Object* object : s_objects)
        wrappers.insert(object, GetOrCreateScriptingWrapper(object));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(wrappers.find(s_objects[i])->second);
        i = (i + 1) & (kScriptingBenchObjects - 1);
    }
}
BENCHMARK(BM_HashMapFind);

// --- class look-up by name ----------------------------------------------------------------------------
void BM_ScriptingClassFromName(benchmark::State& state)
{
    ScriptingImagePtr image = ScriptingAssemblyGetImage(ScriptingDomainOpenAssembly("BenchScripts.dll"));
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptingClassFromName(image, "Bench", "Target"));
}
BENCHMARK(BM_ScriptingClassFromName);

void BM_ClassHashMapFind(benchmark::State& state)
{
    ScriptingImagePtr image = ScriptingAssemblyGetImage(ScriptingDomainOpenAssembly("BenchScripts.dll"));
    core::hash_map<core::string, ScriptingClassPtr> classes;
    classes.insert(core::string("Bench.Target"), ScriptingClassFromName(image, "Bench", "Target"));
    classes.insert(core::string("Bench.Small"), nullptr);
    const core::string key("Bench.Target");
    for (auto _ : state)
        benchmark::DoNotOptimize(classes.find(key)->second);
}
BENCHMARK(BM_ClassHashMapFind);
} // namespace
