// The two builds of the math kernels: the scalar reference, which every platform has, and the SIMD
// build (Internal/MathKernels_Simd.cpp, SSE2 on x86-64), which the public entry points use where it
// exists. Both compute every value with the same operations in the same order, so without fused
// multiply-add the results agree bit for bit; only the memory access differs (see VertexKernels.h).
#pragma once
#include "Runtime/Core/Math/VertexKernels.h"

#if defined(__SSE2__)
#define KOVRA_MATH_KERNELS_SIMD 1
#else
#define KOVRA_MATH_KERNELS_SIMD 0
#endif

class Matrix4x4f;

typedef void (*TransformSpriteKernel)(const UInt8* source, const UInt8* sourceEnd, const Matrix4x4f& matrix,
                                      UInt8* destination, UInt32 color);

// The vertex count of a run, 0 for an empty or reversed one; a run that is not a whole number of
// strides is cut to whole vertices, never read past.
inline size_t MathKernels_VertexCount(const UInt8* source, const UInt8* sourceEnd, int stride)
{
    if (stride <= 0 || sourceEnd <= source)
        return 0;
    return static_cast<size_t>(sourceEnd - source) / static_cast<size_t>(stride);
}

extern const TransformVerticesKernel kTransformVerticesScalarKernels[kTransformVerticesChannelSetCount]
                                                                    [kTransformVerticesExtraKernelCount];
// Indexed like the destination sizes 24, 36, 52.
extern const TransformSpriteKernel kTransformSpriteScalarKernels[3];
void MultiplyMatrices4x4Scalar(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out);
void MultiplyMatrixArrayWithBase4x4Scalar(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                          Matrix4x4f* out, size_t count);

#if KOVRA_MATH_KERNELS_SIMD
extern const TransformVerticesKernel kTransformVerticesSimdKernels[kTransformVerticesChannelSetCount]
                                                                  [kTransformVerticesExtraKernelCount];
extern const TransformSpriteKernel kTransformSpriteSimdKernels[3];
void MultiplyMatrices4x4Simd(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out);
void MultiplyMatrixArrayWithBase4x4Simd(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                        Matrix4x4f* out, size_t count);
#endif

// The 3 x 6 table of a kernel template Kernel<channels, extraBytes>.
#define KOVRA_TRANSFORM_VERTICES_ROW(Kernel, Channels)                                                      \
    {                                                                                                     \
        Kernel<Channels, 0>, Kernel<Channels, 4>, Kernel<Channels, 8>, Kernel<Channels, 12>,              \
            Kernel<Channels, 16>, Kernel<Channels, 20>                                                    \
    }
#define KOVRA_TRANSFORM_VERTICES_TABLE(Kernel)                                                              \
    {                                                                                                     \
        KOVRA_TRANSFORM_VERTICES_ROW(Kernel, kTransformPositions),                                        \
            KOVRA_TRANSFORM_VERTICES_ROW(Kernel, kTransformPositionsNormals),                             \
            KOVRA_TRANSFORM_VERTICES_ROW(Kernel, kTransformPositionsNormalsTangents)                      \
    }
