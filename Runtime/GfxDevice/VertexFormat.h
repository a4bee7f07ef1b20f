// A fixed vertex layout that geometry writers share (line strips, blit quads): the channels a
// writer puts into each vertex, and the device declaration for the subset of them a shader asks for.
// A format is immutable after construction, so one static instance serves every thread; the
// declarations themselves stay with the device that owns them.
#pragma once
#include "Runtime/GfxDevice/VertexDeclaration.h"

class GfxDevice;

class VertexFormat
{
public:
    explicit VertexFormat(const VertexChannelsInfo& channels);

    // Bit c set: channel c is written by the geometry of this format.
    UInt32 GetAvailableChannels() const { return m_AvailableChannels; }
    // The format's layout reduced to the channels of channelMask that it has.
    VertexChannelsInfo GetLayout(UInt32 channelMask) const;
    // The device's declaration of GetLayout(channelMask). Looked up through the device's own
    // most-recently-used cache rather than kept here: a pointer held by a process-wide format would
    // outlive the device that created it.
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, UInt32 channelMask) const;

private:
    VertexChannelsInfo m_Channels;
    UInt32 m_AvailableChannels;
};
