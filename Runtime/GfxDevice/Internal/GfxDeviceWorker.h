// The render-thread side of the device client: reads the command stream, calls the real device,
// and hands results and completion back through result pointers, a completion semaphore, the
// completed CPU-fence counter and the present semaphore.
#pragma once
#include <atomic>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Core/Threads/LockFreeQueue.h"
#include "Runtime/Core/Threads/Semaphore.h"

class GfxDevice;
class Thread;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

// The real state object inside a client state record (the worker fills it on the create commands).
DeviceBlendState*& GfxClientInternalStateSlot(DeviceBlendState* record);
DeviceDepthState*& GfxClientInternalStateSlot(DeviceDepthState* record);
DeviceStencilState*& GfxClientInternalStateSlot(DeviceStencilState* record);
DeviceRasterState*& GfxClientInternalStateSlot(DeviceRasterState* record);
class ThreadedStreamBuffer;
struct RenderSurfaceBase;
struct RenderTargetSetup;
struct RenderPassSetup;

// Client surface records turned into the real device's surfaces, the same way on the render
// thread and on the client's direct path.
// Copies a client record's description into its real surface: the real surface stays a real
// one and links only to the real surface behind the record's link.
void GfxRefreshRealSurface(const RenderSurfaceBase& description, RenderSurfaceBase* real);
// Every target and attachment becomes its real surface (linked like its record); a record whose
// real surface does not exist yet, and a missing depth target, stand for the real back buffer.
void GfxTranslateRenderTargets(GfxDevice& real, RenderTargetSetup& setup);
void GfxTranslateRenderPass(GfxDevice& real, RenderPassSetup& setup);
// The destination surface inside a copied custom-blit parameter block.
void GfxTranslateCustomBlitParams(UInt8* parameters);

class GpuProgram;
class ThreadedAsyncReadbackData;

// A CreateGpuProgram call waiting for the render thread: made by the requesting thread, which
// waits on done and then reads result.
struct GpuProgramCreateRequest
{
    int programType = 0;
    const char* source = nullptr; // the caller's text; the caller waits, so it stays valid
    void* output = nullptr;
    GpuProgram* result = nullptr;
    PlatformSemaphore done;
    LockFreeQueueNode node;
};

class GfxDeviceWorker
{
public:
    // The render thread's name, as profilers and crash reports show it.
    static constexpr const char* kThreadName = "KovraGfxDeviceWorker";
    static const int kCommandsPerRelease = 64;

    explicit GfxDeviceWorker(ThreadedStreamBuffer* mainStream);
    // Stops the render thread, then destroys the real device.
    ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    void SetRealDevice(GfxDevice* device) { m_RealDevice = device; }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }

    // Starts the render thread; the calling thread gives up the real device first.
    bool Startup();
    // Joins the render thread (which must have left its loop) and makes the calling thread the
    // device thread.
    void StopThread();
    bool IsRunning() const { return m_Thread != nullptr; }

    // Runs commands from stream until one ends the loop; hands read space back every 64 commands.
    void RunCommandLoop(ThreadedStreamBuffer& stream);
    // Reads and executes one command; true for the commands that end a loop.
    bool RunCommand(ThreadedStreamBuffer& stream);
    // Executes recorded bytes (ending with the end-of-list command) on the calling thread.
    void PlayDisplayList(const void* bytes, UInt32 size);

    // Client side of the hand-shakes. Once the stream has lost its place no wait blocks.
    void WaitForSignal() { WaitUnlessLost(m_CompletionSemaphore); }
    void WaitForPresent() { WaitUnlessLost(m_PresentSemaphore); }
    void WaitOnCPUFence(UInt32 fence);
    bool HasCPUFencePassed(UInt32 fence) const;
    UInt32 GetCompletedCPUFence() const { return m_CompletedCpuFence.load(std::memory_order_acquire); }
    bool OwnsDevice() const { return m_OwnsDevice; }

    // Program creation for any thread: the request is queued and the render thread runs it at its
    // next command boundary or wait. wake rouses a render thread that waits for commands; the
    // stream's own writer instead sends the command that drains the queue.
    // The device's statistics as the render thread last copied them (on each StatsHook command).
    void GetFrameStats(GfxDeviceStats& out);

    void QueueGpuProgramRequest(GpuProgramCreateRequest& request, bool wake);
    void DrainGpuProgramRequests();
    // True once an unknown command id was read from the main stream: item boundaries are lost,
    // so nothing after it is executed.
    bool HasLostStream() const { return m_Lost.load(std::memory_order_acquire); }
    UInt32 GetLastCommand() const { return m_LastCommand; }

private:
    static void* ThreadBody(void* self);
    void WaitUnlessLost(PlatformSemaphore& semaphore);
    void DrainLostStream(ThreadedStreamBuffer& stream);
    void OnCommandNotHandled(UInt32 command);
    bool RunDeviceCommand(UInt32 command, ThreadedStreamBuffer& stream);
    void RunBeginRenderPass(ThreadedStreamBuffer& stream);
    void RunProceduralDraw(UInt32 command, ThreadedStreamBuffer& stream);
    void RunEndOfFrameCallbacks(ThreadedStreamBuffer& stream);
    void RunStereoCommand(UInt32 command, ThreadedStreamBuffer& stream);
    void ReportReadback(ThreadedAsyncReadbackData* proxy, UInt32 number);
    void SignalCompletionOutsideReplay();
    // The programs of a pass with one parameter buffer per stage that has a program.
    void RunSetShaders(ThreadedStreamBuffer& stream);
    void RunSetShaderProperties(ThreadedStreamBuffer& stream);
    void RunUpdateBufferRanges(ThreadedStreamBuffer& stream);
    // The data of InitializeBuffer and SetBufferData: the buffer's whole size, or null without data.
    const void* ReadWholeBuffer(ThreadedStreamBuffer& stream, const GfxBuffer* buffer, bool hasData, UInt32 flags);
    void RunTextureUpload(UInt32 command, ThreadedStreamBuffer& stream);
    // The resource commands with small fixed payloads.
    void RunResourceCommand(UInt32 command, ThreadedStreamBuffer& stream);
    // Compute programs: the client's records translated into the real device's objects.
    void RunComputeCommand(UInt32 command, ThreadedStreamBuffer& stream);
    // The four binding lists, copied out item by item, with the client's constant-buffer records
    // replaced by the real buffers.
    void RunUpdateComputeResources(ThreadedStreamBuffer& stream);
    // Geometry jobs, dynamic batches, their draws and the records released after them.
    void RunGeometryCommand(UInt32 command, ThreadedStreamBuffer& stream);
    // Skinning, GPU fences, constant-buffer uploads, shared sheets, compute queues and resource
    // resolution: the references and blocks the client handed over are given back here.
    void RunSkinningCommand(UInt32 command, ThreadedStreamBuffer& stream);
    // The render-surface commands that pass one or two surfaces and a few values.
    void RunSurfaceCommand(UInt32 command, ThreadedStreamBuffer& stream);
    // The commands that make, describe, bind and release client surface records.
    void RunSurfaceRecordCommand(UInt32 command, ThreadedStreamBuffer& stream);
    // The client's back-buffer records follow the real device's current back buffer.
    void StoreBackBufferRecords(ThreadedStreamBuffer& stream);
    // Texture lifetime, read-backs, plug-in calls and the upload queue.
    void RunTextureCommand(UInt32 command, ThreadedStreamBuffer& stream);

    dynamic_array<UInt8> m_Scratch;
    dynamic_array<UInt8> m_ShaderValues; // the parameter buffers of the pass being bound
    PlatformSemaphore m_PresentSemaphore;
    PlatformSemaphore m_CpuFenceSemaphore;
    PlatformSemaphore m_CompletionSemaphore;
    UInt32 m_LastCommand = 0;
    int m_ReplayDepth = 0; // display lists being replayed on the worker's thread
    GfxDevice* m_RealDevice = nullptr;
    Thread* m_Thread = nullptr;
    ThreadedStreamBuffer* m_MainStream = nullptr;
    std::atomic<UInt32> m_CompletedCpuFence{0};
    std::atomic<bool> m_Lost{false};
    LockFreeQueue m_Requests{kMemThread};
    Mutex m_StatsLock;
    GfxDeviceStats m_FrameStats;
    bool m_OwnsDevice = true;
};
