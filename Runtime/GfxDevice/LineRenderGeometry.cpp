#include "Runtime/GfxDevice/LineRenderGeometry.h"

#include "Runtime/GfxDevice/BatchVertexTransform.h"
#include "Runtime/GfxDevice/LineBuilder.h"
#include "Runtime/GfxDevice/VertexFormat.h"

namespace
{
// Vertex channel formats: 32-bit floats and normalised bytes.
constexpr UInt8 kLineFormatFloat = 0;
constexpr UInt8 kLineFormatUNorm8 = 2;

VertexChannelsInfo LineRenderGeometry_Layout(bool extended)
{
    VertexChannelsInfo layout = {};
    layout.channels[kBatchChannelPosition] = {0, 0, kLineFormatFloat, 3};
    UInt8 offset = 12;
    if (extended)
    {
        layout.channels[kBatchChannelNormal] = {0, offset, kLineFormatFloat, 3};
        layout.channels[kBatchChannelTangent] = {0, UInt8(offset + 12), kLineFormatFloat, 4};
        offset += 28;
    }
    layout.channels[kBatchChannelColor] = {0, offset, kLineFormatUNorm8, 4};
    layout.channels[kBatchChannelTexCoord0] = {0, UInt8(offset + 4), kLineFormatFloat, 2};
    return layout;
}
} // namespace

UInt32 GetLineVertexStride(bool extendedVertices)
{
    return static_cast<UInt32>(extendedVertices ? kLineLightingVertexSize : kLineVertexSize);
}

const VertexFormat& GetLineVertexFormat(bool extendedVertices)
{
    static const VertexFormat s_shortFormat(LineRenderGeometry_Layout(false));
    static const VertexFormat s_extendedFormat(LineRenderGeometry_Layout(true));
    return extendedVertices ? s_extendedFormat : s_shortFormat;
}
