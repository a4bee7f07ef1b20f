// archive-pack: packs every file below a folder into one "KovraFS" archive, the container the
// player mounts as its data archive and reads asset bundles from. Paths in the archive are relative
// to the folder, '/'-separated and sorted; files without extension and ".assets"/".sharedAssets"
// files are marked as serialized files. Blocks are stored, LZ4 or LZ4HC.
//
//   archive-pack [--compression none|lz4|lz4hc] [--chunk BYTES] [--level N] [--block-info-first]
//                FOLDER OUTPUT
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"
#include "Runtime/VirtualFileSystem/Compression.h"

namespace
{
int PackUsage()
{
    fprintf(stderr, "usage: archive-pack [--compression none|lz4|lz4hc] [--chunk BYTES] [--level N] "
                    "[--block-info-first] FOLDER OUTPUT\n");
    return 2;
}

UInt32 PackNodeFlags(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    return extension.empty() || extension == "assets" || extension == "sharedAssets"
               ? UInt32(kNodeSerializedFile)
               : 0u;
}
} // namespace

int main(int argc, char** argv)
{
    int compression = kBlockCompressionLz4HC;
    UInt32 chunk = 0x20000;
    int level = 9;
    bool blockInfoFirst = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--compression" && i + 1 < argc)
        {
            const std::string value = argv[++i];
            if (value == "none")
                compression = kBlockCompressionNone;
            else if (value == "lz4")
                compression = kBlockCompressionLz4;
            else if (value == "lz4hc")
                compression = kBlockCompressionLz4HC;
            else
                return PackUsage();
        }
        else if (arg == "--chunk" && i + 1 < argc)
            chunk = UInt32(strtoul(argv[++i], nullptr, 0));
        else if (arg == "--level" && i + 1 < argc)
            level = atoi(argv[++i]);
        else if (arg == "--block-info-first")
            blockInfoFirst = true;
        else if (!arg.empty() && arg[0] == '-')
            return PackUsage();
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2 || chunk == 0)
        return PackUsage();
    const std::filesystem::path root = std::filesystem::absolute(positional[0]);
    std::error_code error;
    std::vector<std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file())
            files.push_back(std::filesystem::relative(it->path(), root).generic_string());
    if (error)
    {
        fprintf(stderr, "archive-pack: cannot list '%s': %s\n", root.c_str(), error.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());

    const std::string output = std::filesystem::absolute(positional[1]).string();
    ArchiveStorageWriter writer;
    writer.SetCompressorFactory(CreateToolCompressor);
    if (!writer.Open(output.c_str(), blockInfoFirst, false) ||
        !writer.BeginBlock(false, compression, level, chunk))
        return 1;
    std::vector<char> piece(1 << 20);
    SInt64 offset = 0;
    for (const std::string& file : files)
    {
        std::ifstream in(root / file, std::ios::binary);
        SInt64 size = 0;
        while (in)
        {
            in.read(piece.data(), std::streamsize(piece.size()));
            const std::streamsize got = in.gcount();
            if (got <= 0)
                break;
            if (!writer.AddData(piece.data(), UInt64(got)))
                return 1;
            size += got;
        }
        if (in.bad())
        {
            fprintf(stderr, "archive-pack: cannot read '%s'\n", file.c_str());
            return 1;
        }
        if (!writer.AddNode(file.c_str(), PackNodeFlags(file), offset, size))
            return 1;
        offset += size;
    }
    UInt32 crc = 0;
    if (!writer.Finalize(&crc))
        return 1;
    printf("archive-pack: %zu files, %lld payload bytes, %zu blocks -> %s\n", files.size(), (long long)offset,
           writer.GetBlockInfo().blocks.size(), output.c_str());
    return 0;
}
