// What a line renderer's render node carries to the draw: where its geometry job writes the strip
// that the line builder produces (LineBuilder.h), and the two vertex formats of that strip. The
// renderer fills the record when it schedules the job; the node's draw callbacks (ImmediateDraws.h)
// read it after the render loop has queued the node, and the device waits for the job's fence
// before it reads the vertices.
#pragma once
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"

class VertexFormat;

// The renderer-specific data (RenderNode::customData) of a line renderer's node; owned by the
// renderer's per-frame node data.
struct LineRenderGeometry
{
    GeometryJobFence fence = kNoGeometryJobFence; // the job that writes the vertices
    DynamicVBOChunkRef vertexChunk;               // the shared geometry chunk the job writes into
    UInt32 chunkStart = 0;                        // bytes from the chunk's start to this line's vertices
    UInt32 vertexCount = 0;                       // ComputeLineVertexCount of the line
    bool extendedVertices = false;                // written with lighting data (normal and tangent)
};

// Bytes per vertex of the form the line was built in: kLineLightingVertexSize or kLineVertexSize.
UInt32 GetLineVertexStride(bool extendedVertices);
// The layout the line builder writes: position, colour (4 normalised bytes), u and v; the extended
// form has the normal and tangent between position and colour.
const VertexFormat& GetLineVertexFormat(bool extendedVertices);
