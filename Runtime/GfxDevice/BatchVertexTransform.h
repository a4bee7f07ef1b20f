// Copying small meshes into one shared vertex chunk in world space (dynamic batching), and the small
// CPU blend-shape routine that displaces a handful of vertices by a mesh's blend shapes. A layout is
// batchable when position, normal and tangent lead each vertex in that order and every further
// channel sits in one contiguous block of whole 32-bit words: the copy then needs no per-channel
// work. These routines hold no state; TransformBatchVertices runs on job threads.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Platform/PlatformTypes.h"

class Matrix4x4f;
struct VertexChannelsInfo;

enum BatchVertexChannel : int
{
    kBatchChannelPosition = 0,
    kBatchChannelNormal = 1,
    kBatchChannelTangent = 2,
    kBatchChannelColor = 3,
    kBatchChannelTexCoord0 = 4,
};

// Bytes of one component of a vertex channel format (0 float, 1 half, 2-4 and 7-8 bytes, 5-6 and
// 9-10 16-bit, 11-12 32-bit integers); 0 for a format this layer does not know.
UInt32 GetVertexFormatComponentSize(UInt32 format);

// Kept in the mesh's vertex data; recomputed whenever its layout changes.
bool IsBatchableVertexLayout(const VertexChannelsInfo& layout);

// Low 32 bits of the flags word of TransformBatchVertices; the high 32 bits carry the constant
// colour written with kBatchWriteColor.
enum BatchTransformFlags : UInt32
{
    kBatchCopyNormal = 0x1,
    kBatchCopyTangent = 0x2,
    kBatchTangentAfterNormal = 0x4, // source tangent at byte 24 although the normal is not written
    kBatchWriteDefaultNormal = 0x8,
    kBatchWriteColor = 0x10,
    kBatchWriteZeroTexCoord = 0x20,
    kBatchWriteDefaultTangent = 0x40,
    kBatchInverseTransposeNormals = 0x80,
};
inline constexpr UInt64 kBatchConstantColor = 0xFFFFFFFFull << 32;

// The source description DynamicBatchMesh takes beside the flags word: the vertex stride in bits
// 0-15, the byte offset of the further block inside the vertex in bits 16-31 and the block's size
// in bits 32-47 (0: no block).
constexpr UInt64 PackBatchSourceLayout(UInt32 stride, UInt32 furtherOffset, UInt32 furtherSize)
{
    return (UInt64(stride) & 0xFFFF) | (UInt64(furtherOffset & 0xFFFF) << 16) | (UInt64(furtherSize & 0xFFFF) << 32);
}

// Output bytes per vertex for a flags word and a further block of furtherSize bytes.
UInt32 GetBatchVertexStride(UInt64 flags, UInt32 furtherSize);

// Writes vertexCount vertices back to back at destination: position (matrix applied to (x, y, z, 1)),
// then normal, tangent, colour, the further block (furtherSize / 4 words copied unchanged, when
// further is given) and a zero texture coordinate, as the flags ask. The source advances by
// positionStride, the further block by furtherStride. Answers the byte just past the last vertex.
UInt8* TransformBatchVertices(UInt8* destination, const Matrix4x4f& matrix, UInt32 vertexCount,
                              const void* positions, UInt32 positionStride, const void* further,
                              UInt32 furtherStride, UInt32 furtherSize, UInt64 flags);

// Blend-shape data as the mesh keeps it: per channel its frames, per frame its full weight
// (ascending within a channel) and its vertex records, sorted by vertex index within a frame.
struct BlendShapeChannelRange
{
    UInt32 firstFrame;
    UInt32 frameCount;
};
struct BlendShapeFrameRange
{
    UInt32 firstVertex;
    UInt32 vertexCount;
    bool hasNormals;
};
struct BlendShapeVertexDelta
{
    UInt32 index;
    float position[3];
    float normal[3];
    float tangent[3];
};
struct BlendShapeDataView
{
    const BlendShapeChannelRange* channels = nullptr;
    UInt32 channelCount = 0;
    const BlendShapeFrameRange* frames = nullptr;
    const float* fullWeights = nullptr; // one per frame
    UInt32 frameCount = 0;
    const BlendShapeVertexDelta* vertices = nullptr;
    UInt32 vertexCount = 0;
};

struct BlendShapeFrameWeight
{
    UInt32 frame;
    float weight;
};

// The frames the channel weights select, with their weights. Channels beyond the data's channel
// count, channels whose frames lie outside the data, and channels whose frame weights cannot be
// interpolated (a first full weight of 0) contribute nothing.
void CollectBlendShapeFrames(const BlendShapeDataView& data, UInt32 channelCount, const float* channelWeights,
                             float lowerClamp, float upperClamp, dynamic_array<BlendShapeFrameWeight>& out);

// Adds the weighted deltas of every collected frame to four vertices. positions and normals hold
// four x values, then four y, then four z; normals may be null (then none are added).
void AddBlendShapeDeltas(const BlendShapeDataView& data, const BlendShapeFrameWeight* frames, UInt32 frameCount,
                         const UInt32 vertexIndices[4], float positions[12], float normals[12]);
