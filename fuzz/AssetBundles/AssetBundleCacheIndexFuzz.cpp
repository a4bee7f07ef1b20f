// Fuzzes the asset-bundle cache over folder trees it finds on storage: every input describes a
// cache folder (entry folders with "__info" texts and data of some size, the cache's own "__info",
// which entries bundles use), the cache indexes it on its thread, then makes room for a requested
// number of bytes. Oracles besides the sanitizers: nothing outside the cache folder is touched,
// entries in use survive, and the bytes counted match the indexed entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/AssetBundles/AssetBundleCache.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
std::string s_CacheFuzzRoot;

bool CacheFuzz_Quiet(LogType, const char*, va_list)
{
    return true;
}

// Reads the input front to back; past the end every read answers 0.
struct CacheFuzz_Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    bool Done() const { return at >= size; }
    std::string Text(size_t length)
    {
        std::string text;
        for (size_t i = 0; i < length && !Done(); ++i)
            text.push_back(char(Byte()));
        return text;
    }
};

// A relative folder from a small alphabet: never "." or "..", so the tree stays where it is made.
std::string CacheFuzz_FolderName(CacheFuzz_Reader& in)
{
    static const char kAlphabet[] = "ab@1-9";
    std::string name;
    const size_t length = 1 + in.Byte() % 8;
    for (size_t i = 0; i < length; ++i)
    {
        const uint8_t b = in.Byte();
        if (b % 7 == 6 && !name.empty() && name.back() != '/')
            name.push_back('/');
        else
            name.push_back(kAlphabet[b % 6]);
    }
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    return name.empty() ? std::string("a") : name;
}

void CacheFuzz_Write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void CacheFuzz_Check(bool condition)
{
    if (!condition)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every input is a folder tree on storage: a memory-backed TMPDIR (say /dev/shm) runs faster.
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/kovra-cache-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr)
        abort();
    s_CacheFuzzRoot = made;
    SetConsoleOutputHook(&CacheFuzz_Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string cacheFolder = s_CacheFuzzRoot + "/Shared";
    const std::string outside = s_CacheFuzzRoot + "/outside";
    std::filesystem::remove_all(cacheFolder);
    CacheFuzz_Write(outside, "keep");

    CacheFuzz_Reader in{data, size};
    const uint64_t maximum = uint64_t(in.Byte()) << (in.Byte() % 24);
    const uint64_t request = uint64_t(in.Byte()) << (in.Byte() % 24);
    std::vector<std::string> inUse;
    for (int record = 0; record < 16 && !in.Done(); ++record)
    {
        const uint8_t kind = in.Byte();
        const std::string text = in.Text(in.Byte());
        if (kind % 5 == 0)
        {
            CacheFuzz_Write(cacheFolder + "/__info", text);
            continue;
        }
        const std::string folder = cacheFolder + "/" + CacheFuzz_FolderName(in);
        CacheFuzz_Write(folder + "/__info", text);
        CacheFuzz_Write(folder + "/__data", std::string(in.Byte(), 'd'));
        if (kind % 3 == 0)
            inUse.push_back(folder);
    }

    std::error_code ignored;
    const uint64_t ownInfo = std::filesystem::is_regular_file(cacheFolder + "/__info")
                                 ? std::filesystem::file_size(cacheFolder + "/__info", ignored)
                                 : 0;
    Cache* cache = KOVRA_NEW(Cache, kMemDefault)(kMemDefault);
    cache->SetPath(cacheFolder.c_str());
    cache->SetMaximumSpace(maximum);
    for (const std::string& path : inUse)
        cache->MarkInUse(path.c_str());
    cache->Start(true);
    while (!cache->IsIndexReady())
        Thread::Sleep(0.0005);
    cache->GetFreeSpace();
    cache->MakeRoom(request);

    uint64_t indexed = 0;
    for (const CacheIndexEntry& entry : cache->GetIndexEntries())
    {
        std::string path(entry.path.c_str());
        CacheFuzz_Check(path.compare(0, cacheFolder.size() + 1, cacheFolder + "/") == 0);
        CacheFuzz_Check(std::filesystem::is_directory(path));
        indexed += entry.size;
    }
    // The cache's own "__info" as it was found counts too, and nothing else.
    CacheFuzz_Check(cache->GetBytesUsed() == indexed + ownInfo);
    for (const std::string& path : inUse)
        CacheFuzz_Check(std::filesystem::exists(path + "/__data"));
    CacheFuzz_Check(std::filesystem::exists(outside));
    cache->Release();
    return 0;
}
