// Reading script objects from a serialized file: 10,000 script-backed objects whose script
// instances have 20 fields of mixed kinds (numbers, strings, an enum, a nested struct and class, an
// array and a list), opened from disk and read all by stream read through the script-field
// converters (the class's command list cached in its script cache, as the loader has it), against
// the limit of read() plus one memcpy of each object's bytes. Beside it, the safe read of the same
// objects from a file with type trees written while the class had one more field: every field is
// then found by name in the stored layout.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptAssetCache.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTree.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/files/SerializedFile.h"
#include "Runtime/serialization/script-fields/ScriptFieldSerialization.h"
#include "Runtime/serialization/script-fields/ScriptFieldStartup.h"
#include "kits/aotrun/Aotrun.h"
#include "kits/aotrun/ClassLibrary/List.h"
#include "tools/serialized-file-writer/SerializedFileWriter.h"

#include "bench/serialization/ReadAndCopyLimit.h"

namespace benchscripts
{
enum class Gait : int32_t
{
    Walk = 0,
    Run = 1,
};
struct Step
{
    AOTRUN_CLASS(Step, void)
    int32_t length;
    float angle;
};
class Note : public aotrun::Object
{
    AOTRUN_CLASS(Note, aotrun::Object)
    int32_t priority = 0;
    aotrun::String* text = nullptr;
};
// Twenty serialized fields.
class Mover : public aotrun::Object
{
    AOTRUN_CLASS(Mover, aotrun::Object)
    bool m_Active = false;
    uint8_t m_Layer = 0;
    int16_t m_Team = 0;
    int32_t m_Health = 0;
    int32_t m_Armor = 0;
    int32_t m_Level = 0;
    int32_t m_Score = 0;
    int64_t m_Id = 0;
    float m_Speed = 0;
    float m_Turn = 0;
    float m_Jump = 0;
    double m_Clock = 0;
    aotrun::String* m_Name = nullptr;
    aotrun::String* m_Tag = nullptr;
    Gait m_Gait = Gait::Walk;
    Step m_Step = {};
    uint32_t m_Flags = 0;
    aotrun::Array<int32_t>* m_Path = nullptr;
    aotrun::List<float>* m_Weights = nullptr;
    Note* m_Note = nullptr;
};
// Mover as it was when the type-tree file was written: one field more, which the reader skips.
class MoverBefore : public Mover
{
    AOTRUN_CLASS(MoverBefore, Mover)
    int32_t m_Retired = 0;
};
} // namespace benchscripts
AOTRUN_ENUM(benchscripts::Gait)

AOTRUN_REGISTER_ENUM(benchscripts::Gait, "BenchScripts.dll", "Bench", "Gait")
{
    values.Value("Walk", benchscripts::Gait::Walk).Value("Run", benchscripts::Gait::Run);
}
AOTRUN_REGISTER_CLASS(benchscripts::Step, "BenchScripts.dll", "Bench", "Step")
void benchscripts::Step::Describe(aotrun::ClassBuilder<Step>& builder)
{
    builder.Serializable();
    builder.Field("length", &Step::length);
    builder.Field("angle", &Step::angle);
}
AOTRUN_REGISTER_CLASS(benchscripts::Note, "BenchScripts.dll", "Bench", "Note")
void benchscripts::Note::Describe(aotrun::ClassBuilder<Note>& builder)
{
    builder.Serializable();
    builder.Field("priority", &Note::priority);
    builder.Field("text", &Note::text);
}
AOTRUN_REGISTER_CLASS(benchscripts::Mover, "BenchScripts.dll", "Bench", "Mover")
void benchscripts::Mover::Describe(aotrun::ClassBuilder<Mover>& builder)
{
    builder.Field("m_Active", &Mover::m_Active);
    builder.Field("m_Layer", &Mover::m_Layer);
    builder.Field("m_Team", &Mover::m_Team);
    builder.Field("m_Health", &Mover::m_Health);
    builder.Field("m_Armor", &Mover::m_Armor);
    builder.Field("m_Level", &Mover::m_Level);
    builder.Field("m_Score", &Mover::m_Score);
    builder.Field("m_Id", &Mover::m_Id);
    builder.Field("m_Speed", &Mover::m_Speed);
    builder.Field("m_Turn", &Mover::m_Turn);
    builder.Field("m_Jump", &Mover::m_Jump);
    builder.Field("m_Clock", &Mover::m_Clock);
    builder.Field("m_Name", &Mover::m_Name);
    builder.Field("m_Tag", &Mover::m_Tag);
    builder.Field("m_Gait", &Mover::m_Gait);
    builder.Field("m_Step", &Mover::m_Step);
    builder.Field("m_Flags", &Mover::m_Flags);
    builder.Field("m_Path", &Mover::m_Path);
    builder.Field("m_Weights", &Mover::m_Weights);
    builder.Field("m_Note", &Mover::m_Note);
}
AOTRUN_REGISTER_CLASS(benchscripts::MoverBefore, "BenchScripts.dll", "BenchBefore", "Mover")
void benchscripts::MoverBefore::Describe(aotrun::ClassBuilder<MoverBefore>& builder)
{
    builder.Field("m_Retired", &MoverBefore::m_Retired);
}

// A script-backed object: its script instance and the class's script cache.
class BenchScriptHost : public Object
{
    KOVRA_DECLARE_OBJECT(BenchScriptHost, Object)
public:
    BenchScriptHost(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    void VirtualTransfer(StreamWriteTransfer& transfer) override
    {
        TransferScriptFields(transfer, m_Instance, m_Class, m_Cache);
    }
    void VirtualTransfer(StreamReadTransfer& transfer) override
    {
        TransferScriptFields(transfer, m_Instance, m_Class, m_Cache);
    }
    void VirtualTransfer(TypeTreeTransfer& transfer) override
    {
        transfer.BeginTransfer("Base", "BenchScriptHost", this, 0);
        TransferScriptFields(kTransferTypeTree, &transfer, m_Instance, m_Class, m_Cache);
        transfer.EndTransfer();
    }
    void VirtualTransfer(SafeReadTransfer& transfer) override
    {
        if (transfer.BeginTransfer("Base", "BenchScriptHost", nullptr, true) == StoredFieldMatch::NotStored)
            return;
        TransferScriptFields(kTransferSafeRead, &transfer, m_Instance, m_Class, m_Cache);
        transfer.EndTransfer();
    }

    benchscripts::Mover* m_Instance = nullptr;
    aotrun::Class* m_Class = benchscripts::Mover::StaticClass(); // the instance's class
    ScriptAssetCache* m_Cache = nullptr;
};
KOVRA_IMPLEMENT_OBJECT(BenchScriptHost, 9510);

namespace
{
const int kScriptObjectCount = 10000;

struct ScriptBenchFile
{
    std::string path;
    bool typeTrees = false;
    size_t dataBytes = 0;
    std::vector<std::pair<UInt32, UInt32>> ranges; // absolute start, size per object
};

void ScriptBench_Fill(benchscripts::Mover& m, int i)
{
    m.m_Active = i % 2 == 0;
    m.m_Layer = static_cast<uint8_t>(i % 32);
    m.m_Team = static_cast<int16_t>(i % 4);
    m.m_Health = 100 - i % 100;
    m.m_Armor = i % 50;
    m.m_Level = i % 60;
    m.m_Score = i * 10;
    m.m_Id = int64_t(i) << 20;
    m.m_Speed = 1.5f + float(i % 7);
    m.m_Turn = 0.25f * float(i % 9);
    m.m_Jump = 2.0f;
    m.m_Clock = double(i) / 60.0;
    m.m_Name = aotrun::Str(i % 2 == 0 ? "walker" : "runner");
    m.m_Tag = aotrun::Str("enemy");
    m.m_Gait = i % 3 == 0 ? benchscripts::Gait::Run : benchscripts::Gait::Walk;
    m.m_Step = {i % 5, 0.5f};
    m.m_Flags = 0x10u | static_cast<uint32_t>(i % 8);
    m.m_Path = aotrun::Array<int32_t>::New(4);
    for (int k = 0; k < 4; ++k)
        (*m.m_Path)[k] = i + k;
    m.m_Weights = aotrun::New<aotrun::List<float>>();
    for (int k = 0; k < 3; ++k)
        m.m_Weights->Add(float(k) * 0.5f);
    m.m_Note = aotrun::New<benchscripts::Note>();
    m.m_Note->priority = i % 3;
    m.m_Note->text = aotrun::Str("patrol");
}

// The script runtime, the tables of the engine's passes and the class's cache, once.
ScriptAssetCache* ScriptBench_SetUp()
{
    static ScriptAssetCache* s_cache = nullptr;
    if (s_cache != nullptr)
        return s_cache;
    RegisterNativeType(BenchScriptHost::s_Type);
    TypeRegistry::Finalize();
    aotrun::Initialize();
    InstallScriptSerializationHooks();
    size_t count = 0;
    const ScriptConverterTableBuilder* builders = GetEngineConverterTableBuilders(&count);
    InstallScriptFieldSerialization(builders, count);
    static CommonScriptingClasses common;
    LookUpCommonClasses(common);
    ScriptFieldClasses classes = {};
    FillCommonScriptFieldClasses(common, classes);
    classes.isScriptAssembly = [](ScriptingImagePtr image)
    { return image == ScriptingClassGetImage(benchscripts::Mover::StaticClass()); };
    BuildScriptConverterTablesFrom(classes, builders, count);
    s_cache = GetOrCreateScriptCache(benchscripts::Mover::StaticClass(), nullptr, 0);
    s_cache->Retain();
    return s_cache;
}

// Without type trees (a player build's file) every object is stream read; the file with type trees
// is written by the earlier class, so its stored layout differs from Mover's and every object is
// safe read.
void ScriptBench_WriteFile(ScriptBenchFile& out, bool typeTrees, const char* path)
{
    ScriptAssetCache* cache = ScriptBench_SetUp();
    auto* host = static_cast<BenchScriptHost*>(Object::CreateInstanceOfType(&BenchScriptHost::s_Type, kMemBaseObject));
    host->m_Instance = typeTrees ? aotrun::New<benchscripts::MoverBefore>() : aotrun::New<benchscripts::Mover>();
    host->m_Class = aotrun::ObjectGetClass(host->m_Instance);
    const aotrun::GCHandle handle = aotrun::GCHandleNew(host->m_Instance, false);
    host->m_Cache = typeTrees ? nullptr : cache;
    out.typeTrees = typeTrees;
    FixtureFile file;
    file.typeTrees = typeTrees;
    FixtureType type;
    type.classID = 9510;
    TypeTree tree;
    if (typeTrees)
    {
        GenerateTypeTree(*host, tree, 0);
        type.tree = &tree;
    }
    file.types.push_back(type);
    file.objects.reserve(kScriptObjectCount);
    for (int i = 0; i < kScriptObjectCount; ++i)
    {
        ScriptBench_Fill(*host->m_Instance, i);
        FixtureObject object;
        object.pathID = i + 1;
        object.data = FixtureObjectBytes(*host);
        out.dataBytes += object.data.size();
        file.objects.push_back(std::move(object));
    }
    aotrun::GCHandleFree(handle);
    DeleteObject(host);
    FixtureLayout layout;
    const std::vector<UInt8> bytes = WriteSerializedFile(file, &layout);
    size_t position = layout.dataOffset;
    for (const FixtureObject& object : file.objects)
    {
        position = (position + 3) & ~size_t(3);
        out.ranges.emplace_back(UInt32(position), UInt32(object.data.size()));
        position += object.data.size();
    }
    out.path = path;
    FILE* f = std::fopen(out.path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

const ScriptBenchFile& ScriptBench_File()
{
    static ScriptBenchFile s_file;
    if (s_file.path.empty())
        ScriptBench_WriteFile(s_file, false, "/tmp/kovra_bench_script_fields.serialized");
    return s_file;
}
const ScriptBenchFile& ScriptBench_TypeTreeFile()
{
    static ScriptBenchFile s_file;
    if (s_file.path.empty())
        ScriptBench_WriteFile(s_file, true, "/tmp/kovra_bench_script_fields_typetrees.serialized");
    return s_file;
}

// Reads every object of the file into one host through the file's own choice of road; the road
// taken must be the expected one.
void ScriptBench_ReadAll(benchmark::State& state, const ScriptBenchFile& bench)
{
    auto* host = static_cast<BenchScriptHost*>(Object::CreateInstanceOfType(&BenchScriptHost::s_Type, kMemBaseObject));
    host->m_Instance = aotrun::New<benchscripts::Mover>();
    const aotrun::GCHandle handle = aotrun::GCHandleNew(host->m_Instance, false);
    host->m_Cache = ScriptBench_SetUp();
    // Each pass sums the scores ScriptBench_Fill wrote: 10 * (0 + 1 + ... + 9999).
    const SInt64 expectedSum = 10 * SInt64(kScriptObjectCount - 1) * kScriptObjectCount / 2;
    SInt64 checksum = 0;
    for (auto _ : state)
    {
        SerializedFile* file = KOVRA_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        file->InitializeRead(core::string(bench.path.c_str()), nullptr, 7168, false, 0);
        bool safe = false;
        bool roadsAsExpected = true;
        SInt64 sum = 0;
        for (const SerializedObjectEntry& entry : file->GetObjects())
        {
            host->m_Instance->m_Score = 0;
            file->ReadObject(entry.pathID, 0, true, nullptr, &safe, *host);
            roadsAsExpected = roadsAsExpected && safe == bench.typeTrees;
            sum += host->m_Instance->m_Score;
        }
        if (!roadsAsExpected)
            state.SkipWithError(bench.typeTrees ? "expected a safe read" : "unexpected safe read");
        if (sum != expectedSum)
            state.SkipWithError("the objects' values did not come back");
        checksum += sum;
        file->Release();
    }
    benchmark::DoNotOptimize(checksum);
    aotrun::GCHandleFree(handle);
    DeleteObject(host);
    state.SetItemsProcessed(state.iterations() * kScriptObjectCount);
    state.SetBytesProcessed(state.iterations() * SInt64(bench.dataBytes));
}
} // namespace

// The limit: the whole file with one read(), then one memcpy per object.
static void BM_Read10kScriptObjects_ReadAndMemcpy(benchmark::State& state)
{
    const ScriptBenchFile& bench = ScriptBench_File();
    size_t largest = 0;
    for (const auto& range : bench.ranges)
        largest = range.second > largest ? range.second : largest;
    ReadFileAndCopyObjects(state, bench.path, bench.ranges, largest);
    state.SetItemsProcessed(state.iterations() * kScriptObjectCount);
    state.SetBytesProcessed(state.iterations() * SInt64(bench.dataBytes));
}
BENCHMARK(BM_Read10kScriptObjects_ReadAndMemcpy)->Unit(benchmark::kMillisecond);

// The loader's road for each object: the file decides the read path and the object's transfer
// runs its class's cached command list over the bytes.
static void BM_Read10kScriptObjects_StreamRead(benchmark::State& state)
{
    ScriptBench_ReadAll(state, ScriptBench_File());
}
BENCHMARK(BM_Read10kScriptObjects_StreamRead)->Unit(benchmark::kMillisecond);

// A file written before the class lost a field: the stored layout differs, so each object's fields
// are found by name (the class's safe-read command list, cached like the stream one).
static void BM_Read10kScriptObjects_SafeRead(benchmark::State& state)
{
    ScriptBench_ReadAll(state, ScriptBench_TypeTreeFile());
}
BENCHMARK(BM_Read10kScriptObjects_SafeRead)->Unit(benchmark::kMillisecond);
