// The operations the client answers from its own state, and those it hands straight to the real
// device on the calling thread. None of them writes a command or takes the real device from the
// render thread, except the native-pointer getters, which need the device's own objects.
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// ---- safe to call on the real device from any thread: made for callers outside the render thread

GfxBuffer* GfxDeviceClient::CreateDynamicVBOChunkBuffer(DynamicVBOScratch** scratchOut, UInt64 size, UInt32 target,
                                                        UInt32 usage)
{
    return m_RealDevice->CreateDynamicVBOChunkBuffer(scratchOut, size, target, usage);
}

void* GfxDeviceClient::BeginDynamicVBOScratchWrite(DynamicVBOScratch* scratch, size_t offset, size_t size)
{
    return m_RealDevice->BeginDynamicVBOScratchWrite(scratch, offset, size);
}

void* GfxDeviceClient::BeginDynamicVBOWrite(GfxBuffer* buffer)
{
    return m_RealDevice->BeginDynamicVBOWrite(buffer);
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height)
{
    return m_RealDevice->IsRenderTargetSizeSupported(width, height);
}

int GfxDeviceClient::GetDefaultColorFormat(int unused)
{
    return m_RealDevice->GetDefaultColorFormat(unused);
}

int GfxDeviceClient::GetDefaultHDRColorFormat(int unused)
{
    return m_RealDevice->GetDefaultHDRColorFormat(unused);
}

bool GfxDeviceClient::IsSupportedFrameFeature()
{
    return m_RealDevice->IsSupportedFrameFeature();
}

int GfxDeviceClient::GetGfxJobsSyncPoint()
{
    return m_RealDevice->GetGfxJobsSyncPoint();
}

// ---- answered from the client's own state

bool GfxDeviceClient::HasRandomWriteTargets()
{
    return GetGraphicsCaps().hasRandomWriteTargets && m_RandomWriteTargetsBound;
}

void GfxDeviceClient::NoteRandomWriteTarget(int index)
{
    // An index the devices refuse binds nothing.
    if (index >= 0 && index < kMaxRandomWriteTargets)
        m_RandomWriteTargetsBound = true;
}

UInt32 GfxDeviceClient::GetCacheGeneration()
{
    return m_CacheGeneration;
}

// ---- under thread ownership

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    return GfxDeviceClientSlots::GetNativeBufferPointer(buffer);
}
