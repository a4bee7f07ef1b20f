#include "Runtime/GfxDevice/Internal/ThreadedDisplayList.h"

#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"

void ClientRecordingContext::Reset()
{
    stream.Rewind();
    for (int group = 0; group < ThreadedDisplayList::kPatchGroups; ++group)
    {
        patches.patches[group].resize_uninitialized(0);
        patches.totals[group] = 0;
    }
    patches.baseOffset = 0;
    notCacheable = false;
    shadersSet = false;
    for (bool& flag : stageHasProgram)
        flag = false;
    defaultStencilRef = 0;
}

ThreadedDisplayList::ThreadedDisplayList(MemLabelId label, GfxDeviceClient& client, const void* bytes, UInt32 size,
                                         const ClientRecordingContext& context)
    : GfxDisplayList(label), m_Client(client), m_Bytes(kMemDynamicArray),
      m_ShadersSet(context.shadersSet), m_DefaultStencilRef(context.defaultStencilRef)
{
    m_Bytes.resize_uninitialized(size);
    if (size != 0)
        std::memcpy(m_Bytes.data(), bytes, size);
    for (int group = 0; group < kPatchGroups; ++group)
    {
        const dynamic_array<GpuParamPatch>& source = context.patches.patches[group];
        m_Patches[group].set_memory_label(source.get_memory_label());
        // A patch that would write past the recorded bytes is dropped, so no call can.
        for (const GpuParamPatch& patch : source)
        {
            if (patch.offset + GetGpuParamPatchValueSize(group, patch) <= size)
                m_Patches[group].push_back(patch);
            else
                LOG_ERROR("GfxDevice: a display-list parameter patch lies outside the recorded commands; dropped");
        }
        m_Totals[group] = context.patches.totals[group];
    }
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        m_StageHasProgram[stage] = context.stageHasProgram[stage];
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* properties)
{
    m_Client.CallDisplayList(*this, properties);
}

UInt32 ThreadedDisplayList::PatchBlockSize(int group) const
{
    UInt32 size = 0;
    for (const GpuParamPatch& patch : m_Patches[group])
        size += GetGpuParamPatchValueSize(group, patch);
    return size;
}

void ThreadedDisplayList::WritePatchValues(ThreadedStreamBuffer& stream, const ShaderPropertySheet* properties,
                                           dynamic_array<UInt8>& scratch) const
{
    for (int group = 0; group < kPatchGroups; ++group)
    {
        if (m_Patches[group].empty())
            continue;
        const UInt32 size = PatchBlockSize(group);
        scratch.resize_uninitialized(size);
        UInt32 at = 0;
        for (const GpuParamPatch& patch : m_Patches[group])
        {
            ResolveGpuParamPatch(group, patch, properties, scratch.data() + at);
            at += GetGpuParamPatchValueSize(group, patch);
        }
        // A block larger than the ring allows in place is streamed, exactly as the reader expects.
        GfxStream::WriteBulkData(stream, scratch.data(), size, false);
    }
}

void ThreadedDisplayList::PatchInPlace(const ShaderPropertySheet* properties)
{
    for (int group = 0; group < kPatchGroups; ++group)
        for (const GpuParamPatch& patch : m_Patches[group])
            ResolveGpuParamPatch(group, patch, properties, m_Bytes.data() + patch.offset);
}

void ThreadedDisplayList::ApplyPatchesFromStream(ThreadedStreamBuffer& stream, dynamic_array<UInt8>& scratch)
{
    for (int group = 0; group < kPatchGroups; ++group)
    {
        if (m_Patches[group].empty())
            continue;
        const UInt32 size = PatchBlockSize(group);
        const UInt8* values = static_cast<const UInt8*>(GfxStream::ReadBulkData(stream, size, false, scratch));
        UInt32 at = 0;
        for (const GpuParamPatch& patch : m_Patches[group])
        {
            const UInt32 valueSize = GetGpuParamPatchValueSize(group, patch);
            if (values != nullptr)
                std::memcpy(m_Bytes.data() + patch.offset, values + at, valueSize);
            at += valueSize;
        }
        GfxStream::ReleaseBulkData(stream, scratch);
    }
}
