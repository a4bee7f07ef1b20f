// What the device layer reads of the render loop's render nodes (mesh batching, instanced fills and
// draws) and of the sprite renderer's node data. The render loop and the renderers own these
// records; the device layer only reads them while a batch is drawn.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"

class ShaderPropertySheet;
struct BatchMesh;
struct GfxSharedMeshData;
struct RenderNodeQueue;

// Draws one sub-mesh of a node with the requested channel mask. Its address also tells which
// renderer added the node (sprite nodes are recognised by the sprite renderer's callback).
typedef void RenderNodeDrawCallback(RenderNodeQueue& queue, UInt32 nodeIndex, UInt32 channels, UInt32 subMesh);

// A renderer's per-object property block: equal hashes promise equal layouts.
struct CustomPropertyReference
{
    const ShaderPropertySheet* sheet = nullptr;
    UInt8 flags = 0;
    UInt32 hash = 0;
};

// Bit 0 of CustomPropertyReference::flags on a node: the node holds one reference per material in
// perMaterialProperties instead of the single reference.
inline constexpr UInt8 kCustomPropertiesPerMaterial = 0x01;

enum RenderNodeTransformBits : UInt32
{
    kRenderNodeNonUniformScale = 0x2,
    kRenderNodeMirrored = 0x4,
};

enum RenderNodeRendererKind : UInt32
{
    kRendererKindMesh = 1,
    kRendererKindFirstMeshDrawing = 12, // this kind and above draw meshes too
};

struct RenderNode
{
    Matrix4x4f localToWorld; // first: the instanced fill copies it straight from here
    UInt32 renderingLayerMask = 0;
    float lodFade = 0.0f;
    CustomPropertyReference customProperties;
    const CustomPropertyReference* perMaterialProperties = nullptr;
    UInt16 perMaterialPropertyCount = 0;
    UInt16 firstMaterialIndex = 0;
    UInt32 transformType = 0; // RenderNodeTransformBits
    UInt32 rendererKind = 0;  // low 6 bits: RenderNodeRendererKind
    BatchMesh* mesh = nullptr;
    bool hasAdditionalStream = false; // only mesh renderers have one
    bool staticBatched = false;
    UInt64 batchKey = 0; // equal for nodes drawn from the same mesh or the same static batch
    const ShaderPropertySheet* const* subMeshSheets = nullptr;
    UInt32 subMeshSheetCount = 0;
    void* customData = nullptr;
    RenderNodeDrawCallback* drawCallback = nullptr;
    SInt32 rendererInstanceID = 0;
};

// What an instanced fill reads of a node, gathered when the node is queued: the node's own values
// and a copy of its property block's values in the gatherer's pool, so the fill of a batch streams
// through these 96-byte records instead of whole nodes and the property blocks behind them. The
// copy is the block as it was when the node was queued.
struct RenderNodeInstanceInput
{
    RenderNodeInstanceInput() = default;
    // The node's own values; the block's fields are set by the gatherer.
    explicit RenderNodeInstanceInput(const RenderNode& node)
        : localToWorld(node.localToWorld), renderingLayerMask(node.renderingLayerMask), lodFade(node.lodFade),
          propertiesHash(node.customProperties.hash)
    {
    }

    Matrix4x4f localToWorld;
    UInt32 renderingLayerMask = 0;
    float lodFade = 0.0f;
    UInt32 propertiesHash = 0;       // the node's custom-property hash
    UInt32 propertiesLayoutHash = 0; // the block's layout hash
    const ShaderPropertySheet* properties = nullptr; // the node's block, null without one
    UInt32 valueOffset = 0; // the block's values in the pool, or kRenderNodeInputReadsNode
    UInt32 valueBytes = 0;
};
static_assert(sizeof(RenderNodeInstanceInput) == 96, "one and a half cache lines per instance");

// valueOffset of a node whose blocks were not gathered (one block per material, or a block too
// large to copy): the fill reads that node's references as they are.
inline constexpr UInt32 kRenderNodeInputReadsNode = 0xFFFFFFFFu;

// One record per node, added in node order alongside the queue's nodes.
class RenderNodeInstanceInputs
{
public:
    explicit RenderNodeInstanceInputs(MemLabelId label = kMemGfxDevice);
    // The record of the node with index Count(); reads the node and its block once.
    void Add(const RenderNode& node);
    void Clear();
    UInt32 Count() const { return static_cast<UInt32>(m_Records.size()); }
    const RenderNodeInstanceInput* Records() const { return m_Records.data(); }
    const UInt8* Values() const { return m_Values.data(); }

private:
    dynamic_array<RenderNodeInstanceInput> m_Records;
    dynamic_array<UInt8> m_Values;
};

// The nodes that renderers added for one render loop pass.
struct RenderNodeQueue
{
    RenderNode* nodes = nullptr;
    UInt32 count = 0;
    // Gathered while the nodes were queued, or null; used only when it covers every node.
    const RenderNodeInstanceInputs* instanceInputs = nullptr;
};

// A mesh renderer's node data (customData of its nodes): the node's own references to the shared
// data of the meshes it draws, so that the data outlives the mesh object while the node is queued.
// The render loop's node clean-up (MeshNodeCleanup) releases them.
struct MeshRenderData
{
    static constexpr int kMaxSharedData = 4;
    // Takes one reference on each record given: the mesh's shared vertex and index data and, for a
    // node with an additional vertex stream, that mesh's two (null where there is none).
    void Init(GfxSharedMeshData* vertexData, GfxSharedMeshData* indexData, GfxSharedMeshData* additionalVertexData,
              GfxSharedMeshData* additionalIndexData);
    // Drops the references taken by Init (the last reference destroys a record) and forgets them, so
    // a second release drops nothing.
    void Release();

    GfxSharedMeshData* sharedData[kMaxSharedData] = {};
};

// The sprite renderer's node data (customData of the nodes it draws).
struct SpriteRenderData
{
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    UInt8 flipX = 0;
    UInt8 flipY = 0;
};

// The sprite renderer registers its node draw callback at start-up; nodes drawn through it carry
// SpriteRenderData. Null until then (no node counts as a sprite).
void SetSpriteRendererDrawCallback(RenderNodeDrawCallback* callback);
RenderNodeDrawCallback* GetSpriteRendererDrawCallback();
