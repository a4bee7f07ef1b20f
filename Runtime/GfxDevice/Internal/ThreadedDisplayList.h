// The device client's display list: a copy of the bytes recorded in the command-stream format,
// replayed by the render thread (or, without one, on the calling thread) through the worker, and
// the places in those bytes where shader parameter values are refreshed on every execution.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderPassData.h"

class GfxDeviceClient;

// The state of the one recording a client can have open.
struct ClientRecordingContext
{
    ThreadedStreamBuffer stream{ThreadedStreamBuffer::kModeGrowable, ThreadedStreamBuffer::kMinGrowableSize,
                                kMemGfxThread};
    // Where the recorded parameter buffers hold values that are not the recorded draw's own.
    GpuParamPatchCollector patches;
    bool notCacheable = false;
    bool shadersSet = false;
    bool stageHasProgram[kShaderStageCount] = {};
    int defaultStencilRef = 0;

    // Back to an empty recording; storage is kept for the next one.
    void Reset();
};

class ThreadedDisplayList : public GfxDisplayList
{
public:
    static constexpr int kPatchGroups = 5;

    // Copies exactly size bytes and the context's patches and shader state; the context is reset
    // and reused afterwards.
    ThreadedDisplayList(MemLabelId label, GfxDeviceClient& client, const void* bytes, UInt32 size,
                        const ClientRecordingContext& context);

    void Call(const ShaderPropertySheet* properties) override;

    // Client side with a render thread: the fresh value of every patch into stream, one block per
    // value group that has patches.
    void WritePatchValues(ThreadedStreamBuffer& stream, const ShaderPropertySheet* properties,
                          dynamic_array<UInt8>& scratch) const;
    // Without a render thread: the fresh values straight into the recorded bytes.
    void PatchInPlace(const ShaderPropertySheet* properties);
    // Render-thread side: the blocks WritePatchValues wrote, into the recorded bytes.
    void ApplyPatchesFromStream(ThreadedStreamBuffer& stream, dynamic_array<UInt8>& scratch);

    const UInt8* GetBytes() const { return m_Bytes.data(); }
    UInt32 GetSize() const { return UInt32(m_Bytes.size()); }
    int GetDefaultStencilRef() const { return m_DefaultStencilRef; }
    bool GetShadersSet() const { return m_ShadersSet; }
    const bool* GetStageHasProgram() const { return m_StageHasProgram; }
    const dynamic_array<GpuParamPatch>& GetPatches(int group) const { return m_Patches[group]; }
    UInt64 GetPatchTotal(int group) const { return m_Totals[group]; }

private:
    // Bytes of a group's block: the value sizes of its patches.
    UInt32 PatchBlockSize(int group) const;

    GfxDeviceClient& m_Client;
    dynamic_array<UInt8> m_Bytes;
    dynamic_array<GpuParamPatch> m_Patches[kPatchGroups];
    UInt64 m_Totals[kPatchGroups] = {};
    bool m_ShadersSet = false;
    bool m_StageHasProgram[kShaderStageCount] = {};
    int m_DefaultStencilRef;
};
