// Fixture builders for archive tests, benchmarks and fuzz seeds: archives written by the engine's
// own writer from in-memory file sets, hand-assembled containers for layouts the writer does not
// produce (streamed LZMA blocks, the older containers), and a reader over bytes in memory.
#pragma once
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Runtime/Core/Platform/PlatformTypes.h"
#include "Runtime/VirtualFileSystem/ArchiveTypes.h"

class ArchiveStorageReader;
class ScopedMemoryFileEntry;

typedef std::vector<UInt8> ArchiveBytes;
typedef std::map<std::string, ArchiveBytes> ArchiveFileSet;

// A fresh folder below the test temporary folder.
std::string MakeArchiveTestDirectory(const char* name);
ArchiveBytes ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const ArchiveBytes& bytes);

struct ArchiveBuildOptions
{
    int compression = 2; // BlockCompression number
    UInt32 chunkSize = 0x20000;
    bool blockInfoFirst = true;
    int level = 5;
    UInt32 nodeFlags = 4; // every node is a serialized file unless a fixture says otherwise
    std::map<std::string, UInt32> nodeFlagsByPath; // overrides nodeFlags for the named files
};

// Writes the files (payload in map order) with ArchiveStorageWriter; false on any writer failure.
bool WriteArchiveFile(const std::string& path, const ArchiveFileSet& files,
                      const ArchiveBuildOptions& options);
// The same, answered as bytes (through a file in a temporary folder).
ArchiveBytes BuildArchiveBytes(const ArchiveFileSet& files, const ArchiveBuildOptions& options);

// A "KovraFS" archive whose whole payload is one streamed LZMA block (block information after the
// header), made with the SDK encoder.
ArchiveBytes BuildStreamedLzmaArchive(const ArchiveFileSet& files);
// Older containers: "KovraRaw" (stored) and "KovraWeb" (one LZMA stream with the 8 size bytes).
ArchiveBytes BuildLegacyArchive(const ArchiveFileSet& files, bool web);

// Big-endian field patching for crafted fixtures.
void PutBigEndian32(ArchiveBytes& bytes, size_t at, UInt32 value);
void PutBigEndian64(ArchiveBytes& bytes, size_t at, UInt64 value);
UInt32 GetBigEndian32(const ArchiveBytes& bytes, size_t at);

// Deterministic contents: compressible text-like bytes or noise.
ArchiveBytes MakeArchiveTestContent(size_t size, UInt32 seed, bool compressible);

// Failed expectations name the result instead of dumping its byte.
void PrintTo(ArchiveReadResult result, std::ostream* os);

// A reader over bytes in memory. The entry must outlive the reader's use.
struct MemoryArchive
{
    explicit MemoryArchive(const ArchiveBytes& bytes);
    ~MemoryArchive();
    ArchiveReadResult Open(bool closeWhenIdle = true); // Initialize's result
    ArchiveBytes bytes;
    std::unique_ptr<ScopedMemoryFileEntry> entry;
    ArchiveStorageReader* reader = nullptr;
};
