// Archive read and write throughput. A payload of kBenchPayload bytes in 64 files is packed into a
// stored, an LZ4 and an LZMA archive (128 KiB blocks); the benchmarks read every file through the
// archive file system and compare with decoding the same blocks in a tight loop with the codecs
// alone, with reading the stored archive file plainly, and with more reader threads. The writer
// packs the payload with LZ4HC; BM_Lz4CommandLine runs `lz4 -9` on the same bytes for comparison.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <lz4.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntry.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"
#include "Runtime/VirtualFileSystem/Compression.h"

namespace
{
constexpr size_t kBenchPayload = 64u * 1024u * 1024u;
constexpr size_t kBenchFiles = 64;
constexpr UInt32 kBenchChunk = 0x20000;
const std::string kBenchFolder = "/tmp/kovra-vfs-bench";

// Text-like bytes with repeats, roughly as compressible as serialized game data.
std::vector<UInt8> BenchFileContent(size_t size, UInt32 seed)
{
    static const char* words[] = {"m_GameObject", "m_Enabled", "m_Script",        "0.000000",
                                  "1.000000",     "Transform", "m_LocalPosition", "fileID",
                                  "pathID",       "m_Name",    "Sprite",          "  "};
    std::vector<UInt8> data;
    data.reserve(size);
    UInt32 x = seed * 2654435761u + 7;
    while (data.size() < size)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        if ((x & 7) == 0)
        {
            for (int i = 0; i < 8 && data.size() < size; ++i)
                data.push_back(UInt8(x >> (i * 3)));
            continue;
        }
        const char* word = words[(x >> 8) % 12];
        while (*word != 0 && data.size() < size)
            data.push_back(UInt8(*word++));
    }
    return data;
}

struct BenchData
{
    std::vector<std::vector<UInt8>> files;
    std::string archives[4]; // by compression number; [3] unused
    ArchiveFileSystem* fileSystems[4] = {};
    std::string payloadPath;
};

bool BenchWriteArchive(const BenchData& data, const std::string& path, int compression, int level)
{
    ArchiveStorageWriter writer;
    writer.SetCompressorFactory(CreateToolCompressor);
    if (!writer.Open(path.c_str(), false, false) ||
        !writer.BeginBlock(false, compression, level, kBenchChunk))
        return false;
    SInt64 offset = 0;
    for (size_t i = 0; i < data.files.size(); ++i)
    {
        if (!writer.AddData(data.files[i].data(), data.files[i].size()) ||
            !writer.AddNode(("file" + std::to_string(i)).c_str(), 4, offset, SInt64(data.files[i].size())))
            return false;
        offset += SInt64(data.files[i].size());
    }
    return writer.Finalize(nullptr);
}

BenchData& GetBenchData()
{
    static BenchData* s_Data = []
    {
        BenchData* data = new BenchData();
        std::filesystem::create_directories(kBenchFolder);
        for (size_t i = 0; i < kBenchFiles; ++i)
            data->files.push_back(BenchFileContent(kBenchPayload / kBenchFiles, UInt32(i + 1)));
        data->payloadPath = kBenchFolder + "/payload.bin";
        std::ofstream payload(data->payloadPath, std::ios::binary);
        for (const auto& file : data->files)
            payload.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        payload.close();
        const int compressions[] = {0, 1, 2};
        for (int compression : compressions)
        {
            const std::string path = kBenchFolder + "/archive-" + std::to_string(compression) + ".kovra";
            if (!std::filesystem::exists(path) && !BenchWriteArchive(*data, path, compression, 1))
                abort();
            data->archives[compression] = path;
            data->fileSystems[compression] = new ArchiveFileSystem(kMemFile, "bench:");
            if (!data->fileSystems[compression]->MountArchive(path.c_str(), nullptr))
                abort();
        }
        return data;
    }();
    return *s_Data;
}

// Reads files [first, first + count) through the archive file system.
size_t BenchReadFiles(ArchiveFileSystem& fs, size_t first, size_t count, std::vector<UInt8>& buffer)
{
    size_t total = 0;
    for (size_t i = first; i < first + count; ++i)
    {
        FileEntry entry(("bench:/file" + std::to_string(i)).c_str(), fs);
        FileAccessor accessor;
        if (!accessor.Open(entry, kFileOpenRead))
            abort();
        buffer.resize(size_t(accessor.Size()));
        UInt64 read = 0;
        if (!accessor.Read(buffer.size(), buffer.data(), &read) || read != buffer.size())
            abort();
        total += size_t(read);
    }
    return total;
}

void BM_ReadArchive(benchmark::State& state)
{
    BenchData& data = GetBenchData();
    ArchiveFileSystem& fs = *data.fileSystems[state.range(0)];
    std::vector<UInt8> buffer;
    size_t bytes = 0;
    for (auto _ : state)
        bytes += BenchReadFiles(fs, 0, kBenchFiles, buffer);
    state.SetBytesProcessed(int64_t(bytes));
    state.SetLabel(state.range(0) == 0 ? "stored" : state.range(0) == 1 ? "lzma" : "lz4");
}
BENCHMARK(BM_ReadArchive)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same blocks decoded straight from memory: the codec's own limit.
void BM_RawCodecLoop(benchmark::State& state)
{
    BenchData& data = GetBenchData();
    const int compression = int(state.range(0));
    ArchiveStorageReader* reader = KOVRA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    FileEntry archiveEntry(data.archives[compression].c_str());
    if (reader->Initialize(archiveEntry, 0, true, false) != ArchiveReadResult::Ok)
        abort();
    std::ifstream in(data.archives[compression], std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto& blocks = reader->GetBlockInfo().blocks;
    const auto& offsets = reader->GetCompressedOffsets();
    const UInt64 dataStart = reader->GetDataStart();
    IDecompressor* lzma = CreateDecompressor(kBlockCompressionLzma, kMemFile);
    std::vector<char> out(kBenchChunk);
    size_t bytes = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            const char* src = file.data() + dataStart + offsets[i];
            const auto& block = blocks[i];
            if ((block.flags & kBlockCompressionMask) == 0)
            {
                memcpy(out.data(), src, block.uncompressedSize);
            }
            else if (compression == 2)
            {
                if (LZ4_decompress_safe(src, out.data(), int(block.compressedSize),
                                        int(block.uncompressedSize)) != int(block.uncompressedSize))
                    abort();
            }
            else
            {
                size_t srcSize = block.compressedSize, dstSize = block.uncompressedSize;
                if (!lzma->Decompress(src, &srcSize, out.data(), &dstSize))
                    abort();
            }
            bytes += block.uncompressedSize;
        }
        benchmark::DoNotOptimize(out.data());
    }
    DeleteDecompressor(lzma, kMemFile);
    reader->ReleaseFile();
    reader->Release();
    state.SetBytesProcessed(int64_t(bytes));
    state.SetLabel(compression == 1 ? "lzma" : "lz4");
}
BENCHMARK(BM_RawCodecLoop)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The codec loop with each block's compressed bytes read from the archive file first (pread
// into one reused buffer): what any reader of the file must at least spend.
void BM_RawCodecWithFileRead(benchmark::State& state)
{
    BenchData& data = GetBenchData();
    ArchiveStorageReader* reader = KOVRA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    FileEntry archiveEntry(data.archives[2].c_str());
    if (reader->Initialize(archiveEntry, 0, true, false) != ArchiveReadResult::Ok)
        abort();
    const auto& blocks = reader->GetBlockInfo().blocks;
    const auto& offsets = reader->GetCompressedOffsets();
    const UInt64 dataStart = reader->GetDataStart();
    std::vector<char> in(kBenchChunk * 2), out(kBenchChunk);
    const int fd = open(data.archives[2].c_str(), O_RDONLY);
    size_t bytes = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            const auto& block = blocks[i];
            if (pread(fd, in.data(), block.compressedSize, off_t(dataStart + offsets[i])) !=
                ssize_t(block.compressedSize))
                abort();
            if ((block.flags & kBlockCompressionMask) == 0)
                memcpy(out.data(), in.data(), block.uncompressedSize);
            else if (LZ4_decompress_safe(in.data(), out.data(), int(block.compressedSize),
                                         int(block.uncompressedSize)) != int(block.uncompressedSize))
                abort();
            bytes += block.uncompressedSize;
        }
        benchmark::DoNotOptimize(out.data());
    }
    close(fd);
    reader->ReleaseFile();
    reader->Release();
    state.SetBytesProcessed(int64_t(bytes));
    state.SetLabel("lz4");
}
BENCHMARK(BM_RawCodecWithFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the stored archive file front to back in 128 KiB pieces, as cat does.
void BM_CatStoredArchive(benchmark::State& state)
{
    BenchData& data = GetBenchData();
    std::vector<char> buffer(0x20000);
    size_t bytes = 0;
    for (auto _ : state)
    {
        const int fd = open(data.archives[0].c_str(), O_RDONLY);
        ssize_t got;
        while ((got = read(fd, buffer.data(), buffer.size())) > 0)
            bytes += size_t(got);
        close(fd);
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_CatStoredArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// Several threads read different files of one LZ4 archive.
void BM_ConcurrentReaders(benchmark::State& state)
{
    BenchData& data = GetBenchData();
    ArchiveFileSystem& fs = *data.fileSystems[2];
    const size_t perThread = kBenchFiles / size_t(state.threads());
    const size_t first = size_t(state.thread_index()) * perThread;
    std::vector<UInt8> buffer;
    size_t bytes = 0;
    for (auto _ : state)
        bytes += BenchReadFiles(fs, first, perThread, buffer);
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_ConcurrentReaders)
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_WriterLz4HC(benchmark::State& state)
{
    BenchData& data = GetBenchData();
    const std::string path = kBenchFolder + "/written-lz4hc.kovra";
    for (auto _ : state)
        if (!BenchWriteArchive(data, path, kBlockCompressionLz4HC, 9))
            abort();
    state.SetBytesProcessed(int64_t(state.iterations() * kBenchPayload));
}
BENCHMARK(BM_WriterLz4HC)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Lz4CommandLine(benchmark::State& state)
{
    BenchData& data = GetBenchData();
    const std::string command = "lz4 -q -f -9 " + data.payloadPath + " " + kBenchFolder + "/payload.lz4";
    for (auto _ : state)
        if (system(command.c_str()) != 0)
            state.SkipWithError("lz4 command failed");
    state.SetBytesProcessed(int64_t(state.iterations() * kBenchPayload));
}
BENCHMARK(BM_Lz4CommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
} // namespace
