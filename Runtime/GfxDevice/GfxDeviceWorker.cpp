// GfxDeviceWorker: the render thread's loop. Every fixed payload item is copied out as it is read
// (GfxStream::Read), so the stream may hand read space back at any point between items.
#include "Runtime/GfxDevice/Internal/GfxDeviceWorker.h"

#include <cstring>

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Platform/Ticks.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxRenderPass.h"
#include "Runtime/GfxDevice/Internal/GfxCommandStream.h"
#include "Runtime/GfxDevice/Internal/ThreadedDisplayList.h"

using namespace GfxStream;

namespace
{
// The worker whose render thread this is; the stream's wait hook reaches it through this.
thread_local GfxDeviceWorker* t_CurrentWorker = nullptr;
// Time the render thread spent waiting for commands since its statistics timer started, and
// when the current wait began. Only the render thread touches them.
thread_local double t_RenderThreadWaitSeconds = 0.0;
thread_local double t_RenderThreadWaitStart = 0.0;

void WorkerStreamWaitHook(bool blocking)
{
    if (blocking)
        t_RenderThreadWaitStart = GetTimeSinceStartup();
    else
        t_RenderThreadWaitSeconds += GetTimeSinceStartup() - t_RenderThreadWaitStart;
    // Program requests from other threads are served while the render thread has nothing to do.
    if (t_CurrentWorker != nullptr)
        t_CurrentWorker->DrainGpuProgramRequests();
}
} // namespace

void GfxDeviceWorker::GetFrameStats(GfxDeviceStats& out)
{
    MutexLockGuard lock(m_StatsLock);
    out = m_FrameStats;
}

GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* mainStream)
    : m_Scratch(kMemTempAlloc), m_MainStream(mainStream)
{
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    StopThread();
    if (m_RealDevice != nullptr)
    {
        if (IsRealGfxDevice() && &GetRealGfxDevice() == m_RealDevice)
            SetRealGfxDevice(nullptr);
        delete m_RealDevice;
        m_RealDevice = nullptr;
    }
}

bool GfxDeviceWorker::Startup()
{
    if (m_MainStream == nullptr || m_RealDevice == nullptr || m_Thread != nullptr)
        return false;
    m_Thread = new Thread();
    m_Thread->SetName(kThreadName);
    m_Thread->SetTempAllocatorSize(0x40000);
    m_RealDevice->ReleaseThreadOwnership();
    m_Thread->SetPriority(kRealtimePriority);
    if (!m_Thread->Run(&GfxDeviceWorker::ThreadBody, this, 0, -1))
    {
        delete m_Thread;
        m_Thread = nullptr;
        return false;
    }
    return true;
}

void GfxDeviceWorker::StopThread()
{
    if (m_Thread != nullptr)
    {
        m_Thread->Join(true);
        delete m_Thread;
        m_Thread = nullptr;
    }
    SetGfxRenderThread(Thread::CurrentThreadHandle());
}

void* GfxDeviceWorker::ThreadBody(void* self)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(self);
    worker.m_RealDevice->AcquireThreadOwnership();
    SetGfxRenderThread(Thread::CurrentThreadHandle());
    // The loop copies every item out, so it can hand space back whenever it has to wait.
    worker.m_MainStream->SetConsumerReleasesBeforeWait(true);
    t_CurrentWorker = &worker;
    worker.m_MainStream->SetConsumerWaitHook(&WorkerStreamWaitHook);
    worker.RunCommandLoop(*worker.m_MainStream);
    return nullptr;
}

void GfxDeviceWorker::RunCommandLoop(ThreadedStreamBuffer& stream)
{
    int count = 0;
    for (;;)
    {
        const bool stop = RunCommand(stream);
        if (HasLostStream())
            return DrainLostStream(stream);
        if (++count == kCommandsPerRelease || stop)
        {
            stream.ReadReleaseData();
            DrainGpuProgramRequests();
            count = 0;
        }
        if (stop)
            return;
    }
}

void GfxDeviceWorker::PlayDisplayList(const void* bytes, UInt32 size)
{
    // Read in place: the list's bytes are not copied again.
    ThreadedStreamBuffer recorded(bytes, size);
    ++m_ReplayDepth;
    RunCommandLoop(recorded);
    --m_ReplayDepth;
}

void GfxDeviceWorker::SignalCompletionOutsideReplay()
{
    // The client never waits for a call made while recording (it would wait forever), so a
    // replayed wait command must not leave a signal that a later wait would take as its own.
    if (m_ReplayDepth == 0)
        m_CompletionSemaphore.Signal();
}

bool GfxDeviceWorker::HasCPUFencePassed(UInt32 fence) const
{
    return HasCPUFencePassedCounter(fence, m_CompletedCpuFence.load(std::memory_order_acquire));
}

void GfxDeviceWorker::WaitOnCPUFence(UInt32 fence)
{
    while (!HasCPUFencePassed(fence) && !HasLostStream())
        WaitUnlessLost(m_CpuFenceSemaphore);
}

void GfxDeviceWorker::QueueGpuProgramRequest(GpuProgramCreateRequest& request, bool wake)
{
    request.node.payload = &request;
    m_Requests.Enqueue(&request.node);
    if (wake && m_MainStream != nullptr)
        m_MainStream->WakeConsumer();
}

void GfxDeviceWorker::DrainGpuProgramRequests()
{
    // While another thread holds the device the requests wait for it to come back.
    if (!m_OwnsDevice)
        return;
    while (LockFreeQueueNode* node = m_Requests.Dequeue())
    {
        GpuProgramCreateRequest& request = *static_cast<GpuProgramCreateRequest*>(node->payload);
        request.result = m_RealDevice->CreateGpuProgram(request.programType, request.source, request.output);
        request.done.Signal();
    }
}

void GfxDeviceWorker::WaitUnlessLost(PlatformSemaphore& semaphore)
{
    semaphore.Wait();
    // Pass the wake-up on: every later waiter returns at once as well.
    if (HasLostStream())
        semaphore.Signal();
}

void GfxDeviceWorker::OnCommandNotHandled(UInt32 command)
{
    LOG_ERROR("Gfx command not handled: %d (Last command: %d)", static_cast<int>(command),
              static_cast<int>(m_LastCommand));
}

void GfxDeviceWorker::DrainLostStream(ThreadedStreamBuffer& stream)
{
    // The next bytes could be anything, pointers included: none of them is executed. The client
    // is kept from waiting (its waits return) and from blocking on a full ring (the space is
    // handed back) until the render thread is asked to quit.
    LOG_ERROR("GfxDevice: the command stream lost its place after an unknown command; later commands are dropped");
    m_Lost.store(true, std::memory_order_release);
    m_CompletionSemaphore.Signal();
    m_PresentSemaphore.Signal();
    m_CpuFenceSemaphore.Signal();
    if (m_Thread == nullptr) // a loop run on the caller's own thread: nobody else writes
    {
        stream.ReadSkipPublishedData();
        return;
    }
    while (!m_Thread->IsQuitRequested())
    {
        stream.ReadSkipPublishedData();
        DrainGpuProgramRequests();
        Thread::Sleep(0.001);
    }
}

bool GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    const UInt32 command = Read<UInt32>(stream);
    const bool stop = RunDeviceCommand(command, stream);
    m_LastCommand = command;
    return stop;
}

namespace
{
template <class Device>
void WorkerCreateState(GfxDevice& device, ThreadedStreamBuffer& stream)
{
    Device* record = ReadPointer<Device>(stream);
    if (record == nullptr)
        return;
    Device*& slot = GfxClientInternalStateSlot(record);
    if constexpr (std::is_same_v<Device, DeviceBlendState>)
        slot = device.CreateBlendState(record->sourceState);
    else if constexpr (std::is_same_v<Device, DeviceDepthState>)
        slot = device.CreateDepthState(record->sourceState);
    else if constexpr (std::is_same_v<Device, DeviceStencilState>)
        slot = device.CreateStencilState(record->sourceState);
    else
        slot = device.CreateRasterState(record->sourceState);
    stream.ReadReleaseData();
}

template <class Device>
const Device* WorkerReadState(ThreadedStreamBuffer& stream)
{
    Device* record = ReadPointer<Device>(stream);
    return record != nullptr ? GfxClientInternalStateSlot(record) : nullptr;
}
} // namespace

void GfxDeviceWorker::ReportReadback(ThreadedAsyncReadbackData* proxy, UInt32 number)
{
    if (proxy == nullptr)
        return;
    const SInt32 status = proxy->realData != nullptr ? proxy->realData->status : kGfxAsyncReadbackError;
    // The status first, then the number it belongs to: a reader that sees the number sees it.
    proxy->completedStatus.store(status, std::memory_order_relaxed);
    proxy->completedRequest.store(SInt32(number), std::memory_order_release);
}

void GfxDeviceWorker::RunBeginRenderPass(ThreadedStreamBuffer& stream)
{
    // Each list is copied out as it is read; counts the client never writes (more than fits an
    // item) are cut to what the stream can hold, so a corrupt count cannot run past the data.
    const UInt32 limit = InlineLimit(stream);
    auto readIndices = [&stream, limit](std::vector<SInt32>& out)
    {
        const UInt64 count = Read<UInt64>(stream, 8);
        const UInt32 n = count * 4 <= limit ? UInt32(count) : 0u;
        out.resize(n);
        const void* items = n != 0 ? ReadBytes(stream, n * 4) : nullptr;
        if (items != nullptr)
            std::memcpy(out.data(), items, n * 4);
    };
    RenderPassSetup setup;
    const UInt64 subPassCount = Read<UInt64>(stream, 8);
    setup.subPasses.resize(subPassCount <= 64 ? size_t(subPassCount) : 0);
    for (RenderPassSubPass& sub : setup.subPasses)
    {
        readIndices(sub.inputs);
        readIndices(sub.colorOutputs);
        sub.readOnlyDepth = ReadBool(stream);
    }
    const UInt64 attachmentCount = Read<UInt64>(stream, 8);
    const UInt32 n = attachmentCount * sizeof(RenderPassAttachment) <= limit ? UInt32(attachmentCount) : 0u;
    setup.attachments.resize(n);
    const void* attachments = n != 0 ? ReadBytes(stream, n * UInt32(sizeof(RenderPassAttachment)), 8) : nullptr;
    if (attachments != nullptr)
        std::memcpy(static_cast<void*>(setup.attachments.data()), attachments, n * sizeof(RenderPassAttachment));
    setup.depthAttachmentIndex = Read<SInt32>(stream);
    stream.ReadReleaseData();
    GfxTranslateRenderPass(*m_RealDevice, setup);
    BeginRenderPass(*m_RealDevice, setup);
}

bool GfxDeviceWorker::RunDeviceCommand(UInt32 command, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_RealDevice;
    switch (command)
    {
    case kGfxCmdInvalidateState:
        device.InvalidateState();
        return false;
    case kGfxCmdSetDeviceHint:
        device.SetDeviceHint(SInt32(Read<UInt32>(stream)));
        return false;
    case kGfxCmdClear:
    {
        GfxClearPayload payload = Read<GfxClearPayload>(stream);
        device.Clear(payload.flags, payload.colour, payload.depth, payload.stencil);
        return false;
    }
    case kGfxCmdSetReverseCulling:
        device.SetReverseCulling(Read<UInt32>(stream) != 0);
        return false;
    case kGfxCmdSetForceCullMode:
        device.SetForceCullMode(SInt32(Read<UInt32>(stream)));
        return false;
    case kGfxCmdSetFlipProjectionY:
        device.SetFlipProjectionY(Read<UInt32>(stream) != 0);
        return false;
    case kGfxCmdBlendBarrier:
        device.BlendBarrier();
        return false;
    case kGfxCmdCreateBlendState:
        WorkerCreateState<DeviceBlendState>(device, stream);
        return false;
    case kGfxCmdCreateDepthState:
        WorkerCreateState<DeviceDepthState>(device, stream);
        return false;
    case kGfxCmdCreateStencilState:
        WorkerCreateState<DeviceStencilState>(device, stream);
        return false;
    case kGfxCmdCreateRasterState:
        WorkerCreateState<DeviceRasterState>(device, stream);
        return false;
    case kGfxCmdSetBlendState:
        device.SetBlendState(WorkerReadState<DeviceBlendState>(stream));
        return false;
    case kGfxCmdSetDepthState:
        device.SetDepthState(WorkerReadState<DeviceDepthState>(stream));
        return false;
    case kGfxCmdSetStencilState:
    {
        const DeviceStencilState* state = WorkerReadState<DeviceStencilState>(stream);
        device.SetStencilState(state, Read<SInt32>(stream));
        return false;
    }
    case kGfxCmdSetRasterState:
        device.SetRasterState(WorkerReadState<DeviceRasterState>(stream));
        return false;
    case kGfxCmdSetSRGBWrite:
        device.SetSRGBWrite(Read<UInt32>(stream) != 0);
        return false;
    case kGfxCmdSetWorldMatrix:
        device.SetWorldMatrix(Read<Matrix4x4f>(stream));
        return false;
    case kGfxCmdSetViewMatrix:
        device.SetViewMatrix(Read<Matrix4x4f>(stream));
        return false;
    case kGfxCmdSetProjectionMatrix:
        device.SetProjectionMatrix(Read<Matrix4x4f>(stream));
        return false;
    case kGfxCmdUpdateViewProjectionMatrix:
        device.UpdateViewProjectionMatrix();
        return false;
    case kGfxCmdSetStereoMatrix:
    {
        const SInt32 eye = SInt32(Read<UInt32>(stream));
        const SInt32 kind = SInt32(Read<UInt32>(stream));
        device.SetStereoMatrix(eye, kind, Read<Matrix4x4f>(stream));
        return false;
    }
    case kGfxCmdUpdateStereoViewProjection:
        device.UpdateStereoViewProjection(SInt32(Read<UInt32>(stream)));
        return false;
    case kGfxCmdSetStereoActiveEyeMask:
        device.SetStereoActiveEyeMask(Read<UInt32>(stream));
        return false;
    case kGfxCmdSaveStereoState:
        device.SaveStereoState();
        return false;
    case kGfxCmdRestoreStereoState:
        device.RestoreStereoState();
        return false;
    case kGfxCmdSetNegativeScaleWinding:
        device.SetNegativeScaleWinding(ReadBool(stream));
        return false;
    case kGfxCmdSetViewport:
        device.SetViewport(Read<RectInt>(stream));
        return false;
    case kGfxCmdSetStereoViewport:
    {
        const SInt32 eye = SInt32(Read<UInt32>(stream));
        device.SetStereoViewport(eye, Read<RectInt>(stream));
        return false;
    }
    case kGfxCmdSetStereoScissorRects:
    {
        const GfxStereoScissorPayload pair = Read<GfxStereoScissorPayload>(stream);
        device.SetStereoScissorRects(pair.rects);
        return false;
    }
    case kGfxCmdSetScissorRect:
        device.SetScissorRect(Read<RectInt>(stream));
        return false;
    case kGfxCmdDisableScissor:
        device.DisableScissor();
        return false;
    case kGfxCmdSetTextures:
    case kGfxCmdSetTextureSamplerBindings:
    {
        const GfxListHeader header = Read<GfxListHeader>(stream);
        const UInt32 count = header.count > 0 ? UInt32(header.count) : 0u;
        if (command == kGfxCmdSetTextures)
        {
            const void* bindings = ReadBytes(stream, count * UInt32(sizeof(GfxTextureBinding)));
            device.SetTextures(ShaderType(header.stage), SInt32(count),
                               count != 0 ? static_cast<const GfxTextureBinding*>(bindings) : nullptr);
        }
        else
        {
            const void* bindings = ReadBytes(stream, count * UInt32(sizeof(GfxSamplerBinding)));
            device.SetTextureSamplerBindings(ShaderType(header.stage), SInt32(count),
                                             count != 0 ? static_cast<const GfxSamplerBinding*>(bindings) : nullptr);
        }
        return false;
    }
    case kGfxCmdDestroyGpuProgram:
        device.DestroyGpuProgram(ReadPointer<GpuProgram>(stream));
        stream.ReadReleaseData();
        return false;
    case kGfxCmdUpdateConstantBuffer:
    {
        struct Header
        {
            UInt64 key;
            UInt64 size;
        };
        const Header header = Read<Header>(stream, 8);
        const void* data = header.size != 0 ? ReadBulkData(stream, UInt32(header.size), false, m_Scratch) : nullptr;
        device.UpdateConstantBuffer(header.key, data, size_t(header.size));
        ReleaseBulkData(stream, m_Scratch);
        return false;
    }
    case kGfxCmdDestroyGpuProgramObject:
        device.DestroyGpuProgramObject(ReadPointer<GfxDeletable>(stream));
        stream.ReadReleaseData();
        return false;
    case kGfxCmdSetConstantBuffers:
    {
        const UInt64 count = Read<UInt64>(stream, 8);
        const UInt32 n = count * 8 <= InlineLimit(stream) ? UInt32(count) : 0u;
        dynamic_array<UInt64> keys(n, kMemTempAlloc);
        dynamic_array<int> points(n, kMemTempAlloc);
        const void* keyBytes = ReadBytes(stream, n * 8, 8);
        if (keyBytes != nullptr && n != 0)
            std::memcpy(keys.data(), keyBytes, n * 8);
        const UInt64* pointItems = static_cast<const UInt64*>(ReadBytes(stream, n * 8, 8));
        for (UInt32 i = 0; i < n && pointItems != nullptr; ++i)
            points[i] = int(SInt64(pointItems[i]));
        const UInt32 stage = Read<UInt32>(stream);
        device.SetConstantBuffers(n != 0 ? keys.data() : nullptr, n != 0 ? points.data() : nullptr, SInt32(n),
                                  ShaderType(stage));
        return false;
    }
    case kGfxCmdReserveSharedGeometry:
    {
        const GfxReserveGeometryPayload p = Read<GfxReserveGeometryPayload>(stream, 8);
        device.ReserveSharedGeometry(p.kind, p.count, p.stride);
        stream.ReadReleaseData();
        return false;
    }
    case kGfxCmdCompleteAllGeometryJobs:
        device.CompleteAllGeometryJobs();
        stream.ReadReleaseData();
        return false;
    case kGfxCmdInitializeBuffer:
    {
        GfxBuffer* buffer = ReadPointer<GfxBuffer>(stream);
        const bool hasData = ReadBool(stream);
        const UInt32 flags = Read<UInt32>(stream);
        device.InitializeBuffer(buffer, ReadWholeBuffer(stream, buffer, hasData, flags), flags);
        ReleaseBulkData(stream, m_Scratch);
        return false;
    }
    case kGfxCmdSetBufferData:
    {
        const GfxSetBufferDataHeader header = Read<GfxSetBufferDataHeader>(stream, 8);
        const void* data = ReadWholeBuffer(stream, header.buffer, header.hasData != 0, header.flags);
        device.SetBufferData(header.buffer, data, header.flags);
        ReleaseBulkData(stream, m_Scratch);
        return false;
    }
    case kGfxCmdDeleteBuffer:
        device.DeleteBuffer(ReadPointer<GfxBuffer>(stream));
        stream.ReadReleaseData();
        return false;
    case kGfxCmdEndBufferWrite:
    {
        const GfxBufferWriteHeader header = Read<GfxBufferWriteHeader>(stream, 8);
        const void* data = ReadBulkData(stream, UInt32(header.length), false, m_Scratch);
        const UInt64 size = header.buffer != nullptr ? header.buffer->desc.size : 0;
        if (header.offset > size || header.length > size - header.offset)
            LOG_ERROR("Illegal offset/size in BeginBufferWrite()");
        else if (void* window = device.BeginBufferWrite(header.buffer, size_t(header.offset), size_t(header.length)))
        {
            std::memcpy(window, data, size_t(header.length));
            device.EndBufferWrite(header.buffer, size_t(header.length));
        }
        ReleaseBulkData(stream, m_Scratch);
        return false;
    }
    case kGfxCmdDrawBuffers:
    {
        const GfxDrawBuffersHeader header = Read<GfxDrawBuffersHeader>(stream, 8);
        const UInt32 nStreams = header.streamCount > 0 ? UInt32(header.streamCount) : 0u;
        const UInt32 nRanges = header.rangeCount > 0 ? UInt32(header.rangeCount) : 0u;
        // Both lists are needed at once: the streams are copied out before the ranges are read.
        VertexStream streams[16];
        const UInt32 kept = nStreams < 16 ? nStreams : 16;
        const void* streamBytes = ReadBytes(stream, nStreams * UInt32(sizeof(VertexStream)), 8);
        if (streamBytes != nullptr && kept != 0)
            std::memcpy(streams, streamBytes, kept * sizeof(VertexStream));
        const void* ranges = ReadBytes(stream, nRanges * UInt32(sizeof(DrawBuffersRange)));
        device.DrawBuffers(header.indexBuffer, header.indexStride, streams, SInt32(kept),
                           static_cast<const DrawBuffersRange*>(ranges), SInt32(nRanges), header.declaration);
        stream.ReadReleaseData();
        return false;
    }
    case kGfxCmdDrawProcedural:
    case kGfxCmdDrawProceduralIndirect:
    case kGfxCmdDrawProceduralIndexed:
    case kGfxCmdDrawProceduralIndexedIndirect:
        RunProceduralDraw(command, stream);
        return false;
    case kGfxCmdImmediateVertex:
    case kGfxCmdImmediateNormal:
    case kGfxCmdImmediateTexCoordAll:
    {
        const GfxVector3Payload p = Read<GfxVector3Payload>(stream);
        if (command == kGfxCmdImmediateVertex)
            device.ImmediateVertex(p.v[0], p.v[1], p.v[2]);
        else if (command == kGfxCmdImmediateNormal)
            device.ImmediateNormal(p.v[0], p.v[1], p.v[2]);
        else
            device.ImmediateTexCoordAll(p.v[0], p.v[1], p.v[2]);
        return false;
    }
    case kGfxCmdImmediateColor:
    {
        struct V4
        {
            float v[4];
        };
        const V4 p = Read<V4>(stream);
        device.ImmediateColor(p.v[0], p.v[1], p.v[2], p.v[3]);
        return false;
    }
    case kGfxCmdImmediateTexCoord:
    {
        const GfxTexCoordPayload p = Read<GfxTexCoordPayload>(stream);
        device.ImmediateTexCoord(SInt32(p.unit), p.v[0], p.v[1], p.v[2]);
        return false;
    }
    case kGfxCmdImmediateBegin:
    {
        struct Payload
        {
            UInt32 primitive;
            UInt32 channels;
        };
        const Payload p = Read<Payload>(stream);
        device.ImmediateBegin(GfxPrimitiveType(p.primitive), p.channels);
        return false;
    }
    case kGfxCmdImmediateEnd:
        device.ImmediateEnd();
        return false;
    case kGfxCmdResetFrameStats:
        device.ResetFrameStats();
        return false;
    case kGfxCmdStartStatsTimer:
        device.StartStatsTimer();
        t_RenderThreadWaitSeconds = 0.0;
        return false;
    case kGfxCmdStopStatsTimer:
        // The render thread's time counts its work, not its waiting for commands.
        device.StopStatsTimer();
        device.GetFrameStats().timedTotal -= float(t_RenderThreadWaitSeconds);
        return false;
    case kGfxCmdSaveFrameStats:
        device.SaveFrameStats();
        return false;
    case kGfxCmdRestoreFrameStats:
        device.RestoreFrameStats();
        return false;
    case kGfxCmdStatsHook:
    {
        device.StatsHook();
        MutexLockGuard lock(m_StatsLock);
        m_FrameStats = device.GetFrameStats();
        return false;
    }
    case kGfxCmdSetGlobalDepthBias:
    {
        const float bias = Read<float>(stream);
        device.SetGlobalDepthBias(bias, Read<float>(stream));
        return false;
    }
    case kGfxCmdDynamicVBOChunk:
    {
        const GfxDynamicVBOChunkPayload record = Read<GfxDynamicVBOChunkPayload>(stream, 8);
        // A lost device still consumes the geometry, so the stream stays in step.
        DynamicVBOChunkPointers out;
        bool acquired = false;
        if (device.IsValidState())
            acquired = device.GetDynamicVBO().AcquireChunk(record.vertexStride, record.vertexCount,
                                                           record.indexStride, record.indexCount,
                                                           static_cast<GfxPrimitiveType>(record.topology), out);
        const UInt32 vertexBytes = record.vertexCount * record.vertexStride;
        const UInt32 indexBytes = record.indexCount * record.indexStride;
        if (record.vertexCount != 0)
            stream.ReadStreamingData(acquired ? out.vertices : nullptr, vertexBytes, false, 4,
                                     GfxStream::kStreamedChunkSize);
        if (record.indexCount != 0)
            stream.ReadStreamingData(acquired ? out.indices : nullptr, indexBytes, false, 4,
                                     GfxStream::kStreamedChunkSize);
        if (acquired)
            device.GetDynamicVBO().CommitChunk(record.vertexCount, record.indexCount);
        return false;
    }
    case kGfxCmdDynamicVBODraw:
    {
        VertexDeclaration* declaration = ReadPointer<VertexDeclaration>(stream);
        stream.ReadReleaseData();
        if (device.IsValidState())
            device.GetDynamicVBO().DrawCommittedChunk(declaration);
        return false;
    }
    case kGfxCmdDynamicVBORelease:
        device.GetDynamicVBO().ReleaseBuffers();
        return false;
    case kGfxCmdSetWireframe:
        device.SetWireframe(Read<UInt32>(stream) != 0);
        return false;
    case kGfxCmdSubmitFrame:
        device.SubmitFrame();
        return false;
    case kGfxCmdBeginFrame:
        device.BeginFrame();
        return false;
    case kGfxCmdEndFrame:
        device.EndFrame();
        return false;
    case kGfxCmdPresentFrameEx:
    {
        const GfxPresentPayload p = Read<GfxPresentPayload>(stream);
        device.PresentFrameEx(p.index);
        if (p.signal != 0)
            m_PresentSemaphore.Signal();
        return false;
    }
    case kGfxCmdSetStereoConstantBufferBinding:
    case kGfxCmdSetStereoTarget:
    case kGfxCmdSetSinglePassStereo:
        RunStereoCommand(command, stream);
        return false;
    case kGfxCmdRunEndOfFrameCallbacks:
        RunEndOfFrameCallbacks(stream);
        return false;
    case kGfxCmdInvokeOnBothThreads:
    {
        const GfxBothThreadsCallback callback = Read<GfxBothThreadsCallback>(stream, 8);
        stream.ReadReleaseData();
        if (callback != nullptr)
            callback(device, 1);
        return false;
    }
    case kGfxCmdFinishRendering:
        device.FinishRendering();
        return false;
    case kGfxCmdSyncWithGPU:
        device.SyncWithGPU();
        SignalCompletionOutsideReplay();
        return false;
    case kGfxCmdInsertCPUFence:
    {
        m_CompletedCpuFence.store(NextCPUFence(m_CompletedCpuFence.load(std::memory_order_relaxed)),
                                  std::memory_order_release);
        m_CpuFenceSemaphore.Signal();
        return false;
    }
    case kGfxCmdAcquireThreadOwnership:
        // The client's thread takes the device: give it up and let the client go on.
        device.ReleaseThreadOwnership();
        m_OwnsDevice = false;
        m_CompletionSemaphore.Signal();
        return false;
    case kGfxCmdReleaseThreadOwnership:
        device.AcquireThreadOwnership();
        SetGfxRenderThread(Thread::CurrentThreadHandle());
        m_OwnsDevice = true;
        DrainGpuProgramRequests();
        m_CompletionSemaphore.Signal();
        return false;
    case kGfxCmdBeginRenderPass:
        RunBeginRenderPass(stream);
        return false;
    case kGfxCmdNextSubPass:
        NextSubPass(device);
        stream.ReadReleaseData();
        return false;
    case kGfxCmdEndRenderPass:
        EndRenderPass(device);
        stream.ReadReleaseData();
        return false;
    case kGfxCmdCreateAsyncReadbackData:
    {
        ThreadedAsyncReadbackData* proxy = ReadPointer<ThreadedAsyncReadbackData>(stream);
        if (proxy != nullptr)
            proxy->realData = device.CreateAsyncReadbackData();
        stream.ReadReleaseData();
        return false;
    }
    case kGfxCmdDeleteAsyncReadbackData:
    {
        ThreadedAsyncReadbackData* proxy = ReadPointer<ThreadedAsyncReadbackData>(stream);
        if (proxy != nullptr)
        {
            device.DeleteAsyncReadbackData(proxy->realData);
            delete proxy;
        }
        stream.ReadReleaseData();
        return false;
    }
    case kGfxCmdRequestAsyncReadback:
    case kGfxCmdUpdateAsyncReadbackData:
    {
        ThreadedAsyncReadbackData* proxy = ReadPointer<ThreadedAsyncReadbackData>(stream);
        bool wait = false;
        if (command == kGfxCmdRequestAsyncReadback)
        {
            struct Record
            {
                alignas(8) UInt8 bytes[kGfxAsyncReadbackRequestSize];
            };
            const Record record = Read<Record>(stream, 8);
            const UInt32 number = Read<UInt32>(stream);
            if (proxy != nullptr)
                device.RequestAsyncReadback(proxy->realData,
                                            reinterpret_cast<const GfxAsyncReadbackRequest*>(record.bytes));
            ReportReadback(proxy, number);
        }
        else
        {
            wait = ReadBool(stream);
            const UInt32 number = Read<UInt32>(stream);
            if (proxy != nullptr)
                device.UpdateAsyncReadbackData(proxy->realData, wait);
            ReportReadback(proxy, number);
        }
        stream.ReadReleaseData();
        if (wait)
            SignalCompletionOutsideReplay();
        return false;
    }
    case kGfxCmdCreateGpuProgram:
        DrainGpuProgramRequests();
        m_CompletionSemaphore.Signal();
        return false;
    case kGfxCmdQuit:
        DrainGpuProgramRequests();
        m_CompletionSemaphore.Signal();
        return true;
    case kGfxCmdCallDisplayList:
    {
        ThreadedDisplayList* list = ReadPointer<ThreadedDisplayList>(stream);
        // The client writes the values of this call after the pointer; only this thread writes
        // them into the recorded bytes, just before the replay.
        if (list != nullptr)
            list->ApplyPatchesFromStream(stream, m_Scratch);
        stream.ReadReleaseData();
        if (list != nullptr)
        {
            PlayDisplayList(list->GetBytes(), list->GetSize());
            list->Release(); // the reference the client added for this execution
        }
        return false;
    }
    case kGfxCmdSetShadersMainThread:
        RunSetShaders(stream);
        return false;
    case kGfxCmdSetShaderProperties:
        RunSetShaderProperties(stream);
        return false;
    case kGfxCmdUpdateBufferRanges:
        RunUpdateBufferRanges(stream);
        return false;
    case kGfxCmdUploadTexture2D:
    case kGfxCmdUploadTextureSubData2D:
    case kGfxCmdUploadTextureCube:
    case kGfxCmdUploadTexture3D:
    case kGfxCmdUploadTexture2DArray:
    case kGfxCmdUploadTextureCubeArray:
    case kGfxCmdUploadSparseTextureTile:
        RunTextureUpload(command, stream);
        return false;
    case kGfxCmdIssuePluginEvent:
    case kGfxCmdIssuePluginEventToAllPlugins:
    case kGfxCmdUpdateBuffer:
    case kGfxCmdSetBufferCounterValue:
    case kGfxCmdCopyBufferCounterValue:
    case kGfxCmdCopyBuffer:
    case kGfxCmdSetTextureParams:
    case kGfxCmdCopyTexture:
    case kGfxCmdCopyTextureElement:
    case kGfxCmdCopyTextureRegion:
    case kGfxCmdSetRandomWriteTargetTexture:
    case kGfxCmdSetRandomWriteTargetBuffer:
    case kGfxCmdClearRandomWriteTargets:
    case kGfxCmdSetTextureName:
    case kGfxCmdSetBufferName:
    case kGfxCmdSetRenderSurfaceName:
    case kGfxCmdSetGpuProgramName:
        RunResourceCommand(command, stream);
        return false;
    case kGfxCmdCreateComputeProgram:
    case kGfxCmdDestroyComputeProgram:
    case kGfxCmdSetComputeProgram:
    case kGfxCmdDispatchComputeProgram:
    case kGfxCmdDispatchComputeProgramIndirect:
    case kGfxCmdCreateComputeConstantBuffers:
    case kGfxCmdDestroyComputeConstantBuffers:
    case kGfxCmdUpdateComputeConstantBuffers:
        RunComputeCommand(command, stream);
        return false;
    case kGfxCmdUpdateComputeResources:
        RunUpdateComputeResources(stream);
        return false;
    case kGfxCmdWaitOnGeometryJobFence:
    case kGfxCmdDrawBuffersWithFence:
    case kGfxCmdScheduleGeometryJobs:
    case kGfxCmdScheduleDynamicVBOGeometryJob:
    case kGfxCmdBeginDynamicBatch:
    case kGfxCmdDynamicBatchMesh:
    case kGfxCmdEndDynamicBatch:
    case kGfxCmdCountSetPassCall:
    case kGfxCmdReleaseSharedMeshData:
    case kGfxCmdReleaseSharedTextureData:
    case kGfxCmdReleaseAsyncCommandArg:
    case kGfxCmdDrawBatchedItems:
    case kGfxCmdDrawBuffersIndirect:
    case kGfxCmdResetDrawBuffers:
        RunGeometryCommand(command, stream);
        return false;
    case kGfxCmdSetShaderPropertiesShared:
    case kGfxCmdUpdateConstantBuffers:
    case kGfxCmdInitializeGPUSkinPoseBuffer:
    case kGfxCmdDeleteGPUSkinPoseBuffer:
    case kGfxCmdUpdateSkinPoseBuffer:
    case kGfxCmdSkinOnGPUTransformFeedback:
    case kGfxCmdUpdateSkinBoneBuffer:
    case kGfxCmdResolveComputeProgramResources:
    case kGfxCmdSetActiveComputeQueue:
    case kGfxCmdInsertGPUFence:
    case kGfxCmdWaitOnGPUFence:
        RunSkinningCommand(command, stream);
        return false;
    case kGfxCmdSetColorSurfaceKeepHint:
    case kGfxCmdSetDepthSurfaceKeepHint:
    case kGfxCmdSetColorSurfaceLoadHint:
    case kGfxCmdSetDepthSurfaceLoadHint:
    case kGfxCmdSetSurfaceResolveFlags:
    case kGfxCmdGenerateMips:
    case kGfxCmdResolveColorSurface:
    case kGfxCmdResolveDepthSurface:
    case kGfxCmdGrabIntoRenderTexture:
        RunSurfaceCommand(command, stream);
        return false;
    case kGfxCmdAllocRenderSurface:
    case kGfxCmdDeallocRenderSurface:
    case kGfxCmdCopyRenderSurfaceDesc:
    case kGfxCmdCreateColorSurfacePlatform:
    case kGfxCmdCreateDepthSurfacePlatform:
    case kGfxCmdAliasRenderSurfacePlatform:
    case kGfxCmdDestroyRenderSurfacePlatform:
    case kGfxCmdDiscardContents:
    case kGfxCmdScaleRenderSurface:
    case kGfxCmdSetRenderTargets:
    case kGfxCmdSetBackBufferSurfaces:
    case kGfxCmdResetContextState:
    case kGfxCmdSetDisplayTarget:
    case kGfxCmdIssuePluginCustomBlit:
        RunSurfaceRecordCommand(command, stream);
        return false;
    case kGfxCmdSetFrameScaleInfo:
    case kGfxCmdRegisterNativeTexture:
    case kGfxCmdUnregisterNativeTexture:
    case kGfxCmdDeleteTexture:
    case kGfxCmdCreateSparseTexture:
    case kGfxCmdReadbackImageRGBA32:
    case kGfxCmdReadbackImage:
    case kGfxCmdIssuePluginCustomTextureUpdate:
    case kGfxCmdInvokeOnRenderThread:
    case kGfxCmdGetBufferData:
    case kGfxCmdNotifyVRDevice:
    case kGfxCmdProcessAsyncUploads:
    case kGfxCmdWaitForAsyncUpload:
        RunTextureCommand(command, stream);
        return false;
    case kGfxCmdEndDisplayList:
        stream.ReadReleaseData();
        return true;
    case kGfxCmdEndNestedStream:
        return true;
    default:
        OnCommandNotHandled(command);
        // Without framing, the bytes after an unknown id cannot be told apart from commands. The
        // main stream stops being executed; a replayed recording ends here.
        if (&stream == m_MainStream)
            m_Lost.store(true, std::memory_order_release);
        return &stream != m_MainStream;
    }
}
