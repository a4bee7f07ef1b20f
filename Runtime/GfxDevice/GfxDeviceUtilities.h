// Small services of the device layer: the frame-timing collector base, the asynchronous read-back
// record base, and free functions the platform devices and texture code share.
#pragma once
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// Platform devices derive their collectors from this; the base answers zeros.
class FrameTimingManager
{
public:
    virtual ~FrameTimingManager() = default;
    virtual void CaptureFrameTimings() {}
    virtual void RequestFrameTimingCapture() {}
    virtual float GetDisplayRefreshRate() { return 0.0f; }
    virtual UInt64 QueryTimingA() { return 0; }
    virtual UInt64 QueryTimingB() { return 0; }

    UInt32 GetLatestTimingCount() const { return m_LatestTimingCount; }

protected:
    UInt32 m_LatestTimingCount = 0;
    Mutex m_Mutex; // platform devices hold it while they write time stamps
};

constexpr SInt32 kGfxAsyncReadbackError = 0x7FFFFFFF;

// Base of every platform's read-back record.
class GfxAsyncReadbackData
{
public:
    virtual ~GfxAsyncReadbackData() = default;
    SInt32 status = kGfxAsyncReadbackError;
};

// Opaque description of what to read back; the platform devices define its contents.
struct GfxAsyncReadbackRequest;

// 0..7 from the shader capability bits, and the shader level (20 to 50) that index stands for.
int ShaderCapsToLevelIndex(UInt32 bits);
int ShaderLevelFromCaps(UInt32 bits);
int GetGraphicsShaderLevel();

// The largest rectangle of the source's aspect centred in the target.
RectInt FitRectKeepingAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

bool IsStereoEyeEnabled(const GfxDevice& device, bool secondEye, UInt32 eyeMask, bool swapEyes);

// How many top mip levels to leave out: the request, reduced while the skipped size would fall
// below 8 pixels, then raised until the remaining top level fits the maximum texture size.
int ComputeMipSkip(int requestedSkip, int mipCount, int width, int height, bool keepOneMoreLevel);

// The format block-compressed data is decoded to when the device cannot sample it.
int GetDecompressedFormat(int textureFormat);
