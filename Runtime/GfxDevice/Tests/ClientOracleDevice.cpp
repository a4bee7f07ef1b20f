#include "Runtime/GfxDevice/Tests/ClientOracleDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/GfxDevice/ComputeResourceBindings.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/ShaderPassData.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

void ClientOracleSlots::Log(const char* name, const std::string& arguments)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Log.push_back(std::string(name) + "(" + arguments + ")");
    m_LastByThread[std::this_thread::get_id()] = m_Log.size() - 1;
}

void ClientOracleSlots::AppendToLast(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The calling thread's own record: the other thread may have logged since.
    const auto last = m_LastByThread.find(std::this_thread::get_id());
    if (last != m_LastByThread.end())
        m_Log[last->second] += text;
}

std::vector<std::string> ClientOracleSlots::FullLog() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Log;
}

std::vector<std::string> ClientOracleSlots::WorkLog() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<std::string> out;
    for (const std::string& record : m_Log)
    {
        // Hand-overs and fences are the client's synchronisation, not work; buffers are created on
        // the caller's thread at once (as are surface texture IDs), so their place among streamed
        // records varies; questions are answered by the client itself (the answers are compared on
        // their own).
        bool work = true;
        for (const char* prefix : {"AcquireThreadOwnership(", "ReleaseThreadOwnership(", "CreateBuffer(",
                                   "AllocateSurfaceTextureID(",
                                   "InsertCPUFence(", "WaitOnCPUFence(", "Get", "Is", "Has"})
            work = work && record.rfind(prefix, 0) != 0;
        if (work)
            out.push_back(record);
    }
    return out;
}

size_t ClientOracleSlots::CountNamed(const char* name) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const std::string prefix = std::string(name) + "(";
    size_t count = 0;
    for (const std::string& record : m_Log)
        count += record.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

size_t ClientOracleCount(const std::vector<std::string>& log, const char* prefix)
{
    size_t found = 0;
    for (const std::string& record : log)
        found += record.rfind(prefix, 0) == 0 ? 1 : 0;
    return found;
}

bool ClientOracleBetweenMarkers(const std::vector<std::string>& log, std::vector<std::string>& between)
{
    size_t first = log.size(), second = log.size();
    for (size_t i = 0; i < log.size(); ++i)
    {
        if (log[i].rfind("SetWireframe(true", 0) == 0)
            first = i;
        else if (log[i].rfind("SetWireframe(false", 0) == 0)
            second = i;
    }
    between.clear();
    if (first >= second || second == log.size())
        return false;
    between.assign(log.begin() + std::ptrdiff_t(first) + 1, log.begin() + std::ptrdiff_t(second));
    return true;
}

std::string ClientOracleSlots::Hex(const void* data, size_t size) const
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    const UInt8* bytes = static_cast<const UInt8*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

void ClientOracleSlots::AppendOne(std::string& text, float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.9g,", static_cast<double>(value));
    text += buffer;
}

int ClientOracleSlots::Ordinal(const void* pointer)
{
    if (pointer == nullptr)
        return 0;
    // Called inside an argument list built before Log takes the lock.
    std::lock_guard<std::mutex> lock(m_Lock);
    auto found = m_Ordinals.find(pointer);
    if (found != m_Ordinals.end())
        return found->second;
    const int ordinal = static_cast<int>(m_Ordinals.size()) + 1;
    m_Ordinals.emplace(pointer, ordinal);
    return ordinal;
}

// ---------------------------------------------------------------- content of pointed-to data

void ClientOracleDevice::Clear(UInt32 clearFlags, const float* colour, float depth, int stencil)
{
    ClientOracleSlots::Clear(clearFlags, colour, depth, stencil);
    AppendToLast(colour != nullptr ? " colour " + Hex(colour, 16) : " no colour");
}

void ClientOracleDevice::SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings)
{
    ClientOracleSlots::SetTextures(stage, count, bindings);
    AppendToLast(" " + Hex(bindings, count > 0 && bindings != nullptr ? size_t(count) * sizeof(*bindings) : 0));
}

void ClientOracleDevice::SetTextureSamplerBindings(ShaderType stage, int count, const GfxSamplerBinding* bindings)
{
    ClientOracleSlots::SetTextureSamplerBindings(stage, count, bindings);
    AppendToLast(" " + Hex(bindings, count > 0 && bindings != nullptr ? size_t(count) * sizeof(*bindings) : 0));
}

void ClientOracleDevice::SetStereoScissorRects(const RectInt* rects)
{
    ClientOracleSlots::SetStereoScissorRects(rects);
    AppendToLast(" " + Hex(rects, rects != nullptr ? 2 * sizeof(RectInt) : 0));
}

void ClientOracleDevice::UpdateConstantBuffer(UInt64 bufferKey, const void* data, size_t size)
{
    Log("UpdateConstantBuffer", std::to_string(bufferKey) + "," + std::to_string(size) + "," +
                                    Hex(data, data != nullptr ? size : 0));
}

void ClientOracleDevice::SetConstantBuffers(const UInt64* keys, const int* bindPoints, int count, ShaderType stage)
{
    ClientOracleSlots::SetConstantBuffers(keys, bindPoints, count, stage);
    const size_t n = count > 0 && keys != nullptr && bindPoints != nullptr ? size_t(count) : 0;
    AppendToLast(" " + Hex(keys, n * 8) + " " + Hex(bindPoints, n * sizeof(int)));
}

void ClientOracleDevice::DrawBuffers(GfxBuffer* indexBuffer, UInt32 indexStride, const VertexStream* streams,
                                     int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                     VertexDeclaration* declaration)
{
    ClientOracleSlots::DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount, declaration);
    std::string text = " streams";
    for (int i = 0; i < streamCount && streams != nullptr; ++i)
        text += " #" + std::to_string(streams[i].buffer != nullptr ? 1 : 0) + "/" + std::to_string(streams[i].stride);
    text += " ranges " + Hex(ranges, rangeCount > 0 && ranges != nullptr ? size_t(rangeCount) * sizeof(*ranges) : 0);
    AppendToLast(text);
}

// ---------------------------------------------------------------- behaviour

ClientOracleDevice::ClientOracleDevice()
{
    // Back-buffer records of this device's own record size, as a platform device makes them.
    for (int i = 0; i < 4; ++i)
    {
        const size_t size = sizeof(RenderSurfaceBase) + (i % 2 == 0 ? 16 : 8);
        m_BackBufferMemory[i] = std::make_unique<UInt8[]>(size);
        std::memset(m_BackBufferMemory[i].get(), 0, size);
        m_BackBuffers[i] = new (m_BackBufferMemory[i].get()) RenderSurfaceBase();
        m_BackBuffers[i]->isColor = i % 2 == 0;
        m_BackBuffers[i]->isBackBuffer = true;
    }
    SetBackBufferRecords(m_BackBuffers[0], m_BackBuffers[1]);
}

void ClientOracleDevice::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    ClientOracleSlots::SetRenderTargetsImpl(setup);
    std::lock_guard<std::mutex> lock(m_BufferLock);
    m_LastTargets = setup;
}

RenderTargetSetup ClientOracleDevice::LastTargets()
{
    std::lock_guard<std::mutex> lock(m_BufferLock);
    return m_LastTargets;
}

int ClientOracleDevice::SetDisplayTarget(int displayIndex)
{
    ClientOracleSlots::SetDisplayTarget(displayIndex);
    if (displayIndex == 1)
        SetBackBufferRecords(m_BackBuffers[2], m_BackBuffers[3]);
    return displayIndex;
}

void ClientOracleDevice::ResetContextState(bool reapplyAll)
{
    ClientOracleSlots::ResetContextState(reapplyAll);
    if (reapplyAll)
        SetBackBufferRecords(m_BackBuffers[0], m_BackBuffers[1]);
}

void ClientOracleDevice::AllocateSurfaceTextureID(RenderSurfaceBase*)
{
    Log("AllocateSurfaceTextureID", "");
}

void ClientOracleDevice::IssuePluginCustomBlit(PluginEventAndDataFunc callback, const void* parameters)
{
    ClientOracleSlots::IssuePluginCustomBlit(callback, parameters);
    if (parameters == nullptr)
        return;
    RenderSurfaceBase* surface = nullptr;
    std::memcpy(&surface, static_cast<const UInt8*>(parameters) + 8, sizeof(surface));
    std::string text = " #" + std::to_string(Ordinal(surface)) + " " + Hex(parameters, 8) + " " +
                       Hex(static_cast<const UInt8*>(parameters) + 16, 16);
    CheckRealSurface(text, surface);
    AppendToLast(text);
}

// The description a surface is created with, its link by ordinal.
std::string ClientOracleDevice::SurfaceDescription(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return " none";
    const RenderSurfaceBase& d = *surface;
    std::string text = " id " + std::to_string(d.textureID) + " size " + std::to_string(d.width) + "x" +
                       std::to_string(d.height) + " scaled " + std::to_string(d.scaledWidth) + "x" +
                       std::to_string(d.scaledHeight) + " depth " + std::to_string(d.depth) + " samples " +
                       std::to_string(d.samples) + " flags " + std::to_string(d.flags) + " dimension " +
                       std::to_string(d.dimension) + " colour " + std::to_string(d.isColor) + " link #" +
                       std::to_string(Ordinal(d.resolveSurface));
    CheckRealSurface(text, surface);
    return text;
}

bool ClientOracleDevice::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    ClientOracleSlots::CreateColorSurfacePlatform(surface, format);
    AppendToLast(SurfaceDescription(surface));
    return format != kFailingSurfaceFormat;
}

bool ClientOracleDevice::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    ClientOracleSlots::CreateDepthSurfacePlatform(surface, format);
    AppendToLast(SurfaceDescription(surface));
    return format != kFailingSurfaceFormat;
}

ClientOracleDevice::~ClientOracleDevice()
{
    ReleaseDeviceResources();
    for (auto& entry : m_Buffers)
        delete entry.first;
}

size_t ClientOracleDevice::GetRenderSurfaceRecordSize(bool colour)
{
    ClientOracleSlots::GetRenderSurfaceRecordSize(colour);
    return sizeof(RenderSurfaceBase) + (colour ? 16 : 8);
}

bool ClientOracleDevice::PresentsAfterDraw()
{
    return true;
}

void ClientOracleDevice::BeginFrame()
{
    ClientOracleSlots::BeginFrame();
    SetInsideFrame(true);
    MarkStateDirty();
}

void ClientOracleDevice::EndFrame()
{
    ClientOracleSlots::EndFrame();
    SetInsideFrame(false);
}

void ClientOracleDevice::DrawBuffersWithFence(DynamicVBOChunkRef* vertices, UInt32 vertexStride,
                                              DynamicVBOChunkRef* indices, UInt32 indexStride, GeometryJobFence fence,
                                              const DrawBuffersRange* ranges, int rangeCount,
                                              VertexDeclaration* declaration)
{
    Log("DrawBuffersWithFence", OracleArguments(vertexStride, indexStride, fence, rangeCount, declaration));
    std::string text;
    for (const DynamicVBOChunkRef* chunk : {vertices, indices})
    {
        if (chunk == nullptr)
        {
            text += " none";
            continue;
        }
        text += " #" + std::to_string(Ordinal(chunk->buffer)) + "/" + std::to_string(chunk->resolved) + "/" +
                std::to_string(chunk->kind) + "/" + Hex(chunk->words, sizeof(chunk->words));
    }
    text += " ranges " + Hex(ranges, rangeCount > 0 && ranges != nullptr ? size_t(rangeCount) * sizeof(*ranges) : 0);
    AppendToLast(text);
    GfxDevice::DrawBuffersWithFence(vertices, vertexStride, indices, indexStride, fence, ranges, rangeCount,
                                    declaration);
}

void ClientOracleDevice::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount,
                                             VertexDeclaration* declaration, GfxPrimitiveType topology,
                                             UInt32 argsBufferID, UInt32 argsOffset)
{
    ClientOracleSlots::DrawBuffersIndirect(indexBuffer, streams, streamCount, declaration, topology, argsBufferID,
                                           argsOffset);
    std::string text = " streams";
    for (int i = 0; i < streamCount && streams != nullptr; ++i)
        text += " #" + std::to_string(Ordinal(streams[i].buffer)) + "/" + std::to_string(streams[i].stride);
    AppendToLast(text);
}

void ClientOracleDevice::DynamicBatchMesh(const Matrix4x4f& world, const void* vertices, UInt32 firstVertex,
                                          UInt32 vertexCount, const UInt16* indices, UInt32 indexCount,
                                          UInt64 channelLayout, UInt64 sourceLayout)
{
    ClientOracleSlots::DynamicBatchMesh(world, vertices, firstVertex, vertexCount, indices, indexCount, channelLayout,
                                        sourceLayout);
    const size_t stride = size_t(sourceLayout & 0xFFFF);
    const UInt8* first = vertices != nullptr ? static_cast<const UInt8*>(vertices) + firstVertex * stride : nullptr;
    AppendToLast(" " + Hex(first, first != nullptr ? vertexCount * stride : 0) + " " +
                 Hex(indices, indices != nullptr ? indexCount * sizeof(UInt16) : 0));
}

void ClientOracleDevice::DrawBatchedItems(const GfxBatchedItems* batch)
{
    Log("DrawBatchedItems", batch != nullptr ? Hex(batch, 64) : std::string("null"));
}

void ClientOracleDevice::ScheduleGeometryJobs(GeometryJobFunc* function, const GeometryJobRequest* requests, int count)
{
    Log("ScheduleGeometryJobs", OracleArguments(count));
    GfxDevice::ScheduleGeometryJobs(function, requests, count);
}

int ClientOracleDevice::ScheduleDynamicVBOGeometryJob(GeometryJobFence fence, DynamicVBOItemFunc* itemFn,
                                                      DynamicVBOCombineFunc* combineFn, DynamicVBOBeforeFunc* beforeFn,
                                                      DynamicVBOJobItem* items, int itemCount,
                                                      DynamicVBOChunkRef* vertices, DynamicVBOChunkRef* indices)
{
    Log("ScheduleDynamicVBOGeometryJob", OracleArguments(fence, itemCount));
    return GfxDevice::ScheduleDynamicVBOGeometryJob(fence, itemFn, combineFn, beforeFn, items, itemCount, vertices,
                                                    indices);
}

void ClientOracleDevice::CountSetPassCall(const void*)
{
    Log("CountSetPassCall", std::string());
    GfxDevice::CountSetPassCall(nullptr);
}

GfxBuffer* ClientOracleDevice::CreateBuffer(const GfxBufferDesc& desc)
{
    ClientOracleSlots::CreateBuffer(desc);
    GfxBuffer* buffer = new GfxBuffer();
    buffer->desc = desc;
    std::lock_guard<std::mutex> lock(m_BufferLock);
    m_Buffers[buffer].assign(size_t(desc.size), 0);
    return buffer;
}

void ClientOracleDevice::InitializeBuffer(GfxBuffer* buffer, const void* initialData, UInt32 flags)
{
    ClientOracleSlots::InitializeBuffer(buffer, initialData, flags);
    StoreWholeBuffer(buffer, initialData);
}

void ClientOracleDevice::SetBufferData(GfxBuffer* buffer, const void* data, UInt32 flags)
{
    ClientOracleSlots::SetBufferData(buffer, data, flags);
    StoreWholeBuffer(buffer, data);
}

void ClientOracleDevice::StoreWholeBuffer(GfxBuffer* buffer, const void* data)
{
    if (buffer == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_BufferLock);
    std::vector<UInt8>& memory = m_Buffers[buffer];
    if (data != nullptr && !memory.empty())
        std::memcpy(memory.data(), data, memory.size());
    AppendToLast(" " + Hex(memory.data(), data != nullptr ? memory.size() : 0));
}

void* ClientOracleDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    ClientOracleSlots::BeginBufferWrite(buffer, offset, size);
    std::lock_guard<std::mutex> lock(m_BufferLock);
    auto found = m_Buffers.find(buffer);
    if (found == m_Buffers.end() || offset > found->second.size() || size > found->second.size() - offset)
        return nullptr;
    return found->second.data() + offset;
}

void ClientOracleDevice::DeleteBuffer(GfxBuffer* buffer)
{
    ClientOracleSlots::DeleteBuffer(buffer);
    std::lock_guard<std::mutex> lock(m_BufferLock);
    if (m_Buffers.erase(buffer) != 0)
        delete buffer;
}

ComputeProgramHandle ClientOracleDevice::CreateComputeProgram(const UInt8* code, size_t size)
{
    ClientOracleSlots::CreateComputeProgram(code, size);
    ComputeProgramHandle program = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_BufferLock);
        m_ComputePrograms.push_back(std::make_unique<UInt64>(m_ComputePrograms.size()));
        program = reinterpret_cast<ComputeProgramHandle>(m_ComputePrograms.back().get());
    }
    // The ordinal is taken here, so a later call naming anything but this object shows another one.
    AppendToLast(" #" + std::to_string(Ordinal(program)) + " " + Hex(code, code != nullptr ? size : 0));
    return program;
}

GPUSkinPoseBuffer* ClientOracleDevice::CreateGPUSkinPoseBuffer()
{
    ClientOracleSlots::CreateGPUSkinPoseBuffer();
    GPUSkinPoseBuffer* poseBuffer = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_BufferLock);
        m_PoseBuffers.push_back(std::make_unique<UInt64>(m_PoseBuffers.size()));
        poseBuffer = reinterpret_cast<GPUSkinPoseBuffer*>(m_PoseBuffers.back().get());
    }
    AppendToLast(" #" + std::to_string(Ordinal(poseBuffer)));
    return poseBuffer;
}

void ClientOracleDevice::CreateComputeConstantBuffers(UInt32 count, const UInt32* sizes, ComputeBufferHandle* buffersOut)
{
    ClientOracleSlots::CreateComputeConstantBuffers(count, sizes, buffersOut);
    std::string text;
    for (UInt32 i = 0; i < count; ++i)
    {
        {
            std::lock_guard<std::mutex> lock(m_BufferLock);
            m_ComputePrograms.push_back(std::make_unique<UInt64>(m_ComputePrograms.size()));
            buffersOut[i] = reinterpret_cast<ComputeBufferHandle>(m_ComputePrograms.back().get());
        }
        text += " #" + std::to_string(Ordinal(buffersOut[i])) + ":" + std::to_string(sizes[i]);
    }
    AppendToLast(text);
}

void ClientOracleDevice::DestroyComputeConstantBuffers(UInt32 count, ComputeBufferHandle* buffers)
{
    ClientOracleSlots::DestroyComputeConstantBuffers(count, buffers);
    std::string text;
    for (UInt32 i = 0; i < count; ++i)
        text += " #" + std::to_string(Ordinal(buffers[i]));
    AppendToLast(text);
}

void ClientOracleDevice::UpdateComputeConstantBuffers(UInt32 count, ComputeBufferHandle* buffers, UInt32 dirtyMask,
                                                      const UInt8* data, const UInt32* sizes, const UInt32* offsets,
                                                      const int* bindPoints)
{
    ClientOracleSlots::UpdateComputeConstantBuffers(count, buffers, dirtyMask, data, sizes, offsets, bindPoints);
    std::string text;
    for (UInt32 i = 0; i < count; ++i)
    {
        text += " #" + std::to_string(Ordinal(buffers[i])) + ":" + std::to_string(offsets[i]) + "+" +
                std::to_string(sizes[i]) + "@" + std::to_string(bindPoints[i]) + "=" +
                (data != nullptr ? Hex(data + offsets[i], sizes[i]) : std::string("null"));
    }
    AppendToLast(text);
}

std::vector<UInt8> ClientOracleDevice::BufferContents(const GfxBuffer* buffer)
{
    std::lock_guard<std::mutex> lock(m_BufferLock);
    auto found = m_Buffers.find(buffer);
    return found != m_Buffers.end() ? found->second : std::vector<UInt8>();
}

GpuProgram* ClientOracleDevice::CreateGpuProgram(int programType, const char* source, void* output)
{
    ClientOracleSlots::CreateGpuProgram(programType, source, output);
    std::lock_guard<std::mutex> lock(m_BufferLock);
    m_Programs.emplace_back(new char(0));
    GpuProgram* program = reinterpret_cast<GpuProgram*>(m_Programs.back().get());
    m_ProgramThreads[program] = std::this_thread::get_id();
    return program;
}

void ClientOracleDevice::SetShaderProperties(const ShaderPropertySheet* sheet)
{
    std::string text;
    for (int i = 0; sheet != nullptr && i < sheet->GetPropertyCount(); ++i)
    {
        const ShaderPropertyKind kind = sheet->GetKindOf(i);
        const UInt32 descriptor = sheet->GetDescriptor(i);
        const size_t bytes = size_t(ShaderPropertyArraySize(descriptor)) * size_t(ShaderPropertyElementBytes(kind));
        text += std::to_string(int(kind)) + ":" + std::to_string(sheet->GetName(i).index) + "x" +
                std::to_string(ShaderPropertyArraySize(descriptor)) + "=" +
                Hex(sheet->GetValueAt(ShaderPropertyValueOffset(descriptor)), bytes) + ",";
    }
    Log("SetShaderProperties", text);
}

void ClientOracleDevice::UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int count,
                                            UInt64 windowStart, UInt64 windowEnd, UInt32 flags)
{
    std::string text = "#" + std::to_string(Ordinal(buffer)) + "," + std::to_string(count) + "," +
                       std::to_string(windowStart) + "," + std::to_string(windowEnd) + "," + std::to_string(flags);
    for (int i = 0; i < count && ranges != nullptr; ++i)
        text += " " + std::to_string(ranges[i].offset) + "/" + std::to_string(ranges[i].size) + ":" +
                Hex(ranges[i].data, ranges[i].data != nullptr ? ranges[i].size : 0);
    Log("UpdateBufferRanges", text);
}

void ClientOracleDevice::SetShadersThreadable(const GfxShaderStageSet& stages, const UInt8* const* values,
                                              const UInt32* sizes)
{
    std::string text;
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        text += "#" + std::to_string(Ordinal(stages.programs[stage])) + "/#" +
                std::to_string(Ordinal(stages.parameters[stage]));
        if (values[stage] != nullptr)
            text += " " + Hex(values[stage], sizes[stage]);
        text += ",";
    }
    Log("SetShadersThreadable", text);
}

std::thread::id ClientOracleDevice::ProgramThread(const GpuProgram* program)
{
    std::lock_guard<std::mutex> lock(m_BufferLock);
    auto found = m_ProgramThreads.find(program);
    return found != m_ProgramThreads.end() ? found->second : std::thread::id();
}

void ClientOracleDevice::RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest* request)
{
    Log("RequestAsyncReadback", std::to_string(Ordinal(data)) + "," + Hex(request, request != nullptr ? 56 : 0));
    if (data == nullptr)
        return;
    data->status = 1;
    m_ReadbackPolls[data] = 0;
}

void ClientOracleDevice::UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait)
{
    ClientOracleSlots::UpdateAsyncReadbackData(data, wait);
    if (data == nullptr || data->status != 1)
        return;
    if (wait || ++m_ReadbackPolls[data] >= 3)
        data->status = 0;
}

bool ClientOracleDevice::IsValidState()
{
    ClientOracleSlots::IsValidState();
    return valid.load();
}

bool ClientOracleDevice::HandleInvalidState()
{
    ClientOracleSlots::HandleInvalidState();
    if (recovers.load())
        valid.store(true);
    return recovers.load();
}

void ClientOracleDevice::AppendUploadData(const UInt8* data, SInt64 bytes)
{
    if (data != nullptr && bytes > 0)
        AppendToLast(" " + Hex(data, size_t(bytes)));
}

void ClientOracleDevice::UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data, int size,
                                         int width, int height, int format, int mipCount, UInt32 uploadFlags, int usage)
{
    ClientOracleSlots::UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount, uploadFlags,
                                       usage);
    AppendUploadData(data, size);
}

void ClientOracleDevice::UploadTextureSubData2D(TextureID texture, const UInt8* data, int size, int mip, int x, int y,
                                                int width, int height, int format, UInt32 uploadFlags)
{
    ClientOracleSlots::UploadTextureSubData2D(texture, data, size, mip, x, y, width, height, format, uploadFlags);
    AppendUploadData(data, size);
}

void ClientOracleDevice::UploadTextureCube(TextureID texture, const UInt8* data, int dataSize, int faceDataSize,
                                           int width, int format, int mipCount, UInt32 uploadFlags)
{
    ClientOracleSlots::UploadTextureCube(texture, data, dataSize, faceDataSize, width, format, mipCount, uploadFlags);
    AppendUploadData(data, dataSize);
}

void ClientOracleDevice::UploadTexture3D(TextureID texture, const UInt8* data, int size, int width, int height,
                                         int depth, int format, int mipCount, UInt32 uploadFlags)
{
    ClientOracleSlots::UploadTexture3D(texture, data, size, width, height, depth, format, mipCount, uploadFlags);
    AppendUploadData(data, size);
}

void ClientOracleDevice::UploadTexture2DArray(TextureID texture, const UInt8* data, int elementSize, int width,
                                              int height, int depth, int format, int mipCount, UInt32 uploadFlags)
{
    ClientOracleSlots::UploadTexture2DArray(texture, data, elementSize, width, height, depth, format, mipCount,
                                            uploadFlags);
    AppendUploadData(data, SInt64(elementSize) * depth);
}

void ClientOracleDevice::UploadTextureCubeArray(TextureID texture, const UInt8* data, int faceDataSize, int width,
                                                int cubeCount, int format, int mipCount, UInt32 uploadFlags)
{
    ClientOracleSlots::UploadTextureCubeArray(texture, data, faceDataSize, width, cubeCount, format, mipCount,
                                              uploadFlags);
    AppendUploadData(data, SInt64(faceDataSize) * cubeCount * 6);
}

void ClientOracleDevice::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const UInt8* data,
                                                 int dataSize, int extra)
{
    // By content only: an empty tile may come with or without an address.
    Log("UploadSparseTextureTile", OracleArguments(texture, tileX, tileY, mip, dataSize, extra) + " " +
                                       Hex(data, data != nullptr && dataSize > 0 ? size_t(dataSize) : 0));
}

void ClientOracleDevice::UpdateBuffer(GfxBuffer* buffer, const void* data, size_t size, size_t offset)
{
    Log("UpdateBuffer", OracleArguments(buffer, UInt64(size), UInt64(offset)) + " " +
                            Hex(data, data != nullptr ? size : 0));
    std::lock_guard<std::mutex> lock(m_BufferLock);
    auto found = m_Buffers.find(buffer);
    if (data != nullptr && found != m_Buffers.end() && offset <= found->second.size() &&
        size <= found->second.size() - offset && size != 0)
        std::memcpy(found->second.data() + offset, data, size);
}

void ClientOracleDevice::UpdateComputeResources(const ComputeResourceBindings* bindings)
{
    const ComputeResourceBindings none;
    UInt32 counts[kGfxBindingListCount];
    const void* arrays[kGfxBindingArrayCount];
    GetComputeBindingArrays(bindings != nullptr ? *bindings : none, counts, arrays);
    std::string text;
    UInt32 array = 0;
    for (UInt32 list = 0; list < kGfxBindingListCount; ++list)
    {
        text += std::to_string(counts[list]) + ":";
        for (UInt32 i = 0; i < kGfxBindingArraysPerList[list]; ++i, ++array)
        {
            if (array == kGfxBindingConstantBufferArray)
            {
                for (UInt32 k = 0; k < counts[list]; ++k)
                    text += "#" + std::to_string(Ordinal(static_cast<const ComputeBufferHandle*>(arrays[array])[k]));
            }
            else if (counts[list] != 0)
                text += Hex(arrays[array], size_t(counts[list]) * kGfxBindingElementBytes[array]);
            text += "/";
        }
        text += ",";
    }
    Log("UpdateComputeResources", text);
}

// ---------------------------------------------------------------- textures, read-backs, plug-in calls

bool ClientOracleDevice::ReadbackImageRGBA32(int x0, int y0, int x1, int y1, UInt8* rgba)
{
    Log("ReadbackImageRGBA32", OracleArguments(x0, y0, x1, y1) + (rgba != nullptr ? "data" : "null"));
    lastReadbackThread = std::this_thread::get_id();
    if (x1 <= x0 || y1 <= y0)
        return false;
    if (rgba != nullptr)
    {
        size_t at = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 4; ++c)
                    rgba[at++] = UInt8(x * 3 + y * 5 + c);
    }
    return true;
}

bool ClientOracleDevice::ReadbackImage(ImageReference* image, int x, int y, int width, int height, int destX,
                                       int destY)
{
    ClientOracleSlots::ReadbackImage(image, x, y, width, height, destX, destY);
    lastReadbackThread = std::this_thread::get_id();
    return destX >= 0 && destY >= 0;
}

SparseTextureTileSize ClientOracleDevice::CreateSparseTexture(TextureID texture, int width, int height, int format,
                                                              int mipCount)
{
    ClientOracleSlots::CreateSparseTexture(texture, width, height, format, mipCount);
    SparseTextureTileSize size;
    size.tileWidth = format + 1;
    size.tileHeight = mipCount + 2;
    return size;
}

void ClientOracleDevice::GetBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset)
{
    Log("GetBufferData", OracleArguments(buffer, UInt64(size), UInt64(offset)));
    std::lock_guard<std::mutex> lock(m_BufferLock);
    auto found = m_Buffers.find(buffer);
    if (destination == nullptr || found == m_Buffers.end() || offset >= found->second.size())
        return;
    const size_t n = std::min(size, found->second.size() - offset);
    std::memcpy(destination, found->second.data() + offset, n);
}

void ClientOracleDevice::RegisterNativeTexture(TextureID texture, void* native, TextureDimension dimension)
{
    Log("RegisterNativeTexture", OracleArguments(texture) + Hex(&native, sizeof(native)) + "," +
                                     std::to_string(static_cast<int>(dimension)));
    GfxDevice::RegisterNativeTexture(texture, native, dimension);
}

void ClientOracleDevice::IssuePluginCustomTextureUpdate(PluginEventAndDataFunc callback, const void* parameters)
{
    Log("IssuePluginCustomTextureUpdate", std::string(callback != nullptr ? "callback " : "null ") +
                                              (parameters != nullptr ? Hex(parameters, 48) : "null"));
}

void ClientOracleDevice::SetFrameScaleInfo(const GfxFrameScaleInfo* info)
{
    Log("SetFrameScaleInfo", info != nullptr ? Hex(info, sizeof(*info)) : "null");
}

void ClientOracleDevice::ProcessAsyncUploads(int timeSliceMs, const GfxAsyncUploadSettings* settings)
{
    Log("ProcessAsyncUploads", OracleArguments(timeSliceMs) + (settings != nullptr ? Hex(settings, 8) : "null"));
}

void ClientOracleDevice::WaitForAsyncUpload(const AsyncUploadCommandHandle& command,
                                            const GfxAsyncUploadSettings* settings)
{
    Log("WaitForAsyncUpload", Hex(&command.command, sizeof(command.command)) + "," +
                                  std::to_string(command.version) + "," +
                                  (settings != nullptr ? Hex(settings, 8) : "null"));
}

UInt32 ClientOracleDevice::GetCacheGeneration()
{
    ClientOracleSlots::GetCacheGeneration();
    return cacheGeneration.load();
}

void* ClientOracleDevice::GetNativeBufferPointer(GfxBuffer* buffer)
{
    ClientOracleSlots::GetNativeBufferPointer(buffer);
    return buffer;
}

bool ClientOracleEndRecordingAndCallTwice(GfxDeviceClient& client)
{
    GfxDisplayList* list = nullptr;
    if (!client.EndRecording(list) || list == nullptr)
        return false;
    list->Call(nullptr);
    list->Call(nullptr);
    list->Release();
    return true;
}
