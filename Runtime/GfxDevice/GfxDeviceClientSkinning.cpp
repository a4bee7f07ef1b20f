// Skinning, GPU fences, constant-buffer uploads and shared property sheets on the client. What these
// calls have in common: each hands the render thread something it must give back exactly once (a
// pose reference, a fence reference, a sheet reference, upload blocks), so a recording holding one
// could not be replayed without giving it back twice; such recordings are marked unreplayable and
// run once.
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

using namespace GfxStream;

// ---------------------------------------------------------------- pose buffers and skinning

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    // Only the object is made here; its platform resources come with InitializeGPUSkinPoseBuffer
    // on the device's thread.
    return m_RealDevice->CreateGPUSkinPoseBuffer();
}

GPUSkinPoseBuffer* GfxDeviceClient::CreateAndInitializeGPUSkinPoseBuffer()
{
    // The base order through the client's own operations: created here, initialised where the
    // real device runs.
    return GfxDevice::CreateAndInitializeGPUSkinPoseBuffer();
}

namespace
{
// The pose-buffer commands that hand something over: the id, then one or two objects. Each makes a
// recording unreplayable: a replay would create the platform resources over the first ones, free
// the buffer a second time, or drop a pose reference it was never given.
void ClientSkinning_WriteHandOver(ThreadedStreamBuffer& stream, GfxCommand command, const void* first,
                                  const void* second, bool hasSecond)
{
    WriteCommand(stream, command);
    WritePointer(stream, first);
    if (hasSecond)
        WritePointer(stream, second);
    stream.WriteSubmitData();
}
} // namespace

void GfxDeviceClient::InitializeGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    if (!WritesThreadedCommand())
        return m_RealDevice->InitializeGPUSkinPoseBuffer(poseBuffer);
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("InitializeGPUSkinPoseBuffer");
    ClientSkinning_WriteHandOver(*m_CurrentStream, kGfxCmdInitializeGPUSkinPoseBuffer, poseBuffer, nullptr, false);
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    if (!WritesThreadedCommand())
        return m_RealDevice->DeleteGPUSkinPoseBuffer(poseBuffer);
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("DeleteGPUSkinPoseBuffer");
    ClientSkinning_WriteHandOver(*m_CurrentStream, kGfxCmdDeleteGPUSkinPoseBuffer, poseBuffer, nullptr, false);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, SkinPoseData* pose)
{
    if (!WritesThreadedCommand())
        return m_RealDevice->UpdateSkinPoseBuffer(poseBuffer, pose);
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("UpdateSkinPoseBuffer");
    ClientSkinning_WriteHandOver(*m_CurrentStream, kGfxCmdUpdateSkinPoseBuffer, poseBuffer, pose, true);
}

void GfxDeviceClient::UpdateSkinBoneBuffer(GfxBuffer* bones, SkinPoseData* pose)
{
    if (!WritesThreadedCommand())
        return m_RealDevice->UpdateSkinBoneBuffer(bones, pose);
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("UpdateSkinBoneBuffer");
    ClientSkinning_WriteHandOver(*m_CurrentStream, kGfxCmdUpdateSkinBoneBuffer, bones, pose, true);
}

void GfxDeviceClient::SkinOnGPUTransformFeedback(GfxBuffer* destination, int bonesPerVertex,
                                                 const SkinSourceBuffers& source, GPUSkinPoseBuffer* poseBuffer,
                                                 int vertexCount, UInt32 flags)
{
    if (!WritesThreadedCommand())
        return m_RealDevice->SkinOnGPUTransformFeedback(destination, bonesPerVertex, source, poseBuffer,
                                                        vertexCount, flags);
    GfxSkinFeedbackPayload payload = {};
    payload.bonesPerVertex = bonesPerVertex;
    payload.destination = destination;
    payload.poseBuffer = poseBuffer;
    payload.vertexCount = vertexCount;
    payload.flags = flags;
    WriteCommand(*m_CurrentStream, kGfxCmdSkinOnGPUTransformFeedback);
    Write(*m_CurrentStream, payload, 8);
    Write(*m_CurrentStream, source, 8);
    m_CurrentStream->WriteSubmitData();
}

// ---------------------------------------------------------------- GPU fences and queues

namespace
{
// The fence with the stream's own reference (the pool may recycle a record nobody references
// while the command waits in the stream), then the stage.
void ClientSkinning_WriteFence(ThreadedStreamBuffer& stream, GfxCommand command, GPUFence* fence, int stage)
{
    AddGPUFenceReference(fence);
    WriteCommand(stream, command);
    WritePointer(stream, fence);
    Write<UInt32>(stream, UInt32(stage));
}
} // namespace

void GfxDeviceClient::InsertGPUFence(GPUFence* fence, int stage)
{
    if (!m_Serialize)
        return m_RealDevice->InsertGPUFence(fence, stage);
    // Every execution gives the stream's one reference back.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("InsertGPUFence");
    ClientSkinning_WriteFence(*m_CurrentStream, kGfxCmdInsertGPUFence, fence, stage);
    m_CurrentStream->WriteSubmitData();
}

void GfxDeviceClient::WaitOnGPUFence(GPUFence* fence, int stage)
{
    if (!m_Serialize)
        return m_RealDevice->WaitOnGPUFence(fence, stage);
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("WaitOnGPUFence");
    ClientSkinning_WriteFence(*m_CurrentStream, kGfxCmdWaitOnGPUFence, fence, stage);
}

void GfxDeviceClient::SetActiveComputeQueue(int queue)
{
    if (!m_Serialize)
        return m_RealDevice->SetActiveComputeQueue(queue);
    WriteCommand(*m_CurrentStream, kGfxCmdSetActiveComputeQueue);
    Write<UInt32>(*m_CurrentStream, UInt32(queue));
}

// ---------------------------------------------------------------- constant-buffer uploads

void GfxDeviceClient::AllocateConstantBufferUploads(void** out, const size_t* sizes, int count)
{
    // Always the client's own blocks, on both paths: blocks allocated while one thread held the
    // device may be uploaded after the other took it back, and must then be freed by whichever
    // thread uploads them, under the label they were allocated with.
    for (int i = 0; i < count; ++i)
        out[i] = AllocateMemory(sizes[i], kGfxConstantBufferUploadAlignment, kGfxConstantBufferUploadLabel);
}

void GfxDeviceClient::UpdateConstantBuffers(JobFence& fence, void* const* blocks, const UInt64* keys,
                                            const size_t* sizes, int count)
{
    const UInt32 n = count > 0 ? UInt32(count) : 0u;
    if (!m_Serialize)
    {
        // The real device's own body would free the blocks as its own allocations.
        if (fence.IsSet())
            WaitForFence(fence);
        for (UInt32 i = 0; i < n; ++i)
        {
            m_RealDevice->UpdateConstantBuffer(keys[i], blocks[i], sizes[i]);
            FreeMemory(blocks[i], kGfxConstantBufferUploadLabel);
        }
        return;
    }
    if (!ListItemFits(*m_CurrentStream, size_t(n) * 8, "UpdateConstantBuffers"))
    {
        // Refused, but the blocks were handed over with the call: they must not leak.
        for (UInt32 i = 0; i < n; ++i)
            FreeMemory(blocks[i], kGfxConstantBufferUploadLabel);
        return;
    }
    // The render thread frees the blocks after the upload: a replay would upload freed memory.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("UpdateConstantBuffers");
    // The fence is the caller's to reuse once copied: the render thread waits on the copy.
    const GfxConstantBuffersHeader header = {fence, n};
    fence.Clear();
    ThreadedStreamBuffer& stream = *m_CurrentStream;
    WriteCommand(stream, kGfxCmdUpdateConstantBuffers);
    Write(stream, header, 8);
    WriteBytes(stream, blocks, n * 8, 8);
    WriteBytes(stream, keys, n * 8, 8);
    UInt64* sizeItems = static_cast<UInt64*>(stream.GetWriteDataPointer(n * 8, 8));
    for (UInt32 i = 0; i < n && sizeItems != nullptr; ++i)
        sizeItems[i] = UInt64(sizes[i]);
}

// ---------------------------------------------------------------- shared property sheets

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet* sheet)
{
    if (!m_Serialize)
        return m_RealDevice->SetShaderPropertiesShared(sheet);
    if (sheet == nullptr || sheet->IsEmpty())
        return;
    // The render thread gives this reference back after the call; a replay would give back one
    // more than it was given.
    if (m_RecordingDepth != 0)
        MarkRecordingNotCacheable("SetShaderPropertiesShared");
    sheet->AddRef();
    WriteCommand(*m_CurrentStream, kGfxCmdSetShaderPropertiesShared);
    WritePointer(*m_CurrentStream, sheet);
}
