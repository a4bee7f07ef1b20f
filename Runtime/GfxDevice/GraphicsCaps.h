// The device capabilities the device layer reads. The platform device fills them at start-up; the
// rest of the engine only reads them.
#pragma once

struct GraphicsCaps
{
    // The API keeps clip-space depth in [-1, 1], so projections need no depth remap.
    bool keepsClipDepthRange = false;
    // Depth is reversed: near 1, far 0.
    bool usesReversedZ = false;
    // Index of the per-tier graphics settings record in use.
    int activeTier = 0;
};

GraphicsCaps& GetGraphicsCaps();
