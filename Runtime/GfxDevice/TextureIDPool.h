// The process-wide pool of texture IDs. IDs are base + index (the first one is 11, so 1 to 10 never
// come from the pool and 0 stays "no texture"); a released ID is handed out again only after more
// than 1024 others wait, so commands still queued for the render thread never meet a recycled ID.
// Safe from any thread.
#pragma once
#include "Runtime/Core/Memory/IndexAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class TextureIDPool
{
public:
    TextureIDPool(TextureID base, UInt32 reuseDelay);
    TextureID Create();
    // 0 and IDs below the base are ignored; an ID not in use is refused with an error.
    void Release(TextureID id);
    void ClearQueue();

private:
    Mutex m_Mutex;
    TextureID m_Base;
    IndexAllocator m_Indices;
};

// The process-wide pool (base 11, reuse delay 1024) behind the functions below.

TextureID CreateTextureID();
// Releasing 0 is ignored.
void ReleaseTextureID(TextureID id);
// Engine-shutdown cleanup: the IDs waiting for reuse are forgotten.
void ClearTextureIDPool();

// Compute-buffer ids: 1, 2, 3, ... from any thread; never reused.
UInt32 CreateComputeBufferID();
