// Loading 10,000 game objects with three components each (a transform and two behaviours) from a
// warm file: a load operation end to end through the preload manager and its loading thread, split
// into the loading thread's read and the main thread's integration, against the persistent
// manager's plain LoadFileCompletely of the same file (the floor); and the main thread's cost per
// frame while the load runs in the background, against the per-frame budget.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/Resources/LoadOperation.h"
#include "Runtime/Resources/PreloadManager.h"
#include "Runtime/serialization/ObjectModelSerialization.h"
#include "Runtime/serialization/TransferPasses.h"
#include "Runtime/serialization/files/SerializedFile.h"
#include "Runtime/serialization/persistent/PersistentManager.h"
#include "tools/serialized-file-writer/SerializedFileWriter.h"

class LoadBenchMover : public Behaviour
{
    KOVRA_DECLARE_OBJECT(LoadBenchMover, Behaviour)
    KOVRA_DECLARE_OBJECT_TRANSFERS()
public:
    LoadBenchMover(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Align();
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Target, "m_Target");
    }
    float m_Speed = 0.0f;
    PPtr<Object> m_Target;
};
KOVRA_IMPLEMENT_OBJECT(LoadBenchMover, 9601);
KOVRA_IMPLEMENT_OBJECT_TRANSFERS(LoadBenchMover)

namespace
{
constexpr int kLoadBenchGameObjects = 10000;
constexpr int kLoadBenchObjectsPerGameObject = 4; // the game object and its three components

struct LoadBenchRegistrar
{
    LoadBenchRegistrar() { RegisterNativeType(LoadBenchMover::s_Type); }
};
LoadBenchRegistrar s_loadBenchRegistrar;

std::unordered_map<SInt32, SInt64>* s_loadBenchPathIDs = nullptr;
void LoadBench_InstanceIDToFileLocalID(SInt32 instanceID, FileLocalIdentifier* outID)
{
    *outID = FileLocalIdentifier();
    const auto it = s_loadBenchPathIDs->find(instanceID);
    if (it != s_loadBenchPathIDs->end())
        outID->pathID = it->second;
}
const PersistentManagerHooks s_loadBenchWriteHooks = {nullptr, &LoadBench_InstanceIDToFileLocalID, nullptr, nullptr};

// The scene file, written once per process; the persistent manager keeps it open (a warm file).
struct LoadBenchScene
{
    std::string directory;
    std::string path;
    std::vector<SInt32> instanceIDs;   // every object, in path-ID order
    std::vector<SInt32> gameObjectIDs; // the roots to destroy between runs

    LoadBenchScene()
    {
        char pattern[] = "/tmp/kovra_loadbench_XXXXXX";
        directory = mkdtemp(pattern);
        path = directory + "/level0";
        InitializeObjectModelSerialization();
        std::vector<Object*> objects;
        for (int i = 0; i < kLoadBenchGameObjects; ++i)
        {
            GameObject* go = CreateGameObject("Walker");
            LoadBenchMover* first = AddComponent<LoadBenchMover>(*go);
            LoadBenchMover* second = AddComponent<LoadBenchMover>(*go);
            first->m_Speed = float(i);
            first->m_Target = PPtr<Object>(second);
            objects.push_back(go);
            objects.push_back(go->GetTransformPtr());
            objects.push_back(first);
            objects.push_back(second);
        }
        std::unordered_map<SInt32, SInt64> pathIDs;
        for (size_t i = 0; i < objects.size(); ++i)
            pathIDs[objects[i]->GetInstanceID()] = SInt64(i + 1);
        s_loadBenchPathIDs = &pathIDs;
        SetPersistentManagerHooks(&s_loadBenchWriteHooks);
        FixtureFile file;
        TypeTree trees[3];
        const SInt32 classIDs[3] = {1, 4, 9601};
        for (int t = 0; t < 3; ++t)
        {
            GenerateTypeTree(*objects[t], trees[t], 0);
            FixtureType type;
            type.classID = classIDs[t];
            type.tree = &trees[t];
            file.types.push_back(type);
        }
        const UInt32 typeOf[kLoadBenchObjectsPerGameObject] = {0, 1, 2, 2};
        for (size_t i = 0; i < objects.size(); ++i)
        {
            FixtureObject object;
            object.pathID = SInt64(i + 1);
            object.typeField = typeOf[i % kLoadBenchObjectsPerGameObject];
            object.data = FixtureObjectBytes(*objects[i], kReadWriteFromSerializedFile);
            file.objects.push_back(object);
        }
        SetPersistentManagerHooks(nullptr);
        s_loadBenchPathIDs = nullptr;
        for (size_t i = 0; i < objects.size(); i += kLoadBenchObjectsPerGameObject)
            DestroyObjectImmediate(objects[i]);
        const std::vector<UInt8> bytes = WriteSerializedFile(file);
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);

        InitPathNamePersistentManager();
        for (size_t i = 0; i < objects.size(); ++i)
        {
            const SInt32 id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path.c_str(), SInt64(i + 1));
            instanceIDs.push_back(id);
            if (i % kLoadBenchObjectsPerGameObject == 0)
                gameObjectIDs.push_back(id);
        }
        // Opens the file and warms the page cache.
        GetPersistentManager().LoadFileCompletely(path.c_str());
        Unload();
    }
    // Unloads, keeping the file identities: the next run reads the same objects again.
    void Unload() const
    {
        for (SInt32 id : gameObjectIDs)
            DestroyObjectByInstanceID(id, false);
    }
};

LoadBenchScene& GetLoadBenchScene()
{
    static LoadBenchScene s_scene;
    return s_scene;
}

class LoadBenchOperation : public LoadOperation
{
public:
    explicit LoadBenchOperation(MemLabelId label) : LoadOperation(label) {}
    void RecordTimings(float performMs, float completeMs, float integrateMs, float totalMs) override
    {
        m_PerformMs = performMs;
        m_CompleteMs = completeMs;
        m_IntegrateMs = integrateMs;
        m_TotalMs = totalMs;
    }
    float m_PerformMs = 0, m_CompleteMs = 0, m_IntegrateMs = 0, m_TotalMs = 0;
};

LoadBenchOperation* LoadBench_Queue(const LoadBenchScene& scene)
{
    LoadBenchOperation* op = KOVRA_NEW(LoadBenchOperation, kMemDefault)(kMemDefault);
    op->GetObjectList().assign(scene.instanceIDs.data(), scene.instanceIDs.data() + scene.instanceIDs.size());
    GetPreloadManager().AddToQueue(op);
    return op;
}

double LoadBench_Ms(UInt64 ticks)
{
    return TicksToSeconds(ticks) * 1000.0;
}

// CPU time of the calling thread: a frame's own cost, without the time the scheduler gave others.
double LoadBench_ThreadCpuMs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}
} // namespace

// The floor: the persistent manager reads and integrates the whole file on the calling thread.
static void BM_LoadFileCompletely(benchmark::State& state)
{
    const LoadBenchScene& scene = GetLoadBenchScene();
    for (auto _ : state)
    {
        GetPersistentManager().LoadFileCompletely(scene.path.c_str());
        state.PauseTiming();
        scene.Unload();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * SInt64(scene.instanceIDs.size()));
}
BENCHMARK(BM_LoadFileCompletely)->Unit(benchmark::kMillisecond);

// A load operation polled frame after frame (no frame time in between) until it completes, with the
// default background priority (4 ms of integration per frame).
static void BM_LoadOperationEndToEnd(benchmark::State& state)
{
    const LoadBenchScene& scene = GetLoadBenchScene();
    double performMs = 0, integrateMs = 0, completeMs = 0, totalMs = 0;
    for (auto _ : state)
    {
        LoadBenchOperation* op = LoadBench_Queue(scene);
        while (!op->IsDone())
            GetPreloadManager().UpdatePreloading();
        state.PauseTiming();
        performMs += op->m_PerformMs;
        integrateMs += op->m_IntegrateMs;
        completeMs += op->m_CompleteMs;
        totalMs += op->m_TotalMs;
        op->Release();
        scene.Unload();
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["read_ms"] = performMs / runs;
    state.counters["integrate_ms"] = integrateMs / runs;
    state.counters["complete_ms"] = completeMs / runs;
    state.counters["total_ms"] = totalMs / runs;
    state.SetItemsProcessed(state.iterations() * SInt64(scene.instanceIDs.size()));
}
BENCHMARK(BM_LoadOperationEndToEnd)->Unit(benchmark::kMillisecond);

// The main thread's frames while the load runs: each frame calls the per-frame step once and then
// leaves the rest of a 16 ms frame to the game. Reports the longest step against the budget.
static void BM_FrameCostWhileLoading(benchmark::State& state)
{
    const LoadBenchScene& scene = GetLoadBenchScene();
    GetPreloadManager().SetThreadPriority(static_cast<ThreadPriority>(state.range(0)));
    const int budgetMs = GetPreloadBudgetMs(int(state.range(0)));
    double worstMs = 0, sumMs = 0, worstCpuMs = 0;
    SInt64 frames = 0;
    for (auto _ : state)
    {
        LoadBenchOperation* op = LoadBench_Queue(scene);
        while (!op->IsDone())
        {
            const UInt64 start = GetPlatformTicks();
            const double cpuStart = LoadBench_ThreadCpuMs();
            GetPreloadManager().UpdatePreloading();
            const double ms = LoadBench_Ms(GetPlatformTicks() - start);
            const double cpuMs = LoadBench_ThreadCpuMs() - cpuStart;
            worstCpuMs = cpuMs > worstCpuMs ? cpuMs : worstCpuMs;
            worstMs = ms > worstMs ? ms : worstMs;
            sumMs += ms;
            ++frames;
            usleep(1000); // stands in for the rest of the frame, shortened to keep the run short
        }
        state.PauseTiming();
        op->Release();
        scene.Unload();
        state.ResumeTiming();
    }
    GetPreloadManager().SetThreadPriority(kBelowNormalPriority);
    state.counters["budget_ms"] = budgetMs;
    state.counters["worst_frame_ms"] = worstMs;
    state.counters["worst_frame_cpu_ms"] = worstCpuMs;
    state.counters["mean_frame_ms"] = frames > 0 ? sumMs / double(frames) : 0.0;
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["within_budget_plus_1ms"] = worstMs <= budgetMs + 1.0 ? 1 : 0;
}
BENCHMARK(BM_FrameCostWhileLoading)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);
