// Bulk data in the device command stream. Both sides pick the form from the same flag and the
// same limit, so no marker travels with the data.
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

namespace GfxStream
{
void WriteBulkData(ThreadedStreamBuffer& stream, const void* data, UInt32 length, bool byReference)
{
    if (byReference)
    {
        WritePointer(stream, data);
        stream.WriteSubmitData();
        return;
    }
    if (length <= InlineLimit(stream))
    {
        // Publish the header first: the reader can start on it while the block is copied.
        stream.WriteSubmitData();
        if (length != 0)
            WriteBytes(stream, data, length);
        stream.WriteSubmitData();
        return;
    }
    stream.WriteStreamingData(data, length, false, 4, kStreamedChunkSize);
}

const void* ReadBulkData(ThreadedStreamBuffer& stream, UInt32 length, bool byReference, dynamic_array<UInt8>& scratch)
{
    if (byReference)
    {
        const void* data = ReadPointer<const void>(stream);
        stream.ReadReleaseData();
        return data;
    }
    if (length <= InlineLimit(stream))
    {
        stream.ReadReleaseData();
        return length != 0 ? ReadBytes(stream, length) : nullptr;
    }
    scratch.resize_uninitialized(length);
    stream.ReadStreamingData(scratch.data(), length, false, 4, kStreamedChunkSize);
    return scratch.data();
}

void ReleaseBulkData(ThreadedStreamBuffer& stream, dynamic_array<UInt8>& scratch)
{
    stream.ReadReleaseData();
    if (scratch.capacity() != 0)
    {
        dynamic_array<UInt8> empty(scratch.get_memory_label());
        scratch.swap(empty);
    }
}
} // namespace GfxStream
