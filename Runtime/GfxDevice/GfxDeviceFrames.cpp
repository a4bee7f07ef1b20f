// Default bodies of the frame, fence, thread-ownership and read-back polling operations. A device without a render
// thread has nothing to wait for: fences are always passed and ownership needs no hand-over.
#include "Runtime/GfxDevice/GfxDevice.h"

void GfxDevice::SubmitFrame() {}

void GfxDevice::InvokeOnBothThreads(GfxBothThreadsCallback callback)
{
    if (callback != nullptr)
        callback(*this, 1);
}

void GfxDevice::PresentFrameEx(int)
{
    PresentFrame();
}

bool GfxDevice::IsValidState()
{
    return true;
}

void GfxDevice::FinishRendering() {}

UInt32 GfxDevice::InsertCPUFence()
{
    return 0;
}

bool GfxDevice::HasCPUFencePassed(UInt32)
{
    return true;
}

void GfxDevice::WaitOnCPUFence(UInt32) {}

void GfxDevice::AcquireThreadOwnership() {}

void GfxDevice::ReleaseThreadOwnership() {}

void GfxDevice::UpdateAsyncReadbackData(GfxAsyncReadbackData*, bool) {}
