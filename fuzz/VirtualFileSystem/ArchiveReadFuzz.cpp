// Fuzzes the files of a mounted archive: the input is an archive, mounted in an archive file
// system, and every node is opened and read through a FileAccessor in pieces, which decompresses
// stored, LZ4, LZ4HC, LZMA and streamed blocks from the input. Reads may fail; they must never
// crash, overrun, or deliver more than asked.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

namespace
{
constexpr UInt64 kFuzzReadBudget = 8u * 1024u * 1024u; // per input, to keep executions fast
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScopedLogCapture quiet;
    UInt8* bytes = static_cast<UInt8*>(malloc(size == 0 ? 1 : size));
    memcpy(bytes, data, size);
    {
        ScopedMemoryFileEntry entry(kMemFile, kFileOpenRead, bytes, size, false);
        ArchiveStorageReader* reader = KOVRA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        if (reader->Initialize(entry.GetEntry(), 0, true, true) == ArchiveReadResult::Ok)
        {
            ArchiveFileSystem fs(kMemFile, "fuzz:");
            fs.AddReader(reader);
            UInt64 budget = kFuzzReadBudget;
            const size_t pieceSizes[] = {1, 333, 4096, 70000};
            UInt8* piece = static_cast<UInt8*>(malloc(70000));
            size_t index = 0;
            for (const ArchiveNode& node : reader->GetDirectory())
            {
                if (budget == 0)
                    break;
                core::string path("fuzz:/");
                path += node.path;
                FileEntry file(path.c_str(), fs);
                FileAccessor accessor;
                if (!accessor.Open(file, kFileOpenRead))
                    continue;
                const size_t pieceSize = pieceSizes[index++ % 4];
                for (;;)
                {
                    UInt64 read = 0;
                    if (!accessor.Read(pieceSize, piece, &read) || read == 0)
                        break;
                    if (read > pieceSize)
                        abort();
                    budget = read >= budget ? 0 : budget - read;
                    if (budget == 0)
                        break;
                }
            }
            free(piece);
            fs.RemoveReader(reader);
            reader->ReleaseFile();
        }
        reader->Release();
    }
    free(bytes);
    return 0;
}
