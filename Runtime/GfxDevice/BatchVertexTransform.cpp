#include "Runtime/GfxDevice/BatchVertexTransform.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

UInt32 GetVertexFormatComponentSize(UInt32 format)
{
    static const UInt8 kSizes[13] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};
    return format < 13 ? kSizes[format] : 0;
}

namespace
{
bool BatchChannelPresent(const VertexChannelInfo& channel)
{
    return (channel.dimension & 0xF) != 0;
}

UInt32 BatchChannelSize(const VertexChannelInfo& channel)
{
    return GetVertexFormatComponentSize(channel.format) * (channel.dimension & 0xF);
}

// The 3x3 that normals are multiplied by, as three columns.
void BatchNormalMatrix(const Matrix4x4f& m, bool inverseTranspose, float out[9])
{
    if (!inverseTranspose)
    {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                out[3 * c + r] = m.m_Data[4 * c + r];
        return;
    }
    // The robust inverse keeps a singular (flattened) object's normals finite.
    const Vector3f columns[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
    Vector3f inverse[3];
    InvertMatrix3x3General(columns, inverse);
    // Transpose: element (r, c) of the result is element (c, r) of the inverse.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[3 * c + r] = inverse[r][c];
}

inline void BatchMultiply3(const float* m, const float* v, float* out)
{
    const float x = v[0], y = v[1], z = v[2];
    out[0] = m[0] * x + m[3] * y + m[6] * z;
    out[1] = m[1] * x + m[4] * y + m[7] * z;
    out[2] = m[2] * x + m[5] * y + m[8] * z;
}

inline void BatchTransformPosition(const Matrix4x4f& m, const float* p, float* out)
{
    const float* d = m.m_Data;
    const float x = p[0], y = p[1], z = p[2];
    out[0] = d[0] * x + d[4] * y + d[8] * z + d[12];
    out[1] = d[1] * x + d[5] * y + d[9] * z + d[13];
    out[2] = d[2] * x + d[6] * y + d[10] * z + d[14];
}
template <size_t BlockBytes>
UInt8* BatchTransformPositionsAndBlock(UInt8* out, const Matrix4x4f& matrix, UInt32 vertexCount, const UInt8* source,
                                       UInt32 positionStride, const UInt8* block, UInt32 furtherStride)
{
    for (UInt32 i = 0; i < vertexCount; ++i)
    {
        float position[3];
        std::memcpy(position, source, 12);
        BatchTransformPosition(matrix, position, position);
        std::memcpy(out, position, 12);
        if constexpr (BlockBytes != 0)
            std::memcpy(out + 12, block, BlockBytes);
        out += 12 + BlockBytes;
        source += positionStride;
        block += furtherStride;
    }
    return out;
}
} // namespace

bool IsBatchableVertexLayout(const VertexChannelsInfo& layout)
{
    static const UInt8 kLeadingDimensions[3] = {3, 3, 4};
    UInt32 expectedOffset = 0;
    for (int c = kBatchChannelPosition; c <= kBatchChannelTangent; ++c)
    {
        const VertexChannelInfo& channel = layout.channels[c];
        if (!BatchChannelPresent(channel))
            continue;
        if (channel.stream != 0 || channel.format != 0 || (channel.dimension & 0xF) != kLeadingDimensions[c] ||
            channel.offset != expectedOffset)
            return false;
        expectedOffset += 4u * kLeadingDimensions[c];
    }
    bool blockStarted = false;
    UInt32 blockStart = 0;
    UInt32 blockEnd = 0;
    for (int c = kBatchChannelColor; c <= 11; ++c)
    {
        const VertexChannelInfo& channel = layout.channels[c];
        if (!BatchChannelPresent(channel))
            continue;
        const UInt32 size = BatchChannelSize(channel);
        if (channel.stream != 0 || size == 0)
            return false;
        if (!blockStarted)
        {
            blockStarted = true;
            blockStart = channel.offset;
        }
        else if (channel.offset != blockEnd)
            return false;
        blockEnd = channel.offset + size;
    }
    return (blockEnd - blockStart) % 4 == 0;
}

UInt32 GetBatchVertexStride(UInt64 flags, UInt32 furtherSize)
{
    UInt32 stride = 12;
    if (flags & (kBatchCopyNormal | kBatchWriteDefaultNormal))
        stride += 12;
    if (flags & (kBatchCopyTangent | kBatchWriteDefaultTangent))
        stride += 16;
    if (flags & kBatchWriteColor)
        stride += 4;
    stride += furtherSize / 4 * 4;
    if (flags & kBatchWriteZeroTexCoord)
        stride += 8;
    return stride;
}

UInt8* TransformBatchVertices(UInt8* destination, const Matrix4x4f& matrix, UInt32 vertexCount,
                              const void* positions, UInt32 positionStride, const void* further,
                              UInt32 furtherStride, UInt32 furtherSize, UInt64 flags)
{
    const UInt8* source = static_cast<const UInt8*>(positions);
    const UInt8* block = static_cast<const UInt8*>(further);
    const size_t blockBytes = block != nullptr ? furtherSize / 4 * 4 : 0;
    UInt8* out = destination;

    if (static_cast<UInt32>(flags) == 0)
    {
        // Positions and the block only: the common case of sprites and unlit meshes. Blocks of up to
        // 20 bytes get a copy of fixed size (a variable-size copy per vertex was 1.4x slower on the
        // 10k-quad bench).
        switch (blockBytes)
        {
        case 0: return BatchTransformPositionsAndBlock<0>(out, matrix, vertexCount, source, positionStride, block, furtherStride);
        case 4: return BatchTransformPositionsAndBlock<4>(out, matrix, vertexCount, source, positionStride, block, furtherStride);
        case 8: return BatchTransformPositionsAndBlock<8>(out, matrix, vertexCount, source, positionStride, block, furtherStride);
        case 12: return BatchTransformPositionsAndBlock<12>(out, matrix, vertexCount, source, positionStride, block, furtherStride);
        case 16: return BatchTransformPositionsAndBlock<16>(out, matrix, vertexCount, source, positionStride, block, furtherStride);
        case 20: return BatchTransformPositionsAndBlock<20>(out, matrix, vertexCount, source, positionStride, block, furtherStride);
        default: break;
        }
        for (UInt32 i = 0; i < vertexCount; ++i)
        {
            float position[3];
            std::memcpy(position, source, 12);
            BatchTransformPosition(matrix, position, position);
            std::memcpy(out, position, 12);
            std::memcpy(out + 12, block, blockBytes);
            out += 12 + blockBytes;
            source += positionStride;
            block += furtherStride;
        }
        return out;
    }

    const bool copyNormal = (flags & kBatchCopyNormal) != 0;
    const bool defaultNormal = !copyNormal && (flags & kBatchWriteDefaultNormal) != 0;
    const bool copyTangent = (flags & kBatchCopyTangent) != 0;
    const bool defaultTangent = !copyTangent && (flags & kBatchWriteDefaultTangent) != 0;
    const bool writeColor = (flags & kBatchWriteColor) != 0;
    const bool zeroTexCoord = (flags & kBatchWriteZeroTexCoord) != 0;
    const UInt32 color = static_cast<UInt32>(flags >> 32);
    const size_t tangentOffset = copyNormal || (flags & kBatchTangentAfterNormal) ? 24 : 12;

    float normalMatrix[9];
    BatchNormalMatrix(matrix, (flags & kBatchInverseTransposeNormals) != 0, normalMatrix);
    const float defaultNormalValue[3] = {normalMatrix[6], normalMatrix[7], normalMatrix[8]};
    const float defaultTangentValue[4] = {matrix.m_Data[0], matrix.m_Data[1], matrix.m_Data[2], 1.0f};
    float tangentMatrix[9];
    BatchNormalMatrix(matrix, false, tangentMatrix);
    const UInt32 zero[2] = {0, 0};

    for (UInt32 i = 0; i < vertexCount; ++i)
    {
        float value[4];
        std::memcpy(value, source, 12);
        BatchTransformPosition(matrix, value, value);
        std::memcpy(out, value, 12);
        out += 12;
        if (copyNormal)
        {
            std::memcpy(value, source + 12, 12);
            BatchMultiply3(normalMatrix, value, value);
            std::memcpy(out, value, 12);
            out += 12;
        }
        else if (defaultNormal)
        {
            std::memcpy(out, defaultNormalValue, 12);
            out += 12;
        }
        if (copyTangent)
        {
            std::memcpy(value, source + tangentOffset, 16);
            BatchMultiply3(tangentMatrix, value, value);
            std::memcpy(out, value, 16);
            out += 16;
        }
        else if (defaultTangent)
        {
            std::memcpy(out, defaultTangentValue, 16);
            out += 16;
        }
        if (writeColor)
        {
            std::memcpy(out, &color, 4);
            out += 4;
        }
        if (blockBytes != 0)
        {
            std::memcpy(out, block, blockBytes);
            out += blockBytes;
        }
        if (zeroTexCoord)
        {
            std::memcpy(out, zero, 8);
            out += 8;
        }
        source += positionStride;
        block += furtherStride;
    }
    return out;
}

void CollectBlendShapeFrames(const BlendShapeDataView& data, UInt32 channelCount, const float* channelWeights,
                             float lowerClamp, float upperClamp, dynamic_array<BlendShapeFrameWeight>& out)
{
    out.clear();
    const UInt32 count = channelCount < data.channelCount ? channelCount : data.channelCount;
    for (UInt32 i = 0; i < count; ++i)
    {
        const BlendShapeChannelRange& channel = data.channels[i];
        const UInt32 n = channel.frameCount;
        if (n == 0 || channel.firstFrame > data.frameCount || n > data.frameCount - channel.firstFrame)
            continue;
        const float* f = data.fullWeights + channel.firstFrame;
        float w = channelWeights[i];
        if (w < lowerClamp)
            w = lowerClamp;
        if (w < f[0] || n == 1)
        {
            // A frame of full weight 0 would divide by zero: such a channel has no defined ramp.
            if (!(f[0] != 0.0f))
                continue;
            float weight = w / f[0];
            weight = weight < lowerClamp ? lowerClamp : (weight > upperClamp ? upperClamp : weight);
            if (std::fabs(weight) > 0.000001f)
                out.push_back({channel.firstFrame, weight});
            continue;
        }
        UInt32 j = 0;
        for (UInt32 k = 1; k < n; ++k)
            if (f[k] < w)
                ++j;
        if (j > n - 2)
            j = n - 2;
        const float span = f[j + 1] - f[j];
        // Two frames of equal full weight: the later one is reached at once.
        const float t = span > 0.0f ? (w - f[j]) / span : 1.0f;
        if (t < 0.999999f)
            out.push_back({channel.firstFrame + j, 1.0f - t});
        if (t > 0.000001f)
            out.push_back({channel.firstFrame + j + 1, t < upperClamp ? t : upperClamp});
    }
}

void AddBlendShapeDeltas(const BlendShapeDataView& data, const BlendShapeFrameWeight* frames, UInt32 frameCount,
                         const UInt32 vertexIndices[4], float positions[12], float normals[12])
{
    for (UInt32 f = 0; f < frameCount; ++f)
    {
        if (frames[f].frame >= data.frameCount)
            continue;
        const BlendShapeFrameRange& frame = data.frames[frames[f].frame];
        if (frame.firstVertex > data.vertexCount || frame.vertexCount > data.vertexCount - frame.firstVertex)
            continue;
        const BlendShapeVertexDelta* records = data.vertices + frame.firstVertex;
        const float weight = frames[f].weight;
        for (int v = 0; v < 4; ++v)
        {
            // Bisection over the frame's records, sorted by vertex index.
            UInt32 low = 0;
            UInt32 high = frame.vertexCount;
            while (low < high)
            {
                const UInt32 mid = low + (high - low) / 2;
                if (records[mid].index < vertexIndices[v])
                    low = mid + 1;
                else
                    high = mid;
            }
            if (low == frame.vertexCount || records[low].index != vertexIndices[v])
                continue;
            const BlendShapeVertexDelta& delta = records[low];
            for (int axis = 0; axis < 3; ++axis)
                positions[4 * axis + v] += weight * delta.position[axis];
            if (normals != nullptr && frame.hasNormals)
                for (int axis = 0; axis < 3; ++axis)
                    normals[4 * axis + v] += weight * delta.normal[axis];
        }
    }
}
