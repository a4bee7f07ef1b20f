// Loading cost of serialized files: 100k small objects opened from disk and read all, by stream
// read and by safe read, against the physical limit of read() plus one memcpy per object; and the
// cost of layout drift (type-tree comparison, safe read of a changed layout).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/serialization/MemoryCacher.h"
#include "Runtime/serialization/SafeReadTransfer.h"
#include "Runtime/serialization/StreamTransfer.h"
#include "Runtime/serialization/TypeTreeTransfer.h"
#include "Runtime/serialization/files/PrimitiveConversions.h"
#include "Runtime/serialization/files/SerializedFile.h"
#include "tools/serialized-file-writer/SerializedFileWriter.h"

#include "bench/serialization/ReadAndCopyLimit.h"

class BenchAsset : public Object
{
    KOVRA_DECLARE_OBJECT(BenchAsset, Object)
public:
    BenchAsset(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    void VirtualTransfer(StreamWriteTransfer& transfer) override
    {
        transfer.TransferRoot(*this, "BenchAsset");
    }
    void VirtualTransfer(StreamReadTransfer& transfer) override
    {
        transfer.TransferRoot(*this, "BenchAsset");
    }
    void VirtualTransfer(TypeTreeTransfer& transfer) override { transfer.TransferRoot(*this, "BenchAsset"); }
    void VirtualTransfer(SafeReadTransfer& transfer) override { transfer.TransferRoot(*this, "BenchAsset"); }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Layer, "m_Layer");
        transfer.Transfer(m_Health, "m_Health");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Seed, "m_Seed");
    }
    bool m_Enabled = false;
    SInt32 m_Layer = 0;
    SInt32 m_Health = 0;
    float m_Speed = 0;
    Vector3f m_Position;
    SInt64 m_Seed = 0;
};
KOVRA_IMPLEMENT_OBJECT(BenchAsset, 9500);

// The layout an older build wrote: speed stored as an int under another name, fields reordered.
struct BenchAssetOld
{
    bool m_Enabled = false;
    SInt32 m_Health = 0;
    SInt32 m_Layer = 0;
    SInt32 m_Velocity = 0;
    Vector3f m_Position;
    SInt64 m_Seed = 0;
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Health, "m_Health");
        transfer.Transfer(m_Layer, "m_Layer");
        transfer.Transfer(m_Velocity, "m_Velocity");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Seed, "m_Seed");
    }
};

namespace
{
const int kObjectCount = 100000;

enum BenchFileKind
{
    kBenchSameLayout,
    kBenchForcedSafeRead,
    kBenchChangedLayout
};

struct BenchFile
{
    std::string path;
    size_t dataBytes = 0;
    std::vector<std::pair<UInt32, UInt32>> ranges; // absolute start, size per object
};

BenchFile WriteBenchFile(BenchFileKind kind)
{
    static bool s_setUp = false;
    if (!s_setUp)
    {
        RegisterNativeType(BenchAsset::s_Type);
        TypeRegistry::Finalize();
        RegisterPrimitiveTypeConversions();
        RegisterFieldNameConversion("BenchAsset", "m_Velocity", "m_Speed");
        s_setUp = true;
    }
    static TypeTree s_trees[3];
    TypeTree& tree = s_trees[kind];
    BenchAsset* asset =
        static_cast<BenchAsset*>(Object::CreateInstanceOfType(&BenchAsset::s_Type, kMemBaseObject));
    BenchAssetOld old;
    if (kind == kBenchChangedLayout)
        GenerateTypeTreeForValue(old, tree, 0, "BenchAsset");
    else
        GenerateTypeTree(*asset, tree, 0);
    if (kind == kBenchForcedSafeRead)
        tree.Node(tree.Root()).m_Version = 2; // same fields, another class version: read by name
    FixtureFile file;
    FixtureType type;
    type.classID = 9500;
    type.tree = &tree;
    file.types.push_back(type);
    file.objects.reserve(kObjectCount);
    BenchFile out;
    for (int i = 0; i < kObjectCount; ++i)
    {
        FixtureObject object;
        object.pathID = i + 1;
        if (kind == kBenchChangedLayout)
        {
            old.m_Health = i;
            old.m_Velocity = i % 7;
            object.data = FixtureObjectBytes(old);
        }
        else
        {
            asset->m_Health = i;
            asset->m_Speed = float(i % 7);
            object.data = FixtureObjectBytes(*asset);
        }
        out.dataBytes += object.data.size();
        file.objects.push_back(std::move(object));
    }
    DeleteObject(asset);
    FixtureLayout layout;
    const std::vector<UInt8> bytes = WriteSerializedFile(file, &layout);
    size_t position = layout.dataOffset;
    for (const FixtureObject& object : file.objects)
    {
        position = (position + 3) & ~size_t(3);
        out.ranges.emplace_back(UInt32(position), UInt32(object.data.size()));
        position += object.data.size();
    }
    out.path = "/tmp/kovra_bench_serialized_" + std::to_string(int(kind)) + ".serialized";
    FILE* f = std::fopen(out.path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return out;
}

const BenchFile& GetBenchFile(BenchFileKind kind)
{
    static BenchFile s_files[3];
    static bool s_written[3] = {false, false, false};
    if (!s_written[kind])
    {
        s_files[kind] = WriteBenchFile(kind);
        s_written[kind] = true;
    }
    return s_files[kind];
}

void ReadAllObjects(benchmark::State& state, BenchFileKind kind, bool expectSafe)
{
    const BenchFile& bench = GetBenchFile(kind);
    BenchAsset* asset =
        static_cast<BenchAsset*>(Object::CreateInstanceOfType(&BenchAsset::s_Type, kMemBaseObject));
    SInt64 checksum = 0;
    for (auto _ : state)
    {
        SerializedFile* file = KOVRA_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        file->InitializeRead(core::string(bench.path.c_str()), nullptr, 7168, false, 0);
        bool safe = false;
        for (const SerializedObjectEntry& entry : file->GetObjects())
        {
            file->ReadObject(entry.pathID, 0, true, nullptr, &safe, *asset);
            checksum += asset->m_Health;
        }
        if (safe != expectSafe)
            state.SkipWithError("unexpected read path");
        file->Release();
    }
    benchmark::DoNotOptimize(checksum);
    DeleteObject(asset);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * SInt64(bench.dataBytes));
}
} // namespace

// The physical limit: the whole file with one read(), then one memcpy per object.
static void BM_Read100kObjects_ReadAndMemcpy(benchmark::State& state)
{
    const BenchFile& bench = GetBenchFile(kBenchSameLayout);
    ReadFileAndCopyObjects(state, bench.path, bench.ranges, 64);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * SInt64(bench.dataBytes));
}
BENCHMARK(BM_Read100kObjects_ReadAndMemcpy)->Unit(benchmark::kMillisecond);

static void BM_Read100kObjects_StreamRead(benchmark::State& state)
{
    ReadAllObjects(state, kBenchSameLayout, false);
}
BENCHMARK(BM_Read100kObjects_StreamRead)->Unit(benchmark::kMillisecond);

static void BM_Read100kObjects_SafeReadSameFields(benchmark::State& state)
{
    ReadAllObjects(state, kBenchForcedSafeRead, true);
}
BENCHMARK(BM_Read100kObjects_SafeReadSameFields)->Unit(benchmark::kMillisecond);

static void BM_Read100kObjects_SafeReadChangedLayout(benchmark::State& state)
{
    ReadAllObjects(state, kBenchChangedLayout, true);
}
BENCHMARK(BM_Read100kObjects_SafeReadChangedLayout)->Unit(benchmark::kMillisecond);

// What deciding the read path costs once per type record: the class's tree and the comparison.
static void BM_TypeTreeGenerateAndCompare(benchmark::State& state)
{
    GetBenchFile(kBenchSameLayout);
    BenchAsset* asset =
        static_cast<BenchAsset*>(Object::CreateInstanceOfType(&BenchAsset::s_Type, kMemBaseObject));
    TypeTree stored;
    GenerateTypeTree(*asset, stored, 0);
    for (auto _ : state)
    {
        TypeTree generated;
        GenerateTypeTree(*asset, generated, kBuildTypeTreeForComparison);
        benchmark::DoNotOptimize(IsTypeTreeEqual(generated.Root(), stored.Root()));
    }
    DeleteObject(asset);
}
BENCHMARK(BM_TypeTreeGenerateAndCompare);
