// The render-thread side of skinning, GPU fences, constant-buffer uploads, shared property sheets,
// compute queues and compute resource resolution. Whatever the client handed over with a command
// (a fence or sheet reference, upload blocks) is given back here, once per execution.
#include <cstring>

#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

using namespace GfxStream;

namespace
{
// Count entries of an 8-byte array item, copied out.
template <class T>
void WorkerSkinning_ReadArray(ThreadedStreamBuffer& stream, dynamic_array<T>& out, UInt32 count)
{
    static_assert(sizeof(T) == 8);
    out.resize_uninitialized(count);
    const void* bytes = ReadBytes(stream, count * 8, 8);
    if (bytes != nullptr && count != 0)
        std::memcpy(static_cast<void*>(out.data()), bytes, size_t(count) * 8);
}
} // namespace

void GfxDeviceWorker::RunSkinningCommand(UInt32 command, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_RealDevice;
    switch (command)
    {
    case kGfxCmdInitializeGPUSkinPoseBuffer:
    case kGfxCmdDeleteGPUSkinPoseBuffer:
    case kGfxCmdUpdateSkinPoseBuffer:
    case kGfxCmdUpdateSkinBoneBuffer:
    {
        void* object = ReadPointer<void>(stream);
        const bool withPose = command == kGfxCmdUpdateSkinPoseBuffer || command == kGfxCmdUpdateSkinBoneBuffer;
        SkinPoseData* pose = withPose ? ReadPointer<SkinPoseData>(stream) : nullptr;
        if (command == kGfxCmdInitializeGPUSkinPoseBuffer)
            device.InitializeGPUSkinPoseBuffer(static_cast<GPUSkinPoseBuffer*>(object));
        else if (command == kGfxCmdDeleteGPUSkinPoseBuffer)
            device.DeleteGPUSkinPoseBuffer(static_cast<GPUSkinPoseBuffer*>(object));
        else if (command == kGfxCmdUpdateSkinPoseBuffer)
            device.UpdateSkinPoseBuffer(static_cast<GPUSkinPoseBuffer*>(object), pose);
        else
            device.UpdateSkinBoneBuffer(static_cast<GfxBuffer*>(object), pose);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmdSkinOnGPUTransformFeedback:
    {
        const GfxSkinFeedbackPayload p = Read<GfxSkinFeedbackPayload>(stream, 8);
        const SkinSourceBuffers source = Read<SkinSourceBuffers>(stream, 8);
        device.SkinOnGPUTransformFeedback(static_cast<GfxBuffer*>(p.destination), p.bonesPerVertex, source,
                                          static_cast<GPUSkinPoseBuffer*>(p.poseBuffer), p.vertexCount, p.flags);
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmdInsertGPUFence:
    case kGfxCmdWaitOnGPUFence:
    {
        GPUFence* fence = ReadPointer<GPUFence>(stream);
        const int stage = SInt32(Read<UInt32>(stream));
        if (command == kGfxCmdInsertGPUFence)
            device.InsertGPUFence(fence, stage);
        else
            device.WaitOnGPUFence(fence, stage);
        ReleaseGPUFenceReference(fence); // the reference the client took for the stream
        stream.ReadReleaseData();
        break;
    }
    case kGfxCmdSetActiveComputeQueue:
        device.SetActiveComputeQueue(SInt32(Read<UInt32>(stream)));
        break;
    case kGfxCmdSetShaderPropertiesShared:
    {
        const ShaderPropertySheet* sheet = ReadPointer<const ShaderPropertySheet>(stream);
        device.SetShaderPropertiesShared(sheet);
        if (sheet != nullptr)
            sheet->Release();
        break;
    }
    case kGfxCmdUpdateConstantBuffers:
    {
        GfxConstantBuffersHeader header = Read<GfxConstantBuffersHeader>(stream, 8);
        // The client checked that the arrays fit; a count beyond that was not written by it.
        const UInt32 n = header.count * 8 <= InlineLimit(stream) ? UInt32(header.count) : 0u;
        dynamic_array<void*> blocks(kMemTempAlloc);
        dynamic_array<UInt64> keys(kMemTempAlloc);
        dynamic_array<UInt64> sizes(kMemTempAlloc);
        WorkerSkinning_ReadArray(stream, blocks, n);
        WorkerSkinning_ReadArray(stream, keys, n);
        WorkerSkinning_ReadArray(stream, sizes, n);
        stream.ReadReleaseData();
        if (header.fence.IsSet())
            WaitForFence(header.fence);
        for (UInt32 i = 0; i < n; ++i)
        {
            device.UpdateConstantBuffer(keys[i], blocks[i], size_t(sizes[i]));
            FreeMemory(blocks[i], kGfxConstantBufferUploadLabel);
        }
        break;
    }
    case kGfxCmdResolveComputeProgramResources:
    {
        const GfxResolveComputePayload p = Read<GfxResolveComputePayload>(stream, 8);
        const ClientComputeProgram* record = static_cast<const ClientComputeProgram*>(p.program);
        device.ResolveComputeProgramResources(record != nullptr ? record->real : nullptr,
                                              static_cast<const ComputeKernelDesc*>(p.kernel),
                                              static_cast<const ComputeBufferLayoutList*>(p.constantBuffers),
                                              static_cast<const ComputeResourceList*>(p.resources),
                                              p.preResolved != 0);
        stream.ReadReleaseData();
        SignalCompletionOutsideReplay();
        break;
    }
    default:
        break;
    }
}
