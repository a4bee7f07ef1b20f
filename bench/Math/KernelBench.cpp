// The vertex, sprite and matrix kernels in bytes per second (bytes read plus bytes written), each
// next to a plain scalar loop doing the same work through Matrix4x4f's own operations, and next to a
// memcpy that moves as many bytes (the memory bandwidth limit). Runs of 1k vertices stay in the
// cache (Cached1k); runs of 1M do not (Memory1M). Named inputs are built in code, seeded.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/VertexKernels.h"

namespace
{
constexpr int kKernelBenchExtraBytes = 8; // a texture coordinate: the common batched vertex

Matrix4x4f KernelBench_Matrix()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1.0f, -2.0f, 0.5f), Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Vector3f(1.5f, 1.5f, 1.5f));
    return m;
}

std::vector<UInt8> KernelBench_Bytes(size_t size)
{
    std::vector<UInt8> bytes(size + 64); // the kernels' whole-vector reads after the last vertex
    std::mt19937 random(42);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    {
        const float f = value(random);
        std::memcpy(&bytes[i], &f, 4);
    }
    return bytes;
}

int KernelBench_SourceFloatBytes(int channels)
{
    return channels == kTransformPositions ? 12 : channels == kTransformPositionsNormals ? 24 : 40;
}

// Vertices: position (and normal, tangent), then 8 extra bytes, interleaved.
struct KernelBench_Vertices
{
    KernelBench_Vertices(int channels, benchmark::State& state)
        : count(static_cast<size_t>(state.range(0))), floatBytes(KernelBench_SourceFloatBytes(channels)),
          stride(floatBytes + kKernelBenchExtraBytes),
          outSize(GetTransformVerticesDestinationSize(channels, kKernelBenchExtraBytes)),
          source(KernelBench_Bytes(count * stride)), destination(count * outSize), matrix(KernelBench_Matrix())
    {
    }
    int64_t BytesMoved(const benchmark::State& state) const
    {
        return static_cast<int64_t>(state.iterations() * count * (stride + outSize));
    }

    size_t count;
    int floatBytes;
    int stride;
    int outSize;
    std::vector<UInt8> source;
    std::vector<UInt8> destination;
    Matrix4x4f matrix;
};

// A memcpy that moves `bytes` (half read, half written): the memory bandwidth limit.
void KernelBench_Memcpy(benchmark::State& state, size_t bytes)
{
    const std::vector<UInt8> source = KernelBench_Bytes(bytes / 2);
    std::vector<UInt8> destination(bytes / 2);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), bytes / 2);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (bytes / 2) * 2));
}

template <int Channels>
void BM_TransformVerticesKernel(benchmark::State& state)
{
    KernelBench_Vertices v(Channels, state);
    const TransformVerticesKernel kernel = TransformVerticesKernelTable[Channels][kKernelBenchExtraBytes / 4];
    for (auto _ : state)
    {
        kernel(v.source.data(), v.source.data() + v.count * v.stride, v.source.data() + v.floatBytes, v.matrix,
               v.destination.data(), v.stride);
        benchmark::DoNotOptimize(v.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(v.BytesMoved(state));
}

template <int Channels>
void BM_TransformVerticesPlainLoop(benchmark::State& state)
{
    KernelBench_Vertices v(Channels, state);
    for (auto _ : state)
    {
        const UInt8* in = v.source.data();
        UInt8* out = v.destination.data();
        for (size_t i = 0; i < v.count; ++i, in += v.stride, out += v.outSize)
        {
            Vector3f read[2];
            std::memcpy(read, in, Channels >= kTransformPositionsNormals ? 24 : 12);
            const Vector3f position = v.matrix.MultiplyPoint3(read[0]);
            std::memcpy(out, &position, 12);
            int at = 12;
            if (Channels >= kTransformPositionsNormals)
            {
                const Vector3f normal = v.matrix.MultiplyVector3(read[1]);
                std::memcpy(out + at, &normal, 12);
                at += 12;
            }
            if (Channels >= kTransformPositionsNormalsTangents)
            {
                float tangent[4];
                std::memcpy(tangent, in + 24, 16);
                const Vector3f t = v.matrix.MultiplyVector3(Vector3f(tangent[0], tangent[1], tangent[2]));
                std::memcpy(out + at, &t, 12);
                std::memcpy(out + at + 12, &tangent[3], 4);
                at += 16;
            }
            std::memcpy(out + at, in + v.floatBytes, kKernelBenchExtraBytes);
        }
        benchmark::DoNotOptimize(v.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(v.BytesMoved(state));
}

template <int Channels>
void BM_TransformVerticesMemcpy(benchmark::State& state)
{
    const KernelBench_Vertices v(Channels, state);
    KernelBench_Memcpy(state, v.count * (v.stride + v.outSize));
}

typedef void (*KernelBench_SpriteKernel)(const UInt8*, const UInt8*, const Matrix4x4f&, UInt8*, UInt32);
const KernelBench_SpriteKernel kKernelBenchSpriteKernels[3] = {
    TransformSpriteVertices, TransformSpriteVerticesNormal, TransformSpriteVerticesNormalTangent};
constexpr int kKernelBenchSpriteSizes[3] = {24, 36, 52};

template <int Kernel>
void BM_TransformSpriteKernel(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<UInt8> source = KernelBench_Bytes(count * 20);
    std::vector<UInt8> destination(count * kKernelBenchSpriteSizes[Kernel]);
    const Matrix4x4f matrix = KernelBench_Matrix();
    for (auto _ : state)
    {
        kKernelBenchSpriteKernels[Kernel](source.data(), source.data() + count * 20, matrix, destination.data(),
                                         0xFF8040C0u);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * (20 + kKernelBenchSpriteSizes[Kernel])));
}

// The 24-byte sprite vertex the plain way.
void BM_TransformSpritePlainLoop(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<UInt8> source = KernelBench_Bytes(count * 20);
    std::vector<UInt8> destination(count * 24);
    const Matrix4x4f matrix = KernelBench_Matrix();
    const UInt32 color = 0xFF8040C0u;
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
        {
            Vector3f p;
            std::memcpy(&p, &source[i * 20], 12);
            const Vector3f q = matrix.MultiplyPoint3(p);
            UInt8* out = &destination[i * 24];
            std::memcpy(out, &q, 12);
            std::memcpy(out + 12, &color, 4);
            std::memcpy(out + 16, &source[i * 20 + 12], 8);
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * (20 + 24)));
}

void BM_TransformSpriteMemcpy(benchmark::State& state)
{
    KernelBench_Memcpy(state, static_cast<size_t>(state.range(0)) * (20 + 24));
}

// Skinning matrices: (base x bone) x bind pose over an array, written over the bones. Rigid
// transforms, so that repeating the chain in place keeps the values finite and normal.
struct KernelBench_Skinning
{
    explicit KernelBench_Skinning(benchmark::State& state)
        : count(static_cast<size_t>(state.range(0))), bones(Rigid(count, 1)), bindPoses(Rigid(count, 2))
    {
        base.SetTR(Vector3f(0.5f, 1.0f, -1.0f), Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
    }
    static std::vector<Matrix4x4f> Rigid(size_t count, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::vector<Matrix4x4f> matrices(count);
        for (Matrix4x4f& m : matrices)
        {
            Quaternionf q(value(random), value(random), value(random), 1.0f);
            const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            q = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
            m.SetTR(Vector3f(value(random), value(random), value(random)), q);
        }
        return matrices;
    }
    int64_t BytesMoved(const benchmark::State& state) const
    {
        return static_cast<int64_t>(state.iterations() * count * 3 * sizeof(Matrix4x4f));
    }

    size_t count;
    Matrix4x4f base;
    std::vector<Matrix4x4f> bones;
    std::vector<Matrix4x4f> bindPoses;
};

void BM_MatrixArrayWithBaseKernel(benchmark::State& state)
{
    KernelBench_Skinning s(state);
    for (auto _ : state)
    {
        MultiplyMatrixArrayWithBase4x4(&s.base, s.bones.data(), s.bindPoses.data(), s.bones.data(), s.count);
        benchmark::DoNotOptimize(s.bones.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(s.BytesMoved(state));
}

void BM_MatrixArrayWithBasePlainLoop(benchmark::State& state)
{
    KernelBench_Skinning s(state);
    for (auto _ : state)
    {
        for (size_t i = 0; i < s.count; ++i)
        {
            float product[16];
            float result[16];
            const Matrix4x4f& base = s.base;
            const Matrix4x4f& a = s.bones[i];
            const Matrix4x4f& b = s.bindPoses[i];
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    product[4 * c + r] = base.Get(r, 0) * a.Get(0, c) + base.Get(r, 1) * a.Get(1, c) +
                                         base.Get(r, 2) * a.Get(2, c) + base.Get(r, 3) * a.Get(3, c);
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    result[4 * c + r] = product[r] * b.Get(0, c) + product[4 + r] * b.Get(1, c) +
                                        product[8 + r] * b.Get(2, c) + product[12 + r] * b.Get(3, c);
            std::memcpy(s.bones[i].m_Data, result, sizeof(result));
        }
        benchmark::DoNotOptimize(s.bones.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(s.BytesMoved(state));
}

void BM_MatrixArrayWithBaseMemcpy(benchmark::State& state)
{
    KernelBench_Memcpy(state, static_cast<size_t>(state.range(0)) * 3 * sizeof(Matrix4x4f));
}

// Cached1k and Memory1M.
void KernelBench_Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(1000000);
}
} // namespace

BENCHMARK_TEMPLATE(BM_TransformVerticesKernel, kTransformPositions)->Apply(KernelBench_Sizes);
BENCHMARK_TEMPLATE(BM_TransformVerticesPlainLoop, kTransformPositions)->Apply(KernelBench_Sizes);
BENCHMARK_TEMPLATE(BM_TransformVerticesMemcpy, kTransformPositions)->Apply(KernelBench_Sizes);
BENCHMARK_TEMPLATE(BM_TransformVerticesKernel, kTransformPositionsNormals)->Apply(KernelBench_Sizes);
BENCHMARK_TEMPLATE(BM_TransformVerticesPlainLoop, kTransformPositionsNormals)->Apply(KernelBench_Sizes);
BENCHMARK_TEMPLATE(BM_TransformVerticesMemcpy, kTransformPositionsNormals)->Apply(KernelBench_Sizes);
BENCHMARK_TEMPLATE(BM_TransformVerticesKernel, kTransformPositionsNormalsTangents)->Apply(KernelBench_Sizes);
BENCHMARK_TEMPLATE(BM_TransformVerticesPlainLoop, kTransformPositionsNormalsTangents)->Apply(KernelBench_Sizes);
BENCHMARK_TEMPLATE(BM_TransformVerticesMemcpy, kTransformPositionsNormalsTangents)->Apply(KernelBench_Sizes);
BENCHMARK_TEMPLATE(BM_TransformSpriteKernel, 0)->Apply(KernelBench_Sizes);
BENCHMARK_TEMPLATE(BM_TransformSpriteKernel, 1)->Apply(KernelBench_Sizes);
BENCHMARK_TEMPLATE(BM_TransformSpriteKernel, 2)->Apply(KernelBench_Sizes);
BENCHMARK(BM_TransformSpritePlainLoop)->Apply(KernelBench_Sizes);
BENCHMARK(BM_TransformSpriteMemcpy)->Apply(KernelBench_Sizes);
BENCHMARK(BM_MatrixArrayWithBaseKernel)->Arg(64)->Arg(100000);
BENCHMARK(BM_MatrixArrayWithBasePlainLoop)->Arg(64)->Arg(100000);
BENCHMARK(BM_MatrixArrayWithBaseMemcpy)->Arg(64)->Arg(100000);
