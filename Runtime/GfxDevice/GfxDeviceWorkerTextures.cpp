// The render-thread side of the texture-lifetime, read-back, plug-in and upload-queue commands.
// Fixed items are copied out before the read space is handed back; the answering commands store
// their answer through the caller's address and then let the caller go on.
#include <cstring>

#include "Runtime/GfxDevice/AsyncTextureRequests.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"

using namespace GfxStream;

void GfxDeviceWorker::RunTextureCommand(UInt32 command, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_RealDevice;
    switch (command)
    {
    case kGfxCmdDeleteTexture:
    case kGfxCmdUnregisterNativeTexture:
    {
        const TextureID texture = Read<UInt32>(stream);
        stream.ReadReleaseData();
        if (command == kGfxCmdDeleteTexture)
            device.DeleteTexture(texture);
        else
            device.UnregisterNativeTexture(texture);
        return;
    }
    case kGfxCmdRegisterNativeTexture:
    {
        const GfxRegisterNativeTexturePayload p = Read<GfxRegisterNativeTexturePayload>(stream, 8);
        stream.ReadReleaseData();
        device.RegisterNativeTexture(p.texture, p.native, TextureDimension(p.dimension));
        return;
    }
    case kGfxCmdCreateSparseTexture:
    {
        const GfxCreateSparseTexturePayload p = Read<GfxCreateSparseTexturePayload>(stream, 8);
        stream.ReadReleaseData();
        const SparseTextureTileSize size = device.CreateSparseTexture(p.texture, SInt32(p.width), SInt32(p.height),
                                                                      SInt32(p.format), SInt32(p.mipCount));
        if (p.result != nullptr)
            *p.result = size;
        SignalCompletionOutsideReplay();
        return;
    }
    case kGfxCmdReadbackImageRGBA32:
    {
        const GfxReadbackRGBA32Payload p = Read<GfxReadbackRGBA32Payload>(stream, 8);
        stream.ReadReleaseData();
        const bool done = device.ReadbackImageRGBA32(p.x0, p.y0, p.x1, p.y1, p.rgba);
        if (p.result != nullptr)
            *p.result = done;
        SignalCompletionOutsideReplay();
        return;
    }
    case kGfxCmdReadbackImage:
    {
        const GfxReadbackImagePayload p = Read<GfxReadbackImagePayload>(stream, 8);
        stream.ReadReleaseData();
        const bool done = device.ReadbackImage(p.image, p.x, p.y, p.width, p.height, p.destX, p.destY);
        if (p.result != nullptr)
            *p.result = done;
        SignalCompletionOutsideReplay();
        return;
    }
    case kGfxCmdGetBufferData:
    {
        GfxBuffer* buffer = ReadPointer<GfxBuffer>(stream);
        const UInt64 size = Read<UInt64>(stream, 8);
        const UInt64 offset = Read<UInt64>(stream, 8);
        void* destination = ReadPointer<void>(stream);
        stream.ReadReleaseData();
        device.GetBufferData(buffer, destination, size_t(size), size_t(offset));
        SignalCompletionOutsideReplay();
        return;
    }
    case kGfxCmdIssuePluginCustomTextureUpdate:
    {
        PluginEventAndDataFunc callback = Read<PluginEventAndDataFunc>(stream, 8);
        alignas(8) UInt8 parameters[kGfxCustomTextureUpdateParamsSize] = {};
        if (const void* bytes = ReadBytes(stream, kGfxCustomTextureUpdateParamsSize, 8))
            std::memcpy(parameters, bytes, sizeof(parameters));
        stream.ReadReleaseData();
        device.IssuePluginCustomTextureUpdate(callback, parameters);
        return;
    }
    case kGfxCmdInvokeOnRenderThread:
    {
        PluginEventAndDataFunc callback = Read<PluginEventAndDataFunc>(stream, 8);
        const SInt32 eventId = Read<SInt32>(stream);
        // The client sends the data's address (length 0): it has no length to copy by.
        Read<UInt64>(stream, 8);
        void* data = ReadPointer<void>(stream);
        stream.ReadReleaseData();
        device.InvokeOnRenderThread(callback, eventId, data);
        return;
    }
    case kGfxCmdNotifyVRDevice:
    {
        const GfxNotifyVRDevicePayload p = Read<GfxNotifyVRDevicePayload>(stream, 8);
        stream.ReadReleaseData();
        device.NotifyVRDevice(p.eventType, p.data);
        return;
    }
    case kGfxCmdSetFrameScaleInfo:
    {
        const GfxFrameScaleInfo* info = ReadPointer<const GfxFrameScaleInfo>(stream);
        stream.ReadReleaseData();
        device.SetFrameScaleInfo(info);
        return;
    }
    case kGfxCmdProcessAsyncUploads:
    {
        const SInt32 timeSliceMs = Read<SInt32>(stream);
        const GfxAsyncUploadSettings settings = Read<GfxAsyncUploadSettings>(stream);
        stream.ReadReleaseData();
        device.ProcessAsyncUploads(timeSliceMs, &settings);
        return;
    }
    case kGfxCmdWaitForAsyncUpload:
    {
        const GfxAsyncUploadCommandPayload p = Read<GfxAsyncUploadCommandPayload>(stream, 8);
        const GfxAsyncUploadSettings settings = Read<GfxAsyncUploadSettings>(stream);
        stream.ReadReleaseData();
        AsyncUploadCommandHandle handle;
        handle.command = p.command;
        handle.version = UInt32(p.version);
        device.WaitForAsyncUpload(handle, &settings);
        return;
    }
    default:
        return;
    }
}
