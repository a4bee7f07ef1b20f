#include "Runtime/GfxDevice/VertexFormat.h"

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// The device keeps one small cache per caller kind so that callers with different working sets do
// not evict each other; dynamic batching uses kind 1.
constexpr int kVertexFormatDeclarationCacheKind = 2;
} // namespace

VertexFormat::VertexFormat(const VertexChannelsInfo& channels) : m_Channels(channels), m_AvailableChannels(0)
{
    for (int c = 0; c < kVertexChannelCount; ++c)
        if ((m_Channels.channels[c].dimension & 0xF) != 0)
            m_AvailableChannels |= 1u << c;
}

VertexChannelsInfo VertexFormat::GetLayout(UInt32 channelMask) const
{
    VertexChannelsInfo layout = {};
    const UInt32 used = channelMask & m_AvailableChannels;
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (used & (1u << c))
            layout.channels[c] = m_Channels.channels[c];
    return layout;
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(GfxDevice& device, UInt32 channelMask) const
{
    return device.GetCachedVertexDeclaration(GetLayout(channelMask), kVertexFormatDeclarationCacheKind);
}
