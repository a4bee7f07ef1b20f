// Vertex kernels: move a run of interleaved vertices into another space with one matrix, for the
// batching of dynamic geometry and for sprites. Positions get the affine transform (no division
// by w); normals and tangents the upper 3x3 only, not renormalised; extra bytes (colours, texture
// coordinates) are copied unchanged. Destination vertices are packed: position, normal, tangent,
// extra bytes. On x86-64 the kernels are four-wide SIMD and obey these memory rules:
// - reads: a source must be readable 16 bytes from each position start (32 with normals, 40 with
//   tangents) and 16 bytes from each extra-data start (32 with 20 extra bytes), so a caller with
//   smaller vertices leaves that much readable memory after the last one;
// - writes: every vertex but the last may be written up to 12 bytes past its end (the next vertex
//   overwrites it); nothing is written past the last vertex.
// No allocation; callable from any thread.
#pragma once
#include "Runtime/Core/Platform/PlatformTypes.h"

class Matrix4x4f;

// Transforms every vertex from source up to sourceEnd (= source + count x stride) and answers
// sourceEnd. extraData: the first vertex's extra bytes, read with the same stride (may be null for
// kernels without extra bytes). An empty run writes nothing.
typedef const UInt8* (*TransformVerticesKernel)(const UInt8* source, const UInt8* sourceEnd, const UInt8* extraData,
                                                const Matrix4x4f& matrix, UInt8* destination, int stride);

// The channel sets, first index of TransformVerticesKernelTable.
enum TransformVerticesChannels : int
{
    kTransformPositions = 0,           // source: position (3 floats)
    kTransformPositionsNormals = 1,    // source: position, normal (3 floats) right after it
    kTransformPositionsNormalsTangents = 2, // source: position, normal, tangent (4 floats, w copied)
    kTransformVerticesChannelSetCount = 3,
};
// Second index: extra bytes / 4, for 0 to 20 extra bytes.
inline constexpr int kTransformVerticesExtraKernelCount = 6;

extern const TransformVerticesKernel TransformVerticesKernelTable[kTransformVerticesChannelSetCount]
                                                                 [kTransformVerticesExtraKernelCount];

// Destination bytes per vertex of a table entry.
constexpr int GetTransformVerticesDestinationSize(int channels, int extraBytes)
{
    return 12 + (channels >= kTransformPositionsNormals ? 12 : 0) +
           (channels >= kTransformPositionsNormalsTangents ? 16 : 0) + extraBytes;
}

// Sprite vertices: 20-byte sources (position, texture coordinate) from source to sourceEnd (= source
// + 20 x count) become full vertices with the packed colour written unchanged into each. Exactly
// sized: nothing is read past a source vertex or written past a destination vertex.
// 24 bytes: position, colour, texture coordinate.
void TransformSpriteVertices(const UInt8* source, const UInt8* sourceEnd, const Matrix4x4f& matrix,
                             UInt8* destination, UInt32 color);
// 36 bytes: position, normal, colour, texture coordinate. The normal is the matrix's negated z axis.
void TransformSpriteVerticesNormal(const UInt8* source, const UInt8* sourceEnd, const Matrix4x4f& matrix,
                                   UInt8* destination, UInt32 color);
// 52 bytes: position, normal, tangent, colour, texture coordinate. The tangent is the matrix's x axis
// with w = -1.
void TransformSpriteVerticesNormalTangent(const UInt8* source, const UInt8* sourceEnd, const Matrix4x4f& matrix,
                                          UInt8* destination, UInt32 color);
