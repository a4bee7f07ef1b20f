// Bulk data in the device command stream. Both sides pick the form from the same flag and the
// same limit, so no marker travels with the data.
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/ComputeResourceBindings.h"

void GetComputeBindingArrays(const ComputeResourceBindings& b, UInt32 counts[kGfxBindingListCount],
                             const void* arrays[kGfxBindingArrayCount])
{
    counts[0] = b.textures.count;
    counts[1] = b.samplers.count;
    counts[2] = b.constantBuffers.count;
    counts[3] = b.buffers.count;
    const void* const ordered[kGfxBindingArrayCount] = {
        b.textures.bindPoints,        b.textures.textures,         b.textures.mipLevels,
        b.textures.samplerBindPoints, b.samplers.bindPoints,       b.samplers.samplers,
        b.constantBuffers.bindPoints, b.constantBuffers.sizes,     b.constantBuffers.buffers,
        b.buffers.bindPoints,         b.buffers.bufferIDs,         b.buffers.counterBindPoints,
        b.buffers.access,             b.buffers.strides,           b.buffers.offsets};
    for (UInt32 i = 0; i < kGfxBindingArrayCount; ++i)
        arrays[i] = ordered[i];
}

void SetComputeBindingArrays(ComputeResourceBindings& b, const UInt32 counts[kGfxBindingListCount],
                             const void* const arrays[kGfxBindingArrayCount])
{
    const auto u32 = [arrays](int i) { return static_cast<const UInt32*>(arrays[i]); };
    b.textures = {counts[0], u32(0), u32(1), u32(2), u32(3)};
    b.samplers = {counts[1], u32(4), u32(5)};
    b.constantBuffers = {counts[2], u32(6), u32(7), static_cast<const ComputeBufferHandle*>(arrays[8])};
    b.buffers = {counts[3],
                 u32(9),
                 u32(10),
                 u32(11),
                 static_cast<const UInt8*>(arrays[12]),
                 u32(13),
                 static_cast<const UInt64*>(arrays[14])};
}

namespace GfxStream
{
bool ListItemFits(ThreadedStreamBuffer& stream, size_t bytes, const char* operation)
{
    if (bytes <= InlineLimit(stream))
        return true;
    LOG_ERROR("GfxDevice: %s list of %llu bytes does not fit the command stream; call dropped", operation,
              static_cast<unsigned long long>(bytes));
    return false;
}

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
