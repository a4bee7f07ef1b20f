// Mesh batching: a render loop hands a run of mesh-renderer nodes that share a material pass to
// DrawMeshRendererBatch, which draws it in as few calls as it can: instanced when the pass has an
// instancing layout, runs of statically batched sub-meshes of one combined mesh with one call, runs
// of small meshes merged into one dynamic chunk (transformed to world space by a job), and the rest
// one node at a time through the node's own draw callback. The records below are what batching
// reads of render nodes and meshes; the mesh and renderer code fills them.
#pragma once
#include <atomic>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDrawTypes.h"
#include "Runtime/GfxDevice/RenderNodeTypes.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

class GfxDevice;
class ShaderPropertySheet;
struct InstancingLayout;

// A mesh's shared vertex and index data: whoever drops the last reference destroys the arrays
// (destroyArrays) and frees the record with the label stored in it.
struct GfxSharedMeshData
{
    MemLabelId label;
    std::atomic<SInt32> refCount{1};
    void (*destroyArrays)(GfxSharedMeshData* data) = nullptr;
};
// Drops one reference; the last one destroys and frees the record.
void ReleaseGfxSharedMeshData(GfxSharedMeshData* data);

struct BatchSubMesh
{
    UInt32 firstIndexByte = 0;
    UInt32 indexCount = 0;
    UInt32 topology = kPrimitiveTriangles;
    UInt32 baseVertex = 0;
    UInt32 firstVertex = 0;
    UInt32 vertexCount = 0;
    // The triangle list drawn instead when the device cannot draw the sub-mesh's topology.
    UInt32 triangleListFirstByte = 0;
    UInt32 triangleListIndexCount = 0;
};

// The device buffers of a mesh prepared for a channel mask.
struct BatchMeshBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    VertexStream streams[kVertexStreamCount];
    int streamCount = 0;
    VertexDeclaration* declaration = nullptr;
};
bool operator==(const BatchMeshBuffers& a, const BatchMeshBuffers& b);

struct BatchMesh
{
    const BatchSubMesh* subMeshes = nullptr;
    UInt32 subMeshCount = 0;
    const void* indexData = nullptr; // CPU copy of the index buffer
    UInt32 indexFormat = 0;          // 0: 16-bit indices, 1: 32-bit
    const UInt8* vertexData = nullptr; // CPU copy of stream 0, null when the mesh does not keep one
    UInt32 vertexCount = 0;
    UInt32 vertexStride = 0; // of stream 0
    VertexChannelsInfo layout = {};
    bool batchableLayout = false; // IsBatchableVertexLayout(layout), kept by the mesh
    UInt32 availableChannels = 0; // bit c: channel c present
    GfxSharedMeshData* sharedData = nullptr;
    // Uploads pending changes and fills the buffers for a channel mask; false when it cannot.
    bool (*prepareBuffers)(const BatchMesh& mesh, UInt32 channels, BatchMeshBuffers& out) = nullptr;
    void* owner = nullptr; // the mesh object, for prepareBuffers
};

// 16 bytes per item, supplied by the render loop; the last 8 bytes are the loop's own.
struct BatchItem
{
    UInt32 nodeIndex = 0;
    UInt32 subMeshIndex = 0;
    UInt8 loopData[8] = {};
};
static_assert(sizeof(BatchItem) == 16);

struct BatchPass
{
    bool allowsDynamicBatching = true;
    InstancingLayout* instancingLayout = nullptr; // the pass's instancing layout, or null
};

struct MeshBatch
{
    const BatchItem* items = nullptr;
    UInt32 itemCount = 0;
    const BatchPass* pass = nullptr;
};

// Limits of the batching paths.
inline constexpr UInt32 kDynamicBatchMaxMeshVertices = 300;
inline constexpr UInt32 kDynamicBatchMaxMeshAttributes = 900;
inline constexpr UInt32 kDynamicBatchMaxVertices = 65535;
inline constexpr UInt32 kDynamicBatchMaxIndices = 32000;
inline constexpr UInt32 kStaticBatchMaxIndices = 393216;
inline constexpr UInt32 kDynamicBatchTaskMaxMeshes = 64;
inline constexpr UInt32 kDynamicBatchDrawMaxTasks = 88;

// The mesh set-up of one node for instanced draws: prepares the node's mesh and one draw range of its
// (clamped) sub-mesh, using the triangle-list alternative where the device cannot draw the topology.
bool PrepareBatchNodeMesh(GfxDevice& device, const RenderNode& node, UInt32 subMesh, UInt32 channels,
                          BatchMeshBuffers& outBuffers, DrawBuffersRange& outRange);
// The same for a mesh of its own: false when the mesh gives no buffers or has no sub-mesh.
bool PrepareBatchMeshDraw(GfxDevice& device, const BatchMesh& mesh, UInt32 subMesh, UInt32 channels,
                          BatchMeshBuffers& outBuffers, DrawBuffersRange& outRange);

bool CanDynamicBatchMesh(const BatchMesh& mesh, UInt32 channels, UInt32 subMeshVertexCount, UInt32 baseVertex);

// With an instancing layout on the pass the items are the instanced draw's 16-byte slots: the first
// slot of each instance names its node and sub-mesh, the following ones carry its probe values.
void DrawMeshRendererBatch(GfxDevice& device, RenderNodeQueue& queue, const MeshBatch& batch, UInt32 channels,
                           const void* passArguments);

void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& world, const BatchMesh& mesh, const BatchMeshBuffers& buffers,
                     RenderNodeQueue& queue, const BatchItem* items, UInt32 count);

void DrawDynamicBatch(GfxDevice& device, RenderNodeQueue& queue, const BatchItem* items, UInt32 count,
                      UInt32 channels, UInt32 availableChannels, const VertexChannelsInfo& firstMeshLayout,
                      UInt32 topology);

// The layout the dynamic batch writes for the requested channels (see TransformBatchVertices):
// position, normal, tangent, constant colour, the mesh's further block, zero texture coordinate.
// Answers the vertex stride.
UInt32 BuildBatchVertexLayout(UInt32 channels, UInt64 flags, const VertexChannelsInfo& meshLayout,
                              VertexChannelsInfo& outLayout);
