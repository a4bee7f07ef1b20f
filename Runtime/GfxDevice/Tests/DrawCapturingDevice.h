// Test support: the recording device that also keeps what every DrawBuffers call received (the
// ranges by value and the caller's pointer) and the bytes of every constant-buffer upload, can
// refuse buffer windows of one target, creates a distinct declaration for every layout it is asked
// for, and reads back buffer bytes.
#pragma once
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"

struct CapturedDraw
{
    GfxBuffer* indexBuffer;
    UInt32 indexStride;
    std::vector<VertexStream> streams;
    const DrawBuffersRange* rangesPointer;
    std::vector<DrawBuffersRange> ranges;
    VertexDeclaration* declaration;
};

class DrawCapturingDevice : public RecordingGfxDevice
{
public:
    void DrawBuffers(GfxBuffer* indexBuffer, UInt32 indexStride, const VertexStream* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        RecordingGfxDevice::DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount,
                                        declaration);
        draws.push_back({indexBuffer, indexStride, std::vector<VertexStream>(streams, streams + streamCount), ranges,
                         std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), declaration});
    }
    void UpdateConstantBuffer(UInt64 key, const void* data, size_t size) override
    {
        RecordingGfxDevice::UpdateConstantBuffer(key, data, size);
        const UInt8* bytes = static_cast<const UInt8*>(data);
        uploads.emplace_back(bytes, bytes + size);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        void* window = RecordingGfxDevice::BeginBufferWrite(buffer, offset, size);
        return buffer != nullptr && buffer->desc.target == refuseTarget ? nullptr : window;
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        RecordingGfxDevice::GetVertexDeclaration(channels);
        declarations.push_back(std::make_unique<VertexDeclaration>(channels));
        layouts.push_back(channels);
        return declarations.back().get();
    }
    template <class T>
    std::vector<T> Read(GfxBuffer* buffer, size_t firstByte, size_t count)
    {
        std::vector<T> out(count);
        std::memcpy(out.data(), BufferMemory(buffer).data() + firstByte, count * sizeof(T));
        return out;
    }
    // The indices of a draw's first range.
    std::vector<UInt16> Indices(const CapturedDraw& draw)
    {
        return Read<UInt16>(draw.indexBuffer, draw.ranges[0].firstIndexByte, draw.ranges[0].indexCount);
    }

    std::vector<CapturedDraw> draws;
    std::vector<std::vector<UInt8>> uploads;
    std::vector<std::unique_ptr<VertexDeclaration>> declarations;
    std::vector<VertexChannelsInfo> layouts;
    UInt32 refuseTarget = 0;
};
