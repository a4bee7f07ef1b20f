// Player start-up to the first frame on the sample data (the data archive absent, files loose):
// PlayerInitEngineNoGraphics, the synchronous first scene and one player-loop frame; against the
// floor of the persistent manager's plain LoadFileCompletely of the same three serialized files,
// which reads and wakes the same objects with nothing of the player around it. Shutdown and the
// floor's clean-up are outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/serialization/persistent/PersistentManager.h"
#include "tools/sample-data/SampleData.h"

namespace
{
// The sample data, written once per process into a temporary folder that goes with the process.
struct StartupBenchData
{
    std::string folder;
    bool ready = false;
    StartupBenchData()
    {
        char pattern[] = "/tmp/kovra_startup_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        folder = pattern;
        RegisterSampleDataTypes();
        SampleDataSummary summary;
        ready = BuildSampleData(folder, "", &summary);
    }
    ~StartupBenchData()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

const StartupBenchData& GetStartupBenchData()
{
    static StartupBenchData s_data;
    return s_data;
}

void StartupBench_Shutdown()
{
    ShutdownPlayer(true);
    PlayerCleanup();
}

void BM_PlayerStartupToFirstFrame(benchmark::State& state)
{
    const StartupBenchData& data = GetStartupBenchData();
    if (!data.ready)
    {
        state.SkipWithError("the sample data could not be written");
        return;
    }
    for (auto _ : state)
    {
        const bool started = PlayerInitEngineNoGraphics(data.folder.c_str()) == PlayerInitResult::kSuccess &&
                             LoadFirstScene(false);
        if (started)
            benchmark::DoNotOptimize(PlayerLoop());
        state.PauseTiming();
        StartupBench_Shutdown();
        state.ResumeTiming();
        if (!started)
        {
            state.SkipWithError("the player did not start on the sample data");
            break;
        }
    }
}
BENCHMARK(BM_PlayerStartupToFirstFrame)->Unit(benchmark::kMicrosecond);

// The floor: the three serialized files loaded and woken, nothing else.
void BM_PlayerStartupToFirstFrame_Floor(benchmark::State& state)
{
    const StartupBenchData& data = GetStartupBenchData();
    if (!data.ready)
    {
        state.SkipWithError("the sample data could not be written");
        return;
    }
    const std::string files[] = {data.folder + "/globalgamemanagers", data.folder + "/sharedassets0.assets",
                                 data.folder + "/level0"};
    InitPathNamePersistentManager();
    for (auto _ : state)
    {
        bool loaded = true;
        for (const std::string& file : files)
            loaded = GetPersistentManager().LoadFileCompletely(file.c_str()) && loaded;
        state.PauseTiming();
        // Fresh identities next time, so every run reads the files again.
        for (const std::string& file : files)
        {
            core::hash_set<SInt32> ids;
            GetPersistentManager().GetInstanceIDsLoadedFromFile(file.c_str(), ids);
            for (SInt32 id : ids)
                if (Object* object = Object::IDToPointer(id))
                    DestroySingleObject(object);
        }
        CleanupPersistentManager();
        InitPathNamePersistentManager();
        state.ResumeTiming();
        if (!loaded)
        {
            state.SkipWithError("LoadFileCompletely failed on the sample data");
            break;
        }
    }
    CleanupPersistentManager();
}
BENCHMARK(BM_PlayerStartupToFirstFrame_Floor)->Unit(benchmark::kMicrosecond);
} // namespace
