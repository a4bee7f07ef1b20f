// Writes one element per instance for every record of an instanced layout into the instanced
// constant buffers of one chunk of instances. Element 0 of each buffer belongs to instance `start`.
// Values come from scene renderers (their nodes, property blocks and prepared per-instance slots) or
// from the arrays of an explicit instanced draw; a fallback sheet supplies what an instance's own
// source lacks. Shapes the engine does not write, and built-ins it cannot supply, are logged and
// their bytes left as they were.
#pragma once
#include "Runtime/GfxDevice/InstancedProperties.h"

void FillInstancedPropertiesFromRenderers(const InstancedPropertyLayout& layout, UInt8* const* buffers, UInt32 start,
                                          UInt32 count, const ShaderPropertySheet& fallback,
                                          const InstancedRendererBatch& batch);
void FillInstancedPropertiesFromArrays(const InstancedPropertyLayout& layout, UInt8* const* buffers, UInt32 start,
                                       UInt32 count, const ShaderPropertySheet& fallback,
                                       const InstancedDrawArgs& args);

enum InstancedValueSource : int
{
    kInstancedValueOwn = 0,
    kInstancedValueFallback = 1,
    kInstancedValueNone = 2,
};

// Finds a value of the kind (0 scalar, 1 vector, 2 matrix) in own (may be null), else in fallback.
InstancedValueSource FindInstancedPropertyValue(FastPropertyName name, UInt32 kind, const ShaderPropertySheet* own,
                                                const ShaderPropertySheet& fallback, SInt32* outIndex,
                                                UInt32* outOffset);

// True when the node named by the instance's first slot was drawn by the sprite renderer; otherwise
// logs the sprite warning with that renderer's instance ID.
bool CheckSpriteRendererInstance(const Vector4f& firstSlot, const RenderNode* nodes);
