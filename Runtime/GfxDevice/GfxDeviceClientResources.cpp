// Resource operations the client streams with payloads of their own.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

using namespace GfxStream;

void GfxDeviceClient::UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int count,
                                         UInt64 windowStart, UInt64 windowEnd, UInt32 flags)
{
    if (!m_Serialize)
        return m_RealDevice->UpdateBufferRanges(buffer, ranges, count, windowStart, windowEnd, flags);
    if (count < 0 || (count > 0 && ranges == nullptr))
    {
        LOG_ERROR("GfxDevice: UpdateBufferRanges with %d ranges and %s array; call dropped", count,
                  ranges != nullptr ? "an" : "no");
        return;
    }
    const bool byReference = (flags & kGfxBufferRangesByReference) != 0;
    UInt64 total = UInt64(count) * 8;
    for (int i = 0; i < count && !byReference; ++i)
        total += ranges[i].size;
    if (total > 0xFFFFFFFFu || UInt64(count) * sizeof(GfxBufferRange) > 0xFFFFFFFFu)
    {
        LOG_ERROR("GfxDevice: UpdateBufferRanges of %llu bytes is too large for the command stream; call dropped",
                  static_cast<unsigned long long>(total));
        return;
    }
    // A replay would read the caller's ranges long after they are gone.
    if (byReference && count > 0 && m_RecordingDepth != 0)
        MarkRecordingNotCacheable("buffer ranges sent by reference");

    ThreadedStreamBuffer& stream = *m_CurrentStream;
    WriteCommand(stream, kGfxCmdUpdateBufferRanges);
    const GfxBufferRangesHeader header = {buffer, flags, count, windowStart, windowEnd};
    Write(stream, header, 8);
    if (count == 0)
        return stream.WriteSubmitData();
    if (byReference)
        return WriteBulkData(stream, ranges, UInt32(count) * UInt32(sizeof(GfxBufferRange)), true);

    m_ParameterScratch.resize_uninitialized(size_t(total));
    UInt8* pairs = m_ParameterScratch.data();
    UInt8* bytes = pairs + size_t(count) * 8;
    for (int i = 0; i < count; ++i)
    {
        std::memcpy(pairs + size_t(i) * 8, &ranges[i].offset, 4);
        std::memcpy(pairs + size_t(i) * 8 + 4, &ranges[i].size, 4);
        if (ranges[i].size != 0)
            std::memcpy(bytes, ranges[i].data, ranges[i].size);
        bytes += ranges[i].size;
    }
    Write<UInt64>(stream, total, 8);
    WriteBulkData(stream, m_ParameterScratch.data(), UInt32(total), false);
}
