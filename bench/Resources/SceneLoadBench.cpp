// Loading a scene of 10,000 game objects with three components each (a transform and two
// behaviours) from a warm level file through the scene load operation, end to end, with the time
// split into the loading thread's read (which produces the objects), the main thread's integration,
// the registration before the awake calls and the awake calls themselves; against the persistent
// manager's plain LoadFileCompletely of the same file (the floor). And the main thread's frames while
// the scene loads in the background: the integration frames against the per-frame budget, and the
// activation frame, which wakes the whole scene at once by design.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/EngineCallbacks.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/Resources/LoadSceneOperation.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/Resources/RuntimeSceneManager.h"
#include "Runtime/Resources/SceneRecord.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/TransferPasses.h"
#include "Runtime/serialization/persistent/PersistentManager.h"
#include "tools/serialized-file-writer/LiveObjectFileWriter.h"

// Follows the transform of the game object before it, so the scene is one chain of references.
class SceneBenchFollower : public Behaviour
{
    KOVRA_DECLARE_OBJECT(SceneBenchFollower, Behaviour)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    SceneBenchFollower(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Leader, "m_Leader");
    }
    Vector3f m_Offset;
    PPtr<Transform> m_Leader;
};
KOVRA_IMPLEMENT_OBJECT(SceneBenchFollower, 9611);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(SceneBenchFollower)

namespace
{
constexpr int kSceneBenchGameObjects = 10000;

struct SceneBenchRegistrar
{
    SceneBenchRegistrar() { RegisterNativeType(SceneBenchFollower::s_Type); }
};
SceneBenchRegistrar s_sceneBenchRegistrar;

// Durations of the phases of the last completed load, in milliseconds.
struct SceneBenchTimings
{
    float performMs = 0, integrateMs = 0, completeMs = 0, totalMs = 0;
    UInt64 beforeAwakeTicks = 0, awokenTicks = 0;
};
SceneBenchTimings s_sceneBenchTimings;

void SceneBench_RecordTimings(int, float performMs, float completeMs, float integrateMs, float totalMs, const char*)
{
    s_sceneBenchTimings.performMs = performMs;
    s_sceneBenchTimings.completeMs = completeMs;
    s_sceneBenchTimings.integrateMs = integrateMs;
    s_sceneBenchTimings.totalMs = totalMs;
}
void SceneBench_BeforeAwake(EngineSceneHandle, AwakeFromLoadQueue*, int)
{
    s_sceneBenchTimings.beforeAwakeTicks = GetPlatformTicks();
}
void SceneBench_Awoken(EngineSceneHandle, AwakeFromLoadQueue*, int)
{
    s_sceneBenchTimings.awokenTicks = GetPlatformTicks();
}

double SceneBench_Ms(UInt64 ticks)
{
    return TicksToSeconds(ticks) * 1000.0;
}

// The level file, written once per process and kept open by the persistent manager (a warm file),
// and the scene manager with an empty active scene the loaded scenes are added to.
struct SceneBenchWorld
{
    std::string directory;
    std::string path;

    SceneBenchWorld()
    {
        char pattern[] = "/tmp/kovra_scenebench_XXXXXX";
        directory = mkdtemp(pattern);
        path = directory + "/level0";
        InitializeObjectModelSerialization();
        LiveObjectFile level{"level0", {}};
        std::vector<GameObject*> sources;
        SInt64 pathID = 1;
        Transform* leader = nullptr;
        for (int i = 0; i < kSceneBenchGameObjects; ++i)
        {
            GameObject* go = CreateGameObject("Follower");
            SceneBenchFollower* near = AddComponent<SceneBenchFollower>(*go);
            SceneBenchFollower* far = AddComponent<SceneBenchFollower>(*go);
            near->m_Offset = Vector3f(float(i), 0.0f, 1.0f);
            near->m_Leader = PPtr<Transform>(leader);
            far->m_Offset = Vector3f(0.0f, float(i), 4.0f);
            far->m_Leader = PPtr<Transform>(leader);
            leader = go->GetTransformPtr();
            for (Object* object : {static_cast<Object*>(go), static_cast<Object*>(go->GetTransformPtr()),
                                   static_cast<Object*>(near), static_cast<Object*>(far)})
                level.objects.push_back({pathID++, object});
            sources.push_back(go);
        }
        WriteLiveObjectFiles(directory, {level});
        for (GameObject* go : sources)
            DestroyObjectImmediate(go);

        InitPathNamePersistentManager();
        GetPersistentManager().SetPathRemap("level0", path.c_str());
        CreateRuntimeSceneManager();
        GetRuntimeSceneManager().CreateFirstEmptyScene();
        RegisterSceneLoadTimingCallback(SceneBench_RecordTimings);
        GetEngineCallbacks().sceneObjectsLoadedBeforeAwake.Register(SceneBench_BeforeAwake);
        GetEngineCallbacks().sceneObjectsAwoken.Register(SceneBench_Awoken);
        // Opens the file and warms the page cache.
        Unload(Load());
    }

    static LoadSceneOperation* Queue()
    {
        const UInt8 identifier[16] = {};
        return GetRuntimeSceneManager().CreateSceneAndQueueLoad("Assets/Bench/Followers.kovra", "level0", "", identifier,
                                                                -1, kSceneLoadAdditive, 0, false, nullptr);
    }
    static SceneRecord* Load()
    {
        LoadSceneOperation* load = Queue();
        while (!load->IsDone())
            GetPreloadManager().UpdatePreloading();
        SceneRecord* scene = load->GetScene();
        load->Release();
        return scene;
    }
    static void Unload(SceneRecord* scene) { GetRuntimeSceneManager().UnloadScene(scene, true); }
};

SceneBenchWorld& GetSceneBenchWorld()
{
    static SceneBenchWorld s_world;
    return s_world;
}

void SceneBench_DestroyLoadedFile()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(GameObject::GetTypeStatic(), objects, false);
    for (Object* object : objects)
        if (object->GetInstanceID() > 0)
            DestroyObjectImmediate(object);
}
} // namespace

// The floor: the persistent manager reads and integrates the whole file on the calling thread.
static void BM_SceneFileLoadFileCompletely(benchmark::State& state)
{
    const SceneBenchWorld& world = GetSceneBenchWorld();
    for (auto _ : state)
    {
        GetPersistentManager().LoadFileCompletely(world.path.c_str(), nullptr, nullptr, -1, kLoadFileFresh, nullptr,
                                                  kLockNone);
        GetPersistentManager().IntegrateAllThreadedObjects();
        state.PauseTiming();
        SceneBench_DestroyLoadedFile();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * SInt64(kSceneBenchGameObjects) * 4);
}
BENCHMARK(BM_SceneFileLoadFileCompletely)->Unit(benchmark::kMillisecond);

// A scene load polled frame after frame (no frame time in between) until it is active.
static void BM_LoadSceneEndToEnd(benchmark::State& state)
{
    GetSceneBenchWorld();
    double performMs = 0, integrateMs = 0, registerMs = 0, awakeMs = 0, completeMs = 0;
    for (auto _ : state)
    {
        SceneRecord* scene = SceneBenchWorld::Load();
        state.PauseTiming();
        const SceneBenchTimings& t = s_sceneBenchTimings;
        const double awake = SceneBench_Ms(t.awokenTicks - t.beforeAwakeTicks);
        performMs += t.performMs;
        integrateMs += t.integrateMs;
        awakeMs += awake;
        registerMs += t.completeMs - awake;
        completeMs += t.completeMs;
        SceneBenchWorld::Unload(scene);
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["read_produce_ms"] = performMs / runs;
    state.counters["integrate_ms"] = integrateMs / runs;
    state.counters["register_ms"] = registerMs / runs;
    state.counters["awake_ms"] = awakeMs / runs;
    state.counters["activate_ms"] = completeMs / runs;
    state.SetItemsProcessed(state.iterations() * SInt64(kSceneBenchGameObjects) * 4);
}
BENCHMARK(BM_LoadSceneEndToEnd)->Unit(benchmark::kMillisecond);

// The main thread's frames while the scene loads: each frame runs the per-frame step once, then
// leaves the rest of the frame to the game (shortened to 1 ms to keep the run short).
static void BM_SceneFrameCostWhileLoading(benchmark::State& state)
{
    GetSceneBenchWorld();
    GetPreloadManager().SetThreadPriority(static_cast<ThreadPriority>(state.range(0)));
    const int budgetMs = GetPreloadBudgetMs(int(state.range(0)));
    double worstIntegrationMs = 0, activationMs = 0;
    SInt64 frames = 0;
    for (auto _ : state)
    {
        LoadSceneOperation* load = SceneBenchWorld::Queue();
        while (!load->IsDone())
        {
            const UInt64 start = GetPlatformTicks();
            GetPreloadManager().UpdatePreloading();
            const double ms = SceneBench_Ms(GetPlatformTicks() - start);
            if (load->IsDone())
                activationMs += ms;
            else if (ms > worstIntegrationMs)
                worstIntegrationMs = ms;
            ++frames;
            usleep(1000);
        }
        state.PauseTiming();
        SceneRecord* scene = load->GetScene();
        load->Release();
        SceneBenchWorld::Unload(scene);
        state.ResumeTiming();
    }
    GetPreloadManager().SetThreadPriority(kBelowNormalPriority);
    state.counters["budget_ms"] = budgetMs;
    state.counters["worst_integration_frame_ms"] = worstIntegrationMs;
    state.counters["activation_frame_ms"] = activationMs / double(state.iterations());
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["within_budget_plus_1ms"] = worstIntegrationMs <= budgetMs + 1.0 ? 1 : 0;
}
BENCHMARK(BM_SceneFrameCostWhileLoading)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);
