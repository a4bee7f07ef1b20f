// Draw helpers between the rendering code and the device the main thread talks to: procedural
// draws without vertex buffers (with the capability checks and the quad emulation the device does
// not do itself), immediate draws of a mesh's sub-meshes under a given world matrix, and the
// render-node callbacks of mesh and line renderers.
#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class Matrix4x4f;
struct BatchMesh;
struct MeshBatch;
struct RenderNode;
struct RenderNodeQueue;

// Quads on a device without native quads are drawn as indexed triangles from the device's shared
// quad index buffer. Errors are logged and nothing is drawn.
void DrawProceduralNow(GfxDevice& device, GfxPrimitiveType topology, int vertexCount, int instanceCount);
// argsBufferID is the argument buffer's compute ID; 0 is refused.
void DrawProceduralIndirectNow(GfxDevice& device, GfxPrimitiveType topology, UInt32 argsBufferID,
                               UInt32 argsOffset);

// Draws one sub-mesh (clamped to the last) with the mesh's index buffer and the streams prepared
// for the channel mask. False when nothing was drawn: no streams, no sub-mesh, or an empty range.
bool DrawMeshSubMesh(GfxDevice& device, UInt32 channels, const BatchMesh& mesh, UInt32 subMesh);
// subMesh -1 draws every sub-mesh in order. The device's world matrix is restored afterwards.
void DrawMeshNowWithTransform(GfxDevice& device, UInt32 channels, const BatchMesh& mesh, int subMesh,
                              const Matrix4x4f& world, UInt32 transformType);
void DrawMeshNow(GfxDevice& device, UInt32 channels, const BatchMesh& mesh, const Matrix4x4f& world, int subMesh);

// Binds the node's property sheet for a sub-mesh: its one sheet, or the entry of its per-material
// array (nothing when the sub-mesh lies outside the array).
void ApplySubMeshPropertySheet(GfxDevice& device, const RenderNode& node, UInt32 subMesh);
// The mesh renderer's node draw callback (a RenderNodeDrawCallback: it draws on GetGfxDevice).
void MeshNodeDraw(RenderNodeQueue& queue, UInt32 nodeIndex, UInt32 channels, UInt32 subMesh);
// The mesh renderer's node clean-up: drops the node's references to its meshes' shared data
// (its MeshRenderData).
void MeshNodeCleanup(RenderNodeQueue& queue, UInt32 nodeIndex);

// The line renderer's node draw callback: draws the node's strip (its LineRenderGeometry) in world
// space behind the fence of the job that writes it. A node without geometry draws nothing.
void LineNodeDraw(RenderNodeQueue& queue, UInt32 nodeIndex, UInt32 channels, UInt32 subMesh);
// Draws the batch's line nodes with one device call per run of entries whose strips lie in the
// same chunk behind the same fence in the same vertex form (a whole batch of one renderer's frame
// is one run); each entry binds its node's sheet as it is added. Entries without geometry or
// outside the queue are skipped.
void LineNodeDrawBatch(RenderNodeQueue& queue, const MeshBatch& batch, UInt32 channels);
