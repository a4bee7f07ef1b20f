// The render-thread side of the resource operations with payloads of their own.
#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"

using namespace GfxStream;

const void* GfxDeviceWorker::ReadWholeBuffer(ThreadedStreamBuffer& stream, const GfxBuffer* buffer, bool hasData,
                                             UInt32 flags)
{
    if (!hasData || buffer == nullptr)
        return nullptr;
    return ReadBulkData(stream, UInt32(buffer->desc.size), (flags & kGfxBufferDataByReference) != 0, m_Scratch);
}

void GfxDeviceWorker::RunUpdateBufferRanges(ThreadedStreamBuffer& stream)
{
    const GfxBufferRangesHeader header = Read<GfxBufferRangesHeader>(stream, 8);
    const UInt32 count = header.count > 0 ? UInt32(header.count) : 0u;
    GfxDevice& device = *m_RealDevice;
    if (count == 0)
    {
        // No data follows; the device still gets the call, as it does when called directly.
        stream.ReadReleaseData();
        device.UpdateBufferRanges(header.buffer, nullptr, 0, header.windowStart, header.windowEnd, header.flags);
        return;
    }
    if ((header.flags & kGfxBufferRangesByReference) != 0)
    {
        const void* ranges = ReadBulkData(stream, count * UInt32(sizeof(GfxBufferRange)), true, m_Scratch);
        device.UpdateBufferRanges(header.buffer, static_cast<const GfxBufferRange*>(ranges), SInt32(count),
                                  header.windowStart, header.windowEnd, header.flags);
        ReleaseBulkData(stream, m_Scratch);
        return;
    }
    const UInt64 total = Read<UInt64>(stream, 8);
    const UInt8* block = static_cast<const UInt8*>(ReadBulkData(stream, UInt32(total), false, m_Scratch));
    // The pairs are trusted only as far as the block holds their bytes.
    dynamic_array<GfxBufferRange> ranges(kMemTempAlloc);
    ranges.resize(count);
    UInt64 at = UInt64(count) * 8;
    bool fits = block != nullptr && at <= total;
    for (UInt32 i = 0; i < count && fits; ++i)
    {
        std::memcpy(&ranges[i].offset, block + size_t(i) * 8, 4);
        std::memcpy(&ranges[i].size, block + size_t(i) * 8 + 4, 4);
        ranges[i].data = block + at;
        at += ranges[i].size;
        fits = at <= total;
    }
    if (fits)
        device.UpdateBufferRanges(header.buffer, ranges.data(), SInt32(count), header.windowStart, header.windowEnd,
                                  header.flags);
    else
        LOG_ERROR("GfxDevice: buffer ranges claim more bytes than their command carries; not applied");
    ReleaseBulkData(stream, m_Scratch);
}

namespace
{
// The mirror of the client's name item: the name's bytes in the stream, or null for length 0.
// A name without its terminator inside its length is not passed on.
const char* WorkerResources_ReadNameBytes(ThreadedStreamBuffer& stream, UInt32 length)
{
    if (length == 0)
        return nullptr;
    const char* name = static_cast<const char*>(ReadBytes(stream, length));
    return name != nullptr && name[length - 1] == '\0' ? name : nullptr;
}

const char* WorkerResources_ReadName(ThreadedStreamBuffer& stream)
{
    return WorkerResources_ReadNameBytes(stream, Read<UInt32>(stream));
}
} // namespace

void GfxDeviceWorker::RunTextureUpload(UInt32 command, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_RealDevice;
    const auto data = [&](UInt64 bytes, UInt32 uploadFlags) {
        return static_cast<const UInt8*>(
            ReadBulkData(stream, UInt32(bytes), (uploadFlags & kGfxUploadDataByReference) != 0, m_Scratch));
    };
    switch (command)
    {
    case kGfxCmdUploadTexture2D:
    {
        const GfxUpload2DPayload p = Read<GfxUpload2DPayload>(stream);
        device.UploadTexture2D(p.texture, TextureDimension(p.dimension), data(p.size, p.uploadFlags), int(p.size),
                               int(p.width), int(p.height), int(p.format), int(p.mipCount), p.uploadFlags,
                               int(p.usage));
        break;
    }
    case kGfxCmdUploadTextureSubData2D:
    {
        const GfxUploadSubData2DPayload p = Read<GfxUploadSubData2DPayload>(stream);
        device.UploadTextureSubData2D(p.texture, data(p.size, p.uploadFlags), int(p.size), int(p.mip), int(p.x),
                                      int(p.y), int(p.width), int(p.height), int(p.format), p.uploadFlags);
        break;
    }
    case kGfxCmdUploadTextureCube:
    {
        const GfxUploadCubePayload p = Read<GfxUploadCubePayload>(stream);
        device.UploadTextureCube(p.texture, data(p.dataSize, p.uploadFlags), int(p.dataSize), int(p.faceDataSize),
                                 int(p.width), int(p.format), int(p.mipCount), p.uploadFlags);
        break;
    }
    case kGfxCmdUploadTexture3D:
    {
        const GfxUpload3DPayload p = Read<GfxUpload3DPayload>(stream);
        device.UploadTexture3D(p.texture, data(p.size, p.uploadFlags), int(p.size), int(p.width), int(p.height),
                               int(p.depth), int(p.format), int(p.mipCount), p.uploadFlags);
        break;
    }
    case kGfxCmdUploadTexture2DArray:
    {
        const GfxUpload2DArrayPayload p = Read<GfxUpload2DArrayPayload>(stream, 8);
        device.UploadTexture2DArray(p.texture, data(p.elementSize * p.depth, p.uploadFlags), int(p.elementSize),
                                    int(p.width), int(p.height), int(p.depth), int(p.format), int(p.mipCount),
                                    p.uploadFlags);
        break;
    }
    case kGfxCmdUploadSparseTextureTile:
    {
        const GfxUploadSparseTilePayload p = Read<GfxUploadSparseTilePayload>(stream);
        device.UploadSparseTextureTile(p.texture, int(p.tileX), int(p.tileY), int(p.mip), data(p.dataSize, 0),
                                       int(p.dataSize), int(p.extra));
        break;
    }
    default:
    {
        const GfxUploadCubeArrayPayload p = Read<GfxUploadCubeArrayPayload>(stream, 8);
        device.UploadTextureCubeArray(p.texture, data(p.faceDataSize * p.cubeCount * 6, p.uploadFlags),
                                      int(p.faceDataSize), int(p.width), int(p.cubeCount), int(p.format),
                                      int(p.mipCount), p.uploadFlags);
        break;
    }
    }
    ReleaseBulkData(stream, m_Scratch);
}

void GfxDeviceWorker::RunResourceCommand(UInt32 command, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_RealDevice;
    switch (command)
    {
    case kGfxCmdIssuePluginEvent:
    {
        const void* callback = ReadPointer<const void>(stream);
        const SInt32 eventId = Read<SInt32>(stream);
        device.IssuePluginEvent(reinterpret_cast<PluginEventFunc>(const_cast<void*>(callback)), eventId);
        break;
    }
    case kGfxCmdIssuePluginEventToAllPlugins:
        device.IssuePluginEventToAllPlugins(Read<SInt32>(stream));
        break;
    case kGfxCmdUpdateBuffer:
    {
        GfxBuffer* buffer = ReadPointer<GfxBuffer>(stream);
        const UInt64 length = Read<UInt64>(stream, 8);
        const UInt64 offset = Read<UInt64>(stream, 8);
        const void* data = ReadBulkData(stream, UInt32(length), false, m_Scratch);
        device.UpdateBuffer(buffer, data, size_t(length), size_t(offset));
        ReleaseBulkData(stream, m_Scratch);
        break;
    }
    case kGfxCmdSetBufferCounterValue:
    {
        GfxBuffer* buffer = ReadPointer<GfxBuffer>(stream);
        device.SetBufferCounterValue(buffer, Read<UInt32>(stream));
        break;
    }
    case kGfxCmdCopyBufferCounterValue:
    {
        GfxBuffer* source = ReadPointer<GfxBuffer>(stream);
        GfxBuffer* destination = ReadPointer<GfxBuffer>(stream);
        device.CopyBufferCounterValue(source, destination, Read<UInt32>(stream));
        break;
    }
    case kGfxCmdCopyBuffer:
    {
        GfxBuffer* source = ReadPointer<GfxBuffer>(stream);
        device.CopyBuffer(source, ReadPointer<GfxBuffer>(stream));
        break;
    }
    case kGfxCmdSetTextureParams:
    {
        const TextureID texture = Read<UInt32>(stream);
        const GfxSamplerSettings settings = Read<GfxSamplerSettings>(stream);
        device.SetTextureParams(texture, &settings);
        break;
    }
    case kGfxCmdCopyTexture:
    case kGfxCmdCopyTextureElement:
    case kGfxCmdCopyTextureRegion:
    {
        const UInt32 bytes = command == kGfxCmdCopyTexture          ? 8
                             : command == kGfxCmdCopyTextureElement ? kGfxTextureElementCopyBytes
                                                                    : kGfxTextureRegionCopyBytes;
        const void* record = ReadBytes(stream, bytes);
        GfxTextureCopyPayload c = {};
        std::memcpy(&c, record, bytes < sizeof(c) ? bytes : sizeof(c));
        if (command == kGfxCmdCopyTexture)
            device.CopyTexture(c.source, c.destination);
        else if (command == kGfxCmdCopyTextureElement)
            device.CopyTextureElement(c.source, c.sourceElement, c.sourceMip, c.destination, c.destinationElement,
                                      c.destinationMip);
        else
            device.CopyTextureRegion(c.source, c.sourceElement, c.sourceMip, c.sourceX, c.sourceY, c.width, c.height,
                                     c.destination, c.destinationElement, c.destinationMip, c.destinationX,
                                     c.destinationY);
        break;
    }
    case kGfxCmdSetRandomWriteTargetTexture:
    case kGfxCmdSetRandomWriteTargetBuffer:
    {
        const GfxIndexValuePayload p = Read<GfxIndexValuePayload>(stream);
        if (command == kGfxCmdSetRandomWriteTargetTexture)
            device.SetRandomWriteTargetTexture(SInt32(p.index), p.value);
        else
            device.SetRandomWriteTargetBuffer(SInt32(p.index), p.value);
        break;
    }
    case kGfxCmdClearRandomWriteTargets:
        device.ClearRandomWriteTargets();
        break;
    case kGfxCmdSetTextureName:
    {
        const TextureID texture = Read<UInt32>(stream);
        device.SetTextureName(texture, WorkerResources_ReadName(stream));
        break;
    }
    case kGfxCmdSetBufferName:
    case kGfxCmdSetRenderSurfaceName:
    case kGfxCmdSetGpuProgramName:
    {
        const GfxNamedObjectHeader header = Read<GfxNamedObjectHeader>(stream, 8);
        const char* name = WorkerResources_ReadNameBytes(stream, header.length);
        void* object = const_cast<void*>(header.object);
        if (command == kGfxCmdSetBufferName)
            device.SetBufferName(static_cast<GfxBuffer*>(object), name);
        else if (command == kGfxCmdSetRenderSurfaceName)
            device.SetRenderSurfaceName(GetRealRenderSurface(static_cast<RenderSurfaceBase*>(object)), name);
        else
            device.SetGpuProgramName(static_cast<GpuProgram*>(object), name);
        break;
    }
    default:
        break;
    }
    stream.ReadReleaseData();
}
