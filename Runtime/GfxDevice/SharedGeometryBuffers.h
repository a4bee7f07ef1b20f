// Shared geometry buffers: every thread that writes per-frame geometry (the dynamic vertex buffer,
// sprites, text) gets its own vertex buffer and its own index buffer on the device, so chunks
// written on different threads never share storage. A reservation places one chunk in the calling
// thread's buffer of a kind; the chunk stays the thread's current chunk of that kind until the next
// reservation.
#pragma once
#include <cstddef>

#include "Runtime/Core/Platform/PlatformTypes.h"

class GfxDevice;
struct GfxBuffer;

enum GeometryChunkKind : SInt32
{
    kGeometryChunkVertex = 1,
    kGeometryChunkIndex = 2,
};

// Append: a chunk follows the previous one (rounded up to the stride) while it fits, else wraps to
// offset 0. Discard: every chunk starts at 0, for devices that orphan a buffer's storage when it is
// written again.
enum GeometryChunkMode : SInt32
{
    kGeometryChunkAppend = 0,
    kGeometryChunkDiscard = 1,
};

// The mode a renderer needs: discard on renderers that cannot write behind the GPU's back, and on
// the OpenGL ES renderers unless the device can map a buffer range without orphaning it.
GeometryChunkMode GeometryChunkModeForRenderer(int renderer, bool canAppendToBuffers);
// The platform device fixes its mode when it starts; a device that never does appends.
void SetGeometryChunkMode(GfxDevice& device, GeometryChunkMode mode);
GeometryChunkMode GetGeometryChunkMode(const GfxDevice& device);

// Smallest new buffers: vertex buffers grow in 64 KiB steps from 1 MiB, index buffers in 2 KiB
// steps from 128 KiB.
inline constexpr UInt64 kGeometryVertexBufferMinSize = 1024 * 1024;
inline constexpr UInt64 kGeometryVertexBufferGranularity = 64 * 1024;
inline constexpr UInt64 kGeometryIndexBufferMinSize = 128 * 1024;
inline constexpr UInt64 kGeometryIndexBufferGranularity = 2 * 1024;

// Places count x stride bytes in the calling thread's buffer of the kind, replacing a buffer that
// is too small. False (with no current chunk of that kind) when the size overflows or the device
// cannot create the buffer.
bool ReserveGeometryChunk(GfxDevice& device, GeometryChunkKind kind, UInt64 count, UInt64 stride);
// The calling thread's buffer of a kind after a successful reservation, else null.
GfxBuffer* GetThreadGeometryBuffer(GfxDevice& device, GeometryChunkKind kind);
// Start offset of the calling thread's current chunk of the kind (0 when there is none).
size_t GetThreadGeometryChunkOffset(GfxDevice& device, GeometryChunkKind kind);
// Deletes every thread's chunk buffers of the device (on the device) and clears their records.
// Not while other threads are writing chunks.
void ReleaseThreadGeometryChunks(GfxDevice& device);
// Drops every record of a device that is going away without touching its buffers.
void ForgetThreadGeometryChunks(const GfxDevice& device);
