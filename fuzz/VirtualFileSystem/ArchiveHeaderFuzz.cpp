// Fuzzes archive opening: signature detection, every container's header, the block information
// (stored or compressed) and the directory, then a few small reads at positions taken from the
// input. The reader must refuse or serve; it must never read or allocate beyond what the input
// allows, and a read never reports more bytes than were asked for.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScopedLogCapture quiet; // refusals log by design
    // The memory file reads the bytes in place: copy them so a reader bug shows as a heap overflow.
    UInt8* bytes = static_cast<UInt8*>(malloc(size == 0 ? 1 : size));
    memcpy(bytes, data, size);
    {
        ScopedMemoryFileEntry entry(kMemFile, kFileOpenRead, bytes, size, false);
        ArchiveStorageReader* reader = KOVRA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        if (reader->Initialize(entry.GetEntry(), 0, true, true) == ArchiveReadResult::Ok)
        {
            // Every node the reader accepted must lie inside the payload.
            for (const ArchiveNode& node : reader->GetDirectory())
                if (node.offset < 0 || node.size < 0 ||
                    UInt64(node.offset) + UInt64(node.size) > reader->GetPayloadSize())
                    abort();
            const UInt64 payload = reader->GetPayloadSize();
            UInt8 buffer[512];
            for (size_t i = 0; i < 4 && payload != 0; ++i)
            {
                const UInt64 offset = (size > i ? data[size - 1 - i] * 2654435761ull : i) % payload;
                const UInt64 want = 1 + (offset % sizeof(buffer));
                UInt64 read = 0;
                reader->Read(offset, want, buffer, &read);
                if (read > want)
                    abort();
            }
            reader->ReleaseFile();
        }
        reader->Release();
    }
    free(bytes);
    return 0;
}
