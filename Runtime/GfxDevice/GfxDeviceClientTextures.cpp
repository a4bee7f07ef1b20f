// The client side of the texture-lifetime, read-back, plug-in and upload-queue operations. Most are
// fire-and-forget commands; the read-backs and the sparse-texture creation answer the caller, so
// they wait for the render thread with the answer's address in the payload.
#include <cstring>

#include "Runtime/GfxDevice/AsyncTextureRequests.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceRecords.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"

using namespace GfxStream;

bool GfxDeviceClient::AnswersOnCallingThread()
{
    // A recording reaches the render thread only when it is executed, long after the caller has
    // gone on: an answer the caller waits for has to come from the real device now.
    return !m_Serialize || m_RecordingDepth != 0;
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (!m_Serialize)
        return m_RealDevice->DeleteTexture(texture);
    // Replayed, the delete would hit whatever texture has the ID by then.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("DeleteTexture");
    WriteCommand(*m_CurrentStream, kGfxCmdDeleteTexture);
    Write<UInt32>(*m_CurrentStream, texture);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, void* native, TextureDimension dimension)
{
    if (!m_Serialize)
        return m_RealDevice->RegisterNativeTexture(texture, native, dimension);
    WriteCommand(*m_CurrentStream, kGfxCmdRegisterNativeTexture);
    Write(*m_CurrentStream, GfxRegisterNativeTexturePayload{texture, 0, native, UInt32(dimension), 0}, 8);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (!m_Serialize)
        return m_RealDevice->UnregisterNativeTexture(texture);
    WriteCommand(*m_CurrentStream, kGfxCmdUnregisterNativeTexture);
    Write<UInt32>(*m_CurrentStream, texture);
    m_CurrentStream->WriteSubmitData();
}

SparseTextureTileSize GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format,
                                                           int mipCount)
{
    if (AnswersOnCallingThread())
        return GfxDeviceClientSlots::CreateSparseTexture(texture, width, height, format, mipCount);
    SparseTextureTileSize result; // {1, 1} unless the device answers otherwise
    const GfxCreateSparseTexturePayload p = {texture,        UInt32(width),    UInt32(height),
                                             UInt32(format), UInt32(mipCount), 0,
                                             &result};
    WriteCommand(*m_CurrentStream, kGfxCmdCreateSparseTexture);
    Write(*m_CurrentStream, p, 8);
    SubmitAndWait();
    return result;
}

bool GfxDeviceClient::ReadbackImageRGBA32(int x0, int y0, int x1, int y1, UInt8* rgba)
{
    if (AnswersOnCallingThread())
        return GfxDeviceClientSlots::ReadbackImageRGBA32(x0, y0, x1, y1, rgba);
    bool result = false;
    WriteCommand(*m_CurrentStream, kGfxCmdReadbackImageRGBA32);
    Write(*m_CurrentStream, GfxReadbackRGBA32Payload{x0, y0, x1, y1, rgba, &result}, 8);
    SubmitAndWait();
    return result;
}

bool GfxDeviceClient::ReadbackImage(ImageReference* image, int x, int y, int width, int height, int destX, int destY)
{
    if (AnswersOnCallingThread())
        return GfxDeviceClientSlots::ReadbackImage(image, x, y, width, height, destX, destY);
    bool result = false;
    WriteCommand(*m_CurrentStream, kGfxCmdReadbackImage);
    Write(*m_CurrentStream, GfxReadbackImagePayload{image, x, y, width, height, destX, destY, &result}, 8);
    SubmitAndWait();
    return result;
}

void GfxDeviceClient::GetBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    if (AnswersOnCallingThread())
        return GfxDeviceClientSlots::GetBufferData(buffer, destination, size, offset);
    WriteCommand(*m_CurrentStream, kGfxCmdGetBufferData);
    WritePointer(*m_CurrentStream, buffer);
    Write<UInt64>(*m_CurrentStream, size, 8);
    Write<UInt64>(*m_CurrentStream, offset, 8);
    WritePointer(*m_CurrentStream, destination);
    SubmitAndWait();
}

void GfxDeviceClient::IssuePluginCustomTextureUpdate(PluginEventAndDataFunc callback, const void* parameters)
{
    // The block travels by content, so a missing one could not arrive as missing: that call runs
    // on the real device under thread ownership.
    if (!m_Serialize || parameters == nullptr)
        return GfxDeviceClientSlots::IssuePluginCustomTextureUpdate(callback, parameters);
    WriteCommand(*m_CurrentStream, kGfxCmdIssuePluginCustomTextureUpdate);
    WritePointer(*m_CurrentStream, reinterpret_cast<const void*>(callback));
    WriteBytes(*m_CurrentStream, parameters, kGfxCustomTextureUpdateParamsSize, 8);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::InvokeOnRenderThread(PluginEventAndDataFunc callback, int eventId, void* data)
{
    if (!m_Serialize)
        return m_RealDevice->InvokeOnRenderThread(callback, eventId, data);
    // The data has no length here: its address travels, and the caller keeps it alive.
    WriteCommand(*m_CurrentStream, kGfxCmdInvokeOnRenderThread);
    WritePointer(*m_CurrentStream, reinterpret_cast<const void*>(callback));
    Write<SInt32>(*m_CurrentStream, eventId);
    Write<UInt64>(*m_CurrentStream, 0, 8);
    WritePointer(*m_CurrentStream, data);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::NotifyVRDevice(UInt32 eventType, UInt64 data)
{
    if (!m_Serialize)
        return m_RealDevice->NotifyVRDevice(eventType, data);
    WriteCommand(*m_CurrentStream, kGfxCmdNotifyVRDevice);
    Write(*m_CurrentStream, GfxNotifyVRDevicePayload{eventType, 0, data}, 8);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::SetFrameScaleInfo(const GfxFrameScaleInfo* info)
{
    if (!m_Serialize)
        return m_RealDevice->SetFrameScaleInfo(info);
    // By address: the caller fills the records of a ring and keeps each for frames to come.
    WriteCommand(*m_CurrentStream, kGfxCmdSetFrameScaleInfo);
    WritePointer(*m_CurrentStream, info);
}

void GfxDeviceClient::ProcessAsyncUploads(int timeSliceMs, const GfxAsyncUploadSettings* settings)
{
    // Missing settings cannot travel by content (as with the plug-in block above).
    if (!m_Serialize || settings == nullptr)
        return GfxDeviceClientSlots::ProcessAsyncUploads(timeSliceMs, settings);
    WriteCommand(*m_CurrentStream, kGfxCmdProcessAsyncUploads);
    Write<SInt32>(*m_CurrentStream, timeSliceMs);
    Write(*m_CurrentStream, *settings);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::WaitForAsyncUpload(const AsyncUploadCommandHandle& command,
                                         const GfxAsyncUploadSettings* settings)
{
    if (!m_Serialize || settings == nullptr)
        return GfxDeviceClientSlots::WaitForAsyncUpload(command, settings);
    WriteCommand(*m_CurrentStream, kGfxCmdWaitForAsyncUpload);
    Write(*m_CurrentStream, GfxAsyncUploadCommandPayload{command.command, command.version}, 8);
    Write(*m_CurrentStream, *settings);
    m_CurrentStream->WriteSubmitData();
}
