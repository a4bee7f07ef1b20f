// Fixture builders for archive tests (see the header).
#include "Runtime/VirtualFileSystem/Tests/ArchiveTestUtilities.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string.h>

#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"
#include "Runtime/VirtualFileSystem/Compression.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

namespace
{
void FixtureAppendBE(ArchiveBytes& out, UInt64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(UInt8(value >> (8 * i)));
}
void FixtureAppendText(ArchiveBytes& out, const char* text)
{
    out.insert(out.end(), text, text + strlen(text) + 1);
}
ArchiveBytes LzmaEncodeWhole(const ArchiveBytes& payload)
{
    ArchiveBytes packed(GetLzmaMaxCompressedSize(payload.size()));
    size_t size = packed.size();
    if (!CompressLzmaBlock(payload.data(), payload.size(), packed.data(), &size, 5))
        ADD_FAILURE() << "LZMA encoding failed";
    packed.resize(size);
    return packed;
}
} // namespace

std::string MakeArchiveTestDirectory(const char* name)
{
    static std::atomic<int> s_Counter{0};
    std::string path = testing::TempDir() + "kovra-archives-" + std::to_string(getpid()) + "-" + name + "-" +
                       std::to_string(s_Counter++);
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

ArchiveBytes ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return ArchiveBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const ArchiveBytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool WriteArchiveFile(const std::string& path, const ArchiveFileSet& files,
                      const ArchiveBuildOptions& options)
{
    ArchiveStorageWriter writer;
    writer.SetCompressorFactory(CreateToolCompressor);
    if (!writer.Open(path.c_str(), options.blockInfoFirst, false) ||
        !writer.BeginBlock(false, options.compression, options.level, options.chunkSize))
        return false;
    SInt64 offset = 0;
    for (const auto& file : files)
    {
        const auto flags = options.nodeFlagsByPath.find(file.first);
        const UInt32 nodeFlags = flags != options.nodeFlagsByPath.end() ? flags->second : options.nodeFlags;
        if (!writer.AddData(file.second.data(), file.second.size()) ||
            !writer.AddNode(file.first.c_str(), nodeFlags, offset, SInt64(file.second.size())))
            return false;
        offset += SInt64(file.second.size());
    }
    UInt32 crc = 0;
    return writer.Finalize(&crc);
}

ArchiveBytes BuildArchiveBytes(const ArchiveFileSet& files, const ArchiveBuildOptions& options)
{
    const std::string folder = MakeArchiveTestDirectory("build");
    const std::string path = folder + "/fixture.kovra";
    EXPECT_TRUE(WriteArchiveFile(path, files, options));
    ArchiveBytes bytes = ReadWholeFile(path);
    std::filesystem::remove_all(folder);
    return bytes;
}

ArchiveBytes BuildStreamedLzmaArchive(const ArchiveFileSet& files)
{
    ArchiveBytes payload;
    ArchiveBytes directory;
    FixtureAppendBE(directory, files.size(), 4);
    for (const auto& file : files)
    {
        FixtureAppendBE(directory, payload.size(), 8);
        FixtureAppendBE(directory, file.second.size(), 8);
        FixtureAppendBE(directory, 4, 4);
        FixtureAppendText(directory, file.first.c_str());
        payload.insert(payload.end(), file.second.begin(), file.second.end());
    }
    const ArchiveBytes packed = LzmaEncodeWhole(payload);
    ArchiveBytes info(16, 0);
    FixtureAppendBE(info, 1, 4);
    FixtureAppendBE(info, payload.size(), 4);
    FixtureAppendBE(info, packed.size(), 4);
    FixtureAppendBE(info, 0x40 | 1, 2);
    info.insert(info.end(), directory.begin(), directory.end());

    ArchiveBytes out;
    FixtureAppendText(out, "KovraFS");
    FixtureAppendBE(out, 6, 4);
    FixtureAppendText(out, "5.x.x");
    FixtureAppendText(out, "test");
    const size_t headerSize = out.size() + 20;
    FixtureAppendBE(out, headerSize + info.size() + packed.size(), 8);
    FixtureAppendBE(out, info.size(), 4);
    FixtureAppendBE(out, info.size(), 4);
    FixtureAppendBE(out, 0x40, 4);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

ArchiveBytes BuildLegacyArchive(const ArchiveFileSet& files, bool web)
{
    // Directory at the start of the payload: count, then path, u32 offset, u32 size per node.
    size_t directorySize = 4;
    for (const auto& file : files)
        directorySize += file.first.size() + 1 + 8;
    ArchiveBytes payload;
    FixtureAppendBE(payload, files.size(), 4);
    size_t offset = directorySize;
    for (const auto& file : files)
    {
        FixtureAppendText(payload, file.first.c_str());
        FixtureAppendBE(payload, offset, 4);
        FixtureAppendBE(payload, file.second.size(), 4);
        offset += file.second.size();
    }
    for (const auto& file : files)
        payload.insert(payload.end(), file.second.begin(), file.second.end());

    ArchiveBytes data;
    if (web)
    {
        const ArchiveBytes packed = LzmaEncodeWhole(payload);
        data.insert(data.end(), packed.begin(), packed.begin() + 5);
        FixtureAppendBE(data, payload.size(), 8); // the stream's size field, skipped by the reader
        data.insert(data.end(), packed.begin() + 5, packed.end());
    }
    else
    {
        data = payload;
    }
    ArchiveBytes out;
    FixtureAppendText(out, web ? "KovraWeb" : "KovraRaw");
    FixtureAppendBE(out, 3, 4); // version 3: complete size and one more u32, no hash
    FixtureAppendText(out, "5.x.x");
    FixtureAppendText(out, "test");
    const size_t headerSize = out.size() + 4 * 4 + 8 + 4 + 4;
    FixtureAppendBE(out, 0, 4);          // minimum streamed bytes
    FixtureAppendBE(out, headerSize, 4); // header size
    FixtureAppendBE(out, 1, 4);          // levels to download
    FixtureAppendBE(out, 1, 4);          // level count
    FixtureAppendBE(out, data.size(), 4);
    FixtureAppendBE(out, payload.size(), 4);
    FixtureAppendBE(out, headerSize + data.size(), 4);
    FixtureAppendBE(out, 0, 4);
    EXPECT_EQ(out.size(), headerSize);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void PutBigEndian32(ArchiveBytes& bytes, size_t at, UInt32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = UInt8(value >> (8 * (3 - i)));
}

void PutBigEndian64(ArchiveBytes& bytes, size_t at, UInt64 value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = UInt8(value >> (8 * (7 - i)));
}

UInt32 GetBigEndian32(const ArchiveBytes& bytes, size_t at)
{
    return (UInt32(bytes[at]) << 24) | (UInt32(bytes[at + 1]) << 16) | (UInt32(bytes[at + 2]) << 8) |
           bytes[at + 3];
}

ArchiveBytes MakeArchiveTestContent(size_t size, UInt32 seed, bool compressible)
{
    ArchiveBytes data(size);
    UInt32 x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = compressible ? UInt8("the quick brown fox "[(x >> 8) % 4 + (i % 16)]) : UInt8(x >> 11);
    }
    return data;
}

void PrintTo(ArchiveReadResult result, std::ostream* os)
{
    switch (result)
    {
    case ArchiveReadResult::Ok:
        *os << "Ok";
        return;
    case ArchiveReadResult::ShortData:
        *os << "ShortData";
        return;
    case ArchiveReadResult::Invalid:
        *os << "Invalid";
        return;
    }
    *os << "ArchiveReadResult(" << int(result) << ")";
}

MemoryArchive::MemoryArchive(const ArchiveBytes& fixture) : bytes(fixture)
{
    entry.reset(new ScopedMemoryFileEntry(kMemFile, kFileOpenRead, bytes.data(), bytes.size(), false));
}

MemoryArchive::~MemoryArchive()
{
    if (reader != nullptr)
        reader->Release();
}

ArchiveReadResult MemoryArchive::Open(bool closeWhenIdle)
{
    reader = KOVRA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    return reader->Initialize(entry->GetEntry(), 0, closeWhenIdle, true);
}
