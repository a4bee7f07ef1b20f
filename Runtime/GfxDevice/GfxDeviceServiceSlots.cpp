// Default bodies of the device operations that serve other subsystems: graphics-job sync, releases
// of records handed to the device, the native-texture registry, default colour formats, plug-in
// events, the asynchronous upload queue, saved state and asynchronous commands; and the
// process-wide services behind them.
#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/Jobs.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderingServices.h"

namespace
{
const GfxAsyncUploadQueue* s_AsyncUploadQueue = nullptr;

// The registry's pages: 1024 pointers to pages of 1024 handles, created zeroed on first store.
// Page pointers are published atomically so a reader on another thread sees a whole page.
constexpr UInt32 kTextureRegistryPageSize = 1024;
constexpr UInt32 kTextureRegistryPageCount = 1024;
std::atomic<void**> s_TextureRegistryPages[kTextureRegistryPageCount] = {};
Mutex s_TextureRegistryMutex;

bool TextureRegistryIDInRange(TextureID id, const char* operation)
{
    if (id <= kTextureRegistryMaxID)
        return true;
    LOG_ERROR("Resource ID out of range in %s: %u (max is %u)", operation, id, kTextureRegistryMaxID);
    return false;
}

// The engine's mutex is recursive: a callback may register or unregister while the list is walked.
Mutex s_LoadedPluginMutex;
int s_LoadedPluginWalkDepth = 0; // guarded by the mutex
dynamic_array<LoadedPluginEventFunc>& LoadedPluginCallbacks()
{
    static dynamic_array<LoadedPluginEventFunc> callbacks(kMemGfxDevice);
    return callbacks;
}
} // namespace

// ---------------------------------------------------------------- shared records

void ReleaseGfxSharedTextureData(GfxSharedTextureData* data)
{
    ReleaseLabelledRecord(data, data != nullptr ? data->destroyImageData : nullptr);
}

void GfxDeviceAsyncCommandArg::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelId memLabel = label;
    this->~GfxDeviceAsyncCommandArg();
    FreeMemory(this, memLabel);
}

void GfxDevice::ReleaseSharedTextureData(GfxSharedTextureData* data)
{
    ReleaseGfxSharedTextureData(data);
}

void GfxDevice::ReleaseAsyncCommandArg(GfxDeviceAsyncCommandArg* arg)
{
    if (arg != nullptr)
        arg->Release();
}

void GfxDevice::ExecuteAsyncCommands(int count, GfxAsyncCommandFunc callback, GfxDeviceAsyncCommandArg* const* args,
                                     void* userData, JobFence& fence)
{
    if (fence.IsSet())
        WaitForFence(fence);
    for (int i = 0; i < count; ++i)
    {
        GfxDeviceAsyncCommandArg* arg = args[i];
        if (arg == nullptr)
            continue;
        arg->device = this;
        if (callback != nullptr)
            callback(arg, userData);
        arg->Release();
    }
}

// ---------------------------------------------------------------- graphics-job sync

void GfxDevice::AddPendingJobFence(const JobFence& fence)
{
    if (fence.IsSet())
        m_PendingJobFences.push_back(fence);
}

void GfxDevice::SyncGfxJobs()
{
    for (size_t i = m_PendingJobFences.size(); i-- > 0;)
        WaitForFence(m_PendingJobFences[i]);
    m_PendingJobFences.clear();
    if (GPUFencePool* pool = GetGPUFencePool())
        PollGPUFences(pool);
}

int GfxDevice::GetGfxJobsSyncPoint()
{
    return 0;
}

void SyncDeviceGfxJobs()
{
    if (IsGfxDevice())
        GetGfxDevice().SyncGfxJobs();
}

void SyncGfxJobsAtPoint(int point)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (point == 4 || point == device.GetActiveGfxJobsSyncPoint())
        device.SyncGfxJobs();
}

// ---------------------------------------------------------------- native-texture registry

void SetRegisteredNativeTexture(TextureID id, void* native)
{
    if (!TextureRegistryIDInRange(id, "UpdateResource"))
        return;
    std::atomic<void**>& slot = s_TextureRegistryPages[id / kTextureRegistryPageSize];
    void** page = slot.load(std::memory_order_acquire);
    if (page == nullptr)
    {
        if (native == nullptr)
            return; // nothing stored there yet: clearing needs no page
        MutexLockGuard lock(s_TextureRegistryMutex);
        page = slot.load(std::memory_order_acquire);
        if (page == nullptr)
        {
            page = static_cast<void**>(AllocateMemory(sizeof(void*) * kTextureRegistryPageSize, 16, kMemGfxDevice));
            std::memset(page, 0, sizeof(void*) * kTextureRegistryPageSize);
            slot.store(page, std::memory_order_release);
        }
    }
    page[id % kTextureRegistryPageSize] = native;
}

void* GetRegisteredNativeTexture(TextureID id)
{
    if (!TextureRegistryIDInRange(id, "GetResource"))
        return nullptr;
    void** page = s_TextureRegistryPages[id / kTextureRegistryPageSize].load(std::memory_order_acquire);
    return page != nullptr ? page[id % kTextureRegistryPageSize] : nullptr;
}

void ClearNativeTextureRegistry()
{
    MutexLockGuard lock(s_TextureRegistryMutex);
    for (std::atomic<void**>& slot : s_TextureRegistryPages)
    {
        void** page = slot.exchange(nullptr, std::memory_order_acq_rel);
        if (page != nullptr)
            FreeMemory(page, kMemGfxDevice);
    }
}

void GfxDevice::RegisterNativeTexture(TextureID texture, void* native, TextureDimension)
{
    SetRegisteredNativeTexture(texture, native);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    SetRegisteredNativeTexture(texture, nullptr);
}

// ---------------------------------------------------------------- default colour formats

int GfxDevice::GetDefaultColorFormat(int)
{
    return GetRenderingServices().GraphicsFormatToRenderTextureFormat(GetGraphicsCaps().defaultColorFormat);
}

int GfxDevice::GetDefaultHDRColorFormat(int)
{
    return GetRenderingServices().GraphicsFormatToRenderTextureFormat(GetGraphicsCaps().defaultHDRColorFormat);
}

// ---------------------------------------------------------------- lost contexts

void RecreateGraphicsResources(UInt32 flags)
{
    RenderingServices& services = GetRenderingServices();
    if (flags & kGfxRecreateTextures)
        services.ReloadAllTexturesOnDevice(true, true, 0);
    if (flags & kGfxRecreateShaders)
        LOG_ERROR("Cannot reload shaders on this platform");
    if (flags & kGfxRecreateRenderTextures)
        services.ReleaseAllRenderTextures();
}

// ---------------------------------------------------------------- plug-in events

void RegisterLoadedPluginEventCallback(LoadedPluginEventFunc callback)
{
    if (callback == nullptr)
        return;
    MutexLockGuard lock(s_LoadedPluginMutex);
    LoadedPluginCallbacks().push_back(callback);
}

void UnregisterLoadedPluginEventCallback(LoadedPluginEventFunc callback)
{
    MutexLockGuard lock(s_LoadedPluginMutex);
    dynamic_array<LoadedPluginEventFunc>& callbacks = LoadedPluginCallbacks();
    for (size_t i = 0; i < callbacks.size(); ++i)
    {
        if (callbacks[i] != callback)
            continue;
        // While the list is walked, removing would shift the entries not called yet: leave a hole
        // that the walk compacts when it is done.
        if (s_LoadedPluginWalkDepth > 0)
            callbacks[i] = nullptr;
        else
            callbacks.erase(callbacks.begin() + i);
        return;
    }
}

void IssuePluginEventToLoadedPlugins(int eventId)
{
    if (!IsGfxDevice() || !IsRealGfxDevice())
        return;
    MutexLockGuard lock(s_LoadedPluginMutex);
    dynamic_array<LoadedPluginEventFunc>& callbacks = LoadedPluginCallbacks();
    ++s_LoadedPluginWalkDepth;
    // Indexed: a callback may register another one, which may move the array.
    for (size_t i = 0; i < callbacks.size(); ++i)
    {
        LoadedPluginEventFunc callback = callbacks[i];
        if (callback == nullptr)
            continue;
        GfxDevice& real = GetRealGfxDevice();
        real.BeforePluginEvent();
        callback(eventId);
        real.AfterPluginEvent();
    }
    if (--s_LoadedPluginWalkDepth == 0)
    {
        size_t kept = 0;
        for (size_t i = 0; i < callbacks.size(); ++i)
            if (callbacks[i] != nullptr)
                callbacks[kept++] = callbacks[i];
        callbacks.resize_uninitialized(kept);
    }
}

void GfxDevice::IssuePluginEventToAllPlugins(int eventId)
{
    IssuePluginEventToLoadedPlugins(eventId);
}

// ---------------------------------------------------------------- asynchronous uploads

void SetGfxAsyncUploadQueue(const GfxAsyncUploadQueue* queue)
{
    s_AsyncUploadQueue = queue;
}

void GfxDevice::ProcessAsyncUploads(int timeSliceMs, const GfxAsyncUploadSettings* settings)
{
    if (s_AsyncUploadQueue != nullptr && s_AsyncUploadQueue->timeSlice != nullptr)
        s_AsyncUploadQueue->timeSlice(*this, timeSliceMs, settings);
}

void GfxDevice::WaitForAsyncUpload(const AsyncUploadCommandHandle& command, const GfxAsyncUploadSettings* settings)
{
    if (s_AsyncUploadQueue != nullptr && s_AsyncUploadQueue->waitForCommand != nullptr)
        s_AsyncUploadQueue->waitForCommand(*this, command, settings);
}

// ---------------------------------------------------------------- saved state

void GfxDevice::SaveState(GfxDeviceState& out)
{
    out.builtins = m_Builtins;
    out.worldMatrix = m_WorldMatrix;
    out.projectionMatrix = m_ProjectionMatrix;
    out.worldViewMatrix = m_WorldViewMatrix;
    out.worldViewStale = m_WorldViewStale;
    out.values = m_State;
}

void GfxDevice::RestoreState(const GfxDeviceState& state)
{
    m_Builtins = state.builtins;
    m_WorldMatrix = state.worldMatrix;
    m_ProjectionMatrix = state.projectionMatrix;
    m_WorldViewMatrix = state.worldViewMatrix;
    m_WorldViewStale = state.worldViewStale;
    m_State = state.values;
}

void GfxDevice::CopyStateFrom(GfxDevice& other)
{
    GfxDeviceState state;
    other.SaveState(state);
    RestoreState(state);
}

// ---------------------------------------------------------------- render-thread devices

void GfxDevice::AttachToThread(bool) {}

void GfxDevice::SetShadersThreadable(GpuProgram* const*, const GpuProgramParameters* const*, const UInt8* const*)
{
    LOG_ERROR("SetShadersThreadable is not supported by this GfxDevice");
}
