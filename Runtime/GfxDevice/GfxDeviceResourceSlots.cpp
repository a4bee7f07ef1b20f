// Base bodies of the device operations that platform devices implement only where their API has
// the feature: buffers and dynamic geometry windows, surface hints, texture uploads, compute,
// procedural draws and the device's bookkeeping hooks. Most answer neutrally so that callers can
// run unchanged on a device without the feature.
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// ---------------------------------------------------------------- buffers and dynamic geometry

GfxBuffer* GfxDevice::CreateDynamicVBOChunkBuffer(DynamicVBOScratch** scratchOut, UInt64 size, UInt32 target,
                                                  UInt32 usage)
{
    if (scratchOut != nullptr)
        *scratchOut = nullptr;
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.usage = usage;
    desc.internalUse = 1;
    return CreateBuffer(desc);
}

void* GfxDevice::BeginDynamicVBOScratchWrite(DynamicVBOScratch* scratch, size_t offset, size_t size)
{
    return scratch != nullptr ? scratch->BeginWrite(offset, size) : nullptr;
}

void* GfxDevice::BeginDynamicVBOWrite(GfxBuffer* buffer)
{
    return BeginBufferWrite(buffer, 0, 0);
}

void GfxDevice::UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int count, UInt64 windowStart,
                                   UInt64 windowEnd, UInt32)
{
    if (buffer == nullptr || windowEnd <= windowStart || count <= 0 || ranges == nullptr)
        return;
    const UInt64 windowSize = windowEnd - windowStart;
    UInt8* window = static_cast<UInt8*>(BeginBufferWrite(buffer, size_t(windowStart), size_t(windowSize)));
    if (window == nullptr)
    {
        LOG_ERROR("UpdateBufferRanges: the buffer window [%llu, %llu) could not be mapped",
                  (unsigned long long)windowStart, (unsigned long long)windowEnd);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const GfxBufferRange& range = ranges[i];
        // A range reaching past the window would write outside the mapped memory.
        if (UInt64(range.offset) + range.size > windowSize || (range.data == nullptr && range.size != 0))
        {
            LOG_ERROR("UpdateBufferRanges: range %d (offset %u, size %u) lies outside the %llu-byte window", i,
                      range.offset, range.size, (unsigned long long)windowSize);
            continue;
        }
        if (range.size != 0)
            std::memcpy(window + range.offset, range.data, range.size);
    }
    EndBufferWrite(buffer, size_t(windowSize));
}

void GfxDevice::DrawBatchedItems(const GfxBatchedItems*) {}

void GfxDevice::CountSetPassCall(const void*)
{
    ++GetFrameStats().draw.setPassCalls;
}

GPUSkinPoseBuffer* GfxDevice::CreateGPUSkinPoseBuffer()
{
    return nullptr;
}

void GfxDevice::InitializeGPUSkinPoseBuffer(GPUSkinPoseBuffer*) {}

GPUSkinPoseBuffer* GfxDevice::CreateAndInitializeGPUSkinPoseBuffer()
{
    GPUSkinPoseBuffer* poseBuffer = CreateGPUSkinPoseBuffer();
    if (poseBuffer != nullptr)
        InitializeGPUSkinPoseBuffer(poseBuffer);
    return poseBuffer;
}

void GfxDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) {}
void GfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, SkinPoseData*) {}
void GfxDevice::SkinOnGPUTransformFeedback(GfxBuffer*, int, const SkinSourceBuffers&, GPUSkinPoseBuffer*, int, UInt32) {}

void GfxDevice::GetBufferData(GfxBuffer*, void*, size_t, size_t) {}
void GfxDevice::SetBufferCounterValue(GfxBuffer*, UInt32) {}
void GfxDevice::CopyBufferCounterValue(GfxBuffer*, GfxBuffer*, UInt32) {}

void GfxDevice::CopyBuffer(GfxBuffer*, GfxBuffer*)
{
    LOG_ERROR("CopyBuffer is not supported by this GfxDevice");
}

// ---------------------------------------------------------------- render surfaces

void GfxDevice::NotifyRenderTargetSet() {}
void GfxDevice::NotifyDepthSurfaceDiscard(RenderSurfaceHandle) {}

bool GfxDevice::IsActiveRenderTargetBackBuffer()
{
    const RenderSurfaceHandle colour = GetActiveRenderColorSurface(0);
    return colour != nullptr && colour->isBackBuffer;
}

void GfxDevice::SetBackBufferSurfaces(const RenderSurfaceBase& colour, const RenderSurfaceBase& depth)
{
    RenderSurfaceHandle targets[2] = {GetBackBufferColorSurface(), GetBackBufferDepthSurface()};
    const RenderSurfaceBase* sources[2] = {&colour, &depth};
    for (int i = 0; i < 2; ++i)
    {
        if (targets[i] == nullptr)
        {
            LOG_ERROR("SetBackBufferSurfaces: the device has no back-buffer %s record", i == 0 ? "colour" : "depth");
            continue;
        }
        CopyRenderSurfaceDesc(targets[i], sources[i]);
        targets[i]->isBackBuffer = true;
    }
}

void GfxDevice::SetFrameScaleInfo(const GfxFrameScaleInfo*) {}
void GfxDevice::SetColorSurfaceKeepHint(RenderSurfaceHandle, bool) {}
void GfxDevice::SetDepthSurfaceKeepHint(RenderSurfaceHandle, bool) {}
void GfxDevice::SetColorSurfaceLoadHint(RenderSurfaceHandle, UInt32, UInt32, bool, float) {}
void GfxDevice::SetDepthSurfaceLoadHint(RenderSurfaceHandle, bool, UInt32, UInt32, bool, float) {}
void GfxDevice::ScaleRenderSurface(RenderSurfaceBase*, float, float) {}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height)
{
    const int limit = GetGraphicsCaps().maxRenderTextureSize;
    return width <= limit && height <= limit;
}

void GfxDevice::SetSurfaceResolveFlags(RenderSurfaceBase*, UInt32) {}
void GfxDevice::AllocateSurfaceTextureID(RenderSurfaceBase*) {}
void GfxDevice::GenerateMips(RenderSurfaceBase*) {}

void* GfxDevice::AllocSurfaceProxy()
{
    return nullptr;
}

void GfxDevice::InitSurfaceProxy(void** proxy, RenderSurfaceBase* surface, int)
{
    if (proxy != nullptr)
        *proxy = surface;
}

void GfxDevice::FreeSurfaceProxy(void** proxy)
{
    if (proxy != nullptr)
        *proxy = nullptr;
}

// ---------------------------------------------------------------- textures

void GfxDevice::UploadTexture2DArray(TextureID, const UInt8*, int, int, int, int, int, int, UInt32) {}
void GfxDevice::UploadTextureCubeArray(TextureID, const UInt8*, int, int, int, int, int, UInt32) {}
void GfxDevice::CopyTexture(TextureID, TextureID) {}
void GfxDevice::CopyTextureElement(TextureID, int, int, TextureID, int, int) {}
void GfxDevice::CopyTextureRegion(TextureID, int, int, int, int, int, int, TextureID, int, int, int, int) {}

SparseTextureTileSize GfxDevice::CreateSparseTexture(TextureID, int, int, int, int)
{
    return SparseTextureTileSize{};
}

void GfxDevice::UploadSparseTextureTile(TextureID, int, int, int, const UInt8*, int, int) {}

// ---------------------------------------------------------------- debug names and native objects

void GfxDevice::SetTextureName(TextureID, const char*) {}
void GfxDevice::SetRenderSurfaceName(RenderSurfaceBase*, const char*) {}
void GfxDevice::SetBufferName(GfxBuffer*, const char*) {}
void GfxDevice::SetGpuProgramName(GpuProgram*, const char*) {}

void* GfxDevice::GetNativeGfxDevice()
{
    return nullptr;
}

void* GfxDevice::GetNativeTexturePointer(TextureID)
{
    return nullptr;
}

void* GfxDevice::GetNativeBufferPointer(GfxBuffer*)
{
    return nullptr;
}

// ---------------------------------------------------------------- frames and drawing

bool GfxDevice::HandleInvalidState()
{
    return true;
}

void GfxDevice::AfterDrawCall() {}
void GfxDevice::ResetContextState(bool) {}

void GfxDevice::ReservedNoOpA() {}
void GfxDevice::ReservedNoOpB() {}
void GfxDevice::ReservedNoOpC() {}
void GfxDevice::ReservedNoOpD() {}
int GfxDevice::ReservedNoOpE()
{
    return 0;
}
void GfxDevice::ReservedNoOpF() {}
void GfxDevice::ReservedNoOpG() {}
void GfxDevice::ReservedNoOpH() {}
int GfxDevice::ReservedNoOpI()
{
    return 0;
}

void GfxDevice::DrawProcedural(GfxPrimitiveType, int, int) {}
void GfxDevice::DrawProceduralIndirect(GfxPrimitiveType, UInt32, UInt32) {}
void GfxDevice::DrawProceduralIndexed(GfxPrimitiveType, GfxBuffer*, int, int, UInt32) {}
void GfxDevice::DrawProceduralIndexedIndirect(GfxPrimitiveType, GfxBuffer*, UInt32, UInt32) {}
void GfxDevice::SetStereoTarget(int) {}
void GfxDevice::ResetDrawBuffers(UInt32) {}
// No VR device interface exists here, so there is nobody to forward to.
void GfxDevice::NotifyVRDevice(UInt32, UInt64) {}

bool GfxDevice::IsSupportedFrameFeature()
{
    return true;
}

UInt32 GfxDevice::GetCacheGeneration()
{
    return 0;
}

int GfxDevice::GetReservedValue()
{
    return 0;
}

int GfxDevice::SetDisplayTarget(int)
{
    return 0;
}

void GfxDevice::OnRenderThreadChanged(UInt64) {}

bool GfxDevice::HasGPUFencePassed(void*)
{
    return true;
}

void GfxDevice::ReleaseGPUFence(void*) {}

// ---------------------------------------------------------------- compute

bool GfxDevice::HasRandomWriteTargets()
{
    return false;
}

ComputeProgramHandle GfxDevice::CreateComputeProgram(const UInt8*, size_t)
{
    return nullptr;
}

void GfxDevice::DestroyComputeProgram(ComputeProgramHandle&) {}
void GfxDevice::ResolveComputeProgramResources(ComputeProgramHandle, const ComputeKernelDesc*,
                                               const ComputeBufferLayoutList*, const ComputeResourceList*, bool)
{
}
void GfxDevice::CreateComputeConstantBuffers(UInt32, const UInt32*, ComputeBufferHandle*) {}
void GfxDevice::DestroyComputeConstantBuffers(UInt32, ComputeBufferHandle*) {}
void GfxDevice::SetComputeUniform(ComputeProgramHandle, const ComputeParameterDesc*, UInt32, const void*) {}
void GfxDevice::UpdateComputeConstantBuffers(UInt32, ComputeBufferHandle*, UInt32, const UInt8*, const UInt32*,
                                             const UInt32*, const int*)
{
}
void GfxDevice::UpdateComputeResources(const ComputeResourceBindings*) {}
void GfxDevice::SetComputeProgram(ComputeProgramHandle) {}
void GfxDevice::DispatchComputeProgram(ComputeProgramHandle, UInt32, UInt32, UInt32) {}
void GfxDevice::DispatchComputeProgramIndirect(ComputeProgramHandle, UInt32, UInt32) {}
