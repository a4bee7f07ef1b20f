#include "Runtime/GfxDevice/InstancedDraws.h"

#include <cstring>

#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedPropertyFill.h"
#include "Runtime/GfxDevice/RenderNodeTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
constexpr UInt32 kSHRowsMask = 0x7F0;   // rows 4-10
constexpr UInt32 kOcclusionRowMask = 1u << 11;
constexpr UInt32 kLightmapRowsMask = 3u << 12;
constexpr UInt32 kMatrixRowsMask = 3u << 14;

const ShaderPropertySheet& EmptySheet()
{
    static const ShaderPropertySheet sheet;
    return sheet;
}

const ShaderPropertySheet& FallbackOf(const InstancingLayout& layout)
{
    return layout.owner != nullptr ? layout.owner->GetFallbackSheet() : EmptySheet();
}

// Everything a fill job reads, copied or referenced so the caller's temporaries may go.
struct InstancedFillJob
{
    InstancedPropertyLayout properties;
    dynamic_array<UInt8*> buffers{kMemTempJobAlloc};
    UInt32 start = 0;
    UInt32 count = 0;
    const InstancingOwner* owner = nullptr;
    const ShaderPropertySheet* fallback = nullptr;
    bool fromRenderers = false;
    InstancedRendererBatch batch;
    InstancedDrawArgs args;

    InstancedFillJob(const InstancingLayout& layout, const InstancingBuffers& prepared, UInt32 first, UInt32 n)
        : start(first), count(n), owner(layout.owner), fallback(&FallbackOf(layout))
    {
        properties.records.set_memory_label(kMemTempJobAlloc);
        properties.records.assign(layout.properties.records.begin(), layout.properties.records.end());
        properties.mergedGroups = layout.properties.mergedGroups;
        for (void* block : prepared.data)
            buffers.push_back(static_cast<UInt8*>(block));
        if (owner != nullptr)
            owner->AddRef();
    }
    ~InstancedFillJob()
    {
        if (owner != nullptr)
            owner->Release();
    }

    static void Run(void* data)
    {
        InstancedFillJob* job = static_cast<InstancedFillJob*>(data);
        if (job->fromRenderers)
            FillInstancedPropertiesFromRenderers(job->properties, job->buffers.data(), job->start, job->count,
                                                 *job->fallback, job->batch);
        else
            FillInstancedPropertiesFromArrays(job->properties, job->buffers.data(), job->start, job->count,
                                              *job->fallback, job->args);
        delete job;
    }
};

void UploadInstancingBuffers(GfxDevice& device, InstancingBuffers& buffers, JobFence& fence)
{
    device.UpdateConstantBuffers(fence, buffers.data.data(), buffers.keys.data(), buffers.sizes.data(),
                                 static_cast<int>(buffers.keys.size()));
}

void RestoreDeclaredSizes(const InstancingLayout& layout, GfxDevice& device)
{
    if (layout.dynamicCount)
        device.SetConstantBuffers(layout.buffers.data(), nullptr, static_cast<int>(layout.buffers.size()),
                                  kShaderNone);
}

void DrawMesh(GfxDevice& device, const PreparedMeshDraw& mesh, UInt32 instanceCount, UInt32 baseInstance)
{
    DrawBuffersRange range = mesh.range;
    range.instanceCount = instanceCount;
    range.instanceParam = baseInstance;
    device.DrawBuffersWithIndexBuffer(mesh.indexBuffer, mesh.streams, mesh.streamCount, &range, 1, mesh.declaration);
}

UInt32 SlotWord(const Vector4f& slot, int word)
{
    UInt32 value;
    std::memcpy(&value, &slot.x + word, 4);
    return value;
}

// Array draws: the job copies the draw arguments.
struct ArrayDrawContext
{
    const InstancingLayout& layout;
    GfxDevice& device;
    const InstancedDrawArgs& args;
    const PreparedMeshDraw& mesh;
};

void FillArrayChunk(void* user, const InstancingBuffers& buffers, UInt32 first, UInt32 count, JobFence& fence)
{
    ArrayDrawContext& context = *static_cast<ArrayDrawContext*>(user);
    InstancedFillJob* job = new InstancedFillJob(context.layout, buffers, first, count);
    job->args = context.args;
    ScheduleJob(fence, &InstancedFillJob::Run, job);
}

void DrawArrayChunk(void* user, UInt32 count)
{
    ArrayDrawContext& context = *static_cast<ArrayDrawContext*>(user);
    DrawMesh(context.device, context.mesh, count, 0);
}
} // namespace

InstancedRendererBatch MakeInstancedSlotLayout(UInt32 builtinMask)
{
    InstancedRendererBatch batch;
    UInt32 next = 1;
    if ((builtinMask & kSHRowsMask) != 0)
    {
        batch.shSlot = next;
        next += 7;
    }
    if ((builtinMask & kOcclusionRowMask) != 0)
        batch.occlusionSlot = next++;
    if ((builtinMask & kLightmapRowsMask) != 0)
    {
        batch.lightmapSlot = next;
        next += 2;
    }
    batch.slotsPerInstance = next;
    return batch;
}

void SplitInstancedRuns(const RenderNode* nodes, UInt32 nodeCount, const Vector4f* slots, UInt32 slotsPerInstance,
                        UInt32 instanceCount, UInt32 maxInstances, dynamic_array<InstancedRun>& runs)
{
    runs.clear();
    if (instanceCount == 0 || maxInstances == 0)
        return;
    auto keyOf = [&](UInt32 instance) {
        const UInt32 node = SlotWord(slots[static_cast<size_t>(instance) * slotsPerInstance], 0);
        return node < nodeCount ? nodes[node].batchKey : ~UInt64(0);
    };
    auto subMeshOf = [&](UInt32 instance) { return SlotWord(slots[static_cast<size_t>(instance) * slotsPerInstance], 1); };
    UInt32 s = 0, w = 0;
    UInt8 flag = 1;
    for (UInt32 i = 1; i < instanceCount; ++i)
    {
        const bool meshChanged = keyOf(i) != keyOf(s) || subMeshOf(i) != subMeshOf(s);
        const bool windowFull = i - s == maxInstances - w;
        if (!meshChanged && !windowFull)
            continue;
        runs.push_back({s, i - s, w, flag});
        w = windowFull ? 0 : w + (i - s);
        s = i;
        flag = meshChanged ? 1 : 0;
    }
    runs.push_back({s, instanceCount - s, w, flag});
}

void DrawInstancedBatch(InstancingLayout& layout, GfxDevice& device, const RenderNodeQueue& queue,
                        const Vector4f* slots, UInt32 slotCount, void* passArgument, InstancedMeshSetup* setup)
{
    const RenderNode* nodes = queue.nodes;
    const UInt32 nodeCount = queue.count;
    InstancedRendererBatch slotLayout = MakeInstancedSlotLayout(layout.builtinMask);
    const UInt32 n = slotCount / slotLayout.slotsPerInstance;
    if (n == 0 || layout.maxInstances <= 0)
        return;
    const UInt32 firstNode = SlotWord(slots[0], 0);
    if (firstNode >= nodeCount)
    {
        LOG_ERROR("Instancing: the batch names render node %u of %u.", firstNode, nodeCount);
        return;
    }
    if ((layout.builtinMask & kMatrixRowsMask) == 0)
        device.SetWorldMatrixAndType(nodes[firstNode].localToWorld, nodes[firstNode].transformType);
    else
        device.SetNegativeScaleWinding((nodes[firstNode].transformType & kRenderNodeMirrored) != 0);

    dynamic_array<InstancedRun> runs(kMemTempAlloc);
    const UInt32 maxInstances = static_cast<UInt32>(layout.maxInstances);
    SplitInstancedRuns(nodes, nodeCount, slots, slotLayout.slotsPerInstance, n, maxInstances, runs);

    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetFloat(GetBaseInstanceIDName(), 0.0f);
    PreparedMeshDraw mesh;
    bool meshReady = false;
    for (const InstancedRun& run : runs)
    {
        if (run.windowOffset == 0)
        {
            const UInt32 k = n - run.firstInstance < maxInstances ? n - run.firstInstance : maxInstances;
            InstancingBuffers buffers;
            if (!PrepareInstancingBuffers(layout, device, k, buffers))
                break;
            InstancedFillJob* job = new InstancedFillJob(layout, buffers, 0, k);
            job->fromRenderers = true;
            job->batch = slotLayout;
            job->batch.slots = slots + static_cast<size_t>(run.firstInstance) * slotLayout.slotsPerInstance;
            job->batch.slotCount = k * slotLayout.slotsPerInstance;
            job->batch.nodes = nodes;
            job->batch.nodeCount = nodeCount;
            if (queue.instanceInputs != nullptr && queue.instanceInputs->Count() == nodeCount)
            {
                job->batch.inputs = queue.instanceInputs->Records();
                job->batch.inputValues = queue.instanceInputs->Values();
            }
            JobFence fence;
            ScheduleJob(fence, &InstancedFillJob::Run, job);
            if (layout.owner != nullptr)
                layout.owner->AddJobFence(fence);
            UploadInstancingBuffers(device, buffers, fence);
        }
        if (run.newMesh)
        {
            const Vector4f& slot = slots[static_cast<size_t>(run.firstInstance) * slotLayout.slotsPerInstance];
            const UInt32 node = SlotWord(slot, 0);
            meshReady = node < nodeCount && setup(passArgument, nodes[node], SlotWord(slot, 1), mesh);
        }
        if (!meshReady)
            continue;
        sheet.SetFloat(GetBaseInstanceIDName(), static_cast<float>(run.windowOffset) + 0.5f);
        device.SetShaderProperties(&sheet);
        DrawMesh(device, mesh, run.instanceCount, run.windowOffset);
    }
    RestoreDeclaredSizes(layout, device);
}

void DrawInstancedChunks(const InstancingLayout& layout, GfxDevice& device, UInt32 instanceCount,
                         InstancedChunkFill* fill, InstancedChunkDraw* draw, void* user)
{
    device.SetNegativeScaleWinding(false);
    if (layout.maxInstances <= 0)
        return;
    const UInt32 maxInstances = static_cast<UInt32>(layout.maxInstances);
    for (UInt32 t = 0; t < instanceCount; t += maxInstances)
    {
        const UInt32 k = instanceCount - t < maxInstances ? instanceCount - t : maxInstances;
        InstancingBuffers buffers;
        if (!PrepareInstancingBuffers(layout, device, k, buffers))
            break;
        JobFence fence;
        fill(user, buffers, t, k, fence);
        UploadInstancingBuffers(device, buffers, fence);
        draw(user, k);
    }
    RestoreDeclaredSizes(layout, device);
}

void DrawInstancedWithArrays(const InstancingLayout& layout, GfxDevice& device, const ShaderPropertySheet& sheet,
                             const Vector4f* shL1, const Vector4f* shL2, const Vector4f* probeOcclusion,
                             int occlusionChannel, const PreparedMeshDraw* mesh)
{
    device.SetNegativeScaleWinding(false);
    if (mesh == nullptr)
        return;
    const int matrices = sheet.Find(GetBuiltinInstancedProperties()[14].name, kShaderPropertyMatrix);
    const UInt32 instanceCount =
        matrices >= 0 ? static_cast<UInt32>(ShaderPropertyArraySize(sheet.GetDescriptor(matrices))) : 0;
    if (instanceCount == 0)
        return;
    InstancedDrawArgs args;
    args.Init(&sheet, shL1, shL2, probeOcclusion, occlusionChannel);

    // The pass's shared values of the sheet (as arrays of their own kind and length), its textures
    // and buffers; instanced values reach the shader through the instanced buffers only.
    ShaderPropertySheet shared(kMemTempAlloc);
    shared.SetFloat(GetBaseInstanceIDName(), 0.0f);
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        const ShaderPropertyKind kind = sheet.GetKindOf(i);
        const UInt32 descriptor = sheet.GetDescriptor(i);
        const float* value = sheet.GetValueAt(ShaderPropertyValueOffset(descriptor));
        if (kind == kShaderPropertyTexture)
        {
            ShaderPropertyTexture texture;
            std::memcpy(static_cast<void*>(&texture), value, sizeof(texture));
            shared.SetTexture(sheet.GetName(i), texture.texture, texture.dimension, texture.multisampled != 0);
            continue;
        }
        if (kind == kShaderPropertyBuffer)
        {
            UInt32 buffer;
            std::memcpy(&buffer, value, 4);
            shared.SetBuffer(sheet.GetName(i), buffer);
            continue;
        }
        const InstancingProperty key{sheet.GetName(i), 0};
        for (const InstancingProperty& property : layout.propertyKinds)
            if (property.name == key.name && property.kind == kInstancingPropertyShared)
                shared.SetArray(key.name, kind, value, ShaderPropertyArraySize(descriptor));
    }
    device.SetShaderProperties(&shared);

    ArrayDrawContext context{layout, device, args, *mesh};
    DrawInstancedChunks(layout, device, instanceCount, &FillArrayChunk, &DrawArrayChunk, &context);
}

bool FillDefaultInstancingBuffers(const InstancingLayout& layout, GfxDevice& device)
{
    if (!layout.dynamicCount || layout.maxInstances <= 0)
        return false;
    InstancingBuffers buffers;
    if (!PrepareInstancingBuffers(layout, device, static_cast<UInt32>(layout.maxInstances), buffers))
        return false;
    dynamic_array<UInt8*> blocks(kMemTempAlloc);
    for (void* block : buffers.data)
        blocks.push_back(static_cast<UInt8*>(block));
    const InstancedDrawArgs defaults;
    FillInstancedPropertiesFromArrays(layout.properties, blocks.data(), 0, 1, EmptySheet(), defaults);
    JobFence none;
    UploadInstancingBuffers(device, buffers, none);
    return true;
}
