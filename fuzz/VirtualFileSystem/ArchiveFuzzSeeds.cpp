// Writes the fuzz seed corpus: archives of every layout made by the engine's writer (stored, LZ4,
// LZ4HC and LZMA blocks, block information first or last), a streamed LZMA archive and the older
// containers.   fuzz_archive_seeds OUTPUT_FOLDER
#include <stdio.h>
#include <string>

#include "Runtime/VirtualFileSystem/Tests/ArchiveTestUtilities.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: fuzz_archive_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string out = argv[1];
    ArchiveFileSet files = {{"a", MakeArchiveTestContent(300, 1, true)},
                            {"dir/b.assets", MakeArchiveTestContent(2000, 2, true)},
                            {"dir/c.resS", MakeArchiveTestContent(700, 3, false)},
                            {"empty", {}}};
    int count = 0;
    for (int compression : {0, 1, 2, 3})
        for (UInt32 chunk : {256u, 4096u})
            for (bool first : {false, true})
            {
                ArchiveBuildOptions options;
                options.compression = compression;
                options.chunkSize = chunk;
                options.blockInfoFirst = first;
                WriteWholeFile(out + "/writer-" + std::to_string(count++), BuildArchiveBytes(files, options));
            }
    WriteWholeFile(out + "/streamed-lzma", BuildStreamedLzmaArchive(files));
    WriteWholeFile(out + "/legacy-raw", BuildLegacyArchive(files, false));
    WriteWholeFile(out + "/legacy-web", BuildLegacyArchive(files, true));
    printf("%d seeds written to %s\n", count + 3, out.c_str());
    return 0;
}
