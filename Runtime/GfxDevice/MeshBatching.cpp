#include "Runtime/GfxDevice/MeshBatching.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Memory/MultiArrayAllocator.h"
#include "Runtime/GfxDevice/BatchVertexTransform.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedDraws.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"

namespace
{
// One mesh of a dynamic-batch task.
struct DynamicBatchMeshEntry
{
    Matrix4x4f world;
    const UInt16* indices;
    const UInt8* vertices; // the sub-mesh's first vertex
    const UInt8* further;  // its further block, or null
    UInt64 flags;
    UInt32 vertexCount;
    UInt32 indexCount;
    UInt32 positionStride;
    UInt32 furtherSize;
    UInt32 firstVertex;
};

struct DynamicBatchTask
{
    UInt32 firstEntry;
    UInt32 entryCount;
    UInt32 baseVertex; // of the task's first vertex within the draw's chunk
    UInt32 topology;
};

// One draw's job data: the items the geometry job lays out (first, so the item array leads the
// block) and the tasks beside them.
struct DynamicBatchDrawBlock
{
    DynamicVBOJobItem items[kDynamicBatchDrawMaxTasks];
    DynamicBatchTask tasks[kDynamicBatchDrawMaxTasks];
    DynamicBatchMeshEntry* entries;
};

bool MeshBatching_ChannelPresent(const VertexChannelInfo& channel)
{
    return (channel.dimension & 0xF) != 0;
}

// Offset and size of the contiguous block of channels 3 to 11 of a batchable layout.
void MeshBatching_FurtherBlock(const VertexChannelsInfo& layout, UInt32& outOffset, UInt32& outSize)
{
    outOffset = 0;
    outSize = 0;
    bool started = false;
    for (int c = kBatchChannelColor; c <= 11; ++c)
    {
        const VertexChannelInfo& channel = layout.channels[c];
        if (!MeshBatching_ChannelPresent(channel))
            continue;
        if (!started)
            outOffset = channel.offset;
        started = true;
        outSize = channel.offset + GetVertexFormatComponentSize(channel.format) * (channel.dimension & 0xF) - outOffset;
    }
}

UInt32 MeshBatching_BitCount(UInt32 v)
{
    UInt32 n = 0;
    for (; v != 0; v &= v - 1)
        ++n;
    return n;
}

// Every channel from colour onwards between the lowest and the highest requested one.
UInt32 MeshBatching_ExtendChannels(UInt32 channels)
{
    const UInt32 high = channels & ~((1u << kBatchChannelColor) - 1);
    if (high == 0)
        return channels;
    UInt32 lowest = 0;
    while (!(high & (1u << lowest)))
        ++lowest;
    UInt32 highest = 31;
    while (!(high & (1u << highest)))
        --highest;
    const UInt32 span = (highest == 31 ? 0xFFFFFFFFu : ((1u << (highest + 1)) - 1)) & ~((1u << lowest) - 1);
    return channels | span;
}

const BatchSubMesh* MeshBatching_SubMesh(const BatchMesh& mesh, UInt32 index)
{
    if (mesh.subMeshCount == 0 || mesh.subMeshes == nullptr)
        return nullptr;
    return &mesh.subMeshes[index < mesh.subMeshCount ? index : mesh.subMeshCount - 1];
}

// The node's mesh when its renderer draws meshes; null otherwise.
BatchMesh* MeshBatching_NodeMesh(const RenderNode& node)
{
    const UInt32 kind = node.rendererKind & 0x3F;
    if (kind != kRendererKindMesh && kind < kRendererKindFirstMeshDrawing)
        return nullptr;
    return node.mesh;
}

bool MeshBatching_Prepare(const BatchMesh& mesh, UInt32 channels, BatchMeshBuffers& out)
{
    out = BatchMeshBuffers();
    return mesh.prepareBuffers != nullptr && mesh.prepareBuffers(mesh, channels, out);
}

bool MeshBatching_TessellationActive(GfxDevice& device)
{
    return device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
}

// Quads only through tessellation; strips not while a hull or domain program is active.
bool MeshBatching_UsesTriangleList(UInt32 topology, bool tessellation)
{
    return (topology == kPrimitiveQuads && !tessellation) || (topology == kPrimitiveTriangleStrip && tessellation);
}

// The draw range of a sub-mesh, or of its triangle-list alternative.
DrawBuffersRange MeshBatching_SubMeshRange(const BatchSubMesh& sub, bool triangleList)
{
    DrawBuffersRange range;
    range.topology = triangleList ? UInt32(kPrimitiveTriangles) : sub.topology;
    range.firstIndexByte = triangleList ? sub.triangleListFirstByte : sub.firstIndexByte;
    range.indexCount = triangleList ? sub.triangleListIndexCount : sub.indexCount;
    range.baseVertex = sub.baseVertex;
    range.firstVertex = sub.firstVertex;
    range.vertexCount = sub.vertexCount;
    return range;
}

void MeshBatching_DrawSingle(GfxDevice& device, RenderNodeQueue& queue, const BatchItem& item, UInt32 channels)
{
    RenderNode& node = queue.nodes[item.nodeIndex];
    device.SetWorldMatrixAndType(node.localToWorld, node.transformType);
    if (node.drawCallback != nullptr)
        node.drawCallback(queue, item.nodeIndex, channels, item.subMeshIndex);
}

bool MeshBatching_NodeValid(const RenderNodeQueue& queue, const BatchItem& item)
{
    return item.nodeIndex < queue.count;
}

struct MeshBatchInstancedSetup
{
    GfxDevice& device;
    UInt32 channels;
    const void* passArguments;
};

// The instanced draw's mesh set-up: the node's prepared buffers as the draw binds them.
bool MeshBatching_InstancedMeshSetup(void* argument, const RenderNode& node, UInt32 subMesh, PreparedMeshDraw& out)
{
    const MeshBatchInstancedSetup& setup = *static_cast<const MeshBatchInstancedSetup*>(argument);
    BatchMeshBuffers buffers;
    if (!PrepareBatchNodeMesh(setup.device, node, subMesh, setup.channels, buffers, out.range))
        return false;
    static_assert(kPreparedMeshMaxStreams >= kVertexStreamCount, "an instanced draw binds every mesh stream");
    out.indexBuffer = buffers.indexBuffer;
    out.streamCount = buffers.streamCount;
    for (int i = 0; i < buffers.streamCount && i < kVertexStreamCount; ++i)
        out.streams[i] = buffers.streams[i];
    out.declaration = buffers.declaration;
    return true;
}

// The dynamic-batch task fill, on a job thread.
void* DynamicBatchFillTask(DynamicVBOJobItem* items, int index, void*)
{
    DynamicBatchDrawBlock* block = reinterpret_cast<DynamicBatchDrawBlock*>(items);
    const DynamicVBOJobItem& item = items[index];
    const DynamicBatchTask& task = block->tasks[index];
    UInt8* vertexOut = static_cast<UInt8*>(item.vertexData);
    UInt16* indexOut = static_cast<UInt16*>(item.indexData);
    if (vertexOut == nullptr || indexOut == nullptr)
        return nullptr; // the chunk could not be mapped: nothing to write into
    UInt32 running = task.baseVertex;
    bool first = true;
    for (UInt32 e = 0; e < task.entryCount; ++e)
    {
        const DynamicBatchMeshEntry& mesh = block->entries[task.firstEntry + e];
        const UInt16 rebase = static_cast<UInt16>(running - mesh.firstVertex);
        if (task.topology == kPrimitiveQuads)
        {
            for (UInt32 q = 0; q + 4 <= mesh.indexCount; q += 4)
            {
                const UInt16* s = mesh.indices + q;
                const UInt16 a = UInt16(s[0] + rebase), b = UInt16(s[1] + rebase);
                const UInt16 c = UInt16(s[2] + rebase), d = UInt16(s[3] + rebase);
                *indexOut++ = a;
                *indexOut++ = b;
                *indexOut++ = c;
                *indexOut++ = a;
                *indexOut++ = c;
                *indexOut++ = d;
            }
        }
        else if (task.topology == kPrimitiveTriangleStrip)
        {
            if (mesh.indexCount != 0)
            {
                if (!first)
                {
                    *indexOut = indexOut[-1];
                    ++indexOut;
                    *indexOut++ = UInt16(mesh.indices[0] + rebase);
                }
                for (UInt32 i = 0; i < mesh.indexCount; ++i)
                    *indexOut++ = UInt16(mesh.indices[i] + rebase);
                if (mesh.indexCount & 1)
                {
                    *indexOut = indexOut[-1];
                    ++indexOut;
                }
                first = false;
            }
        }
        else
        {
            for (UInt32 i = 0; i < mesh.indexCount; ++i)
                *indexOut++ = UInt16(mesh.indices[i] + rebase);
        }
        vertexOut = TransformBatchVertices(vertexOut, mesh.world, mesh.vertexCount, mesh.vertices,
                                           mesh.positionStride, mesh.further, mesh.positionStride, mesh.furtherSize,
                                           mesh.flags);
        running += mesh.vertexCount;
    }
    return nullptr;
}

void DynamicBatchFreeBlock(DynamicVBOJobItem* items, void*)
{
    FreeMemory(items, kMemTempJobAlloc);
}

// Indices a mesh adds to a draw that already holds `drawVertices` vertices.
UInt32 MeshBatching_AddedIndices(UInt32 topology, UInt32 indexCount, UInt32 drawVertices)
{
    if (topology == kPrimitiveQuads)
        return indexCount / 4 * 6;
    if (topology == kPrimitiveTriangleStrip)
        return (indexCount + 1) / 2 * 2 + (drawVertices != 0 ? 2 : 0);
    return indexCount;
}
} // namespace

void ReleaseGfxSharedMeshData(GfxSharedMeshData* data)
{
    ReleaseLabelledRecord(data, data != nullptr ? data->destroyArrays : nullptr);
}

bool operator==(const BatchMeshBuffers& a, const BatchMeshBuffers& b)
{
    if (a.indexBuffer != b.indexBuffer || a.streamCount != b.streamCount || a.declaration != b.declaration)
        return false;
    for (int i = 0; i < a.streamCount; ++i)
        if (a.streams[i].buffer != b.streams[i].buffer || a.streams[i].stride != b.streams[i].stride)
            return false;
    return true;
}

bool PrepareBatchNodeMesh(GfxDevice& device, const RenderNode& node, UInt32 subMesh, UInt32 channels,
                          BatchMeshBuffers& outBuffers, DrawBuffersRange& outRange)
{
    outRange = DrawBuffersRange();
    const BatchMesh* mesh = MeshBatching_NodeMesh(node);
    return mesh != nullptr && PrepareBatchMeshDraw(device, *mesh, subMesh, channels, outBuffers, outRange);
}

bool PrepareBatchMeshDraw(GfxDevice& device, const BatchMesh& mesh, UInt32 subMesh, UInt32 channels,
                          BatchMeshBuffers& outBuffers, DrawBuffersRange& outRange)
{
    outRange = DrawBuffersRange();
    if (!MeshBatching_Prepare(mesh, channels, outBuffers))
        return false;
    const BatchSubMesh* sub = MeshBatching_SubMesh(mesh, subMesh);
    if (sub == nullptr)
        return false;
    outRange = MeshBatching_SubMeshRange(*sub, MeshBatching_UsesTriangleList(sub->topology,
                                                                             MeshBatching_TessellationActive(device)));
    return true;
}

bool CanDynamicBatchMesh(const BatchMesh& mesh, UInt32 channels, UInt32 subMeshVertexCount, UInt32 baseVertex)
{
    return mesh.subMeshCount != 0 && subMeshVertexCount <= kDynamicBatchMaxMeshVertices &&
           mesh.vertexData != nullptr &&
           MeshBatching_BitCount(channels) * subMeshVertexCount <= kDynamicBatchMaxMeshAttributes &&
           mesh.batchableLayout && mesh.indexFormat == 0 && baseVertex == 0;
}

UInt32 BuildBatchVertexLayout(UInt32 channels, UInt64 flags, const VertexChannelsInfo& meshLayout,
                              VertexChannelsInfo& outLayout)
{
    std::memset(&outLayout, 0, sizeof(outLayout));
    UInt32 offset = 0;
    outLayout.channels[kBatchChannelPosition] = {0, 0, 0, 3};
    offset = 12;
    if (flags & (kBatchCopyNormal | kBatchWriteDefaultNormal))
    {
        outLayout.channels[kBatchChannelNormal] = {0, UInt8(offset), 0, 3};
        offset += 12;
    }
    if (flags & (kBatchCopyTangent | kBatchWriteDefaultTangent))
    {
        outLayout.channels[kBatchChannelTangent] = {0, UInt8(offset), 0, 4};
        offset += 16;
    }
    if (flags & kBatchWriteColor)
    {
        outLayout.channels[kBatchChannelColor] = {0, UInt8(offset), 2, 4};
        offset += 4;
    }
    UInt32 blockOffset = 0;
    UInt32 blockSize = 0;
    MeshBatching_FurtherBlock(meshLayout, blockOffset, blockSize);
    for (int c = kBatchChannelColor; c <= 11; ++c)
    {
        const VertexChannelInfo& channel = meshLayout.channels[c];
        if (MeshBatching_ChannelPresent(channel) && (channels & (1u << c)))
            outLayout.channels[c] = {0, UInt8(offset + channel.offset - blockOffset), channel.format, channel.dimension};
    }
    offset += blockSize / 4 * 4;
    if (flags & kBatchWriteZeroTexCoord)
    {
        outLayout.channels[kBatchChannelTexCoord0] = {0, UInt8(offset), 0, 2};
        offset += 8;
    }
    return offset;
}

void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& world, const BatchMesh& mesh, const BatchMeshBuffers& buffers,
                     RenderNodeQueue&, const BatchItem* items, UInt32 count)
{
    device.SetWorldMatrixAndType(world, 0);
    if (count == 0 || mesh.subMeshCount == 0)
        return;
    const bool tessellation = MeshBatching_TessellationActive(device);
    const UInt32 indexSize = mesh.indexFormat == 0 ? 2 : 4;
    const size_t bytes = sizeof(DrawBuffersRange) * count;
    DrawBuffersRange stackRanges[62];
    DrawBuffersRange* ranges = bytes <= sizeof(stackRanges)
                                   ? stackRanges
                                   : static_cast<DrawBuffersRange*>(AllocateMemory(bytes, 16, kMemTempAlloc));
    int rangeCount = 0;
    const BatchSubMesh* previous = nullptr;
    bool previousConverted = false;
    for (UInt32 i = 0; i < count; ++i)
    {
        const BatchSubMesh* sub = MeshBatching_SubMesh(mesh, items[i].subMeshIndex);
        const bool converted = MeshBatching_UsesTriangleList(sub->topology, tessellation);
        // Index offsets count the mesh's own index size. A sub-mesh drawn through its triangle list
        // never merges: its quad counts say nothing about the list's length.
        const bool continues = previous != nullptr && !converted && !previousConverted &&
                               sub->topology == previous->topology &&
                               (sub->topology == kPrimitiveTriangles || sub->topology == kPrimitiveQuads) &&
                               sub->firstIndexByte == previous->firstIndexByte + indexSize * previous->indexCount;
        if (continues)
        {
            DrawBuffersRange& range = ranges[rangeCount - 1];
            range.indexCount += sub->indexCount;
            const UInt32 end = range.firstVertex + range.vertexCount > sub->firstVertex + sub->vertexCount
                                   ? range.firstVertex + range.vertexCount
                                   : sub->firstVertex + sub->vertexCount;
            range.firstVertex = range.firstVertex < sub->firstVertex ? range.firstVertex : sub->firstVertex;
            range.vertexCount = end - range.firstVertex;
        }
        else
        {
            ranges[rangeCount++] = MeshBatching_SubMeshRange(*sub, converted);
        }
        previous = sub;
        previousConverted = converted;
    }
    device.DrawBuffersWithIndexBuffer(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges, rangeCount,
                                      buffers.declaration);
    if (ranges != stackRanges)
        FreeMemory(ranges, kMemTempAlloc);
}

namespace
{
struct DynamicBatchDrawBuilder
{
    DynamicBatchTask tasks[kDynamicBatchDrawMaxTasks];
    DynamicVBOJobItem items[kDynamicBatchDrawMaxTasks];
    UInt32 taskCount = 0;
    UInt32 vertices = 0;
    UInt32 indices = 0;
};

// Schedules the fill of one draw and draws it behind the job's fence.
void MeshBatching_IssueDynamicDraw(GfxDevice& device, DynamicBatchDrawBuilder& draw,
                                   const dynamic_array<DynamicBatchMeshEntry>& entries, UInt32 stride,
                                   UInt32 topology, VertexDeclaration* declaration)
{
    if (draw.taskCount == 0 || draw.vertices == 0)
        return;
    DynamicBatchDrawBlock* block = nullptr;
    MultiArrayAllocator allocator;
    const int header = allocator.AddArray(reinterpret_cast<void**>(&block), sizeof(DynamicBatchDrawBlock), 1, 16);
    allocator.AddArray(MultiArrayAllocator::SlotOffset(offsetof(DynamicBatchDrawBlock, entries)), header,
                       sizeof(DynamicBatchMeshEntry), entries.size(), 16);
    allocator.Commit(kMemTempJobAlloc);
    DynamicBatchMeshEntry* storedEntries = block->entries;
    std::memcpy(block->items, draw.items, sizeof(DynamicVBOJobItem) * draw.taskCount);
    std::memcpy(block->tasks, draw.tasks, sizeof(DynamicBatchTask) * draw.taskCount);
    std::memcpy(static_cast<void*>(storedEntries), entries.data(), sizeof(DynamicBatchMeshEntry) * entries.size());

    device.ReserveSharedGeometry(kGeometryChunkVertex, draw.vertices, stride);
    device.ReserveSharedGeometry(kGeometryChunkIndex, draw.indices, 2);
    const GeometryJobFence fence = AllocateGeometryFence(false);
    DynamicVBOChunkRef vertexChunk;
    vertexChunk.kind = kGeometryChunkVertex;
    DynamicVBOChunkRef indexChunk;
    indexChunk.kind = kGeometryChunkIndex;
    device.ScheduleDynamicVBOGeometryJob(fence, DynamicBatchFillTask, DynamicBatchFreeBlock, nullptr, block->items,
                                         static_cast<int>(draw.taskCount), &vertexChunk, &indexChunk);
    device.SetWorldMatrixAndType(Matrix4x4f(), 0);
    DrawBuffersRange range;
    range.topology = topology == kPrimitiveQuads ? UInt32(kPrimitiveTriangles) : topology;
    range.indexCount = draw.indices;
    range.vertexCount = draw.vertices;
    device.DrawBuffersWithFence(&vertexChunk, stride, &indexChunk, 2, fence, &range, 1, declaration);
}

bool MeshBatching_SameRequestedFormats(const VertexChannelsInfo& a, const VertexChannelsInfo& b, UInt32 channels)
{
    for (int c = kBatchChannelColor; c < kVertexChannelCount; ++c)
    {
        if (!(channels & (1u << c)))
            continue;
        if (a.channels[c].format != b.channels[c].format ||
            (a.channels[c].dimension & 0xF) != (b.channels[c].dimension & 0xF))
            return false;
    }
    return true;
}
} // namespace

void DrawDynamicBatch(GfxDevice& device, RenderNodeQueue& queue, const BatchItem* items, UInt32 count,
                      UInt32 channels, UInt32 availableChannels, const VertexChannelsInfo& firstMeshLayout,
                      UInt32 topology)
{
    const UInt32 missing = channels & ~availableChannels;
    UInt64 baseFlags = 0;
    if (missing & (1u << kBatchChannelNormal))
        baseFlags |= kBatchWriteDefaultNormal;
    if (missing & (1u << kBatchChannelTangent))
        baseFlags |= kBatchWriteDefaultTangent;
    if (missing & (1u << kBatchChannelColor))
        baseFlags |= kBatchWriteColor | kBatchConstantColor;
    if ((missing & ~((1u << kBatchChannelTexCoord0) - 1)) && !(availableChannels & (1u << kBatchChannelTexCoord0)))
        baseFlags |= kBatchWriteZeroTexCoord;
    const bool copyNormals = (channels & availableChannels & (1u << kBatchChannelNormal)) != 0;
    const bool copyTangents = (channels & availableChannels & (1u << kBatchChannelTangent)) != 0;
    if (copyNormals)
        baseFlags |= kBatchCopyNormal;
    if (copyTangents)
        baseFlags |= kBatchCopyTangent;

    VertexChannelsInfo layout;
    const UInt32 stride = BuildBatchVertexLayout(channels, baseFlags, firstMeshLayout, layout);
    VertexDeclaration* declaration = device.GetCachedVertexDeclaration(layout, 1);

    const int workers = GetJobWorkerCount();
    const UInt32 perJob = 32000u / static_cast<UInt32>(workers > 0 ? workers : 1);
    const UInt32 taskVertexLimit = perJob > 4000 ? perJob : 4000;

    dynamic_array<GfxSharedMeshData*> referenced(kMemTempAlloc);
    dynamic_array<UInt32> singles(kMemTempAlloc);
    dynamic_array<DynamicBatchMeshEntry> entries(kMemTempAlloc);
    DynamicBatchDrawBuilder draw;
    bool taskOpen = false;

    auto closeDraw = [&]() {
        MeshBatching_IssueDynamicDraw(device, draw, entries, stride, topology, declaration);
        draw = DynamicBatchDrawBuilder();
        entries.clear();
        taskOpen = false;
    };

    for (UInt32 i = 0; i < count; ++i)
    {
        if (!MeshBatching_NodeValid(queue, items[i]))
            continue;
        const RenderNode& node = queue.nodes[items[i].nodeIndex];
        const BatchMesh* mesh = MeshBatching_NodeMesh(node);
        const BatchSubMesh* sub = mesh != nullptr ? MeshBatching_SubMesh(*mesh, items[i].subMeshIndex) : nullptr;
        if (sub == nullptr)
            continue;
        UInt64 flags = baseFlags;
        if (copyNormals && (node.transformType & kRenderNodeNonUniformScale))
            flags |= kBatchInverseTransposeNormals;
        if (!copyNormals && (mesh->availableChannels & (1u << kBatchChannelNormal)))
            flags |= kBatchTangentAfterNormal;
        UInt32 furtherOffset = 0;
        UInt32 furtherSize = 0;
        MeshBatching_FurtherBlock(mesh->layout, furtherOffset, furtherSize);
        // A mesh whose vertices would come out in another size (more further channels than the
        // first mesh) cannot share the chunk; neither can one without CPU data or whose sub-mesh lies
        // outside its vertices or indices.
        const UInt32 indexBytes = sub->firstIndexByte + 2 * sub->indexCount;
        const bool usable = GetBatchVertexStride(flags, furtherSize) == stride && mesh->vertexData != nullptr &&
                            mesh->indexData != nullptr && mesh->indexFormat == 0 &&
                            sub->firstVertex + sub->vertexCount <= mesh->vertexCount &&
                            (sub->firstIndexByte & 1) == 0 && indexBytes >= sub->firstIndexByte;
        if (!usable)
        {
            singles.push_back(i);
            continue;
        }
        const UInt32 added = MeshBatching_AddedIndices(topology, sub->indexCount, draw.indices);
        if (!entries.empty() &&
            (draw.indices + added >= kDynamicBatchMaxIndices || draw.vertices + sub->vertexCount > kDynamicBatchMaxVertices))
            closeDraw();
        DynamicBatchTask* task = taskOpen ? &draw.tasks[draw.taskCount - 1] : nullptr;
        if (task != nullptr && (task->entryCount >= kDynamicBatchTaskMaxMeshes ||
                                draw.items[draw.taskCount - 1].vertexCount + sub->vertexCount >= taskVertexLimit))
        {
            if (topology == kPrimitiveTriangleStrip || draw.taskCount >= kDynamicBatchDrawMaxTasks)
                closeDraw();
            task = nullptr;
            taskOpen = false;
        }
        const UInt32 meshAdded = MeshBatching_AddedIndices(topology, sub->indexCount, draw.indices);
        if (task == nullptr)
        {
            task = &draw.tasks[draw.taskCount];
            *task = {static_cast<UInt32>(entries.size()), 0, draw.vertices, topology};
            draw.items[draw.taskCount] = DynamicVBOJobItem();
            draw.items[draw.taskCount].vertexStride = stride;
            draw.items[draw.taskCount].indexStride = 2;
            ++draw.taskCount;
            taskOpen = true;
        }
        DynamicBatchMeshEntry entry;
        entry.world = node.localToWorld;
        entry.indices = reinterpret_cast<const UInt16*>(static_cast<const UInt8*>(mesh->indexData) + sub->firstIndexByte);
        entry.vertices = mesh->vertexData + size_t(sub->firstVertex) * mesh->vertexStride;
        entry.further = furtherSize != 0 ? entry.vertices + furtherOffset : nullptr;
        entry.flags = flags;
        entry.vertexCount = sub->vertexCount;
        entry.indexCount = sub->indexCount;
        entry.positionStride = mesh->vertexStride;
        entry.furtherSize = furtherSize;
        entry.firstVertex = sub->firstVertex;
        entries.push_back(entry);
        task->entryCount += 1;
        DynamicVBOJobItem& item = draw.items[draw.taskCount - 1];
        item.vertexCount += sub->vertexCount;
        item.indexCount += meshAdded;
        draw.vertices += sub->vertexCount;
        draw.indices += meshAdded;

        if (mesh->sharedData != nullptr)
        {
            bool seen = false;
            for (GfxSharedMeshData* data : referenced)
                seen = seen || data == mesh->sharedData;
            if (!seen)
            {
                mesh->sharedData->refCount.fetch_add(1, std::memory_order_relaxed);
                referenced.push_back(mesh->sharedData);
            }
        }
    }
    closeDraw();
    for (UInt32 index : singles)
        MeshBatching_DrawSingle(device, queue, items[index], channels);
    for (GfxSharedMeshData* data : referenced)
        device.ReleaseSharedMeshData(data);
}

void DrawMeshRendererBatch(GfxDevice& device, RenderNodeQueue& queue, const MeshBatch& batch, UInt32 channels,
                           const void* passArguments)
{
    if (batch.items == nullptr || batch.itemCount == 0 || batch.pass == nullptr)
        return;
    const BatchPass& pass = *batch.pass;
    if (pass.instancingLayout != nullptr)
    {
        static_assert(sizeof(BatchItem) == sizeof(Vector4f), "batch items are the instanced draw's slots");
        // Copied rather than cast: the slots are read as floats, the items were written as words.
        dynamic_array<Vector4f> slots(batch.itemCount, kMemTempAlloc);
        std::memcpy(static_cast<void*>(slots.data()), batch.items, sizeof(BatchItem) * batch.itemCount);
        MeshBatchInstancedSetup setup{device, channels, passArguments};
        DrawInstancedBatch(*pass.instancingLayout, device, queue, slots.data(), batch.itemCount, &setup,
                           &MeshBatching_InstancedMeshSetup);
        return;
    }
    const BatchItem* items = batch.items;
    const UInt32 count = batch.itemCount;
    if (MeshBatching_NodeValid(queue, items[0]))
    {
        const RenderNode& first = queue.nodes[items[0].nodeIndex];
        const ShaderPropertySheet* sheet = nullptr;
        if (first.subMeshSheets != nullptr && first.subMeshSheetCount != 0)
            sheet = first.subMeshSheets[items[0].subMeshIndex < first.subMeshSheetCount ? items[0].subMeshIndex
                                                                                          : first.subMeshSheetCount - 1];
        device.SetShaderPropertiesShared(sheet);
    }
    const UInt32 extended = MeshBatching_ExtendChannels(channels);

    UInt32 i = 0;
    while (i < count)
    {
        const BatchItem& item = items[i];
        if (!MeshBatching_NodeValid(queue, item))
        {
            LOG_ERROR("DrawMeshRendererBatch: node %u is not in the queue of %u nodes", item.nodeIndex, queue.count);
            ++i;
            continue;
        }
        const RenderNode& node = queue.nodes[item.nodeIndex];
        const BatchMesh* mesh = MeshBatching_NodeMesh(node);
        BatchMeshBuffers buffers;
        if (mesh == nullptr || mesh->subMeshCount == 0 || !MeshBatching_Prepare(*mesh, channels, buffers))
        {
            MeshBatching_DrawSingle(device, queue, item, channels);
            ++i;
            continue;
        }
        const BatchSubMesh* sub = MeshBatching_SubMesh(*mesh, item.subMeshIndex);

        if (node.staticBatched)
        {
            UInt32 indexTotal = sub->indexCount + (sub->topology == kPrimitiveTriangleStrip ? 3 : 0);
            UInt32 end = i + 1;
            for (; end < count; ++end)
            {
                if (!MeshBatching_NodeValid(queue, items[end]))
                    break;
                const RenderNode& next = queue.nodes[items[end].nodeIndex];
                const BatchMesh* nextMesh = MeshBatching_NodeMesh(next);
                if (next.batchKey != node.batchKey || nextMesh == nullptr || nextMesh->subMeshCount == 0)
                    break;
                BatchMeshBuffers nextBuffers;
                if (!MeshBatching_Prepare(*nextMesh, channels, nextBuffers) || !(nextBuffers == buffers))
                    break;
                const BatchSubMesh* nextSub = MeshBatching_SubMesh(*nextMesh, items[end].subMeshIndex);
                if (nextSub->topology != sub->topology ||
                    ((nextMesh->availableChannels ^ mesh->availableChannels) & channels) != 0)
                    break;
                const UInt32 added = nextSub->indexCount + (nextSub->topology == kPrimitiveTriangleStrip ? 3 : 0);
                if (indexTotal + added > kStaticBatchMaxIndices)
                    break;
                indexTotal += added;
            }
            DrawStaticBatch(device, node.localToWorld, *mesh, buffers, queue, items + i, end - i);
            i = end;
            continue;
        }

        const bool candidate = !node.hasAdditionalStream && sub->topology != kPrimitiveLineStrip &&
                               pass.allowsDynamicBatching && !(node.transformType & kRenderNodeMirrored) &&
                               sub->indexCount + (sub->topology == kPrimitiveTriangleStrip ? 1 : 0) <
                                   kDynamicBatchMaxIndices &&
                               CanDynamicBatchMesh(*mesh, extended, sub->vertexCount, sub->baseVertex);
        if (!candidate)
        {
            MeshBatching_DrawSingle(device, queue, item, channels);
            ++i;
            continue;
        }
        const UInt32 firstAvailable = mesh->availableChannels & extended;
        UInt32 vertexTotal = sub->vertexCount;
        UInt32 indexTotal = sub->indexCount + (sub->topology == kPrimitiveTriangleStrip ? 3 : 0);
        UInt32 meshes = 1;
        UInt32 end = i + 1;
        for (; end < count; ++end)
        {
            if (!MeshBatching_NodeValid(queue, items[end]))
                break;
            const RenderNode& next = queue.nodes[items[end].nodeIndex];
            if (next.staticBatched || (next.transformType & kRenderNodeMirrored) || next.hasAdditionalStream)
                break;
            const BatchMesh* nextMesh = MeshBatching_NodeMesh(next);
            if (nextMesh == nullptr)
                break;
            if (nextMesh->subMeshCount == 0)
                continue; // kept in the run; it draws nothing
            const BatchSubMesh* nextSub = MeshBatching_SubMesh(*nextMesh, items[end].subMeshIndex);
            if (nextSub->topology != sub->topology ||
                !CanDynamicBatchMesh(*nextMesh, extended, nextSub->vertexCount, nextSub->baseVertex))
                break;
            const UInt32 vertices = vertexTotal + nextSub->vertexCount;
            const UInt32 indices =
                indexTotal + nextSub->indexCount + (nextSub->topology == kPrimitiveTriangleStrip ? 3 : 0);
            if (vertices > kDynamicBatchMaxVertices || indices > kDynamicBatchMaxIndices)
                break;
            if (!MeshBatching_SameRequestedFormats(mesh->layout, nextMesh->layout, extended) ||
                (nextMesh->availableChannels & extended) != firstAvailable)
                break;
            vertexTotal = vertices;
            indexTotal = indices;
            ++meshes;
        }
        if (meshes > 1 && vertexTotal != 0 && indexTotal != 0)
        {
            DrawDynamicBatch(device, queue, items + i, end - i, extended, mesh->availableChannels, mesh->layout,
                             sub->topology);
            i = end;
            continue;
        }
        MeshBatching_DrawSingle(device, queue, item, channels);
        ++i;
    }
}
