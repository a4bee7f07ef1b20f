// Resource operations the client streams with payloads of their own.
#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

using namespace GfxStream;

namespace
{
// Bulk data is framed by a u32 length: larger blocks are refused before anything is written.
bool ClientResources_BulkFits(UInt64 bytes, const char* operation)
{
    if (bytes <= 0xFFFFFFFFu)
        return true;
    LOG_ERROR("GfxDevice: %s data of %llu bytes is too large for the command stream; call dropped", operation,
              static_cast<unsigned long long>(bytes));
    return false;
}
} // namespace

bool GfxDeviceClient::CanStreamWholeBuffer(const GfxBuffer* buffer, bool hasData, UInt32 flags, const char* operation)
{
    const bool byReference = (flags & kGfxBufferDataByReference) != 0;
    const UInt64 size = buffer != nullptr ? buffer->desc.size : 0;
    if (hasData && !byReference && !ClientResources_BulkFits(size, operation))
        return false;
    // A replay would read the caller's data long after the call returned.
    if (hasData && byReference && m_RecordingDepth != 0)
        MarkRecordingNotCacheable("buffer data sent by reference");
    return true;
}

void GfxDeviceClient::WriteWholeBuffer(const GfxBuffer* buffer, const void* data, UInt32 flags)
{
    if (data != nullptr)
        WriteBulkData(*m_CurrentStream, data, UInt32(buffer->desc.size), (flags & kGfxBufferDataByReference) != 0);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::SetBufferData(GfxBuffer* buffer, const void* data, UInt32 flags)
{
    if (!m_Serialize)
        return m_RealDevice->SetBufferData(buffer, data, flags);
    const bool hasData = data != nullptr && buffer != nullptr;
    if (!CanStreamWholeBuffer(buffer, hasData, flags, "SetBufferData"))
        return;
    WriteCommand(*m_CurrentStream, kGfxCmdSetBufferData);
    const GfxSetBufferDataHeader header = {buffer, flags, hasData ? 1u : 0u};
    Write(*m_CurrentStream, header, 8);
    WriteWholeBuffer(buffer, hasData ? data : nullptr, flags);
}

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

namespace
{
UInt32 ClientResources_NameLength(const char* name)
{
    return name != nullptr ? UInt32(std::strlen(name)) + 1 : 0u;
}

// A name with its terminator behind its length; no name is length 0.
void ClientResources_WriteName(ThreadedStreamBuffer& stream, const char* name)
{
    const UInt32 length = ClientResources_NameLength(name);
    Write<UInt32>(stream, length);
    if (length != 0)
        WriteBytes(stream, name, length);
}

void ClientResources_WriteNamedObject(ThreadedStreamBuffer& stream, GfxCommand command, const void* object,
                                      const char* name)
{
    const UInt32 length = ClientResources_NameLength(name);
    WriteCommand(stream, command);
    Write(stream, GfxNamedObjectHeader{object, length, 0}, 8);
    if (length != 0)
        WriteBytes(stream, name, length);
}
} // namespace

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    if (!m_Serialize)
        return m_RealDevice->UpdateBuffer(buffer, data, size, offset);
    // Without bytes to copy there is nothing to send: the real device is asked as it is.
    if (data == nullptr && size != 0)
        return GfxDeviceClientSlots::UpdateBuffer(buffer, data, size, offset);
    if (!ClientResources_BulkFits(size, "UpdateBuffer"))
        return;
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    WriteCommand(stream, kGfxCmdUpdateBuffer);
    WritePointer(stream, buffer);
    Write<UInt64>(stream, size, 8);
    Write<UInt64>(stream, offset, 8);
    WriteBulkData(stream, data, UInt32(size), false);
    stream.WriteSubmitData();
}

void GfxDeviceClient::SetBufferCounterValue(GfxBuffer* buffer, UInt32 value)
{
    if (!m_Serialize)
        return m_RealDevice->SetBufferCounterValue(buffer, value);
    WriteCommand(*m_CurrentStream, kGfxCmdSetBufferCounterValue);
    WritePointer(*m_CurrentStream, buffer);
    Write<UInt32>(*m_CurrentStream, value);
}

void GfxDeviceClient::CopyBufferCounterValue(GfxBuffer* source, GfxBuffer* destination, UInt32 destinationOffsetBytes)
{
    if (!m_Serialize)
        return m_RealDevice->CopyBufferCounterValue(source, destination, destinationOffsetBytes);
    WriteCommand(*m_CurrentStream, kGfxCmdCopyBufferCounterValue);
    WritePointer(*m_CurrentStream, source);
    WritePointer(*m_CurrentStream, destination);
    Write<UInt32>(*m_CurrentStream, destinationOffsetBytes);
}

void GfxDeviceClient::CopyBuffer(GfxBuffer* source, GfxBuffer* destination)
{
    if (!m_Serialize)
        return m_RealDevice->CopyBuffer(source, destination);
    WriteCommand(*m_CurrentStream, kGfxCmdCopyBuffer);
    WritePointer(*m_CurrentStream, source);
    WritePointer(*m_CurrentStream, destination);
}

void GfxDeviceClient::IssuePluginEvent(PluginEventFunc callback, int eventId)
{
    if (!m_Serialize)
        return m_RealDevice->IssuePluginEvent(callback, eventId);
    WriteCommand(*m_CurrentStream, kGfxCmdIssuePluginEvent);
    WritePointer(*m_CurrentStream, reinterpret_cast<const void*>(callback));
    Write<SInt32>(*m_CurrentStream, eventId);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::IssuePluginEventToAllPlugins(int eventId)
{
    if (!m_Serialize)
        return m_RealDevice->IssuePluginEventToAllPlugins(eventId);
    WriteCommand(*m_CurrentStream, kGfxCmdIssuePluginEventToAllPlugins);
    Write<SInt32>(*m_CurrentStream, eventId);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    NoteRandomWriteTarget(index);
    if (!m_Serialize)
        return m_RealDevice->SetRandomWriteTargetTexture(index, texture);
    WriteCommand(*m_CurrentStream, kGfxCmdSetRandomWriteTargetTexture);
    Write(*m_CurrentStream, GfxIndexValuePayload{UInt32(index), texture});
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, UInt32 bufferID)
{
    NoteRandomWriteTarget(index);
    if (!m_Serialize)
        return m_RealDevice->SetRandomWriteTargetBuffer(index, bufferID);
    WriteCommand(*m_CurrentStream, kGfxCmdSetRandomWriteTargetBuffer);
    Write(*m_CurrentStream, GfxIndexValuePayload{UInt32(index), bufferID});
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargetsBound = false;
    if (!m_Serialize)
        return m_RealDevice->ClearRandomWriteTargets();
    WriteCommand(*m_CurrentStream, kGfxCmdClearRandomWriteTargets);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("SetTextureName");
    if (!m_Serialize)
        return m_RealDevice->SetTextureName(texture, name);
    WriteCommand(*m_CurrentStream, kGfxCmdSetTextureName);
    Write<UInt32>(*m_CurrentStream, texture);
    ClientResources_WriteName(*m_CurrentStream, name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("SetBufferName");
    if (!m_Serialize)
        return m_RealDevice->SetBufferName(buffer, name);
    ClientResources_WriteNamedObject(*m_CurrentStream, kGfxCmdSetBufferName, buffer, name);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("SetRenderSurfaceName");
    if (!m_Serialize)
        return m_RealDevice->SetRenderSurfaceName(GetRealRenderSurface(surface), name);
    ClientResources_WriteNamedObject(*m_CurrentStream, kGfxCmdSetRenderSurfaceName, surface, name);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("SetGpuProgramName");
    if (!m_Serialize)
        return m_RealDevice->SetGpuProgramName(program, name);
    ClientResources_WriteNamedObject(*m_CurrentStream, kGfxCmdSetGpuProgramName, program, name);
    m_CurrentStream->WriteSubmitData();
}

// ---------------------------------------------------------------- texture settings and copies

void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxSamplerSettings* settings)
{
    // Without settings there is no record to copy: the real device answers under thread ownership.
    if (!m_Serialize || settings == nullptr)
        return GfxDeviceClientSlots::SetTextureParams(texture, settings);
    WriteCommand(*m_CurrentStream, kGfxCmdSetTextureParams);
    Write<UInt32>(*m_CurrentStream, texture);
    Write(*m_CurrentStream, *settings);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::WriteTextureCopy(GfxCommand command, const GfxTextureCopyPayload& copy, UInt32 bytes)
{
    UInt32 record[kGfxTextureRegionCopyBytes / 4] = {};
    std::memcpy(record, &copy, bytes < sizeof(copy) ? bytes : sizeof(copy));
    WriteCommand(*m_CurrentStream, command);
    WriteBytes(*m_CurrentStream, record, bytes);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    if (!m_Serialize)
        return m_RealDevice->CopyTexture(source, destination);
    GfxTextureCopyPayload copy = {};
    copy.source = source;
    copy.destination = destination;
    WriteTextureCopy(kGfxCmdCopyTexture, copy, 8);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                                         int destinationElement, int destinationMip)
{
    if (!m_Serialize)
        return m_RealDevice->CopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement,
                                                destinationMip);
    GfxTextureCopyPayload copy = {};
    copy.source = source;
    copy.destination = destination;
    copy.sourceElement = sourceElement;
    copy.sourceMip = sourceMip;
    copy.destinationElement = destinationElement;
    copy.destinationMip = destinationMip;
    WriteTextureCopy(kGfxCmdCopyTextureElement, copy, kGfxTextureElementCopyBytes);
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                        int width, int height, TextureID destination, int destinationElement,
                                        int destinationMip, int destinationX, int destinationY)
{
    if (!m_Serialize)
        return m_RealDevice->CopyTextureRegion(source, sourceElement, sourceMip, sourceX, sourceY, width, height,
                                               destination, destinationElement, destinationMip, destinationX,
                                               destinationY);
    const GfxTextureCopyPayload copy = {source,  destination, sourceElement, sourceMip,    destinationElement,
                                        destinationMip, sourceX, sourceY, width, height, destinationX, destinationY};
    WriteTextureCopy(kGfxCmdCopyTextureRegion, copy, kGfxTextureRegionCopyBytes);
}

// ---------------------------------------------------------------- texture uploads

namespace
{
const UInt64 kClientUploadUnstreamable = ~UInt64(0);

// The byte count of an upload from the caller's sizes; a negative size cannot be streamed.
UInt64 ClientUploadBytes(SInt64 a, SInt64 b = 1, SInt64 c = 1)
{
    if (a < 0 || b < 0 || c < 0)
        return kClientUploadUnstreamable;
    return UInt64(a) * UInt64(b) * UInt64(c);
}
} // namespace

bool GfxDeviceClient::CanStreamUpload(const UInt8* data, UInt64 bytes, UInt32 uploadFlags)
{
    // Without data (the device allocates only) or with more than a stream block can carry, the
    // call runs on the real device under thread ownership instead.
    const bool byReference = (uploadFlags & kGfxUploadDataByReference) != 0;
    if (data == nullptr || bytes == kClientUploadUnstreamable || (bytes > 0xFFFFFFFFu && !byReference))
        return false;
    if (byReference && m_RecordingDepth != 0)
        MarkRecordingNotCacheable("texture data sent by reference");
    return true;
}

void GfxDeviceClient::WriteUpload(GfxCommand command, const void* payload, UInt32 payloadSize, UInt32 alignment,
                                  const UInt8* data, UInt64 bytes, UInt32 uploadFlags)
{
    WriteCommand(*m_CurrentStream, command);
    WriteBytes(*m_CurrentStream, payload, payloadSize, alignment);
    WriteBulkData(*m_CurrentStream, data, UInt32(bytes), (uploadFlags & kGfxUploadDataByReference) != 0);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data, int size,
                                      int width, int height, int format, int mipCount, UInt32 uploadFlags, int usage)
{
    const UInt64 bytes = ClientUploadBytes(size);
    if (!m_Serialize || !CanStreamUpload(data, bytes, uploadFlags))
        return GfxDeviceClientSlots::UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount,
                                                     uploadFlags, usage);
    const GfxUpload2DPayload p = {texture, UInt32(dimension), UInt32(size), UInt32(width), UInt32(height),
                                  UInt32(format), UInt32(mipCount), uploadFlags, UInt32(usage)};
    WriteUpload(kGfxCmdUploadTexture2D, &p, sizeof(p), 4, data, bytes, uploadFlags);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const UInt8* data, int size, int mip, int x, int y,
                                             int width, int height, int format, UInt32 uploadFlags)
{
    const UInt64 bytes = ClientUploadBytes(size);
    if (!m_Serialize || !CanStreamUpload(data, bytes, uploadFlags))
        return GfxDeviceClientSlots::UploadTextureSubData2D(texture, data, size, mip, x, y, width, height, format,
                                                            uploadFlags);
    const GfxUploadSubData2DPayload p = {texture,        UInt32(size),   UInt32(mip),    UInt32(x),  UInt32(y),
                                         UInt32(width), UInt32(height), UInt32(format), uploadFlags};
    WriteUpload(kGfxCmdUploadTextureSubData2D, &p, sizeof(p), 4, data, bytes, uploadFlags);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const UInt8* data, int dataSize, int faceDataSize, int width,
                                        int format, int mipCount, UInt32 uploadFlags)
{
    const UInt64 bytes = ClientUploadBytes(dataSize);
    if (!m_Serialize || !CanStreamUpload(data, bytes, uploadFlags))
        return GfxDeviceClientSlots::UploadTextureCube(texture, data, dataSize, faceDataSize, width, format, mipCount,
                                                       uploadFlags);
    const GfxUploadCubePayload p = {texture,        UInt32(dataSize),   UInt32(faceDataSize), UInt32(width),
                                    UInt32(format), UInt32(mipCount), uploadFlags};
    WriteUpload(kGfxCmdUploadTextureCube, &p, sizeof(p), 4, data, bytes, uploadFlags);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const UInt8* data, int size, int width, int height, int depth,
                                      int format, int mipCount, UInt32 uploadFlags)
{
    const UInt64 bytes = ClientUploadBytes(size);
    if (!m_Serialize || !CanStreamUpload(data, bytes, uploadFlags))
        return GfxDeviceClientSlots::UploadTexture3D(texture, data, size, width, height, depth, format, mipCount,
                                                     uploadFlags);
    const GfxUpload3DPayload p = {texture,       UInt32(size),   UInt32(width),    UInt32(height),
                                  UInt32(depth), UInt32(format), UInt32(mipCount), uploadFlags};
    WriteUpload(kGfxCmdUploadTexture3D, &p, sizeof(p), 4, data, bytes, uploadFlags);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const UInt8* data, int elementSize, int width, int height,
                                           int depth, int format, int mipCount, UInt32 uploadFlags)
{
    const UInt64 bytes = ClientUploadBytes(elementSize, depth);
    if (!m_Serialize || !CanStreamUpload(data, bytes, uploadFlags))
        return GfxDeviceClientSlots::UploadTexture2DArray(texture, data, elementSize, width, height, depth, format,
                                                          mipCount, uploadFlags);
    const GfxUpload2DArrayPayload p = {texture,        0,      UInt64(elementSize), UInt32(width),   UInt32(height),
                                       UInt32(depth), UInt32(format), UInt32(mipCount), uploadFlags};
    WriteUpload(kGfxCmdUploadTexture2DArray, &p, sizeof(p), 8, data, bytes, uploadFlags);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const UInt8* data, int faceDataSize, int width,
                                             int cubeCount, int format, int mipCount, UInt32 uploadFlags)
{
    const UInt64 bytes = ClientUploadBytes(faceDataSize, cubeCount, 6);
    if (!m_Serialize || !CanStreamUpload(data, bytes, uploadFlags))
        return GfxDeviceClientSlots::UploadTextureCubeArray(texture, data, faceDataSize, width, cubeCount, format,
                                                            mipCount, uploadFlags);
    const GfxUploadCubeArrayPayload p = {texture,           0,      UInt64(faceDataSize), UInt32(width), UInt32(cubeCount),
                                         UInt32(format), UInt32(mipCount), uploadFlags,     0};
    WriteUpload(kGfxCmdUploadTextureCubeArray, &p, sizeof(p), 8, data, bytes, uploadFlags);
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const UInt8* data,
                                              int dataSize, int extra)
{
    // An empty tile carries no bytes, so it needs none to point at.
    const UInt64 bytes = ClientUploadBytes(dataSize);
    if (!m_Serialize || (bytes != 0 && !CanStreamUpload(data, bytes, 0)))
        return GfxDeviceClientSlots::UploadSparseTextureTile(texture, tileX, tileY, mip, data, dataSize, extra);
    const GfxUploadSparseTilePayload p = {texture,      UInt32(tileX),    UInt32(tileY),
                                          UInt32(mip), UInt32(dataSize), UInt32(extra)};
    WriteUpload(kGfxCmdUploadSparseTextureTile, &p, sizeof(p), 4, data, bytes, 0);
}
