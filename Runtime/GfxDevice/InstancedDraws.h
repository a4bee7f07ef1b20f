// Draws with GPU instancing once a pass has an instancing layout: a batch of scene renderers, an
// explicit draw of one mesh with per-instance arrays, and default instance data for a dynamic draw.
// Each sizes the instanced constant buffers for as many instances as one draw may take, fills them
// in a job, lets the device upload them and issues one draw per run of instances.
#pragma once
#include "Runtime/GfxDevice/GfxDrawTypes.h"
#include "Runtime/GfxDevice/InstancingLayout.h"

struct RenderNode;
struct RenderNodeQueue;
class VertexDeclaration;

// Prepares the streams and range of a node's mesh and sub-mesh; false when it cannot be drawn.
typedef bool InstancedMeshSetup(void* passArgument, const RenderNode& node, UInt32 subMesh, PreparedMeshDraw& out);

// A run of instances drawn with one call.
struct InstancedRun
{
    UInt32 firstInstance;
    UInt32 instanceCount;
    UInt32 windowOffset; // position of the first instance in its constant-buffer window
    UInt8 newMesh;
};

// Slots per instance and the slot positions of the values the layout's built-ins read.
InstancedRendererBatch MakeInstancedSlotLayout(UInt32 builtinMask);

// Splits instances into runs of one mesh that fit the window of maxInstances. Slot 0 of each
// instance names its node and sub-mesh.
void SplitInstancedRuns(const RenderNode* nodes, UInt32 nodeCount, const Vector4f* slots, UInt32 slotsPerInstance,
                        UInt32 instanceCount, UInt32 maxInstances, dynamic_array<InstancedRun>& runs);

// Draws the renderer instances named by slots (slotCount = instances x slots per instance).
void DrawInstancedBatch(InstancingLayout& layout, GfxDevice& device, const RenderNodeQueue& queue,
                        const Vector4f* slots, UInt32 slotCount, void* passArgument, InstancedMeshSetup* setup);

// Fills instances [first, first + count) of a chunk into the prepared buffers; may schedule a job and
// hand back its fence.
typedef void InstancedChunkFill(void* user, const InstancingBuffers& buffers, UInt32 first, UInt32 count,
                                JobFence& fence);
typedef void InstancedChunkDraw(void* user, UInt32 count);
void DrawInstancedChunks(const InstancingLayout& layout, GfxDevice& device, UInt32 instanceCount,
                         InstancedChunkFill* fill, InstancedChunkDraw* draw, void* user);

// Draws one mesh once per element of the sheet's "kovra_ObjectToWorldArray" (nothing without it).
void DrawInstancedWithArrays(const InstancingLayout& layout, GfxDevice& device, const ShaderPropertySheet& sheet,
                             const Vector4f* shL1, const Vector4f* shL2, const Vector4f* probeOcclusion,
                             int occlusionChannel, const PreparedMeshDraw* mesh);

// Default instance data for a draw in dynamic-count mode; false (nothing done) otherwise. The
// caller draws and then restores the declared sizes.
bool FillDefaultInstancingBuffers(const InstancingLayout& layout, GfxDevice& device);
