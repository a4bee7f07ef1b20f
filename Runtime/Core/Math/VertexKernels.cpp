// The scalar vertex kernels: the reference for the SIMD build and the kernels of platforms without
// it. Each value is computed with the operations, in the order, of the SIMD build (see
// Internal/MathKernels.h); every access is exactly sized.
#include "Runtime/Core/Math/VertexKernels.h"

#include <cstring>

#include "Runtime/Core/Math/Internal/MathKernels.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
// (column0 x v0 + column1 x v1) + column2 x v2, plus column3 for a point.
inline void VertexKernels_Transform3(const float* m, const float* v, bool isPoint, float* out)
{
    for (int r = 0; r < 3; ++r)
    {
        const float sum = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2];
        out[r] = isPoint ? sum + m[12 + r] : sum;
    }
}

template <int Channels, int ExtraBytes>
const UInt8* TransformVerticesScalar(const UInt8* source, const UInt8* sourceEnd, const UInt8* extraData,
                                     const Matrix4x4f& matrix, UInt8* destination, int stride)
{
    const size_t count = MathKernels_VertexCount(source, sourceEnd, stride);
    const float* m = matrix.GetPtr();
    for (size_t i = 0; i < count; ++i)
    {
        const UInt8* vertex = source + i * stride;
        float in[4];
        float out[3];
        std::memcpy(in, vertex, 12);
        VertexKernels_Transform3(m, in, true, out);
        std::memcpy(destination, out, 12);
        destination += 12;
        if constexpr (Channels >= kTransformPositionsNormals)
        {
            std::memcpy(in, vertex + 12, 12);
            VertexKernels_Transform3(m, in, false, out);
            std::memcpy(destination, out, 12);
            destination += 12;
        }
        if constexpr (Channels >= kTransformPositionsNormalsTangents)
        {
            std::memcpy(in, vertex + 24, 16);
            VertexKernels_Transform3(m, in, false, out);
            std::memcpy(destination, out, 12);
            std::memcpy(destination + 12, &in[3], 4);
            destination += 16;
        }
        if constexpr (ExtraBytes > 0)
        {
            std::memcpy(destination, extraData + i * stride, ExtraBytes);
            destination += ExtraBytes;
        }
    }
    return sourceEnd;
}

// Sprite destination sizes: 24 (no normal), 36 (normal), 52 (normal and tangent).
template <int DestinationSize>
void TransformSpriteScalar(const UInt8* source, const UInt8* sourceEnd, const Matrix4x4f& matrix,
                           UInt8* destination, UInt32 color)
{
    const size_t count = MathKernels_VertexCount(source, sourceEnd, 20);
    const float* m = matrix.GetPtr();
    const float normal[3] = {-m[8], -m[9], -m[10]};
    const float tangent[4] = {m[0], m[1], m[2], -1.0f};
    for (size_t i = 0; i < count; ++i, source += 20, destination += DestinationSize)
    {
        float position[3];
        float out[3];
        std::memcpy(position, source, 12);
        VertexKernels_Transform3(m, position, true, out);
        UInt8* at = destination;
        std::memcpy(at, out, 12);
        at += 12;
        if constexpr (DestinationSize >= 36)
        {
            std::memcpy(at, normal, 12);
            at += 12;
        }
        if constexpr (DestinationSize >= 52)
        {
            std::memcpy(at, tangent, 16);
            at += 16;
        }
        std::memcpy(at, &color, 4);
        std::memcpy(at + 4, source + 12, 8);
    }
}
} // namespace

const TransformVerticesKernel kTransformVerticesScalarKernels[kTransformVerticesChannelSetCount]
                                                             [kTransformVerticesExtraKernelCount] =
    KOVRA_TRANSFORM_VERTICES_TABLE(TransformVerticesScalar);
const TransformSpriteKernel kTransformSpriteScalarKernels[3] = {
    TransformSpriteScalar<24>, TransformSpriteScalar<36>, TransformSpriteScalar<52>};

#if !KOVRA_MATH_KERNELS_SIMD
const TransformVerticesKernel TransformVerticesKernelTable[kTransformVerticesChannelSetCount]
                                                          [kTransformVerticesExtraKernelCount] =
    KOVRA_TRANSFORM_VERTICES_TABLE(TransformVerticesScalar);
#define KOVRA_SPRITE_KERNELS kTransformSpriteScalarKernels
#else
#define KOVRA_SPRITE_KERNELS kTransformSpriteSimdKernels
#endif

void TransformSpriteVertices(const UInt8* source, const UInt8* sourceEnd, const Matrix4x4f& matrix,
                             UInt8* destination, UInt32 color)
{
    KOVRA_SPRITE_KERNELS[0](source, sourceEnd, matrix, destination, color);
}

void TransformSpriteVerticesNormal(const UInt8* source, const UInt8* sourceEnd, const Matrix4x4f& matrix,
                                   UInt8* destination, UInt32 color)
{
    KOVRA_SPRITE_KERNELS[1](source, sourceEnd, matrix, destination, color);
}

void TransformSpriteVerticesNormalTangent(const UInt8* source, const UInt8* sourceEnd, const Matrix4x4f& matrix,
                                          UInt8* destination, UInt32 color)
{
    KOVRA_SPRITE_KERNELS[2](source, sourceEnd, matrix, destination, color);
}
#undef KOVRA_SPRITE_KERNELS
