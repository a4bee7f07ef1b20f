// Bundle loading throughput. A 64 MiB bundle of 1,000 assets (64 KiB of name text each) is
// written by the test fixture builder, LZ4 chunked and LZMA streamed. BM_BundleFromMemoryAllAssets
// loads the LZ4 bundle from memory (streamed into a memory folder, mounted, opened) and loads
// every asset; BM_BundleFromMemoryAllAssetsRequest does the same with the assets loaded by a
// request on the loading thread and read back on the main thread; BM_ArchiveReaderAlone reads the same
// archive's payload with the reader alone. BM_BundleLzmaConversion loads the LZMA bundle from a file, which
// converts it to LZ4 in memory; BM_BundleLzmaConversionIntoCache does the same with a cache key, so the LZ4
// archive is written into the cache on disk (a temporary folder moved into place as an indexed entry)
// instead of memory. BM_LzmaDecoderAlone decodes the same payload with the reader alone. Bytes are the
// payload size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadAssetOperation.h"
#include "Runtime/AssetBundles/AssetBundleCache.h"
#include "Runtime/AssetBundles/AssetBundleLoadAssets.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/Tests/AssetBundleFixtures.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Core/Environment/ApplicationFolders.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Runtime/serialization/persistent/PersistentManager.h"

namespace
{
constexpr int kBenchAssets = 1000;
constexpr size_t kBenchAssetBytes = 64u * 1024u;

struct BundleBenchData
{
    BundleFixture lz4;
    BundleFixture lzma;
    std::string lzmaPath;
    UInt64 payload = 0;
};

UInt64 BundleBench_PayloadSize(const ArchiveBytes& bytes)
{
    MemoryArchive archive(bytes);
    if (archive.Open(false) != ArchiveReadResult::Ok)
        return 0;
    return archive.reader->GetPayloadSize();
}

// Built once, before persistence starts (the fixture writer needs none installed).
BundleBenchData& BundleBench_Data()
{
    static BundleBenchData* data = [] {
        if (!TypeRegistry::IsFinalized())
            TypeRegistry::Finalize();
        BundleBenchData* made = new BundleBenchData();
        BundleFixtureOptions options;
        options.assetCount = kBenchAssets;
        options.assetPadding = kBenchAssetBytes;
        options.compression = BundleFixtureCompression::Lz4Chunked;
        made->lz4 = BuildBundleFixture(options);
        options.compression = BundleFixtureCompression::LzmaStreamed;
        made->lzma = BuildBundleFixture(options);
        const std::string folder = MakeArchiveTestDirectory("bundle-bench");
        made->lzmaPath = folder + "/lzma";
        SetTemporaryCacheFolder((folder + "/caches").c_str());
        WriteWholeFile(made->lzmaPath, made->lzma.bytes);
        made->payload = BundleBench_PayloadSize(made->lz4.bytes);
        InstallMemoryFileSystem();
        InitPathNamePersistentManager();
        return made;
    }();
    return *data;
}

bool BundleBench_AnyType(const TypeDescriptor&, void*)
{
    return true;
}

void BundleBench_LoadAllAndUnload(benchmark::State& state, AssetBundle* bundle, bool throughRequest)
{
    if (bundle == nullptr)
    {
        state.SkipWithError("the bundle did not load");
        return;
    }
    AssetBundleTypeFilter filter;
    filter.matchesNativeType = BundleBench_AnyType;
    dynamic_array<Object*> assets(kMemTempAlloc);
    if (throughRequest)
    {
        AssetBundleLoadAssetOperation* request = LoadAssetFromBundleAsync(*bundle, "", filter);
        request->GetLoadedAssets(assets, false);
        request->Release();
    }
    else
    {
        LoadAssetsFromBundle(*bundle, "", filter, assets);
    }
    if (assets.size() != size_t(kBenchAssets))
        state.SkipWithError("not every asset loaded");
    UnloadAssetBundle(bundle, true);
}

void BundleBench_ReadPayload(benchmark::State& state, const ArchiveBytes& bytes)
{
    MemoryArchive archive(bytes);
    if (archive.Open(false) != ArchiveReadResult::Ok)
    {
        state.SkipWithError("the archive did not open");
        return;
    }
    std::vector<UInt8> buffer(1u << 20);
    const UInt64 size = archive.reader->GetPayloadSize();
    for (UInt64 at = 0; at < size;)
    {
        UInt64 got = 0;
        if (!archive.reader->Read(at, buffer.size(), buffer.data(), &got) || got == 0)
            break;
        at += got;
    }
    benchmark::DoNotOptimize(buffer.data());
}

void BundleBench_FromMemoryAllAssets(benchmark::State& state, bool throughRequest)
{
    BundleBenchData& data = BundleBench_Data();
    for (auto _ : state)
        BundleBench_LoadAllAndUnload(
            state, LoadAssetBundleFromMemory(data.lz4.bytes.data(), data.lz4.bytes.size(), 0).bundle,
            throughRequest);
    state.SetBytesProcessed(SInt64(state.iterations() * data.payload));
}

void BM_BundleFromMemoryAllAssets(benchmark::State& state)
{
    BundleBench_FromMemoryAllAssets(state, false);
}
BENCHMARK(BM_BundleFromMemoryAllAssets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BundleFromMemoryAllAssetsRequest(benchmark::State& state)
{
    BundleBench_FromMemoryAllAssets(state, true);
}
BENCHMARK(BM_BundleFromMemoryAllAssetsRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveReaderAlone(benchmark::State& state)
{
    BundleBenchData& data = BundleBench_Data();
    for (auto _ : state)
        BundleBench_ReadPayload(state, data.lz4.bytes);
    state.SetBytesProcessed(SInt64(state.iterations() * data.payload));
}
BENCHMARK(BM_ArchiveReaderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BundleBench_Convert(benchmark::State& state, const char* cacheKey)
{
    BundleBenchData& data = BundleBench_Data();
    for (auto _ : state)
    {
        AssetBundleLoadOutcome outcome = LoadAssetBundleFromFile(data.lzmaPath.c_str(), 0, 0, cacheKey);
        if (outcome.bundle != nullptr && outcome.bundle->IsBackingPathCached() != (cacheKey != nullptr))
        {
            state.SkipWithError("the bundle was converted to the wrong place");
            break;
        }
        if (outcome.bundle == nullptr)
        {
            state.SkipWithError("the bundle did not load");
            break;
        }
        UnloadAssetBundle(outcome.bundle, true);
    }
    state.SetBytesProcessed(SInt64(state.iterations() * data.payload));
}

void BM_BundleLzmaConversion(benchmark::State& state)
{
    BundleBench_Convert(state, nullptr);
}
BENCHMARK(BM_BundleLzmaConversion)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BundleLzmaConversionIntoCache(benchmark::State& state)
{
    BundleBench_Convert(state, "bench/lzma");
}
BENCHMARK(BM_BundleLzmaConversionIntoCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LzmaDecoderAlone(benchmark::State& state)
{
    BundleBenchData& data = BundleBench_Data();
    for (auto _ : state)
        BundleBench_ReadPayload(state, data.lzma.bytes);
    state.SetBytesProcessed(SInt64(state.iterations() * data.payload));
}
BENCHMARK(BM_LzmaDecoderAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
