// The SSE2 build of the math kernels (x86-64 baseline: four-wide SIMD, no fused multiply-add). One
// vertex at a time in registers, the matrix columns loaded once per call. Every vertex but the last
// is stored with whole 16-byte vectors whose tail the next field or the next vertex overwrites (at
// most 12 bytes past the vertex); the last one ends with an exactly sized store. Reads are whole
// vectors within the limits of VertexKernels.h. Values agree bit for bit with the scalar build.
#include "Runtime/Core/Math/Internal/MathKernels.h"

#if KOVRA_MATH_KERNELS_SIMD

#include <emmintrin.h>

#include <cstring>

#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
struct MathKernels_Columns
{
    __m128 c[4];
};

inline MathKernels_Columns MathKernels_LoadColumns(const float* m)
{
    return {{_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)}};
}

template <int Lane>
inline __m128 MathKernels_Splat(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

// (c0 x v.x + c1 x v.y) + c2 x v.z: the upper 3x3 applied to a direction.
inline __m128 MathKernels_Direction(const MathKernels_Columns& m, __m128 v)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.c[0], MathKernels_Splat<0>(v)), _mm_mul_ps(m.c[1], MathKernels_Splat<1>(v))),
                      _mm_mul_ps(m.c[2], MathKernels_Splat<2>(v)));
}

inline __m128 MathKernels_Point(const MathKernels_Columns& m, __m128 v)
{
    return _mm_add_ps(MathKernels_Direction(m, v), m.c[3]);
}

// Lanes 0-2 of xyz, lane 3 of w.
inline __m128 MathKernels_WithW(__m128 xyz, __m128 w)
{
    const __m128 zw = _mm_shuffle_ps(xyz, w, _MM_SHUFFLE(3, 3, 2, 2));
    return _mm_shuffle_ps(xyz, zw, _MM_SHUFFLE(2, 0, 1, 0));
}

inline void MathKernels_Store12(UInt8* at, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(at), v);
    _mm_store_ss(reinterpret_cast<float*>(at + 8), MathKernels_Splat<2>(v));
}

inline __m128 MathKernels_Load(const UInt8* at)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(at));
}

inline void MathKernels_Store(UInt8* at, __m128 v)
{
    _mm_storeu_ps(reinterpret_cast<float*>(at), v);
}

// Extra bytes as whole vectors: 16 read and written, 32 for 20 extra bytes.
template <int ExtraBytes>
inline void MathKernels_CopyExtraWide(UInt8* destination, const UInt8* extra)
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(extra));
    if constexpr (ExtraBytes > 16)
    {
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(extra + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 16), second);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), first);
}

// One vertex. The fields are stored in address order, so each wide store's tail lands on the
// next field; IsLast makes the final field's store exact.
template <int Channels, int ExtraBytes, bool IsLast>
inline void MathKernels_TransformVertex(const MathKernels_Columns& m, const UInt8* vertex, const UInt8* extra,
                                        UInt8* destination)
{
    constexpr int kExtraOffset = GetTransformVerticesDestinationSize(Channels, 0);
    constexpr bool kPositionIsLastField = Channels == kTransformPositions && ExtraBytes == 0;
    constexpr bool kNormalIsLastField = Channels == kTransformPositionsNormals && ExtraBytes == 0;

    const __m128 position = MathKernels_Point(m, MathKernels_Load(vertex));
    if (IsLast && kPositionIsLastField)
        MathKernels_Store12(destination, position);
    else
        MathKernels_Store(destination, position);
    if constexpr (Channels >= kTransformPositionsNormals)
    {
        const __m128 normal = MathKernels_Direction(m, MathKernels_Load(vertex + 12));
        if (IsLast && kNormalIsLastField)
            MathKernels_Store12(destination + 12, normal);
        else
            MathKernels_Store(destination + 12, normal);
    }
    if constexpr (Channels >= kTransformPositionsNormalsTangents)
    {
        const __m128 tangent = MathKernels_Load(vertex + 24);
        MathKernels_Store(destination + 24, MathKernels_WithW(MathKernels_Direction(m, tangent), tangent));
    }
    if constexpr (ExtraBytes > 0)
    {
        if (IsLast)
            std::memcpy(destination + kExtraOffset, extra, ExtraBytes);
        else
            MathKernels_CopyExtraWide<ExtraBytes>(destination + kExtraOffset, extra);
    }
}

template <int Channels, int ExtraBytes>
const UInt8* TransformVerticesSimd(const UInt8* source, const UInt8* sourceEnd, const UInt8* extraData,
                                   const Matrix4x4f& matrix, UInt8* destination, int stride)
{
    constexpr int kDestinationSize = GetTransformVerticesDestinationSize(Channels, ExtraBytes);
    const size_t count = MathKernels_VertexCount(source, sourceEnd, stride);
    if (count == 0)
        return sourceEnd;
    const MathKernels_Columns m = MathKernels_LoadColumns(matrix.GetPtr());
    for (size_t i = 1; i < count; ++i)
    {
        MathKernels_TransformVertex<Channels, ExtraBytes, false>(m, source, extraData, destination);
        source += stride;
        if constexpr (ExtraBytes > 0) // the extra pointer may be null for the other kernels
            extraData += stride;
        destination += kDestinationSize;
    }
    MathKernels_TransformVertex<Channels, ExtraBytes, true>(m, source, extraData, destination);
    return sourceEnd;
}

template <int DestinationSize>
void TransformSpriteSimd(const UInt8* source, const UInt8* sourceEnd, const Matrix4x4f& matrix, UInt8* destination,
                         UInt32 color)
{
    const size_t count = MathKernels_VertexCount(source, sourceEnd, 20);
    const float* e = matrix.GetPtr();
    const MathKernels_Columns m = MathKernels_LoadColumns(e);
    const __m128 colorLanes = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(color)));
    const __m128 zero = _mm_setzero_ps();
    // The fields after the position are the same for every vertex: built once, stored whole. Lane 3
    // of the first vector continues the position vector; the texture coordinate overwrites the tail.
    __m128 afterPosition = colorLanes; // 24: colour, then the texture coordinate
    __m128 constantA = zero, constantB = zero;
    float normalX = 0.0f;
    if constexpr (DestinationSize == 36)
    {
        normalX = -e[8];
        constantA = _mm_setr_ps(-e[9], -e[10], 0.0f, 0.0f);
        constantA = _mm_shuffle_ps(constantA, colorLanes, _MM_SHUFFLE(0, 0, 1, 0)); // ny nz colour colour
        afterPosition = _mm_set1_ps(normalX);
    }
    if constexpr (DestinationSize == 52)
    {
        normalX = -e[8];
        afterPosition = _mm_set1_ps(normalX);
        constantA = _mm_setr_ps(-e[9], -e[10], e[0], e[1]);             // ny nz tx ty
        constantB = _mm_shuffle_ps(_mm_setr_ps(e[2], -1.0f, 0.0f, 0.0f), colorLanes,
                                   _MM_SHUFFLE(0, 0, 1, 0));              // tz tw colour colour
    }
    constexpr int kTexCoordOffset = DestinationSize - 8;
    for (size_t i = 0; i < count; ++i, source += 20, destination += DestinationSize)
    {
        const __m128 position = MathKernels_Point(m, MathKernels_Load(source));
        MathKernels_Store(destination, MathKernels_WithW(position, afterPosition));
        if constexpr (DestinationSize >= 36)
            MathKernels_Store(destination + 16, constantA);
        if constexpr (DestinationSize >= 52)
            MathKernels_Store(destination + 32, constantB);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + kTexCoordOffset),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + 12)));
    }
}

// out = lhs x rhs for columns already in registers.
inline void MathKernels_Multiply(const MathKernels_Columns& lhs, const MathKernels_Columns& rhs, MathKernels_Columns* out)
{
    const __m128* in = rhs.c;
    __m128* result = out->c;
    for (int j = 0; j < 4; ++j)
        result[j] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(lhs.c[0], MathKernels_Splat<0>(in[j])),
                                                     _mm_mul_ps(lhs.c[1], MathKernels_Splat<1>(in[j]))),
                                          _mm_mul_ps(lhs.c[2], MathKernels_Splat<2>(in[j]))),
                               _mm_mul_ps(lhs.c[3], MathKernels_Splat<3>(in[j])));
}

inline void MathKernels_StoreColumns(float* m, const MathKernels_Columns& columns)
{
    _mm_storeu_ps(m, columns.c[0]);
    _mm_storeu_ps(m + 4, columns.c[1]);
    _mm_storeu_ps(m + 8, columns.c[2]);
    _mm_storeu_ps(m + 12, columns.c[3]);
}
} // namespace

const TransformVerticesKernel kTransformVerticesSimdKernels[kTransformVerticesChannelSetCount]
                                                           [kTransformVerticesExtraKernelCount] =
    KOVRA_TRANSFORM_VERTICES_TABLE(TransformVerticesSimd);
const TransformVerticesKernel TransformVerticesKernelTable[kTransformVerticesChannelSetCount]
                                                          [kTransformVerticesExtraKernelCount] =
    KOVRA_TRANSFORM_VERTICES_TABLE(TransformVerticesSimd);
const TransformSpriteKernel kTransformSpriteSimdKernels[3] = {TransformSpriteSimd<24>, TransformSpriteSimd<36>,
                                                               TransformSpriteSimd<52>};

void MultiplyMatrices4x4Simd(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out)
{
    const MathKernels_Columns a = MathKernels_LoadColumns(lhs->GetPtr());
    const MathKernels_Columns b = MathKernels_LoadColumns(rhs->GetPtr());
    MathKernels_Columns result;
    MathKernels_Multiply(a, b, &result);
    MathKernels_StoreColumns(out->GetPtr(), result);
}

void MultiplyMatrixArrayWithBase4x4Simd(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                        Matrix4x4f* out, size_t count)
{
    if (count == 0)
        return;
    const MathKernels_Columns baseColumns = MathKernels_LoadColumns(base->GetPtr());
    MathKernels_Columns next = MathKernels_LoadColumns(a[0].GetPtr());
    for (size_t i = 0; i < count; ++i)
    {
        MathKernels_Columns baseTimesA;
        MathKernels_Multiply(baseColumns, next, &baseTimesA);
        MathKernels_Columns result;
        MathKernels_Multiply(baseTimesA, MathKernels_LoadColumns(b[i].GetPtr()), &result);
        // a[i + 1] is read before out[i] is written: out may be the array a itself.
        if (i + 1 < count)
            next = MathKernels_LoadColumns(a[i + 1].GetPtr());
        MathKernels_StoreColumns(out[i].GetPtr(), result);
    }
}

#endif // KOVRA_MATH_KERNELS_SIMD
