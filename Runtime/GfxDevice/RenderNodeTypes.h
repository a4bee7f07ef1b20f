// What the device layer reads of the render loop's render nodes and of the sprite renderer's node
// data when it fills per-instance constant buffers. The render loop and the sprite renderer own
// these records; the device layer only reads them while a fill runs.
#pragma once
#include "Runtime/Core/Math/Matrix4x4.h"

class ShaderPropertySheet;
struct RenderNode;

typedef void RenderNodeDrawCallback(const RenderNode& node, void* userData);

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

struct RenderNode
{
    Matrix4x4f localToWorld;
    UInt32 renderingLayerMask = 0;
    float lodFade = 0.0f;
    CustomPropertyReference customProperties;
    const CustomPropertyReference* perMaterialProperties = nullptr;
    UInt16 perMaterialPropertyCount = 0;
    UInt16 firstMaterialIndex = 0;
    UInt32 transformType = 0;
    UInt32 batchKey = 0; // nodes with equal keys draw the same mesh
    void* customData = nullptr;
    RenderNodeDrawCallback* drawCallback = nullptr;
    SInt32 rendererInstanceID = 0;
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
